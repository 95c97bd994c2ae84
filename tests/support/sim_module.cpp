/*
 * Runs the simulated module as a child process and reads back what it recorded. The constructor
 * starts the module with a record file and a commands file in a temporary directory, then learns
 * the port from its first stdout line, "PTY <path>". Control lines go to the module's stdin.
 * arrivals(), received() and commands() re-read those files on each call, and wait_until polls
 * received() while processing events. The destructor asks the module to quit and kills it if it
 * does not end in time.
 */
#include "tests/support/sim_module.h"

#include "tests/support/time_scale.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <csignal>
#include <stdexcept>
#include <sys/prctl.h>
#include <unistd.h>

namespace testsupport {

QString simmodule_path() {
    // An unset or empty HALVIX_SIMMODULE falls back to simmodule next to the test binary.
    const QByteArray env = qgetenv("HALVIX_SIMMODULE");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    return QCoreApplication::applicationDirPath() + QStringLiteral("/simmodule");
}

SimModule::SimModule(const QStringList& extra_args) {
    record_ = dir_.filePath(QStringLiteral("record.txt"));
    commands_ = dir_.filePath(QStringLiteral("commands.txt"));
    QStringList args{QStringLiteral("--record"), record_, QStringLiteral("--commands"), commands_};
    args << extra_args;
    // The module's stderr goes straight to the test's stderr. Only stdout is read here, for the
    // port line.
    proc_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A test killed at its time limit must not leave its module serving on:
    // the module dies with the thread that starts it (the kernel's parent
    // death signal), or at once if that is already gone.
    const pid_t starter = ::getpid();
    proc_.setChildProcessModifier([starter] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != starter)
            ::_exit(1);
    });
    proc_.start(simmodule_path(), args);
    // A failure to start throws, so a constructed SimModule always had a running module.
    if (!proc_.waitForStarted(scaled_ms(5000)))
        throw std::runtime_error("simmodule did not start: " + proc_.errorString().toStdString());
    QDeadlineTimer dl(scaled_ms(5000));
    QByteArray out;
    // Reads stdout in waits of up to 100 ms until a whole line has arrived or the scaled 5 s pass.
    // Bytes after the first newline are not used.
    while (!out.contains('\n') && !dl.hasExpired()) {
        proc_.waitForReadyRead(100);
        out += proc_.readAllStandardOutput();
    }
    const QByteArray first = out.left(out.indexOf('\n')).trimmed();
    if (!first.startsWith("PTY "))
        throw std::runtime_error("simmodule gave no port: " + first.toStdString());
    // The port is the rest of the line after "PTY ".
    port_ = QString::fromLocal8Bit(first.mid(4));
}

SimModule::~SimModule() {
    // Only a running module is told to quit. A module that has already ended, as after close_port,
    // is left alone.
    if (proc_.state() != QProcess::NotRunning) {
        control("quit");
        // The module gets a scaled 2 s to quit by itself. After a kill, the wait is a fixed 2 s.
        if (!proc_.waitForFinished(scaled_ms(2000))) {
            proc_.kill();
            proc_.waitForFinished(2000);
        }
    }
}

QList<Arrival> SimModule::arrivals() const {
    QList<Arrival> out;
    QFile f(record_);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    // Each record line is decimal microseconds, a space and the bytes in hex: "1500 4142" is bytes
    // "AB" at 1500 µs.
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (const auto& l : lines) {
        const int sp = l.indexOf(' ');
        // This skips the empty piece after the final newline and any line that has no space or
        // starts with one.
        if (sp <= 0)
            continue;
        out.append({l.left(sp).toLongLong(), QByteArray::fromHex(l.mid(sp + 1))});
    }
    return out;
}

// Joins the bytes of all arrivals in record order, without the times.
QByteArray SimModule::received() const {
    QByteArray all;
    for (const auto& a : arrivals())
        all += a.bytes;
    return all;
}

QStringList SimModule::commands() const {
    QFile f(commands_);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // A trailing newline leaves an empty last piece, which is dropped. An empty file gives an
    // empty list.
    QStringList out = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    if (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

// Each check re-reads the record file. pred is checked once more after the deadline, so an arrival
// at the very end still counts.
bool SimModule::wait_until(const std::function<bool(const QByteArray&)>& pred, int timeout_ms) const {
    QDeadlineTimer dl(scaled_ms(timeout_ms));
    while (!dl.hasExpired()) {
        if (pred(received()))
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return pred(received());
}

bool SimModule::wait_for_bytes(int count, int timeout_ms) const {
    // Counts total bytes across arrivals: a count of 4 is met by arrivals of 3 bytes and 1 byte.
    return wait_until([count](const QByteArray& b) { return b.size() >= count; }, timeout_ms);
}

void SimModule::control(const QByteArray& line) {
    // Each command is one newline-ended line on the module's stdin.
    proc_.write(line + "\n");
    proc_.waitForBytesWritten(scaled_ms(1000));
}

void SimModule::say(const QString& line) { control("say " + line.toUtf8()); }
// Hex-encoding lets any byte, newlines included, travel on one control line.
void SimModule::raw(const QByteArray& bytes) { control("raw " + bytes.toHex()); }
void SimModule::close_port() {
    control("close");
    // Waits for the process to end, since closing makes the module exit. The destructor then finds
    // it no longer running.
    proc_.waitForFinished(scaled_ms(2000));
}
void SimModule::stop_streams() { control("stop"); }

} // namespace testsupport
