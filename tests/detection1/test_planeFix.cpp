// The 2-D position view: its form, chart, close path, axis reset and the
// scatter pipeline that draws each detection result.
#include "libs/dodaz/pytext.h"
#include "libs/zazarude/parseTools.h"
#include "tests/support/chart_watch.h"
#include "tests/support/fake_host.h"
#include "tests/support/log_capture.h"
#include "views/planeFix.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QtCharts/QChart>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>
#include <cmath>
#include <limits>
#include <memory>

using zazarude::parseTools::DetectionResult;
using zazarude::parseTools::Entry;

namespace {

// Serialises a series as "x,y" pairs joined by ';', so (10,20),(1,2) gives "10,20;1,2" and an
// empty series gives "". Numbers go through pytext's number_text, which is why expected texts
// elsewhere read like "1e+300" and "2000.9".
QString points(const QScatterSeries* s) {
    QStringList out;
    for (const QPointF& p : s->points())
        out << dodaz::pytext::number_text(p.x()) + ',' + dodaz::pytext::number_text(p.y());
    return out.join(';');
}

// Three strings in series order (trail 1, 2, 3), the shape every expected clst or raw list in the
// rows below takes.
QStringList all_points(const std::array<QScatterSeries*, 3>& series) {
    return {points(series[0]), points(series[1]), points(series[2])};
}

// Renders both axis ranges as "xmin..xmax zmin..zmax"; a fresh window gives "-1000..1000 0..2000".
QString ranges(const PlaneFix& pf) {
    return QStringLiteral("%1..%2 %3..%4").arg(pf.axX->min()).arg(pf.axX->max()).arg(pf.axY->min()).arg(pf.axY->max());
}

// A step of a scenario: a location line without its fixed fields ("2d org
// raw=1 (..) clst=0"), or a change of the window's controls.
void run_step(PlaneFix& pf, const QString& step) {
    // Words are split on single spaces: word 0 picks the action, and for location lines word 1 is
    // the result kind (org, asmt, -).
    const QStringList words = step.split(' ');
    const QString& head = words.first();
    if (head == "2d" || head == "3d") {
        // The rest after head and kind is joined back unchanged, so "2d org raw=1
        // (-40,900,901,2500) clst=1 (118,845,853)" becomes "[LOC2D] ap0 org fn=1 raw=1
        // (-40,900,901,2500) clst=1 (118,845,853)".
        QStringList rest = words.mid(2);
        const QString line = QStringLiteral("[LOC%1] ap0 %2 fn=1 %3").arg(head.toUpper(), words.at(1), rest.join(' '));
        // 2d lines go through the 2-D parser and 3d lines through the 3-D one, both for source
        // "ap0"; either way the result reaches the same handler.
        const auto r = head == "2d" ? zazarude::parseTools::paresLine_mcuLog(line, u"ap0")
                                    : zazarude::parseTools::paresLine_mcuLog_3D(line, u"ap0");
        // QVERIFY2 and QFAIL here return only from run_step, not from the test, so callers that
        // play several steps must check QTest::currentTestFailed themselves.
        QVERIFY2(r, qPrintable("test line does not parse: " + line));
        pf.handle_det2Dresult(*r);
    } else if (head == "histo") {
        pf.spin_histo->setValue(words.at(1).toInt());
    } else if (head == "clst") {
        pf.spin_clstNumber->setValue(words.at(1).toInt());
    } else if (head == "raw") {
        pf.spin_rawNumber->setValue(words.at(1).toInt());
    } else if (head == "asmt") {
        pf.chk_asmt->setChecked(words.at(1) == "1");
    } else if (head == "reset") {
        // The reset goes through a real click on the button, so the button's connection is
        // exercised and not just the handler behind it.
        QTest::mouseClick(pf.btn_xzRangeReset, Qt::LeftButton);
    } else {
        QFAIL(qPrintable("unknown step " + step));
    }
}

// "1,_,3;4,5,6" -> entries; "_" is an empty value, "nan" a NaN.
std::vector<Entry> entries(const QString& text) {
    // Empty text means no entries at all, not one entry holding an empty value.
    std::vector<Entry> out;
    if (text.isEmpty())
        return out;
    for (const QString& g : text.split(';')) {
        Entry e;
        for (const QString& v : g.split(','))
            e.append(v == "_" ? std::optional<double>() : std::optional<double>(v.toDouble()));
        out.push_back(e);
    }
    return out;
}

// Builds a result in field order: kind, raw count, raw entries, cluster count, cluster entries.
// The counts are optional doubles, so rows can pass NaN or infinity where a parsed line could not.
DetectionResult result(const QString& typ, std::optional<double> raw_n, const QString& raw,
                       std::optional<double> clst_n, const QString& clst) {
    return {typ, raw_n, entries(raw), clst_n, entries(clst)};
}

// A copy of the shipped form, edited, in a folder of its own that the loader
// is pointed at while the fixture lives.
class EditedForm {
public:
    // previous_ is declared before dir_, so the old HALVIX_UI_DIR is read before the temporary
    // folder exists. The form is read from that old folder, and every occurrence of from is
    // replaced. An empty from copies the form as it is. qFatal stops the whole run when the form
    // is missing or an edit no longer matches, so a stale edit cannot quietly test the unedited
    // form. With write false the folder stays empty, so the loader finds no form there.
    EditedForm(const QByteArray& from, const QByteArray& to, bool write = true) : previous_(qgetenv("HALVIX_UI_DIR")) {
        QFile src(QString::fromLocal8Bit(previous_) + "/planeFix.ui");
        if (!src.open(QIODevice::ReadOnly))
            qFatal("shipped form not found");
        QByteArray xml = src.readAll();
        if (!from.isEmpty()) {
            if (!xml.contains(from))
                qFatal("form edit does not apply: %s", from.constData());
            xml.replace(from, to);
        }
        if (write) {
            QFile out(dir_.filePath("planeFix.ui"));
            if (!out.open(QIODevice::WriteOnly))
                qFatal("cannot write edited form");
            out.write(xml);
        }
        // From here until the destructor, any PlaneFix built loads its form from the temporary
        // folder.
        qputenv("HALVIX_UI_DIR", dir_.path().toLocal8Bit());
    }
    // The destructor body restores the old folder before dir_ is destroyed and its folder removed.
    ~EditedForm() { qputenv("HALVIX_UI_DIR", previous_); }
    // Where the edited form is, or would be, written; broken_forms matches error texts against it.
    QString path() const { return dir_.filePath("planeFix.ui"); }

private:
    QByteArray previous_;
    QTemporaryDir dir_;
};

// The form text that the trail variants replace. fresh_window and pipeline treat 10 as the shipped
// trail length, and EditedForm stops the run if this text is absent.
const QByteArray kHistoStart = "<number>10</number>";

} // namespace

