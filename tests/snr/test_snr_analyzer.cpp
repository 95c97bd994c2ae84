// The SNR analyzer on the hub's form: the checks of a press, the job run by a
// real step worker, its result lines, the three charts and every end.
#include "analyzers/sieve_noiseGain.h"
#include "libs/dodaz/seams.h"
#include "libs/dodaz/ui_tools.h"
#include "tests/snr/snr_captures.h"
#include "tests/support/box_recorder.h"
#include "tests/support/cursor_sentinel.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_cwd.h"
#include "tests/support/time_scale.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <memory>

using testsupport::LogCapture;

namespace {

// Space, en dash, space: the separator the analyzer puts between "SNR Analyzer" and its progress
// text in the form's window title.
const QString kDash = QStringLiteral(" \u2013 ");

// The analyzer on a fresh form, with a folder of recordings in the working folder.
struct Rig {
    // Declared first, so it is constructed before the form and the analyzer and destroyed after
    // them; the recordings folder is made under its path, and construction() expects the
    // analyzer's _last_dir to equal the current folder.
    testsupport::TempCwd cwd;
    // Parent of the analyzer (construction() checks it) and context of the title connection, so
    // the lambda that captures this rig is dropped along with it.
    QObject hub;
    // Owns the loaded form; the analyzer finds its widgets in it by object name and throws
    // std::runtime_error when a required button is absent.
    std::unique_ptr<QWidget> form;
    // Not owned here: the analyzer is a child of hub and goes when hub is destroyed, after the
    // form.
    Sieve_NoiseGain* snr = nullptr;
    // Every window title the form takes, in order, so a test can compare the whole progress
    // sequence and not just the last title.
    QStringList titles;
    // Paths handed to the viewer seam, in call order; nothing is really opened during the tests.
    QStringList opened;
    // The default initializer copies the global seam handlers before the constructor body replaces
    // open_in_viewer, so the destructor can put back exactly what was there.
    dodaz::seams::Handlers saved = dodaz::seams::handlers();
    // The "rec" folder under the working folder: the analyzer reads recordings from it and writes
    // charts to its snr_rxPower subfolder.
    QDir data;

    // The analyzer is built only after the form is loaded, because it looks up its widgets on that
    // form at construction.
    Rig() : form(dodaz::ui_tools::load_form(QStringLiteral("ui/sieve.ui"))) {
        snr = new Sieve_NoiseGain(form.get(), &hub);
        QObject::connect(form.get(), &QWidget::windowTitleChanged, &hub, [this](const QString& t) { titles << t; });
        // Recording the path and returning true stands in for a viewer that opened the chart, so
        // runs with the plot box checked finish without launching anything.
        dodaz::seams::handlers().open_in_viewer = [this](const QString& p) {
            opened << p;
            return true;
        };
        QDir(cwd.path()).mkdir("rec");
        data = QDir(cwd.path() + "/rec");
        snr->lineE_snrPath->setText(data.path());
        // Defaults: 2 chirps and 2 antennas as in snrtest::peak_frames, no DC removal, no guard
        // cells, empty offset (read as 0) and the range 0..64, which spans all kBins bins and so
        // contains the peak bin 10.
        set_fields("2", "2", "0", "0", "", "0", "64");
    }
    ~Rig() {
        // The form goes first, while the rig's handlers and lists still exist, so a job that ends
        // during teardown still reports into this rig.
        form.reset(); // waits for a job thread still running
        // Restored only after the form is gone, so the next test starts with the handlers that
        // were in place before this rig.
        dodaz::seams::handlers() = saved;
    }
    // Parameters follow the order in which the analyzer checks them, which is also the column
    // order of the data tables below.
    void set_fields(const QString& chirps, const QString& ants, const QString& dc, const QString& guard,
                    const QString& offset, const QString& start, const QString& end) {
        snr->lineE_chirpNum->setText(chirps);
        snr->lineE_antNum->setText(ants);
        snr->lineE_removeDC->setText(dc);
        snr->lineE_guardCells->setText(guard);
        snr->lineE_startOffset->setText(offset); // also writes the start field
        // Set after the offset, since writing the offset overwrites the start field with the same
        // text.
        snr->lineE_startIdx->setText(start);
        snr->lineE_endIdx->setText(end);
    }
    void add(const QString& name, const std::vector<testsupport::FifoFrame>& frames) {
        snrtest::write_capture(data, name, frames);
    }
    // Output charts land under rec/snr_rxPower, the folder the analyzer stores in
    // _current_out_dir.
    QString out(const QString& name) const { return data.filePath("snr_rxPower/" + name); }
    void press() { snr->btn_start->click(); }
};

using testsupport::CursorSentinel;

// Result text for a peak of 100 over noise of 1 on both antennas: 20·log10(100/1) = 40 dB, then
// the peak and noise values.
const QString kLine40 = QStringLiteral(" | ant1: 40.00 dB 100.0 1.0 ant2: 40.00 dB 100.0 1.0");

} // namespace

