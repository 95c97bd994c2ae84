/*
 * Qt Test cases for the RangeBearingAudit view. They cover how the refresh-rate field is parsed
 * and clamped, how the widget is built from its form, and how charts, axes and series are set up.
 * Most cases feed results through handle_rangeBearingAudit, which queues points per series. Points
 * reach the charts only when _flush_pending runs, either on the plot timer or when a test calls
 * it. Flushes grow the axes, slide the x window and repaint the charts; other cases check that
 * closing the window hides it and may emit a reset request.
 */
#include "tests/detection2/view_fixture.h"
#include "tests/support/chart_watch.h"
#include "tests/support/log_capture.h"
#include "tests/support/time_scale.h"
#include "views/rangeBearingAudit.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QResizeEvent>
#include <QSignalSpy>
#include <QSizePolicy>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>

#include <memory>

using namespace d2;

namespace {

// Stops the plot timer right after construction, so no periodic flush runs; tests using this call
// _flush_pending themselves and can inspect pending counts before anything reaches a series.
std::unique_ptr<RangeBearingAudit> quiet_view() {
    auto w = std::make_unique<RangeBearingAudit>();
    w->plot_timer()->stop();
    return w;
}

// The eight series in the order of the pending store.
QList<QScatterSeries*> all_series(const RangeBearingAudit& w) {
    // The position of each series here is what series_look's index column and the eight-int
    // pending lists in blocks_data refer to, so reordering breaks both.
    return {w.raw1_r, w.raw1_asmt_r, w.raw1_a, w.raw1_asmt_a, w.clst1_r, w.clst1_asmt_r, w.clst1_a, w.clst1_asmt_a};
}

// Reads how many points wait in the pending store for each series, in all_series order; one 2-D
// org result, for example, gives {1,0,1,0,1,0,1,0}.
QList<int> pending_counts(const RangeBearingAudit& w) {
    QList<int> out;
    for (auto* s : all_series(w))
        out << int(w.pending(s));
    return out;
}

// One raw entry with x and z left empty, so only a distance series can receive it; the counts of 1
// make the raw block active and leave the cluster block empty.
DetectionResult raw_dist(const QString& typ, double r) {
    return result(typ, 1, {entry({none, none, r, 5.0})}, 0, {});
}
// Mirrors raw_dist for the cluster block: raw count 0, one three-value cluster entry holding only
// a distance.
DetectionResult clst_dist(const QString& typ, double r) {
    return result(typ, 0, {}, 1, {entry({none, none, r})});
}
// xz_for_angle turns the angle into an x,z pair and distance stays empty, so only raw1_a or
// raw1_asmt_a can fill.
DetectionResult raw_angle(double deg) {
    const auto [x, z] = xz_for_angle(deg);
    return result("org", 1, {entry({x, z, none, none})}, 0, {});
}
// Always of kind asmt, so the point lands in clst1_asmt_a; the angle axis under test is shared by
// both kinds.
DetectionResult clst_angle(double deg) {
    const auto [x, z] = xz_for_angle(deg);
    return result("asmt", 0, {}, 1, {entry({x, z, none})});
}

} // namespace

