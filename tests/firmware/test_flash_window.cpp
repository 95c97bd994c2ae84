// The firmware window in the whole tool against the simulated loader: the
// preset that opens it, loading images, the start address, updates that
// succeed and fail, closing it, and tearing the tool down under an update.
#include "window_rig.h"

#include <QElapsedTimer>
#include <QTest>
#include <algorithm>

using namespace flashtest;
using hubtest::settle;
using hubtest::wait_for;

namespace {

// Log texts matched exactly against the window's log lines; kExitLog and kAckLog are also counted,
// so a change in their wording breaks those counts as well as the contains checks.
const QString kDone = QStringLiteral("FW Update Done");
const QString kFailed = QStringLiteral("FW Update Failed");
const QString kExitLog = QStringLiteral("Sent Ctrl+Q, exit FW update mode");
const QString kAckLog = QStringLiteral("ACK (0xAC4B) received from module");

} // namespace

// Each slot builds its own WindowRig or bare FlashLoader, so slots share no window, link or
// recorder; the rig's destructor puts back the file dialog handler it replaced.
class TestFlashWindow : public QObject {
    Q_OBJECT

private slots:
    // The form as loaded: a plain QWidget root, its title, a size that fits a 1366x768 screen, and
    // an empty bar.
    void form_fits_and_is_a_plain_window() {
        WindowRig rig;
        rig.open();
        QCOMPARE(rig.win->ui->metaObject()->className(), "QWidget");
        QCOMPARE(rig.win->ui->windowTitle(), QStringLiteral("Firmware Update"));
        QVERIFY(rig.win->ui->width() <= 1366 && rig.win->ui->height() <= 768);
        QCOMPARE(rig.win->progress_update->value(), 0);
        // Without delete-on-close the object outlives close(), which the reopen in the preset test
        // and the show after close in closing_during_an_update both rely on.
        QVERIFY(!rig.win->ui->testAttribute(Qt::WA_DeleteOnClose));
    }

    // Reset at once and the window shown, the loader command a second later;
    // a second press shows the same window with its image, bound once.
    void preset_opens_the_window_and_the_loader() {
        WindowRig rig;
        rig.hub->btn_flashLoader->click();
        // The core keeps the window under the key "FlashLoader"; the pointer is kept to compare
        // with the second press.
        auto* win = rig.core()->get_dialog_as<FlashLoader>(QStringLiteral("FlashLoader"));
        QVERIFY(win);
        QVERIFY(win->ui->isVisible());
        QCOMPARE(rig.status_line(), QStringLiteral("Sent Ctrl+Z"));
        // Seven bytes: the one reset byte 0x1a (Ctrl+Z) and the six of "fwupd\r".
        QVERIFY(rig.sim.wait_for_bytes(7, 3000));
        QCOMPARE(rig.sim.received(), QByteArray("\x1a"
                                                "fwupd\r"));
        const auto arrivals = rig.sim.arrivals();
        // Arrival times are in microseconds; dividing by 1000 gives milliseconds, so a one-second
        // gap reads about 1000.
        const double reset_ms = arrivals.first().t_us / 1000.0;
        const double cmd_ms = arrivals.last().t_us / 1000.0;
        // About a second apart; a loaded machine may delay either byte.
        QVERIFY2(cmd_ms - reset_ms >= 900 && cmd_ms - reset_ms < 1600, qPrintable(QString::number(cmd_ms - reset_ms)));
        QVERIFY(rig.wait_routed(QStringLiteral("LOADER READY")));

        // Set by hand because open() was not used here, and pick() and window_log() work through
        // rig.win.
        rig.win = win;
        // 3000 bytes split into a full 2048-byte part and one of 952, hence "2 parts" in the log
        // below.
        const QByteArray image = counting(3000, 5);
        rig.pick(rig.file(QStringLiteral("app.bin"), image));
        QCOMPARE(rig.dialog_titles, QStringList{"Select Firmware File"});
        QCOMPARE(rig.dialog_filters,
                 QStringList{"Firmware Files (*.bin *.hex);;BIN Files (*.bin);;HEX Files (*.hex);;All Files (*)"});
        QVERIFY(rig.window_log(QStringLiteral("info")).contains(QStringLiteral("Loaded firmware app.bin, 2 parts")));
        // Closing sends the exit byte, and the module answers APP READY on leaving its loader.
        rig.win->ui->close();
        QVERIFY(rig.wait_routed(QStringLiteral("APP READY")));

        rig.hub->btn_flashLoader->click();
        QCOMPARE(rig.core()->get_dialog_as<FlashLoader>(QStringLiteral("FlashLoader")), win);
        QVERIFY(win->ui->isVisible());
        // The second press reuses the window, so the path chosen before is still shown.
        QCOMPARE(win->lineE_path->text(), rig.dir.filePath(QStringLiteral("app.bin")));
        // Two LOADER READY lines, one for each press of the preset.
        QVERIFY(wait_for([&] { return rig.logs.count(QStringLiteral("LOADER READY"), QStringLiteral("info")) == 2; }));
        // Cleared so the ACK count below covers only this update: handshake, start, the two blocks
        // and finish, five answers in all.
        rig.logs.clear();
        rig.update(QStringLiteral("0x8000"));
        QVERIFY(rig.wait_end());
        QVERIFY(rig.window_log(QStringLiteral("info")).contains(kDone));
        // The simulated loader writes what it received to the file given by --fwupd-image, so the
        // flashed file shows what was actually stored.
        QCOMPARE(read_file(rig.flashed), joined(flashimage::split_parts(image)));
        // Bound once however often the window was opened: one log line per answer.
        QCOMPARE(rig.logs.count(kAckLog, QStringLiteral("debug")), 2 + 3);
    }

