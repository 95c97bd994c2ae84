// The motion view's settings fields (Enter applies or refuses a value) and
// its threshold information box.
#include "libs/dodaz/seams.h"
#include "motion_fixture.h"
#include "tests/support/log_capture.h"

#include <QApplication>
#include <QPushButton>
#include <cmath>
#include <limits>

using motiontest::enter;
using motiontest::make_lamp;

namespace {

// Maps a field's object name to the lamp getter that field edits, so a data row can name the field
// once. Any other name stops the whole run through qFatal, so a mistyped row cannot quietly
// compare the wrong setting.
double setting(const StirLamp& l, const QString& field) {
    if (field == QLatin1String("lineE_incOn"))
        return l.incOn();
    if (field == QLatin1String("lineE_decOn"))
        return l.decOn();
    if (field == QLatin1String("lineE_thOn"))
        return l.thOn();
    if (field == QLatin1String("lineE_incOff"))
        return l.incOff();
    if (field == QLatin1String("lineE_decOff"))
        return l.decOff();
    if (field == QLatin1String("lineE_thOff"))
        return l.thOff();
    qFatal("unknown field");
}

// Searches the loaded form under ui by object name and returns null when no QLineEdit carries that
// name.
QLineEdit* field(const StirLamp& l, const QString& name) {
    return l.ui->findChild<QLineEdit*>(name);
}

// "lineE_x=text" pairs entered in order.
void apply_settings(StirLamp& l, const QStringList& settings) {
    // Each entry is split at its first '=': the part before it names the field and everything
    // after it is the text. Entries are entered in list order, so later ones act on top of earlier
    // ones. For example, "lineE_length=7" then "lineE_length=oops" leaves 7 in effect because the
    // second entry is refused.
    for (const QString& s : settings)
        enter(field(l, s.section(QLatin1Char('='), 0, 0)), s.section(QLatin1Char('='), 1));
}

// Expected value for decOff rows that accept an infinite value; infinity compares equal to itself,
// so QCOMPARE can match it.
const double kInf = std::numeric_limits<double>::infinity();

} // namespace

// Each slot builds its own lamp through make_lamp, so no setting or sample carries over from one
// test to the next.
class TestMotionSettings : public QObject {
    Q_OBJECT

    dodaz::seams::Handlers saved_;
    // Every message-box request the lamp makes during one test, kept in order. The tests inspect
    // these requests instead of showing a box.
    QList<dodaz::seams::MessageRequest> boxes_;

private slots:
    // Runs before every test function. It saves the current handler table and then swaps in a
    // message handler that records the request and answers Ok at once, so no modal box blocks the
    // run.
    void init() {
        saved_ = dodaz::seams::handlers();
        boxes_.clear();
        dodaz::seams::handlers().message = [this](const dodaz::seams::MessageRequest& r) {
            boxes_.append(r);
            return QMessageBox::Ok;
        };
    }
    // Runs after every test function and puts back the saved table, so the recording lambda, which
    // captures this, stops being called once the test is done.
    void cleanup() { dodaz::seams::handlers() = saved_; }

