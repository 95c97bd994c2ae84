// The motion view's sample pipeline: line intake, one sample per tick, the
// duty window and its figures, the presence score with hysteresis, pause and
// the change log.
#include "motion_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_cwd.h"
#include "tests/support/time_scale.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>
#include <numeric>

using motiontest::enter;
using motiontest::make_lamp;
using motiontest::sample;

namespace {

using XRange = QPair<double, double>;

// Returns the five duty labels in the order current, average, min, max, variance, which is the
// order of the labels column in duty_figures_data; the logged duty line instead runs average, max,
// min, variance.
QStringList labels(const StirLamp& l) {
    return {l.lab_detDuty->text(), l.lab_detDutyAvg->text(), l.lab_detDutyMin->text(), l.lab_detDutyMax->text(),
            l.lab_detDutyVar->text()};
}

// Point counts of the five series: detections, the line, LED state, score and duty. After each
// sample, each series should hold min(samples, chart length) points.
QList<int> point_counts(const StirLamp& l) {
    return {int(l.series_det->count()), int(l.line->count()), int(l.lineLedOn->count()),
            int(l.series_smoothing->count()), int(l.series_detDuty->count())};
}

// The axis bounds as a pair, so that a whole range can be compared in one QCOMPARE against an
// XRange row or a qMakePair.
XRange x_range(const QValueAxis* ax) {
    return {ax->min(), ax->max()};
}

// The records of the change log, comment lines left out.
QStringList change_records() {
    // Reads every DETOUT_*.log under logs_DETOUT, relative to the current directory, so each test
    // using it runs inside a TempCwd and sees only its own records.
    QStringList out;
    const QStringList files = QDir(QStringLiteral("logs_DETOUT")).entryList({QStringLiteral("DETOUT_*.log")});
    for (const QString& name : files) {
        QFile f(QDir(QStringLiteral("logs_DETOUT")).filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        // Blank lines and lines starting with '#' are dropped, so only the records themselves are
        // counted.
        for (const QByteArray& raw : f.readAll().split('\n')) {
            const QString line = QString::fromUtf8(raw).trimmed();
            if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')))
                out << line;
        }
    }
    return out;
}

// The detection values of the change log, in order.
QString change_values() {
    // Joins the last comma field of each record. Records ending in ",1", ",0" and ",1" give "101",
    // which lets a test state a whole run of changes as one string.
    QString out;
    for (const QString& r : change_records())
        out += r.section(QLatin1Char(','), -1);
    return out;
}

} // namespace

class TestMotionSamples : public QObject {
    Q_OBJECT
private slots:
    // Each input is malformed in a different way: empty, no value, a value of 2, two values, no
    // brackets, another tag, a bare number. None may leave a pending sample, draw a point or write
    // a change record, even with logging on.
    void rejected_lines_change_nothing() {
        testsupport::TempCwd cwd;
        auto lamp = make_lamp();
        lamp->chk_logEnable->setChecked(true);
        for (const char* s : {"", "[DETOUT]", "[DETOUT] 2", "[DETOUT] 1 1", "DETOUT 1", "[FFT] 0 1 2", "1"})
            lamp->on_uart_line(QString::fromLatin1(s));
        QVERIFY(!lamp->pending_yy());
        lamp->_on_timer_flush();
        QCOMPARE(lamp->idx(), 0);
        QCOMPARE(change_records(), QStringList());
    }

    // Three lines before one tick leave only the newest value pending. The tick then draws a
    // single point at x = 1, because sample indices start at 1.
    void one_sample_per_tick() {
        testsupport::TempCwd cwd;
        auto lamp = make_lamp();
        lamp->chk_logEnable->setChecked(true);
        for (const char* s : {"[DETOUT] 1", "[DETOUT] 0", "[DETOUT] 1"})
            lamp->on_uart_line(QString::fromLatin1(s));
        QCOMPARE(lamp->pending_yy(), std::optional<int>(1));
        lamp->_on_timer_flush();
        QCOMPARE(lamp->idx(), 1);
        QCOMPARE(lamp->series_det->at(0), QPointF(1, 1));
        QVERIFY(!lamp->pending_yy());
        // Every line reached the change log, each one a change.
        QCOMPARE(change_values(), QStringLiteral("101"));

        // A tick without a line draws nothing and leaves the axes alone.
        const auto before = x_range(lamp->axX);
        // With no pending value the tick returns early: idx stays 1 and the x axis keeps its
        // range.
        lamp->_on_timer_flush();
        QCOMPARE(lamp->idx(), 1);
        QCOMPARE(x_range(lamp->axX), before);

        // The newest line of a tick wins.
        lamp->on_uart_line(QStringLiteral("[DETOUT] 1"));
        lamp->on_uart_line(QStringLiteral("[DETOUT] 0"));
        lamp->_on_timer_flush();
        QCOMPARE(lamp->idx(), 2);
        QCOMPARE(lamp->series_det->at(1), QPointF(2, 0));
    }

