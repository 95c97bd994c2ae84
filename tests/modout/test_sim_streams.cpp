// The simulated module's DETOUT, FFT and FIFO streams, read straight from its
// pseudo-terminal and run through the tool's parsers.
#include "libs/zazarude/parseTools.h"
#include "libs/zazarude/radarIO.h"
#include "libs/zazarude/radarSP.h"
#include "tests/support/driver_process.h"
#include "tests/support/pty_end.h"
#include "tests/support/sim_module.h"
#include "tests/support/time_scale.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

using namespace zazarude;
using testsupport::PtyEnd;

namespace {

// A snapshot of one process's CPU time and memory, read from Linux /proc.
struct Usage {
    double cpu_s = 0;   // user and system time so far
    qint64 rss_kib = 0; // resident memory now
};

// A file that cannot be opened leaves its fields at 0.
Usage usage(qint64 pid) {
    Usage u;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        // After the command's closing parenthesis: state is field 0, utime 11, stime 12.
        const QByteArray all = stat.readAll();
        // The command name may hold blanks and parentheses, so fields are split only after the
        // last ')'; the +2 skips that parenthesis and the blank after it.
        const QList<QByteArray> f = all.mid(all.lastIndexOf(')') + 2).split(' ');
        if (f.size() > 12)
            u.cpu_s = double(f[11].toLongLong() + f[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
    }
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& l : status.readAll().split('\n'))
            if (l.startsWith("VmRSS:"))
                u.rss_kib = l.mid(6).trimmed().split(' ').value(0).toLongLong();
    return u;
}

// A zombie counts as gone: it runs no more, whoever is to reap it.
bool running(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // A stat file that cannot be opened means the process no longer exists.
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray all = stat.readAll();
    // The state letter is the single byte two past the last ')'.
    return all.mid(all.lastIndexOf(')') + 2, 1) != "Z";
}

} // namespace


// Each test starts a simulated module and talks to it through its pseudo-terminal, the way the
// tool does.
class TestSimStreams : public QObject {
    Q_OBJECT
private slots:
    // rftest 10 100 -10 2 0 63: 64 bins, frames of 2x2x64 = 256 words, numbered
    // from 0, with SNRs of 40.00 dB (antenna 1) and 33.98 dB (antenna 2).
    void rftest_frames() {
        testsupport::SimModule sim;
        PtyEnd pty(sim.port());
        QVERIFY(pty.ok());
        // Commands are ended by a carriage return.
        pty.send("rftest 10 100 -10 2 0 63\r");
        radarIO::FifoStreamParser parser;
        int frames = 0;
        QElapsedTimer t;
        t.start();
        // Stops after five frames or ten seconds in all; each single line may wait up to two
        // seconds.
        while (frames < 5 && t.elapsed() < 10000) {
            const auto l = pty.line(2000);
            QVERIFY2(l, "the stream stalled");
            // Lines that are not FIFO lines are skipped; whatever process_fifo_line returns is
            // added to the count of finished frames.
            if (const auto parsed = parseTools::parseLine_fifoData(*l))
                frames += parser.process_fifo_line(*parsed);
        }
        QCOMPARE(frames, 5);
        const auto& d = parser.get_dict();
        QCOMPARE(d.number, (std::vector<std::uint32_t>{0, 1, 2, 3, 4}));
        QCOMPARE(d.ReadDataSize, std::vector<std::uint32_t>(5, 256));
        QCOMPARE(parser.bad_frames(), qint64(0));
        for (qint64 i = 0; i < 5; ++i) {
            // With 2 chirps and 2 antennas, each frame splits into four spectra keyed by chirp and
            // antenna.
            const auto s = radarSP::fftData_parser(d, i, 2, 2);
            QCOMPARE(s.size(), size_t(4));
            // chirp2_ant2 is not checked; 20 * log10(50) is the 33.98 dB of antenna 2.
            for (const auto& [key, want] : {std::pair{"chirp1_ant1", 40.0}, std::pair{"chirp1_ant2", 20 * std::log10(50.0)},
                                            std::pair{"chirp2_ant1", 40.0}}) {
                std::vector<double> mags;
                for (const auto& v : s.at(QString::fromLatin1(key))[0])
                    mags.push_back(std::abs(v));
                QCOMPARE(mags.size(), size_t(64));
                // Whole spectrum, and its first half with DC removal and guard cells.
                for (const auto& r : {radarSP::calculate_snr(mags), radarSP::calculate_snr(std::span(mags).first(32), 2, 1)}) {
                    QVERIFY2(std::abs(r.snr - want) < 1e-9, key);
                    QCOMPARE(r.peak_idx, qint64(16));
                    QVERIFY(std::abs(r.noise - 5.0) < 1e-12);
                }
            }
        }

        // A reset stops the stream: nothing follows "RESET".
        pty.send(QByteArray(1, '\x1A'));
        bool reset = false;
        // Before "RESET" each wait allows three seconds; after it only 300 ms, and any line at all
        // fails. The loop ends when a wait gives no line.
        while (const auto l = pty.line(reset ? 300 : 3000)) {
            if (reset)
                QFAIL(qPrintable("line after the reset: " + *l));
            reset = *l == QStringLiteral("RESET");
        }
        QVERIFY(reset);
    }