    // A refused entry is marked by 0 in applied. This works because zero itself is never accepted:
    // the accepted range shown by the rows is 1 to 100000.
    void length_field_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("applied"); // 0: refused
        QTest::newRow("plain") << "200" << qint64(200);
        QTest::newRow("blanks around") << "  200 " << qint64(200);
        QTest::newRow("plus sign") << "+200" << qint64(200);
        QTest::newRow("one") << "1" << qint64(1);
        QTest::newRow("largest window") << "100000" << qint64(100000);
        QTest::newRow("zero") << "0" << qint64(0);
        QTest::newRow("negative") << "-5" << qint64(0);
        QTest::newRow("fraction") << "2.5" << qint64(0);
        QTest::newRow("word") << "abc" << qint64(0);
        QTest::newRow("empty") << "" << qint64(0);
        QTest::newRow("beyond the window bound") << "100001" << qint64(0);
        QTest::newRow("beyond 64 bits") << "99999999999999999999" << qint64(0);
    }
    // The window is first set to 6 and filled with six samples, four of them 1. A refused entry
    // can then be shown to leave both the window size and its contents alone.
    void length_field() {
        QFETCH(QString, text);
        QFETCH(qint64, applied);
        auto lamp = make_lamp();
        enter(lamp->lineE_length, QStringLiteral("6"));
        for (int v : {1, 0, 1, 1, 0, 1})
            motiontest::sample(*lamp, v);
        // The capture starts only after the setup, so the log lines from entering "6" and from the
        // samples are not counted.
        testsupport::LogCapture log;
        enter(lamp->lineE_length, text);
        const QStringList lines = log.texts(QStringLiteral("stirLamp"));
        // The field keeps whatever was typed, whether the value was applied or refused; refusal
        // does not restore the old text.
        QCOMPARE(lamp->lineE_length->text(), text);
        if (applied) {
            QCOMPARE(lamp->max_pts(), applied);
            QCOMPARE(lines, QStringList{QStringLiteral("stirLamp: chart length changed to %1").arg(applied)});
            // The lamp's lines must also be all of the info-level output, so an accepted length
            // logs exactly one line, at info.
            QCOMPARE(log.texts({}, QStringLiteral("info")), lines);
        } else {
            // After a refusal the six buffered samples and their detection count of 4 are still
            // there, so a bad entry neither clears nor resizes the window.
            QCOMPARE(lamp->max_pts(), 6);
            QCOMPARE(lamp->det_buf().size(), size_t(6));
            QCOMPARE(lamp->det_cnt(), 4);
            QCOMPARE(lines, QStringList{"stirLamp: invalid lineE_length"});
            QCOMPARE(log.texts({}, QStringLiteral("warning")), lines);
        }
    }

    // The value column is compared only when accepted is true; a refused row is compared against
    // the setting as it was before.
    void parameter_fields_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("logText");
        // incOn
        QTest::newRow("incOn zero") << "lineE_incOn"
                                    << "0" << false << 0.0 << "stirLamp: invalid inc value";
        // Step fields must be above zero: zero, negative, NaN, words and empty text are all
        // refused with the same message.
        QTest::newRow("incOn negative") << "lineE_incOn"
                                        << "-0.1" << false << 0.0 << "stirLamp: invalid inc value";
        // Accepted values are logged in a compact form: 0.05 stays 0.05, 1e-5 becomes "1e-05", and
        // whole numbers get ".0", as in "2.0".
        QTest::newRow("incOn small") << "lineE_incOn"
                                     << "0.05" << true << 0.05 << "stirLamp: inc changed to 0.05";
        // Blanks around the text and exponent notation are both accepted.
        QTest::newRow("incOn exponent") << "lineE_incOn"
                                        << " 1e-5 " << true << 1e-5 << "stirLamp: inc changed to 1e-05";
        QTest::newRow("incOn nan") << "lineE_incOn"
                                   << "nan" << false << 0.0 << "stirLamp: invalid inc value";
        QTest::newRow("incOn word") << "lineE_incOn"
                                    << "abc" << false << 0.0 << "stirLamp: invalid inc value";
        QTest::newRow("incOn empty") << "lineE_incOn"
                                     << "" << false << 0.0 << "stirLamp: invalid inc value";
        // decOn
        QTest::newRow("decOn whole") << "lineE_decOn"
                                     << "2" << true << 2.0 << "stirLamp: dec changed to 2.0";
        // NaN is refused whatever its letter case.
        QTest::newRow("decOn NaN") << "lineE_decOn"
                                   << "NaN" << false << 0.0 << "stirLamp: invalid dec value";
        // "-0" is zero, so it falls under the above-zero rule like "0".
        QTest::newRow("decOn zero") << "lineE_decOn"
                                    << "-0" << false << 0.0 << "stirLamp: invalid dec value";
        // thOn
        QTest::newRow("thOn one") << "lineE_thOn"
                                  << "1" << true << 1.0 << "stirLamp: threshold changed to 1.0";
        // Threshold bounds are inclusive: 0 and 1 are accepted, while 1.01, -0.1 and inf fall
        // outside 0 to 1.
        QTest::newRow("thOn zero") << "lineE_thOn"
                                   << "0" << true << 0.0 << "stirLamp: threshold changed to 0.0";
        QTest::newRow("thOn above") << "lineE_thOn"
                                    << "1.01" << false << 0.0 << "stirLamp: invalid threshold value (0~1)";
        QTest::newRow("thOn below") << "lineE_thOn"
                                    << "-0.1" << false << 0.0 << "stirLamp: invalid threshold value (0~1)";
        QTest::newRow("thOn inf") << "lineE_thOn"
                                  << "inf" << false << 0.0 << "stirLamp: invalid threshold value (0~1)";
        // incOff
        QTest::newRow("incOff huge") << "lineE_incOff"
                                     << "2.5e16" << true << 2.5e16 << "stirLamp: incOff changed to 2.5e+16";
        // incOff accepts a very large finite value (2.5e16 above) but refuses NaN.
        QTest::newRow("incOff nan") << "lineE_incOff"
                                    << "nan" << false << 0.0 << "stirLamp: invalid incOff";
        // decOff
        QTest::newRow("decOff inf") << "lineE_decOff"
                                    << "inf" << true << kInf << "stirLamp: decOff changed to inf";
        // decOff accepts positive infinity, written either as "inf" or "+Infinity"; both are
        // logged as "inf".
        QTest::newRow("decOff Infinity") << "lineE_decOff"
                                         << "+Infinity" << true << kInf << "stirLamp: decOff changed to inf";
        QTest::newRow("decOff nan") << "lineE_decOff"
                                    << "nan" << false << 0.0 << "stirLamp: invalid decOff";
        // Hexadecimal text is not read as a number and is refused.
        QTest::newRow("decOff hex") << "lineE_decOff"
                                    << "0x1" << false << 0.0 << "stirLamp: invalid decOff";
        // thOff
        QTest::newRow("thOff above") << "lineE_thOff"
                                     << "1.5" << false << 0.0 << "stirLamp: invalid thOff";
        // thOff keeps the 0 to 1 range: 1 is accepted, while 1.5 and NaN are refused.
        QTest::newRow("thOff nan") << "lineE_thOff"
                                   << "nan" << false << 0.0 << "stirLamp: invalid thOff";
        // Default thOff is 0.3, so accepting 1 moves exactly one setting.
        QTest::newRow("thOff one") << "lineE_thOff"
                                   << "1" << true << 1.0 << "stirLamp: thOff changed to 1.0";
        // An on threshold below the off threshold is no conflict.
        QTest::newRow("thOff above thOn") << "lineE_thOff"
                                          << "0.9" << true << 0.9 << "stirLamp: thOff changed to 0.9";
    }
    // All six settings are taken before the entry, so the test can check that only the named
    // field's setting changed.
    void parameter_fields() {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QFETCH(double, value);
        QFETCH(QString, logText);
        auto lamp = make_lamp();
        const double before = setting(*lamp, name);
        const double others[] = {lamp->incOn(),  lamp->decOn(),  lamp->thOn(),
                                 lamp->incOff(), lamp->decOff(), lamp->thOff()};
        testsupport::LogCapture log;
        enter(field(*lamp, name), text);
        // Exactly one lamp line is expected. It appears at info level when the value is accepted
        // and at warning level when refused.
        QCOMPARE(log.texts(QStringLiteral("stirLamp")), QStringList{logText});
        QCOMPARE(log.texts({}, accepted ? QStringLiteral("info") : QStringLiteral("warning")), QStringList{logText});
        QCOMPARE(setting(*lamp, name), accepted ? value : before);
        QCOMPARE(field(*lamp, name)->text(), text);
        // Nothing else moved.
        int changed = 0;
        const double now[] = {lamp->incOn(),  lamp->decOn(),  lamp->thOn(),
                              lamp->incOff(), lamp->decOff(), lamp->thOff()};
        // Counts how many of the six settings differ from the earlier snapshot. An accepted value
        // equal to the old one counts 0, as does any refusal. For example, thOff "1" over the
        // default 0.3 counts 1.
        for (int i = 0; i < 6; ++i)
            changed += now[i] != others[i];
        QCOMPARE(changed, accepted && value != before ? 1 : 0);
        // Entering a parameter feeds no sample: the sample index stays 0 and presence_S stays 0.0.
        QCOMPARE(lamp->idx(), 0);
        QCOMPARE(lamp->presence_S(), 0.0);
    }

    // Box lines come from interval times whole counts. With the defaults and interval 50:
    // thOn/incOn = 0.6/0.2 = 3 counts, giving 150ms; (1-thOff)/decOff = 0.7/0.05 = 14, giving
    // 700ms; (1-thOff)/incOff = 0.7/0.1 = 7, giving 350ms; incOff/decOff = 0.1/0.05 = 2, giving
    // 100ms; and 100 window points give 5000ms.
    void info_box_data() {
        QTest::addColumn<QStringList>("settings");
        QTest::addColumn<QString>("interval");
        QTest::addColumn<QStringList>("expected"); // "<line number>|<text>", or the whole text when one entry
        QTest::newRow("form defaults") << QStringList{} << "50"
                                       << QStringList{"interval=50\n"
                                                      "incOn=0.2\n"
                                                      "decOn=0.1\n"
                                                      "thOn=0.6\n"
                                                      "incOff=0.1\n"
                                                      "decOff=0.05\n"
                                                      "thOff=0.3\n"
                                                      "LED Off State:\n"
                                                      "0->TH, LED ON : 150ms with conti. 3 times detected\n"
                                                      "LED On State:\n"
                                                      "1->TH, LED Off = 700ms with conti. 14 non detected\n"
                                                      "TH->1 = 350ms with conti. 7 times detected.\n"
                                                      "one detected = avoid 100ms with conti. 2 times non detected.\n"
                                                      "Duty:\n"
                                                      "monitor window size:100pts 5000ms"};
        // Counts exactly halfway round to even: 0.625/0.25 = 2.5 becomes 2 (100ms), and 0.375/0.25
        // = 1.5 also becomes 2 (100ms).
        QTest::newRow("halfway counts go to even")
            << QStringList{"lineE_thOn=0.625", "lineE_incOn=0.25", "lineE_incOff=0.375", "lineE_decOff=0.25"} << "50"
            << QStringList{"2|incOn=0.25",
                           "4|thOn=0.625",
                           "5|incOff=0.375",
                           "6|decOff=0.25",
                           "9|0->TH, LED ON : 100ms with conti. 2 times detected",
                           "13|one detected = avoid 100ms with conti. 2 times non detected."};
        // Blanks around the interval are ignored: 3 × 20 = 60ms, and 100 × 20 = 2000ms.
        QTest::newRow("interval with blanks")
            << QStringList{} << " 20 "
            << QStringList{"1|interval=20", "9|0->TH, LED ON : 60ms with conti. 3 times detected",
                           "15|monitor window size:100pts 2000ms"};
        QTest::newRow("interval with plus") << QStringList{} << "+50" << QStringList{"1|interval=50"};
        // A negative interval is not refused; it carries through every product: 3 × -10 = -30, 7 ×
        // -10 = -70, and 100 × -10 = -1000.
        QTest::newRow("negative interval")
            << QStringList{} << "-10"
            << QStringList{"1|interval=-10", "9|0->TH, LED ON : -30ms with conti. 3 times detected",
                           "12|TH->1 = -70ms with conti. 7 times detected.", "15|monitor window size:100pts -1000ms"};
        // With interval 0 every time is 0ms, while the counts, such as 14, are unchanged.
        QTest::newRow("zero interval") << QStringList{} << "0"
                                       << QStringList{"11|1->TH, LED Off = 0ms with conti. 14 non detected",
                                                      "15|monitor window size:100pts 0ms"};
        // Dividing by an infinite decOff gives 0 counts, and so 0ms, on both lines that use
        // decOff.
        QTest::newRow("infinite decOff") << QStringList{"lineE_decOff=inf"} << "50"
                                         << QStringList{
                                                "6|decOff=inf", "11|1->TH, LED Off = 0ms with conti. 0 non detected",
                                                "13|one detected = avoid 0ms with conti. 0 times non detected."};
        // 0.5/0.00001 = 50000 counts, and 50000 × 50 = 2500000ms; the step itself is shown as
        // "1e-05".
        QTest::newRow("tiny step") << QStringList{"lineE_incOn=0.00001", "lineE_thOn=0.5"} << "50"
                                   << QStringList{"2|incOn=1e-05",
                                                  "9|0->TH, LED ON : 2500000ms with conti. 50000 times detected"};
        // thOn = 1 is shown as "1.0"; 1/0.2 = 5 counts, giving 250ms.
        QTest::newRow("whole threshold") << QStringList{"lineE_thOn=1"} << "50"
                                         << QStringList{"4|thOn=1.0",
                                                        "9|0->TH, LED ON : 250ms with conti. 5 times detected"};
        // The second, refused length leaves 7 in effect, so the window line reads 7pts and 7 × 50
        // = 350ms.
        QTest::newRow("window length in effect") << QStringList{"lineE_length=7", "lineE_length=oops"} << "50"
                                                 << QStringList{"15|monitor window size:7pts 350ms"};
        // The box shows the thOff value in effect, 0.3, not the refused 1.5 still visible in the
        // field.
        QTest::newRow("field text not applied") << QStringList{"lineE_thOff=1.5"} << "50" << QStringList{"7|thOff=0.3"};
    }
    // The interval is put in with setText, without Enter, because it is read only when the button
    // is clicked. The other settings go through Enter first.
    void info_box() {
        QFETCH(QStringList, settings);
        QFETCH(QString, interval);
        QFETCH(QStringList, expected);
        auto lamp = make_lamp();
        apply_settings(*lamp, settings);
        lamp->lineE_infoInterval->setText(interval);
        testsupport::LogCapture log;
        QTest::mouseClick(lamp->btn_info, Qt::LeftButton);
        QCOMPARE(boxes_.size(), 1);
        const auto& box = boxes_.first();
        QCOMPARE(box.title, QStringLiteral("Threshold Information"));
        QCOMPARE(box.icon, QMessageBox::Information);
        QCOMPARE(box.parent, lamp->ui);
        QCOMPARE(log.texts({}, QStringLiteral("warning")), QStringList());
        const QStringList lines = box.text.split(QLatin1Char('\n'));
        // The box always has 15 lines, so a checked line number can never point past the end.
        QCOMPARE(lines.size(), 15);
        // A single entry with no '|' is compared against the whole box text instead of line by
        // line.
        if (expected.size() == 1 && !expected.first().contains(QLatin1Char('|'))) {
            QCOMPARE(box.text, expected.first());
            return;
        }
        for (const QString& e : expected) {
            // Line numbers in the data are counted from 1, hence n - 1.
            const int n = e.section(QLatin1Char('|'), 0, 0).toInt();
            QCOMPARE(lines.at(n - 1), e.section(QLatin1Char('|'), 1));
        }
    }

    // The interval must be a whole number that fits in 64 bits; blanks and a plus sign are
    // accepted, as the info_box rows show. Overflow examples: 0.6/1e-300 counts is far beyond 64
    // bits; 3 counts times the 9223372036854775807 interval overflows, as does 100 points × 1e17 =
    // 1e19.
    void info_box_refused_data() {
        QTest::addColumn<QStringList>("settings");
        QTest::addColumn<QString>("interval");
        QTest::addColumn<QString>("warning");
        const QString badInterval = QStringLiteral("stirLamp: invalid lineE_infoInterval");
        QTest::newRow("empty interval") << QStringList{} << "" << badInterval;
        QTest::newRow("fractional interval") << QStringList{} << "50.5" << badInterval;
        QTest::newRow("interval with unit") << QStringList{} << "50ms" << badInterval;
        QTest::newRow("interval beyond 64 bits") << QStringList{} << "99999999999999999999" << badInterval;
        QTest::newRow("infinite incOff") << QStringList{"lineE_incOff=inf"} << "50"
                                         << "stirLamp: no threshold information: incOff/decOff is not a finite number";
        QTest::newRow("count beyond 64 bits") << QStringList{"lineE_incOn=1e-300"} << "50"
                                              << "stirLamp: no threshold information: thOn/incOn is beyond 64 bits";
        QTest::newRow("time beyond 64 bits")
            << QStringList{} << "9223372036854775807"
            << "stirLamp: no threshold information: time of thOn/incOn is beyond 64 bits";
        QTest::newRow("window time beyond 64 bits")
            << QStringList{} << "100000000000000000"
            << "stirLamp: no threshold information: window time is beyond 64 bits";
    }
    // A refusal asks for no box at all and logs exactly one lamp line, at warning level.
    void info_box_refused() {
        QFETCH(QStringList, settings);
        QFETCH(QString, interval);
        QFETCH(QString, warning);
        auto lamp = make_lamp();
        apply_settings(*lamp, settings);
        lamp->lineE_infoInterval->setText(interval);
        testsupport::LogCapture log;
        QTest::mouseClick(lamp->btn_info, Qt::LeftButton);
        QCOMPARE(boxes_.size(), 0);
        QCOMPARE(log.texts(QStringLiteral("stirLamp")), QStringList{warning});
        QCOMPARE(log.texts({}, QStringLiteral("warning")), QStringList{warning});
    }

    // Values only a form can give: a zero step, and no interval field at all.
    void info_box_refused_from_form_data() {
        QTest::addColumn<QString>("widget");
        QTest::addColumn<QString>("text"); // empty: the widget is left out
        QTest::addColumn<QString>("warning");
        // A zero incOn makes thOn/incOn infinite, so the refusal speaks of a finite number rather
        // than of 64 bits.
        QTest::newRow("zero incOn") << "lineE_incOn"
                                    << "0"
                                    << "stirLamp: no threshold information: thOn/incOn is not a finite number";
        // A zero decOff makes both (1-thOff)/decOff and incOff/decOff infinite; the message names
        // the first, so that ratio is checked before the other.
        QTest::newRow("zero decOff") << "lineE_decOff"
                                     << "0"
                                     << "stirLamp: no threshold information: (1-thOff)/decOff is not a finite number";
        // A zero incOff makes (1-thOff)/incOff infinite, while incOff/decOff = 0 stays finite.
        QTest::newRow("zero incOff") << "lineE_incOff"
                                     << "0"
                                     << "stirLamp: no threshold information: (1-thOff)/incOff is not a finite number";
        // With no interval field in the form, construction still succeeds, and the click is
        // refused with the same warning as bad interval text.
        QTest::newRow("no interval field") << "lineE_infoInterval"
                                           << ""
                                           << "stirLamp: invalid lineE_infoInterval";
    }
    // The edited form must be applied before make_lamp, since the lamp reads its form when it is
    // built. These values pass construction and are refused only at the click.
    void info_box_refused_from_form() {
        QFETCH(QString, widget);
        QFETCH(QString, text);
        QFETCH(QString, warning);
        motiontest::FormVariant form;
        QVERIFY(form.loaded());
        if (text.isEmpty())
            form.rename(widget);
        else
            form.text(widget, text);
        form.apply();
        auto lamp = make_lamp();
        testsupport::LogCapture log;
        QTest::mouseClick(lamp->btn_info, Qt::LeftButton);
        QCOMPARE(boxes_.size(), 0);
        QCOMPARE(log.texts(QStringLiteral("stirLamp")), QStringList{warning});
    }
};

QTEST_MAIN(TestMotionSettings)
#include "test_motion_settings.moc"
