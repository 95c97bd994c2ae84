// The frames byte for byte, the acknowledgement test, the wait for an
// acknowledgement and the step list, without a link.
#include "firmware/flashSession.h"
#include "flash_fixture.h"
#include "libs/zazarude/app_logging.h"
#include "tests/support/log_capture.h"

#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <stdexcept>
#include <thread>

using namespace flashtest;
namespace fp = flashprotocol;

namespace {

zazarude::app_logging::Logger& test_log() {
    return zazarude::app_logging::lazy_logger("flashLoader");
}

// Sets the session's flag from another thread after delay_ms.
struct LateAck {
    std::thread t;
    LateAck(FlashSession& s, int delay_ms)
        : t([&s, delay_ms] {
              std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
              s.set_ack_ok(true);
          }) {}
    ~LateAck() { t.join(); }
};

} // namespace

class TestFlashProtocol : public QObject {
    Q_OBJECT

private slots:
    void fixed_frames() {
        QCOMPARE(fp::handshake_frame(), QByteArray::fromHex("a55a"));
        QCOMPARE(fp::start_frame(), QByteArray::fromHex("5a01"));
        QCOMPARE(fp::finish_frame(), QByteArray::fromHex("5a02"));
        QCOMPARE(fp::exit_frame(), QByteArray::fromHex("11"));
        QCOMPARE(fp::handshake_hex(), QStringLiteral("A55A"));
    }

    void block_frames_data() {
        QTest::addColumn<quint64>("start");
        QTest::addColumn<qint64>("idx");
        QTest::addColumn<QByteArray>("part");
        QTest::addColumn<QByteArray>("address");
        QTest::addColumn<int>("checksum");
        const QByteArray zeros(2048, '\0'), ffs(2048, char(0xFF));
        const QByteArray last = QByteArray(1, '\0') + QByteArray(2047, char(0xFF));
        // 4097 bytes of 0x00 at 0x8000: three blocks.
        QTest::newRow("block 1 of 4097 zeros")
            << quint64(0x8000) << qint64(0) << zeros << QByteArray::fromHex("00008000") << 0x80;
        QTest::newRow("block 2 of 4097 zeros")
            << quint64(0x8000) << qint64(1) << zeros << QByteArray::fromHex("00008800") << 0x88;
        QTest::newRow("block 3 of 4097 zeros")
            << quint64(0x8000) << qint64(2) << last << QByteArray::fromHex("00009000") << 0x91;
        QTest::newRow("erased part at 0x9000")
            << quint64(0x8000) << qint64(2) << ffs << QByteArray::fromHex("00009000") << 0x90;
        QTest::newRow("address bytes most significant first")
            << quint64(0x12345678) << qint64(0) << zeros << QByteArray::fromHex("12345678")
            << (0x12 + 0x34 + 0x56 + 0x78) % 256;
        QTest::newRow("start above 2^32 keeps its lowest 32 bits")
            << quint64(0x100008000) << qint64(0) << zeros << QByteArray::fromHex("00008000") << 0x80;
        QTest::newRow("address wraps past 0xFFFFFFFF")
            << quint64(0xFFFFF800) << qint64(1) << zeros << QByteArray::fromHex("00000000") << 0x00;
        QTest::newRow("counting data") << quint64(0) << qint64(0) << counting(2048) << QByteArray::fromHex("00000000")
                                       << (8 * (255 * 256 / 2)) % 256;
    }
    void block_frames() {
        QFETCH(quint64, start);
        QFETCH(qint64, idx);
        QFETCH(QByteArray, part);
        QFETCH(QByteArray, address);
        QFETCH(int, checksum);
        const auto f = fp::block_frame(fp::block_address(start, idx), part);
        QCOMPARE(f.bytes.size(), fp::BLOCK_FRAME_SIZE);
        QCOMPARE(quint8(f.bytes[0]), quint8(0x31));
        QCOMPARE(f.bytes.mid(1, 4), address);
        QCOMPARE(f.bytes.mid(5, 2048), part);
        QCOMPARE(int(f.checksum), checksum);
        QCOMPARE(int(quint8(f.bytes[2053])), checksum);
    }

