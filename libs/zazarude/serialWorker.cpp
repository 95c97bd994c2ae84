#include "libs/zazarude/serialWorker.h"

#include "libs/zazarude/app_logging.h"

#include <QEventLoop>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QStringDecoder>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <poll.h>
#include <thread>
#include <vector>

namespace zazarude::serialWorker {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

app_logging::Logger& log() {
    static app_logging::Logger& l = app_logging::lazy_logger("SerialWorker");
    return l;
}

// How long a stop may spend writing out what is still queued.
constexpr auto kDrainBudget = 500ms;

// Executes the transmit queue's entries in order: byte blocks at once, a
// keystroke job one character per step against absolute due times, so a late
// wake-up never stretches the rest of the job.
class TxSchedule {
public:
    void add(std::deque<TxEntry>&& more) {
        for (auto& e : more)
            entries_.push_back(std::move(e));
    }
    bool idle() const { return !job_ && entries_.empty(); }
    void clear() {
        entries_.clear();
        job_.reset();
    }

    // Writes everything due at now; returns when the next character is due,
    // or nothing when all is written.
    std::optional<Clock::time_point> pump(QSerialPort& port, Clock::time_point now) {
        QByteArray out;
        std::optional<Clock::time_point> next;
        for (;;) {
            if (job_) {
                Job& j = *job_;
                const qsizetype n = j.chars.size();
                while (j.next <= n && j.t0 + j.step * j.next <= now) {
                    out.append(j.next < n ? j.chars.at(j.next) : '\r');
                    ++j.next;
                }
                if (j.next <= n) {
                    next = j.t0 + j.step * j.next;
                    break;
                }
                job_.reset();
            }
            if (entries_.empty())
                break;
            TxEntry e = std::move(entries_.front());
            entries_.pop_front();
            if (e.keystrokes)
                job_ = Job{std::move(e.bytes), std::chrono::milliseconds(std::max(0, e.per_char_ms)), 0,
                           now + std::chrono::milliseconds(std::max(0, e.lead_ms))};
            else
                out.append(e.bytes);
        }
        // Written by the port's write notifier on the next pass of the loop,
        // at once when the line is free; an explicit flush into a full
        // terminal buffer would be taken for an error.
        if (!out.isEmpty())
            port.write(out);
        return next;
    }

private:
    struct Job {
        QByteArray chars;
        std::chrono::microseconds step;
        qsizetype next; // index of the next character; chars.size() is the CR
        Clock::time_point t0;
    };
    std::deque<TxEntry> entries_;
    std::optional<Job> job_;
};

bool is_fatal(QSerialPort::SerialPortError e) {
    switch (e) {
    case QSerialPort::NoError:
    case QSerialPort::TimeoutError:
    case QSerialPort::UnsupportedOperationError:
    case QSerialPort::NotOpenError:
        return false;
    default:
        return true;
    }
}

// What the worker and the consuming thread share for pacing the lines.
struct Pace {
    std::atomic<qint64> acked{0}; // markers the consuming thread has reached
    std::mutex m;
    QObject* waker = nullptr; // the serving loop's wake-up object while it runs
    bool waiting = false;     // the worker paused reading and wants a wake-up
};

// Reached by a marker in the consuming thread: every line emitted before the
// marker has been handed to its receivers there.
void acknowledge(const std::shared_ptr<Pace>& pace, const std::function<void()>& resume) {
    pace->acked.fetch_add(1);
    std::lock_guard lock(pace->m);
    if (pace->waiting && pace->waker) {
        pace->waiting = false;
        QMetaObject::invokeMethod(pace->waker, resume, Qt::QueuedConnection);
    }
}

} // namespace

// ---- TxQueue ----

void TxQueue::push_entry(TxEntry e) {
    {
        std::lock_guard lock(mutex_);
        entries_.push_back(std::move(e));
    }
    emit queued();
}

void TxQueue::push(QByteArray block) {
    push_entry(TxEntry{std::move(block), false, 0});
}

void TxQueue::push_keystrokes(QByteArray chars, int per_char_ms, int lead_ms) {
    push_entry(TxEntry{std::move(chars), true, per_char_ms, lead_ms});
}

