#include "workers/laneKit.h"

#include <QCoreApplication>

#include <atomic>

namespace lanekit_detail {

void refuse_pair(std::size_t index, const char* why) {
    throw std::invalid_argument("start_worker: connection " + std::to_string(index + 1) + " " + why);
}

} // namespace lanekit_detail

void WorkerConnections::connect_all(BaseWorker* worker, QObject* context) const {
    for (std::size_t i = 0; i < _pairs.size(); ++i)
        if (!_pairs[i](worker, context))
            lanekit_detail::refuse_pair(i, "could not be connected");
}

namespace {

// A job's thread that will not be destroyed while it runs. Its owner's
// destruction (or the end of the application's event loop) asks the job to
// stop between steps and waits for it.
class JobThread final : public QThread {
public:
    explicit JobThread(QObject* parent) : QThread(parent) {
        if (auto* app = QCoreApplication::instance())
            connect(app, &QCoreApplication::aboutToQuit, this, [this] { stop_and_wait(); });
    }

    ~JobThread() override { stop_and_wait(); }

    // Called in the job's thread as the worker emits finished.
    void worker_over() {
        _run_over.store(true);
        if (_stopping.load())
            quit();
    }

private:
    void stop_and_wait() {
        if (isRunning()) {
            _stopping.store(true);
            requestInterruption();
            // The quit the worker's finished normally triggers is queued to
            // this (blocked) thread, so it has to come from here or from
            // worker_over, whichever sees the other's flag.
            if (_run_over.load())
                quit();
        }
        wait();
    }

    std::atomic<bool> _stopping{false};
    std::atomic<bool> _run_over{false};
};

} // namespace

QThread* start_worker(QObject* ui_parent, BaseWorker* worker, const WorkerConnections& connections) {
    if (!worker)
        throw std::invalid_argument("start_worker: no worker");
    if (worker->parent())
        throw std::invalid_argument("start_worker: the worker has a parent and cannot move to its thread");
    if (worker->thread() != QThread::currentThread())
        throw std::invalid_argument("start_worker: the worker does not live in the calling thread");
    if (ui_parent && ui_parent->thread() != QThread::currentThread())
        throw std::invalid_argument("start_worker: the thread's owner does not live in the calling thread");

    auto* thread = new JobThread(ui_parent);
    worker->moveToThread(thread);
    QObject::connect(thread, &QThread::started, worker, &BaseWorker::run, Qt::QueuedConnection);
    QObject::connect(worker, &BaseWorker::finished, thread, &QThread::quit, Qt::QueuedConnection);
    // Deleted in its own thread as that thread ends, before the thread is gone.
    QObject::connect(thread, &QThread::finished, worker, &QObject::deleteLater, Qt::DirectConnection);
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater, Qt::QueuedConnection);
    QObject::connect(
        worker, &BaseWorker::finished, thread, [thread] { thread->worker_over(); }, Qt::DirectConnection);
    connections.connect_all(worker, thread);
    thread->start();
    return thread;
}
