// FIFO frames through the live assembler and through the file readers: the
// same frames, numbers, sizes and bins come out of both, and bad frames are
// found by the same rule.
#include "libs/zazarude/parseTools.h"
#include "libs/zazarude/radarIO.h"
#include "libs/zazarude/radarSP.h"
#include "tests/support/fifo_capture.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace zazarude;
using testsupport::FifoFault;
using testsupport::FifoFrame;

namespace {

// Builds count frames numbered upward from first, each holding spectrum words for 2 chirps, 2
// antennas and the given bins, with fault left at its default.
std::vector<FifoFrame> make_frames(int count, int bins, std::uint32_t first = 0x100) {
    std::vector<FifoFrame> frames;
    for (int i = 0; i < count; ++i) {
        FifoFrame f;
        f.number = first + std::uint32_t(i);
        // E.g. frame 1, chirp 0, antenna 1, bin 2 gives real (131+100+2) % 65536 - 32768 = -32535
        // and imaginary -(14+1) % 32768 = -15.
        f.words = testsupport::fifo_spectrum_words(2, 2, bins, [&](int c, int a, int k) {
            // Distinct per frame, chirp, antenna and bin; negative parts included.
            return std::complex<int>((i * 131 + c * 1000 + a * 100 + k) % 65536 - 32768, -(k * 7 + a) % 32768);
        });
        frames.push_back(std::move(f));
    }
    return frames;
}

// The frames that should survive, as the assembler and readers see them.
radarIO::FifoDict expected_dict(const std::vector<FifoFrame>& frames) {
    // Keeps only frames with no fault, in their order, each with its number, its word count as
    // size and its words.
    radarIO::FifoDict d;
    for (const auto& f : frames) {
        if (f.fault != FifoFault::None)
            continue;
        d.number.push_back(f.number);
        d.ReadDataSize.push_back(std::uint32_t(f.words.size()));
        d.frameData.push_back(f.words);
    }
    return d;
}

void compare_dicts(const radarIO::FifoDict& got, const radarIO::FifoDict& want) {
    // Numbers and sizes are compared whole; frame words one by one, so a failure names the first
    // differing frame.
    QCOMPARE(got.number, want.number);
    QCOMPARE(got.ReadDataSize, want.ReadDataSize);
    QCOMPARE(got.frameData.size(), want.frameData.size());
    for (size_t i = 0; i < want.frameData.size(); ++i)
        QVERIFY2(got.frameData[i] == want.frameData[i], qPrintable(QStringLiteral("frame %1 differs").arg(i)));
}

// Streams the lines one at a time; returns the number of completions reported.
int stream(radarIO::FifoStreamParser& p, const QStringList& lines) {
    // Lines that parseLine_fifoData refuses are skipped. A reported completion must match exactly
    // one new frame in the dictionary, and a missing report must match none; any mismatch returns
    // -1, which no expected count equals.
    int completed = 0;
    for (const auto& l : lines)
        if (auto parsed = parseTools::parseLine_fifoData(l)) {
            const auto before = p.get_dict().frame_count();
            const bool done = p.process_fifo_line(*parsed);
            if (done != (p.get_dict().frame_count() == before + 1))
                return -1; // reported completion and the dictionary disagree
            completed += done;
        }
    return completed;
}

QString write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    // Failing to write aborts the whole test run with qFatal rather than failing one check.
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

} // namespace

// All slots write their files into this one temporary directory, named per slot or per data tag so
// rows don't share a file.
class TestFifoIo : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