    void the_real_tick_draws_a_burst_once() {
        // This test leaves the real timer running. It expects a 50 ms interval and a burst of 50
        // lines, all queued before the event loop runs, to come out as exactly one sample with the
        // last value, 49 % 2 = 1.
        auto lamp = std::make_unique<StirLamp>();
        QVERIFY(lamp->flush_timer()->isActive());
        QCOMPARE(lamp->flush_timer()->interval(), 50);
        for (int i = 0; i < 50; ++i)
            lamp->on_uart_line(QStringLiteral("[DETOUT] %1").arg(i % 2));
        QTRY_COMPARE_WITH_TIMEOUT(lamp->idx(), 1, testsupport::scaled_ms(2000));
        QCOMPARE(lamp->series_det->at(0).y(), 1.0 * (49 % 2));
        // About four more ticks pass with nothing new, and idx must still be 1: a drawn sample is
        // never drawn again.
        QTest::qWait(200);
        QCOMPARE(lamp->idx(), 1);
    }

    void duty_figures_data() {
        QTest::addColumn<QString>("length");
        QTest::addColumn<QList<int>>("values");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QString>("logLine");
        QTest::addColumn<XRange>("xRange");
        // Duty is the count of detections in the window divided by the window length, not by the
        // samples seen so far. Three 1s over a length of 4 give 0.25, 0.5 and 0.75, so the average
        // is 0.5 and the population variance is (0.0625 + 0 + 0.0625) / 3 = 0.04167.
        QTest::newRow("three detections in four")
            << "4" << QList<int>{1, 1, 1} << QStringList{"0.750", "0.500", "0.250", "0.750", "0.04167"}
            << "DET Duty = 0.500 0.750 0.250 0.04167" << XRange(1, 3);
        QTest::newRow("first of a hundred")
            << "100" << QList<int>{1} << QStringList{"0.010", "0.010", "0.010", "0.010", "0.00000"}
            << "DET Duty = 0.010 0.010 0.010 0.00000" << XRange(1, 1);
        // Duty history 0.75, 1, 1, 1: the duty is 1 from the fourth sample on.
        QTest::newRow("full window") << "4" << QList<int>{1, 1, 1, 1, 1, 1}
                                     << QStringList{"1.000", "0.938", "0.750", "1.000", "0.01172"}
                                     << "DET Duty = 0.938 1.000 0.750 0.01172" << XRange(3, 6);
        // Duty history 1, 1, 1, 0.75 over the window of four.
        QTest::newRow("a miss after a full window")
            << "4" << QList<int>{1, 1, 1, 1, 1, 1, 0} << QStringList{"0.750", "0.938", "0.750", "1.000", "0.01172"}
            << "DET Duty = 0.938 1.000 0.750 0.01172" << XRange(4, 7);
        // With a length of 1, the duty history keeps only the last duty, 1.0, so average, min and
        // max all read 1.000 and the axis spans only x = 2.
        QTest::newRow("window of one") << "1" << QList<int>{0, 1}
                                       << QStringList{"1.000", "1.000", "1.000", "1.000", "0.00000"}
                                       << "DET Duty = 1.000 1.000 1.000 0.00000" << XRange(2, 2);
    }
    void duty_figures() {
        // The log capture starts after the length is entered, so the captured info texts hold
        // exactly one duty line per sample.
        QFETCH(QString, length);
        QFETCH(QList<int>, values);
        QFETCH(QStringList, labels);
        QFETCH(QString, logLine);
        QFETCH(XRange, xRange);
        auto lamp = make_lamp();
        enter(lamp->lineE_length, length);
        QCOMPARE(lamp->max_pts(), length.toLongLong());
        testsupport::LogCapture log;
        for (int v : values)
            sample(*lamp, v);
        QCOMPARE(::labels(*lamp), labels);
        const QStringList duty = log.texts(QStringLiteral("stirLamp"), QStringLiteral("info"));
        QCOMPARE(duty.size(), values.size());
        QCOMPARE(duty.last(), logLine);
        QCOMPARE(x_range(lamp->axX), xRange);
        QCOMPARE(x_range(lamp->detDuty_axX), xRange);
        // Both axes and all five series are bounded by the chart length; det_cnt must equal the
        // sum of det_buf, so the running count never drifts from the buffer.
        const int kept = int(std::min<qint64>(values.size(), lamp->max_pts()));
        QCOMPARE(point_counts(*lamp), QList<int>(5, kept));
        QCOMPARE(lamp->det_cnt(), std::accumulate(lamp->det_buf().begin(), lamp->det_buf().end(), qint64(0)));
    }

