// Nothing is lost by the offline path: the tree listing that the file tests
// compare with, firmware images read but never touched, and the FFT file
// analyzer's capture kept while its frame CSV appears only at its own name
// (beside the loaded capture), written whole or not at all.
#include "analyzers/spectraLab.h"
#include "firmware/firmwareImage.h"
#include "tests/chart/readonly_dir.h"
#include "tests/offline/file_size_limit.h"
#include "tests/offline/offline_inputs.h"
#include "tests/support/box_recorder.h"
#include "tests/support/hex_record.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_cwd.h"
#include "tests/support/time_scale.h"
#include "tests/support/tree_listing.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <functional>

using testsupport::diff_trees;
using testsupport::list_tree;

namespace {

// Builds one Intel HEX record through testsupport::hex_record_line and ends it with CRLF;
// checksum_skew is passed straight through, and the bad-checksum row gives 1 to get a record the
// parser must refuse.
QByteArray hex_record(int type, quint16 addr, const QByteArray& data, int checksum_skew = 0) {
    return testsupport::hex_record_line(type, addr, data, checksum_skew) + "\r\n";
}

// Byte i is i*7 cut to a char, so the pattern repeats every 256 bytes; for example, byte 37 holds
// 259 mod 256 = 3.
QByteArray counting(int n) {
    QByteArray out(n, '\0');
    for (int i = 0; i < n; ++i)
        out[i] = char(i * 7);
    return out;
}

// A window with a capture of `frames` frames loaded and frame 1 drawn.
struct Lab {
    // Members are built in declaration order, so the temporary working folder exists before the
    // capture is written and the window is made. They are destroyed in reverse, so the window goes
    // before the folder does.
    testsupport::TempCwd cwd;
    testsupport::LogCapture log;
    // Records each message box shown; the tests clear shown and then count it.
    testsupport::Boxes boxes;
    SpectraLab w;
    QString capture;
    // Writes the capture under the working folder, then runs one frame-by-frame step at index 1,
    // so frame 1 is drawn before any test begins.
    explicit Lab(const QString& name = QStringLiteral("rec/run.dat"), int frames = 6) {
        capture = QDir(cwd.path()).filePath(name);
        offlinetest::write_capture(capture, frames);
        w.lineE_path->setText(capture);
        w.chk_frameByFrame->setChecked(true);
        w.lineE_nextFrameIdx->setText(QStringLiteral("1"));
        w._on_run_clicked();
    }
    // write_capture numbers frames from 100, so index 1 is frame 101 and its table is named
    // run_frame_101.csv, in the capture's own folder.
    QString frame_csv() const { return QFileInfo(capture).dir().filePath(QStringLiteral("run_frame_101.csv")); }
};

} // namespace

class TestOfflineFiles : public QObject {
    Q_OBJECT

private slots:
    // The listing sees every kind of change a job could make.
    void listing_sees_changes_data() {
        // Each change code picks one case of the switch below, and expected is the exact text
        // describe() must return.
        QTest::addColumn<int>("change");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one byte changed") << 0 << "changed: a/x.bin";
        QTest::newRow("same size, other bytes") << 1 << "changed: a/x.bin";
        QTest::newRow("renamed") << 2 << "added: a/y.bin; removed: a/x.bin";
        QTest::newRow("empty folder added") << 3 << "added: a/new";
        QTest::newRow("hidden file added") << 4 << "added: .hidden";
        QTest::newRow("file made a folder") << 5 << "changed: a/x.bin";
        QTest::newRow("untouched") << 6 << "no change";
    }
    void listing_sees_changes() {
        QFETCH(int, change);
        QFETCH(QString, expected);
        QTemporaryDir tmp;
        const QDir d(tmp.path());
        const QString x = d.filePath(QStringLiteral("a/x.bin"));
        // The base file holds 10 bytes, so case 0 differs in size and case 1 differs only in
        // content.
        QVERIFY(offlinetest::write_bytes(x, "0123456789"));
        const auto before = list_tree(d.path());
        switch (change) {
        case 0:
            QVERIFY(offlinetest::write_bytes(x, "0123456789 "));
            break;
        case 1:
            // This has the same length, so the listing must compare bytes and not just sizes.
            QVERIFY(offlinetest::write_bytes(x, "9876543210"));
            break;
        case 2:
            // A rename is reported as an addition plus a removal, not as a move.
            QVERIFY(QFile::rename(x, d.filePath(QStringLiteral("a/y.bin"))));
            break;
        case 3:
            QVERIFY(d.mkpath(QStringLiteral("a/new")));
            break;
        case 4:
            // An empty dot-file must still appear, so the listing includes hidden and zero-length
            // entries.
            QVERIFY(offlinetest::write_bytes(d.filePath(QStringLiteral(".hidden")), ""));
            break;
        case 5:
            // A folder now sits at a path that held a file; it is reported as a change to that
            // path.
            QVERIFY(QFile::remove(x) && d.mkpath(QStringLiteral("a/x.bin")));
            break;
        default:
            break;
        }
        QCOMPARE(diff_trees(before, list_tree(d.path())).describe(), expected);
    }

