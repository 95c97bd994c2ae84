// The FFT file analyzer's player: picking a capture, loading it, Run in step
// mode and in auto play with the 100 ms timer, pausing, and what bad fields,
// bad captures and failing frames do.
#include "spectralab_fixture.h"
#include "tests/support/time_scale.h"

#include <QTest>

using spectest::Fixture;

namespace {

constexpr int kFrames = 50;
constexpr std::uint32_t kFirstNumber = 0x4000;

// Writes the shared test capture of kFrames frames of 64 bins, built with spectest::moving_peak,
// under the given name and returns its path; the tests pass that path to lineE_path or to f.step.
QString capture50(const Fixture& f, const QString& name = QStringLiteral("cap50.dat")) {
    return f.write_capture(name, spectest::frames(kFrames, kFirstNumber, 64, spectest::moving_peak));
}

// Answers the file picker with `answer` (empty: cancelled), recording the call.
struct Picker {
    // Copied before the constructor body swaps in open_file, so the destructor can put every
    // handler back, not only the picker.
    dodaz::seams::Handlers saved = dodaz::seams::handlers();
    // Stays empty when the picker is never asked, so value(i) then gives an empty string.
    QStringList asked; // title, start folder, filter
    explicit Picker(const QString& answer) {
        // The handler captures this, so every call writes into this Picker's asked and returns the
        // fixed answer; the Picker has to outlive any _browse_menu call that may reach it.
        dodaz::seams::handlers().open_file = [this, answer](QWidget*, const QString& t, const QString& d,
                                                            const QString& flt) {
            asked = {t, d, flt};
            return answer;
        };
    }
    // Restores the whole handler table, which undoes the open_file override for the tests that
    // follow.
    ~Picker() { dodaz::seams::handlers() = saved; }
};

// The frame indices of the "C1-Ant1" lines logged, in order.
QList<int> drawn_frames(const Fixture& f) {
    // Each drawn frame logs exactly one C1-Ant1 SNR line, so filtering on it yields one entry per
    // frame, in drawing order.
    QList<int> out;
    for (const QString& l : f.snr_lines().filter(QStringLiteral("] C1-Ant1 SNR: ")))
        out.append(l.mid(7, l.indexOf(QLatin1Char(']')) - 7).toInt());
    return out;
}

// Inclusive on both ends; from greater than to gives an empty list, e.g. range_list(1, 49) has 49
// entries.
QList<int> range_list(int from, int to) {
    QList<int> out;
    for (int i = from; i <= to; ++i)
        out.append(i);
    return out;
}

} // namespace

class TestSpectraLabPlayer : public QObject {
    Q_OBJECT
private slots:
    // Loads a capture and steps it with chirps and antennas at 1 first, so the pick has real state
    // to undo; then a chosen file and a cancelled picker must both clear the capture and put the
    // counts back to 2.
    void pick_resets_the_player() {
        Fixture f;
        const QString path = capture50(f);
        f.step(path, QStringLiteral("5"));
        f.fields(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("9"));
        f.w->_on_run_clicked();
        QVERIFY(f.w->fifo_dict);
        QCOMPARE(f.w->chirpNum, 1);

        for (const QString& answer : {path, QString()}) { // chosen, then cancelled
            // Forced to 1 before each pick so the check at 448 shows the pick itself restored 2,
            // while the field texts stay at "1".
            f.w->chirpNum = 1;
            f.w->antNum = 1;
            Picker picker(answer);
            f.w->_browse_menu();
            QCOMPARE(picker.asked.value(0), QStringLiteral("Select Parse File"));
            QCOMPARE(picker.asked.value(2), QStringLiteral("dat/fifo (*.dat *.fifo);;All files (*)"));
            QVERIFY(!f.w->fifo_dict);
            QCOMPARE(f.w->current_frame_idx, 0);
            QCOMPARE(f.w->total_frames, 0);
            QCOMPARE(f.w->chirpNum, 2);
            QCOMPARE(f.w->antNum, 2);
            QCOMPARE(f.w->lab_currentFrameIdx->text(), QStringLiteral("Current Frame=0"));
            QCOMPARE(f.w->lineE_nextFrameIdx->text(), QStringLiteral("1"));
            QCOMPARE(f.w->lab_totalFrame->text(), QStringLiteral("Total Frame=0"));
            // The cancelled round still shows the earlier path, because a cancel leaves the path
            // field as it was.
            QCOMPARE(f.w->lineE_path->text(), path);
            QCOMPARE(f.w->lineE_chirpNum->text(), QStringLiteral("1")); // other fields keep their texts
        }
        // The picker opens where the last choice was.
        Picker again(QString{});
        f.w->_browse_menu();
        // The capture was written into f.cwd, so the second picker's start folder is the folder of
        // the file chosen before.
        QCOMPARE(again.asked.value(1), f.cwd.path());
        // A pick clears the capture but leaves the points drawn before it on the charts.
        QVERIFY(f.w->series_chirp1Ant1_mag->count() > 0); // the charts stay as they were
    }