    // The whole update of 4097 zero bytes at 0x8000: 6168 bytes.
    void whole_update_wire() {
        const auto parts = flashimage::split_parts(QByteArray(4097, '\0'));
        const QByteArray w = update_wire(0x8000, parts);
        QCOMPARE(w.size(), 6168);
        QCOMPARE(w.left(4), QByteArray::fromHex("a55a5a01"));
        QCOMPARE(w.right(2), QByteArray::fromHex("5a02"));
    }

    void acknowledgements_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("ack");
        QTest::newRow("code alone") << "AC4B" << true;
        QTest::newRow("lower case") << "ac4b" << true;
        QTest::newRow("mixed case with blanks around") << "  Ac4b \t" << true;
        QTest::newRow("inside other text") << "LOADER:AC4B:OK" << true;
        QTest::newRow("at the end") << "block 3 ok AC4B" << true;
        QTest::newRow("byte pairs at the start") << "AC 4B" << true;
        QTest::newRow("byte pairs after leading blanks") << "   ac 4b OK" << true;
        QTest::newRow("byte pairs not at the start") << "OK AC 4B" << false;
        QTest::newRow("two blanks between the pairs") << "AC  4B" << false;
        QTest::newRow("a tab between the pairs") << "AC\t4B" << false;
        QTest::newRow("code cut short") << "AC4" << false;
        QTest::newRow("negative answer") << "NAK" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("another code") << "AC4C" << false;
    }
    void acknowledgements() {
        QFETCH(QString, line);
        QFETCH(bool, ack);
        QCOMPARE(fp::is_ack(line), ack);
        testsupport::LogCapture logs;
        FlashSession s(test_log());
        s.on_uart_line(line);
        QCOMPARE(s.ack_ok(), ack);
        QCOMPARE(logs.contains(QStringLiteral("ACK (0xAC4B) received from module"), QStringLiteral("debug")), ack);
    }

    // A line that is no acknowledgement leaves a set flag set.
    void other_lines_change_nothing() {
        FlashSession s(test_log());
        s.set_ack_ok(true);
        s.on_uart_line(QStringLiteral("NAK"));
        QVERIFY(s.ack_ok());
    }

    void waits_data() {
        QTest::addColumn<int>("ack_after_ms"); // -1: never
        QTest::addColumn<double>("timeout");
        QTest::addColumn<bool>("result");
        QTest::addColumn<int>("min_ms");
        QTest::addColumn<int>("max_ms");
        QTest::addColumn<int>("busy_ms"); // the waiting thread held up this long at the start
        // Found at a look after it arrived, never sooner than the first look
        // at 50 ms. On an idle machine that is the next look at a multiple of
        // 50 ms; a loaded one may deliver any look late, and a look due
        // before the answer can then be the one that finds it, so the lower
        // bounds are the answer's own time and the first look's. The upper
        // bounds only tell a found answer from a waited-out time-out.
        QTest::newRow("ack at 30 ms found at the 50 ms look") << 30 << 2.0 << true << 48 << 1500 << 0;
        QTest::newRow("ack at 120 ms found at a look after it") << 120 << 2.0 << true << 120 << 1500 << 0;
        QTest::newRow("no ack within the time-out") << -1 << 0.3 << false << 295 << 1500 << 0;
        QTest::newRow("time-out truncated to whole ms") << -1 << 0.2509 << false << 245 << 1500 << 0;
        QTest::newRow("ack after the time-out") << 400 << 0.3 << false << 295 << 1500 << 0;
        QTest::newRow("zero time-out") << 10 << 0.0 << false << 0 << 1500 << 0;
        // Looks held up past the times of later ones: the wait looks again
        // at the next of its times, and its time-out still holds.
        QTest::newRow("first look held up to 170 ms, ack at 180 ms") << 180 << 2.0 << true << 180 << 1500 << 170;
        QTest::newRow("looks held up, no ack within the time-out") << -1 << 0.3 << false << 295 << 1500 << 170;
    }
    void waits() {
        QFETCH(int, ack_after_ms);
        QFETCH(double, timeout);
        QFETCH(bool, result);
        QFETCH(int, min_ms);
        QFETCH(int, max_ms);
        QFETCH(int, busy_ms);
        FlashSession s(test_log());
        std::optional<LateAck> late;
        QElapsedTimer t;
        t.start();
        if (ack_after_ms >= 0)
            late.emplace(s, ack_after_ms);
        if (busy_ms > 0) // runs inside the wait's own event loop, before its first look
            QTimer::singleShot(0, [busy_ms] { std::this_thread::sleep_for(std::chrono::milliseconds(busy_ms)); });
        const bool got = s.wait_ack(timeout);
        const qint64 took = t.elapsed();
        QCOMPARE(got, result);
        QVERIFY2(took >= min_ms && took < max_ms, qPrintable(QString::number(took)));
    }

    // An acknowledgement already there is found at the first look, and the
    // wait leaves the flag as it found it.
    void wait_does_not_clear_the_flag() {
        FlashSession s(test_log());
        s.set_ack_ok(true);
        QVERIFY(s.wait_ack());
        QVERIFY(s.ack_ok());
    }

    // A window going away does not wait out the 2 s time-out.
    void stop_ends_the_wait() {
        FlashSession s(test_log());
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            s.stop();
        });
        QElapsedTimer t;
        t.start();
        QVERIFY(!s.wait_ack(2.0));
        stopper.join();
        QVERIFY2(t.elapsed() < 1500, qPrintable(QString::number(t.elapsed())));
    }

    // Neither timer of a finished wait fires into a later one.
    void waits_do_not_leak_timers() {
        FlashSession s(test_log());
        QVERIFY(!s.wait_ack(0.06));
        s.set_ack_ok(false);
        QElapsedTimer t;
        t.start();
        QVERIFY(!s.wait_ack(0.3));
        QVERIFY2(t.elapsed() >= 295, qPrintable(QString::number(t.elapsed())));
    }

    void step_list() {
        FlashSession s(test_log());
        const auto parts = flashimage::split_parts(QByteArray(4097, '\0'));
        const auto steps = s.build_steps([](const QByteArray&) {}, 0x8000, parts);
        QStringList labels;
        for (const auto& st : steps)
            labels << st.label;
        QCOMPARE(labels, (QStringList{"Handshake", "Start Command", "Send block 1/3", "Send block 2/3",
                                      "Send block 3/3", "Finish"}));
    }

    // Each step clears the flag before it sends, sends its frame once, logs
    // its text, and returns its result or raises its failure.
    void steps_one_by_one_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("failure");
        const auto parts = flashimage::split_parts(QByteArray(4097, '\0'));
        QTest::newRow("handshake") << 0 << QByteArray::fromHex("a55a") << "info"
                                   << "Sent A55A (Handshake)"
                                   << "Handshake OK"
                                   << "No ACK after A55A";
        QTest::newRow("start") << 1 << QByteArray::fromHex("5a01") << "info"
                               << "Sent 5A01 (Start Download)"
                               << "Start signal OK"
                               << "No ACK after 5A01";
        QTest::newRow("block 3") << 4 << fp::block_frame(0x9000, parts[2]).bytes << "debug"
                                 << "Sent block 3/3, checksum=91"
                                 << "Sent block 3/3"
                                 << "No ACK for block 3";
        QTest::newRow("finish") << 5 << QByteArray::fromHex("5a02") << "info"
                                << "Sent 5A02 (Finish)"
                                << "FW Update Finished"
                                << "No ACK after 5A02";
    }
    void steps_one_by_one() {
        QFETCH(int, index);
        QFETCH(QByteArray, frame);
        QFETCH(QString, level);
        QFETCH(QString, sent);
        QFETCH(QString, result);
        QFETCH(QString, failure);
        testsupport::LogCapture logs;
        FlashSession s(test_log());
        QList<QByteArray> frames;
        bool answer = true;
        // The "loader" answers at once; the flag was set before the step.
        const auto steps = s.build_steps(
            [&](const QByteArray& f) {
                frames << f;
                QVERIFY(!s.ack_ok());
                if (answer)
                    s.set_ack_ok(true);
            },
            0x8000, flashimage::split_parts(QByteArray(4097, '\0')));
        s.set_ack_ok(true);
        QCOMPARE(steps[index].fn(), QVariant(result));
        QCOMPARE(frames, QList<QByteArray>{frame});
        QVERIFY(logs.texts(QStringLiteral("flashLoader"), level).contains(sent));

        answer = false;
        s.set_ack_ok(true);
        QString raised;
        try {
            steps[index].fn();
        } catch (const std::runtime_error& e) {
            raised = QString::fromUtf8(e.what());
        }
        QCOMPARE(raised, failure);
        QCOMPARE(frames.size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestFlashProtocol)
#include "test_flash_protocol.moc"
