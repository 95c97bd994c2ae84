#pragma once
// The override cursor stack is checked against a sentinel level the test
// pushes first, standing for another window's running job: a job must
// neither leave a level behind nor take the sentinel.
#include <QApplication>
#include <QCursor>

namespace testsupport {

struct CursorSentinel {
    CursorSentinel() {
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
        QApplication::setOverrideCursor(Qt::PointingHandCursor);
    }
    ~CursorSentinel() {
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    }
    static Qt::CursorShape top() {
        return QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::BlankCursor;
    }
    // Only the sentinel is left.
    static bool clean() {
        if (top() != Qt::PointingHandCursor)
            return false;
        QApplication::restoreOverrideCursor();
        const bool empty = !QApplication::overrideCursor();
        QApplication::setOverrideCursor(Qt::PointingHandCursor);
        return empty;
    }
};

} // namespace testsupport
