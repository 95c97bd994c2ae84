/*
 * Drives the track-sheet analyzer's controls on a shared form. Widgets are looked up leniently and
 * checked with needed only where they are used. Three picker groups (parse, compare, chart) each
 * remember their own last folder. Jobs start through _start_job, which wires a worker's progress,
 * step, error and finish signals to this object and keeps the caller's JobState current. Each
 * job's finish runs through sig_task_finished, whose first receiver restores the start button and
 * the window title.
 */
#include "analyzers/sieve_trackSheet.h"

#include "libs/dodaz/guarded.h"
#include "libs/dodaz/qt_filePickers.h"
#include "libs/dodaz/seams.h"
#include "libs/dodaz/ui_tools.h"
#include "libs/zazarude/app_logging.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QThread>
#include <QToolButton>
#include <QWidget>

namespace {

// Logger shared by this file and handed out by log().
zazarude::app_logging::Logger& g_log = zazarude::app_logging::lazy_logger("sieve_LocCSV");

const QString kTitle = QStringLiteral("Sieve");

template <class T> T* needed(T* w, const char* name) {
    return dodaz::ui_tools::require_found(w, QLatin1String(name), QStringLiteral("Sieve_TrackSheet"));
}

template <class T> void find(QWidget* ui, T*& attr, const char* name) {
    // Unlike needed, this never throws: a missing widget stays null until code first uses it
    // through needed.
    attr = ui ? ui->findChild<T*>(QLatin1String(name)) : nullptr;
}

} // namespace

zazarude::app_logging::Logger& Sieve_TrackSheet::log() {
    return g_log;
}

Sieve_TrackSheet::Sieve_TrackSheet(QWidget* ui_, QObject* parent) : QObject(parent), ui(ui_) {
    // The parse, compare and chart pickers each start in the working directory and then remember
    // their own folders separately.
    _last_dir_parse = QDir::currentPath();
    _last_dir_comp = _last_dir_parse;
    _last_dir_chart = _last_dir_parse;
    _find_widgets();
    _setup_connections();
}

void Sieve_TrackSheet::_find_widgets() {
    find(ui, lineE_path, "lineE_path");
    find(ui, btn_browse, "btn_browse");
    find(ui, btn_logToCSV, "btn_logToCSV");
    find(ui, chk_parseASMT, "chk_parseASMT");
    find(ui, btn_compCSV, "btn_compCSV");
    find(ui, btn_compPath, "btn_compPath");
    find(ui, btn_compBaseFile, "btn_compBaseFile");
    find(ui, lineE_compPath, "lineE_compPath");
    find(ui, lineE_compBaseFile, "lineE_compBaseFile");
    find(ui, lineE_idxStart, "lineE_idxStart");
    find(ui, lineE_idxEnd, "lineE_idxEnd");
    find(ui, chk_compBaseNameOnly, "chk_compBaseNameOnly");
    find(ui, chk_compPlotShow, "chk_compPlotShow");
    find(ui, btn_chartPlot, "btn_chartPlot");
    find(ui, btn_chartPath, "btn_chartPath");
    find(ui, lineE_chartPath, "lineE_chartPath");
    find(ui, chk_rangeBearing, "chk_rangeBearing");
    find(ui, chk_fov, "chk_fov");
    find(ui, chk_appDet, "chk_appDet");
    find(ui, chk_ap0, "chk_ap0");
    find(ui, chk_ap1, "chk_ap1");
    find(ui, chk_chartPlotShow, "chk_chartPlotShow");
    find(ui, chk_invX, "chk_invX");
    find(ui, lineE_idxStart2, "lineE_idxStart2");
    find(ui, lineE_idxEnd2, "lineE_idxEnd2");
}

