#pragma once
// Puts a step worker on a thread of its own and wires it to the window that
// started the job. Worker and thread clean up after themselves once the job
// is over; the caller's pointers to them own nothing (keep them as QPointer).
#include "workers/taskCore.h"

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QThread>

#include <functional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace lanekit_detail {

template <class S> struct signal_owner;
template <class W, class... A> struct signal_owner<void (W::*)(A...)> { using type = W; };

template <class S> using signal_owner_t = typename signal_owner<S>::type;

// The worker as the class that declares the signal, or null when it is not one.
template <class W> W* as_sender(BaseWorker* worker) {
    if constexpr (std::is_same_v<W, BaseWorker>)
        return worker;
    else
        return dynamic_cast<W*>(worker);
}

[[noreturn]] void refuse_pair(std::size_t index, const char* why);

} // namespace lanekit_detail

// Pairs of a worker signal and its receiver, wired in the order added, each
// as a queued connection: every receiver runs in its own thread (the GUI
// thread for a window), in the order the worker emitted.
//
//   WorkerConnections()
//       .add(&BaseWorker::progress, this, &MyWindow::on_task_progress)
//       .add(&BaseWorker::step_done, this, &MyWindow::_on_step_done)
//       .add(&BaseWorker::error, this, &MyWindow::on_task_error)
//       .add(&BaseWorker::finished, [this] { emit sig_task_finished(btn, "Done."); });
class WorkerConnections {
public:
    // A signal of the worker to a slot (member function) of receiver, or to a
    // functor that then runs in receiver's thread and only while it lives.
    template <class Signal, class Receiver, class Slot>
    WorkerConnections& add(Signal signal, Receiver* receiver, Slot slot) {
        using W = lanekit_detail::signal_owner_t<Signal>;
        const std::size_t index = _pairs.size();
        _pairs.push_back([signal, receiver, slot, index](BaseWorker* worker, QObject*) {
            W* sender = lanekit_detail::as_sender<W>(worker);
            if (!sender)
                lanekit_detail::refuse_pair(index, "names a signal the worker does not have");
            if (!receiver)
                lanekit_detail::refuse_pair(index, "has no receiver");
            return QObject::connect(sender, signal, receiver, slot, Qt::QueuedConnection);
        });
        return *this;
    }

    // A signal of the worker to a plain callable. It runs in the thread that
    // called start_worker, and only while the job's thread object lives (so
    // not after the thread's owner is gone).
    template <class Signal, class Fn> WorkerConnections& add(Signal signal, Fn fn) {
        using W = lanekit_detail::signal_owner_t<Signal>;
        const std::size_t index = _pairs.size();
        _pairs.push_back([signal, fn, index](BaseWorker* worker, QObject* context) {
            W* sender = lanekit_detail::as_sender<W>(worker);
            if (!sender)
                lanekit_detail::refuse_pair(index, "names a signal the worker does not have");
            return QObject::connect(sender, signal, context, fn, Qt::QueuedConnection);
        });
        return *this;
    }

    std::size_t size() const { return _pairs.size(); }
    bool empty() const { return _pairs.empty(); }

    // Wires every pair, in order; throws std::invalid_argument at the first
    // pair that cannot be connected (the ones before it stay connected).
    void connect_all(BaseWorker* worker, QObject* context) const;

private:
    std::vector<std::function<QMetaObject::Connection(BaseWorker*, QObject*)>> _pairs;
};

// Creates a thread owned by ui_parent, moves the worker (no parent, living in
// the calling thread) into it, runs the worker when the thread starts, quits
// the thread when the worker finishes, deletes the worker in its thread and
// then the thread from the caller's event loop once it has ended, wires the
// pairs, starts the thread and returns it.
//
// A job still running when ui_parent is destroyed or the application's event
// loop ends is stopped between steps (as by cancel) and waited for; the
// thread is never destroyed while it runs. A step must therefore end by itself.
//
// Throws std::invalid_argument for a null worker, a worker with a parent or
// living in another thread, or an owner living in another thread (before
// anything is made), and for a pair that cannot be wired (the thread then
// stays unstarted, a child of ui_parent).
QThread* start_worker(QObject* ui_parent, BaseWorker* worker, const WorkerConnections& connections = {});