    void update_writes_the_image() {
        WindowRig rig;
        rig.open();
        QByteArray hex;
        const QByteArray data = counting(5000, 0x30);
        // A linear address record first, then 32-byte data records at offsets 0 to 4992, then the
        // end record.
        hex += hex_linear(0x0800) + "\n";
        for (int off = 0; off < data.size(); off += 32)
            hex += hex_data(quint16(off), data.mid(off, 32)) + "\n";
        hex += hex_eof() + "\n";
        rig.pick(rig.file(QStringLiteral("app.hex"), hex));
        // 5000 bytes give parts of 2048, 2048 and 904, so three parts.
        QCOMPARE(rig.win->total_parts(), 3);
        // Blanks around the address are allowed; the log line below shows the trimmed text
        // followed by the parsed value.
        rig.update(QStringLiteral("  0x08000000 "));
        // The button is disabled as soon as the job starts and comes back once it ends.
        QVERIFY(!rig.win->btn_update->isEnabled());
        QVERIFY(rig.wait_end());

        const auto parts = flashimage::split_parts(data);
        QCOMPARE(read_file(rig.flashed), joined(parts));
        // The exact bytes on the wire after the loader command, compared with the frames expected
        // for these parts at this address.
        QCOMPARE(rig.after_loader(), update_wire(0x08000000, parts));
        QCOMPARE(rig.win->progress_update->value(), 100);
        QVERIFY(rig.win->btn_update->isEnabled());
        const QStringList info = rig.window_log(QStringLiteral("info"));
        QVERIFY(info.contains(QStringLiteral("Start FW update to Flash Address(0x):0x08000000 0x08000000")));
        QCOMPARE(info.last(), kDone);
        QVERIFY(rig.window_log(QStringLiteral("error")).isEmpty());
        QVERIFY(rig.boxes.shown.isEmpty());
        // The job's steps are also logged at debug level; the last one is the finish step.
        QVERIFY(rig.window_log(QStringLiteral("debug"))
                    .contains(QStringLiteral("StepResult(label='Finish', outputs=['FW Update Finished'])")));
    }

