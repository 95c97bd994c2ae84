// The FFT file analyzer's frame CSV: which frame is saved, its columns and
// rows, the file's name and place, and the boxes and log lines of a save.
#include "spectralab_fixture.h"
#include "tests/support/time_scale.h"

#include <QFile>
#include <QTest>

using spectest::Fixture;

namespace {

// Frame numbers in every capture start here, and saved names carry this number plus the frame
// index: frame 1 is saved as *_frame_1201.csv.
constexpr std::uint32_t kFirstNumber = 1200;

// 2 chirps x 2 antennas of 4 bins: bin k of chirp c, antenna a is
// (10c + a, -k) in frame 0, plus the frame index on the real part.
std::complex<int> bins(int i, int c, int a, int k) {
    // Chirp and antenna arrive counted from 1 here. Frame 1, chirp 1, antenna 1, bin 0 is (12, 0),
    // and frame 1, chirp 2, antenna 2, bin 3 is (23, -3), with magnitude √538 ≈ 23.1948.
    return {10 * c + a + i, -k};
}

// 2 chirps × 2 antennas × 4 bins gives 16 words per frame. The returned path is empty if the write
// failed.
QString capture(const Fixture& f, const QString& name, int count = 50) {
    return f.write_capture(name, spectest::frames(count, kFirstNumber, 4, bins));
}

// An unopenable file gives an empty list, so a missing CSV fails the size checks. The empty piece
// after a final newline is dropped so the count equals the written lines.
QStringList read_lines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The Raw_Frame_Hex cell expected for a word: the packed word as eight uppercase hex digits,
// zero-padded.
QString hex(std::int16_t re, std::int16_t im) {
    return QStringLiteral("%1").arg(testsupport::fifo_word(re, im), 8, 16, QLatin1Char('0')).toUpper();
}

} // namespace

class TestSpectraLabCsv : public QObject {
    Q_OBJECT
private slots:
    // The capture always holds 16 words per frame in chirp, antenna, bin order; the chirp and
    // antenna fields only change how a Run splits them. With 1x1, word 1 is (12, -1), magnitude
    // √145 ≈ 12.0416.
    void table_layout_data() {
        QTest::addColumn<int>("chirps");
        QTest::addColumn<int>("ants");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QStringList>("rows"); // the first rows, then the last
        // One spectrum of 16 bins: the whole frame read as chirp 1, antenna 1.
        QTest::newRow("1x1") << 1 << 1 << "Sample_Idx,Raw_Frame_Hex,chirp1_ant1_Real,chirp1_ant1_Imag,chirp1_ant1_Mag"
                             << QStringList{"0," + hex(12, 0) + ",12,0,12",
                                            "1," + hex(12, -1) + ",12,-1,12.041594578792296",
                                            "15," + hex(23, -3) + ",23,-3,23.194827009486403"};
        // Four spectra of 4 bins fill rows 0..3 only. Rows 4..15 keep the index and raw word, and
        // their twelve spectrum cells are empty.
        QTest::newRow("2x2") << 2 << 2
                             << "Sample_Idx,Raw_Frame_Hex,chirp1_ant1_Real,chirp1_ant1_Imag,chirp1_ant1_Mag,"
                                "chirp1_ant2_Real,chirp1_ant2_Imag,chirp1_ant2_Mag,chirp2_ant1_Real,chirp2_ant1_Imag,"
                                "chirp2_ant1_Mag,chirp2_ant2_Real,chirp2_ant2_Imag,chirp2_ant2_Mag"
                             << QStringList{"0," + hex(12, 0) + ",12,0,12,13,0,13,22,0,22,23,0,23",
                                            "3," + hex(12, -3) +
                                                ",12,-3,12.36931687685298,13,-3,13.341664064126334,22,-3,"
                                                "22.20360331117452,23,-3,23.194827009486403",
                                            "15," + hex(23, -3) + ",,,,,,,,,,,,"};
        // Two chirps of one antenna read from the same 16 words: 8 bins each.
        QTest::newRow("2x1") << 2 << 1
                             << "Sample_Idx,Raw_Frame_Hex,chirp1_ant1_Real,chirp1_ant1_Imag,chirp1_ant1_Mag,"
                                "chirp2_ant1_Real,chirp2_ant1_Imag,chirp2_ant1_Mag"
                             << QStringList{"0," + hex(12, 0) + ",12,0,12,22,0,22", "15," + hex(23, -3) + ",,,,,,"};
    }
    // Stepping frame 1 and saving writes run3_frame_1201.csv beside the capture. Each expected row
    // is found by its Sample_Idx, plus one for the header.
    void table_layout() {
        QFETCH(int, chirps);
        QFETCH(int, ants);
        QFETCH(QString, header);
        QFETCH(QStringList, rows);
        Fixture f;
        const QString path = capture(f, QStringLiteral("run3.dat"));
        f.fields(QString::number(chirps), QString::number(ants), QStringLiteral("1"));
        f.step(path, QStringLiteral("1"));
        f.w->_on_save_clicked();
        const QString out = QDir(f.cwd.path()).filePath(QStringLiteral("run3_frame_1201.csv"));
        const QStringList lines = read_lines(out);
        QCOMPARE(lines.size(), 17); // the header and one row per raw word
        QCOMPARE(lines.first(), header);
        for (const QString& r : rows) {
            const int idx = r.section(QLatin1Char(','), 0, 0).toInt();
            QCOMPARE(lines.at(idx + 1), r);
        }
    }