void TxQueue::push_command(QByteArray block, QByteArray chars, int per_char_ms, int lead_ms) {
    {
        std::lock_guard lock(mutex_);
        if (!block.isEmpty())
            entries_.push_back(TxEntry{std::move(block), false, 0, 0});
        entries_.push_back(TxEntry{std::move(chars), true, per_char_ms, lead_ms});
    }
    emit queued();
}

std::deque<TxEntry> TxQueue::take_all() {
    std::lock_guard lock(mutex_);
    return std::exchange(entries_, {});
}

bool TxQueue::empty() const {
    std::lock_guard lock(mutex_);
    return entries_.empty();
}

void TxQueue::clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

// ---- LineFramer ----

void LineFramer::start_discarding(qint64 held, bool ends_in_cr) {
    discarding_ = true;
    discarded_ = held;
    discarded_cr_ = ends_in_cr;
    partial_.clear(); // give the memory back
}

QString LineFramer::decode(const char* p, qsizetype n) {
    // QString::fromUtf8 drops a leading byte order mark, which would turn a
    // line of just that mark into an empty one.
    QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return dec.decode(QByteArrayView(p, n));
}

void LineFramer::clear() {
    partial_.clear();
    discarding_ = false;
    discarded_ = 0;
    discarded_cr_ = false;
}

// ---- SerialWorker ----

struct SerialWorker::Impl {
    SerialWorker* q;
    std::atomic<bool> stop_requested{false};
    QEventLoop* loop = nullptr;
    std::unique_ptr<QSerialPort> port;
    LineFramer framer;
    TxSchedule sched;
    QTimer* tx_timer = nullptr;
    bool lost = false;
    QString lost_reason;
    // Small reads: a paused worker overshoots by at most one buffer's lines.
    std::vector<char> buf = std::vector<char>(16 * 1024);

    // Pacing (see the header): markers go to anchor, which lives in the
    // thread that created the worker.
    std::shared_ptr<Pace> pace = std::make_shared<Pace>();
    QObject* anchor = new QObject();
    qint64 marks_posted = 0;
    qint64 lines_since_mark = 0;
    qint64 bytes_since_mark = 0;

    explicit Impl(SerialWorker* w) : q(w) {}
    ~Impl() { anchor->deleteLater(); } // it lives in the other thread

    void serve();
    bool open_port(QString& reason);
    // force: also while paused (the link is ending: what the port holds
    // still becomes its lines).
    void read_available(bool force = false);
    void deliver(const char* p, qsizetype n);
    void post_marker();
    bool paused() const { return marks_posted - pace->acked.load() > kMaxMarkers; }
    // Asks for a wake-up at the next acknowledgement; false when reading may go on.
    bool wait_for_ack();
    // Runs in the worker's thread when a paused worker is acknowledged.
    void resume();
    void on_error(QSerialPort::SerialPortError e);
    void pump_tx();
    void drain();
    void end_of_input();
};

SerialWorker::SerialWorker(const QString& port, qint32 baud, std::shared_ptr<TxQueue> txq, QObject* parent)
    : QObject(parent), port_(port), baud_(baud), txq_(std::move(txq)), d(std::make_unique<Impl>(this)) {}

SerialWorker::~SerialWorker() = default;

void SerialWorker::start() {
    try {
        d->serve();
    } catch (const std::exception& e) {
        log().error(QStringLiteral("serial worker failed: ") + QString::fromUtf8(e.what()));
        emit status_msg(QStringLiteral("Serial port %1 failed: %2").arg(port_, QString::fromUtf8(e.what())));
        emit connected(false);
    }
}

void SerialWorker::stop() {
    d->stop_requested.store(true);
    // Wake the serving loop in its own thread; a quit of the thread ends it too.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (d->loop)
                d->loop->quit();
        },
        Qt::QueuedConnection);
}