void Sieve_TrackSheet::_setup_connections() {
    // First receiver, so the analyzer's own end handling runs before the hub's.
    connect(this, &Sieve_TrackSheet::sig_task_finished, this, &Sieve_TrackSheet::_internal_task_finished);
    // The buttons are wrapped in needed here, so a missing button throws while the object is being
    // built.
    connect(needed(btn_browse, "btn_browse"), &QToolButton::clicked, this, [this] { _browse_menu(); });
    connect(needed(btn_logToCSV, "btn_logToCSV"), &QPushButton::clicked, this,
            [this] { dodaz::guarded("Sieve_TrackSheet.on_logToCSV", [this] { on_logToCSV(); }); });
    connect(needed(btn_compCSV, "btn_compCSV"), &QPushButton::clicked, this,
            [this] { dodaz::guarded("Sieve_TrackSheet.on_compCSV", [this] { on_compCSV(); }); });
    connect(needed(btn_compPath, "btn_compPath"), &QToolButton::clicked, this, [this] { _pick_comp_folder(); });
    connect(needed(btn_compBaseFile, "btn_compBaseFile"), &QToolButton::clicked, this,
            [this] { _pick_comp_base_file(); });
    connect(needed(btn_chartPlot, "btn_chartPlot"), &QPushButton::clicked, this,
            [this] { dodaz::guarded("Sieve_TrackSheet.on_chartPlot", [this] { on_chartPlot(); }); });
    connect(needed(btn_chartPath, "btn_chartPath"), &QToolButton::clicked, this, [this] { _pick_chart_folder(); });
}

// ---- pickers ----

void Sieve_TrackSheet::_pick_comp_folder() {
    dodaz::guarded("Sieve_TrackSheet.compPath", [this] {
        dodaz::qt_filePickers::PickOptions o;
        o.line_edit = needed(lineE_compPath, "lineE_compPath");
        o.title = QStringLiteral("Select Compare Folder");
        // The compare folder and compare file pickers share _last_dir_comp.
        o.last_dir = &_last_dir_comp;
        dodaz::qt_filePickers::pick_folder_path(ui, o);
    });
}

void Sieve_TrackSheet::_pick_comp_base_file() {
    dodaz::guarded("Sieve_TrackSheet.compBaseFile", [this] {
        dodaz::qt_filePickers::PickOptions o;
        o.line_edit = needed(lineE_compBaseFile, "lineE_compBaseFile");
        o.title = QStringLiteral("Select Compare File");
        o.name_filter = QStringLiteral("CSV (*.csv);;All files (*)");
        o.last_dir = &_last_dir_comp;
        dodaz::qt_filePickers::pick_file_path(ui, o);
    });
}

void Sieve_TrackSheet::_pick_chart_folder() {
    dodaz::guarded("Sieve_TrackSheet.chartPath", [this] {
        dodaz::qt_filePickers::PickOptions o;
        o.line_edit = needed(lineE_chartPath, "lineE_chartPath");
        o.title = QStringLiteral("Select Data Folder");
        o.last_dir = &_last_dir_chart;
        dodaz::qt_filePickers::pick_folder_path(ui, o);
    });
}

void Sieve_TrackSheet::_browse_menu() {
    dodaz::guarded("Sieve_TrackSheet._browse_menu", [this] {
        QToolButton* btn = needed(btn_browse, "btn_browse");
        // Lives on the stack, so it is destroyed when this lambda returns.
        QMenu menu(ui); // a new menu at every press
        QAction* open_file = menu.addAction(QStringLiteral("Open file\u2026"));
        QAction* open_folder = menu.addAction(QStringLiteral("Open folder\u2026"));
        // Opens the menu below the button's bottom-left corner in screen coordinates; a null
        // result means the menu was dismissed.
        QAction* chosen = dodaz::seams::exec_menu(&menu, btn->mapToGlobal(btn->rect().bottomLeft()));
        if (!chosen)
            return;
        dodaz::qt_filePickers::PickOptions o;
        o.line_edit = needed(lineE_path, "lineE_path");
        // Both choices write into lineE_path and share _last_dir_parse.
        o.last_dir = &_last_dir_parse;
        if (chosen == open_file) {
            o.title = QStringLiteral("Select Parse File");
            o.name_filter = QStringLiteral("Log/Text (*.log *.txt);;All files (*)");
            dodaz::qt_filePickers::pick_file_path(ui, o);
        } else if (chosen == open_folder) {
            o.title = QStringLiteral("Select Parse Folder");
            dodaz::qt_filePickers::pick_folder_path(ui, o);
        }
    });
}

