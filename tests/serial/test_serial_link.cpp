// The serial link end to end: the real worker and core against the
// simulated module over a pseudo-terminal pair.
#include "tests/serial/link_host.h"
#include "tests/support/log_capture.h"
#include "tests/support/sim_module.h"
#include "tests/support/time_scale.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QPointer>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

using serialtest::flood_line;
using serialtest::LinkHost;
using testsupport::SimModule;
using zazarude::serialWorker::SerialWorker;

namespace {

// Arrival time of every received byte, in milliseconds since the module started.
QList<double> byte_times(const SimModule& sim) {
    QList<double> t;
    for (const auto& a : sim.arrivals())
        for (qsizetype i = 0; i < a.bytes.size(); ++i)
            t << a.t_us / 1000.0;
    return t;
}

void settle(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace

class TestSerialLink : public QObject {
    Q_OBJECT
    std::unique_ptr<SimModule> sim;
    std::unique_ptr<LinkHost> host;

    // link: a symbolic link to make to the module's device and open instead.
    void link_up(const QString& link = {}) {
        sim = std::make_unique<SimModule>();
        host = std::make_unique<LinkHost>();
        if (!link.isEmpty())
            QVERIFY(QFile::link(sim->port(), link));
        host->connect_serial(link.isEmpty() ? sim->port() : link);
        QVERIFY(host->wait_connected(true));
    }

private slots:
    void cleanup() {
        host.reset();
        sim.reset();
    }

    void bytes_go_out_unchanged_data() {
        QTest::addColumn<QByteArray>("bytes");
        QByteArray all;
        for (int i = 0; i < 256; ++i)
            all.append(char(i));
        QTest::newRow("command") << QByteArray("det loc2d\r");
        QTest::newRow("flow control and reset bytes") << QByteArray("\x1a\x11\x13\x1a", 4);
        QTest::newRow("line ends untouched") << QByteArray("a\nb\r\nc\r", 7);
        QTest::newRow("every byte value") << all;
    }
    void bytes_go_out_unchanged() {
        QFETCH(QByteArray, bytes);
        link_up();
        host->core()->send_bytes(bytes);
        QVERIFY(sim->wait_for_bytes(int(bytes.size())));
        settle(50);
        QCOMPARE(sim->received(), bytes);
    }

    // One character every 5 ms, the carriage return 5 ms after the last.
    void keystrokes_keep_their_timing() {
        link_up();
        const QByteArray text = "rftest 10 100 -10 2 0 255";
        host->core()->send_keystrokes(QString::fromLatin1(text), 5);
        QVERIFY(sim->wait_for_bytes(int(text.size()) + 1));
        QCOMPARE(sim->received(), text + '\r');
        const QList<double> t = byte_times(*sim);
        // Each byte's lateness against its slot, relative to the earliest, is
        // bounded, and most bytes keep the 5 ms step.
        QList<double> late, gaps;
        for (qsizetype i = 0; i < t.size(); ++i)
            late << t[i] - 5.0 * i;
        for (qsizetype i = 1; i < t.size(); ++i)
            gaps << t[i] - t[i - 1];
        const auto [lo, hi] = std::minmax_element(late.begin(), late.end());
        QVERIFY2(*hi - *lo < 30, qPrintable(QString::number(*hi - *lo)));
        std::sort(gaps.begin(), gaps.end());
        const double median = gaps[gaps.size() / 2];
        QVERIFY2(median > 4.0 && median < 6.5, qPrintable(QString::number(median)));
    }

    void keystrokes_drop_non_ascii() {
        link_up();
        host->core()->send_keystrokes(QStringLiteral("a距b\u00e9c"), 1);
        QVERIFY(sim->wait_for_bytes(4));
        settle(30);
        QCOMPARE(sim->received(), QByteArray("abc\r"));
    }

    // Two overlapping typing jobs and a reset during the first never mix.
    void one_schedule_never_interleaves() {
        link_up();
        auto* core = host->core();
        // A slow pace: the module stamps a byte when it reads it, and a read
        // held up on a loaded machine takes later bytes with it, so the pace
        // check below allows for a late read of up to half of the job.
        core->send_keystrokes(QStringLiteral("param"), 25);
        core->send_keystrokes(QStringLiteral("save"), 25);
        settle(35); // the first job is typing now
        core->send_bytes(QByteArray("\x1a", 1));
        core->send_bytes(QByteArray("ver\r"));
        const QByteArray want = QByteArray("param\rsave\r\x1aver\r");
        QVERIFY(sim->wait_for_bytes(int(want.size())));
        settle(30);
        QCOMPARE(sim->received(), want);
        // The second job starts only after the first one's carriage return.
        const QList<double> t = byte_times(*sim);
        QVERIFY(t[6] >= t[5]);
        QVERIFY2(t[10] - t[6] >= 4 * 25 - 45, qPrintable(QString::number(t[10] - t[6])));
    }

    // A command and its typed value are one unit: the value starts its lead
    // after the command's bytes, and a second command queued during that
    // pause goes out only after the first one's carriage return.
    void commands_keep_their_value_together() {
        link_up();
        auto* core = host->core();
        core->send_command("log ", QStringLiteral("0"), 120, 5);
        settle(30); // inside the first command's pause
        core->send_command("log ", QStringLiteral("2"), 120, 5);
        const QByteArray want = "log 0\rlog 2\r";
        QVERIFY(sim->wait_for_bytes(int(want.size()), 5000));
        settle(30);
        QCOMPARE(sim->received(), want);
        const QList<double> t = byte_times(*sim);
        QVERIFY2(t[4] - t[3] >= 95, qPrintable(QString::number(t[4] - t[3]))); // lead after "log "
        QVERIFY2(t[10] - t[9] >= 95, qPrintable(QString::number(t[10] - t[9])));
        QVERIFY(t[6] >= t[5]); // second command after the first carriage return
    }

    // Blocks from two threads stay whole and keep each thread's order.
    void blocks_from_two_threads_stay_whole() {
        link_up();
        auto* core = host->core();
        constexpr int kBlocks = 200;
        auto sender = [core](char tag) {
            for (int i = 0; i < kBlocks; ++i) {
                QByteArray b = QByteArray(1, tag) + QByteArray::number(i).rightJustified(4, '0');
                b += QByteArray(58, tag) + '|';
                core->send_bytes(b);
            }
        };
        std::thread a(sender, 'A'), b(sender, 'B');
        a.join();
        b.join();
        QVERIFY(sim->wait_for_bytes(2 * kBlocks * 64, 10000));
        const QByteArray got = sim->received();
        QCOMPARE(got.size(), 2 * kBlocks * 64);
        int next[2] = {0, 0};
        for (qsizetype at = 0; at < got.size(); at += 64) {
            const QByteArray blk = got.mid(at, 64);
            const char tag = blk[0];
            QVERIFY2(tag == 'A' || tag == 'B', blk.constData());
            QCOMPARE(blk.mid(5, 58), QByteArray(58, tag));
            QCOMPARE(blk.mid(1, 4).toInt(), next[tag - 'A']++);
        }
        QCOMPARE(next[0], kBlocks);
        QCOMPARE(next[1], kBlocks);
    }

    void sends_without_link_are_dropped() {
        testsupport::LogCapture logs;
        sim = std::make_unique<SimModule>();
        host = std::make_unique<LinkHost>();
        host->core()->send_bytes("early\r");
        host->core()->send_keystrokes(QStringLiteral("early"), 1);
        QVERIFY(logs.contains(QStringLiteral("send_bytes: no link, 6 bytes dropped"), QStringLiteral("warning")));
        QVERIFY(
            logs.contains(QStringLiteral("send_keystrokes: no link, text dropped: early"), QStringLiteral("warning")));
        host->core()->send_command("log ", QStringLiteral("1"), 120);
        QVERIFY(logs.contains(QStringLiteral("send_command: no link, 4 bytes and text dropped: 1"),
                              QStringLiteral("warning")));
        host->connect_serial(sim->port());
        QVERIFY(host->wait_connected(true));
        host->core()->send_bytes("now\r");
        QVERIFY(sim->wait_for_bytes(4));
        host->disconnect_serial();
        host->core()->send_bytes("late\r");
        settle(50);
        QCOMPARE(sim->received(), QByteArray("now\r"));
    }

    void lines_arrive_framed() {
        link_up();
        sim->raw(QByteArray("one\r\ntwo\n\n\r\nbad \xff\n  \n\xef\xbb\xbf\r\nlast"));
        sim->say(QStringLiteral(" tail"));
        QVERIFY(host->wait_lines(6));
        settle(30);
        QCOMPARE(host->lines,
                 (QStringList{"one", "two", QStringLiteral("bad \uFFFD"), "  ", QStringLiteral("\uFEFF"), "last tail"}));
    }

    void a_hundred_thousand_lines_arrive_in_order() {
        link_up();
        constexpr int kLines = 100000;
        host->core()->send_bytes("flood 100000 80\r");
        QVERIFY(host->wait_lines(kLines, 60000));
        settle(50);
        QCOMPARE(host->lines.size(), kLines);
        for (int i = 0; i < kLines; ++i)
            if (host->lines[i] != flood_line(i))
                QFAIL(qPrintable(QStringLiteral("line %1 is %2").arg(i).arg(host->lines[i].left(40))));
    }

    // A line of 1 MiB is whole; a longer run is dropped with one warning.
    void long_lines() {
        testsupport::LogCapture logs;
        link_up();
        const qint64 mib = 1024 * 1024;
        host->core()->send_bytes(QStringLiteral("echo before\rfill %1 78\rfill 1 0a\recho middle\r"
                                                "fill %2 79\rfill 1 0a\recho after\r")
                                     .arg(mib)
                                     .arg(mib + 101)
                                     .toLatin1());
        QVERIFY(host->wait_lines(4, 20000));
        settle(50);
        QCOMPARE(host->lines.size(), 4);
        QCOMPARE(host->lines[0], QStringLiteral("before"));
        QCOMPARE(host->lines[1].size(), mib);
        QCOMPARE(host->lines[1], QString(mib, QLatin1Char('x')));
        QCOMPARE(host->lines[2], QStringLiteral("middle"));
        QCOMPARE(host->lines[3], QStringLiteral("after"));
        const QStringList warnings = logs.texts(QStringLiteral("SerialWorker"), QStringLiteral("warning"));
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings[0].contains(QString::number(mib + 101)), qPrintable(warnings[0]));
    }

    void port_that_cannot_open_data() {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing device") << "/dev/halvix-no-such-port"
                                        << "";
        QTest::newRow("no port name") << ""
                                      << "no port name given";
    }
    void port_that_cannot_open() {
        QFETCH(QString, port);
        QFETCH(QString, reason);
        host = std::make_unique<LinkHost>();
        host->connect_serial(port);
        QVERIFY(host->wait_connected(false));
        QCOMPARE(host->reports, QList<bool>{false});
        QCOMPARE(host->statuses.size(), 1);
        const QString s = host->statuses[0];
        QVERIFY2(s.startsWith(QStringLiteral("Cannot open ") + port + QStringLiteral(": ")), qPrintable(s));
        QVERIFY2(s.size() > QStringLiteral("Cannot open : ").size() + port.size(), qPrintable(s));
        if (!reason.isEmpty())
            QVERIFY(s.endsWith(reason));
        QCOMPARE(host->form.statusBar()->currentMessage(), s);
        QVERIFY(host->btn_connect->isEnabled());
        QVERIFY(host->disconnect_serial() < 1000);
    }

    // The module vanishes mid-stream: every line that got in is delivered
    // whole and in order, the link reports down, and the tool goes on. A port
    // opened through a link whose name holds markers is named as it is. When
    // the window has stopped taking lines, the worker has paused with the
    // rest in the port's buffer: that rest still becomes its lines.
    void module_vanishes_mid_stream_data() {
        QTest::addColumn<QString>("link_name"); // empty: the device itself
        QTest::addColumn<bool>("stalled");      // the window serves no event until the loss is handled
        QTest::newRow("device") << QString() << false;
        QTest::newRow("link named with markers") << QStringLiteral("tty%1%2") << false;
        QTest::newRow("consumer stalled at the loss") << QString() << true;
    }
    void module_vanishes_mid_stream() {
        QFETCH(QString, link_name);
        QFETCH(bool, stalled);
        testsupport::LogCapture logs;
        QTemporaryDir links;
        link_up(link_name.isEmpty() ? QString() : links.filePath(link_name));
        const QString port = link_name.isEmpty() ? sim->port() : links.filePath(link_name);
        QCOMPARE(host->statuses, QStringList{QStringLiteral("Connected to ") + port + QStringLiteral(" @ 115200")});
        QVERIFY(logs.contains(QStringLiteral("opened ") + port + QStringLiteral(" @ 115200"), QStringLiteral("debug")));
        qint64 flood = -1;
        if (!stalled) {
            host->core()->send_bytes("flood 10000000 80\r");
            QVERIFY(host->wait_lines(2000));
            sim->close_port();
        } else {
            // Seen in the worker's thread, since this one serves nothing.
            struct Seen {
                std::atomic<qint64> lines{0};
                std::atomic<bool> down{false};
            };
            const auto seen = std::make_shared<Seen>();
            auto* w = host->worker_;
            connect(
                w, &SerialWorker::line_arrived, w, [seen](const QString&) { ++seen->lines; }, Qt::DirectConnection);
            connect(
                w, &SerialWorker::connected, w, [seen](bool up) { seen->down = seen->down || !up; },
                Qt::DirectConnection);
            // Enough for the worker to pause, and a rest that fits the port's
            // buffer (so the port still watches for the loss) whatever the
            // worker read before it paused.
            const qint64 line_bytes = 81; // 80 and the LF
            const qint64 pause_at = (SerialWorker::kMaxMarkers + 1) * SerialWorker::kAckLines;
            flood = pause_at + SerialWorker::kPortBufferBytes / line_bytes / 2 + 16 * 1024 / line_bytes;
            host->core()->send_bytes("flood " + QByteArray::number(flood) + " 80\r");
            QDeadlineTimer dl(testsupport::scaled_ms(10000));
            QElapsedTimer still;
            still.start();
            for (qint64 last = -1; !dl.hasExpired(); QThread::msleep(1)) {
                if (seen->lines.load() != last) {
                    last = seen->lines.load();
                    still.restart();
                } else if (last >= pause_at && still.elapsed() >= testsupport::scaled_ms(100)) {
                    break; // paused, and the rest has had time to arrive
                }
            }
            const qint64 before_loss = seen->lines.load();
            QVERIFY2(before_loss >= pause_at && before_loss < flood &&
                         (flood - before_loss) * line_bytes < SerialWorker::kPortBufferBytes,
                     qPrintable(QString::number(before_loss)));
            sim->close_port();
            while (!seen->down.load() && !dl.hasExpired())
                QThread::msleep(1);
            QVERIFY(seen->down.load());
            QCOMPARE(seen->lines.load(), flood);
        }
        QVERIFY(host->wait_connected(false));
        QCOMPARE(host->reports, (QList<bool>{true, false}));
        const QString s = host->statuses.last();
        QVERIFY2(s.contains(port) && s.contains(QStringLiteral("lost")), qPrintable(s));
        QVERIFY(!host->btn_disconnect->isEnabled());
        QVERIFY(!host->btn_mcuReset->isEnabled());
        settle(50);
        for (int i = 0; i < host->lines.size(); ++i)
            if (host->lines[i] != flood_line(i))
                QFAIL(qPrintable(
                    QStringLiteral("line %1 of %2 is %3").arg(i).arg(host->lines.size()).arg(host->lines[i])));
        if (stalled)
            QCOMPARE(host->lines.size(), flood);
        host->core()->send_bytes("x");
        QVERIFY(logs.contains(QStringLiteral("send_bytes: no link, 1 bytes dropped")));
        QVERIFY(host->disconnect_serial() < 1000);

        // A new module, a new link: nothing of the old one follows.
        sim = std::make_unique<SimModule>();
        host->lines.clear();
        host->connect_serial(sim->port());
        QVERIFY(host->wait_connected(true));
        host->core()->send_bytes("echo again\r");
        QVERIFY(host->wait_lines(1));
        QCOMPARE(host->lines, QStringList{"again"});
        QCOMPARE(sim->received(), QByteArray("echo again\r"));
    }

    void stop_while_lines_stream() {
        link_up();
        host->core()->send_bytes("flood 100000000 80\r");
        QVERIFY(host->wait_lines(1000));
        QPointer<QThread> thread = host->thread;
        const qint64 took = host->disconnect_serial();
        QVERIFY2(took < 1000, qPrintable(QString::number(took)));
        QVERIFY(thread.isNull()); // it had ended and was let go of
    }

    // A stop writes out what is queued first, but for at most 500 ms.
    void stop_writes_out_the_queue() {
        link_up();
        host->core()->send_bytes(QByteArray("\x1a", 1));
        host->disconnect_serial();
        QVERIFY(sim->wait_for_bytes(1));
        QCOMPARE(sim->received(), QByteArray("\x1a", 1));

        cleanup();
        link_up();
        host->core()->send_keystrokes(QString(400, QLatin1Char('k')), 5); // 2 s of typing
        const qint64 took = host->disconnect_serial();
        QVERIFY2(took >= 450 && took < 1000, qPrintable(QString::number(took)));
        settle(50);
        const qsizetype typed = sim->received().size();
        QVERIFY2(typed >= 60 && typed <= 102, qPrintable(QString::number(typed)));
    }
};

QTEST_MAIN(TestSerialLink)
#include "test_serial_link.moc"
