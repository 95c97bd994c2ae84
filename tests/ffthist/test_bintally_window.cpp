// The FFT histogram window as a window: construction from its form, the
// settings fields and their boxes, binding to the serial worker, closing.
#include "bintally_fixture.h"

#include "libs/zazarude/serialWorker.h"
#include "tests/support/fake_host.h"
#include "tests/support/log_capture.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QtCharts/QBarSet>
#include <memory>

using namespace bintally_test;
using testsupport::LogCapture;

namespace {

using Texts = QMap<QString, QString>;

// A few attributes as "name=value" texts, so a table can say what a handler
// must (and must not) have changed.
QString state_of(const BinTally& w, const QString& key) {
    // Each key reads one attribute straight from the window, so a table row compares the live
    // value against its "name=value" text; a key with no branch yields "?" and the comparison
    // fails rather than passing silently.
    if (key == "max_len")
        return QString::number(w.max_len);
    if (key == "bars")
        return QString::number(w.bar_set->count());
    if (key == "buffer")
        return QString::number(w.fft_buffer.size());
    if (key == "hist_max")
        return QString::number(w.peak_history_max());
    if (key == "sticky")
        return QString::number(w.y_max_sticky());
    // Axis keys go through range(), whose text the tables write as "low..high"; a 64-bin frame,
    // for example, shows axX=0..63.
    if (key == "axX")
        return range(w.axX);
    if (key == "axY")
        return range(w.axY);
    if (key == "axY_peak")
        return range(w.axY_peak);
    // A focus index is optional, and an unset one prints "none", so a row can tell a cleared index
    // apart from index 0.
    if (key == "focus1")
        return w.focusIdx1 ? QString::number(*w.focusIdx1) : QStringLiteral("none");
    if (key == "focus2")
        return w.focusIdx2 ? QString::number(*w.focusIdx2) : QStringLiteral("none");
    return QStringLiteral("?");
}

} // namespace