bool SerialWorker::Impl::open_port(QString& reason) {
    if (q->port_.isEmpty()) {
        reason = QStringLiteral("no port name given");
        return false;
    }
    if (q->baud_ <= 0) {
        reason = QStringLiteral("invalid baud rate %1").arg(q->baud_);
        return false;
    }
    port = std::make_unique<QSerialPort>();
    port->setPortName(q->port_);
    // Bounded, so a paused worker leaves the rest in the system's buffer.
    port->setReadBufferSize(kPortBufferBytes);
    if (!port->open(QIODevice::ReadWrite)) {
        reason = port->errorString();
        port.reset();
        return false;
    }
    const bool ok = port->setBaudRate(q->baud_) && port->setDataBits(QSerialPort::Data8) &&
                    port->setParity(QSerialPort::NoParity) && port->setStopBits(QSerialPort::OneStop) &&
                    port->setFlowControl(QSerialPort::NoFlowControl);
    if (!ok) {
        reason = port->errorString();
        port->close();
        port.reset();
        return false;
    }
    return true;
}

void SerialWorker::Impl::serve() {
    if (stop_requested.load())
        return;
    QString reason;
    if (!open_port(reason)) {
        log().warning(QStringLiteral("cannot open %1: %2").arg(q->port_, reason));
        emit q->status_msg(QStringLiteral("Cannot open %1: %2").arg(q->port_, reason));
        emit q->connected(false);
        return;
    }
    log().debug(QStringLiteral("opened %1 @ %2").arg(q->port_, QString::number(q->baud_)));
    emit q->status_msg(QStringLiteral("Connected to %1 @ %2").arg(q->port_, QString::number(q->baud_)));
    emit q->connected(true);

    QObject ctx; // lives in this thread: the queue's wake-ups are served here
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    tx_timer = &timer;
    QObject::connect(&timer, &QTimer::timeout, &ctx, [this] { pump_tx(); });
    QObject::connect(port.get(), &QSerialPort::readyRead, &ctx, [this] { read_available(); });
    QObject::connect(port.get(), &QSerialPort::errorOccurred, &ctx,
                     [this](QSerialPort::SerialPortError e) { on_error(e); });
    if (q->txq_)
        QObject::connect(
            q->txq_.get(), &TxQueue::queued, &ctx, [this] { pump_tx(); }, Qt::QueuedConnection);

    {
        std::lock_guard lock(pace->m);
        pace->waker = &ctx;
    }

    pump_tx(); // anything queued before the port opened
    read_available();

    QEventLoop ev;
    loop = &ev;
    if (!stop_requested.load() && !lost)
        ev.exec();
    loop = nullptr;
    timer.stop();
    tx_timer = nullptr;
    {
        std::lock_guard lock(pace->m);
        pace->waker = nullptr;
        pace->waiting = false;
    }

    if (!lost) {
        drain();
        read_available(true);
    }
    end_of_input();
    QObject::disconnect(port.get(), nullptr, &ctx, nullptr);
    port->close();
    port.reset();
    sched.clear();

    if (lost && !stop_requested.load()) {
        log().warning(QStringLiteral("lost %1: %2").arg(q->port_, lost_reason));
        emit q->status_msg(QStringLiteral("Serial port %1 lost: %2").arg(q->port_, lost_reason));
        emit q->connected(false);
    }
}

void SerialWorker::Impl::post_marker() {
    lines_since_mark = 0;
    bytes_since_mark = 0;
    ++marks_posted;
    QMetaObject::invokeMethod(
        anchor, [pace = pace, this_impl = this] { acknowledge(pace, [this_impl] { this_impl->resume(); }); },
        Qt::QueuedConnection);
}

void SerialWorker::Impl::deliver(const char* p, qsizetype n) {
    emit q->line_arrived(LineFramer::decode(p, n));
    bytes_since_mark += n;
    if (++lines_since_mark >= kAckLines || bytes_since_mark >= kAckBytes)
        post_marker();
}

bool SerialWorker::Impl::wait_for_ack() {
    std::lock_guard lock(pace->m);
    // Checked under the lock: an acknowledgement either came before (and is
    // seen here) or comes after and finds the request.
    if (!paused())
        return false;
    pace->waiting = true;
    return true;
}

void SerialWorker::Impl::resume() {
    if (port && loop && !lost)
        read_available();
}