class TestSnrAnalyzer : public QObject {
    Q_OBJECT
private slots:
    // Checks that widgets are taken from the form by object name, that the analyzer starts with no
    // worker, thread, records or output folder, and that a form lacking either required button
    // makes the constructor throw.
    void construction() {
        Rig r;
        QCOMPARE(r.snr->parent(), &r.hub);
        QCOMPARE(r.snr->btn_start, r.form->findChild<QPushButton*>("btn_snr_start"));
        QCOMPARE(r.snr->btn_browse, r.form->findChild<QToolButton*>("btn_snr_browse"));
        QCOMPARE(r.snr->lineE_startOffset, r.form->findChild<QLineEdit*>("lineE_snr_startOffset"));
        QCOMPARE(r.snr->chk_showPlot, r.form->findChild<QCheckBox*>("chk_snr_showPlot"));
        QCOMPARE(r.snr->_last_dir, QDir::currentPath());
        QVERIFY(!r.snr->_snr_worker && !r.snr->_snr_thread);
        QVERIFY(r.snr->_agg_data.isEmpty() && r.snr->_current_out_dir.isEmpty());
        // Each button is removed from its own fresh form, so each case lacks exactly one button.
        for (const char* name : {"btn_snr_browse", "btn_snr_start"}) {
            std::unique_ptr<QWidget> form(dodaz::ui_tools::load_form(QStringLiteral("ui/sieve.ui")));
            delete form->findChild<QWidget*>(name);
            QObject hub;
            QVERIFY_THROWS_EXCEPTION(std::runtime_error, new Sieve_NoiseGain(form.get(), &hub));
        }
    }

    // The offset field feeds the start field one way: typing "100" into the offset replaces
    // start's "7", and a later edit of start leaves the offset as it was.
    void offset_mirrored_into_start() {
        Rig r;
        r.snr->lineE_startIdx->setText("7");
        QTest::keyClicks(r.snr->lineE_startOffset, "100");
        QCOMPARE(r.snr->lineE_startIdx->text(), QStringLiteral("100"));
        r.snr->lineE_startIdx->setText("120");
        QCOMPARE(r.snr->lineE_startOffset->text(), QStringLiteral("100"));
    }

