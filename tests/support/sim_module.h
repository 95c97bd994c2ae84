#pragma once
// The simulated module as a child process: a pseudo-terminal pair whose
// other end the tool opens as its serial port. Every byte that reaches the
// module is recorded with its arrival time.
#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>

namespace testsupport {

struct Arrival {
    qint64 t_us; // microseconds since the module started
    QByteArray bytes;
};

// The module ends with the thread that made this, even when the test is
// killed, so make it in the thread that outlives its use.
class SimModule {
public:
    explicit SimModule(const QStringList& extra_args = {});
    ~SimModule();

    QString port() const { return port_; }
    qint64 pid() const { return proc_.processId(); }

    // Everything received so far, in arrival order.
    QList<Arrival> arrivals() const;
    QByteArray received() const;
    // The command lines the module has read.
    QStringList commands() const;
    // Waits (processing events) until pred(received()) holds.
    bool wait_until(const std::function<bool(const QByteArray&)>& pred, int timeout_ms = 5000) const;
    bool wait_for_bytes(int count, int timeout_ms = 5000) const;

    // Control: a line to the tool, raw bytes, closing the module's end.
    void say(const QString& line);
    void raw(const QByteArray& bytes);
    void close_port(); // the module vanishes
    void stop_streams();

private:
    void control(const QByteArray& line);
    QTemporaryDir dir_;
    QProcess proc_;
    QString port_;
    QString record_;
    QString commands_;
};

// The module's path (HALVIX_SIMMODULE, set by the test runner).
QString simmodule_path();

} // namespace testsupport