    void rftest_refuses_bad_arguments() {
        testsupport::SimModule sim;
        PtyEnd pty(sim.port());
        QVERIFY(pty.ok());
        // The same command with its last two arguments 9 and 3 instead of 0 and 63 must be
        // answered with "ERR rftest" within three seconds.
        pty.send("rftest 10 100 -10 2 9 3\r");
        const auto l = pty.line(3000);
        QCOMPARE(l.value_or(QString()), QStringLiteral("ERR rftest"));
    }

    void motion_lines() {
        // The motion pattern 1101 is expected back line by line, repeated: twelve lines give it
        // three times.
        testsupport::SimModule sim({QStringLiteral("--rate"), QStringLiteral("500"), QStringLiteral("--motion=1101")});
        PtyEnd pty(sim.port());
        QVERIFY(pty.ok());
        pty.send("det motion\r");
        QString seen;
        while (seen.size() < 12) {
            const auto l = pty.line(3000);
            QVERIFY(l);
            const auto v = parseTools::parseLine_mcuDETOUT(*l);
            QVERIFY2(v, qPrintable(*l));
            seen += *v ? u'1' : u'0';
        }
        QCOMPARE(seen, QStringLiteral("110111011101"));
    }

    // Pieces come shuffled; together they cover every bin exactly once a frame.
    void fft_pieces() {
        // A 64-bin spectrum in pieces of 10 makes 7 pieces a frame, the last holding 4 bins, so
        // three frames are 21 lines.
        testsupport::SimModule sim({QStringLiteral("--rate"), QStringLiteral("100"), QStringLiteral("--fft-len"),
                                    QStringLiteral("64"), QStringLiteral("--fft-piece"), QStringLiteral("10")});
        PtyEnd pty(sim.port());
        QVERIFY(pty.ok());
        pty.send("det fft\r");
        std::vector<int> hits(64, 0);
        QList<qint64> starts;
        for (int piece = 0; piece < 7 * 3; ++piece) { // three frames of 7 pieces
            const auto l = pty.line(3000);
            QVERIFY(l);
            const auto [start, values] = parseTools::paresLine_fftData(*l);
            QVERIFY2(start, qPrintable(*l));
            // A piece must lie wholly inside the 64 bins, which also keeps the hits index in
            // range.
            QVERIFY(*start + qint64(values.size()) <= 64);
            starts << *start;
            for (size_t i = 0; i < values.size(); ++i) {
                ++hits[size_t(*start) + i];
                // Bin 16 must hold the peak of at least 120; every other bin must stay below 20.
                if (*start + qint64(i) == 16)
                    QVERIFY(values[i] >= 120);
                else
                    QVERIFY(values[i] < 20);
            }
        }
        // Three frames that each cover every bin exactly once give 3 hits in each of the 64 bins.
        QCOMPARE(hits, std::vector<int>(64, 3));
        QVERIFY2(starts.mid(0, 7) != (QList<qint64>{0, 10, 20, 30, 40, 50, 60}), "pieces not shuffled");
    }

