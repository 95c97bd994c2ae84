#pragma once
// The screen side of starting an analyzer's background job, shared by every
// analyzer on the hub's form: the job's button is disabled and one level of
// the application's wait cursor is pushed while the job runs.
//
//   SieveJobStart start(btn_start);        // button off, cursor pushed
//   QList<Step> steps = ...;               // may throw: both are undone
//   auto job = start.launch(ui, steps, connections);
//   // from here on the job's end handler calls SieveJobStart::end_screen
//
// A start that fails after the button was disabled (building the steps,
// creating or wiring the worker) undoes both exactly once, sends no finish
// report and lets the failure go on to the caller.
#include "workers/laneKit.h"

#include <QList>
#include <QPointer>

class QAbstractButton;
class QThread;

class SieveJobStart {
public:
    // Disables button (when given), then pushes Qt::WaitCursor.
    explicit SieveJobStart(QAbstractButton* button);
    // Enables the button and pops the cursor again unless a job was launched.
    ~SieveJobStart();
    SieveJobStart(const SieveJobStart&) = delete;
    SieveJobStart& operator=(const SieveJobStart&) = delete;

    struct Job {
        StepsWorker* worker = nullptr; // both delete themselves once the job's thread ends
        QThread* thread = nullptr;
    };

    // Wraps the steps in a StepsWorker and runs it on a thread owned by
    // ui_parent with the connections wired (start_worker). From then on the
    // screen state belongs to the job's end. Throws what start_worker throws,
    // leaving the screen state to this object's undo.
    Job launch(QObject* ui_parent, QList<Step> steps, const WorkerConnections& connections);

    bool launched() const { return _launched; }

    // The end of a job on the screen: pops one cursor level, then enables the
    // button (when given).
    static void end_screen(QAbstractButton* button);

private:
    QPointer<QAbstractButton> _button;
    bool _launched = false;
};
