// The simulated module's firmware loader, talked to directly on its
// pseudo-terminal: the other tests rely on it reading frames as a real
// loader does.
#include "flash_fixture.h"
#include "tests/support/pty_end.h"
#include "tests/support/sim_module.h"

#include <QElapsedTimer>
#include <QTest>
#include <QThread>

using namespace flashtest;
namespace fp = flashprotocol;

namespace {

// Members are built in the order declared: dir before image, whose default uses dir, and sim
// before pty, which opens sim's port.
struct Loader {
    QTemporaryDir dir;
    QString image = dir.filePath(QStringLiteral("image.bin"));
    testsupport::SimModule sim;
    testsupport::PtyEnd pty{sim.port()};

    explicit Loader(const QStringList& args = {}) : sim(QStringList{QStringLiteral("--fwupd-image=") + image} + args) {}

    // Puts the module into its loader and checks its answer.
    bool enter() {
        pty.send("fwupd\r");
        return next() == QStringLiteral("LOADER READY");
    }
    // Returns "<nothing>" on time-out, so a failing QCOMPARE shows that instead of an empty text.
    QString next(int timeout_ms = 1000) { return pty.line(timeout_ms).value_or(QStringLiteral("<nothing>")); }
};

QByteArray block(quint32 addr, const QByteArray& data) {
    return fp::block_frame(addr, data).bytes;
}

} // namespace

class TestSimLoader : public QObject {
    Q_OBJECT

private slots:
    // Block data holding the codes is data: frames are read by length.
    void frames_by_length() {
        Loader l;
        QVERIFY(l.enter());
        // 10 bytes repeated 204 times are 2040 bytes, padded to 2048 with 0x11, the byte the
        // window sends on close.
        QByteArray tricky = QByteArray::fromHex("115a01a55a1a5a020a0d").repeated(204);
        tricky = tricky.leftJustified(2048, char(0x11));
        // The second block starts at 0x8800, 2048 bytes after the first.
        const QList<QByteArray> frames{fp::handshake_frame(), fp::start_frame(), block(0x8000, tricky),
                                       block(0x8800, counting(2048)), fp::finish_frame()};
        for (const auto& f : frames) {
            l.pty.send(f);
            QCOMPARE(l.next(), QStringLiteral("AC4B"));
        }
        // Only the blocks' data is saved, in the order sent.
        QCOMPARE(read_file(l.image), tricky + counting(2048));
        QCOMPARE(l.pty.line(200), std::nullopt); // one answer per frame, no more
    }

    void bad_checksum_is_refused() {
        Loader l;
        QVERIFY(l.enter());
        QByteArray f = block(0, counting(2048));
        // Index 2053 is the last byte of a 2054-byte block frame.
        f[2053] = char(f[2053] + 1);
        l.pty.send(f);
        QCOMPARE(l.next(), QStringLiteral("NAK"));
        // After a NAK the loader still reads frames.
        l.pty.send(fp::handshake_frame());
        QCOMPARE(l.next(), QStringLiteral("AC4B"));
    }

    void exit_returns_to_the_command_line() {
        Loader l;
        QVERIFY(l.enter());
        l.pty.send(QByteArray(1, '\x1a')); // no reset in the loader
        l.pty.send(fp::exit_frame());
        QCOMPARE(l.next(), QStringLiteral("APP READY"));
        l.pty.send("ver\r");
        // The module's command line answers again after the exit frame.
        QCOMPARE(l.next(), QStringLiteral("HALVIX-SIM v1.0.0"));
    }

    // A frame cut short is dropped after 500 ms, so the next handshake is
    // read afresh; a pause shorter than that keeps the frame.
    void incomplete_frames() {
        Loader l;
        QVERIFY(l.enter());
        const QByteArray f = block(0, counting(2048));
        l.pty.send(f.left(100));
        // 100 ms, well under the 500 ms limit, so the two halves still make one frame.
        QThread::msleep(100);
        l.pty.send(f.mid(100));
        QCOMPARE(l.next(), QStringLiteral("AC4B"));

        l.pty.send(f.left(100));
        // 700 ms, past the 500 ms limit, so the first 100 bytes are dropped.
        QThread::msleep(700);
        l.pty.send(fp::handshake_frame());
        QCOMPARE(l.next(), QStringLiteral("AC4B"));
    }

    void fault_options() {
        Loader late({QStringLiteral("--fwupd-ack-delay=200")});
        QVERIFY(late.enter());
        QElapsedTimer t;
        t.start();
        late.pty.send(fp::handshake_frame());
        QCOMPARE(late.next(), QStringLiteral("AC4B"));
        // 190 rather than 200 leaves room for timer granularity.
        QVERIFY2(t.elapsed() >= 190, qPrintable(QString::number(t.elapsed())));

        // With stop-after=1 the loader answers handshake, start and one block, then nothing more.
        Loader stops({QStringLiteral("--fwupd-stop-after=1")});
        QVERIFY(stops.enter());
        for (const auto& f : {fp::handshake_frame(), fp::start_frame(), block(0, counting(2048))}) {
            stops.pty.send(f);
            QCOMPARE(stops.next(), QStringLiteral("AC4B"));
        }
        stops.pty.send(block(0x800, counting(2048)));
        QCOMPARE(stops.pty.line(300), std::nullopt);
        stops.pty.send(fp::finish_frame());
        QCOMPARE(stops.pty.line(300), std::nullopt);
        // With finish unanswered, no image is saved.
        QVERIFY(read_file(stops.image).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSimLoader)
#include "test_sim_loader.moc"