    // The first step after a pick draws frame 1; Save writes frame 1.
    void save_after_the_first_step() {
        // The capture sits in cap/, and the CSV is written there too. The log line names the full
        // path while the box shows only the file name.
        Fixture f;
        const QString path = capture(f, QStringLiteral("cap/run3.dat"));
        f.fields(QStringLiteral("2"), QStringLiteral("2"), QStringLiteral("1"));
        f.step(path, QStringLiteral("1"));
        f.log.clear();
        f.w->_on_save_clicked();
        const QString out = QDir(f.cwd.path()).filePath(QStringLiteral("cap/run3_frame_1201.csv"));
        QCOMPARE(f.logs(QStringLiteral("info")), (QStringList{QStringLiteral("Saving data for Frame 1..."),
                                                              QStringLiteral("Saved successfully: ") + out}));
        QCOMPARE(f.boxes.shown.size(), 1);
        const auto& box = f.boxes.shown.first();
        QCOMPARE(box.icon, QMessageBox::Information);
        QCOMPARE(box.title, QStringLiteral("Saved"));
        QCOMPARE(box.text, QStringLiteral("File saved:\nrun3_frame_1201.csv"));
        QCOMPARE(box.format, Qt::PlainText);
        QCOMPARE(box.parent, f.w->ui);
        QVERIFY(QFileInfo::exists(out));

        // A second save replaces the file with the same table.
        const QStringList first = read_lines(out);
        f.w->_on_save_clicked();
        QCOMPARE(read_lines(out), first);
        QCOMPARE(QDir(QFileInfo(out).path()).entryList({QStringLiteral("*.csv")}, QDir::Files).size(), 1);
        // Drawing frame 1 moved the index to 2 and the saves left it there. So the saved frame is
        // the one before current_frame_idx.
        QCOMPARE(f.w->current_frame_idx, 2); // the player is not touched
    }

