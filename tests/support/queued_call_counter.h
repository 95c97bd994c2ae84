#pragma once
// Counts the queued slot calls that reach one object (install it as that
// object's event filter): each line a serial worker hands to a bound view
// is one such call.
#include <QEvent>
#include <QObject>

namespace testsupport {

class QueuedCallCounter : public QObject {
public:
    int calls = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::MetaCall)
            ++calls;
        return false;
    }
};

} // namespace testsupport