    // After a pick the field holds 1, so the first Run plays frame 1.
    void first_step_after_a_pick() {
        // Spaces around " 2" and "2 " must be trimmed and accepted; the next-frame field keeps the
        // "1" the pick wrote into it.
        Fixture f;
        const QString path = capture50(f);
        Picker picker(path);
        f.w->_browse_menu();
        f.fields(QStringLiteral(" 2"), QStringLiteral("2 "), f.w->lineE_nextFrameIdx->text());
        f.w->chk_frameByFrame->setChecked(true);
        f.w->_on_run_clicked();
        const QStringList info = f.logs(QStringLiteral("info"));
        // The log order shows the load happens inside the first Run, before the step of frame 1.
        QCOMPARE(info.mid(0, 3),
                 (QStringList{QStringLiteral("Loading file: ") + path, QStringLiteral("Loaded. Total Frames = 50"),
                              QStringLiteral("Processing Step Frame: 1")}));
        QCOMPARE(drawn_frames(f), QList<int>{1});
        QCOMPARE(f.w->lineE_nextFrameIdx->text(), QStringLiteral("2"));
        // After a step, current_frame_idx and the field point at the next frame, while the label
        // names the frame just drawn.
        QCOMPARE(f.w->current_frame_idx, 2);
        QCOMPARE(f.w->lab_currentFrameIdx->text(), QStringLiteral("Current Frame=1"));
        QCOMPARE(f.w->lab_totalFrame->text(), QStringLiteral("Total Frame=50"));
        QVERIFY(f.logs(QStringLiteral("error")).isEmpty());

        // The next presses go on from the field, without loading again.
        f.w->_on_run_clicked();
        // Two more presses draw 2 and 3 from the loaded capture; the load message appears only
        // once.
        f.w->_on_run_clicked();
        QCOMPARE(drawn_frames(f), (QList<int>{1, 2, 3}));
        QCOMPARE(f.log.count(QStringLiteral("Loaded. Total Frames = 50")), 1);
        QCOMPARE(f.w->lineE_nextFrameIdx->text(), QStringLiteral("4"));
    }

    void step_wraps_at_the_end() {
        Fixture f;
        // Asking for frame 50 of a 50-frame capture is one past index 49, so the step wraps: it
        // logs the reset and then draws frame 0.
        f.step(capture50(f), QStringLiteral("50"));
        const QStringList info = f.logs(QStringLiteral("info"));
        const qsizetype at = info.indexOf(QStringLiteral("End of frames. Resetting to 0."));
        QVERIFY(at > 0);
        QCOMPARE(info.value(at + 1), QStringLiteral("Processing Step Frame: 0"));
        QCOMPARE(drawn_frames(f), QList<int>{0});
        QCOMPARE(f.w->lineE_nextFrameIdx->text(), QStringLiteral("1"));
        QCOMPARE(f.w->lab_currentFrameIdx->text(), QStringLiteral("Current Frame=0"));
    }