    void listing_leaves_out_patterns() {
        const testsupport::TreeListing all{{QStringLiteral("out"), "dir"},
                                           {QStringLiteral("out/a.png"), "1"},
                                           {QStringLiteral("out/sub/b.png"), "2"},
                                           {QStringLiteral("in.fifo"), "3"}};
        // The pattern drops out/a.png but keeps out/sub/b.png, so * does not cross '/'. The folder
        // out itself is kept, and the keys come back sorted.
        const auto kept = testsupport::without(all, {QStringLiteral("out/*.png")});
        QCOMPARE(kept.keys(),
                 (QStringList{QStringLiteral("in.fifo"), QStringLiteral("out"), QStringLiteral("out/sub/b.png")}));
    }

    // Reading an image, whether it is taken or refused, leaves its folder
    // exactly as it was.
    void firmware_images_are_only_read_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("taken");
        const QByteArray data = counting(40);
        // An extended linear address record (type 4, upper half 0x0800) is followed by data
        // records of 16 and 24 bytes at offsets 0 and 16, then the end-of-file record (type 1).
        const QByteArray hex = hex_record(0x04, 0, QByteArray::fromHex("0800")) + hex_record(0, 0, data.left(16)) +
                               hex_record(0, 16, data.mid(16)) + hex_record(1, 0, {});
        QTest::newRow("bin") << "fw.bin" << counting(5000) << true;
        QTest::newRow("hex") << "fw.hex" << hex << true;
        // Only the second data record is swapped for one whose checksum is off by one.
        QTest::newRow("hex, bad checksum")
            << "fw.hex" << QByteArray(hex).replace(hex_record(0, 16, data.mid(16)), hex_record(0, 16, data.mid(16), 1))
            << false;
        // One byte more than the largest image allowed.
        QTest::newRow("bin over 4 MiB") << "fw.bin" << QByteArray(flashimage::MAX_IMAGE_BYTES + 1, '\x5a') << false;
        // The record start mark is followed by characters that are not hex digits.
        QTest::newRow("hex of text") << "fw.hex" << QByteArray(":zz\r\n") << false;
    }
    void firmware_images_are_only_read() {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(bool, taken);
        QTemporaryDir tmp;
        const QString path = QDir(tmp.path()).filePath(name);
        QVERIFY(offlinetest::write_bytes(path, content));
        // A neighbour file shows that reading one image leaves every other file in the folder
        // alone too.
        QVERIFY(offlinetest::write_bytes(QDir(tmp.path()).filePath(QStringLiteral("other.hex")), "neighbour"));
        const auto before = list_tree(tmp.path());
        bool ok = true;
        try {
            // The parser is chosen by extension and its result is thrown away; only an ImageError
            // counts as a refusal, and any other exception fails the test.
            name.endsWith(QStringLiteral(".hex")) ? flashimage::parse_hex(path) : flashimage::parse_bin(path);
        } catch (const flashimage::ImageError&) {
            ok = false;
        }
        QCOMPARE(ok, taken);
        const auto diff = diff_trees(before, list_tree(tmp.path()));
        QVERIFY2(diff.empty(), qPrintable(diff.describe()));
    }

    // Load, play to the end and save: the capture stays, and the only new
    // entry is the frame table beside it.
    void fft_capture_kept_and_one_table_added() {
        Lab lab;
        // The listing is taken after the capture was written, so only what playing and saving
        // create shows up.
        const auto before = list_tree(lab.cwd.path());
        lab.w.chk_frameByFrame->setChecked(false);
        lab.w._on_run_clicked();
        // This waits for playback to run past the last frame and stop, with a timeout scaled for
        // slow machines.
        QTRY_VERIFY_WITH_TIMEOUT(!lab.w.play_timer->isActive(), testsupport::scaled_ms(5000));
        lab.w.lineE_nextFrameIdx->setText(QStringLiteral("2"));
        lab.w.chk_frameByFrame->setChecked(true);
        // Drawing index 2 one frame at a time makes the save below write run_frame_102.csv.
        lab.w._on_run_clicked();
        lab.w._on_save_clicked();
        const auto diff = diff_trees(before, list_tree(lab.cwd.path()));
        QCOMPARE(diff.describe(), QStringLiteral("added: ") + QStringLiteral("rec/run_frame_102.csv"));
    }

    // An earlier file of the table's name is replaced by a whole table, never
    // appended to or cut short; a failed save leaves it as it was.
    void fft_table_replaced_whole_or_kept_data() {
        QTest::addColumn<int>("fault");
        QTest::addColumn<bool>("saved");
        QTest::newRow("writable folder") << 0 << true;
        QTest::newRow("read-only folder") << 1 << false;
        QTest::newRow("name taken by a folder") << 2 << false;
        QTest::newRow("disk full") << 3 << false;
    }
    void fft_table_replaced_whole_or_kept() {
        QFETCH(int, fault);
        QFETCH(bool, saved);
        Lab lab;
        // What a whole table of this frame holds.
        lab.w._on_save_clicked();
        const QByteArray whole = offlinetest::read_bytes(lab.frame_csv());
        QVERIFY(whole.startsWith("Sample_Idx,Raw_Frame_Hex,"));
        QVERIFY(QFile::remove(lab.frame_csv()));

        // A long earlier file: a save that only overwrote its start, or appended to it, would
        // leave bytes the content comparison catches.
        const QByteArray earlier = QByteArray("Sample_Idx,old\n") + QByteArray(200000, 'o') + '\n';
        std::unique_ptr<charttest::ReadOnlyDir> ro;
        // A folder at the table's own path stops any file from being made under that name.
        if (fault == 2)
            QVERIFY(QDir().mkpath(lab.frame_csv()));
        else
            QVERIFY(offlinetest::write_bytes(lab.frame_csv(), earlier));
        const QString folder = QFileInfo(lab.capture).absolutePath();
        if (fault == 1) {
            ro = std::make_unique<charttest::ReadOnlyDir>(folder);
            // The test is skipped rather than failed when the folder stays writable.
            if (ro->writable())
                QSKIP("cannot make a folder unwritable here (neither mode bits nor the immutable flag hold)");
        }
        // The listing is taken after the faults are in place, so the diff holds only what the save
        // itself did.
        const auto before = list_tree(lab.cwd.path());
        // This clears the "Saved" box from the first save, so exactly one box is counted for the
        // save under test.
        lab.boxes.shown.clear();
        {
            // The file-size limit only covers this block. Its destructor restores the old limit
            // and SIGXFSZ handler before anything is checked.
            std::unique_ptr<offlinetest::FileSizeLimit> full;
            if (fault == 3)
                full = std::make_unique<offlinetest::FileSizeLimit>(1000);
            lab.w._on_save_clicked();
        }
        // Making the folder writable again lets the later reads and the temporary folder's cleanup
        // work.
        ro.reset();
        QCOMPARE(lab.boxes.shown.size(), 1);
        QCOMPARE(lab.boxes.shown.first().title, saved ? QStringLiteral("Saved") : QStringLiteral("Error"));
        const auto diff = diff_trees(before, list_tree(lab.cwd.path()));
        if (saved) {
            // The same path with new bytes is reported as changed, and its content must match the
            // whole table byte for byte.
            QCOMPARE(diff.describe(), QStringLiteral("changed: rec/run_frame_101.csv"));
            QCOMPARE(offlinetest::read_bytes(lab.frame_csv()), whole);
        } else {
            QVERIFY2(diff.empty(), qPrintable(diff.describe()));
            // With a folder at that path there are no bytes to compare.
            if (fault != 2)
                QCOMPARE(offlinetest::read_bytes(lab.frame_csv()), earlier);
        }
    }

    // The capture's folder moved away and a regular file put in its place:
    // nothing can be made there, whoever runs the test; the save fails and
    // nothing changes.
    void fft_table_under_a_file() {
        Lab lab;
        const QDir d(lab.cwd.path());
        // The capture's folder is moved away and a regular file named rec takes its place, so the
        // table's parent path is a file.
        QVERIFY(QFile::rename(d.filePath(QStringLiteral("rec")), d.filePath(QStringLiteral("moved"))));
        QVERIFY(offlinetest::write_bytes(d.filePath(QStringLiteral("rec")), "a file, not a folder"));
        const auto before = list_tree(lab.cwd.path());
        lab.w._on_save_clicked();
        QCOMPARE(lab.boxes.shown.size(), 1);
        QCOMPARE(lab.boxes.shown.first().title, QStringLiteral("Error"));
        const auto diff = diff_trees(before, list_tree(lab.cwd.path()));
        QVERIFY2(diff.empty(), qPrintable(diff.describe()));
    }
};

QTEST_MAIN(TestOfflineFiles)
#include "test_offline_files.moc"