// ---- jobs ----

void Sieve_TrackSheet::_start_job(SieveJobStart& start, QList<Step> steps, QPushButton* button,
                                  void (Sieve_TrackSheet::*per_step)(const StepResult&), const QString& finish_message,
                                  JobState& state, QPointer<StepsWorker>& worker, QPointer<QThread>& thread) {
    // The lambdas write through this pointer, so state must outlive every signal the worker can
    // still send.
    JobState* st = &state;
    const auto connections = WorkerConnections()
                                 .add(&BaseWorker::progress, this, &Sieve_TrackSheet::on_task_progress)
                                 .add(&BaseWorker::step_done, this, per_step)
                                 .add(&BaseWorker::error, this,
                                      [this, st](const QString& msg) {
                                          // Marked before the box opens: the finish report (and a
                                          // waiting rename) runs inside the box's event loop.
                                          st->failed = true;
                                          on_task_error(msg);
                                      })
                                 .add(&BaseWorker::finished, this, [this, st, button, finish_message] {
                                     // Cleared before the finish signal is sent, so its receivers
                                     // already see the job as stopped.
                                     st->running = false;
                                     emit sig_task_finished(button, finish_message);
                                 });
    // The steps are moved into the job. The worker and thread land in QPointer references, which
    // turn null once those objects are destroyed.
    const SieveJobStart::Job job = start.launch(ui, std::move(steps), connections);
    worker = job.worker;
    thread = job.thread;
    // Set only after launch returns, so a throwing launch leaves state as it was; failed is reset
    // at every start.
    state.running = true;
    state.failed = false;
}

void Sieve_TrackSheet::on_task_progress(int pct, const QString& msg) {
    dodaz::guarded("Sieve_TrackSheet.on_task_progress", [&] {
        // For example, pct 40 and msg "a.log" give the title "Sieve – 40% a.log".
        needed(ui, "ui")->setWindowTitle(kTitle + QStringLiteral(" \u2013 ") + QString::number(pct) +
                                         QStringLiteral("% ") + msg);
    });
}

void Sieve_TrackSheet::on_task_error(const QString& msg) {
    dodaz::guarded("Sieve_TrackSheet.on_task_error", [&] {
        g_log.error(msg);
        // The report holds file names and paths, never markup.
        dodaz::seams::message(ui, QMessageBox::Critical, QStringLiteral("Worker Error"), msg, QMessageBox::Ok,
                              QMessageBox::NoButton, Qt::PlainText);
    });
}

void Sieve_TrackSheet::_internal_task_finished(QObject* btn, const QString& msg) {
    dodaz::guarded("Sieve_TrackSheet._internal_task_finished", [&] {
        // A sender that is not a button casts to nullptr and is passed on as such.
        SieveJobStart::end_screen(qobject_cast<QAbstractButton*>(btn));
        if (ui)
            ui->setWindowTitle(kTitle);
        g_log.info(msg);
    });
}

void Sieve_TrackSheet::on_chart_ready(const StepResult& res) {
    dodaz::guarded("Sieve_TrackSheet.on_chart_ready", [&] {
        const QString& label = res.label;
        // QList::value returns an empty QVariant past the end, so a result with fewer outputs
        // yields empty strings rather than an out-of-range read.
        const QString out0 = res.outputs.value(0).toString();
        const QString out1 = res.outputs.value(1).toString();
        g_log.debug(QStringLiteral("label: ") + label);
        if (!out0.isEmpty())
            g_log.debug(QStringLiteral("output0: ") + out0);
        if (!out1.isEmpty())
            g_log.debug(QStringLiteral("output1: ") + out1);
        // Only results whose label starts with "plotChart" and that name a first output are
        // opened; all others are only logged.
        if (!label.startsWith(QStringLiteral("plotChart")) || out0.isEmpty())
            return;
        // Read at every step, so ticking it while a job runs counts from the next chart.
        if (needed(chk_chartPlotShow, "chk_chartPlotShow")->isChecked())
            dodaz::seams::open_in_viewer(out0);
    });
}