// QTEST_MAIN runs each private slot in turn; a slot ending in _data supplies the rows, and the
// slot of the same name without the suffix runs once per row with QFETCH reading that row's
// columns.
class TestBinTallyWindow : public QObject {
    Q_OBJECT
private slots:
    // Rows give form texts to override, the expected state as "name=value" texts, and the exact
    // binTally info lines of construction in order; an empty map leaves the form as shipped.
    void new_window_follows_its_form_data() {
        QTest::addColumn<Texts>("texts");
        QTest::addColumn<QStringList>("expect");
        QTest::addColumn<QStringList>("infos");
        // Defaults traced: a length of 64 gives 64 bars and a 64-slot buffer, and the bar axis
        // ends at 63, the last bin index.
        QTest::newRow("shipped form") << QMap<QString, QString>{}
                                      << QStringList{"max_len=64",   "bars=64",         "buffer=64", "axX=0..63",
                                                     "axY=0..100",   "axY_peak=0..100", "focus1=10", "focus2=20",
                                                     "hist_max=300", "sticky=100"}
                                      << QStringList{"binTally: maxLength changed to 64",
                                                     "binTally: buffer reset for length=64",
                                                     "binTally: focus Index#1 changed to 10",
                                                     "binTally: focus Index#2 changed to 20"};
        // The peak chart's default top is not read at construction.
        QTest::newRow("other texts")
            << QMap<QString, QString>{{"lineE_maxLength", " 256 "}, {"lineE_defaultY", "40"},
                                      {"lineE_length_fftP", "50"},  {"lineE_idx1", "0"},
                                      {"lineE_idx2", "255"},        {"lineE_defaultY_fftP", "777"}}
            << QStringList{"max_len=256", "bars=256",   "axX=0..255",  "axY=0..40", "axY_peak=0..100",
                           "focus1=0",    "focus2=255", "hist_max=50", "sticky=40"}
            << QStringList{"binTally: maxLength changed to 256", "binTally: buffer reset for length=256",
                           "binTally: focus Index#1 changed to 0", "binTally: focus Index#2 changed to 255"};
        // Bounded history: a huge length from the form is clamped.
        QTest::newRow("huge history clamped")
            << QMap<QString, QString>{{"lineE_length_fftP", "5000000"}} << QStringList{"hist_max=100000"}
            << QStringList{"binTally: maxLength changed to 64", "binTally: buffer reset for length=64",
                           "binTally: focus Index#1 changed to 10", "binTally: focus Index#2 changed to 20"};
    }
    // The edited form, the box recorder and the log capture are all made before the window, so
    // whatever the constructor reads, shows or logs is what gets checked.
    void new_window_follows_its_form() {
        QFETCH(QStringList, expect);
        QFETCH(QStringList, infos);
        QFETCH(Texts, texts);
        EditedForm form(texts);
        QVERIFY(form.ok);
        Boxes boxes;
        LogCapture log;
        BinTally w;
        // A form that is valid must open without any message box.
        QVERIFY(boxes.seen.isEmpty());
        // Only the part before the first '=' is the key; rebuilding "key=value" from the live
        // state makes a mismatch print both texts.
        for (const QString& e : expect) {
            const QString key = e.section('=', 0, 0);
            QCOMPARE(key + "=" + state_of(w, key), e);
        }
        // The info lines are compared as a whole ordered list, so an extra, missing or reordered
        // line fails.
        QCOMPARE(log.texts("binTally", "info"), infos);
        // Every bar of a new window starts at zero.
        for (double v : bars(w))
            QCOMPARE(v, 0.0);
        QCOMPARE(w.axX->labelFormat(), QStringLiteral("%d"));
        // Unlike the bar axis, the peak chart's X axis runs to max_len itself, and the peak-index
        // chart spans the history length on X and the frame length on Y.
        QCOMPARE(range(w.axX_peak), QStringLiteral("0..%1").arg(w.max_len));
        QCOMPARE(range(w.axX_peakIdx), QStringLiteral("0..%1").arg(w.peak_history_max()));
        QCOMPARE(range(w.axY_peakIdx), QStringLiteral("0..%1").arg(w.max_len));
        for (auto* s : {w.series_peak, w.series_idx1, w.series_idx2, w.series_peakIdx})
            QCOMPARE(s->count(), 0);
        QCOMPARE(w.series_peak->name(), QStringLiteral("Peak"));
        // Each peak series must sit on its own chart's axes; an axis left unattached would draw
        // the series unscaled.
        QCOMPARE(w.series_peakIdx->attachedAxes(), (QList<QAbstractAxis*>{w.axX_peakIdx, w.axY_peakIdx}));
        QCOMPARE(w.series_idx2->attachedAxes(), (QList<QAbstractAxis*>{w.axX_peak, w.axY_peak}));
        // The window-type bits are masked out, and only the title and close hints are required;
        // other hints may also be set.
        QCOMPARE(w.ui->windowFlags() & ~Qt::WindowType_Mask & (Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
                 Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
        QVERIFY(!w.ui->windowTitle().isEmpty());
        // Among the form's timers, at least one must already be running at a 40 ms interval.
        const auto timers = w.ui->findChildren<QTimer*>();
        QVERIFY(
            std::any_of(timers.begin(), timers.end(), [](QTimer* t) { return t->isActive() && t->interval() == 40; }));
        // A fresh window has no frame waiting to be drawn, and drawing is not paused.
        QVERIFY(!w.has_pending_frame());
        QVERIFY(!w.chart_paused());
    }

    // Each row names the form texts, the fields removed from the form, whether the window still
    // opens, the boxes shown in order, and a text the exception message must contain.
    void construction_failures_data() {
        QTest::addColumn<Texts>("texts");
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QString>("error");
        // "1e2" is refused as a default top even though it reads as 100 in float notation.
        QTest::newRow("default top not a number") << QMap<QString, QString>{{"lineE_defaultY", "1e2"}} << QStringList{}
                                                  << false << QStringList{} << "default Y";
        // A length of 0 fails twice: once as a length, and again because focus index 10 is not
        // below 0, and that second failure is the one that ends construction.
        QTest::newRow("length 0") << QMap<QString, QString>{{"lineE_maxLength", "0"}} << QStringList{} << false
                                  << QStringList{"ERROR: FFT Data Length Error", "ERROR: focus index#1 >= data Length"}
                                  << "Index#1";
        // Above the frame bound the length is refused; the focus fields fit
        // the text, so the window fails only where it needs a length.
        QTest::newRow("length over bound") << QMap<QString, QString>{{"lineE_maxLength", "65537"}} << QStringList{}
                                           << false << QStringList{"ERROR: FFT Data Length Error"} << "frame length";
        // The history length must parse as a non-negative integer; letters and -1 both abort,
        // while 0 opens, as the history test further down shows.
        QTest::newRow("history not a number") << QMap<QString, QString>{{"lineE_length_fftP", "ten"}} << QStringList{}
                                              << false << QStringList{} << "history length";
        QTest::newRow("history negative") << QMap<QString, QString>{{"lineE_length_fftP", "-1"}} << QStringList{}
                                          << false << QStringList{} << "history length";
        // Index 64 equals the shipped length of 64, so it is out of range: valid bins are 0..63.
        QTest::newRow("second focus out of range")
            << QMap<QString, QString>{{"lineE_idx2", "64"}} << QStringList{} << false
            << QStringList{"ERROR: focus index#2 >= data Length"} << "Index#2";
        // Letters in the first focus field do not stop the window; it opens with that index unset
        // and the second index left at 20.
        QTest::newRow("focus letters opens unset") << QMap<QString, QString>{{"lineE_idx1", "ab"}} << QStringList{}
                                                   << true << QStringList{"ERROR: focus index#1 Setting Error"} << "";
        // With a required field or chart host taken out of the form, construction aborts and the
        // message names that object.
        QTest::newRow("missing field") << QMap<QString, QString>{} << QStringList{"lineE_idx2"} << false
                                       << QStringList{} << "lineE_idx2";
        QTest::newRow("missing bar host")
            << QMap<QString, QString>{} << QStringList{"widget_hist"} << false << QStringList{} << "widget_hist";
        QTest::newRow("missing peak host")
            << QMap<QString, QString>{} << QStringList{"widget_fftPeak"} << false << QStringList{} << "widget_fftPeak";
    }
    void construction_failures() {
        QFETCH(Texts, texts);
        QFETCH(QStringList, removed);
        QFETCH(bool, opens);
        QFETCH(QStringList, boxes);
        QFETCH(QString, error);
        EditedForm form(texts, removed);
        QVERIFY(form.ok);
        Boxes seen;
        // The count of top-level widgets is taken before construction, to prove afterwards that a
        // failed construction leaves no window behind.
        const auto before = QApplication::topLevelWidgets().size();
        // The pointer stays empty when the constructor throws, which is how "opens" is judged.
        std::unique_ptr<BinTally> w;
        QString what;
        try {
            w = std::make_unique<BinTally>();
        } catch (const std::exception& e) {
            what = QString::fromUtf8(e.what());
        }
        // Boxes are compared as an ordered list, so both the texts and their order count.
        QCOMPARE(seen.seen, boxes);
        QCOMPARE(bool(w), opens);
        if (opens) {
            QVERIFY(!w->focusIdx1);
            QCOMPARE(w->focusIdx2, std::optional<qint64>(20));
        } else {
            // On a mismatch the actual exception text is printed.
            QVERIFY2(what.contains(error), qPrintable(what));
            // The form loaded before the failure went with it.
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // The count is taken only after deferred deletions have run, so a widget released with
            // deleteLater counts as gone.
            QCOMPARE(QApplication::topLevelWidgets().size(), before);
        }
    }

    // With the form file dropped, construction must throw a message that starts with "Open UI
    // failed: " and ends with the form's path in parentheses.
    void form_file_errors() {
        EditedForm form({}, {}, /*drop_form=*/true);
        try {
            BinTally w;
            // Reached only if the constructor returns, which would mean a window was built with no
            // form to load.
            QFAIL("built without a form");
        } catch (const std::exception& e) {
            const QString what = QString::fromUtf8(e.what());
            QVERIFY2(what.startsWith("Open UI failed: ") && what.endsWith(" (" + form.path() + ")"), e.what());
        }
    }

    // Each row: fields typed without Enter first ("pre"), then the text of
    // one field applied by Enter or by its button; the box it must show
    // (none when empty), the binTally log lines of the action, and state.
    void settings_data() {
        // The trigger column is empty for Enter; otherwise it names the button to click.
        QTest::addColumn<Texts>("pre");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QStringList>("logs");
        QTest::addColumn<QStringList>("state");
        // unchangedLength is the state every refused length text must leave: 64 bars and a 64-slot
        // buffer.
        const QMap<QString, QString> none;
        const QStringList unchangedLength{"max_len=64", "bars=64", "buffer=64"};

        // Traced: a length of 300 resizes the bars and the buffer to 300, and the bar axis becomes
        // 0..299.
        QTest::newRow("length 300") << none << "lineE_maxLength"
                                    << "300"
                                    << ""
                                    << ""
                                    << QStringList{"binTally: maxLength changed to 300",
                                                   "binTally: buffer reset for length=300"}
                                    << QStringList{"max_len=300", "bars=300", "buffer=300", "axX=0..299"};
        // 65536 is the largest length accepted; 65537 is refused in the rows below.
        QTest::newRow("length at bound") << none << "lineE_maxLength"
                                         << "65536"
                                         << ""
                                         << ""
                                         << QStringList{"binTally: maxLength changed to 65536",
                                                        "binTally: buffer reset for length=65536"}
                                         << QStringList{"max_len=65536", "bars=65536"};
        // Zero, negatives, fractions, letters, empty text, one past the bound, and a value beyond
        // 64 bits each raise the same box, log no binTally line and keep the length at 64.
        for (const char* bad : {"0", "-1", "12.5", "abc", "", "65537", "99999999999999999999"})
            QTest::newRow(qPrintable(QStringLiteral("length '%1'").arg(bad)))
                << none << "lineE_maxLength" << bad << ""
                << "ERROR: FFT Data Length Error" << QStringList{} << unchangedLength;
        // Shrinking the length to 8 below both focus indices raises no box and leaves them at 10
        // and 20.
        QTest::newRow("length below focus")
            << none << "lineE_maxLength"
            << "8"
            << ""
            << "" << QStringList{"binTally: maxLength changed to 8", "binTally: buffer reset for length=8"}
            << QStringList{"max_len=8", "focus1=10", "focus2=20"};

        QTest::newRow("history 50") << none << "lineE_length_fftP"
                                    << "50"
                                    << ""
                                    << "" << QStringList{"binTally: History Data Length to 50"}
                                    << QStringList{"hist_max=50"};
        // Refused history texts keep the shipped 300.
        for (const char* bad : {"0", "-3", "x"})
            QTest::newRow(qPrintable(QStringLiteral("history '%1'").arg(bad)))
                << none << "lineE_length_fftP" << bad << ""
                << "ERROR: History Data Length Error" << QStringList{} << QStringList{"hist_max=300"};
        // 100001 is clamped rather than refused, logging a warning and then the info line; the
        // logs are sorted before comparison, so their relative order does not matter.
        QTest::newRow("history clamped") << none << "lineE_length_fftP"
                                         << "100001"
                                         << ""
                                         << ""
                                         << QStringList{"binTally: History Data Length 100001 above 100000, clamped",
                                                        "binTally: History Data Length to 100000"}
                                         << QStringList{"hist_max=100000"};

        // The default-Y log line carries no "binTally: " prefix but is still captured under the
        // binTally category; the change moves both the Y axis and the sticky top.
        QTest::newRow("default Y by Enter")
            << none << "lineE_defaultY"
            << "250"
            << ""
            << "" << QStringList{"default Y changed to 250"} << QStringList{"axY=0..250", "sticky=250"};
        // Through the button, the surrounding spaces in " 30 " are accepted.
        QTest::newRow("default Y by button")
            << none << "lineE_defaultY"
            << " 30 "
            << "btn_resetY"
            << "" << QStringList{"default Y changed to 30"} << QStringList{"axY=0..30", "sticky=30"};
        // A top of 0 is refused, and the axis and sticky top stay at 100.
        QTest::newRow("default Y 0") << none << "lineE_defaultY"
                                     << "0"
                                     << "btn_resetY"
                                     << "ERROR: Default Y Error" << QStringList{}
                                     << QStringList{"axY=0..100", "sticky=100"};
        // The peak chart's top is separate: setting it to 250 leaves the bar chart's Y axis at
        // 100.
        QTest::newRow("peak default Y") << none << "lineE_defaultY_fftP"
                                        << "250"
                                        << "btn_resetY_fftP"
                                        << "" << QStringList{"default Y changed to 250"}
                                        << QStringList{"axY_peak=0..250", "axY=0..100"};
        QTest::newRow("peak default Y 0")
            << none << "lineE_defaultY_fftP"
            << "0"
            << "btn_resetY_fftP"
            << "ERROR: Default Y Error" << QStringList{} << QStringList{"axY_peak=0..100"};

        // 63 is the last bin a length of 64 allows.
        QTest::newRow("focus last bin") << none << "lineE_idx1"
                                        << "63"
                                        << ""
                                        << "" << QStringList{"binTally: focus Index#1 changed to 63"}
                                        << QStringList{"focus1=63"};
        // A refused index still logs a "changed to" line, but with the value kept (10), not the
        // one typed.
        QTest::newRow("focus at length") << none << "lineE_idx1"
                                         << "64"
                                         << ""
                                         << "ERROR: focus index#1 >= data Length"
                                         << QStringList{"binTally: focus Index#1 changed to 10"}
                                         << QStringList{"focus1=10"};
        // -1 raises the same ">= data Length" box as an index that is too large, and the log shows
        // 20 kept.
        QTest::newRow("focus negative") << none << "lineE_idx2"
                                        << "-1"
                                        << ""
                                        << "ERROR: focus index#2 >= data Length"
                                        << QStringList{"binTally: focus Index#2 changed to 20"}
                                        << QStringList{"focus2=20"};
        // Non-numeric text gives the setting-error box and no log line at all.
        QTest::newRow("focus letters") << none << "lineE_idx1"
                                       << "x"
                                       << ""
                                       << "ERROR: focus index#1 Setting Error" << QStringList{}
                                       << QStringList{"focus1=10"};
        // The bound is the length text as typed, applied or not.
        QTest::newRow("focus against typed length")
            << QMap<QString, QString>{{"lineE_maxLength", "1024"}} << "lineE_idx2"
            << "500"
            << ""
            << "" << QStringList{"binTally: focus Index#2 changed to 500"} << QStringList{"focus2=500", "max_len=64"};
        // When the length field holds text that is not a number, even a small index like 5 is
        // refused with the setting-error box.
        QTest::newRow("focus with bad length text")
            << QMap<QString, QString>{{"lineE_maxLength", "lots"}} << "lineE_idx1"
            << "5"
            << ""
            << "ERROR: focus index#1 Setting Error" << QStringList{} << QStringList{"focus1=10"};
    }
    void settings() {
        QFETCH(Texts, pre);
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, trigger);
        QFETCH(QString, box);
        QFETCH(QStringList, logs);
        QFETCH(QStringList, state);
        Boxes boxes;
        BinTally w;
        // Pre-typed texts are set directly, with no Enter, so none of their handlers runs.
        for (auto it = pre.begin(); it != pre.end(); ++it)
            w.ui->findChild<QLineEdit*>(it.key())->setText(it.value());
        // The capture starts after construction and the pre-typed texts, so only the action's own
        // lines are compared.
        LogCapture log;
        auto* edit = w.ui->findChild<QLineEdit*>(field);
        QVERIFY(edit);
        // Enter goes through apply(); a button row types the text and then clicks.
        if (trigger.isEmpty()) {
            apply(edit, text);
        } else {
            edit->setText(text);
            w.ui->findChild<QPushButton*>(trigger)->click();
        }
        // At most one box is expected per action.
        QCOMPARE(boxes.seen, box.isEmpty() ? QStringList{} : QStringList{box});
        // Info and warning lines are pooled, because the clamping row expects one of each.
        QStringList mine = log.texts("binTally", "info") + log.texts("binTally", "warning");
        mine.sort();
        logs.sort();
        QCOMPARE(mine, logs);
        for (const QString& e : state) {
            const QString key = e.section('=', 0, 0);
            QCOMPARE(key + "=" + state_of(w, key), e);
        }
        // No handler writes its setting back into the field.
        QCOMPARE(edit->text(), text);
    }

    void applying_a_length_discards_the_frame_under_assembly() {
        Boxes boxes;
        BinTally w;
        // The length 8 is applied, then indices 0..6 of a frame arrive without index 7.
        apply(w.lineE_maxLength, "8");
        w.on_uart_line(piece(0, {1, 2, 3, 4, 5, 6, 7}));
        apply(w.lineE_maxLength, "8"); // same length again is not skipped
        // After the same length is applied again, only the value at index 7 remains in the buffer
        // and no sample is counted, showing that the earlier seven values were dropped.
        w.on_uart_line(piece(7, {8}));
        QCOMPARE(w.peak_sample(), 0);
        QCOMPARE(w.fft_buffer, (std::vector<double>{0, 0, 0, 0, 0, 0, 0, 8}));
        // Sending indices 0..6 afterwards brings the sample count to 1.
        w.on_uart_line(piece(0, {1, 2, 3, 4, 5, 6, 7}));
        QCOMPARE(w.peak_sample(), 1);
    }

    void set_host_binds_the_worker_of_the_moment_once() {
        LogCapture log;
        BinTally w;
        testsupport::FakeHost host;
        w.set_host(&host);
        // With no worker yet, binding only warns, and the host pointer is still stored.
        QVERIFY(log.contains("binTally: host.worker not available yet", "warning"));
        QCOMPARE(w.host, static_cast<dodaz::Host*>(&host));
        // Passing a null host gives the same warning, for a total of two.
        w.set_host(nullptr);
        QCOMPARE(log.count("binTally: host.worker not available yet", "warning"), 2);

        zazarude::serialWorker::SerialWorker worker("/dev/null-port", 115200,
                                                    std::make_shared<zazarude::serialWorker::TxQueue>());
        host.worker_ = &worker;
        w.set_host(&host);
        w.set_host(&host); // opened again: still one delivery per line
        // Each set_host logs a connection, yet the single "stored" line below shows that the line
        // handler was not connected twice.
        QCOMPARE(log.count("binTally: on_uart_line connected via set_host()", "debug"), 2);
        log.clear();
        // A piece starting at 0 with two values is logged as "0 ~ 1".
        emit worker.line_arrived(piece(0, {1, 2}));
        QCOMPARE(log.count("BIN-TALLY stored: 0 ~ 1", "debug"), 1);

        // A new worker is heard only after the next set_host.
        zazarude::serialWorker::SerialWorker next("/dev/null-port2", 115200,
                                                  std::make_shared<zazarude::serialWorker::TxQueue>());
        // Swapping the host's worker alone does not rebind: lines from the new worker go unheard
        // until set_host runs again.
        host.worker_ = &next;
        emit next.line_arrived(piece(2, {1}));
        QCOMPARE(log.count("BIN-TALLY stored: 2 ~ 2", "debug"), 0);
        w.set_host(&host);
        // After rebinding, the new worker's piece at index 2 with one value is logged once, as "2
        // ~ 2".
        emit next.line_arrived(piece(2, {1}));
        QCOMPARE(log.count("BIN-TALLY stored: 2 ~ 2", "debug"), 1);
    }

    // A history length of 0 in the form opens the window; every tick that
    // draws a frame leaves the histories empty.
    void history_length_zero_from_the_form_keeps_histories_empty() {
        EditedForm form({{"lineE_length_fftP", "0"}});
        QVERIFY(form.ok);
        Boxes boxes;
        std::unique_ptr<BinTally> w;
        try {
            w = std::make_unique<BinTally>();
        } catch (const std::exception& e) {
            QFAIL(e.what());
        }
        // A history of 0 from the form opens the window, and the history axis becomes 0..0.
        QCOMPARE(w->peak_history_max(), 0);
        QCOMPARE(range(w->axX_peakIdx), QStringLiteral("0..0"));
        for (int i = 0; i < 3; ++i) {
            // Three full 64-value frames arrive, valued 3, 4 and 5 in turn.
            w->on_uart_line(piece(0, std::vector<double>(64, 3.0 + i)));
            // The pending frame is drawn directly instead of waiting for the 40 ms timer.
            w->_flush_pending();
            for (auto* s : {w->series_peak, w->series_idx1, w->series_idx2, w->series_peakIdx})
                QCOMPARE(s->count(), 0);
        }
        // All three frames count as samples, and the bars show the last one (5.0), while every
        // history series stays empty.
        QCOMPARE(w->peak_sample(), 3);
        QCOMPARE(w->bar_set->at(0), 5.0);
        // Unlike the settings row for "0", a history of 0 from the form raises no box.
        QVERIFY(boxes.seen.isEmpty());
    }

    // Binding never fails towards the core: a host that throws while asked
    // for its worker is logged and leaves the window unbound.
    void set_host_reports_a_failed_binding() {
        // The host throws whenever asked for its worker, which stands for a link torn down
        // mid-bind.
        struct BrokenHost : testsupport::FakeHost {
            zazarude::serialWorker::SerialWorker* worker() const override {
                throw std::runtime_error("link torn down");
            }
        };
        LogCapture log;
        BinTally w;
        BrokenHost host;
        w.set_host(&host);
        // The host is stored even though binding failed.
        QCOMPARE(w.host, static_cast<dodaz::Host*>(&host));
        // Exactly one warning is logged, carrying the exception's message, and no connection line
        // follows.
        QCOMPARE(log.texts("binTally", "warning"),
                 QStringList{"binTally: failed to connect line_arrived: link torn down"});
        QCOMPARE(log.count("binTally: on_uart_line connected via set_host()", "debug"), 0);
    }

    void closing_hides_and_asks_for_a_reset_every_time() {
        LogCapture log;
        BinTally w;
        testsupport::FakeHost host;
        // Resets are counted twice: by the spy on the signal and by the host's slot, which proves
        // the connection delivers them.
        connect(&w, &BinTally::sig_send_reset, &host, &testsupport::FakeHost::on_request_reset);
        QSignalSpy resets(&w, &BinTally::sig_send_reset);
        w.show();
        QVERIFY(w.ui->isVisible());
        // A frame is delivered before closing, to check that the hide keeps it.
        w.on_uart_line(piece(0, std::vector<double>(64, 3.0)));
        // close() returns false because the close is swallowed and the form is only hidden.
        QVERIFY(w.ui->close() == false); // swallowed: the form is only hidden
        QVERIFY(!w.ui->isVisible());
        QCOMPARE(resets.count(), 1);
        QCOMPARE(host.resets, 1);
        QCOMPARE(log.count("binTally close", "debug"), 1);
        w.show();
        // A second close asks for a reset again; resets are not sent just once.
        w.ui->close();
        QCOMPARE(resets.count(), 2);
        QCOMPARE(w.peak_sample(), 1); // state survives the hide
        QVERIFY(w.has_pending_frame());

        // Other events and other objects pass through.
        QEvent show(QEvent::Show);
        // A show event to the form passes through unhandled.
        QVERIFY(!w.eventFilter(w.ui, &show));
        QCloseEvent close;
        QObject other;
        // A close event for some other object is not consumed and sends no reset, so the count
        // stays at 2.
        QVERIFY(!w.eventFilter(&other, &close));
        QCOMPARE(resets.count(), 2);
    }
};

// The test's main function builds the application object the widgets need and runs every private
// slot.
QTEST_MAIN(TestBinTallyWindow)
#include "test_bintally_window.moc"