    // The failure is shown as one: the error box, "FW Update Failed" while
    // it is still open, the bar where the update stopped, no finish frame.
    void loader_that_stops_answering() {
        // The simulated loader answers only handshake, start and two blocks, then stays silent.
        WindowRig rig({QStringLiteral("--fwupd-stop-after=2")});
        rig.open();
        rig.pick(rig.file(QStringLiteral("app.bin"), counting(6 * 2048)));
        // close_when is called while the box is still open, and returning true closes it, so the
        // flag records whether the failure line was logged before the box went away.
        testsupport::NestedBoxes boxes(6000);
        bool failed_while_open = false;
        boxes.close_when = [&](const dodaz::seams::MessageRequest&) {
            failed_while_open = rig.window_log(QStringLiteral("error")).contains(kFailed);
            return failed_while_open;
        };
        // Six parts of 2048 bytes at address 0; block 3 is the first frame left unanswered.
        rig.update(QStringLiteral("0"));
        QVERIFY(rig.wait_end());
        // The box is shown after the job ends, so wait until it has been shown and closed again.
        QVERIFY(wait_for([&] { return boxes.open_now == 0 && !boxes.shown.isEmpty(); }));

        QCOMPARE(boxes.shown.size(), 1);
        QCOMPARE(boxes.shown[0].title, QStringLiteral("Error"));
        QCOMPARE(boxes.shown[0].icon, QMessageBox::Critical);
        QVERIFY(boxes.shown[0].text.trimmed().endsWith(QStringLiteral("No ACK for block 3")));
        QVERIFY(failed_while_open);
        const QStringList errors = rig.window_log(QStringLiteral("error"));
        // Exactly two error lines: the detail line first, then kFailed.
        QCOMPARE(errors.size(), 2);
        QVERIFY(errors[0].startsWith(QStringLiteral("FW update error: ")));
        QCOMPARE(errors[1], kFailed);
        QVERIFY(!rig.window_log(QStringLiteral("info")).contains(kDone));
        // Four of the nine steps done: the bar shows 4 of 9 and stays there.
        QCOMPARE(rig.win->progress_update->value(), 4 * 100 / 9);
        QVERIFY(rig.win->btn_update->isEnabled());
        const auto parts = flashimage::split_parts(counting(6 * 2048));
        // The 4 bytes sent before the first block, then three block frames of 2054 bytes each, the
        // third unanswered; nothing after it.
        QCOMPARE(rig.after_loader(), update_wire(0, parts).left(4 + 3 * 2054));
        // Nothing was saved, since no finish frame was answered.
        QVERIFY(read_file(rig.flashed).isEmpty());

        // The retry users make next: the window closed (the loader leaves its
        // silent state with the exit byte), opened again, a two-block image
        // within what the loader answers. It is reported by what it did.
        rig.win->ui->close();
        QVERIFY(rig.wait_routed(QStringLiteral("APP READY")));
        // Cleared so window_log returns only the retry's lines.
        rig.logs.clear();
        rig.open();
        const QByteArray retry = counting(2 * 2048, 9);
        rig.pick(rig.file(QStringLiteral("retry.bin"), retry));
        rig.update(QStringLiteral("0"));
        QVERIFY(rig.wait_end());
        QCOMPARE(rig.window_log(QStringLiteral("info")).last(), kDone);
        QVERIFY(rig.window_log(QStringLiteral("error")).isEmpty());
        QCOMPARE(rig.win->progress_update->value(), 100);
        // Still the one box from the failed update: the retry shows none.
        QCOMPARE(boxes.shown.size(), 1);
        QCOMPARE(read_file(rig.flashed), joined(flashimage::split_parts(retry)));
    }

    // Closing with no update running sends the exit byte and nothing else.
    void closing_the_idle_window() {
        WindowRig rig;
        rig.open();
        rig.win->ui->close();
        QVERIFY(!rig.win->ui->isVisible());
        QVERIFY(rig.wait_routed(QStringLiteral("APP READY")));
        // 0x11 is Ctrl+Q, the byte the exit log line names.
        QCOMPARE(rig.after_loader(), QByteArray("\x11"));
        // The close handler runs once per close, even though the window stays alive afterwards.
        QCOMPARE(rig.window_log(QStringLiteral("debug")).count(QStringLiteral("flashLoader close")), 1);
        QVERIFY(rig.window_log(QStringLiteral("info")).contains(kExitLog));
    }