    // Starting auto play only arms the 100 ms timer; frames are drawn by the ticks, from the
    // field's frame 1 up to 49, and then play finishes with the field at 50.
    void auto_play_runs_to_the_end_and_starts_again() {
        Fixture f;
        const QString path = capture50(f);
        f.w->lineE_path->setText(path);
        f.w->chk_frameByFrame->setChecked(false);
        f.w->lineE_nextFrameIdx->setText(QStringLiteral("1"));
        f.w->_on_run_clicked();
        QVERIFY(f.w->play_timer->isActive());
        QCOMPARE(f.w->play_timer->interval(), 100);
        QCOMPARE(f.logs(QStringLiteral("info")).last(), QStringLiteral("Starting Auto Play..."));
        QVERIFY(drawn_frames(f).isEmpty()); // the first tick draws the first frame

        // 49 ticks of 100 ms need about 4.9 s; the wider scaled timeout allows for slow machines.
        QTRY_VERIFY_WITH_TIMEOUT(f.log.contains(QStringLiteral("Finished Auto Play.")), testsupport::scaled_ms(15000));
        QVERIFY(!f.w->play_timer->isActive());
        QCOMPARE(drawn_frames(f), range_list(1, 49));
        QCOMPARE(f.logs(QStringLiteral("info")).last(), QStringLiteral("Finished Auto Play."));
        QCOMPARE(f.w->lineE_nextFrameIdx->text(), QStringLiteral("50"));
        QCOMPARE(f.w->lab_currentFrameIdx->text(), QStringLiteral("Current Frame=49"));

        // The next Run starts again at 0; a Run during play pauses.
        f.log.clear();
        // The field holds 50, past the end, so this play begins again at frame 0, as the later
        // check of 0 .. n-1 confirms.
        f.w->_on_run_clicked();
        QCOMPARE(f.logs(QStringLiteral("info")), QStringList{QStringLiteral("Starting Auto Play...")});
        QTRY_VERIFY_WITH_TIMEOUT(drawn_frames(f).size() >= 2, testsupport::scaled_ms(5000));
        // Ticking the box does not change what a Run does while the timer is active: it pauses.
        f.w->chk_frameByFrame->setChecked(true); // pauses whatever the box says
        f.w->_on_run_clicked();
        QVERIFY(!f.w->play_timer->isActive());
        QCOMPARE(f.logs(QStringLiteral("info")).last(), QStringLiteral("Paused."));
        const QList<int> played = drawn_frames(f);
        QCOMPARE(played, range_list(0, int(played.size()) - 1));
        const QString field = f.w->lineE_nextFrameIdx->text();
        QCOMPARE(field, QString::number(played.size()));
        // 250 ms covers more than two timer intervals, so any frame drawn after the pause would
        // show up here.
        QTest::qWait(250);
        QCOMPARE(drawn_frames(f), played); // nothing more after the pause

        // With the step box ticked the next Run draws the one frame the field names.
        f.w->_on_run_clicked();
        // The field was left at the count played, so this step draws exactly the next frame after
        // the last one played.
        QCOMPARE(drawn_frames(f).last(), played.size());
        QVERIFY(!f.w->play_timer->isActive());
    }

    void fields_that_are_not_integers_data() {
        QTest::addColumn<int>("field"); // 0 chirps, 1 antennas, 2 next frame, 3 remove-DC, 4 guard cells
        QTest::addColumn<QString>("text");
        // Each row breaks exactly one field; "-1" and "0x2" are refused as well, not only
        // non-numbers.
        QTest::newRow("fraction") << 0 << "7.5";
        QTest::newRow("letter in antennas") << 1 << "a";
        QTest::newRow("empty next frame") << 2 << "";
        QTest::newRow("negative next frame") << 2 << "-1";
        QTest::newRow("blank remove-DC") << 3 << "  ";
        QTest::newRow("hex guard cells") << 4 << "0x2";
    }
    // Runs in both modes; remove-DC 11 and guard 12 are preset so the check can tell which fields
    // were read before the bad one.
    void fields_that_are_not_integers() {
        QFETCH(int, field);
        QFETCH(QString, text);
        for (bool step : {true, false}) {
            Fixture f;
            f.w->lineE_path->setText(capture50(f));
            f.w->chk_frameByFrame->setChecked(step);
            f.w->snr_removeDC = 11;
            f.w->snr_guardCells = 12;
            // The default texts are valid; " 7 " is trimmed to 7, which the taken list expects for
            // the next frame.
            QStringList texts = {QStringLiteral("1"), QStringLiteral("1"), QStringLiteral(" 7 "), QStringLiteral("3"),
                                 QStringLiteral("4")};
            texts[field] = text;
            f.fields(texts[0], texts[1], texts[2], texts[3], texts[4]);
            f.w->_on_run_clicked();
            QCOMPARE(f.logs(QStringLiteral("error")), QStringList{QStringLiteral("Invalid Parameter Input")});
            QVERIFY(f.snr_lines().isEmpty());
            QVERIFY(!f.w->play_timer->isActive());
            // The capture loads before the fields are checked, so total_frames is set even though
            // nothing is drawn.
            QCOMPARE(f.w->total_frames, 50); // the load came first
            // The fields before the bad one are taken, the rest keep their values.
            const QList<std::int64_t> now = {f.w->chirpNum, f.w->antNum, f.w->current_frame_idx, f.w->snr_removeDC,
                                             f.w->snr_guardCells};
            const QList<std::int64_t> taken = {1, 1, 7, 3, 4};
            // Chirps and antennas default to 2, the frame index to 0, and the last two fields keep
            // the presets.
            const QList<std::int64_t> before = {2, 2, 0, 11, 12};
            for (int i = 0; i < 5; ++i)
                QCOMPARE(now[i], i < field ? taken[i] : before[i]);
        }
    }

