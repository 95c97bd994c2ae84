/*
 * Runs a real SerialWorker on its own QThread beside an AppCore over a small test window, and
 * records what comes back so tests can wait on it. connect_serial makes the thread and worker and
 * wires the worker's line, status and connection signals to this object, whose handlers drop
 * reports from any worker but the current one. disconnect_serial stops the worker, quits the
 * thread, waits up to a second and then lets go of both, so the next connect starts fresh.
 * wait_connected and wait_lines spin the event loop until the recorded state appears or a deadline
 * scaled by testsupport::scaled_ms passes.
 */
#include "tests/serial/link_host.h"

#include "tests/support/time_scale.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <QVBoxLayout>

namespace serialtest {

// Every control gets an object name and a place in the central layout before the core is made over
// the form. init_feature_buttons then registers the controls that follow the link state.
LinkHost::LinkHost() {
    auto* central = new QWidget(&form);
    auto* lay = new QVBoxLayout(central);
    auto add = [&](auto* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        lay->addWidget(w);
        return w;
    };
    btn_connect = add(new QPushButton, "btn_connect");
    btn_disconnect = add(new QPushButton, "btn_disconnect");
    btn_mcuReset = add(new QPushButton, "btn_mcuReset");
    btn_waveBench = add(new QPushButton, "btn_waveBench");
    btn_sieve = add(new QPushButton, "btn_sieve");
    chk_locationLog = add(new QCheckBox, "chk_locationLog");
    form.setCentralWidget(central);
    // The core and every worker made later in connect_serial share this one transmit queue.
    core_ = std::make_unique<dodaz::AppCore>(this, &form, txq);
    btn_disconnect->setEnabled(false);
    core_->init_feature_buttons({btn_mcuReset, btn_waveBench, chk_locationLog});
}

// Disconnecting first lets disconnect_serial still update the buttons through the core before the
// core is destroyed.
LinkHost::~LinkHost() {
    disconnect_serial();
    core_.reset();
}

// Non-ASCII characters of cmd_code are dropped, not replaced: "dé " goes out as "d ". A param is
// typed 5 ms per key, starting 120 ms after a command or at once when there is none.
void LinkHost::send_cmd(const QString& cmd_code, const QString& param) {
    if (!cmd_code.isEmpty()) {
        QByteArray ascii;
        for (QChar c : cmd_code)
            if (c.unicode() < 0x80)
                ascii.append(char(c.unicode()));
        core_->send_bytes(ascii);
    }
    if (!param.isEmpty())
        QTimer::singleShot(cmd_code.isEmpty() ? 0 : 120, this, [this, param] { core_->send_keystrokes(param, 5); });
}

void LinkHost::on_request_reset() {
    core_->send_bytes(QByteArray(1, '\x1a'));
    core_->status(QStringLiteral("Sent Ctrl+Z"));
}

// A thread left behind by a link that failed or dropped is torn down before the new worker starts.
void LinkHost::connect_serial(const QString& port, qint32 baud) {
    if (is_connected)
        return;
    if (thread)
        disconnect_serial();
    thread = new QThread;
    worker_ = new zazarude::serialWorker::SerialWorker(port, baud, txq);
    worker_->moveToThread(thread);
    connect(thread, &QThread::started, worker_, &zazarude::serialWorker::SerialWorker::start);
    connect(worker_, &zazarude::serialWorker::SerialWorker::line_arrived, this, &LinkHost::on_line);
    connect(worker_, &zazarude::serialWorker::SerialWorker::status_msg, this, &LinkHost::on_status);
    connect(worker_, &zazarude::serialWorker::SerialWorker::connected, this, &LinkHost::on_connected);
    // The worker is deleted in its own thread once that thread finishes, so disconnect_serial
    // never deletes it directly.
    connect(thread, &QThread::finished, worker_, &QObject::deleteLater);
    thread->start();
}

void LinkHost::on_connected(bool up) {
    if (sender() != worker_)
        return; // a report of an earlier link
    reports.append(up);
    is_connected = up;
    core_->apply_connection_state(up, btn_connect, btn_disconnect);
}

void LinkHost::on_status(const QString& s) {
    if (sender() != worker_)
        return;
    statuses.append(s);
    core_->status(s);
}

// took covers only stop, quit and the wait of up to 1000 ms. A thread still running after the wait
// deletes itself when it finishes; the pointers are cleared either way.
qint64 LinkHost::disconnect_serial() {
    QElapsedTimer t;
    t.start();
    if (worker_)
        worker_->stop();
    if (thread) {
        thread->quit();
        thread->wait(1000);
    }
    const qint64 took = t.elapsed();
    if (thread) {
        if (thread->isFinished())
            delete thread;
        else
            connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    }
    thread = nullptr;
    worker_ = nullptr;
    is_connected = false;
    if (core_)
        core_->apply_connection_state(false, btn_connect, btn_disconnect);
    return took;
}

// Only the latest report counts, so an earlier report of the other state does not end the wait;
// the last check runs once more after the deadline.
bool LinkHost::wait_connected(bool state, int timeout_ms) {
    QDeadlineTimer dl(testsupport::scaled_ms(timeout_ms));
    while (!dl.hasExpired()) {
        if (!reports.isEmpty() && reports.last() == state)
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // A short sleep gives the worker's thread time to post its reports between event passes.
        QThread::msleep(1);
    }
    return !reports.isEmpty() && reports.last() == state;
}

bool LinkHost::wait_lines(int count, int timeout_ms) {
    QDeadlineTimer dl(testsupport::scaled_ms(timeout_ms));
    while (lines.size() < count && !dl.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return lines.size() >= count;
}

// The line number is zero-padded to ten digits, then filled with one letter chosen by n mod 26:
// n=3, len=14 gives "0000000003:" plus "ddd".
QString flood_line(qint64 n, int len) {
    QString s = QStringLiteral("%1:").arg(n, 10, 10, QLatin1Char('0'));
    s += QString(qMax(0, len - int(s.size())), QLatin1Char(char('a' + n % 26)));
    return s;
}

} // namespace serialtest
