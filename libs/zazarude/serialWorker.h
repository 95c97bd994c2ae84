#pragma once
// The serial link's worker: lives in its own thread, reads the port and
// splits what arrives into text lines, and writes what the core queues.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <deque>
#include <memory>
#include <mutex>

namespace zazarude::serialWorker {

// Byte blocks waiting for the port, safe between threads. The worker is woken
// as soon as a block is queued; blocks go out whole, in queue order.
class TxQueue : public QObject {
    Q_OBJECT
public:
    void push(QByteArray block);
    // Everything queued so far, oldest first.
    std::deque<QByteArray> take_all();
    bool empty() const;
    void clear();

signals:
    // Emitted from the pushing thread after each push.
    void queued();

private:
    mutable std::mutex mutex_;
    std::deque<QByteArray> blocks_;
};

class SerialWorker : public QObject {
    Q_OBJECT
public:
    SerialWorker(const QString& port, qint32 baud, std::shared_ptr<TxQueue> txq, QObject* parent = nullptr);
    ~SerialWorker() override;

    QString port() const { return port_; }
    qint32 baud() const { return baud_; }

public slots:
    // Opens the port (8N1, no flow control) and starts reading. Runs in the worker's thread.
    void start();
    // From the GUI thread: writes out what is queued (for at most 500 ms),
    // closes the port and ends the reading so the thread can quit.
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

// Device paths of the serial ports the system lists (e.g. "/dev/ttyUSB0").
QStringList list_ports();

} // namespace zazarude::serialWorker