// Each private slot is one test and each *_data slot feeds rows to the slot of the same name.
// Every test builds its own PlaneFix, so trails and axes never carry over between tests or rows.
class TestPlaneFix : public QObject {
    Q_OBJECT
private slots:
    // The form is a top-level window with a close button that is not deleted on close; close()
    // relies on this when it shows the window again after closing it.
    void fresh_window() {
        PlaneFix pf;
        QVERIFY(pf.ui->windowFlags().testFlag(Qt::Window));
        QVERIFY(pf.ui->windowFlags().testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!pf.ui->testAttribute(Qt::WA_DeleteOnClose));
        QVERIFY(!pf.ui->windowTitle().isEmpty());

        QStringList names;
        for (auto* s : pf.chart->series())
            names << s->name();
        // Cluster series come first, then raw, each in order 1 to 3. series_look indexes the
        // chart's series by this order.
        QCOMPARE(names, (QStringList{"clst#1", "clst#2", "clst#3", "raw#1", "raw#2", "raw#3"}));
        QVERIFY(pf.chart->legend()->isVisible());
        QCOMPARE(pf.chart->legend()->markers().size(), 6);
        QCOMPARE(pf.chart->animationOptions(), QChart::NoAnimation);

        // Starting ranges: x symmetric around zero, z from zero, each in whole thousands. The
        // growth rows in pipeline start from these.
        QCOMPARE(ranges(pf), QString("-1000..1000 0..2000"));
        // Only x is reversed, so larger x values sit at the left end of the chart.
        QVERIFY(pf.axX->isReverse());
        QVERIFY(!pf.axY->isReverse());
        QCOMPARE(pf.axX->labelFormat(), QString("%d"));
        QCOMPARE(pf.axY->labelFormat(), QString("%d"));
        QCOMPARE(pf.axX->alignment(), Qt::AlignBottom);
        QCOMPARE(pf.axY->alignment(), Qt::AlignLeft);
        QCOMPARE(pf.axX->titleText(), QString::fromUtf8("x  (左 + / 右 -)"));
        QCOMPARE(pf.axY->titleText(), QString::fromUtf8("z  (距離, 正值)"));
        for (auto* s : pf.chart->series()) {
            QVERIFY(s->attachedAxes().contains(pf.axX));
            QVERIFY(s->attachedAxes().contains(pf.axY));
        }

        // Each cluster series starts with one placeholder point, while the raw series start empty.
        // The trail rows count these placeholders.
        QCOMPARE(all_points(pf.clst_series), (QStringList{"10,20", "100,200", "500,600"}));
        QCOMPARE(all_points(pf.raw_series), (QStringList{"", "", ""}));
        // The trail setting and the stored limit agree from the start, before any spin box change.
        QCOMPARE(pf._max_points, pf.spin_histo->value());
        QCOMPARE(pf.spin_clstNumber->maximum(), 3);
        QCOMPARE(pf.spin_rawNumber->maximum(), 3);
        QCOMPARE(pf.spin_histo->minimum(), 2);
        QCOMPARE(pf.spin_histo->maximum(), 50);

        QCOMPARE(pf.series_clst1->markerSize(), 20.0);
        QCOMPARE(pf.series_clst1->color(), QColor("#FFD700"));
        QCOMPARE(pf.series_clst1->borderColor(), QColor("#1d4ed8"));
        QCOMPARE(pf.series_clst1->pen().widthF(), 1.6);
        QCOMPARE(pf.series_raw3->markerSize(), 6.0);
        QCOMPARE(pf.series_raw3->color(), QColor("#FBCFE8"));
        QCOMPARE(pf.series_raw3->borderColor(), QColor("#9d174d"));
        QCOMPARE(pf.series_raw3->pen().widthF(), 1.1);
    }

