/*
 * Builds the hub window from a designer form and coordinates the Rename press with the log-to-CSV
 * job. The constructor loads the form, looks up the Rename button and the box, and creates the
 * rename, track-sheet and SNR managers on the form. It hands the form to ui only after all of this
 * succeeded; until then the unique_ptr deletes it on a throw. With the box ticked, on_btn_rnRename
 * sets _pending_rename and starts log-to-CSV. _on_loc_task_finished_logic, reached through the
 * track sheet's finish signal, clears the flag and renames only if that job did not fail.
 */
#include "analyzers/sieve.h"

#include "analyzers/sieve_noiseGain.h"
#include "analyzers/sieve_relabel.h"
#include "analyzers/sieve_trackSheet.h"
#include "libs/dodaz/guarded.h"
#include "libs/dodaz/ui_tools.h"
#include "libs/zazarude/app_logging.h"

#include <QCheckBox>
#include <QPushButton>
#include <QWidget>

#include <exception>
#include <memory>

namespace {

zazarude::app_logging::Logger& g_log = zazarude::app_logging::lazy_logger("sieve");

} // namespace

Sieve::Sieve(QObject* parent) : QObject(parent) {
    std::unique_ptr<QWidget> form(dodaz::ui_tools::load_form(QStringLiteral("ui/sieve.ui")));
    form->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Closing the window hides it instead of deleting it, so ui stays valid until the destructor.
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    btn_rnRename = dodaz::ui_tools::find_child_safe<QPushButton>(form.get(), QStringLiteral("btn_rnRename"));
    chk_logToCSV_beforeRename =
        dodaz::ui_tools::find_child_safe<QCheckBox>(form.get(), QStringLiteral("chk_logToCSV_beforeRename"));

    rn_manager = new Sieve_Rename(form.get(), this);
    connect(dodaz::ui_tools::require_found(btn_rnRename, QStringLiteral("btn_rnRename"), QStringLiteral("Sieve")),
            &QPushButton::clicked, this, &Sieve::on_btn_rnRename);
    loc_manager = new Sieve_TrackSheet(form.get(), this);
    // The analyzer connected its own end handling first, so this runs after it.
    connect(loc_manager, &Sieve_TrackSheet::sig_task_finished, this, &Sieve::_on_loc_task_finished_logic);
    snr_manager = new Sieve_NoiseGain(form.get(), this);
    ui = form.release();
}

Sieve::~Sieve() {
    // The form owns the jobs' threads; deleting it waits for a job still running.
    delete ui;
}

void Sieve::on_btn_rnRename() {
    dodaz::guarded("Sieve.on_btn_rnRename", [this] {
        // One rename at a time, also while one waits for its log-to-CSV job.
        if (_pending_rename || rn_manager->busy()) {
            g_log.warning(QStringLiteral("rename busy"));
            return;
        }
        // The box is read at press time, so ticking it between presses takes effect on the next
        // press.
        const bool first =
            dodaz::ui_tools::require_found(chk_logToCSV_beforeRename, QStringLiteral("chk_logToCSV_beforeRename"),
                                           QStringLiteral("Sieve"))
                ->isChecked();
        if (!first) {
            rn_manager->do_rnRename();
            return;
        }
        g_log.info(QStringLiteral("[Coordinator] CheckBox Checked: Run LogToCSV first."));
        // Set before the job is started, because the finish handler acts only while this flag is
        // true.
        _pending_rename = true;
        bool started = false;
        // A second guard keeps a throw from on_logToCSV inside this press: started stays false and
        // the flag is cleared below.
        dodaz::guarded("Sieve_TrackSheet.on_logToCSV", [&] { started = loc_manager->on_logToCSV(); });
        if (!started) {
            // Nothing will end, so nothing may rename later by surprise.
            _pending_rename = false;
            g_log.info(QStringLiteral("[Coordinator] LogToCSV started no job, rename dropped."));
        }
    });
}

void Sieve::_on_loc_task_finished_logic(QObject* btn_obj, const QString& msg) {
    Q_UNUSED(msg);
    dodaz::guarded("Sieve._on_loc_task_finished_logic", [&] {
        // Reports from other track-sheet jobs, or any report while no rename waits, are ignored;
        // btn_obj identifies the log-to-CSV job's end.
        if (!_pending_rename || btn_obj != loc_manager->btn_logToCSV)
            return;
        // Cleared before the outcome is checked, so a failed job also drops the rename instead of
        // leaving it waiting for a later report.
        _pending_rename = false;
        if (loc_manager->logToCSV_failed()) {
            g_log.info(QStringLiteral("[Coordinator] LogToCSV failed, rename dropped."));
            return;
        }
        g_log.info(QStringLiteral("[Coordinator] LogToCSV finished, starting Rename..."));
        rn_manager->do_rnRename();
    });
}
