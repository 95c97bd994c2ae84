#pragma once
// The location-log analyzer: converts location logs to CSV tables, compares
// tables and draws charts, each as a background step job. It has no window of
// its own; it works on the analyzer hub's form `ui`, whose title shows the
// jobs' progress. This header is the frame shared by the three jobs; each
// job's body lives in a source of its own (sieve_trackSheet_<job>.cpp).
#include "analyzers/sieve_jobStart.h"
#include "workers/laneKit.h"
#include "workers/taskCore.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QThread;
class QToolButton;
class QWidget;

namespace zazarude::app_logging {
class Logger;
}

class Sieve_TrackSheet : public QObject {
    Q_OBJECT
public:
    // Finds the widgets on ui and wires the buttons. Throws a clear error when
    // one of the seven buttons is missing from the form.
    explicit Sieve_TrackSheet(QWidget* ui, QObject* parent = nullptr);

    // The logger "sieve_LocCSV"; safe from job threads.
    static zazarude::app_logging::Logger& log();

    // Whether a log-to-CSV job runs now, and whether the last one failed
    // (marked before its error box opens).
    bool logToCSV_running() const { return _parse_job.running; }
    bool logToCSV_failed() const { return _parse_job.failed; }

    // The end of every job: pops one cursor level, enables btn, sets the
    // title back to "Sieve" and logs msg. The first receiver of sig_task_finished.
    void _internal_task_finished(QObject* btn, const QString& msg);

    // What one job kind keeps between its start and its end.
    struct JobState {
        bool running = false;
        bool failed = false;
    };

    // The one way the three jobs start, once their checks passed and their
    // button is off (start): runs the steps with progress to
    // on_task_progress, step_done to per_step, error to on_task_error (after
    // marking the job failed) and finished to sig_task_finished(button,
    // finish_message); keeps worker and thread in the given attributes.
    void _start_job(SieveJobStart& start, QList<Step> steps, QPushButton* button,
                    void (Sieve_TrackSheet::*per_step)(const StepResult&), const QString& finish_message,
                    JobState& state, QPointer<StepsWorker>& worker, QPointer<QThread>& thread);

    QWidget* ui = nullptr;
    QString _last_dir_parse;
    QString _last_dir_comp;
    QString _last_dir_chart;
    // The last job of each kind; they delete themselves when it ends.
    QPointer<QThread> _parse_thread;
    QPointer<StepsWorker> _parse_worker;
    QPointer<QThread> _comp_thread;
    QPointer<StepsWorker> _comp_worker;
    QPointer<QThread> _chart_thread;
    QPointer<StepsWorker> _chart_worker;
    JobState _parse_job;
    JobState _comp_job;
    JobState _chart_job;

    // Form widgets, looked up once in this order.
    QLineEdit* lineE_path = nullptr;
    QToolButton* btn_browse = nullptr;
    QPushButton* btn_logToCSV = nullptr;
    QCheckBox* chk_parseASMT = nullptr;
    QPushButton* btn_compCSV = nullptr;
    QToolButton* btn_compPath = nullptr;
    QToolButton* btn_compBaseFile = nullptr;
    QLineEdit* lineE_compPath = nullptr;
    QLineEdit* lineE_compBaseFile = nullptr;
    QLineEdit* lineE_idxStart = nullptr;
    QLineEdit* lineE_idxEnd = nullptr;
    QCheckBox* chk_compBaseNameOnly = nullptr;
    QCheckBox* chk_compPlotShow = nullptr;
    QPushButton* btn_chartPlot = nullptr;
    QToolButton* btn_chartPath = nullptr;
    QLineEdit* lineE_chartPath = nullptr;
    QCheckBox* chk_rangeBearing = nullptr;
    QCheckBox* chk_fov = nullptr;
    QCheckBox* chk_appDet = nullptr;
    QCheckBox* chk_ap0 = nullptr;
    QCheckBox* chk_ap1 = nullptr;
    QCheckBox* chk_chartPlotShow = nullptr;
    QCheckBox* chk_invX = nullptr;
    QLineEdit* lineE_idxStart2 = nullptr;
    QLineEdit* lineE_idxEnd2 = nullptr;

public slots:
    // Job bodies (sieve_trackSheet_logToCSV.cpp, _compare.cpp, _chart.cpp).
    // The buttons reach them through a guarded connection, so they may throw.
    // on_logToCSV starts the job of the logs lineE_path names and returns
    // whether a job started; the hub also calls it directly.
    bool on_logToCSV();
    void _on_parse_ready(const StepResult& res);
    void on_compCSV();
    void _on_comp_ready(const StepResult& res);
    void on_chartPlot();

    // The frame's slots; each reports its own failure.
    void on_chart_ready(const StepResult& res);
    void _browse_menu();
    void on_task_progress(int pct, const QString& msg);
    void on_task_error(const QString& msg);

signals:
    // Once per started job, after success and failure alike.
    void sig_task_finished(QObject* button, const QString& message);

private:
    void _find_widgets();
    void _setup_connections();
    void _pick_comp_folder();
    void _pick_comp_base_file();
    void _pick_chart_folder();
};