    // Traced by the index-minus-one rule: next 50 wraps in a 50-frame capture, draws frame 0, and
    // saves 0. With guard "x" the Run took index 7 but drew nothing, so frame 6 is saved.
    void which_frame_is_saved_data() {
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("guard");
        QTest::addColumn<int>("frame");
        QTest::newRow("after wrapping at the end") << "50"
                                                   << "0" << 0;
        QTest::newRow("after step 7") << "7"
                                      << "0" << 7;
        // A Run that stopped at the last field had already taken the index.
        QTest::newRow("index taken, nothing drawn") << "7"
                                                    << "x" << 6;
    }
    void which_frame_is_saved() {
        QFETCH(QString, next);
        QFETCH(QString, guard);
        QFETCH(int, frame);
        Fixture f;
        f.fields(QStringLiteral("2"), QStringLiteral("2"), next, QStringLiteral("0"), guard);
        f.step(capture(f, QStringLiteral("a.b.fifo")), next);
        f.w->_on_save_clicked();
        QVERIFY(f.log.contains(QStringLiteral("Saving data for Frame %1...").arg(frame)));
        const QString name = QStringLiteral("a.b_frame_%1.csv").arg(kFirstNumber + frame);
        QVERIFY2(QFileInfo::exists(QDir(f.cwd.path()).filePath(name)), qPrintable(name));
        QCOMPARE(read_lines(QDir(f.cwd.path()).filePath(name)).value(1).section(QLatin1Char(','), 2, 2),
                 QString::number(11 + frame));
    }

    // A load whose Run stopped before the next-frame field leaves index 0: frame 0.
    void right_after_a_stopped_load() {
        Fixture f;
        f.fields(QStringLiteral("2"), QStringLiteral("x"), QStringLiteral("9"));
        // The antenna field "x" stops the Run before the next-frame field, so the index stays 0
        // and Save writes frame 0 (1200), not frame -1.
        f.step(capture(f, QStringLiteral("c.dat")), QStringLiteral("9"));
        QVERIFY(f.log.contains(QStringLiteral("Invalid Parameter Input")));
        f.w->_on_save_clicked();
        QVERIFY(QFileInfo::exists(QDir(f.cwd.path()).filePath(QStringLiteral("c_frame_1200.csv"))));
    }

    // A path typed in the field is not a load, so the first Save does nothing.
    void nothing_loaded_saves_nothing() {
        Fixture f;
        f.w->lineE_path->setText(capture(f, QStringLiteral("c.dat")));
        f.w->_on_save_clicked();
        // After a pick, too.
        f.step(f.w->lineE_path->text(), QStringLiteral("1"));
        // The open-file handler is swapped to return an empty path, as a cancelled pick would,
        // then restored so later tests see the normal handlers. The test then expects Save to do
        // nothing although a frame had been stepped.
        dodaz::seams::Handlers saved = dodaz::seams::handlers();
        dodaz::seams::handlers().open_file = [](QWidget*, const QString&, const QString&, const QString&) {
            return QString();
        };
        f.w->_browse_menu();
        dodaz::seams::handlers() = saved;
        f.log.clear();
        f.w->_on_save_clicked();
        QVERIFY(f.logs().isEmpty());
        QVERIFY(f.boxes.shown.isEmpty());
        QCOMPARE(QDir(f.cwd.path()).entryList({QStringLiteral("*.csv")}, QDir::Files), QStringList());
    }

    // The file goes beside the capture that was loaded, whatever the path
    // field says by then.
    void named_after_the_loaded_capture() {
        Fixture f;
        // Stepping frame 2 gives the name run_frame_1202.csv.
        f.step(capture(f, QStringLiteral("first/run.dat")), QStringLiteral("2"));
        QDir(f.cwd.path()).mkpath(QStringLiteral("other"));
        f.w->lineE_path->setText(QDir(f.cwd.path()).filePath(QStringLiteral("other/edited.dat")));
        f.w->_on_save_clicked();
        QVERIFY(QFileInfo::exists(QDir(f.cwd.path()).filePath(QStringLiteral("first/run_frame_1202.csv"))));
        QCOMPARE(QDir(QDir(f.cwd.path()).filePath(QStringLiteral("other"))).entryList(QDir::Files), QStringList());
    }