    // The exit byte waits for the running update's end, then goes once.
    void closing_during_an_update() {
        WindowRig rig;
        rig.open();
        // Ten blocks, so the update is still running when the window is closed.
        const QByteArray image = counting(10 * 2048, 3);
        rig.pick(rig.file(QStringLiteral("app.bin"), image));
        rig.update(QStringLiteral("8000"));
        // Past 20% the update is under way but far from its end.
        QVERIFY(wait_for([&] { return rig.win->progress_update->value() > 20; }));
        rig.win->ui->close();
        QVERIFY(!rig.win->ui->isVisible());
        // Shown again and given a new file and address while the first job is still running.
        rig.win->ui->show();
        // Another image and address now change nothing of the running job.
        rig.pick(rig.file(QStringLiteral("other.bin"), QByteArray(5000, '\x22')));
        rig.win->lineE_startAddr->setText(QStringLiteral("0"));
        // The second close must not add a second exit byte.
        rig.win->ui->close();
        QVERIFY(rig.wait_end());
        QVERIFY(rig.wait_routed(QStringLiteral("APP READY")));
        // A short wait so that a second exit byte, if one were sent, would have arrived before the
        // comparison below.
        settle(100);
        const auto parts = flashimage::split_parts(image);
        // Only the first image at 0x8000 reached the module, then a single exit byte.
        QCOMPARE(rig.after_loader(), update_wire(0x8000, parts) + "\x11");
        QCOMPARE(read_file(rig.flashed), joined(parts));
        const QStringList info = rig.window_log(QStringLiteral("info"));
        QCOMPARE(info.count(kExitLog), 1);
        // The exit byte follows the end of the job, never the other way round.
        QVERIFY(info.indexOf(kDone) < info.indexOf(kExitLog));
    }

    // A window opened before a reconnect hears the new link's answers.
    void window_follows_a_new_link() {
        WindowRig rig;
        rig.open();
        // The old link is dropped before a new one is made to the same simulated module.
        rig.hub->btn_disconnect->click();
        QVERIFY(wait_for([&] { return !rig.hub->connected; }));
        QVERIFY(rig.link_up(rig.sim));
        const QByteArray image = counting(2048, 1);
        rig.pick(rig.file(QStringLiteral("app.bin"), image));
        rig.update(QStringLiteral("0"));
        QVERIFY(rig.wait_end());
        QVERIFY(rig.window_log(QStringLiteral("info")).contains(kDone));
        // A single 2048-byte part, so the flashed file is the image itself.
        QCOMPARE(read_file(rig.flashed), image);
    }

    // Only the last extension counts, and a dot that leads the name starts
    // none. "Invalid File" keeps the earlier image and shows its path again;
    // Update then flashes that image.
    void extension_picks_the_reader_data() {
        // Each row names a file and says whether the window takes it as an image.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("last extension .bak after .hex") << "app.hex.bak" << false;
        QTest::newRow("hidden name .bin, no extension") << ".bin" << false;
        QTest::newRow("hidden name .hex, no extension") << ".hex" << false;
        QTest::newRow("hidden name .BIN, no extension") << ".BIN" << false;
        QTest::newRow("plain .bin") << "a.bin" << true;
        QTest::newRow("last of two extensions .hex") << "x.y.hex" << true;
        QTest::newRow("hidden name with extension .bin") << ".hidden.bin" << true;
    }
    // Loads a good image first, then picks the row's name, to see whether the window keeps or
    // replaces it.
    void extension_picks_the_reader() {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        WindowRig rig;
        rig.open();
        const QByteArray earlier = counting(100, 9);
        // An upper-case extension is accepted, so case alone does not explain the rejected rows.
        const QString good = rig.file(QStringLiteral("APP.BIN"), earlier);
        rig.pick(good);
        // 100 bytes make a single part.
        QCOMPARE(rig.win->total_parts(), 1);
        // HEX text wherever the name holds .hex, so a reader picked by another
        // dot than the last would load it.
        const QByteArray image = counting(3000, 40);
        QByteArray content = image;
        // Matches the rows app.hex.bak, .hex and x.y.hex.
        if (name.contains(QLatin1String(".hex"))) {
            content.clear();
            for (int off = 0; off < image.size(); off += 32)
                content += hex_data(quint16(off), image.mid(off, 32)) + "\n";
        }
        const QString picked = rig.file(name, content);
        rig.pick(picked);
        // The image an Update should flash: the new one if accepted, otherwise the earlier one.
        const QByteArray flashes = accepted ? image : earlier;
        if (accepted) {
            QVERIFY(rig.boxes.shown.isEmpty());
            QCOMPARE(rig.win->lineE_path->text(), picked);
        } else {
            QCOMPARE(rig.box_titles(), QStringList{"Invalid File"});
            QCOMPARE(rig.boxes.shown[0].text, QStringLiteral("Only .bin or .hex supported."));
            QCOMPARE(rig.win->lineE_path->text(), good);
        }
        QCOMPARE(rig.win->file_parts(), flashimage::split_parts(flashes));
        // An upper-case prefix is accepted as well.
        rig.update(QStringLiteral("0X8000"));
        QVERIFY(rig.wait_end());
        QCOMPARE(read_file(rig.flashed), joined(flashimage::split_parts(flashes)));
    }