class TestRangeBearingAudit : public QObject {
    Q_OBJECT
private slots:
    // Each row gives the text typed before Return, the text expected afterwards and the resulting
    // timer interval. Blank, fractional and letter input falls back to 100; zero, negative and
    // values below 10 become 10; anything above 2000, including a digit string far too long for an
    // int, becomes 2000; blanks around a number are trimmed.
    void refresh_field_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("interval");
        QTest::newRow("blank") << ""
                               << "100" << 100;
        QTest::newRow("below min") << "5"
                                   << "10" << 10;
        QTest::newRow("negative") << "-20"
                                  << "10" << 10;
        QTest::newRow("zero") << "0"
                              << "10" << 10;
        QTest::newRow("above max") << "2500"
                                   << "2000" << 2000;
        QTest::newRow("blanks around") << " 250 "
                                       << "250" << 250;
        QTest::newRow("fraction") << "12.5"
                                  << "100" << 100;
        QTest::newRow("letters") << "abc"
                                 << "100" << 100;
        QTest::newRow("period in force") << "100"
                                         << "100" << 100;
        QTest::newRow("too long positive") << "123456789012345678901234"
                                           << "2000" << 2000;
    }
    void refresh_field() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(int, interval);
        testsupport::LogCapture logs;
        RangeBearingAudit w;
        // Starting from 777 makes every expected interval a visible change, including the
        // period-in-force row whose text equals the default.
        w.plot_timer()->setInterval(777);
        w.lineE_reflashRate->setText(typed);
        // Created after setText so only edits caused by Return are counted; zero edits means the
        // rewritten text must not emit textChanged even when it differs, as in "5" becoming "10".
        QSignalSpy edits(w.lineE_reflashRate, &QLineEdit::textChanged);
        QTest::keyClick(w.lineE_reflashRate, Qt::Key_Return);
        // Right after the key press the text is still as typed, so the interval and text update
        // are applied later, which is why the next check waits with QTRY_COMPARE.
        QCOMPARE(w.lineE_reflashRate->text(), typed);
        QTRY_COMPARE(w.plot_timer()->interval(), interval);
        QCOMPARE(w.lineE_reflashRate->text(), shown);
        QCOMPARE(edits.count(), 0);
        QVERIFY(w.plot_timer()->isActive());
        // Invalid input is corrected without any log line in the view's category.
        QCOMPARE(logs.texts(QStringLiteral("rangeBearingAudit")), QStringList{});
    }

    // Two Returns before either is applied: the later value must win, and the extra 50 ms wait
    // shows no late application of 300 overwrites it.
    void two_returns_apply_in_order() {
        RangeBearingAudit w;
        w.lineE_reflashRate->setText(QStringLiteral("300"));
        QTest::keyClick(w.lineE_reflashRate, Qt::Key_Return);
        w.lineE_reflashRate->setText(QStringLiteral("40"));
        QTest::keyClick(w.lineE_reflashRate, Qt::Key_Return);
        QTRY_COMPARE(w.plot_timer()->interval(), 40);
        QTest::qWait(50);
        QCOMPARE(w.plot_timer()->interval(), 40);
        QCOMPARE(w.lineE_reflashRate->text(), QStringLiteral("40"));
    }

    // Text placed in the form before construction: the constructor derives the interval with the
    // same rules but, unlike Return, leaves the field text untouched, so "5" stays "5" while the
    // interval is 10.
    void field_at_start_data() {
        QTest::addColumn<QString>("form_text");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("interval");
        QTest::newRow("empty") << ""
                               << "100" << 100;
        QTest::newRow("blanks around kept") << " 250 "
                                            << " 250 " << 250;
        QTest::newRow("below min kept") << "5"
                                        << "5" << 10;
        QTest::newRow("letters kept") << "abc"
                                      << "abc" << 100;
    }
    void field_at_start() {
        QFETCH(QString, form_text);
        QFETCH(QString, shown);
        QFETCH(int, interval);
        // Installed before the widget is constructed so that the constructor reads the altered
        // field text.
        FormVariant form(QStringLiteral("rangeBearingAudit.ui"));
        form.set_string(QStringLiteral("lineE_reflashRate"), QStringLiteral("text"), form_text).install();
        RangeBearingAudit w;
        QCOMPARE(w.lineE_reflashRate->text(), shown);
        QCOMPARE(w.plot_timer()->interval(), interval);
        QVERIFY(w.plot_timer()->isActive());
        QVERIFY(!w.plot_timer()->isSingleShot());
        // The timer runs repeatedly and is a child of the form widget, so it lives as long as the
        // form.
        QCOMPARE(w.plot_timer()->parent(), w.ui);
    }

    // Without the refresh field in the form, construction must throw, and the message must name
    // the missing object.
    void construction_errors() {
        FormVariant form(QStringLiteral("rangeBearingAudit.ui"));
        form.drop(QStringLiteral("lineE_reflashRate")).install();
        try {
            RangeBearingAudit w;
            QFAIL("built without its refresh field");
        } catch (const std::exception& e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(QStringLiteral("lineE_reflashRate")), e.what());
        }
    }

    // Checks the initial state that later cases grow from: x axes 0 to 500, distance axes 0 to
    // 1000, angle axes -30 to 30, integer labels, and a window that keeps its form when closed.
    void window_setup() {
        RangeBearingAudit w;
        QVERIFY(w.ui->windowFlags().testFlag(Qt::WindowMinMaxButtonsHint));
        QVERIFY(w.ui->windowFlags().testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!w.ui->testAttribute(Qt::WA_DeleteOnClose));
        QCOMPARE(w.ui->minimumSize(), QSize(400, 300));
        QCOMPARE(w.ui->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(w.ui->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
        // All four x axes share one window, which x_slide later shows moving together.
        for (const QValueAxis* ax : {w.axX1, w.axX1a, w.axX2, w.axX2a}) {
            QCOMPARE(range(ax), std::make_pair(0.0, 500.0));
            QCOMPARE(ax->labelFormat(), QStringLiteral("%d"));
        }
        QCOMPARE(range(w.axY1), std::make_pair(0.0, 1000.0));
        QCOMPARE(range(w.axY2), std::make_pair(0.0, 1000.0));
        QCOMPARE(w.axY1->labelFormat(), QStringLiteral("%d"));
        QCOMPARE(w.axY2->labelFormat(), QStringLiteral("%d"));
        QCOMPARE(range(w.axY1a), std::make_pair(-30.0, 30.0));
        QCOMPARE(range(w.axY2a), std::make_pair(-30.0, 30.0));
        QCOMPARE(w.axY1->titleText(), QStringLiteral("Distance r"));
        QCOMPARE(w.axY2a->titleText(), QStringLiteral("Angle (deg)"));
        for (const QChartView* v : {w.viewD1, w.viewA1, w.viewD2, w.viewA2})
            QVERIFY(v != nullptr);
    }

    // The charts sit in a two-by-two grid: raw data in row 0, cluster data in row 1, distance in
    // column 0, angle in column 1.
    void charts_in_two_columns_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("col");
        QTest::newRow("raw distance") << "plot1_dist" << 0 << 0;
        QTest::newRow("raw angle") << "plot1_angle" << 0 << 1;
        QTest::newRow("cluster distance") << "plot2_dist2" << 1 << 0;
        QTest::newRow("cluster angle") << "plot2_angle2" << 1 << 1;
    }
    void charts_in_two_columns() {
        QFETCH(QString, host);
        QFETCH(int, row);
        QFETCH(int, col);
        RangeBearingAudit w;
        // grid_cell reports the row and column of the named host widget inside the form's layout.
        QCOMPARE(grid_cell(w.ui, host), std::make_pair(row, col));
        QCOMPARE(w.ui->findChild<QWidget*>(host)->minimumSize(), QSize(800, 500));
    }

    // The index column points into all_series, and the chart column indexes D1, A1, D2, A2. Raw
    // series use 6-point markers with 1.2 pens and cluster series 9-point markers with 1.4 pens;
    // org and asmt differ only in colour.
    void series_look_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("size");
        QTest::addColumn<QString>("color");
        QTest::addColumn<QString>("border");
        QTest::addColumn<int>("chart"); // D1, A1, D2, A2
        QTest::addColumn<double>("width");
        QTest::newRow("raw1_r") << 0 << "raw1_r" << 6.0 << "#2563eb"
                                << "#1e40af" << 0 << 1.2;
        QTest::newRow("raw1_asmt_r") << 1 << "raw1_asmt_r" << 6.0 << "#f59e0b"
                                     << "#b45309" << 0 << 1.2;
        QTest::newRow("raw1_a") << 2 << "raw1_a" << 6.0 << "#2563eb"
                                << "#1e40af" << 1 << 1.2;
        QTest::newRow("raw1_asmt_a") << 3 << "raw1_asmt_a" << 6.0 << "#f59e0b"
                                     << "#b45309" << 1 << 1.2;
        QTest::newRow("clst1_r") << 4 << "clst1_r" << 9.0 << "#10b981"
                                 << "#047857" << 2 << 1.4;
        QTest::newRow("clst1_asmt_r") << 5 << "clst1_asmt_r" << 9.0 << "#ef4444"
                                      << "#991b1b" << 2 << 1.4;
        QTest::newRow("clst1_a") << 6 << "clst1_a" << 9.0 << "#10b981"
                                 << "#047857" << 3 << 1.4;
        QTest::newRow("clst1_asmt_a") << 7 << "clst1_asmt_a" << 9.0 << "#ef4444"
                                      << "#991b1b" << 3 << 1.4;
    }
    void series_look() {
        QFETCH(int, index);
        QFETCH(QString, name);
        QFETCH(double, size);
        QFETCH(QString, color);
        QFETCH(QString, border);
        QFETCH(int, chart);
        QFETCH(double, width);
        RangeBearingAudit w;
        QScatterSeries* s = all_series(w)[index];
        QCOMPARE(s->name(), name);
        QCOMPARE(s->markerSize(), size);
        QCOMPARE(s->color().name(), color);
        QCOMPARE(s->borderColor().name(), border);
        // The pen takes the border colour as well, so marker outline and pen must match.
        QCOMPARE(s->pen().widthF(), width);
        QCOMPARE(s->pen().color().name(), border);
        QVERIFY(s->chart()->legend()->isVisible());
        QChart* charts[4] = {w.chartD1, w.chartA1, w.chartD2, w.chartA2};
        QValueAxis* xs[4] = {w.axX1, w.axX1a, w.axX2, w.axX2a};
        QValueAxis* ys[4] = {w.axY1, w.axY1a, w.axY2, w.axY2a};
        QCOMPARE(s->chart(), charts[chart]);
        // Exactly two attached axes, and they must be this chart's own x and y.
        QCOMPARE(s->attachedAxes().size(), 2);
        QVERIFY(s->attachedAxes().contains(xs[chart]));
        QVERIFY(s->attachedAxes().contains(ys[chart]));
        // Where no OpenGL context can come up, asking for it would take the process down.
        if (QGuiApplication::platformName() == QLatin1String("offscreen") ||
            qEnvironmentVariable("HALVIX_NO_OPENGL") == QLatin1String("1"))
            QVERIFY(!s->useOpenGL());
        else
            QCOMPARE(s->useOpenGL(), RangeBearingAudit::opengl_usable());
    }

    // Org and asmt results advance the same sample counter, which becomes each point's x: three
    // results give x 1, 2 and 3, with org at 1 and 3 and asmt at 2.
    void kinds_share_one_counter() {
        auto w = quiet_view();
        const auto full = [](const QString& typ, double base) {
            // The cluster entry's distance is base + 1 and its x is negative, so cluster distances
            // read 101, 201, 301 and the cluster angle falls below zero.
            return result(typ, 1, {entry({1.0, 5.0, base, 9.0})}, 1, {entry({-1.0, 5.0, base + 1})});
        };
        w->handle_rangeBearingAudit(full("org", 100));
        w->handle_rangeBearingAudit(full("asmt", 200));
        w->handle_rangeBearingAudit(full("org", 300));
        w->_flush_pending();
        QCOMPARE(w->sample(), std::int64_t(3));
        QCOMPARE(points(w->raw1_r), (QList<QPointF>{{1, 100}, {3, 300}}));
        QCOMPARE(points(w->raw1_asmt_r), (QList<QPointF>{{2, 200}}));
        QCOMPARE(points(w->clst1_r), (QList<QPointF>{{1, 101}, {3, 301}}));
        QCOMPARE(points(w->clst1_asmt_r), (QList<QPointF>{{2, 201}}));
        QCOMPARE(w->raw1_asmt_a->count(), 1);
        QCOMPARE(w->clst1_a->count(), 2);
        QCOMPARE(w->clst1_asmt_a->at(0).x(), 2.0);
        // Only a bound is checked for the negative cluster angle, not an exact value.
        QVERIFY(w->clst1_asmt_a->at(0).y() < -11.0);
    }

    // Kind matching is exact and case sensitive; an empty or unknown kind is dropped before the
    // counter moves and without any log line.
    void other_kinds_ignored_data() {
        QTest::addColumn<QString>("typ");
        QTest::newRow("empty") << "";
        QTest::newRow("upper case") << "ORG";
        QTest::newRow("mixed case") << "Asmt";
        QTest::newRow("other") << "trk";
    }
    void other_kinds_ignored() {
        QFETCH(QString, typ);
        auto w = quiet_view();
        testsupport::LogCapture logs;
        w->handle_rangeBearingAudit(result(typ, 1, {entry({1.0, 5.0, 100.0, 9.0})}, 1, {entry({1.0, 5.0, 100.0})}));
        QCOMPARE(w->sample(), std::int64_t(0));
        QCOMPARE(pending_counts(*w), QList<int>(8, 0));
        QCOMPARE(logs.texts(QStringLiteral("rangeBearingAudit")), QStringList{});
    }

    // Pending counts in store order: raw1_r, raw1_asmt_r, raw1_a, raw1_asmt_a,
    // clst1_r, clst1_asmt_r, clst1_a, clst1_asmt_a.
    void blocks_data() {
        QTest::addColumn<DetectionResult>("res");
        QTest::addColumn<QList<int>>("pending");
        QTest::addColumn<QStringList>("logged");
        // The four-value raw entry and three-value cluster entry are accepted; the variants with
        // one more value are refused, and the debug log names the count found.
        const Entry raw2d = entry({1.0, 5.0, 300.0, 9.0});
        const Entry clst2d = entry({1.0, 5.0, 310.0});
        const Entry raw3d = entry({1.0, 2.0, 5.0, 300.0, 9.0});
        const Entry clst3d = entry({1.0, 2.0, 5.0, 310.0});
        // An org result fills only the plain series, an asmt result only the _asmt_ ones, one
        // point each for distance and angle.
        QTest::newRow("org") << result("org", 1, {raw2d}, 1, {clst2d}) << QList<int>{1, 0, 1, 0, 1, 0, 1, 0}
                             << QStringList{};
        QTest::newRow("asmt") << result("asmt", 1, {raw2d}, 1, {clst2d}) << QList<int>{0, 1, 0, 1, 0, 1, 0, 1}
                              << QStringList{};
        QTest::newRow("3-D refused")
            << result("org", 1, {raw3d}, 1, {clst3d}) << QList<int>(8, 0)
            << QStringList{"append raw failed: ValueError('raw entry holds 5 values, expected 4')",
                           "append clst failed: ValueError('cluster entry holds 4 values, expected 3')"};
        // The raw and cluster blocks fail separately: a refused raw entry leaves the cluster
        // points queued.
        QTest::newRow("3-D raw, 2-D cluster")
            << result("org", 1, {raw3d}, 1, {clst2d}) << QList<int>{0, 0, 0, 0, 1, 0, 1, 0}
            << QStringList{"append raw failed: ValueError('raw entry holds 5 values, expected 4')"};
        // A raw count of 0 or none, or an empty raw entry list, skips the raw block without
        // logging.
        QTest::newRow("raw count 0") << result("org", 0, {raw2d}, 1, {clst2d}) << QList<int>{0, 0, 0, 0, 1, 0, 1, 0}
                                     << QStringList{};
        QTest::newRow("empty raw count") << result("org", none, {raw2d}, 1, {clst2d})
                                         << QList<int>{0, 0, 0, 0, 1, 0, 1, 0} << QStringList{};
        QTest::newRow("no raw entries") << result("org", 1, {}, 1, {clst2d}) << QList<int>{0, 0, 0, 0, 1, 0, 1, 0}
                                        << QStringList{};
        // Only the first entry of each block is used, whatever the count or list length.
        QTest::newRow("only the first of three") << result("org", 2, {raw2d, raw2d, raw2d}, 3, {clst2d, clst2d})
                                                 << QList<int>{1, 0, 1, 0, 1, 0, 1, 0} << QStringList{};
        // Missing distance leaves the angle points; missing z on the raw side and missing x on the
        // cluster side drop the angles but keep the distances.
        QTest::newRow("no distance") << result("org", 1, {entry({1.0, 5.0, none, 9.0})}, 1, {entry({1.0, 5.0, none})})
                                     << QList<int>{0, 0, 1, 0, 0, 0, 1, 0} << QStringList{};
        QTest::newRow("no z") << result("asmt", 1, {entry({1.0, none, 300.0, 9.0})}, 1, {entry({none, 5.0, 310.0})})
                              << QList<int>{0, 1, 0, 0, 0, 1, 0, 0} << QStringList{};
        // A NaN distance fails the whole raw block, so the raw angle is lost as well even though x
        // and z are valid.
        QTest::newRow("distance without integer part")
            << result("org", 1, {entry({1.0, 5.0, qQNaN(), 9.0})}, 1, {clst2d}) << QList<int>{0, 0, 0, 0, 1, 0, 1, 0}
            << QStringList{"append raw failed: ValueError('cannot convert distance NaN to integer')"};
        // The cluster distance queued before the angle failed stays pending, so a failing block
        // keeps what it already appended.
        QTest::newRow("angle fails after distance")
            << result("org", 1, {raw2d}, 1, {entry({qQNaN(), 5.0, 310.0})}) << QList<int>{1, 0, 1, 0, 1, 0, 0, 0}
            << QStringList{"append clst failed: ValueError('angle of x nan, z 5.0 is not a number')"};
        // An infinite count fails the raw block with an overflow message while the cluster block
        // still goes through.
        QTest::newRow("count without integer part")
            << result("org", qInf(), {raw2d}, 1, {clst2d}) << QList<int>{0, 0, 0, 0, 1, 0, 1, 0}
            << QStringList{"append raw failed: OverflowError('cannot convert count inf to integer')"};
    }
    void blocks() {
        QFETCH(DetectionResult, res);
        QFETCH(QList<int>, pending);
        QFETCH(QStringList, logged);
        auto w = quiet_view();
        testsupport::LogCapture logs;
        w->handle_rangeBearingAudit(res);
        // In every row the counter advances by exactly one, whether or not a block failed.
        QCOMPARE(w->sample(), std::int64_t(1));
        QCOMPARE(pending_counts(*w), pending);
        QCOMPARE(logs.texts(QStringLiteral("rangeBearingAudit"), QStringLiteral("debug")), logged);
    }

    // Refused 3-D results add no points, but the counter still advances, so after three of them
    // the x axes show 0 to 3.
    void three_d_results_still_slide() {
        auto w = quiet_view();
        testsupport::LogCapture logs;
        for (int i = 0; i < 3; ++i)
            w->handle_rangeBearingAudit(
                result("org", 1, {entry({1.0, 2.0, 5.0, 300.0, 9.0})}, 1, {entry({1.0, 2.0, 5.0, 310.0})}));
        w->_flush_pending();
        for (auto* s : all_series(*w))
            QCOMPARE(s->count(), 0);
        QCOMPARE(logs.count(QStringLiteral("append raw failed: ValueError('raw entry holds 5 values, expected 4')")),
                 3);
        for (const QValueAxis* ax : {w->axX1, w->axX1a, w->axX2, w->axX2a})
            QCOMPARE(range(ax), std::make_pair(0.0, 3.0));
    }

    // Each row: ticks of (0 raw / 1 cluster, distance); the two distance tops after.
    void distance_axes_data() {
        // Each distance axis top rises to the next multiple of 500 at or above the largest value
        // seen, never below 1000 and never shrinking: 1234.7 gives 1500, 1001 gives 1500, 1800
        // gives 2000, 2600 gives 3000.
        QTest::addColumn<QList<QList<QPointF>>>("ticks");
        QTest::addColumn<double>("top1");
        QTest::addColumn<double>("top2");
        QTest::newRow("raw 1234.7") << QList<QList<QPointF>>{{{0, 1234.7}}} << 1500.0 << 1000.0;
        QTest::newRow("cluster 1001") << QList<QList<QPointF>>{{{1, 1001}}} << 1000.0 << 1500.0;
        QTest::newRow("1000, 0 and negative stay")
            << QList<QList<QPointF>>{{{0, 1000}, {1, 0}, {0, -300}}} << 1000.0 << 1000.0;
        QTest::newRow("never shrinks") << QList<QList<QPointF>>{{{0, 1800}}, {{0, 100}}} << 2000.0 << 1000.0;
        QTest::newRow("largest of a tick") << QList<QList<QPointF>>{{{1, 2600}, {1, 900}}} << 1000.0 << 3000.0;
    }
    void distance_axes() {
        QFETCH(QList<QList<QPointF>>, ticks);
        QFETCH(double, top1);
        QFETCH(double, top2);
        auto w = quiet_view();
        // Kinds alternate within the rows so both org and asmt points feed the same axis.
        bool asmt = false;
        for (const auto& tick : ticks) {
            for (const QPointF& p : tick) {
                // Both kinds feed the same axes.
                const QString typ = asmt ? QStringLiteral("asmt") : QStringLiteral("org");
                asmt = !asmt;
                // An x of 1 selects a cluster distance, which drives axY2, and 0 selects a raw
                // distance, which drives axY1.
                w->handle_rangeBearingAudit(p.x() > 0 ? clst_dist(typ, p.y()) : raw_dist(typ, p.y()));
            }
            // One flush per inner list, so the never-shrinks row sees 1800 applied before 100
            // arrives.
            w->_flush_pending();
        }
        QCOMPARE(range(w->axY1), std::make_pair(0.0, top1));
        QCOMPARE(range(w->axY2), std::make_pair(0.0, top2));
    }

    void first_point_and_axis() {
        auto w = quiet_view();
        w->handle_rangeBearingAudit(raw_dist(QStringLiteral("org"), 1234.7));
        w->_flush_pending();
        // The stored distance is truncated to 1234, while the axis top becomes 1500.
        QCOMPARE(points(w->raw1_r), (QList<QPointF>{{1, 1234}}));
        QCOMPARE(range(w->axY1), std::make_pair(0.0, 1500.0));
    }

    // Each angle axis extent is the largest absolute angle rounded up to a multiple of 10, at
    // least 30 and at most 90: -31.2 gives 40, 88 gives 90, 170 is capped at 90, and after 55 a
    // later 5 keeps 60.
    void angle_axes_data() {
        QTest::addColumn<QList<double>>("raw_ticks");
        QTest::addColumn<QList<double>>("clst_ticks");
        QTest::addColumn<double>("extent1");
        QTest::addColumn<double>("extent2");
        QTest::newRow("exactly 30") << QList<double>{30.0} << QList<double>{-30.0} << 30.0 << 30.0;
        QTest::newRow("-31.2 raw") << QList<double>{-31.2} << QList<double>{} << 40.0 << 30.0;
        QTest::newRow("-31.2 cluster") << QList<double>{} << QList<double>{-31.2} << 30.0 << 40.0;
        QTest::newRow("88") << QList<double>{88.0} << QList<double>{88.0} << 90.0 << 90.0;
        QTest::newRow("capped at 90") << QList<double>{170.0, 20.0} << QList<double>{-120.0} << 90.0 << 90.0;
        QTest::newRow("zero") << QList<double>{0.0} << QList<double>{0.0} << 30.0 << 30.0;
        QTest::newRow("never shrinks") << QList<double>{55.0, 5.0} << QList<double>{} << 60.0 << 30.0;
    }
    void angle_axes() {
        QFETCH(QList<double>, raw_ticks);
        QFETCH(QList<double>, clst_ticks);
        QFETCH(double, extent1);
        QFETCH(double, extent2);
        auto w = quiet_view();
        for (double a : raw_ticks) {
            w->handle_rangeBearingAudit(raw_angle(a));
            w->_flush_pending();
        }
        for (double a : clst_ticks) {
            w->handle_rangeBearingAudit(clst_angle(a));
            w->_flush_pending();
        }
        QCOMPARE(range(w->axY1a), std::make_pair(-extent1, extent1));
        QCOMPARE(range(w->axY2a), std::make_pair(-extent2, extent2));
    }

    // The x window ends at the counter, at least 1, and spans 499, starting at 0 until then: 500
    // results give 1 to 500, 600 give 101 to 600.
    void x_slide_data() {
        QTest::addColumn<int>("results");
        QTest::addColumn<double>("left");
        QTest::addColumn<double>("right");
        QTest::newRow("none") << 0 << 0.0 << 1.0;
        QTest::newRow("1") << 1 << 0.0 << 1.0;
        QTest::newRow("2") << 2 << 0.0 << 2.0;
        QTest::newRow("499") << 499 << 0.0 << 499.0;
        QTest::newRow("500") << 500 << 1.0 << 500.0;
        QTest::newRow("501") << 501 << 2.0 << 501.0;
        QTest::newRow("600") << 600 << 101.0 << 600.0;
    }
    void x_slide() {
        QFETCH(int, results);
        QFETCH(double, left);
        QFETCH(double, right);
        auto w = quiet_view();
        for (int i = 0; i < results; ++i)
            w->handle_rangeBearingAudit(result(i % 2 ? "asmt" : "org", 0, {}, 0, {}));
        w->_flush_pending();
        for (const QValueAxis* ax : {w->axX1, w->axX1a, w->axX2, w->axX2a})
            QCOMPARE(range(ax), std::make_pair(left, right));
    }

    void newest_500_kept() {
        auto w = quiet_view();
        for (int i = 0; i < 501; ++i)
            w->handle_rangeBearingAudit(raw_dist(QStringLiteral("org"), 10 + i));
        // The pending store already keeps only the newest 500 before any flush, so the first
        // result (x 1, distance 10) is gone.
        QCOMPARE(w->pending(w->raw1_r), qsizetype(500));
        w->_flush_pending();
        QCOMPARE(w->raw1_r->count(), 500);
        QCOMPARE(w->raw1_r->at(0), QPointF(2, 11));
        QCOMPARE(w->raw1_r->at(499), QPointF(501, 510));
        // The other kind's series is left alone.
        w->handle_rangeBearingAudit(raw_dist(QStringLiteral("asmt"), 7));
        w->_flush_pending();
        QCOMPARE(w->raw1_r->count(), 500);
        QCOMPARE(points(w->raw1_asmt_r), (QList<QPointF>{{502, 7}}));
    }

    // The four charts of a shown window repaint once per tick, one after
    // the other across the tick, not all in the pass that flushed; an idle
    // tick repaints none.
    void charts_repaint_one_after_another() {
        auto w = quiet_view();
        w->show();
        // Large enough that all four chart views are exposed and can be painted.
        w->ui->resize(1300, 1300); // all four charts in sight, none scrolled away
        QVERIFY(QTest::qWaitForWindowExposed(w->ui));
        // Lets the first-show paints finish so they do not enter the log.
        QTest::qWait(200);
        PaintLog log({w->viewD1, w->viewA1, w->viewD2, w->viewA2});
        // Queued before logging starts, so only repaints caused by the flush are recorded.
        w->handle_rangeBearingAudit(raw_dist("org", 700));
        log.start();
        w->_flush_pending();
        QTRY_COMPARE(log.order.size(), size_t(4));
        QTest::qWait(150);
        QCOMPARE(log.order, (std::vector<int>{0, 1, 2, 3}));
        for (size_t k = 1; k < 4; ++k)
            QVERIFY2(log.at_ms[k] >= qint64(25 * k), qPrintable(QString::number(log.at_ms[k])));
        log.start();
        // Nothing is pending now, so this flush must cause no repaint.
        w->_flush_pending();
        QTest::qWait(200);
        QVERIFY(log.order.empty());
    }

    // Each fed series changes once per tick; a tick without results
    // touches no series and no axis.
    void ticks_touch_only_what_changed() {
        auto w = quiet_view();
        testsupport::ChartWatch watch;
        for (QScatterSeries* s : all_series(*w))
            watch.series(s);
        for (QValueAxis* ax : {w->axX1, w->axX1a, w->axX2, w->axX2a, w->axY1, w->axY1a, w->axY2, w->axY2a})
            watch.axis(ax);
        for (int i = 0; i < 4; ++i)
            w->handle_rangeBearingAudit(raw_dist(i % 2 ? QStringLiteral("asmt") : QStringLiteral("org"), 10 + i));
        w->_flush_pending();
        QCOMPARE(watch.of(w->raw1_r), 1);
        QCOMPARE(watch.of(w->raw1_asmt_r), 1);
        QCOMPARE(watch.of(w->clst1_r), 0);
        for (QValueAxis* ax : {w->axX1, w->axX1a, w->axX2, w->axX2a})
            QCOMPARE(watch.of(ax), 1);
        // Six changes: one per fed series and one per x axis, with the four points reaching the
        // series in one batch.
        QCOMPARE(watch.total(), 6);
        watch.reset();
        for (int i = 0; i < 3; ++i)
            w->_flush_pending();
        QCOMPARE(watch.total(), 0);
        // The asmt points sit at x 2 and 4, since both kinds share the counter.
        QCOMPARE(points(w->raw1_asmt_r), (QList<QPointF>{{2, 11}, {4, 13}}));
    }

    // The close-reset box, when ticked, suppresses the reset request sent on close.
    void close_data() {
        QTest::addColumn<bool>("box");
        QTest::addColumn<int>("resets");
        QTest::newRow("unticked sends a reset") << false << 1;
        QTest::newRow("ticked sends none") << true << 0;
    }
    void close() {
        QFETCH(bool, box);
        QFETCH(int, resets);
        testsupport::LogCapture logs;
        RangeBearingAudit w;
        QSignalSpy spy(&w, &RangeBearingAudit::sig_send_reset);
        // The request goes out only once the form is hidden and the close is logged.
        QList<bool> hidden_and_logged;
        // Records, at the moment of emission, whether the form is hidden and the close has been
        // logged exactly once, so the order of those steps is checked.
        connect(&w, &RangeBearingAudit::sig_send_reset, &w, [&] {
            hidden_and_logged << (w.ui->isHidden() && logs.count(QStringLiteral("rangeBearingAudit close")) == 1);
        });
        w.chk_closeReset->setChecked(box);
        w.show();
        w.ui->close();
        QVERIFY(w.ui->isHidden());
        QCOMPARE(spy.count(), resets);
        QCOMPARE(hidden_and_logged, QList<bool>(resets, true));
        QCOMPARE(logs.count(QStringLiteral("rangeBearingAudit close"), QStringLiteral("debug")), 1);
        // Closing only hides the form: the timer keeps running and the same window can be shown
        // again.
        QVERIFY(w.plot_timer()->isActive());
        w.show();
        QVERIFY(w.ui->isVisible());
    }

    // The event filter returns false for non-close events on the form and for close events on
    // other objects, so both pass through.
    void other_events_pass() {
        RangeBearingAudit w;
        QResizeEvent resize(QSize(100, 100), QSize(50, 50));
        QVERIFY(!w.eventFilter(w.ui, &resize));
        QCloseEvent close;
        QObject other;
        QVERIFY(!w.eventFilter(&other, &close));
    }

    // Uses the running timer rather than quiet_view: the point is not added synchronously, but
    // appears on a timer flush even though the window was never shown.
    void timer_draws_while_hidden() {
        RangeBearingAudit w;
        w.handle_rangeBearingAudit(clst_dist(QStringLiteral("asmt"), 2100));
        QCOMPARE(w.clst1_asmt_r->count(), 0);
        // scaled_ms stretches the 5 s wait by the test support time scale for slow machines.
        QTRY_COMPARE_WITH_TIMEOUT(w.clst1_asmt_r->count(), 1, testsupport::scaled_ms(5000));
        // A cluster distance of 2100 lifts axY2 to 2500, the next multiple of 500.
        QCOMPARE(range(w.axY2), std::make_pair(0.0, 2500.0));
    }
};

// Generates main(), which creates the application object and runs every private slot, each _data
// slot supplying rows for its test.
QTEST_MAIN(TestRangeBearingAudit)
#include "test_rangeBearingAudit.moc"