    // With a length of 4, a run of 1s climbs by 0.25 per sample and reaches 1.0 only at the
    // fourth; a partly filled window is not counted as full.
    void duty_climbs_over_the_whole_window() {
        auto lamp = make_lamp();
        enter(lamp->lineE_length, QStringLiteral("4"));
        QList<double> duties;
        for (int i = 0; i < 5; ++i) {
            sample(*lamp, 1);
            duties << lamp->series_detDuty->points().last().y();
        }
        QCOMPARE(duties, (QList<double>{0.25, 0.5, 0.75, 1.0, 1.0}));
    }

    void hysteresis_data() {
        // While the LED is off, the score moves by incOn or decOn and lights when it reaches thOn
        // or more. While it is on, the score moves by incOff or decOff and goes out at thOff or
        // less. The score is clamped to 0..1, and each sample allows at most one change of LED
        // state.
        QTest::addColumn<QStringList>("params"); // incOn decOn thOn incOff decOff thOff
        QTest::addColumn<QList<int>>("values");
        QTest::addColumn<QList<double>>("scores");
        QTest::addColumn<QList<int>>("leds");
        const QStringList quarter{"0.25", "0.25", "0.5", "0.25", "0.25", "0.25"};
        QTest::newRow("on exactly at the on threshold")
            << quarter << QList<int>{1, 1} << QList<double>{0.25, 0.5} << QList<int>{0, 1};
        QTest::newRow("off exactly at the off threshold")
            << quarter << QList<int>{1, 1, 0} << QList<double>{0.25, 0.5, 0.25} << QList<int>{0, 1, 0};
        QTest::newRow("just short of the on threshold")
            << QStringList{"0.25", "0.25", "0.75", "0.25", "0.25", "0.25"} << QList<int>{1, 1, 1}
            << QList<double>{0.25, 0.5, 0.75} << QList<int>{0, 0, 1};
        // An incOn of 0.625 lights the LED at once, since 0.625 ≥ 0.5. Then 0.875 + 0.25 = 1.125
        // is clamped to 1.0.
        QTest::newRow("score held at the top")
            << QStringList{"0.625", "0.25", "0.5", "0.25", "0.25", "0.25"} << QList<int>{1, 1, 1}
            << QList<double>{0.625, 0.875, 1.0} << QList<int>{1, 1, 1};
        QTest::newRow("score held at the bottom")
            << QStringList{"0.125", "0.25", "0.5", "0.25", "0.25", "0.25"} << QList<int>{1, 0, 0}
            << QList<double>{0.125, 0.0, 0.0} << QList<int>{0, 0, 0};
        // Once on, the slow off-state steps hold the LED through misses.
        QTest::newRow("steps follow the LED state")
            << QStringList{"0.5", "0.5", "1", "0.125", "0.125", "0.5"} << QList<int>{1, 1, 0, 0, 0, 0, 1, 0}
            << QList<double>{0.5, 1.0, 0.875, 0.75, 0.625, 0.5, 1.0, 0.875} << QList<int>{0, 1, 1, 1, 1, 0, 1, 1};
        // With thOn below thOff, the LED flips on every sample. 0.25 lights it; 0.5 ≤ thOff turns
        // it off, even though 0.5 also clears thOn; 0.25 lights it again.
        QTest::newRow("on threshold below off threshold")
            << QStringList{"0.25", "0.25", "0.25", "0.25", "0.25", "0.5"} << QList<int>{1, 1, 0}
            << QList<double>{0.25, 0.5, 0.25} << QList<int>{1, 0, 1};
    }
    void hysteresis() {
        QFETCH(QStringList, params);
        QFETCH(QList<int>, values);
        QFETCH(QList<double>, scores);
        QFETCH(QList<int>, leds);
        auto lamp = make_lamp();
        QLineEdit* fields[] = {lamp->lineE_incOn,  lamp->lineE_decOn,  lamp->lineE_thOn,
                               lamp->lineE_incOff, lamp->lineE_decOff, lamp->lineE_thOff};
        testsupport::LogCapture log;
        for (int i = 0; i < 6; ++i)
            enter(fields[i], params[i]);
        // No warning may be logged for any row, so a thOn of 1 and a thOn below thOff are both
        // accepted as entered.
        QCOMPARE(log.texts(QStringLiteral("stirLamp"), QStringLiteral("warning")), QStringList());
        for (int v : values)
            sample(*lamp, v);
        QList<double> gotScores;
        QList<int> gotLeds;
        for (const QPointF& p : lamp->series_smoothing->points())
            gotScores << p.y();
        for (const QPointF& p : lamp->lineLedOn->points())
            gotLeds << int(p.y());
        QCOMPARE(gotScores, scores);
        QCOMPARE(gotLeds, leds);
        QCOMPARE(lamp->last_on(), std::optional<bool>(leds.last() == 1));
        QCOMPARE(lamp->lab_ledState->text(), leds.last() ? QStringLiteral("ON") : QStringLiteral("OFF"));
    }