private slots:
    void round_trip_data() {
        // Columns: frames, bins per spectrum, words per capture line, CRLF line ends, and the file
        // extension, which the readers must accept in each form.
        QTest::addColumn<int>("frames");
        QTest::addColumn<int>("bins");
        QTest::addColumn<int>("per_line");
        QTest::addColumn<bool>("crlf");
        QTest::addColumn<QString>("ext");
        QTest::newRow("64 bins, full lines") << 10 << 64 << 16 << false << ".fifo";
        QTest::newRow("one bin per spectrum") << 3 << 1 << 16 << false << ".log";
        QTest::newRow("odd line width") << 7 << 13 << 5 << false << ".dat";
        QTest::newRow("one word a line") << 4 << 8 << 1 << false << ".fifo";
        QTest::newRow("CRLF line ends") << 5 << 32 << 16 << true << ".log";
        // ~1.5 MB: lines straddle the reader's read chunks.
        QTest::newRow("larger than a read chunk") << 600 << 64 << 16 << false << ".fifo";
    }
    void round_trip() {
        QFETCH(int, frames);
        QFETCH(int, bins);
        QFETCH(int, per_line);
        QFETCH(bool, crlf);
        QFETCH(QString, ext);
        const auto fr = make_frames(frames, bins);
        const auto want = expected_dict(fr);
        const QStringList lines = testsupport::fifo_capture_lines(fr, per_line);

        radarIO::FifoStreamParser live;
        // Every frame must complete live, one completion per frame.
        QCOMPARE(stream(live, lines), frames);
        QCOMPARE(live.get_dict().number, want.number);
        QCOMPARE(live.get_dict().ReadDataSize, want.ReadDataSize);
        const size_t n = want.frame_count();
        // Only the newest frames keep their words live, so only those are compared word for word;
        // with 600 frames and the 64 that stream_keeps_newest_frames checks, i runs from 536 to
        // 599.
        const size_t kept = std::min(n, radarIO::FifoStreamParser::kKeptFrames);
        for (size_t i = n - kept; i < n; ++i)
            QVERIFY(live.get_dict().frameData[i] == want.frameData[i]);

        // The file name takes the data tag and extension, giving each row its own file.
        const QString path = dir_.filePath(QStringLiteral("capture") + QTest::currentDataTag() + ext);
        QVERIFY(testsupport::write_fifo_capture(path, lines, crlf));
        const auto checked = radarIO::read_and_validate_FIFO(path);
        QVERIFY(checked);
        compare_dicts(checked->valid_data, want);
        QCOMPARE(checked->total_frames_scanned, qint64(frames));
        QCOMPARE(checked->bad_frames_count, qint64(0));
        QVERIFY(checked->bad_frame_numbers.empty());
        // The plain reader returns just the dictionary, which must equal the validated one.
        const auto all = radarIO::read_FIFO_data(path);
        QVERIFY(all);
        compare_dicts(*all, want);

        // The last frame's bins read the same from the live and the file dictionaries.
        const auto a = radarSP::fftData_parser(live.get_dict(), qint64(n - 1), 2, 2);
        const auto b = radarSP::fftData_parser(*all, qint64(n - 1), 2, 2);
        QCOMPARE(a.size(), size_t(4));
        QVERIFY(a == b);
    }

    // A FIFO stream log holds the text form of every accepted line; it
    // replays exactly the frames seen live.
    void recording_replays_live_frames() {
        // Nine frames, three of them faulted, leave six good ones to replay.
        auto fr = make_frames(9, 16);
        fr[2].fault = FifoFault::Interrupted;
        fr[5].fault = FifoFault::Long;
        fr[8].fault = FifoFault::Short;
        radarIO::FifoStreamParser live;
        // The recording starts with a comment line, which the replay must read past.
        QByteArray recording = "# recording\n";
        for (const auto& l : testsupport::fifo_capture_lines(fr, 16)) {
            if (auto parsed = parseTools::parseLine_fifoData(l)) {
                // Only lines the parser accepts are recorded, each in its text() form, and fed
                // live in the same order.
                recording += parsed->text().toUtf8() + '\n';
                live.process_fifo_line(*parsed);
            }
        }
        const auto replay = radarIO::read_and_validate_FIFO(write(dir_, "fifo_rec.log", recording));
        QVERIFY(replay);
        compare_dicts(replay->valid_data, live.get_dict());
        QCOMPARE(replay->valid_data.number.size(), size_t(6));
        // Live, the interrupted and long frames count as bad; the short last frame has no later
        // header to end it, so it stays open. Reading the file to its end counts it too, giving 3.
        QCOMPARE(live.bad_frames(), qint64(2)); // the short last frame is still open live
        QCOMPARE(replay->bad_frames_count, qint64(3));
    }

    void bad_frames_data() {
        // Frame i gets number 0xABC00 + i, so "NSNLNIN" expects bad numbers 0xABC01, 0xABC03 and
        // 0xABC05.
        QTest::addColumn<QString>("faults"); // one letter a frame: N none, S short, L long, I interrupted
        QTest::addColumn<QList<int>>("bad");
        QTest::newRow("all good") << "NNNN" << QList<int>{};
        QTest::newRow("one of each") << "NSNLNIN" << QList<int>{1, 3, 5};
        QTest::newRow("first frames bad") << "SLIN" << QList<int>{0, 1, 2};
        QTest::newRow("short at the end") << "NNS" << QList<int>{2};
        QTest::newRow("interrupted at the end") << "NNI" << QList<int>{2};
        QTest::newRow("long at the end") << "NNL" << QList<int>{2};
        QTest::newRow("all bad") << "SSLLII" << QList<int>{0, 1, 2, 3, 4, 5};
    }
    void bad_frames() {
        QFETCH(QString, faults);
        QFETCH(QList<int>, bad);
        auto fr = make_frames(int(faults.size()), 16, 0xABC00);
        for (int i = 0; i < faults.size(); ++i)
            fr[size_t(i)].fault = faults[i] == u'S'   ? FifoFault::Short
                                  : faults[i] == u'L' ? FifoFault::Long
                                  : faults[i] == u'I' ? FifoFault::Interrupted
                                                      : FifoFault::None;
        const auto want = expected_dict(fr);
        const QStringList lines = testsupport::fifo_capture_lines(fr, 16);
        // Writing empty bytes only yields the file's path in dir_; write_fifo_capture then fills
        // that file.
        const QString path = write(dir_, QStringLiteral("bad_%1.fifo").arg(faults), {});
        QVERIFY(testsupport::write_fifo_capture(path, lines));

        const auto r = radarIO::read_and_validate_FIFO(path);
        QVERIFY(r);
        QCOMPARE(r->total_frames_scanned, qint64(faults.size()));
        QCOMPARE(r->bad_frames_count, qint64(bad.size()));
        std::vector<std::uint32_t> bad_numbers;
        for (int b : bad)
            bad_numbers.push_back(0xABC00 + std::uint32_t(b));
        QCOMPARE(r->bad_frame_numbers, bad_numbers);
        compare_dicts(r->valid_data, want);

        // The live assembler keeps the same frames.
        radarIO::FifoStreamParser live;
        QCOMPARE(stream(live, lines), int(want.frame_count()));
        QCOMPARE(live.get_dict().number, want.number);

        const auto all = radarIO::read_FIFO_data(path);
        // The plain reader gives nothing when no good frame completes; "SSLLII" has none.
        QCOMPARE(bool(all), want.frame_count() > 0);
        if (all)
            QCOMPARE(all->number, want.number);
    }

    void stream_rules() {
        radarIO::FifoStreamParser p;
        // Every test line must parse; a refused one aborts the run, since the rules below assume
        // each line reaches the assembler.
        auto feed = [&](const char* line) {
            const auto parsed = parseTools::parseLine_fifoData(QString::fromLatin1(line));
            if (!parsed)
                qFatal("test line refused: %s", line);
            return p.process_fifo_line(*parsed);
        };
        QVERIFY(!feed("[FIFO] D 00000001"));              // before any header: ignored
        QVERIFY(!feed("[FIFO] H 00000010 3"));
        QVERIFY(!feed("[FIFO] D 00000001 00000002"));
        QVERIFY(feed("[FIFO] D 00000003"));                // exactly the size
        QVERIFY(!feed("[FIFO] D 00000004"));               // after a complete frame: ignored
        QVERIFY(!feed("[FIFO] H 00000011 2"));
        QVERIFY(!feed("[FIFO] D 00000001 00000002 00000003")); // past the size: bad
        QVERIFY(!feed("[FIFO] D 00000001 00000002"));      // no open frame any more
        QVERIFY(!feed("[FIFO] H 00000012 1"));
        QVERIFY(!feed("[FIFO] H 00000013 1"));             // cuts frame 0x12 short
        QVERIFY(feed("[FIFO] D 0000000A"));
        // Two frames survive: 0x10 with three words and 0x13 with one; 0x11 (overflowing) and 0x12
        // (cut short) are the two bad frames.
        QCOMPARE(p.get_dict().number, (std::vector<std::uint32_t>{0x10, 0x13}));
        QCOMPARE(p.get_dict().ReadDataSize, (std::vector<std::uint32_t>{3, 1}));
        QCOMPARE(p.get_dict().frameData[0], (std::vector<std::uint32_t>{1, 2, 3}));
        QCOMPARE(p.bad_frames(), qint64(2));

        // clear forgets the frames and the frame being received.
        QVERIFY(!feed("[FIFO] H 00000014 2"));
        QVERIFY(!feed("[FIFO] D 00000001"));
        // After clear, the data line would bring frame 0x14 to its size of 2 had it stayed open,
        // yet nothing completes, and the bad count drops from 2 to 0.
        p.clear();
        QCOMPARE(p.get_dict().frame_count(), size_t(0));
        QVERIFY(!feed("[FIFO] D 00000002"));
        QCOMPARE(p.get_dict().frame_count(), size_t(0));
        QCOMPARE(p.bad_frames(), qint64(0));
    }

    // Only the newest 64 frames keep their words; the analysis of an older
    // frame is refused, never read from released memory.
    void stream_keeps_newest_frames_data() {
        // 100 frames of 4 bins: numbers and sizes stay for all 100, but words only for the newest
        // 64, so indices 0 to 35 are empty. Analysis of index 35 throws out_of_range; index 36
        // gives four results.
        const auto fr = make_frames(100, 4);
        radarIO::FifoStreamParser p;
        QCOMPARE(stream(p, testsupport::fifo_capture_lines(fr, 16, false)), 100);
        const auto& d = p.get_dict();
        QCOMPARE(d.number.size(), size_t(100));
        QCOMPARE(d.frameData.size(), size_t(100));
        for (size_t i = 0; i < 100; ++i)
            QCOMPARE(d.frameData[i].empty(), i < 36);
        QCOMPARE(d.frameData[36], fr[36].words);
        QCOMPARE(d.frameData[99], fr[99].words);
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, radarSP::fftData_parser(d, 35, 2, 2));
        QCOMPARE(radarSP::fftData_parser(d, 36, 2, 2).size(), size_t(4));
    }

    // A header asking for more words than any frame may hold is a bad frame
    // at once: its data is never collected. A frame of exactly the largest
    // size is an ordinary frame, in the readers and the live assembler alike.
    void oversized_frame_refused() {
        // The header one word over the limit is bad at once, and its 100 data lines are not
        // collected. Frame 2 (two words) and frame 3 (exactly the limit) are good. The closing
        // header, with the largest 32-bit number and size, is bad too, giving four frames scanned.
        const std::uint32_t too_many = radarIO::kMaxFrameWords + 1;
        QByteArray bytes = "[FIFO] H 00000001 " + QByteArray::number(too_many) + "\n";
        for (int i = 0; i < 100; ++i)
            bytes += "[FIFO] D 00000001 00000002 00000003 00000004\n";
        bytes += "[FIFO] H 00000002 2\n[FIFO] D 00000005 00000006\n";
        // 65,536 bins for each of 2 chirps x 2 antennas.
        const FifoFrame largest = make_frames(1, 65536, 3).front();
        QCOMPARE(largest.words.size(), std::size_t(radarIO::kMaxFrameWords));
        bytes += testsupport::fifo_frame_lines(largest).join(QLatin1Char('\n')).toLatin1() + "\n";
        bytes += "[FIFO] H FFFFFFFF 4294967295\n";
        const auto r = radarIO::read_and_validate_FIFO(write(dir_, "oversized.fifo", bytes));
        QVERIFY(r);
        QCOMPARE(r->total_frames_scanned, qint64(4));
        QCOMPARE(r->bad_frame_numbers, (std::vector<std::uint32_t>{1, 0xFFFFFFFF}));
        QCOMPARE(r->valid_data.number, (std::vector<std::uint32_t>{2, 3}));
        QCOMPARE(r->valid_data.ReadDataSize, (std::vector<std::uint32_t>{2, radarIO::kMaxFrameWords}));
        QVERIFY(r->valid_data.frameData[1] == largest.words);

        radarIO::FifoStreamParser live;
        // The live assembler, fed the same bytes split on newlines, completes the same two frames.
        QCOMPARE(stream(live, QString::fromLatin1(bytes).split(QLatin1Char('\n'))), 2);
        QCOMPARE(live.get_dict().number, (std::vector<std::uint32_t>{2, 3}));
        QVERIFY(live.get_dict().frameData[1] == largest.words);
    }

    void unreadable_and_empty() {
        // A missing file and a directory path are both refused: the validating reader returns
        // nothing, the plain reader throws runtime_error.
        const QString missing = dir_.filePath("missing.fifo");
        QVERIFY(!radarIO::read_and_validate_FIFO(missing));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, radarIO::read_FIFO_data(missing));
        QVERIFY(!radarIO::read_and_validate_FIFO(dir_.path()));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, radarIO::read_FIFO_data(dir_.path()));

        const QString empty = write(dir_, "empty.fifo", {});
        // An empty file is readable: zero frames scanned and none valid, while the plain reader
        // returns nothing.
        const auto r = radarIO::read_and_validate_FIFO(empty);
        QVERIFY(r);
        QCOMPARE(r->total_frames_scanned, qint64(0));
        QCOMPARE(r->valid_data.frame_count(), size_t(0));
        QVERIFY(!radarIO::read_FIFO_data(empty)); // no complete frame: nothing
    }

    // Whatever a file holds, the readers finish without a crash and find the
    // good frames in it.
    void hostile_files_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("valid");
        const QByteArray good = "[FIFO] H 00000007 2\n[FIFO] D 00000001 00000002\n";
        // One MiB of random bytes from a fixed seed, so each run sees the same bytes.
        QByteArray binary(1 << 20, 0);
        QRandomGenerator rng(42);
        for (auto& c : binary)
            c = char(rng.bounded(256));
        QTest::newRow("binary") << binary << 0;
        QTest::newRow("binary around a frame") << binary + "\n" + good + binary << 1;
        // The explicit length 21 keeps the NUL inside the header line; the good frame after it
        // must still be found.
        QTest::newRow("NUL bytes in lines") << QByteArray("[FIFO] H 00000007\0 2\n", 21) + good << 1;
        QTest::newRow("5 MB line without end") << QByteArray(5 << 20, 'x') << 0;
        QTest::newRow("5 MB line, then a frame") << QByteArray(5 << 20, 'x') + "\n" + good << 1;
        // Three MiB of spaces inside the second frame's data line; only frame 7 is counted valid.
        QTest::newRow("huge data line") << good + "[FIFO] H 00000008 2\n[FIFO] D" + QByteArray(3 << 20, ' ') + " 1 2\n"
                                        << 1;
        // chopped(1) drops the final newline, yet the last data line still completes the frame.
        QTest::newRow("last line without end") << good.chopped(1) << 1;
        QTest::newRow("truncated data line") << QByteArray("[FIFO] H 00000007 2\n[FIFO] D 00000001 0000") << 0;
        QTest::newRow("truncated header") << QByteArray("[FIFO] H 0000") << 0;
        QTest::newRow("only line ends") << QByteArray(100000, '\n') << 0;
        QTest::newRow("only CRs") << QByteArray(100000, '\r') << 0;
    }
    void hostile_files() {
        // Each row checks only the valid count and whether the plain reader returns anything;
        // neither reader is expected to throw.
        QFETCH(QByteArray, bytes);
        QFETCH(int, valid);
        const QString path = write(dir_, QStringLiteral("hostile.dat"), bytes);
        const auto r = radarIO::read_and_validate_FIFO(path);
        QVERIFY(r);
        QCOMPARE(r->valid_data.frame_count(), size_t(valid));
        const auto all = radarIO::read_FIFO_data(path);
        QCOMPARE(bool(all), valid > 0);
    }
};

// No widgets are needed, so the run gets a core application, not a GUI one.
QTEST_GUILESS_MAIN(TestFifoIo)
#include "test_fifo_io.moc"
