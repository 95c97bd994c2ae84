// The RF test view's replay of recordings and its browse menu.
#include "wavebench_fixture.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTest>
#include <QTimer>

using rftest::Fixture;
using testsupport::FifoFault;
using testsupport::FifoFrame;

namespace {

// Frames numbered first, first + 1, ...; the peak of antenna 1 moves with
// the frame so that every frame's SNR line differs.
std::vector<FifoFrame> frames(int count, std::uint32_t first, int bins = 64) {
    // Each frame starts with the `None` fault; tests corrupt chosen frames afterwards by setting
    // `fault` and, where the report text matters, `number`.
    std::vector<FifoFrame> out;
    for (int i = 0; i < count; ++i) {
        auto words = testsupport::fifo_spectrum_words(2, 2, bins, [i, bins](int, int a, int k) {
            // The peak bin is `(i % (bins / 2 - 2)) + 2`. With the default 64 bins that is `i % 30
            // + 2`: frame 0 peaks at bin 2, frame 29 at bin 31, and frame 30 wraps back to bin 2.
            // The peak values still grow with `i`, so a wrapped frame does not repeat an earlier
            // one.
            if (k == (i % (bins / 2 - 2)) + 2)
                return a == 1 ? std::complex<int>(300 + 10 * i, 400) : std::complex<int>(150, 200 + i);
            // Off-peak bins get small values (3 to 5 real, 4 imaginary) that shift with frame and
            // bin, so the noise floor is not flat.
            return std::complex<int>(3 + (k + i) % 3, 4);
        });
        out.push_back({first + std::uint32_t(i), std::move(words), FifoFault::None});
    }
    return out;
}

// Writes the capture under the fixture's directory and returns its full path. On a failed write it
// returns an empty string, which a test then puts into the path field as is.
QString write_capture(const Fixture& f, const QString& name, const std::vector<FifoFrame>& fr) {
    const QString path = QDir(f.cwd.path()).filePath(name);
    // Creates any parent folders first, so nested names such as "rec/sub/0.fifo" can be written.
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!testsupport::write_fifo_capture(path, testsupport::fifo_capture_lines(fr)))
        return {};
    return path;
}

} // namespace

class TestWaveBenchReplay : public QObject {
    Q_OBJECT
private slots:
    void bad_frames_are_reported_then_replayed() {
        Fixture f;
        auto fr = frames(50, 0x1200);
        // Frames 4 and 30 get numbers 0x1234 and 0x1235. The log prints these in decimal as 4660
        // and 4661, while the box prints them as eight-digit hex.
        fr[4].number = 0x1234;
        fr[4].fault = FifoFault::Short;
        fr[30].number = 0x1235;
        fr[30].fault = FifoFault::Long;
        f.w->lineE_path->setText(write_capture(f, QStringLiteral("cap.fifo"), fr));
        f.w->_on_processFile_clicked();

        QVERIFY(f.log.contains(QStringLiteral("Loaded with errors. Bad frames: [4660, 4661]"), QStringLiteral("warning")));
        QCOMPARE(f.boxes.shown.size(), 1);
        const auto& box = f.boxes.shown.at(0);
        QCOMPARE(box.icon, QMessageBox::Warning);
        QCOMPARE(box.title, QStringLiteral("Data Integrity Report"));
        QCOMPARE(box.format, Qt::RichText);
        QCOMPARE(box.parent, f.w->ui);
        // The file is named without its extension. The counts are 50 scanned, 48 valid and 2
        // corrupted, and the IDs appear in frame order.
        QCOMPARE(box.text, QStringLiteral("<b>File Load Summary</b><br>File: ['cap']<br><br>Total Frames: 50"
                                          "<br>Valid: <span style='color:green'>48</span><br>Corrupted: "
                                          "<span style='color:red'>2</span><br><br><b>Corrupted Frame IDs:</b><br>"
                                          "00001234, 00001235"));
        // Only valid frames count toward `total_frames`.
        QCOMPARE(f.w->total_frames, 48);
        QCOMPARE(f.w->lab_capturedFrame->text(), QStringLiteral("Captured Frame = 48"));
        // The label shows the number of the last replayed frame, 0x1200 + 49 = 4657; frame 49 is
        // valid.
        QCOMPARE(f.w->lab_frameNum->text(), QStringLiteral("Frame Number = ") + QString::number(0x1200 + 49));
        QCOMPARE(f.w->buffer_c1a1->size(), 48);
        // The last point's x equals the count of valid frames, 48, not the last frame's index 49.
        QCOMPARE(f.w->buffer_c1a1->points().last().x(), 48.0);
        QVERIFY(!f.w->replaying());
        // A replay leaves a "fifo_process" folder in the working directory.
        QVERIFY(QFileInfo(QDir(f.cwd.path()).filePath(QStringLiteral("fifo_process"))).isDir());
    }