    // Two captures with a known peak: their result lines, the three charts,
    // the progress titles and the end.
    void two_recordings() {
        CursorSentinel cursor;
        LogCapture logs;
        Rig r;
        // Three frames and two frames with the same peak give the same result line, so the frame
        // count does not change the numbers.
        r.add("m30_Lab_1200.fifo", snrtest::peak_frames(3));
        r.add("0_Lab_1200.fifo", snrtest::peak_frames(2));
        // With the plot box checked, each saved chart is passed to the viewer seam and ends up in
        // r.opened.
        r.snr->chk_showPlot->setChecked(true);
        QSignalSpy finished(r.snr, &Sieve_NoiseGain::sig_task_finished);
        r.press();
        // Checked straight after the click: the job runs on a worker thread, so the button is
        // still disabled and the wait cursor still pushed at this point.
        QVERIFY(!r.snr->btn_start->isEnabled());
        QCOMPARE(CursorSentinel::top(), Qt::WaitCursor);
        // scaled_ms lengthens the timeout; the job and its charts finish asynchronously.
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, testsupport::scaled_ms(20000));
        QCOMPARE(finished.at(0).at(1).toString(), QStringLiteral("Analysis Done. 2 files processed."));
        // The finish signal carries the button to re-enable first and the final message second.
        QCOMPARE(finished.at(0).at(0).value<QObject*>(), static_cast<QObject*>(r.snr->btn_start));
        const QStringList info = logs.texts("sieve_SNR", "info");
        // 0_Lab_1200 is handled before m30_Lab_1200; "m30" reads as -30 degrees, and the chart
        // names take the name fields after the angle, here Lab_1200.
        const QStringList want{"SNR Calc Range (Relative): [0:64], Offset: 0",
                               "[0_Lab_1200] Deg:0" + kLine40,
                               "[m30_Lab_1200] Deg:-30" + kLine40,
                               "Start Plotting charts to " + r.data.filePath("snr_rxPower"),
                               "Saved: Result_Lab_1200_SNR.png",
                               "Saved: Result_Lab_1200_Peak.png",
                               "Saved: Result_Lab_1200_Noise.png",
                               "Analysis Done. 2 files processed."};
        QCOMPARE(info, want);
        // Each step titles its percentage as done/total: after 1 of 2 files 50%, after 2 of 2
        // 100%; then "All done" and finally the form's own title "Sieve" returns.
        QCOMPARE(r.titles, (QStringList{"SNR Analyzer" + kDash + "50% 1/2 Calc: 0_Lab_1200",
                                        "SNR Analyzer" + kDash + "100% 2/2 Calc: m30_Lab_1200",
                                        "SNR Analyzer" + kDash + "100% All done", "Sieve"}));
        QStringList charts;
        for (const char* kind : {"SNR", "Peak", "Noise"}) {
            const QString path = r.out(QStringLiteral("Result_Lab_1200_%1.png").arg(QLatin1String(kind)));
            charts << path;
            QImage img;
            QVERIFY2(img.load(path), qPrintable(path));
            // 2000 x 1200 pixels at 200 dots per inch; 200 / 0.0254 = 7874.0 dots per metre after
            // rounding.
            QCOMPARE(img.size(), QSize(2000, 1200));
            QCOMPARE(img.dotsPerMeterX(), int(std::lround(200 / 0.0254)));
        }
        QCOMPARE(r.opened, charts); // each opened right after it was saved
        QVERIFY(r.snr->btn_start->isEnabled());
        QVERIFY(CursorSentinel::clean());
        QCOMPARE(r.snr->_agg_data.size(), 2);
        // The records keep the order in which they were computed, not the angle order used for the
        // charts.
        QCOMPARE(r.snr->_agg_data.front().filename, QStringLiteral("0_Lab_1200")); // arrival order kept
    }

    // Offset 100 with start 120 and end 164 gives the relative range [20:64], which leaves out
    // peak bin 10, so peak and noise are both 1 and the SNR is 0 dB; the charts are still drawn.
    void window_that_misses_the_peak() {
        LogCapture logs;
        Rig r;
        r.add("30_Lab_1300.fifo", snrtest::peak_frames(2));
        r.set_fields("2", "2", "0", "0", "100", "120", "164");
        QSignalSpy finished(r.snr, &Sieve_NoiseGain::sig_task_finished);
        r.press();
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, testsupport::scaled_ms(20000));
        QVERIFY(logs.contains("SNR Calc Range (Relative): [20:64], Offset: 100", "info"));
        QVERIFY(logs.contains("[30_Lab_1300] Deg:30 | ant1: 0.00 dB 1.0 1.0 ant2: 0.00 dB 1.0 1.0", "info"));
        QVERIFY(QFile::exists(r.out("Result_Lab_1300_Noise.png")));
    }

    // Refused presses: the box names the first bad item, no job starts.
    void refused_inputs_data() {
        QTest::addColumn<QStringList>("fields"); // chirps ants dc guard offset start end
        QTest::addColumn<QString>("text");
        // The texts follow the form "invalid literal for int() with base 10: " with the rejected
        // field quoted; a field of blanks only is quoted as ''.
        const QString lit = QStringLiteral("Invalid input: invalid literal for int() with base 10: ");
        // Blanks only are refused even though an empty offset is accepted as 0 (see
        // accepted_inputs).
        QTest::newRow("offset of blanks") << QStringList{"2", "2", "0", "0", "   ", "0", "64"} << lit + "''";
        // Start may equal the offset but not fall below it: 99 < 100 is refused.
        QTest::newRow("start one below offset") << QStringList{"2", "2", "0", "0", "100", "99", "200"}
                                                << "Invalid input: SNR Start Index (99) cannot be smaller than FIFO "
                                                   "Offset (100)";
        QTest::newRow("end equal to start") << QStringList{"2", "2", "0", "0", "", "10", "10"}
                                            << "Invalid input: SNR End Index must be greater than Start Index";
        QTest::newRow("end below start") << QStringList{"2", "2", "0", "0", "5", "10", "9"}
                                         << "Invalid input: SNR End Index must be greater than Start Index";
        // Every field is bad here, but only the chirp count is named, since the fields are checked
        // in order and the first failure stops the press.
        QTest::newRow("chirps 2.0 first") << QStringList{"2.0", "x", "y", "z", " ", "a", "b"} << lit + "'2.0'";
        QTest::newRow("antennas blank") << QStringList{"2", "", "0", "0", "", "0", "64"} << lit + "''";
        QTest::newRow("remove-DC letters") << QStringList{"2", "2", "dc", "0", "", "0", "64"} << lit + "'dc'";
        QTest::newRow("guard cells fraction") << QStringList{"2", "2", "0", "1.5", "", "0", "64"} << lit + "'1.5'";
        QTest::newRow("start blank") << QStringList{"2", "2", "0", "0", "", "", "64"} << lit + "''";
        QTest::newRow("end hex") << QStringList{"2", "2", "0", "0", "", "0", "0x40"} << lit + "'0x40'";
        // Twenty digits exceed the 64-bit maximum of 9223372036854775807, so this is refused as a
        // bad literal rather than as out of range.
        QTest::newRow("beyond 64 bits") << QStringList{"2", "2", "0", "0", "", "0", "99999999999999999999"}
                                        << lit + "'99999999999999999999'";
        // Start minus offset is 9223372036854775807 - (-2), which overflows 64 bits; end equals
        // start here as well, so the range check must run before the end-after-start check.
        QTest::newRow("start minus offset overflows")
            << QStringList{"2", "2", "0", "0", "-2", "9223372036854775807", "9223372036854775807"}
            << "Invalid input: SNR index out of range";
        // Start minus offset is 0, but end minus offset is -9223372036854775808 -
        // 9223372036854775807, which overflows; end below start is again outranked by the range
        // message.
        QTest::newRow("end minus offset overflows")
            << QStringList{"2", "2", "0", "0", "9223372036854775807", "9223372036854775807", "-9223372036854775808"}
            << "Invalid input: SNR index out of range";
    }
    void refused_inputs() {
        QFETCH(QStringList, fields);
        QFETCH(QString, text);
        CursorSentinel cursor;
        LogCapture logs;
        testsupport::Boxes boxes;
        Rig r;
        r.add("0_Lab_1200.fifo", snrtest::peak_frames(1));
        r.set_fields(fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], fields[6]);
        r.press();
        // Exactly one box: the refusal is reported once and no worker error follows.
        QCOMPARE(boxes.shown.size(), 1);
        QCOMPARE(boxes.shown[0].title, QStringLiteral("Parameter Error"));
        QCOMPARE(boxes.shown[0].text, text);
        QCOMPARE(boxes.shown[0].icon, QMessageBox::Critical);
        QCOMPARE(boxes.shown[0].parent, r.form.get());
        QVERIFY(r.snr->btn_start->isEnabled());
        QVERIFY(CursorSentinel::clean());
        QVERIFY(!r.snr->_snr_thread);
        QVERIFY(r.snr->_agg_data.isEmpty());
        // The output folder is set before the inputs are checked, so even a refused press leaves
        // it pointing at snr_rxPower.
        QCOMPARE(r.snr->_current_out_dir, r.data.filePath("snr_rxPower"));
        QVERIFY(logs.texts("sieve_SNR", "info").isEmpty());
        // Lets queued events run, so a title change sent late by a job would show up in r.titles.
        QTest::qWait(50);
        QVERIFY(r.titles.isEmpty());
    }

    void accepted_inputs_data() {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("range");
        // An empty offset counts as 0, so the relative range equals the absolute one.
        QTest::newRow("offset empty") << QStringList{"2", "2", "0", "0", "", "10", "20"}
                                      << "SNR Calc Range (Relative): [10:20], Offset: 0";
        QTest::newRow("start equal to offset")
            << QStringList{"2", "2", "0", "0", "100", "100", "164"} << "SNR Calc Range (Relative): [0:64], Offset: 100";
        QTest::newRow("one bin") << QStringList{"2", "2", "0", "0", "", "10", "11"}
                                 << "SNR Calc Range (Relative): [10:11], Offset: 0";
        // With offset -5, start 0 becomes 0 - (-5) = 5 and end 10 becomes 15.
        QTest::newRow("negative offset") << QStringList{"2", "2", "0", "0", "-5", "0", "10"}
                                         << "SNR Calc Range (Relative): [5:15], Offset: -5";
        // Surrounding blanks and a leading plus sign are accepted, as is a negative DC value;
        // start 3 minus offset 3 is 0, and end 67 minus 3 is 64.
        QTest::newRow("blanks and signs")
            << QStringList{" +2 ", "2", "-1", "0", " 3", "+3 ", "67"} << "SNR Calc Range (Relative): [0:64], Offset: 3";
    }
    void accepted_inputs() {
        QFETCH(QStringList, fields);
        QFETCH(QString, range);
        LogCapture logs;
        testsupport::Boxes boxes;
        Rig r;
        r.add("0_Lab_1200.fifo", snrtest::peak_frames(1));
        r.set_fields(fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], fields[6]);
        QSignalSpy finished(r.snr, &Sieve_NoiseGain::sig_task_finished);
        r.press();
        QVERIFY(boxes.shown.isEmpty());
        // Read before waiting, so the range line must be logged during the press itself, ahead of
        // any worker output.
        QCOMPARE(logs.texts("sieve_SNR", "info").value(0), range);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, testsupport::scaled_ms(20000));
        QCOMPARE(finished.at(0).at(1).toString(), QStringLiteral("Analysis Done. 1 files processed."));
    }

    // Nothing valid: no chart, "No Data Processed.", the screen given back.
    void all_invalid_folder() {
        CursorSentinel cursor;
        LogCapture logs;
        Rig r;
        // A correctly shaped name with no frame in the file.
        QFile bad(r.data.filePath("m30_Lab_1200.fifo"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("# no frame\n");
        bad.close();
        QFile bad_name(r.data.filePath("m30_Lab.log")); // too few name fields, and no frame
        QVERIFY(bad_name.open(QIODevice::WriteOnly));
        bad_name.write("# no frame\n");
        bad_name.close();
        QSignalSpy finished(r.snr, &Sieve_NoiseGain::sig_task_finished);
        r.press();
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, testsupport::scaled_ms(20000));
        QCOMPARE(finished.at(0).at(1).toString(), QStringLiteral("No Data Processed."));
        // Both files are read and reported as invalid, m30_Lab first; neither stops the job.
        QCOMPARE(logs.texts("sieve_SNR", "warning"),
                 (QStringList{"Invalid file: m30_Lab", "Invalid file: m30_Lab_1200"}));
        // No chart is written when no record was produced.
        QVERIFY(QDir(r.data.filePath("snr_rxPower")).entryList(QDir::Files).isEmpty());
        QVERIFY(r.snr->btn_start->isEnabled());
        QCOMPARE(r.titles.last(), QStringLiteral("Sieve"));
        QVERIFY(CursorSentinel::clean());
        QCOMPARE(logs.texts("sieve_SNR", "info").last(), QStringLiteral("No Data Processed."));
    }

    // A name of too few fields is found once its recording was read: without
    // valid frames it is an invalid file and the job goes on; with them it
    // fails its step, which ends the job with the records before it charted.
    void short_name_ends_the_job() {
        CursorSentinel cursor;
        LogCapture logs;
        // The box stays open until close_when returns true, so the test can watch what the job
        // does while the error box is shown.
        testsupport::NestedBoxes boxes(10000);
        boxes.close_when = [&](const dodaz::seams::MessageRequest&) {
            return logs.contains("Analysis Done. 1 files processed.");
        };
        Rig r;
        // Four files in step order: 10_Room_7 is valid, 15_Room has no frame, 20_Room has frames
        // but only two name fields, and 30_Room_7 would come after the failure.
        r.add("10_Room_7.fifo", snrtest::peak_frames(1));
        QFile no_frame(r.data.filePath("15_Room.fifo"));
        QVERIFY(no_frame.open(QIODevice::WriteOnly));
        no_frame.write("# no frame\n");
        no_frame.close();
        r.add("20_Room.fifo", snrtest::peak_frames(1));
        r.add("30_Room_7.fifo", snrtest::peak_frames(1));
        r.press();
        QTRY_VERIFY_WITH_TIMEOUT(logs.contains("Error Occurred"), testsupport::scaled_ms(20000));
        QCOMPARE(logs.texts("sieve_SNR", "warning"), QStringList{"Invalid file: 15_Room"});
        // The worker reports the failing step as number/total and title, then the exception type
        // and message; the missing third name field is asked for at position 2.
        const QString report = "Traceback (most recent call last):\n"
                               "  in StepsWorker::run\n"
                               "  in step 3/4 'Calc: 20_Room'\n"
                               "std::out_of_range: name has 2 fields, position 2 asked\n";
        QCOMPARE(boxes.shown.size(), 1);
        QCOMPARE(boxes.shown[0].title, QStringLiteral("Worker Error"));
        QCOMPARE(boxes.shown[0].icon, QMessageBox::Critical);
        QCOMPARE(boxes.shown[0].text, report);
        QCOMPARE(logs.texts("sieve_SNR", "error"), QStringList{report});
        const QStringList info = logs.texts("sieve_SNR", "info");
        QVERIFY(info.contains("[10_Room_7] Deg:10" + kLine40));
        QVERIFY(!info.join('\n').contains("30_Room_7")); // never processed
        // The normal finish message for the records gathered before the failure comes first, then
        // "Error Occurred" as the last line.
        QCOMPARE(info.mid(info.size() - 2), (QStringList{"Analysis Done. 1 files processed.", "Error Occurred"}));
        QCOMPARE(r.snr->_agg_data.size(), 1);
        // Charts are drawn from the single record before the failure, and named after its fields
        // Room_7.
        for (const QString kind : {"SNR", "Peak", "Noise"})
            QVERIFY(QFile::exists(r.out("Result_Room_7_" + kind + ".png")));
        QVERIFY(r.snr->btn_start->isEnabled());
        QVERIFY(CursorSentinel::clean());
    }

    // A chirp count of 0 fails the first step: the error box, one end of the
    // screen while the box is open, "Error Occurred" last, and the cursor
    // level of another analyzer's job left in place.
    void failed_job_ends_once() {
        CursorSentinel cursor;
        LogCapture logs;
        testsupport::NestedBoxes boxes(10000);
        // Closed once the job's finish report was handled, as an operator who
        // reads the box for a while would.
        boxes.close_when = [&](const dodaz::seams::MessageRequest&) { return logs.contains("No Data Processed."); };
        Rig r;
        r.add("0_Lab_1200.fifo", snrtest::peak_frames(1));
        r.add("m30_Lab_1200.fifo", snrtest::peak_frames(1));
        r.set_fields("0", "2", "0", "0", "", "0", "64");
        bool seen_open = false;
        // Records whether the error box was still open at the moment the finish signal arrived.
        QObject::connect(r.snr, &Sieve_NoiseGain::sig_task_finished, &r.hub, [&] { seen_open = boxes.open_now == 1; });
        // A title left by another job, then cleared from the list, so r.titles holds only what
        // this job sets.
        r.form->setWindowTitle("another analyzer's progress");
        r.titles.clear();
        r.press();
        QTRY_VERIFY_WITH_TIMEOUT(logs.contains("Error Occurred"), testsupport::scaled_ms(20000));
        QVERIFY(seen_open); // the finish report came while the box was open
        QCOMPARE(boxes.shown.size(), 1);
        QCOMPARE(boxes.shown[0].title, QStringLiteral("Worker Error"));
        QCOMPARE(boxes.shown[0].icon, QMessageBox::Critical);
        const QStringList info = logs.texts("sieve_SNR", "info");
        QCOMPARE(info.mid(info.size() - 2), (QStringList{"No Data Processed.", "Error Occurred"}));
        QCOMPARE(logs.texts("sieve_SNR", "error").size(), 1);
        QCOMPARE(logs.texts("sieve_SNR", "error").front(), boxes.shown[0].text);
        QVERIFY(r.snr->btn_start->isEnabled());
        QVERIFY(CursorSentinel::clean());         // the other job's level is still there
        // Only the final restore of "Sieve": the failure came before any step reported progress.
        QCOMPARE(r.titles, QStringList{"Sieve"}); // set once; no progress came before the failure
    }

    // A failure after two good recordings still charts those two.
    void failure_after_two_records() {
        CursorSentinel cursor;
        LogCapture logs;
        testsupport::NestedBoxes boxes(10000);
        boxes.close_when = [&](const dodaz::seams::MessageRequest&) {
            return logs.contains("Analysis Done. 2 files processed.");
        };
        Rig r;
        r.add("10_Lab_1200.fifo", snrtest::peak_frames(1));
        r.add("20_Lab_1200.fifo", snrtest::peak_frames(1));
        // Two words cannot fill 2 chirps x 2 antennas, so the third step fails after two good
        // records.
        testsupport::FifoFrame tiny; // fewer words than 2 chirps x 2 antennas
        tiny.number = 1;
        tiny.words = {testsupport::fifo_word(1, 0), testsupport::fifo_word(1, 0)};
        r.add("30_Lab_1200.fifo", {tiny});
        r.press();
        QTRY_VERIFY_WITH_TIMEOUT(logs.contains("Error Occurred"), testsupport::scaled_ms(20000));
        const QStringList info = logs.texts("sieve_SNR", "info");
        QCOMPARE(info.mid(info.size() - 2), (QStringList{"Analysis Done. 2 files processed.", "Error Occurred"}));
        QVERIFY(QFile::exists(r.out("Result_Lab_1200_Peak.png")));
        QVERIFY(CursorSentinel::clean());
        QVERIFY(r.snr->btn_start->isEnabled());
    }

    // A chart that cannot be saved ends the job normally with the failure.
    void plot_failure_message() {
        LogCapture logs;
        Rig r;
        r.add("0_Lab_1200.fifo", snrtest::peak_frames(1));
        // A folder at the Peak chart's path makes that save fail; the SNR chart is saved before it
        // and survives.
        QDir(r.data.path()).mkpath("snr_rxPower/Result_Lab_1200_Peak.png"); // a folder in the way
        QSignalSpy finished(r.snr, &Sieve_NoiseGain::sig_task_finished);
        r.press();
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, testsupport::scaled_ms(20000));
        const QString msg = finished.at(0).at(1).toString();
        QVERIFY2(msg.startsWith("Analysis Done but Plot Failed: "), qPrintable(msg));
        QVERIFY(msg.contains("Result_Lab_1200_Peak.png"));
        QVERIFY(QFile::exists(r.out("Result_Lab_1200_SNR.png")));
        // The finish message's prefix "Analysis Done but Plot Failed: " is 31 characters, so
        // mid(31) leaves the failure detail that the error log repeats after "Plotting Error: ".
        QCOMPARE(logs.texts("sieve_SNR", "error"), QStringList{"Plotting Error: " + msg.mid(31)});
        QVERIFY(r.snr->btn_start->isEnabled());
    }

    // Recordings arriving at 30, -30 and 0 (and a second 0) are charted by angle.
    void sorted_by_angle() {
        Rig r;
        r.add("a30_X_Y.fifo", snrtest::peak_frames(1)); // angle 0
        // A peak of 200 changes only this record's values; the chart name test does not depend on
        // it.
        r.add("m30_X_Y.fifo", snrtest::peak_frames(1, 200));
        r.add("30_A_B.fifo", snrtest::peak_frames(1));
        r.add("0_C_D.fifo", snrtest::peak_frames(1));
        QSignalSpy finished(r.snr, &Sieve_NoiseGain::sig_task_finished);
        r.press();
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, testsupport::scaled_ms(20000));
        // The name fields come from the record with the smallest angle.
        QVERIFY(QFile::exists(r.out("Result_X_Y_SNR.png")));
        // The 30-degree record's name fields are not used for the file name.
        QVERIFY(!QFile::exists(r.out("Result_A_B_SNR.png")));
    }

    // The chart descriptions: records arriving at 30, -30, 0 and a second 0
    // of a single-antenna job are drawn at -30, 0, 0, 30 (the two 0 in
    // arrival order) on an inverted axis ticked every 10 from -90 to 90, with
    // antenna 2 as a flat line at 0.0.
    void summary_charts_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("ylabel");
        QTest::addColumn<QList<double>>("ant1");
        QTest::newRow("SNR") << "SNR"
                             << "SNR (dB)" << QList<double>{2, 3, 4, 1};
        QTest::newRow("Peak") << "Peak"
                              << "Peak Value" << QList<double>{20, 30, 40, 10};
        QTest::newRow("Noise") << "Noise"
                               << "Noise Level" << QList<double>{200, 300, 400, 100};
    }
    void summary_charts() {
        QFETCH(QString, kind);
        QFETCH(QString, ylabel);
        QFETCH(QList<double>, ant1);
        // Only ant1 is filled, so ant2 keeps its default and shows as a flat line at 0.0.
        const auto record = [](const QString& name, qint64 degree, double v) {
            SnrSummary s;
            s.filename = name;
            s.degree = degree;
            s.ant1 = {v, 10 * v, 100 * v};
            return s;
        };
        const QList<SnrSummary> arrived{record("30_A_B", 30, 1), record("m30_X_Y", -30, 2), record("0_C_D", 0, 3),
                                        record("0_E_F", 0, 4)};
        // The two 0-degree records keep their arrival order, 0_C_D before 0_E_F, so the sort is
        // stable.
        const QList<SnrSummary> sorted = Sieve_NoiseGain::sorted_by_degree(arrived);
        QStringList names;
        for (const SnrSummary& s : sorted)
            names << s.filename;
        QCOMPARE(names, (QStringList{"m30_X_Y", "0_C_D", "0_E_F", "30_A_B"}));

        const zazarude::chart::Description d = Sieve_NoiseGain::summary_chart(sorted, kind);
        const std::vector<double> angles{-30, 0, 0, 30};
        QCOMPARE(d.series().size(), size_t(2));
        QCOMPARE(d.series()[0].name, QStringLiteral("Ant1"));
        QCOMPARE(d.series()[0].x, angles);
        QCOMPARE(d.series()[0].y, std::vector<double>(ant1.begin(), ant1.end()));
        QCOMPARE(d.series()[1].name, QStringLiteral("Ant2"));
        QCOMPARE(d.series()[1].x, angles);
        // Four points at 0.0 from the unset ant2 values.
        QCOMPARE(d.series()[1].y, std::vector<double>(4, 0.0));
        QCOMPARE(d.text("title"), std::optional<QString>(kind + " vs Degree"));
        QCOMPARE(d.text("xlabel"), std::optional<QString>("Degree"));
        QCOMPARE(d.text("ylabel"), std::optional<QString>(ylabel));
        // One style and one alpha per series, in series order.
        QCOMPARE(d.texts("style"), std::optional<QStringList>({"-o", "-o"}));
        QCOMPARE(d.numbers("alpha"), std::optional<std::vector<double>>({0.8, 0.8}));
        // Tick step first, then the lower and upper bounds of the angle axis.
        QCOMPARE(d.numbers("xtick"), std::optional<std::vector<double>>({10, -90, 90}));
        QVERIFY(d.flag("x-invert"));
    }

    // Nothing to collect: the press ends silently.
    void nothing_to_collect() {
        testsupport::Boxes boxes;
        Rig r;
        r.snr->lineE_snrPath->setText(r.data.filePath("missing"));
        r.press();
        QVERIFY(boxes.shown.isEmpty());
        QVERIFY(r.snr->_current_out_dir.isEmpty());
        QVERIFY(r.snr->btn_start->isEnabled());
    }
};

// Creates the application object and runs every private slot as a test, feeding each _data
// function's rows to the slot of the same name.
QTEST_MAIN(TestSnrAnalyzer)
#include "test_snr_analyzer.moc"