    // A file that gives no faithful image leaves no image and no path.
    void unreadable_images_leave_nothing_data() {
        // Files that exist but give no image, plus one that was never written.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("bad HEX checksum") << "bad.hex" << QByteArray(":0100000001FF\n");
        QTest::newRow("HEX without data") << "empty.hex" << QByteArray(":00000001FF\n");
        QTest::newRow("empty raw file") << "empty.bin" << QByteArray();
        // One byte past 4 MiB.
        QTest::newRow("raw file over 4 MiB") << "big.bin" << QByteArray(4 * 1024 * 1024 + 1, '\x01');
        // An empty name stands for a path with no file behind it.
        QTest::newRow("missing file") << "" << QByteArray();
    }
    // Unlike a rejected extension, a parse failure clears the earlier image and path, so Update
    // then refuses with "No File".
    void unreadable_images_leave_nothing() {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        WindowRig rig;
        rig.open();
        rig.pick(rig.file(QStringLiteral("good.bin"), counting(10)));
        QCOMPARE(rig.win->total_parts(), 1);
        // gone.bin is never written, so reading it fails.
        rig.pick(name.isEmpty() ? rig.dir.filePath(QStringLiteral("gone.bin")) : rig.file(name, content));
        QCOMPARE(rig.box_titles(), QStringList{"Parse Error"});
        QCOMPARE(rig.boxes.shown[0].text, QStringLiteral("Failed to parse firmware file."));
        QCOMPARE(rig.boxes.shown[0].icon, QMessageBox::Critical);
        QVERIFY(rig.win->file_parts().isEmpty());
        QCOMPARE(rig.win->total_parts(), 0);
        QCOMPARE(rig.win->lineE_path->text(), QString());
        // With no image left, Update shows a second box and starts no job.
        rig.update(QStringLiteral("0"));
        QCOMPARE(rig.box_titles(), (QStringList{"Parse Error", "No File"}));
        QVERIFY(!rig.win->job_running());
    }