    // An incOn of 0.5 lights the LED on the first sample (0.5 ≥ thOn). The incOff of 0.5 then
    // lifts the score to 1.0.
    void disconnect_turns_the_led_off_until_the_next_sample() {
        auto lamp = make_lamp();
        enter(lamp->lineE_incOn, QStringLiteral("0.5"));
        enter(lamp->lineE_decOn, QStringLiteral("0.25"));
        enter(lamp->lineE_thOn, QStringLiteral("0.5"));
        enter(lamp->lineE_incOff, QStringLiteral("0.5"));
        sample(*lamp, 1);
        sample(*lamp, 1);
        QCOMPARE(lamp->presence_S(), 1.0);
        QCOMPARE(lamp->last_on(), std::optional<bool>(true));
        // set_led(false) only turns the LED off: the score and the sample index stay as they were.
        lamp->set_led(false);
        QCOMPARE(lamp->lab_ledState->text(), QStringLiteral("OFF"));
        QCOMPARE(lamp->presence_S(), 1.0);
        QCOMPARE(lamp->idx(), 2);
        // Off-state step down, still above the on threshold: lit again at once.
        sample(*lamp, 0);
        // The LED is off, so the miss uses decOn: 1.0 - 0.25 = 0.75. That is at least thOn, so the
        // LED lights again on this same sample.
        QCOMPARE(lamp->presence_S(), 0.75);
        QCOMPARE(lamp->last_on(), std::optional<bool>(true));
        QCOMPARE(lamp->lineLedOn->points().last().y(), 1.0);
    }

