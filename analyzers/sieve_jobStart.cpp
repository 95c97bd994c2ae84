/*
 * Implements the scoped screen state of a job start. The constructor disables the button and
 * pushes the wait cursor, and launch records success. The destructor undoes both only when launch
 * never completed.
 */
#include "analyzers/sieve_jobStart.h"

#include <QAbstractButton>
#include <QApplication>
#include <QThread>

SieveJobStart::SieveJobStart(QAbstractButton* button) : _button(button) {
    if (_button)
        _button->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

SieveJobStart::~SieveJobStart() {
    if (!_launched)
        end_screen(_button);
}

SieveJobStart::Job SieveJobStart::launch(QObject* ui_parent, QList<Step> steps, const WorkerConnections& connections) {
    auto* worker = new StepsWorker(std::move(steps));
    QThread* thread = nullptr;
    try {
        thread = start_worker(ui_parent, worker, connections);
    } catch (...) {
        // Never run: its thread was not started, so it is deleted here.
        delete worker;
        // _launched stays false here, so the destructor still restores the button and the cursor.
        throw;
    }
    _launched = true;
    return Job{worker, thread};
}

void SieveJobStart::end_screen(QAbstractButton* button) {
    QApplication::restoreOverrideCursor();
    if (button)
        button->setEnabled(true);
}
