// Reading a capture with a progress callback: the callback is told the bytes
// read at steps of a few MB, the frames read are those of a plain read, and a
// failure thrown from the callback ends the read there.
#include "libs/zazarude/radarIO.h"
#include "tests/support/fifo_capture.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <stdexcept>

using namespace zazarude;
using testsupport::FifoFault;
using testsupport::FifoFrame;

namespace {

// Frames of 256 bins (about 9.8 kB each as text), every fifth one cut short.
std::vector<FifoFrame> frames(int count) {
    std::vector<FifoFrame> out;
    for (int i = 0; i < count; ++i) {
        FifoFrame f;
        f.number = std::uint32_t(0x1000 + i);
        f.words = testsupport::fifo_spectrum_words(2, 2, 256, [i](int c, int a, int k) {
            return std::complex<int>((i + c * 10 + a + k) % 200 - 100, k % 17);
        });
        if (i % 5 == 4)
            f.fault = FifoFault::Short;
        out.push_back(std::move(f));
    }
    return out;
}

struct Call {
    qint64 done;
    qint64 total;
};

} // namespace

class TestFifoProgress : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

    QString capture(const QString& name, int count) {
        const QString path = dir_.filePath(name);
        if (!testsupport::write_fifo_capture(path, testsupport::fifo_capture_lines(frames(count))))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

private slots:
    void progress_steps_and_same_frames_data() {
        QTest::addColumn<int>("count");
        QTest::newRow("below one step: never called") << 40;
        QTest::newRow("about 2.5 steps") << 540;
        QTest::newRow("about 6 steps") << 1300;
    }
    void progress_steps_and_same_frames() {
        QFETCH(int, count);
        const QString path = capture(QStringLiteral("cap%1.fifo").arg(count), count);
        const qint64 size = QFileInfo(path).size();

        QList<Call> calls;
        const auto with = radarIO::read_and_validate_FIFO(path, [&](qint64 d, qint64 t) { calls.append({d, t}); });
        const auto plain = radarIO::read_and_validate_FIFO(path);
        QVERIFY(with && plain);
        QCOMPARE(with->total_frames_scanned, qint64(count));
        QCOMPARE(with->total_frames_scanned, plain->total_frames_scanned);
        QCOMPARE(with->bad_frames_count, plain->bad_frames_count);
        QCOMPARE(with->bad_frame_numbers, plain->bad_frame_numbers);
        QCOMPARE(with->valid_data.number, plain->valid_data.number);
        QVERIFY(with->valid_data.frameData == plain->valid_data.frameData);

        // Told at least every two steps and at most once a step, each time
        // with the file's size, and the tail after the last call is short.
        qint64 last = 0;
        for (const Call& c : calls) {
            QCOMPARE(c.total, size);
            QVERIFY(c.done - last >= radarIO::kProgressStepBytes);
            QVERIFY(c.done - last < 2 * radarIO::kProgressStepBytes);
            QVERIFY(c.done <= size);
            last = c.done;
        }
        QVERIFY(size - last < 2 * radarIO::kProgressStepBytes);
        QCOMPARE(calls.isEmpty(), size < radarIO::kProgressStepBytes);
    }

    void empty_callback_is_a_plain_read() {
        const QString path = capture(QStringLiteral("plain.fifo"), 300);
        const auto r = radarIO::read_and_validate_FIFO(path, radarIO::ReadProgress{});
        QVERIFY(r);
        QCOMPARE(r->total_frames_scanned, qint64(300));
        QCOMPARE(r->bad_frames_count, qint64(60));
    }

    void unreadable_file_calls_nothing() {
        int calls = 0;
        QVERIFY(!radarIO::read_and_validate_FIFO(dir_.filePath(QStringLiteral("missing.fifo")),
                                                 [&](qint64, qint64) { ++calls; }));
        QVERIFY(!radarIO::read_and_validate_FIFO(dir_.path(), [&](qint64, qint64) { ++calls; }));
        QCOMPARE(calls, 0);
    }

    void failure_in_callback_ends_the_read() {
        const QString path = capture(QStringLiteral("stop.fifo"), 800);
        int calls = 0;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, radarIO::read_and_validate_FIFO(path, [&](qint64, qint64) {
                                     ++calls;
                                     throw std::runtime_error("stop");
                                 }));
        QCOMPARE(calls, 1);
    }
};

QTEST_GUILESS_MAIN(TestFifoProgress)
#include "test_fifo_progress.moc"