    // Ten IDs at most, then ", ..." only when there are more.
    void report_lists_ten_ids_data() {
        QTest::addColumn<int>("bad");
        QTest::addColumn<QString>("tail");
        // The expected tail starts at "<br>", so `endsWith` on the "exactly ten" row also proves
        // that no ", ..." follows.
        const QString ten = QStringLiteral("<br>00000100, 00000101, 00000102, 00000103, 00000104, 00000105, "
                                           "00000106, 00000107, 00000108, 00000109");
        QTest::newRow("exactly ten") << 10 << ten;
        QTest::newRow("eleven") << 11 << ten + QStringLiteral(", ...");
        QTest::newRow("twelve") << 12 << ten + QStringLiteral(", ...");
    }
    void report_lists_ten_ids() {
        QFETCH(int, bad);
        QFETCH(QString, tail);
        Fixture f;
        // Twenty frames numbered from 0x100, so the first `bad` frames report IDs 00000100 upward.
        auto fr = frames(20, 0x100);
        for (int i = 0; i < bad; ++i)
            fr[std::size_t(i)].fault = FifoFault::Interrupted;
        f.w->lineE_path->setText(write_capture(f, QStringLiteral("many.log"), fr));
        f.w->_on_processFile_clicked();
        QCOMPARE(f.boxes.shown.size(), 1);
        QVERIFY2(f.boxes.shown.at(0).text.endsWith(tail), qPrintable(f.boxes.shown.at(0).text));
        // Only the frames without a fault are replayed; for example, the "eleven" row leaves 9.
        QCOMPARE(f.w->lab_capturedFrame->text(), QStringLiteral("Captured Frame = %1").arg(20 - bad));
    }

    void clean_capture_replays_quietly() {
        Fixture f;
        f.w->lineE_path->setText(write_capture(f, QStringLiteral("clean.fifo"), frames(7, 295)));
        f.w->_on_processFile_clicked();
        // A capture with no bad frame shows no integrity box; the result goes only to the info
        // log.
        QVERIFY(f.boxes.shown.isEmpty());
        const QStringList info = f.wb_logs(QStringLiteral("info"));
        QVERIFY(info.contains(QStringLiteral("File loaded perfectly.")));
        QVERIFY(info.contains(QStringLiteral("Total Frames: 7")));
        // The logged path uses the platform's native separators.
        QVERIFY(info.contains(QStringLiteral("Start loading & validating: ") +
                              QDir::toNativeSeparators(QDir(f.cwd.path()).filePath(QStringLiteral("clean.fifo")))));
        // Two SNR lines per frame, for antennas 1 and 2, so 7 frames give 14 lines.
        QCOMPARE(f.snr_lines().size(), 14);
        // SNR lines count frames by replay position starting at 0, not by frame number (here 295
        // and up).
        QVERIFY(f.snr_lines().first().startsWith(QStringLiteral("[Frame 0] C1-Ant1 SNR: ")));
        QVERIFY(f.snr_lines().last().startsWith(QStringLiteral("[Frame 6] C1-Ant2 SNR: ")));
        QCOMPARE(f.w->lab_capturedFrame->text(), QStringLiteral("Captured Frame = 7"));
        // 301 = 295 + 6, the number of the last of the seven frames.
        QCOMPARE(f.w->lab_frameNum->text(), QStringLiteral("Frame Number = 301"));
        // Nothing is sent, the live assembler and recorder are left alone.
        QCOMPARE(f.host.resets, 0);
        // The replay does not feed the live `fifo_parser`, so its dictionary stays empty.
        QVERIFY(f.w->fifo_parser.get_dict().number.empty());
    }