void SerialWorker::Impl::read_available(bool force) {
    if (!port)
        return;
    auto on_line = [this](const char* p, qsizetype n) { deliver(p, n); };
    auto on_overlong = [](qint64 n) {
        log().warning(QStringLiteral("discarded a received line of %1 bytes (longer than %2)")
                          .arg(n)
                          .arg(LineFramer::max_line_bytes));
    };
    for (;;) {
        if (!force && paused() && wait_for_ack())
            break;
        const qint64 n = port->read(buf.data(), qint64(buf.size()));
        if (n <= 0)
            break;
        framer.feed(buf.data(), qsizetype(n), on_line, on_overlong);
    }
}

// Why the port is gone, or nothing when it is still there.
static std::optional<QString> gone(int fd) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 0) < 0)
        return QStringLiteral("device error");
    if (p.revents & POLLHUP)
        return QStringLiteral("device hung up");
    if (p.revents & (POLLERR | POLLNVAL))
        return QStringLiteral("device error");
    return std::nullopt;
}

void SerialWorker::Impl::on_error(QSerialPort::SerialPortError e) {
    if (!is_fatal(e) || lost)
        return;
    const auto why = gone(int(port->handle()));
    if (!why) {
        // A busy line (EAGAIN) is no loss: keep serving. Qt stops watching
        // the port on such an error, so watch it again.
        log().debug(QStringLiteral("transient error on %1: %2").arg(q->port_, port->errorString()));
        port->clearError();
        port->setReadBufferSize(port->readBufferSize());
        if (port->bytesToWrite() > 0 && tx_timer)
            QTimer::singleShot(1, port.get(), [this] {
                if (port && !lost)
                    port->flush();
            });
        return;
    }
    lost = true;
    lost_reason = *why + QStringLiteral(" (") + port->errorString() + QLatin1Char(')');
    read_available(true); // every byte that made it in still becomes its lines
    if (loop)
        loop->quit();
}

void SerialWorker::Impl::pump_tx() {
    if (!port || lost || !tx_timer)
        return;
    if (q->txq_)
        sched.add(q->txq_->take_all());
    const auto now = Clock::now();
    const auto next = sched.pump(*port, now);
    if (!next) {
        tx_timer->stop();
        return;
    }
    // Round up: a precise timer never fires early, so the character is due when it fires.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - Clock::now());
    tx_timer->start(std::max(wait, std::chrono::milliseconds(0)));
}

void SerialWorker::Impl::drain() {
    // The thread's event loop may already be told to quit, so this runs on
    // blocking calls only.
    const auto deadline = Clock::now() + kDrainBudget;
    auto ms_until = [](Clock::time_point t) {
        return int(std::max<long long>(0, std::chrono::ceil<std::chrono::milliseconds>(t - Clock::now()).count()));
    };
    for (;;) {
        if (q->txq_)
            sched.add(q->txq_->take_all());
        const auto next = sched.pump(*port, Clock::now());
        const auto until = next ? std::min(*next, deadline) : deadline;
        // Put what is buffered on the line; with nothing more due, wait for
        // the last byte up to the deadline.
        while (!lost && port->bytesToWrite() > 0)
            if (!port->waitForBytesWritten(ms_until(until)) || Clock::now() >= until)
                break;
        if (!next || *next > deadline || lost || Clock::now() >= deadline)
            break;
        std::this_thread::sleep_until(*next);
    }
    if (!sched.idle() || (!lost && port->bytesToWrite() > 0))
        log().warning(QStringLiteral("stop: %1 left unsent after %2 ms")
                          .arg(q->port_, QString::number(std::chrono::milliseconds(kDrainBudget).count())));
}

void SerialWorker::Impl::end_of_input() {
    if (framer.discarding())
        log().warning(QStringLiteral("discarded an unfinished received line of %1 bytes").arg(framer.pending()));
    else if (framer.pending() > 0)
        log().debug(QStringLiteral("dropped %1 bytes of an unfinished line").arg(framer.pending()));
    framer.clear();
}

QStringList list_ports() {
    QStringList out;
    try {
        const auto ports = QSerialPortInfo::availablePorts();
        for (const auto& p : ports)
            out << p.systemLocation();
    } catch (...) {
        return {};
    }
    return out;
}

} // namespace zazarude::serialWorker