    // Uses a chart length of 100 with sample values i % 3 == 0. The 101st sample pushes out x = 1,
    // and the axis moves to 2..101.
    void window_slides_and_shrinks() {
        auto lamp = make_lamp();
        enter(lamp->lineE_length, QStringLiteral("100"));
        sample(*lamp, 1);
        QCOMPARE(x_range(lamp->axX), qMakePair(1.0, 1.0));
        for (int i = 2; i <= 100; ++i)
            sample(*lamp, i % 3 == 0);
        QCOMPARE(x_range(lamp->axX), qMakePair(1.0, 100.0));
        sample(*lamp, 1);
        QCOMPARE(x_range(lamp->axX), qMakePair(2.0, 101.0));
        QCOMPARE(point_counts(*lamp), QList<int>(5, 100));
        QCOMPARE(lamp->series_det->at(0).x(), 2.0);

        enter(lamp->lineE_length, QStringLiteral("50"));
        QCOMPARE(point_counts(*lamp), QList<int>(5, 100)); // trimmed by the next sample, not at once
        QCOMPARE(x_range(lamp->axX), qMakePair(2.0, 101.0));
        // The next sample trims every series to the new length of 50. The window becomes 102 - 50
        // + 1 = 53 up to 102 on both charts.
        sample(*lamp, 0);
        QCOMPARE(point_counts(*lamp), QList<int>(5, 50));
        QCOMPARE(x_range(lamp->axX), qMakePair(53.0, 102.0));
        QCOMPARE(x_range(lamp->detDuty_axX), qMakePair(53.0, 102.0));
        QCOMPARE(lamp->series_detDuty->at(0).x(), 53.0);
        QCOMPARE(lamp->lineLedOn->at(49).x(), 102.0);
    }

    // With a length of 10, the values 1 0 1 1 0 1 are all kept. Shrinking to 4 keeps the newest
    // four, {1, 1, 0, 1}, and recounts det_cnt as 3. The score and idx are left untouched, and
    // only the length change is logged.
    void length_change_keeps_the_newest() {
        auto lamp = make_lamp();
        enter(lamp->lineE_length, QStringLiteral("10"));
        for (int v : {1, 0, 1, 1, 0, 1})
            sample(*lamp, v);
        const std::deque<double> duties = lamp->detDuty_hist();
        const double scoreBefore = lamp->presence_S();
        testsupport::LogCapture log;
        enter(lamp->lineE_length, QStringLiteral("4"));
        QCOMPARE(lamp->det_buf(), (std::deque<int>{1, 1, 0, 1}));
        QCOMPARE(lamp->det_cnt(), 3);
        QCOMPARE(lamp->detDuty_hist(), std::deque<double>(duties.end() - 4, duties.end()));
        QCOMPARE(log.texts(QStringLiteral("stirLamp")), QStringList{"stirLamp: chart length changed to 4"});
        QCOMPARE(lamp->presence_S(), scoreBefore);
        QCOMPARE(lamp->idx(), 6);
        // The next duty is over the new length: outgoing 1, incoming 0.
        sample(*lamp, 0);
        QCOMPARE(lamp->lab_detDuty->text(), QStringLiteral("0.500"));

        // Growing keeps everything; the duty then counts over the longer window.
        enter(lamp->lineE_length, QStringLiteral("8"));
        QCOMPARE(lamp->det_buf(), (std::deque<int>{1, 0, 1, 0}));
        QCOMPARE(lamp->detDuty_hist().size(), size_t(4));
        // Growing to 8 adds nothing to the buffer. The next 1 makes three detections over the new
        // length of 8, which gives 0.375 even though only five values are held.
        sample(*lamp, 1);
        QCOMPARE(lamp->lab_detDuty->text(), QStringLiteral("0.375"));
    }

    // The sample taken before the pause writes the first change record, a 1. The 0 and the 1 sent
    // while paused still add records, which makes the "101".
    void pause_drops_samples_but_not_changes() {
        testsupport::TempCwd cwd;
        auto lamp = make_lamp();
        lamp->chk_logEnable->setChecked(true);
        sample(*lamp, 1);
        const QStringList before = labels(*lamp);
        testsupport::LogCapture log;
        QTest::mouseClick(lamp->btn_startStop, Qt::LeftButton);
        QVERIFY(lamp->chart_paused());
        QCOMPARE(lamp->btn_startStop->text(), QStringLiteral("Start"));
        QVERIFY(log.contains(QStringLiteral("stirLamp: Chart update PAUSED"), QStringLiteral("info")));

        lamp->on_uart_line(QStringLiteral("[DETOUT] 0"));
        // While paused, a tick throws away the pending value instead of drawing it, so it is not
        // carried over to the resume.
        lamp->_on_timer_flush();
        QVERIFY(!lamp->pending_yy());
        sample(*lamp, 1);
        QCOMPARE(lamp->idx(), 1);
        QCOMPARE(point_counts(*lamp), QList<int>(5, 1));
        QCOMPARE(labels(*lamp), before);
        QCOMPARE(lamp->det_buf().size(), size_t(1));
        QCOMPARE(change_values(), QStringLiteral("101"));

        QTest::mouseClick(lamp->btn_startStop, Qt::LeftButton);
        QVERIFY(!lamp->chart_paused());
        QCOMPARE(lamp->btn_startStop->text(), QStringLiteral("Stop"));
        QVERIFY(log.contains(QStringLiteral("stirLamp: Chart update RESUMED"), QStringLiteral("info")));
        // After the resume, the next sample is drawn at x = 2: samples dropped during the pause
        // use up no indices.
        sample(*lamp, 0);
        QCOMPARE(lamp->idx(), 2);
        QCOMPARE(lamp->series_det->points().last(), QPointF(2, 0));
    }