    // kind selects how the save is made to fail in failures(). error is a piece the logged message
    // must contain, not the whole message.
    void failures_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("error");
        QTest::newRow("index past the end") << 0 << "frame 59 is not in the capture (50 frames)";
        QTest::newRow("folder gone") << 1 << "run_frame_1201.csv";
        QTest::newRow("name taken by a folder") << 2 << "run_frame_1201.csv";
        QTest::newRow("parser refuses") << 3 << "exceed the frame";
    }
    // Each failure still logs the "Saving data" info line first, then exactly one error. The box
    // text drops the 13-character "Save failed: " prefix and puts "Failed to save csv:\n" in its
    // place.
    void failures() {
        QFETCH(int, kind);
        QFETCH(QString, error);
        Fixture f;
        const QString path = capture(f, QStringLiteral("d/run.dat"));
        f.step(path, QStringLiteral("1"));
        switch (kind) {
        // The Run takes next index 60 and then stops at the remove-DC field "x". Save asks for
        // frame 59 of 50, which fails.
        case 0: // an index past the end taken by a Run that then stopped
            f.fields(QStringLiteral("2"), QStringLiteral("2"), QStringLiteral("60"), QStringLiteral("x"));
            f.w->_on_run_clicked();
            break;
        case 1:
            QVERIFY(QDir(QDir(f.cwd.path()).filePath(QStringLiteral("d"))).removeRecursively());
            break;
        case 2:
            QVERIFY(QDir(f.cwd.path()).mkpath(QStringLiteral("d/run_frame_1201.csv")));
            break;
        default:
            // Set on the window directly, bypassing the fields, so the parser is asked for more
            // chirps than a frame holds.
            f.w->chirpNum = 1000;
        }
        f.log.clear();
        f.w->_on_save_clicked();
        const QStringList errors = f.logs(QStringLiteral("error"));
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().startsWith(QStringLiteral("Save failed: ")) && errors.first().contains(error),
                 qPrintable(errors.first()));
        QVERIFY(f.logs(QStringLiteral("info")).first().startsWith(QStringLiteral("Saving data for Frame ")));
        QCOMPARE(f.boxes.shown.size(), 1);
        const auto& box = f.boxes.shown.first();
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.title, QStringLiteral("Error"));
        QCOMPARE(box.text, QStringLiteral("Failed to save csv:\n") + errors.first().mid(13));
        QCOMPARE(box.format, Qt::PlainText);
    }

    // While auto play runs Save only warns; play goes on while the box is open.
    void save_during_auto_play() {
        // This test builds its own window instead of Fixture so its boxes come from NestedBoxes.
        // Those boxes let the player's timer keep ticking while a box is shown.
        testsupport::TempCwd cwd;
        testsupport::LogCapture log;
        SpectraLab w;
        testsupport::NestedBoxes boxes(350);
        const QString path = cwd.path() + QStringLiteral("/p.dat");
        QVERIFY(testsupport::write_fifo_capture(
            path, testsupport::fifo_capture_lines(spectest::frames(50, kFirstNumber, 4, bins))));
        w.lineE_path->setText(path);
        w.chk_frameByFrame->setChecked(false);
        w.lineE_nextFrameIdx->setText(QStringLiteral("0"));
        w._on_run_clicked();
        // The first auto-play tick must arrive before Save is pressed; the timeout is scaled by
        // the time-scale helper.
        QTRY_VERIFY_WITH_TIMEOUT(w.current_frame_idx > 0, testsupport::scaled_ms(3000));
        const std::int64_t before = w.current_frame_idx;
        w._on_save_clicked();
        QVERIFY(w.current_frame_idx >= before + 2); // ticks ran inside the box
        QVERIFY(w.play_timer->isActive());
        QCOMPARE(boxes.shown.size(), 1);
        QCOMPARE(boxes.shown.first().icon, QMessageBox::Warning);
        QCOMPARE(boxes.shown.first().title, QStringLiteral("Warning"));
        QCOMPARE(boxes.shown.first().text, QStringLiteral("Please pause or stop playback first."));
        // No "Saving", "Saved" or "Save failed" line may appear, since all three contain "Sav".
        QVERIFY(log.texts(QStringLiteral("spectraLab")).filter(QStringLiteral("Sav")).isEmpty());
        QCOMPARE(QDir(cwd.path()).entryList({QStringLiteral("*.csv")}, QDir::Files), QStringList());
        w._on_run_clicked(); // pause
    }
};

// Widgets are built, so a full application is needed.
QTEST_MAIN(TestSpectraLabCsv)
#include "test_spectralab_csv.moc"
