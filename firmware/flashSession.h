#pragma once
// One side of the flash protocol: the acknowledgement flag that received
// lines set, the wait for it, and the steps of an update. The steps run in a
// job thread; the flag is the only state they share with the GUI thread. The
// window owns one session; tests drive it without a window.
#include "workers/taskCore.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <atomic>
#include <functional>

namespace zazarude::app_logging {
class Logger;
}

class FlashSession {
public:
    // Hands one frame to the link, whole (the core's send_bytes).
    using Sender = std::function<void(const QByteArray&)>;

    static constexpr int LOOK_INTERVAL_MS = 50;
    static constexpr double ACK_TIMEOUT_S = 2.0;

    explicit FlashSession(const zazarude::app_logging::Logger& log);

    // GUI thread: a received line; an acknowledgement sets the flag.
    void on_uart_line(const QString& s);

    bool ack_ok() const { return _ack_ok.load(); }
    void set_ack_ok(bool v) { _ack_ok.store(v); }

    // Job thread: looks at the flag every LOOK_INTERVAL_MS until it is set
    // (true) or timeout seconds have passed (false). Also ends, false, at the
    // next look once stop() was called or the thread is asked to stop, so a
    // window that goes away never waits out a whole time-out.
    bool wait_ack(double timeout = ACK_TIMEOUT_S) const;
    void stop() { _stop.store(true); }

    // The steps, each run in the job thread: clear the flag, send the frame,
    // log, wait; the result text, or an error with the failure text.
    QString step_handshake(const Sender& send);
    QString step_start(const Sender& send);
    QString step_finish(const Sender& send);
    // The step of block idx + 1 of total, at start + idx * 2048; the frame is
    // built when the step runs.
    std::function<QString()> make_step_send(const Sender& send, quint64 start, qint64 idx, qint64 total,
                                            QByteArray data);

    // The N + 3 steps of one update in their order. They capture the sender,
    // the start address and the parts now, and this session.
    QList<Step> build_steps(const Sender& send, quint64 start, const QList<QByteArray>& parts);

private:
    enum class Level { Debug, Info };
    QString run_step(const Sender& send, const QByteArray& frame, Level level, const QString& sent_text,
                     const QString& result, const QString& failure);

    const zazarude::app_logging::Logger& _log;
    std::atomic<bool> _ack_ok{false};
    std::atomic<bool> _stop{false};
};