    // The tool closes its port while a stream runs: the module waits for a
    // reader without spinning, and keeps no more of what it could not send
    // than a bounded backlog.
    void quiet_when_nobody_reads_data() {
        // Three streams are tried: location lines at rate 5000, FFT pieces at rate 500, and FIFO
        // frames of 256 bins.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("command");
        QTest::newRow("location lines") << QStringList{"--rate", "5000"} << QByteArray("det loc2d");
        QTest::newRow("FFT pieces") << QStringList{"--rate", "500"} << QByteArray("det fft");
        QTest::newRow("FIFO frames") << QStringList{} << QByteArray("rftest 10 10 -10 2 0 255");
    }
    void quiet_when_nobody_reads() {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, command);
        testsupport::SimModule sim(args);
        {
            // The inner scope destroys the terminal end, closing the tool's side after one line
            // has shown the stream running.
            PtyEnd pty(sim.port());
            QVERIFY(pty.ok());
            pty.send(command + '\r');
            QVERIFY2(pty.line(3000), "the stream did not start");
        }
        // The measurement starts one second later, so it covers the module once it can no longer
        // send.
        QThread::msleep(1000); // the link fills up
        const Usage before = usage(sim.pid());
        QElapsedTimer t;
        t.start();
        QThread::msleep(3000);
        const Usage after = usage(sim.pid());
        // CPU seconds used over wall seconds elapsed: 0.06 s over 3.0 s is 0.02, which is 2 % of a
        // core.
        const double cpu = (after.cpu_s - before.cpu_s) / (double(t.elapsed()) / 1000.0);
        qInfo("cpu %.1f %%, resident %lld -> %lld KiB", cpu * 100, before.rss_kib, after.rss_kib);
        // The sanitizer build's module costs more for the same work.
        QVERIFY2(cpu < 0.05 * testsupport::time_scale(),
                 qPrintable(QStringLiteral("%1 % of a core").arg(cpu * 100, 0, 'f', 1)));
#ifndef __SANITIZE_ADDRESS__
        // AddressSanitizer keeps freed memory in quarantine, so resident memory
        // grows there whatever the module does; its leak check stands in.
        QVERIFY2(after.rss_kib - before.rss_kib < 1024,
                 qPrintable(QStringLiteral("grew by %1 KiB").arg(after.rss_kib - before.rss_kib)));
#endif
    }

    // A test killed at its time limit leaves no module behind.
    void module_ends_with_its_starter() {
        QTemporaryDir dir;
        QProcess holder;
        // The holder driver starts a module and writes "MODULE <pid>" on its standard output.
        testsupport::start_driver(holder, QStringLiteral("sim_holder"), {}, dir.path());
        QVERIFY(holder.waitForStarted(5000));
        QByteArray out;
        QDeadlineTimer dl(10000);
        // Output is gathered until a newline arrives or ten seconds pass.
        while (!out.contains('\n') && !dl.hasExpired()) {
            holder.waitForReadyRead(100);
            out += holder.readAllStandardOutput();
        }
        QVERIFY2(out.startsWith("MODULE "), out.constData());
        // mid(7) skips "MODULE ".
        const qint64 module = out.mid(7).trimmed().toLongLong();
        // A pid above 1 rules out a failed parse (0) and init (1).
        QVERIFY(module > 1);
        // If the test fails early, the guard kills the module so no stray one is left behind.
        const auto reap = qScopeGuard([module] {
            if (running(module))
                ::kill(pid_t(module), SIGKILL);
        });
        QVERIFY(running(module));
        ::kill(pid_t(holder.processId()), SIGKILL);
        QVERIFY(holder.waitForFinished(5000));
        QTRY_VERIFY_WITH_TIMEOUT(!running(module), 3000);
    }

    // The simulated module explains itself, and refuses what it cannot use
    // with a pointer to that explanation instead of starting.
    void command_line_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exit_code");
        QTest::addColumn<bool>("on_stdout");
        QTest::addColumn<QStringList>("says");
        // Text that the help output must contain.
        const QStringList options{"--rate N", "--fft-len N", "--fft-piece N", "--fft-peak=N", "--motion=DIGITS",
                                  "--loc-fn0=N", "--record FILE", "--commands FILE", "--help", "PTY <path>",
                                  "det motion", "rftest"};
        QTest::newRow("--help") << QStringList{"--help"} << 0 << true << options;
        // "-h" is honoured even after another option with its value.
        QTest::newRow("-h after an option") << QStringList{"--rate", "50", "-h"} << 0 << true << options;
        // Errors must exit with code 2, write only to standard error, name the fault and point to
        // --help.
        QTest::newRow("unknown option") << QStringList{"--bogus"} << 2 << false
                                        << QStringList{"unknown option --bogus", "--help"};
        QTest::newRow("rate not a number") << QStringList{"--rate", "fast"} << 2 << false
                                           << QStringList{"--rate needs a number, not 'fast'", "--help"};
        QTest::newRow("length missing") << QStringList{"--fft-len"} << 2 << false
                                        << QStringList{"--fft-len needs a number", "--help"};
    }
    void command_line() {
        QFETCH(QStringList, args);
        QFETCH(int, exit_code);
        QFETCH(bool, on_stdout);
        QFETCH(QStringList, says);
        QProcess p;
        p.start(testsupport::simmodule_path(), args);
        // A module that accepts its arguments keeps serving, so a timeout here means it did not
        // answer and exit.
        QVERIFY2(p.waitForFinished(testsupport::scaled_ms(5000)), "it started serving instead of answering");
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), exit_code);
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        const QString err = QString::fromUtf8(p.readAllStandardError());
        const QString text = on_stdout ? out : err;
        // The stream not chosen must stay empty.
        QVERIFY2((on_stdout ? err : out).isEmpty(), qPrintable(on_stdout ? err : out));
        for (const QString& s : says)
            QVERIFY2(text.contains(s), qPrintable(s + QStringLiteral(" missing from:\n") + text));
    }
};

QTEST_GUILESS_MAIN(TestSimStreams)
#include "test_sim_streams.moc"