    // Rows follow the chart's series order. Colours are written in lowercase because
    // QColor::name() returns "#rrggbb" in lowercase.
    void series_look_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("size");
        QTest::addColumn<QString>("fill");
        QTest::addColumn<QString>("border");
        QTest::addColumn<double>("width");
        QTest::addColumn<QString>("start");
        QTest::newRow("clst#1") << 0 << "clst#1" << 20.0 << "#ffd700" << "#1d4ed8" << 1.6 << "10,20";
        QTest::newRow("clst#2") << 1 << "clst#2" << 17.0 << "#34d399" << "#065f46" << 1.4 << "100,200";
        QTest::newRow("clst#3") << 2 << "clst#3" << 14.0 << "#f472b6" << "#9d174d" << 1.2 << "500,600";
        QTest::newRow("raw#1") << 3 << "raw#1" << 6.0 << "#ffe680" << "#1d4ed8" << 1.4 << "";
        QTest::newRow("raw#2") << 4 << "raw#2" << 6.0 << "#bbf7d0" << "#065f46" << 1.2 << "";
        QTest::newRow("raw#3") << 5 << "raw#3" << 6.0 << "#fbcfe8" << "#9d174d" << 1.1 << "";
    }
    void series_look() {
        QFETCH(int, index);
        QFETCH(QString, name);
        QFETCH(double, size);
        QFETCH(QString, fill);
        QFETCH(QString, border);
        QFETCH(double, width);
        QFETCH(QString, start);
        PlaneFix pf;
        const QList<QScatterSeries*> all{pf.series_clst1, pf.series_clst2, pf.series_clst3,
                                         pf.series_raw1,  pf.series_raw2,  pf.series_raw3};
        QScatterSeries* s = all[index];
        // The named member and the chart's series at the same index must be the same object, so
        // draws into a member show up in the chart's order.
        QCOMPARE(s, qobject_cast<QScatterSeries*>(pf.chart->series().at(index)));
        QCOMPARE(s->name(), name);
        QCOMPARE(s->markerSize(), size);
        QCOMPARE(s->markerShape(), QScatterSeries::MarkerShapeCircle);
        QCOMPARE(s->color().name(), fill);
        QCOMPARE(s->borderColor().name(), border);
        // The pen carries the border colour as well as the width, so the pen colour is checked
        // against the same border value.
        QCOMPARE(s->pen().color().name(), border);
        QCOMPARE(s->pen().widthF(), width);
        QCOMPARE(points(s), start);
    }

    // The trail spin box accepts 2 to 50, so a form value of 0 loads as 2 and 60 as 50, while 7
    // stays 7.
    void form_variants_data() {
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::addColumn<int>("histo");
        QTest::newRow("trail below range") << kHistoStart << QByteArray("<number>0</number>") << 2;
        QTest::newRow("trail above range") << kHistoStart << QByteArray("<number>60</number>") << 50;
        QTest::newRow("trail in range") << kHistoStart << QByteArray("<number>7</number>") << 7;
    }
    void form_variants() {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QFETCH(int, histo);
        EditedForm form(from, to);
        PlaneFix pf;
        QCOMPARE(pf.spin_histo->value(), histo);
        // The stored limit follows the clamped box value, not the number written in the form.
        QCOMPARE(pf._max_points, histo);
    }

    // Each error is a substring of the exception text. "no form" writes nothing, so opening fails;
    // "not a form" breaks the root element, so loading fails; the other rows rename a widget the
    // window needs.
    void broken_forms_data() {
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::addColumn<bool>("write");
        QTest::addColumn<QString>("error");
        QTest::newRow("no form") << QByteArray() << QByteArray() << false << "Open UI failed: ";
        QTest::newRow("not a form") << QByteArray("<ui version=\"4.0\">") << QByteArray("<nonsense>") << true
                                    << "Load ";
        QTest::newRow("no plot_host") << QByteArray("name=\"plot_host\"") << QByteArray("name=\"plot_elsewhere\"")
                                      << true << QString::fromUtf8("planeFix.ui 需要 QWidget(objectName='plot_host')");
        QTest::newRow("no reset button") << QByteArray("name=\"btn_xzRangeReset\"") << QByteArray("name=\"btn_other\"")
                                         << true << "btn_xzRangeReset";
        QTest::newRow("no trail box") << QByteArray("name=\"spin_histo\"") << QByteArray("name=\"spin_other\"") << true
                                      << "spin_histo";
    }
    void broken_forms() {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QFETCH(bool, write);
        QFETCH(QString, error);
        // The edit is applied before the window is built, so the constructor sees only the broken
        // form.
        EditedForm form(from, to, write);
        try {
            // A broken form must make the constructor throw a std::exception; any window built
            // from it fails the row.
            PlaneFix pf;
            QFAIL("a broken form made a window");
        } catch (const std::exception& e) {
            const QString text = QString::fromUtf8(e.what());
            QVERIFY2(text.contains(error), e.what());
            // The two load failures are checked exactly: the open failure ends with " (<path>)",
            // and the load failure reads "Load <path> failed", with the temporary folder's path.
            if (error == "Open UI failed: ")
                QVERIFY2(text.endsWith(" (" + form.path() + ")"), e.what());
            if (error == "Load ")
                QCOMPARE(text, "Load " + form.path() + " failed");
        }
    }

    // A ticked close box suppresses the reset request; an unticked one sends exactly one per
    // close.
    void close_data() {
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<int>("resets");
        QTest::newRow("unticked asks for a reset") << false << 1;
        QTest::newRow("ticked closes quietly") << true << 0;
    }
    void close() {
        QFETCH(bool, ticked);
        QFETCH(int, resets);
        // LogCapture collects the window's log lines so the "planeFix close" entry can be counted.
        // FakeHost counts the reset requests it receives.
        testsupport::LogCapture logs;
        testsupport::FakeHost host;
        PlaneFix pf;
        connect(&pf, &PlaneFix::sig_send_reset, &host, &testsupport::FakeHost::on_request_reset);
        // The request goes out only once the form is hidden and the close is logged.
        QList<bool> hidden_and_logged;
        // This lambda runs when the reset signal is emitted and records whether, at that moment,
        // the form was already hidden and the close logged exactly once. That makes the required
        // order visible: hide, log, then request.
        connect(&pf, &PlaneFix::sig_send_reset, &pf, [&] {
            hidden_and_logged << (pf.ui->isHidden() && logs.count("planeFix close") == 1);
        });
        pf.chk_closeReset->setChecked(ticked);
        pf.show();
        // One drawn result, so the test can check below that hiding and showing again leave the
        // trails as they were.
        run_step(pf, "2d org raw=1 (-40,900,901,2500) clst=1 (118,845,853)");
        const QStringList before = all_points(pf.clst_series) + all_points(pf.raw_series);

        QVERIFY(pf.ui->isVisible());
        // close() returns false because the close is refused; the form only hides and keeps its
        // state.
        QVERIFY(pf.ui->close() == false); // the close is refused: the form only hides
        QVERIFY(!pf.ui->isVisible());
        QCOMPARE(host.resets, resets);
        // QList<bool>(resets, true) holds zero or one true, so every request sent must have come
        // after the hide and the log.
        QCOMPARE(hidden_and_logged, QList<bool>(resets, true));
        QCOMPARE(logs.count("planeFix close", "debug"), 1);

        pf.show();
        QVERIFY(pf.ui->isVisible());
        // Showing again brings back the same trails; closing does not clear any series.
        QCOMPARE(all_points(pf.clst_series) + all_points(pf.raw_series), before);

        // Every close of the window repeats its reset request.
        pf.ui->close();
        // After the second close the count is 2 with the box unticked and 0 with it ticked.
        QCOMPARE(host.resets, 2 * resets);
    }

    // With chk_closeReset renamed, closing still hides the form and sends no reset, and nothing
    // throws.
    void close_without_its_box_still_hides() {
        EditedForm form("name=\"chk_closeReset\"", "name=\"chk_other\"");
        testsupport::FakeHost host;
        PlaneFix pf;
        connect(&pf, &PlaneFix::sig_send_reset, &host, &testsupport::FakeHost::on_request_reset);
        pf.show();
        pf.ui->close();
        QVERIFY(!pf.ui->isVisible());
        QCOMPARE(host.resets, 0);
    }

    // A reset on a fresh window leaves the starting ranges. After a raw point at x 2500, z 4500
    // the ranges round up to -3000..3000 and 0..5000, and the reset brings them back.
    void range_reset_button() {
        PlaneFix pf;
        run_step(pf, "reset");
        QCOMPARE(ranges(pf), QString("-1000..1000 0..2000"));

        run_step(pf, "2d org raw=1 (2500,4500,1,1) clst=0");
        QCOMPARE(ranges(pf), QString("-3000..3000 0..5000"));
        const QString raw_before = points(pf.series_raw1);
        run_step(pf, "reset");
        QCOMPARE(ranges(pf), QString("-1000..1000 0..2000"));
        // The stored maxima return to the start values too, so later growth is measured from 1000
        // and 2000 again.
        QCOMPARE(pf._x_max, 1000);
        QCOMPARE(pf._z_max, 2000);
        // Resetting the axes leaves the drawn points untouched.
        QCOMPARE(points(pf.series_raw1), raw_before);
    }

    // Rounds up to the next whole thousand, never below 1000: 0, 1 and -300 give 1000, 1000 stays
    // 1000, and 1000.5, 1001 and 2500 give 2000, 2000 and 3000. In the pipeline rows, though, x
    // 1000.5 and z 2000.9 leave the axes as they are.
    void ceil_to_step_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("0") << 0.0 << qint64(1000);
        QTest::newRow("1") << 1.0 << qint64(1000);
        QTest::newRow("1000") << 1000.0 << qint64(1000);
        QTest::newRow("1000.5") << 1000.5 << qint64(2000);
        QTest::newRow("1001") << 1001.0 << qint64(2000);
        QTest::newRow("2500") << 2500.0 << qint64(3000);
        QTest::newRow("-300") << -300.0 << qint64(1000);
    }
    void ceil_to_step() {
        QFETCH(double, value);
        QFETCH(qint64, expected);
        // Called as a static member, with no window built.
        QCOMPARE(PlaneFix::_ceil_to_step(value), expected);
    }

    // Each row plays steps on a fresh window (clusters 3, raw 3, trail 10
    // unless a step says otherwise) and compares the six trails and the axes.
    void pipeline_data() {
        // Columns: the steps to play, the expected three cluster trails and three raw trails (as
        // all_points gives them), and the expected ranges.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("clst");
        QTest::addColumn<QStringList>("raw");
        QTest::addColumn<QString>("axes");
        const QString start_axes = "-1000..1000 0..2000";
        const QStringList start_clst{"10,20", "100,200", "500,600"};
        const QStringList none{"", "", ""};

        // With asmt ticked, an org result changes nothing, not even the axes, although its raw
        // point would reach 5000 and 9000.
        QTest::newRow("other kind changes nothing")
            << QStringList{"asmt 1", "2d org raw=1 (5000,9000,1,1) clst=3 (1,2,3) (4,5,6) (7,8,9)"} << start_clst
            << none << start_axes;
        // Ticked, an asmt result is drawn: its one cluster at 1,2 joins the start point of trail
        // 1.
        QTest::newRow("asmt drawn when ticked") << QStringList{"asmt 1", "2d asmt raw=0 clst=1 (1,2,3)"}
                                                << QStringList{"10,20;1,2", "", ""} << none << start_axes;
        // A result of kind "-" leaves trails and axes alone.
        QTest::newRow("frame without result changes nothing")
            << QStringList{"2d - raw=0 clst=0"} << start_clst << none << start_axes;
        // A reported count of zero shortens every cluster trail by one point, which removes the
        // single start points.
        QTest::newRow("no clusters shortens the start points")
            << QStringList{"2d org raw=0 clst=0"} << none << none << start_axes;
        // A cluster box of 1 clears series 2 and 3 outright, whatever the result reports.
        QTest::newRow("one cluster box clears series 2 and 3")
            << QStringList{"clst 1", "2d org raw=0 clst=3 (1,2,3) (4,5,6) (7,8,9)"} << QStringList{"10,20;1,2", "", ""}
            << none << start_axes;
        QTest::newRow("zero cluster box draws nothing")
            << QStringList{"clst 0", "2d org raw=0 clst=3 (1,2,3) (4,5,6) (7,8,9)"} << none << none << start_axes;
        // With box 2 and count 3, only two trails are drawn and the third is cleared.
        QTest::newRow("count above the box") << QStringList{"clst 2", "2d org raw=0 clst=3 (1,2,3) (4,5,6) (7,8,9)"}
                                             << QStringList{"10,20;1,2", "100,200;4,5", ""} << none << start_axes;
        // A count of 1 draws one group and treats trails 2 and 3 as objects not reported, so each
        // loses its start point.
        QTest::newRow("groups beyond the count are not drawn")
            << QStringList{"2d org raw=0 clst=1 (1,2,3) (4,5,6) (7,8,9)"} << QStringList{"10,20;1,2", "", ""} << none
            << start_axes;
        // An entry without x neither adds to its trail nor shortens it; trail 2 keeps its start
        // point.
        QTest::newRow("missing x keeps that trail as it is")
            << QStringList{"2d org raw=0 clst=3 (1,2,3) (,5,6) (7,8,9)"}
            << QStringList{"10,20;1,2", "100,200", "500,600;7,8"} << none << start_axes;
        // The same holds for a raw entry without z: raw#2 stays empty instead of gaining a point.
        QTest::newRow("missing z keeps that trail as it is")
            << QStringList{"2d org raw=3 (1,2,3,4) (5,,7,8) (9,10,11,12) clst=0"} << none
            << QStringList{"1,2", "", "9,10"} << start_axes;
        // With count 3 but only two groups, the third trail keeps its start point rather than
        // losing it.
        QTest::newRow("fewer groups than the count do not shorten")
            << QStringList{"2d org raw=0 clst=3 (1,2,3) (4,5,6)"} << QStringList{"10,20;1,2", "100,200;4,5", "500,600"}
            << none << start_axes;
        // A count of 2 marks trail 3 as not reported, so it loses its start point.
        QTest::newRow("smaller count shortens the rest")
            << QStringList{"2d org raw=0 clst=2 (1,2,3) (4,5,6)"} << QStringList{"10,20;1,2", "100,200;4,5", ""} << none
            << start_axes;
        // A 3-D cluster (x,y,z,…) is drawn at its first and third values. The 2-D row (x,z,…)
        // gives the same point from its first two.
        QTest::newRow("3-D cluster drawn at x,z") << QStringList{"3d org raw=0 clst=1 (150,20,900,905)"}
                                                  << QStringList{"10,20;150,900", "", ""} << none << start_axes;
        QTest::newRow("2-D cluster drawn at x,z") << QStringList{"2d org raw=0 clst=1 (150,900,912)"}
                                                  << QStringList{"10,20;150,900", "", ""} << none << start_axes;
        // 3-D raw entries take the first and third of five values: (150,20,900,905,3000) is drawn
        // at 150,900.
        QTest::newRow("3-D raw drawn at x,z") << QStringList{"3d org raw=2 (150,20,900,905,3000) (-7,1,8,9,10) clst=0"}
                                              << none << QStringList{"150,900", "-7,8", ""} << start_axes;
        // After "raw 1", the next result clears raw#2 and raw#3 and adds only to raw#1.
        QTest::newRow("raw box clears the series above it")
            << QStringList{"2d org raw=3 (1,2,3,4) (5,6,7,8) (9,10,11,12) clst=0", "raw 1",
                           "2d org raw=3 (13,14,15,16) (5,6,7,8) (9,10,11,12) clst=0"}
            << none << QStringList{"1,2;13,14", "", ""} << start_axes;
        // raw#2 grows to 2,2;3,3;4,4 over three results. Each of the two results reporting one
        // object then drops its oldest point: 3,3;4,4, then 4,4.
        QTest::newRow("vanished raw trail shrinks one point per result")
            << QStringList{"2d org raw=2 (1,1,0,0) (2,2,0,0) clst=0", "2d org raw=2 (1,1,0,0) (3,3,0,0) clst=0",
                           "2d org raw=2 (1,1,0,0) (4,4,0,0) clst=0", "2d org raw=1 (1,1,0,0) clst=0",
                           "2d org raw=1 (1,1,0,0) clst=0"}
            << none << QStringList{"1,1;1,1;1,1;1,1;1,1", "4,4", ""} << start_axes;

        // Trails keep one point fewer than the setting.
        QStringList eight, nine, twenty;
        // Twenty one-cluster steps, point i at x i and z 1000+i; the rows below take the first 8,
        // 9 or all 20.
        for (int i = 1; i <= 20; ++i) {
            const QString step = QStringLiteral("2d org raw=0 clst=1 (%1,%2,0)").arg(i).arg(1000 + i);
            if (i <= 8)
                eight << step;
            if (i <= 9)
                nine << step;
            twenty << step;
        }
        // Builds an expected trail from point from to point to, optionally led by the start point
        // 10,20.
        auto trail = [](int from, int to, bool start) {
            QStringList pts;
            if (start)
                pts << "10,20";
            for (int i = from; i <= to; ++i)
                pts << QStringLiteral("%1,%2").arg(i).arg(1000 + i);
            return pts.join(';');
        };
        // With trail 10, nine points fit: the start point plus eight.
        QTest::newRow("start point stays with eight real points")
            << eight << QStringList{trail(1, 8, true), "", ""} << none << start_axes;
        // The ninth point pushes the start point out.
        QTest::newRow("start point cut at the ninth")
            << nine << QStringList{trail(1, 9, false), "", ""} << none << start_axes;
        // Twenty results leave the last nine, 12 to 20.
        QTest::newRow("trail of ten keeps nine")
            << twenty << QStringList{trail(12, 20, false), "", ""} << none << start_axes;
        // The smallest setting, 2, keeps only the latest point.
        QTest::newRow("smallest trail keeps the latest only")
            << (QStringList{"histo 2"} + nine) << QStringList{trail(9, 9, false), "", ""} << none << start_axes;
        // Lowering the setting to 4 trims nothing at once; the next drawn result cuts the trail to
        // 19, 20 and 21.
        QTest::newRow("lowering the trail cuts on the next result")
            << (twenty + QStringList{"histo 4", "2d org raw=0 clst=1 (21,1021,0)"})
            << QStringList{trail(19, 21, false), "", ""} << none << start_axes;
        // An asmt result with the box unticked is not drawn, so it does not apply the lowered
        // setting either: points 12 to 20 stay.
        QTest::newRow("lowered trail waits for a matching result")
            << (twenty + QStringList{"histo 4", "2d asmt raw=0 clst=1 (21,1021,0)"})
            << QStringList{trail(12, 20, false), "", ""} << none << start_axes;

        // Axis growth, always to whole thousands and only outward.
        auto raw_point = [](const QString& x, const QString& z) {
            // One raw point at the given x and z and no clusters, so only raw#1 and the axes can
            // change.
            return QStringLiteral("2d org raw=1 (%1,%2,0,0) clst=0").arg(x, z);
        };
        // x -1500 widens both ends: the x axis stays symmetric, at -2000..2000.
        QTest::newRow("x beyond the left end") << QStringList{raw_point("-1500", "900")} << none
                                               << QStringList{"-1500,900", "", ""} << "-2000..2000 0..2000";
        QTest::newRow("z at the top stays")
            << QStringList{raw_point("0", "2000")} << none << QStringList{"0,2000", "", ""} << start_axes;
        QTest::newRow("z fraction over the top stays")
            << QStringList{raw_point("0", "2000.9")} << none << QStringList{"0,2000.9", "", ""} << start_axes;
        // z 2001 grows the z axis to the next thousand, 3000. z 2000 and 2000.9 above leave it at
        // 2000.
        QTest::newRow("z one over the top grows")
            << QStringList{raw_point("0", "2001")} << none << QStringList{"0,2001", "", ""} << "-1000..1000 0..3000";
        QTest::newRow("x fraction over the end stays")
            << QStringList{raw_point("1000.5", "10")} << none << QStringList{"1000.5,10", "", ""} << start_axes;
        // x 1001 widens x to -2000..2000, while 1000.5 does not.
        QTest::newRow("x exactly 1001 grows")
            << QStringList{raw_point("1001", "10")} << none << QStringList{"1001,10", "", ""} << "-2000..2000 0..2000";
        // A negative z never moves the z axis, even at -4000.
        QTest::newRow("negative z never moves z")
            << QStringList{raw_point("5", "-4000")} << none << QStringList{"5,-4000", "", ""} << start_axes;
        // 4200 and 7100 round up to 5000 and 8000, and the later point at 10,10 does not shrink
        // them.
        QTest::newRow("axes never narrow") << QStringList{raw_point("4200", "7100"), raw_point("10", "10")} << none
                                           << QStringList{"4200,7100;10,10", "", ""} << "-5000..5000 0..8000";
        // Cluster points grow the axes as well: -2999 and 2999 give 3000 on both.
        QTest::newRow("cluster points grow the axes too")
            << QStringList{"2d org raw=0 clst=1 (-2999,2999,0)"} << QStringList{"10,20;-2999,2999", "", ""} << none
            << "-3000..3000 0..3000";
        // After a reset, growth starts again from the starting ranges: x 2500 gives 3000, and z 10
        // keeps 2000.
        QTest::newRow("after a reset the axes grow again")
            << QStringList{raw_point("2500", "4500"), "reset", raw_point("2500", "10")} << none
            << QStringList{"2500,4500;2500,10", "", ""} << "-3000..3000 0..2000";
    }

    void pipeline() {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, clst);
        QFETCH(QStringList, raw);
        QFETCH(QString, axes);
        PlaneFix pf;
        // The controls are set here rather than taken from the form's defaults, so every row
        // starts from the same settings.
        pf.spin_clstNumber->setValue(3);
        pf.spin_rawNumber->setValue(3);
        pf.spin_histo->setValue(10);
        pf.chk_asmt->setChecked(false);
        for (const QString& step : steps) {
            run_step(pf, step);
            // run_step can fail only inside itself, so the loop stops here; later steps would
            // otherwise run on a failed state.
            if (QTest::currentTestFailed())
                return;
        }
        QCOMPARE(all_points(pf.clst_series), clst);
        QCOMPARE(all_points(pf.raw_series), raw);
        QCOMPARE(ranges(pf), axes);
    }

    // A failing result ends where it fails; what it did before stays done,
    // and the next result is drawn normally.
    void failures_data() {
        // Columns: the failing result, the cluster box value set before it, a substring of the
        // expected error, and the trails expected after the failure.
        QTest::addColumn<DetectionResult>("bad");
        QTest::addColumn<int>("clst_box");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("clst");
        QTest::addColumn<QStringList>("raw");
        // NaN and infinity go in as counts, which a parsed line would not carry.
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        // Raw trails as the first result leaves them; clusters keep their start points because
        // that result's cluster entries lack x.
        const QStringList start_raw{"1,1", "", ""};

        // Box 2 clears series 3 before entry 1 is found missing; the raw pass never runs, because
        // clusters are handled first.
        QTest::newRow("cluster count without entries") << result("org", 1, "9,9,9,9", 1, "") << 2 << "no cluster entry"
                                                       << QStringList{"10,20", "100,200", ""} << start_raw;
        // Entry 1 has four values and is drawn at 1,3; entry 2 has three and fails, so trails 2
        // and 3 stay as they were.
        QTest::newRow("second cluster of another form")
            << result("org", 1, "9,9,9,9", 2, "1,2,3,4;5,6,7") << 3 << "cluster entry 2 holds 3 values"
            << QStringList{"10,20;1,3", "100,200", "500,600"} << start_raw;
        // An entry with two values fits neither form and fails before anything is drawn.
        QTest::newRow("first cluster of no known form")
            << result("org", 1, "9,9,9,9", 1, "1,2") << 3 << "cluster entry 1 holds 2 values"
            << QStringList{"10,20", "100,200", "500,600"} << start_raw;
        // Count 0 has already removed the cluster start points when raw entry 2 fails; raw entry 1
        // has been drawn at 1,3.
        QTest::newRow("raw entry of another form")
            << result("org", 2, "1,2,3,4,5;6,7,8,9", 0, "") << 3 << "raw entry 2 holds 4 values"
            << QStringList{"", "", ""} << QStringList{"1,1;1,3", "", ""};
        // A NaN cluster count fails before any trail changes.
        QTest::newRow("cluster count not a number") << result("org", 1, "9,9,9,9", nan, "") << 3 << "cluster count"
                                                    << QStringList{"10,20", "100,200", "500,600"} << start_raw;
        // The cluster pass finishes with count 0, clearing the start points, and then the infinite
        // raw count fails before raw drawing.
        QTest::newRow("raw count infinite")
            << result("org", inf, "9,9,9,9", 0, "") << 3 << "raw count" << QStringList{"", "", ""} << start_raw;
        QTest::newRow("cluster x not a number")
            << result("org", 1, "9,9,9,9", 2, "1,2,3;nan,5,6") << 3 << "cluster entry 2"
            << QStringList{"10,20;1,2", "100,200", "500,600"} << start_raw;
        // The point is appended first, at 1,1e+300; the failure comes afterwards, when z cannot be
        // turned into an integer.
        QTest::newRow("raw z beyond any axis")
            << result("org", 1, "1,1e300,0,0", 0, "") << 3 << "cannot be turned into an integer"
            << QStringList{"", "", ""} << QStringList{"1,1;1,1e+300", "", ""};
    }

    void failures() {
        QFETCH(DetectionResult, bad);
        QFETCH(int, clst_box);
        QFETCH(QString, error);
        QFETCH(QStringList, clst);
        QFETCH(QStringList, raw);
        PlaneFix pf;
        pf.spin_clstNumber->setValue(3);
        pf.spin_rawNumber->setValue(3);
        pf.spin_histo->setValue(10);
        // One raw point first, so that a raw pass cut short shows. Its clusters
        // have no x: the start points stay.
        const auto first = result("org", 1, "1,1,0,0", 3, "_,1,1;_,1,1;_,1,1");
        // The handler is called directly, without a parsed line, so the result can hold values no
        // line would produce.
        pf.handle_det2Dresult(first);
        QCOMPARE(all_points(pf.raw_series), (QStringList{"1,1", "", ""}));
        // The box is changed only after the first result, so that result draws with box 3.
        pf.spin_clstNumber->setValue(clst_box);
        try {
            pf.handle_det2Dresult(bad);
            QFAIL("a bad result was drawn without an error");
        } catch (const std::exception& e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(error), e.what());
        }
        QCOMPARE(all_points(pf.clst_series), clst);
        QCOMPARE(all_points(pf.raw_series), raw);

        // After a failure the next result must be drawn normally: its cluster 7,8,9 is appended to
        // trail 1 as 7,8.
        pf.spin_clstNumber->setValue(3);
        pf.handle_det2Dresult(result("org", 0, "", 1, "7,8,9"));
        QVERIFY(points(pf.series_clst1).endsWith("7,8"));
    }

    // Results come thousands of times a second and each series change lays
    // out all its markers again: a result changes every series at most once,
    // whatever it adds, trims or shortens, and leaves alone what it does not
    // change. The trails themselves are those of the pipeline tests.
    void one_change_per_series_per_result_data() {
        // Columns: the steps played before watching starts, the watched step, the expected number
        // of changes for each series, and the cluster trails afterwards.
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("step");
        QTest::addColumn<QList<int>>("changes"); // clst#1..3, raw#1..3
        QTest::addColumn<QStringList>("clst");
        // Three raw objects and three clusters, each at a fixed point, so repeated results fill
        // the trails.
        const QString full = "2d org raw=3 (1,1,0,0) (2,2,0,0) (3,3,0,0) clst=3 (4,4,0) (5,5,0) (6,6,0)";
        // With setting 3 the trails hold two points. One more full result both appends and trims
        // the oldest, and must do so in one change per series.
        QTest::newRow("new points on full trails")
            << QStringList{"histo 3", full, full, full} << full << QList<int>{1, 1, 1, 1, 1, 1}
            << QStringList{"4,4;4,4", "5,5;5,5", "6,6;6,6"};
        // Clusters 2 and 3 and all raw trails each lose their oldest point while cluster 1 gains
        // one and trims one, each in one change: raw goes from "1,1;1,1" to "1,1".
        QTest::newRow("objects no longer reported")
            << QStringList{"histo 3", full, full} << "2d org raw=0 clst=1 (7,7,0)" << QList<int>{1, 1, 1, 1, 1, 1}
            << QStringList{"4,4;7,7", "5,5", "6,6"};
        // The cluster series are already empty, so they must not be touched at all. Each raw trail
        // loses its last point in one change.
        QTest::newRow("switched off, then already empty")
            << QStringList{"histo 3", full, full, "clst 0", "2d org raw=0 clst=0"} << "2d org raw=0 clst=0"
            << QList<int>{0, 0, 0, 1, 1, 1} << QStringList{"", "", ""};
    }
    void one_change_per_series_per_result() {
        QFETCH(QStringList, before);
        QFETCH(QString, step);
        QFETCH(QList<int>, changes);
        QFETCH(QStringList, clst);
        PlaneFix pf;
        pf.spin_clstNumber->setValue(3);
        pf.spin_rawNumber->setValue(3);
        for (const QString& b : before)
            run_step(pf, b);
        // Watching starts only after the setup steps, so only the step under test is counted.
        testsupport::ChartWatch watch;
        for (QScatterSeries* s : pf.clst_series)
            watch.series(s);
        for (QScatterSeries* s : pf.raw_series)
            watch.series(s);
        run_step(pf, step);
        QList<int> got;
        for (QScatterSeries* s : pf.clst_series)
            got << watch.of(s);
        for (QScatterSeries* s : pf.raw_series)
            got << watch.of(s);
        // Counts are compared in order clst#1..3, then raw#1..3, matching the changes column.
        QCOMPARE(got, changes);
        QCOMPARE(all_points(pf.clst_series), clst);
    }

    // Results come with every received line; the chart is painted with what
    // it holds a moment after them, not once for each.
    void a_burst_of_results_is_painted_together() {
        PlaneFix pf;
        pf.show();
        // Waits until the window is shown and then lets the first paints pass, so they are not
        // counted.
        QVERIFY(QTest::qWaitForWindowExposed(pf.ui));
        QTest::qWait(100);
        testsupport::PaintWatch paints(pf.ui);
        QElapsedTimer t;
        t.start();
        // Each result is followed by processEvents, so a paint queued per result would happen
        // inside the burst and be counted.
        for (int i = 0; i < 80; ++i) {
            run_step(pf, QStringLiteral("2d org raw=1 (%1,900,0,0) clst=0").arg(i));
            QCoreApplication::processEvents();
        }
        const qint64 burst_ms = t.elapsed();
        QTRY_VERIFY(paints.count > 0);
        QTest::qWait(100);
        // The bound allows about one paint per 30 ms plus two: a 300 ms burst may paint at most 12
        // times.
        QVERIFY2(paints.count <= burst_ms / 30 + 2,
                 qPrintable(QStringLiteral("%1 paints in %2 ms").arg(paints.count).arg(burst_ms)));
        // Whatever the paint count, the last result is held: raw#1 ends at 79,900.
        QCOMPARE(pf.series_raw1->points().last(), QPointF(79, 900));
        // The axis reset is painted too.
        const int before = paints.count;
        QTest::mouseClick(pf.btn_xzRangeReset, Qt::LeftButton);
        QTRY_VERIFY(paints.count > before);
    }

    // Each row renames one control the drawing path reads. The window is still built, and the
    // failure appears only when a result is handled.
    void missing_control_fails_the_result_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("chk_asmt") << QByteArray("chk_asmt");
        QTest::newRow("spin_clstNumber") << QByteArray("spin_clstNumber");
        QTest::newRow("spin_rawNumber") << QByteArray("spin_rawNumber");
    }
    void missing_control_fails_the_result() {
        QFETCH(QByteArray, name);
        EditedForm form("name=\"" + name + "\"", "name=\"gone\"");
        PlaneFix pf;
        try {
            // The result is well formed, so the only thing that can fail is the missing control,
            // and the error must name it.
            pf.handle_det2Dresult(result("org", 1, "1,2,3,4", 1, "1,2,3"));
            QFAIL("drew without its control");
        } catch (const std::exception& e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(QString::fromLatin1(name)), e.what());
        }
    }
};

// QTEST_MAIN runs every slot of TestPlaneFix; the moc include after it is needed because the
// Q_OBJECT class is declared in this file.
QTEST_MAIN(TestPlaneFix)
#include "test_planeFix.moc"