    // What the live view saw and recorded replays to the same analysis.
    void recording_replays_like_live() {
        Fixture f;
        // With recording ticked, Start opens a recording under "logs_FIFO", and every fed line
        // lands in it.
        f.w->chk_logRec->setChecked(true);
        f.w->_on_start_clicked();
        const auto fr = frames(12, 0);
        for (const auto& frame : fr)
            f.feed(testsupport::fifo_frame_lines(frame));
        // The header "00000063" (99) is never finished, so live analysis never sees that frame.
        f.feed({QStringLiteral("[FIFO] H 00000063 256"), QStringLiteral("[FIFO] D 00010001")}); // left open
        const QStringList live = f.snr_lines();
        QCOMPARE(live.size(), 24);
        // Unticking closes the recording before it is read back.
        f.w->chk_logRec->setChecked(false);
        // Cleared so that the check below sees only what the replay logged.
        f.log.clear();
        // Points at the "logs_FIFO" folder rather than a file; the folder's first recording is the
        // one just written.
        f.w->lineE_path->setText(QDir(f.cwd.path()).filePath(QStringLiteral("logs_FIFO")));
        f.w->_on_processFile_clicked();
        QCOMPARE(f.snr_lines(), live);
        // The open frame at the end counts as scanned and bad.
        QVERIFY(f.log.contains(QStringLiteral("Loaded with errors. Bad frames: [99]")));
    }

    // A folder replays its first recording; the report names all of them.
    void folder_replays_first_recording() {
        Fixture f;
        // Frames 10, 11 and 12 with frame 11 short, so this capture replays 2 valid frames ending
        // at number 12.
        auto bad = frames(3, 10);
        bad[1].fault = FifoFault::Short;
        write_capture(f, QStringLiteral("rec/b.fifo"), frames(5, 20));
        // The name holds HTML-special characters, which the rich-text report must escape.
        write_capture(f, QStringLiteral("rec/a<1>&.fifo"), bad);
        // The upper-case extension ".LOG" still counts as a recording.
        write_capture(f, QStringLiteral("rec/c.LOG"), frames(4, 30));
        // ".txt" is not a recording, and files in "sub" are not listed, so neither appears in the
        // report.
        write_capture(f, QStringLiteral("rec/d.txt"), frames(4, 40));
        write_capture(f, QStringLiteral("rec/sub/0.fifo"), frames(4, 50));
        f.w->lineE_path->setText(QDir(f.cwd.path()).filePath(QStringLiteral("rec")));
        f.w->_on_processFile_clicked();
        QCOMPARE(f.boxes.shown.size(), 1);
        // Names are sorted, so 'a<1>&' comes first, is escaped, and is the one replayed. Its bad
        // frame is why the box appears at all.
        QVERIFY2(f.boxes.shown.at(0).text.contains(QStringLiteral("File: ['a&lt;1&gt;&amp;', 'b', 'c']<br>")),
                 qPrintable(f.boxes.shown.at(0).text));
        // Only the first recording is replayed: its 2 valid frames and last number 12, not the
        // frames of 'b' or 'c'.
        QCOMPARE(f.w->lab_capturedFrame->text(), QStringLiteral("Captured Frame = 2"));
        QCOMPARE(f.w->lab_frameNum->text(), QStringLiteral("Frame Number = 12"));
    }

