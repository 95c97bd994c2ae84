#pragma once
// Answers every message box with OK and keeps what was shown; the handlers in
// force before are restored when it goes.
#include "libs/dodaz/seams.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QList>
#include <QTimer>

#include <functional>

namespace testsupport {

struct Boxes {
    QList<dodaz::seams::MessageRequest> shown;
    dodaz::seams::Handlers saved = dodaz::seams::handlers();
    Boxes() {
        dodaz::seams::handlers().message = [this](const dodaz::seams::MessageRequest& r) {
            shown.append(r);
            return QMessageBox::Ok;
        };
    }
    ~Boxes() { dodaz::seams::handlers() = saved; }
    Boxes(const Boxes&) = delete;
    Boxes& operator=(const Boxes&) = delete;
};

// Like Boxes, but each box stays "open" the way a real modal box does: the
// handler runs a nested event loop until `close_when` says so (checked every
// 5 ms) or `open_ms` has passed, then answers OK. Timers, queued signals and
// thread reports are delivered while the box is open, so code that relies on
// what happens around a box is tested in the order a user meets it.
struct NestedBoxes {
    QList<dodaz::seams::MessageRequest> shown;
    int open_now = 0; // boxes currently inside their nested loop
    int open_ms = 300;
    std::function<bool(const dodaz::seams::MessageRequest&)> close_when;
    dodaz::seams::Handlers saved = dodaz::seams::handlers();
    explicit NestedBoxes(int ms = 300) : open_ms(ms) {
        dodaz::seams::handlers().message = [this](const dodaz::seams::MessageRequest& r) {
            shown.append(r);
            ++open_now;
            QEventLoop loop;
            QElapsedTimer t;
            t.start();
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
                // A real box keeps posting its own paint and layout requests,
                // which wakes the posted-event source of a glib event loop; a
                // nested loop that posts nothing would hold back queued reports
                // posted before it started.
                QCoreApplication::postEvent(&loop, new QEvent(QEvent::User));
                if (t.elapsed() >= open_ms || (close_when && close_when(r)))
                    loop.quit();
            });
            poll.start(5);
            // A real box posts events as it opens (layout, paint); that is
            // also what lets reports already queued be delivered inside it.
            QCoreApplication::postEvent(&loop, new QEvent(QEvent::User));
            loop.exec();
            --open_now;
            return QMessageBox::Ok;
        };
    }
    ~NestedBoxes() { dodaz::seams::handlers() = saved; }
    NestedBoxes(const NestedBoxes&) = delete;
    NestedBoxes& operator=(const NestedBoxes&) = delete;
};

} // namespace testsupport
