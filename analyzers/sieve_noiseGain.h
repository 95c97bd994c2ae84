#pragma once
// The SNR analyzer: SNR, peak and noise of each receive antenna against
// angle over a folder of FIFO recordings, one background step per recording,
// summed up in three PNG charts. It has no window of its own; it works on the
// analyzer hub's form `ui`, whose title shows the job's progress.
#include "analyzers/sieve_noiseGain_step.h"
#include "libs/zazarude/chartDescription.h"
#include "workers/laneKit.h"
#include "workers/taskCore.h"

#include <QList>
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

class Sieve_NoiseGain : public QObject {
    Q_OBJECT
public:
    // Finds the widgets on ui and wires them. Throws a clear error when the
    // browse or start button is missing from the form.
    explicit Sieve_NoiseGain(QWidget* ui, QObject* parent = nullptr);

    // The logger "sieve_SNR"; safe from job threads.
    static zazarude::app_logging::Logger& log();

    // The end of a job on the window: restores the wait cursor, enables btn,
    // sets the title back to "Sieve" (once per job, whichever end report
    // comes first) and logs msg (every time).
    void _internal_task_finished(QObject* btn, const QString& msg);

    // The records by angle, ascending; records of one angle keep their
    // arrival order.
    static QList<SnrSummary> sorted_by_degree(QList<SnrSummary> records);
    // The summary chart `kind` ("SNR", "Peak" or "Noise") of records already
    // sorted by angle: one series per antenna against the angles.
    static zazarude::chart::Description summary_chart(const QList<SnrSummary>& sorted, const QString& kind);

    QWidget* ui = nullptr;
    QString _last_dir;
    QPointer<StepsWorker> _snr_worker; // the last job's; both delete themselves
    QPointer<QThread> _snr_thread;
    QList<SnrSummary> _agg_data; // the current job's records, in arrival order
    QString _current_out_dir;    // the current job's "snr_rxPower" folder

    // Form widgets, looked up once in this order.
    QToolButton* btn_browse = nullptr;
    QPushButton* btn_start = nullptr;
    QLineEdit* lineE_snrPath = nullptr;
    QLineEdit* lineE_chirpNum = nullptr;
    QLineEdit* lineE_antNum = nullptr;
    QLineEdit* lineE_startOffset = nullptr;
    QLineEdit* lineE_removeDC = nullptr;
    QLineEdit* lineE_guardCells = nullptr;
    QLineEdit* lineE_startIdx = nullptr;
    QLineEdit* lineE_endIdx = nullptr;
    QCheckBox* chk_dcAtEnd = nullptr;
    QCheckBox* chk_showPlot = nullptr;

public slots:
    // Reads and checks the parameters and starts one step per recording. The
    // button reaches it through a guarded connection, so it may throw.
    void on_snrStart();
    void on_task_progress(int pct, const QString& msg);
    void on_snr_step_done(const StepResult& res);
    void on_snr_all_finished();
    void on_task_error(const QString& msg);

signals:
    // Once per job from on_snr_all_finished, with btn_start and the end message.
    void sig_task_finished(QObject* button, const QString& message);

private:
    void _setup_connections();
    // The three summary charts of _agg_data; the end message.
    QString _plot_summary();

    // True from a job's start until its screen state was given back.
    bool _screen_held = false;
};