    void nothing_to_replay_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("error");
        // Empty, blank and missing paths all produce the same "None" error; only an existing
        // folder with no recordings gets its own message.
        QTest::newRow("empty path") << "" << "collect_files_from_lineEdit result is None";
        QTest::newRow("blanks") << "   " << "collect_files_from_lineEdit result is None";
        QTest::newRow("no such file") << "missing.fifo" << "collect_files_from_lineEdit result is None";
        QTest::newRow("folder without recordings") << "empty" << "collect_files_from_lineEdit found no .log or .fifo file in ";
    }
    void nothing_to_replay() {
        QFETCH(QString, path);
        QFETCH(QString, error);
        Fixture f;
        // Creates the folder used by the "folder without recordings" row.
        QDir(f.cwd.path()).mkpath(QStringLiteral("empty"));
        f.w->_on_start_clicked();
        // A live frame fills the buffers first, so the checks below show that Process File clears
        // them even when there is nothing to replay.
        f.feed(rftest::sim_frame(0));
        QVERIFY(!f.w->buffer_c1a1->empty());
        f.w->lineE_path->setText(path);
        f.w->_on_processFile_clicked();
        const QStringList errors = f.wb_logs(QStringLiteral("error"));
        QCOMPARE(errors.size(), 1);
        QVERIFY(errors.at(0).startsWith(error));
        // These failures go only to the error log, never to a message box.
        QVERIFY(f.boxes.shown.isEmpty());
        QVERIFY(f.w->buffer_c1a1->empty()); // emptied first, whatever follows
        QVERIFY(f.w->buffer_fft_c1a2_mag->empty());
    }

    void unusable_recording_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("icon");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        // A file that opens but cannot be read.
        QTest::newRow("unreadable") << "/proc/self/mem" << int(QMessageBox::Critical) << "Error" << "Failed to read file.";
        // An empty path makes the test write "bad.fifo", whose two frames are both faulted,
        // leaving nothing valid.
        QTest::newRow("no valid frame") << "" << int(QMessageBox::Warning) << "Warning" << "No valid frames found!";
    }
    void unusable_recording() {
        QFETCH(QString, path);
        QFETCH(int, icon);
        QFETCH(QString, title);
        QFETCH(QString, text);
        Fixture f;
        auto fr = frames(2, 1);
        fr[0].fault = FifoFault::Short;
        fr[1].fault = FifoFault::Long;
        // Preset so the check at the end shows that a failed load leaves `total_frames` unchanged.
        f.w->total_frames = 77;
        f.w->lineE_path->setText(path.isEmpty() ? write_capture(f, QStringLiteral("bad.fifo"), fr) : path);
        f.w->_on_processFile_clicked();
        QCOMPARE(f.boxes.shown.size(), 1);
        QCOMPARE(int(f.boxes.shown.at(0).icon), icon);
        QCOMPARE(f.boxes.shown.at(0).title, title);
        QCOMPARE(f.boxes.shown.at(0).text, text);
        QCOMPARE(f.w->total_frames, 77);
        QVERIFY(f.snr_lines().isEmpty());
    }

    // A bad field comes after the integrity report and stops the replay.
    void bad_field_stops_replay() {
        Fixture f;
        auto fr = frames(4, 1);
        // One short frame out of four, so the integrity report shows before field parsing fails.
        fr[2].fault = FifoFault::Short;
        f.w->lineE_path->setText(write_capture(f, QStringLiteral("x.fifo"), fr));
        f.w->lineE_chirpNum->setText(QStringLiteral("2"));
        f.w->lineE_startIdx->setText(QStringLiteral("5"));
        // An empty end index is the bad field.
        f.w->lineE_endIdx->setText(QString());
        f.w->_on_processFile_clicked();
        QCOMPARE(f.boxes.shown.size(), 2);
        QCOMPARE(f.boxes.shown.at(0).title, QStringLiteral("Data Integrity Report"));
        QCOMPARE(f.boxes.shown.at(1).title, QStringLiteral("Error"));
        QCOMPARE(f.boxes.shown.at(1).text, QStringLiteral("Invalid Parameter Input"));
        // `total_frames` (3 valid) is already set by the time the field check fails.
        QCOMPARE(f.w->total_frames, 3);
        // Fields read before the end index keep their new values: `startIdx` becomes 5. The two
        // flags, set only after all fields are read, stay empty.
        QCOMPARE(f.w->startIdx, 5);
        QVERIFY(!f.w->snr_dc_at_end && !f.w->is_full_search);
        QVERIFY(f.snr_lines().isEmpty());
    }

    // While its loop runs, a replay lets events through but refuses Start
    // and another replay; live lines still reach the view.
    void replay_refuses_start_and_second_replay() {
        Fixture f;
        f.w->lineE_path->setText(write_capture(f, QStringLiteral("long.fifo"), frames(40, 0)));
        int ticks_seen = 0;
        // A zero-delay timer can only fire while the replay loop processes events, so it runs
        // mid-replay and presses Start and Process File from inside it.
        QTimer::singleShot(0, f.w.get(), [&] {
            ++ticks_seen;
            QVERIFY(f.w->replaying());
            f.w->_on_start_clicked();
            f.w->_on_processFile_clicked();
        });
        f.w->_on_processFile_clicked();
        QCOMPARE(ticks_seen, 1);
        QVERIFY(f.log.contains(QStringLiteral("waveBench: a replay is running, Start refused"), QStringLiteral("warning")));
        QVERIFY(f.log.contains(QStringLiteral("waveBench: a replay is running, Process File refused"),
                               QStringLiteral("warning")));
        QCOMPARE(f.host.resets, 0);
        // Only one "Start loading" line appears, so the nested Process File never began loading.
        QCOMPARE(f.wb_logs(QStringLiteral("info")).filter(QStringLiteral("Start loading")).size(), 1);
        QCOMPARE(f.w->lab_capturedFrame->text(), QStringLiteral("Captured Frame = 40"));
        // The refused presses do not disturb the running replay: all 40 frames still arrive.
        QCOMPARE(f.w->buffer_c1a1->size(), 40);
        QVERIFY(!f.w->replaying());
        // Afterwards Start works again.
        f.w->_on_start_clicked();
        // The refusal lasts only while `replaying()` is true: once it ends, Start sends its reset.
        QCOMPARE(f.host.resets, 1);
    }

    // Every box of a replay is modal and runs its own event loop; Start and
    // Process File pressed while it is open are refused like during the
    // frame loop, and the replay then ends (or goes on) as alone.
    void boxes_refuse_start_and_second_replay_data() {
        QTest::addColumn<QString>("capture"); // "bad frame", "no valid frame", "clean", or a path
        QTest::addColumn<QString>("endIdx");
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("replayed");
        // A bad frame gives the report box; after it closes, the replay goes on with the 3 valid
        // frames.
        QTest::newRow("integrity report") << "bad frame"
                                          << "255"
                                          << "Data Integrity Report" << 3;
        // A clean capture with an empty end index stops at the parameter error, so no frame is
        // replayed.
        QTest::newRow("invalid parameter") << "clean"
                                           << ""
                                           << "Invalid Parameter Input" << 0;
        // Given as an absolute path, which the test body tells apart from the named captures by
        // its leading '/'.
        QTest::newRow("unreadable file") << "/proc/self/mem"
                                         << "255"
                                         << "Failed to read file." << 0;
        QTest::newRow("no valid frame") << "no valid frame"
                                        << "255"
                                        << "No valid frames found!" << 0;
    }
    void boxes_refuse_start_and_second_replay() {
        QFETCH(QString, capture);
        QFETCH(QString, endIdx);
        QFETCH(QString, box);
        QFETCH(int, replayed);
        Fixture f;
        testsupport::NestedBoxes boxes(2000);
        auto fr = frames(4, 1);
        if (capture == QLatin1String("bad frame"))
            fr[1].fault = FifoFault::Short;
        if (capture == QLatin1String("no valid frame"))
            for (auto& one : fr)
                one.fault = FifoFault::Long;
        f.w->lineE_path->setText(
            capture.startsWith(QLatin1Char('/')) ? capture : write_capture(f, QStringLiteral("cap.fifo"), fr));
        f.w->lineE_endIdx->setText(endIdx);

        bool pressed = false;
        bool replaying_inside = false;
        // Called for each box the replay opens. Only the first call presses both buttons; it also
        // records whether the replay counted as running at that moment. Returning true closes the
        // box.
        boxes.close_when = [&](const dodaz::seams::MessageRequest&) {
            if (!pressed) {
                pressed = true;
                replaying_inside = f.w->replaying();
                f.w->btn_start->click();
                f.w->btn_processFile->click();
            }
            return true;
        };
        // Pressed through the button's `click()` rather than the slot, so the signal connections
        // carry the press.
        f.w->btn_processFile->click();

        QVERIFY(pressed);
        QCOMPARE(boxes.shown.size(), 1); // the refused presses showed none of their own
        // The report is identified by its title and the other boxes by their text, so either may
        // match.
        QVERIFY2(boxes.shown.at(0).title == box || boxes.shown.at(0).text == box, qPrintable(boxes.shown.at(0).title));
        QVERIFY(
            f.log.contains(QStringLiteral("waveBench: a replay is running, Start refused"), QStringLiteral("warning")));
        QVERIFY(f.log.contains(QStringLiteral("waveBench: a replay is running, Process File refused"),
                               QStringLiteral("warning")));
        QCOMPARE(f.host.resets, 0);
        QVERIFY(f.host.commands.isEmpty());
        QCOMPARE(f.wb_logs(QStringLiteral("info")).filter(QStringLiteral("Start loading")).size(), 1);
        QCOMPARE(f.w->buffer_c1a1->size(), replayed);
        // Two SNR lines per replayed frame.
        QCOMPARE(f.snr_lines().size(), 2 * replayed);
        QVERIFY(replaying_inside);
        QVERIFY(!f.w->replaying());

        // Once the replay is over, Start works again.
        f.w->lineE_endIdx->setText(QStringLiteral("255"));
        f.w->btn_start->click();
        QCOMPARE(f.host.resets, 1);
    }

    // Events run after frames 0, 5, 10, ... and once at the end.
    void events_every_five_frames() {
        Fixture f;
        f.w->lineE_path->setText(write_capture(f, QStringLiteral("seven.fifo"), frames(7, 0)));
        QStringList seen;
        // A zero-interval timer fires whenever the event loop gets a turn, recording the label as
        // it stands then.
        QTimer probe;
        probe.setInterval(0);
        connect(&probe, &QTimer::timeout, f.w.get(), [&] { seen << f.w->lab_capturedFrame->text(); });
        probe.start();
        f.w->_on_processFile_clicked();
        probe.stop();
        // The timer can fire several times in one pass, so only distinct label texts are compared.
        seen.removeDuplicates();
        // With seven frames, events run after the 1st frame (index 0), after the 6th (index 5) and
        // once more at the end.
        QCOMPARE(seen, (QStringList{"Captured Frame = 1", "Captured Frame = 6", "Captured Frame = 7"}));
    }

    void browse_menu() {
        Fixture f;
        f.w->show();
        // The seam handlers are global, so they are saved here and put back at the end for later
        // tests.
        dodaz::seams::Handlers saved = dodaz::seams::handlers();
        QStringList texts;
        QPoint at;
        int pick = 0;
        dodaz::seams::handlers().menu = [&](QMenu* m, const QPoint& pos) -> QAction* {
            texts.clear();
            for (QAction* a : m->actions())
                texts << a->text();
            at = pos;
            // `pick` −1 returns no action, as if the menu were closed without a choice.
            return pick < 0 ? nullptr : m->actions().at(pick);
        };
        QStringList asked;
        QString answer;
        dodaz::seams::handlers().open_file = [&](QWidget*, const QString& t, const QString& d, const QString& flt) {
            asked << t << d << flt;
            return answer;
        };
        dodaz::seams::handlers().open_folder = [&](QWidget*, const QString& t, const QString& d) {
            asked << t << d;
            return answer;
        };
        const QString dir = QDir(f.cwd.path()).filePath(QStringLiteral("caps"));
        QDir().mkpath(dir);

        // Picking a file inside "caps" sets the path and remembers "caps" as the last folder.
        answer = dir + QStringLiteral("/one.fifo");
        f.w->btn_path->click();
        QCOMPARE(texts, (QStringList{QStringLiteral("Open file\u2026"), QStringLiteral("Open folder\u2026")}));
        // The menu opens at the button's bottom-left corner, in global coordinates.
        QCOMPARE(at, f.w->btn_path->mapToGlobal(f.w->btn_path->rect().bottomLeft()));
        QCOMPARE(asked.at(0), QStringLiteral("Select File"));
        QCOMPARE(asked.at(2), QStringLiteral("Log/FIFO (*.log *.fifo);;All files (*)"));
        QCOMPARE(f.w->lineE_path->text(), answer);
        QCOMPARE(f.w->_last_dir_parse, dir);

        // The folder picker opens where the file picker left off.
        asked.clear();
        pick = 1;
        answer = f.cwd.path();
        f.w->btn_path->click();
        // The folder picker is asked with title "Select Folder" and starts in "caps", the folder
        // remembered from the file pick.
        QCOMPARE(asked, (QStringList{QStringLiteral("Select Folder"), dir}));
        QCOMPARE(f.w->lineE_path->text(), f.cwd.path());
        // After a folder pick, the last folder is that folder itself, not its parent.
        QCOMPARE(f.w->_last_dir_parse, f.cwd.path());

        // A cancelled picker, or a menu closed without a choice, changes nothing.
        answer.clear();
        pick = 0;
        // An empty answer is a cancelled file picker; neither the path nor the last folder
        // changes.
        f.w->btn_path->click();
        pick = -1;
        asked.clear();
        // With no menu choice, no picker is opened at all, so `asked` stays empty.
        f.w->btn_path->click();
        QVERIFY(asked.isEmpty());
        QCOMPARE(f.w->lineE_path->text(), f.cwd.path());
        QCOMPARE(f.w->_last_dir_parse, f.cwd.path());
        dodaz::seams::handlers() = saved;
    }
};

QTEST_MAIN(TestWaveBenchReplay)
#include "test_wavebench_replay.moc"
