#pragma once
// Waiting in a test while the event loop runs: for a condition, or for a time.
#include "tests/support/time_scale.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <functional>

namespace testsupport {

// Runs the event loop until pred holds or the (scaled) time is up; pred's
// last answer.
inline bool wait_for(const std::function<bool()>& pred, int timeout_ms = 5000) {
    const int limit = scaled_ms(timeout_ms);
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > limit)
            return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

// Runs the event loop for ms milliseconds.
inline void settle(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

} // namespace testsupport
