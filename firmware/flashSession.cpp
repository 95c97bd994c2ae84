/*
 * Runs one side of the flash protocol. Received lines set an atomic acknowledgement flag in the
 * GUI thread, and each step in the job thread clears that flag, sends its frame, logs it and waits
 * for the flag. build_steps lines up the handshake, the start, one step per block and the finish.
 * A step that sees no acknowledgement throws with its failure text.
 */
#include "firmware/flashSession.h"

#include "firmware/flashProtocol.h"
#include "libs/zazarude/app_logging.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cmath>
#include <stdexcept>

namespace {

QString hex2(quint8 b) {
    return QString::number(b, 16).rightJustified(2, QLatin1Char('0')).toUpper();
}

} // namespace

FlashSession::FlashSession(const zazarude::app_logging::Logger& log) : _log(log) {}

void FlashSession::on_uart_line(const QString& s) {
    if (!flashprotocol::is_ack(s))
        return;
    _ack_ok.store(true);
    _log.debug(QStringLiteral("ACK (0x%1%2) received from module")
                   .arg(hex2(flashprotocol::ACK_CODE[0]), hex2(flashprotocol::ACK_CODE[1])));
}

bool FlashSession::wait_ack(double timeout) const {
    // Converts seconds to whole milliseconds, clamped to 0..INT_MAX. A NaN, zero or negative
    // timeout gives 0, so the limit ends the wait at once with false. Example: 2.0 gives 2000 ms,
    // and 1e10 clamps to INT_MAX.
    const double ms = std::trunc(timeout * 1000.0);
    const int limit_ms = !(ms > 0) ? 0 : ms > double(INT_MAX) ? INT_MAX : int(ms);
    const auto stopping = [this] { return _stop.load() || QThread::currentThread()->isInterruptionRequested(); };
    QEventLoop loop;
    bool result = false;
    // Both timers are this wait's own and die with it, so neither fires later.
    QTimer look, limit;
    look.setSingleShot(true);
    look.setTimerType(Qt::PreciseTimer);
    limit.setSingleShot(true);
    limit.setTimerType(Qt::PreciseTimer);
    // The looks keep to fixed times from the start of the wait (50, 100,
    // 150 ms, ...): a look that came late does not move the later ones, and
    // one held up past several of those times skips them rather than
    // looking again at once.
    QElapsedTimer clock;
    qint64 slot = 1;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        // The flag is tested before a stop request, so an acknowledgement that has arrived is
        // still reported as true while a stop is pending.
        if (_ack_ok.load()) {
            result = true;
            loop.quit();
        } else if (stopping()) {
            loop.quit();
        } else {
            const qint64 now = clock.elapsed();
            // Example: slot 1 and a look that fires at 170 ms give max(2, 170 / 50 + 1) = 4. The
            // next look is then at 200 ms, and the 100 ms and 150 ms looks are skipped.
            slot = std::max(slot + 1, now / LOOK_INTERVAL_MS + 1);
            look.start(int(slot * LOOK_INTERVAL_MS - now));
        }
    });
    // Reaching the limit quits without setting result, so a time-out returns false.
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    clock.start();
    look.start(LOOK_INTERVAL_MS);
    limit.start(limit_ms);
    loop.exec();
    return result;
}

QString FlashSession::run_step(const Sender& send, const QByteArray& frame, Level level, const QString& sent_text,
                               const QString& result, const QString& failure) {
    _ack_ok.store(false); // an answer to anything earlier must not count for this frame
    send(frame);
    if (level == Level::Debug)
        _log.debug(sent_text);
    else
        _log.info(sent_text);
    // Without an acknowledgement the step throws its failure text. The result text is returned
    // only when the acknowledgement came in time.
    if (!wait_ack(ACK_TIMEOUT_S))
        throw std::runtime_error(failure.toStdString());
    return result;
}

QString FlashSession::step_handshake(const Sender& send) {
    const QString code = flashprotocol::handshake_hex();
    return run_step(send, flashprotocol::handshake_frame(), Level::Info,
                    QStringLiteral("Sent %1 (Handshake)").arg(code), QStringLiteral("Handshake OK"),
                    QStringLiteral("No ACK after %1").arg(code));
}

QString FlashSession::step_start(const Sender& send) {
    return run_step(send, flashprotocol::start_frame(), Level::Info, QStringLiteral("Sent 5A01 (Start Download)"),
                    QStringLiteral("Start signal OK"), QStringLiteral("No ACK after 5A01"));
}

QString FlashSession::step_finish(const Sender& send) {
    return run_step(send, flashprotocol::finish_frame(), Level::Info, QStringLiteral("Sent 5A02 (Finish)"),
                    QStringLiteral("FW Update Finished"), QStringLiteral("No ACK after 5A02"));
}

std::function<QString()> FlashSession::make_step_send(const Sender& send, quint64 start, qint64 idx, qint64 total,
                                                      QByteArray data) {
    // The part is moved into the closure, which holds it until the step runs. The address and the
    // frame are worked out only then.
    return [this, send, start, idx, total, data = std::move(data)] {
        const auto frame = flashprotocol::block_frame(flashprotocol::block_address(start, idx), data);
        // idx counts from 0 but the texts count from 1. Example: idx 0 of 5 logs "Sent block 1/5".
        const QString k = QString::number(idx + 1), n = QString::number(total);
        const QString sent = QStringLiteral("Sent block %1/%2").arg(k, n);
        return run_step(send, frame.bytes, Level::Debug, sent + QStringLiteral(", checksum=") + hex2(frame.checksum),
                        sent, QStringLiteral("No ACK for block %1").arg(k));
    };
}

QList<Step> FlashSession::build_steps(const Sender& send, quint64 start, const QList<QByteArray>& parts) {
    const qint64 n = parts.size();
    QList<Step> steps;
    // n + 3 steps: the handshake, the start and the finish around the n block steps.
    steps.reserve(n + 3);
    // Every step captures this session, so the session must outlive the steps.
    steps.append(Step([this, send] { return step_handshake(send); }, QStringLiteral("Handshake")));
    steps.append(Step([this, send] { return step_start(send); }, QStringLiteral("Start Command")));
    for (qint64 i = 0; i < n; ++i)
        steps.append(
            Step(make_step_send(send, start, i, n, parts[i]), QStringLiteral("Send block %1/%2").arg(i + 1).arg(n)));
    steps.append(Step([this, send] { return step_finish(send); }, QStringLiteral("Finish")));
    return steps;
}