    // A path that is blank after trimming makes neither a step Run nor an auto-play Run log
    // anything or start the timer.
    void empty_path_does_nothing() {
        Fixture f;
        f.w->lineE_path->setText(QStringLiteral("   "));
        f.w->_on_run_clicked();
        f.w->chk_frameByFrame->setChecked(false);
        f.w->_on_run_clicked();
        QVERIFY(f.logs().isEmpty());
        QVERIFY(!f.w->play_timer->isActive());
    }

    void captures_that_do_not_load_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("error");
        // The missing-file message goes on past this prefix, so the check uses startsWith.
        QTest::newRow("missing") << "nothing.dat"
                                 << "Failed to load file: cannot read FIFO file ";
        QTest::newRow("no complete frame") << "bad.fifo"
                                           << "Failed to load file: Failed to parse FIFO data, or data is empty.";
    }
    void captures_that_do_not_load() {
        QFETCH(QString, name);
        QFETCH(QString, error);
        for (bool step : {true, false}) {
            // bad.fifo is written in every row, so the "missing" row still has a file in the
            // folder but names one that does not exist.
            Fixture f;
            auto fr = spectest::frames(2, 1, 16, spectest::moving_peak);
            // With one Short and one Long frame the file holds no complete frame, so the parse
            // fails.
            fr[0].fault = testsupport::FifoFault::Short;
            fr[1].fault = testsupport::FifoFault::Long;
            f.write_capture(QStringLiteral("bad.fifo"), fr);
            const QString path = QDir(f.cwd.path()).filePath(name);
            f.w->lineE_path->setText(path);
            f.w->chk_frameByFrame->setChecked(step);
            f.fields(QStringLiteral("2"), QStringLiteral("2"), QStringLiteral("0"));
            f.w->_on_run_clicked();
            const QStringList errors = f.logs(QStringLiteral("error"));
            QCOMPARE(errors.size(), 1);
            QVERIFY2(errors.first().startsWith(error), qPrintable(errors.first()));
            QVERIFY(!f.w->fifo_dict);
            QCOMPARE(f.logs(QStringLiteral("info")).first(), QStringLiteral("Loading file: ") + path);
            // In step mode the failed load leaves nothing to draw: one warning, no step message,
            // and the field stays at "0".
            if (step) {
                // Nothing to draw: said once, nothing drawn, the field untouched.
                QVERIFY(f.log.contains(QStringLiteral("No frame to draw."), QStringLiteral("warning")));
                QVERIFY(!f.logs().contains(QStringLiteral("Processing Step Frame: 0")));
                QCOMPARE(f.w->lineE_nextFrameIdx->text(), QStringLiteral("0"));
            } else {
                // Auto play still starts, and its ticks find no capture, so it finishes soon
                // after.
                QCOMPARE(f.logs(QStringLiteral("info")).last(), QStringLiteral("Starting Auto Play..."));
                QTRY_VERIFY_WITH_TIMEOUT(f.log.contains(QStringLiteral("Finished Auto Play.")),
                                         testsupport::scaled_ms(3000));
                QVERIFY(!f.w->play_timer->isActive());
            }
            QVERIFY(f.snr_lines().isEmpty());
            // The next Run tries the load again.
            f.w->_on_run_clicked();
            QCOMPARE(f.log.count(QStringLiteral("Loading file: ") + path), 2);
        }
    }

    // A path typed while a capture is loaded is not read until a pick.
    void loaded_capture_is_kept() {
        // After a step of frame 0 the capture stays loaded; a new path typed into the field is
        // ignored, and the next Run steps to frame 1 of the old capture with no second load.
        Fixture f;
        f.step(capture50(f), QStringLiteral("0"));
        f.w->lineE_path->setText(QDir(f.cwd.path()).filePath(QStringLiteral("other.dat")));
        f.w->_on_run_clicked();
        QCOMPARE(drawn_frames(f), (QList<int>{0, 1}));
        QCOMPARE(f.logs().filter(QStringLiteral("Loading file: ")).size(), 1);
    }

    // A cancelled pick during play clears the capture but leaves the timer running; the next tick
    // has nothing to draw and finishes, and the pick has already set the field back to "1".
    void pick_during_auto_play_ends_it_at_the_next_tick() {
        Fixture f;
        const QString path = capture50(f);
        f.w->lineE_path->setText(path);
        f.w->chk_frameByFrame->setChecked(false);
        f.w->lineE_nextFrameIdx->setText(QStringLiteral("0"));
        f.w->_on_run_clicked();
        QTRY_VERIFY_WITH_TIMEOUT(!drawn_frames(f).isEmpty(), testsupport::scaled_ms(3000));
        Picker picker(QString{});
        f.w->_browse_menu();
        QVERIFY(f.w->play_timer->isActive()); // the pick does not stop the timer
        QTRY_VERIFY_WITH_TIMEOUT(f.log.contains(QStringLiteral("Finished Auto Play.")), testsupport::scaled_ms(3000));
        QVERIFY(!f.w->play_timer->isActive());
        QCOMPARE(f.w->lineE_nextFrameIdx->text(), QStringLiteral("1"));
    }

    // A frame that cannot be drawn stops auto play at that frame, once.
    void drawing_failure_stops_auto_play() {
        Fixture f;
        f.w->lineE_path->setText(capture50(f));
        f.w->chk_frameByFrame->setChecked(false);
        // Play starts at 48, so frame 49 is the one that fails once chirpNum is raised.
        f.fields(QStringLiteral("2"), QStringLiteral("2"), QStringLiteral("48"));
        f.w->_on_run_clicked();
        QTRY_VERIFY_WITH_TIMEOUT(!drawn_frames(f).isEmpty(), testsupport::scaled_ms(3000));
        f.w->chirpNum = 1000; // more spectra than the frame holds: the parser refuses
        QTRY_VERIFY_WITH_TIMEOUT(!f.w->play_timer->isActive(), testsupport::scaled_ms(3000));
        // The wait of three ticks shows that no further errors or frames follow the stop.
        QTest::qWait(300);
        const QStringList errors = f.logs(QStringLiteral("error"));
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().startsWith(QStringLiteral("Auto Play stopped at frame 49: ")),
                 qPrintable(errors.first()));
        QCOMPARE(f.w->current_frame_idx, 49);
        // Index and field are left at the failing frame 49, not moved past it, and the finish
        // message never appears.
        QCOMPARE(f.w->lineE_nextFrameIdx->text(), QStringLiteral("49"));
        QVERIFY(!f.log.contains(QStringLiteral("Finished Auto Play.")));
    }

    // In step mode a failing frame leaves the index and the field where they were.
    void drawing_failure_in_step_mode() {
        Fixture f;
        f.w->lineE_path->setText(capture50(f));
        f.w->chk_frameByFrame->setChecked(true);
        // Chirps at 1000 make the parser refuse frame 4, so the step is logged but nothing is
        // drawn.
        f.fields(QStringLiteral("1000"), QStringLiteral("2"), QStringLiteral("4"));
        f.w->_on_run_clicked();
        QVERIFY(f.log.contains(QStringLiteral("Processing Step Frame: 4")));
        QCOMPARE(f.w->current_frame_idx, 4);
        QCOMPARE(f.w->lineE_nextFrameIdx->text(), QStringLiteral("4"));
        // The label still shows 0 because no frame was ever drawn.
        QCOMPARE(f.w->lab_currentFrameIdx->text(), QStringLiteral("Current Frame=0"));
    }

    // Closing the window hides it; auto play goes on to the end.
    void close_during_auto_play() {
        // Shown first so that closing is a real hide; play from 45 has to go on through 49 while
        // the window is hidden.
        Fixture f;
        f.w->ui->show();
        f.w->lineE_path->setText(capture50(f));
        f.w->chk_frameByFrame->setChecked(false);
        f.w->lineE_nextFrameIdx->setText(QStringLiteral("45"));
        f.w->_on_run_clicked();
        QTRY_VERIFY_WITH_TIMEOUT(!drawn_frames(f).isEmpty(), testsupport::scaled_ms(3000));
        QVERIFY(f.w->ui->close());
        QVERIFY(f.w->ui->isHidden());
        QVERIFY(f.w->play_timer->isActive());
        QTRY_VERIFY_WITH_TIMEOUT(f.log.contains(QStringLiteral("Finished Auto Play.")), testsupport::scaled_ms(3000));
        QCOMPARE(f.w->lab_currentFrameIdx->text(), QStringLiteral("Current Frame=49"));
    }
};

QTEST_MAIN(TestSpectraLabPlayer)
#include "test_spectralab_player.moc"
