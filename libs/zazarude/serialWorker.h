#pragma once
// The serial link's worker: lives in its own thread, reads the port and
// splits what arrives into text lines, and writes what the core queues.
//
// Received bytes are split at LF; one trailing CR is removed; the text is
// decoded as UTF-8 (invalid bytes become U+FFFD); empty lines are not
// delivered. A line of up to max_line_bytes is delivered whole; a longer one
// is discarded up to its LF with one warning naming its length, so a peer that
// never ends a line cannot grow memory and no fragment of it is ever taken for
// a shorter line. Bytes sent go out unchanged (8N1, no flow control: 0x11,
// 0x13 and 0x1A are data).
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>

namespace zazarude::serialWorker {

// One entry of the transmit queue: a block of bytes that goes out whole, or a
// keystroke job that types its characters one every per_char_ms and then a
// carriage return per_char_ms after the last. Nothing queued behind a
// keystroke job goes out before its carriage return. A job's lead_ms is a
// pause before its first character, counted from when everything queued
// before it has gone out, so a command and its typed value stay one unit.
struct TxEntry {
    QByteArray bytes;
    bool keystrokes = false;
    int per_char_ms = 0;
    int lead_ms = 0;
};

// The transmit queue, safe between threads. The worker is woken as soon as
// an entry is queued; entries go out in queue order.
class TxQueue : public QObject {
    Q_OBJECT
public:
    void push(QByteArray block);
    void push_keystrokes(QByteArray chars, int per_char_ms, int lead_ms = 0);
    // A block and a keystroke job queued next to each other under one lock,
    // so no entry from another thread can come between them.
    void push_command(QByteArray block, QByteArray chars, int per_char_ms, int lead_ms);
    // Everything queued so far, oldest first.
    std::deque<TxEntry> take_all();
    bool empty() const;
    void clear();

signals:
    // Emitted from the pushing thread after each push.
    void queued();

private:
    void push_entry(TxEntry e);
    mutable std::mutex mutex_;
    std::deque<TxEntry> entries_;
};

// Splits a byte stream into lines (the framing described at the top).
class LineFramer {
public:
    static constexpr qsizetype max_line_bytes = 1024 * 1024;

    // on_line(const char* p, qsizetype n): a complete, non-empty line without
    // its line end, still in its raw bytes. on_overlong(qint64 n): a line of n
    // bytes (without its line end) was discarded.
    template <class OnLine, class OnOverlong>
    void feed(const char* p, qsizetype n, OnLine&& on_line, OnOverlong&& on_overlong);

    // The text of a line's raw bytes: UTF-8 with invalid bytes replaced by
    // U+FFFD. A leading U+FEFF is text like any other and is kept.
    static QString decode(const char* p, qsizetype n);

    // Bytes of an unfinished line held or being discarded.
    qint64 pending() const { return discarding_ ? discarded_ : partial_.size(); }
    bool discarding() const { return discarding_; }
    void clear();

private:
    template <class OnLine, class OnOverlong>
    static void complete(const char* p, qsizetype n, OnLine& on_line, OnOverlong& on_overlong);
    void start_discarding(qint64 held, bool ends_in_cr);

    QByteArray partial_;
    bool discarding_ = false;
    qint64 discarded_ = 0;
    bool discarded_cr_ = false; // the last discarded byte was a CR
};

// Received lines are paced by the thread that creates the worker (the GUI
// thread, where the lines are consumed): every kAckLines lines or kAckBytes
// bytes the worker posts a marker to that thread, and while more than
// kMaxMarkers are unanswered it stops reading the port, so the bytes wait in
// the port (and the sender blocks) instead of piling up as queued lines. No
// line is dropped; a slow consumer only slows the link down.
class SerialWorker : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kAckLines = 512;
    static constexpr qint64 kAckBytes = 256 * 1024;
    static constexpr qint64 kMaxMarkers = 8;
    // Bytes the port buffers on the worker's side while reading is paused.
    static constexpr qint64 kPortBufferBytes = 64 * 1024;

    // Created in the GUI thread without a parent, then moved into its thread.
    SerialWorker(const QString& port, qint32 baud, std::shared_ptr<TxQueue> txq, QObject* parent = nullptr);
    ~SerialWorker() override;

    QString port() const { return port_; }
    qint32 baud() const { return baud_; }

public slots:
    // Runs in the worker's thread (connect the thread's started to it): opens
    // the port and serves it until stop, a quit of the thread, or the loss of
    // the port. A port that cannot be opened, or that vanishes, is reported
    // as a status_msg naming the port and the reason and connected(false);
    // the thread then idles until it is told to quit.
    void start();
    // Safe from any thread (the GUI thread calls it directly): ends the
    // serving after writing out what is queued (for at most 500 ms) and closes
    // the port. Returns at once; follow it with the thread's quit and wait.
    void stop();

signals:
    void line_arrived(const QString& line);
    void status_msg(const QString& text);
    void connected(bool up);

private:
    struct Impl;
    QString port_;
    qint32 baud_;
    std::shared_ptr<TxQueue> txq_;
    std::unique_ptr<Impl> d;
};

// Device paths of the serial ports the system lists (e.g. "/dev/ttyUSB0"),
// in the lister's order; empty when listing fails.
QStringList list_ports();

// ---- LineFramer, inline for the read path ----

template <class OnLine, class OnOverlong>
void LineFramer::complete(const char* p, qsizetype n, OnLine& on_line, OnOverlong& on_overlong) {
    if (n > 0 && p[n - 1] == '\r')
        --n;
    if (n == 0)
        return;
    if (n > max_line_bytes)
        on_overlong(qint64(n));
    else
        on_line(p, n);
}

template <class OnLine, class OnOverlong>
void LineFramer::feed(const char* p, qsizetype n, OnLine&& on_line, OnOverlong&& on_overlong) {
    const char* const end = p + n;
    while (p < end) {
        const char* nl = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        const char* seg_end = nl ? nl : end;
        const qsizetype seg = seg_end - p;
        if (discarding_) {
            discarded_ += seg;
            if (seg > 0)
                discarded_cr_ = seg_end[-1] == '\r';
            if (nl) {
                on_overlong(discarded_ - (discarded_cr_ ? 1 : 0));
                discarding_ = false;
                discarded_ = 0;
                discarded_cr_ = false;
            }
        } else if (partial_.size() + seg > max_line_bytes + 1) {
            // Too long whatever follows (one byte more is room for a CR).
            const bool cr = seg > 0 ? seg_end[-1] == '\r' : partial_.endsWith('\r');
            start_discarding(partial_.size() + seg, cr);
            if (nl) {
                on_overlong(discarded_ - (discarded_cr_ ? 1 : 0));
                discarding_ = false;
                discarded_ = 0;
                discarded_cr_ = false;
            }
        } else if (!nl) {
            partial_.append(p, seg);
        } else if (partial_.isEmpty()) {
            complete(p, seg, on_line, on_overlong);
        } else {
            partial_.append(p, seg);
            complete(partial_.constData(), partial_.size(), on_line, on_overlong);
            partial_.resize(0);
        }
        p = nl ? nl + 1 : end;
    }
}

} // namespace zazarude::serialWorker