    void change_log_holds_only_changes() {
        testsupport::TempCwd cwd;
        auto lamp = make_lamp();
        // Unticked: nothing is recorded and no file is made.
        lamp->on_uart_line(QStringLiteral("[DETOUT] 1"));
        QVERIFY(!QDir(QStringLiteral("logs_DETOUT")).exists() || change_records().isEmpty());

        lamp->chk_logEnable->setChecked(true);
        for (int v : {1, 1, 0, 0, 0, 1, 1, 0})
            lamp->on_uart_line(QStringLiteral("[DETOUT] %1").arg(v));
        // Of 1 1 0 0 0 1 1 0, only the changes 1 0 1 0 are recorded, and the rejected value 7 adds
        // nothing. The first ticked 1 is recorded even though the unticked line before it was also
        // 1.
        lamp->on_uart_line(QStringLiteral("[DETOUT] 7"));
        QCOMPARE(change_values(), QStringLiteral("1010"));
        // Each record starts with a date and time to the millisecond and ends with a comma and 0
        // or 1.
        for (const QString& r : change_records())
            QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}.*,[01]$"))
                         .match(r)
                         .hasMatch(),
                     qPrintable(r));

        lamp->chk_logEnable->setChecked(false);
        lamp->on_uart_line(QStringLiteral("[DETOUT] 1"));
        QCOMPARE(change_values(), QStringLiteral("1010"));
        // Recording never draws: nothing was sampled without a tick.
        QCOMPARE(lamp->idx(), 0);
    }

    void missing_duty_label_is_skipped() {
        // The form is read from the folder named by HALVIX_UI_DIR. The altered copy must be
        // applied before the view is built so that the view loads it, and form outlives lamp, so
        // the variable is restored only after the view is gone.
        motiontest::FormVariant form;
        QVERIFY(form.loaded());
        form.rename(QStringLiteral("lab_detDutyAvg"));
        form.apply();
        auto lamp = make_lamp();
        // The renamed widget is no longer found, so the view's pointer to it is null.
        QVERIFY(!lamp->lab_detDutyAvg);
        enter(lamp->lineE_length, QStringLiteral("4"));
        enter(lamp->lineE_incOn, QStringLiteral("0.5"));
        enter(lamp->lineE_thOn, QStringLiteral("0.5"));
        testsupport::LogCapture log;
        // With a length of 4, two 1s give the duties 0.25 and 0.5. Their average is 0.375 and
        // their population variance is 0.015625, printed as 0.01562. The logged line still carries
        // the average, even though no label shows it.
        sample(*lamp, 1);
        sample(*lamp, 1);
        QCOMPARE(lamp->lab_detDuty->text(), QStringLiteral("0.500"));
        QCOMPARE(lamp->lab_detDutyVar->text(), QStringLiteral("0.01562"));
        QCOMPARE(lamp->last_on(), std::optional<bool>(true));
        QCOMPARE(point_counts(*lamp), QList<int>(5, 2));
        QCOMPARE(x_range(lamp->axX), qMakePair(1.0, 2.0));
        QVERIFY(log.contains(QStringLiteral("DET Duty = 0.375 0.500 0.250 0.01562")));
    }
};

QTEST_MAIN(TestMotionSamples)
#include "test_motion_samples.moc"