    // A file's name reaches the log as it is, markers and all.
    void names_with_markers_data() {
        // %1 and %2 are QString::arg markers; the expected lines keep them literally, so a log
        // line built by a later arg() over the name would not match.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("line_start");
        QTest::newRow("raw image") << "fw%2.bin" << counting(3000, 5) << "info"
                                   << "Loaded firmware fw%2.bin, 2 parts";
        // 16 bytes in one data record make a single part.
        QTest::newRow("HEX image") << "a%1%2.hex" << hex_data(0x0000, counting(16)) + "\n" + hex_eof() + "\n"
                                   << "info"
                                   << "Loaded firmware a%1%2.hex, 1 parts";
        // A parse failure logs a warning holding the name twice, then the failing line number.
        QTest::newRow("bad HEX checksum") << "fw%1%2.hex" << QByteArray(":0100000001FF\n") << "warning"
                                          << "Failed to parse firmware file fw%1%2.hex: fw%1%2.hex line 1: ";
    }
    void names_with_markers() {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, level);
        QFETCH(QString, line_start);
        WindowRig rig;
        rig.open();
        rig.pick(rig.file(name, content));
        const QStringList logged = rig.window_log(level);
        // On failure every logged line is printed, joined by '|', to show what was written
        // instead.
        QVERIFY2(std::any_of(logged.begin(), logged.end(), [&](const QString& l) { return l.startsWith(line_start); }),
                 qPrintable(logged.join('|')));
    }

    // Each row gives the typed address, the image size in 2048-byte parts, and the expected
    // outcome.
    void addresses_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("parts");
        QTest::addColumn<QString>("outcome"); // info line, "Invalid Address", or "error output"
        const QString info = QStringLiteral("Start FW update to Flash Address(0x):");
        QTest::newRow("0x prefix") << "0x8000" << 1 << info + "0x8000 0x00008000";
        QTest::newRow("0X prefix") << "0X8000" << 1 << info + "0X8000 0x00008000";
        QTest::newRow("no prefix, blanks around") << " \t8000  " << 1 << info + "8000 0x00008000";
        // Lower-case digits are accepted; the logged value is upper case and padded to eight
        // digits.
        QTest::newRow("lower-case digits") << "0xabcdef" << 1 << info + "0xabcdef 0x00ABCDEF";
        // Two parts are 0x1000 bytes: 0xFFFFF000 + 0x1000 - 1 = 0xFFFFFFFF, the last address that
        // fits.
        QTest::newRow("last part ends at 0xFFFFFFFF") << "FFFFF000" << 2 << info + "FFFFF000 0xFFFFF000";
        // One past 0xFFFFFFFF is refused with a box, not treated as a parse error.
        QTest::newRow("at 2^32") << "0x100000000" << 1 << "Invalid Address";
        // Twenty-one hex digits, more than a 64-bit value holds, still give the range box.
        QTest::newRow("beyond 64 bits") << "0x1" + QString(20, QLatin1Char('0')) << 1 << "Invalid Address";
        // 0xFFFFF800 + 0x1000 - 1 = 0x1000007FF, past 32 bits, so the second part would not fit.
        QTest::newRow("last part passes 0xFFFFFFFF") << "0xFFFFF800" << 2 << "Invalid Address";
        // These rows are refused with no box and no info line, only error output.
        QTest::newRow("empty") << "" << 1 << "error output";
        QTest::newRow("prefix alone") << "0x" << 1 << "error output";
        QTest::newRow("not hexadecimal") << "0x80g0" << 1 << "error output";
        QTest::newRow("signed") << "-8000" << 1 << "error output";
    }
    // A valid address starts the job and must finish; every refused address leaves no log line, no
    // job, the button enabled and nothing sent.
    void addresses() {
        QFETCH(QString, typed);
        QFETCH(int, parts);
        QFETCH(QString, outcome);
        WindowRig rig;
        rig.open();
        rig.pick(rig.file(QStringLiteral("app.bin"), counting(parts * 2048)));
        rig.logs.clear();
        rig.update(typed);
        const QStringList info = rig.window_log(QStringLiteral("info"));
        // The first info line is the start line, showing the typed text and then the parsed value.
        if (outcome.startsWith(QStringLiteral("Start FW"))) {
            QCOMPARE(info.value(0), outcome);
            QVERIFY(rig.win->job_running());
            QVERIFY(rig.wait_end());
            QVERIFY(rig.window_log(QStringLiteral("info")).contains(kDone));
            return;
        }
        if (outcome == QStringLiteral("Invalid Address")) {
            QCOMPARE(rig.box_titles(), QStringList{"Invalid Address"});
            QCOMPARE(rig.boxes.shown[0].text, QStringLiteral("Start address out of range."));
        } else {
            QVERIFY(rig.boxes.shown.isEmpty());
        }
        QVERIFY(info.isEmpty());
        QVERIFY(!rig.win->job_running());
        QVERIFY(rig.win->btn_update->isEnabled());
        // Wait a moment so that anything sent late would reach the module before the check.
        settle(150);
        QCOMPARE(rig.after_loader(), QByteArray());
    }

    // A form that cannot be used: the window is not made, and the error says why.
    void form_errors_data() {
        // Each row gives the form's bytes and the error the constructor must throw.
        QTest::addColumn<QByteArray>("form"); // null: no file at all
        QTest::addColumn<QString>("error");   // %1: the form's path; a text ending in "..." is a start
        // A form with btn_browse, lineE_path, lineE_startAddr and progress_update, but no
        // btn_update.
        const QByteArray four_of_five =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ui version=\"4.0\"><widget class=\"QWidget\" name=\"F\">"
            "<layout class=\"QVBoxLayout\" name=\"l\">"
            "<item><widget class=\"QPushButton\" name=\"btn_browse\"/></item>"
            "<item><widget class=\"QLineEdit\" name=\"lineE_path\"/></item>"
            "<item><widget class=\"QLineEdit\" name=\"lineE_startAddr\"/></item>"
            "<item><widget class=\"QProgressBar\" name=\"progress_update\"/></item>"
            "</layout></widget></ui>\n";
        // No file: the message starts with this text and ends with the form's path in brackets.
        QTest::newRow("no file") << QByteArray() << "Open UI failed: ...";
        QTest::newRow("not a form") << QByteArray("<<<") << "Load UI failed";
        QTest::newRow("empty file") << QByteArray("") << "Load UI failed";
        QTest::newRow("without btn_update") << four_of_five << "flashLoader: widget not found in form: btn_update";
    }
    // HALVIX_UI_DIR points the constructor at a temporary folder for the form; it is set before
    // construction and set back afterwards.
    void form_errors() {
        QFETCH(QByteArray, form);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QByteArray previous = qgetenv("HALVIX_UI_DIR");
        qputenv("HALVIX_UI_DIR", QFile::encodeName(dir.path()));
        const QString path = dir.filePath(QStringLiteral("flashLoader.ui"));
        // QByteArray() is null and leaves the folder empty; QByteArray("") is not null and writes
        // an empty file.
        if (!form.isNull())
            QVERIFY(write_file(dir, QStringLiteral("flashLoader.ui"), form) == path);
        // Kept if the constructor does not throw, so the comparison shows that instead of an empty
        // text.
        QString got = QStringLiteral("<constructed>");
        try {
            FlashLoader win;
        } catch (const std::exception& e) {
            got = QString::fromUtf8(e.what());
        }
        qputenv("HALVIX_UI_DIR", previous);
        // Rows ending in "..." are checked by their start and by the path at the end.
        if (error.endsWith(QLatin1String("..."))) {
            QVERIFY2(got.startsWith(error.chopped(3)), qPrintable(got));
            QVERIFY2(got.endsWith(QStringLiteral(" (") + path + QLatin1Char(')')), qPrintable(got));
        } else {
            QCOMPARE(got, error);
        }
    }

    // Refusals that come before the address is read.
    void update_refusals() {
        // A bare window, not opened by the core, so it has no core and no host.
        testsupport::TempCwd cwd;
        testsupport::Boxes boxes;
        testsupport::LogCapture logs;
        FlashLoader win;
        // No file chosen yet: refused before anything else is checked.
        win.btn_update->click();
        QCOMPARE(boxes.shown.size(), 1);
        QCOMPARE(boxes.shown[0].title, QStringLiteral("No File"));
        QCOMPARE(boxes.shown[0].text, QStringLiteral("Please select a firmware file first."));

        dodaz::seams::Handlers saved = dodaz::seams::handlers();
        // A one-byte file; the browse handler is replaced only for this one click and then
        // restored.
        const QString path = cwd.write(QStringLiteral("a.bin"), "x");
        dodaz::seams::handlers().open_file = [&](QWidget*, const QString&, const QString&, const QString&) {
            return path;
        };
        win.btn_browse->click();
        dodaz::seams::handlers().open_file = saved.open_file;
        // An image is loaded, but with no core behind the window the update is refused.
        win.btn_update->click();
        QCOMPARE(boxes.shown.size(), 2);
        QCOMPARE(boxes.shown[1].title, QStringLiteral("Error"));
        QCOMPARE(boxes.shown[1].text, QStringLiteral("ConsoleHub core not found."));

        // Closed without a host: a warning, nothing sent.
        win.ui->show();
        // Closing with no host sends nothing and only logs a warning.
        win.ui->close();
        QVERIFY(!win.ui->isVisible());
        QVERIFY(logs.texts(QStringLiteral("flashLoader"), QStringLiteral("warning"))
                    .contains(QStringLiteral("Host is not connected or initialized.")));
    }

    // The main window goes while an update runs: no crash, the job thread
    // stopped and gone, and quickly (the step in flight does not wait out
    // its time-out).
    void main_window_destroyed_during_an_update() {
        WindowRig rig;
        rig.open();
        // Forty blocks, so the update is still running when the main window goes.
        rig.pick(rig.file(QStringLiteral("app.bin"), counting(40 * 2048)));
        rig.update(QStringLiteral("0"));
        QVERIFY(wait_for([&] { return rig.win->progress_update->value() > 5; }));
        // QPointer becomes null when the thread object is deleted, so the check below works
        // without touching a deleted object.
        QPointer<QThread> job = rig.win->job_thread();
        QVERIFY(job && job->isRunning());
        QElapsedTimer t;
        t.start();
        // The hub's form is deleted first, then the hub itself.
        delete rig.hub->ui.data();
        rig.hub.reset();
        // The job thread is already deleted once the hub's reset returns.
        QVERIFY(job.isNull());
        QVERIFY2(t.elapsed() < 2500, qPrintable(QString::number(t.elapsed())));
        // Lets any events queued by the teardown run, so a crash in them would still fail this
        // test.
        settle(200);
    }
};

QTEST_MAIN(TestFlashWindow)
#include "test_flash_window.moc"
