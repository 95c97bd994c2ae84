// The log-to-CSV job of the location-log analyzer.
#include "analyzers/sieve_trackSheet.h"
#include "analyzers/sieve_trackSheet_parseStep.h"

#include "libs/dodaz/qt_filePickers.h"
#include "libs/dodaz/ui_tools.h"
#include "libs/zazarude/app_logging.h"
#include "libs/zazarude/fileMg.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

template <class T> T* needed(T* w, const char* name) {
    return dodaz::ui_tools::require_found(w, QLatin1String(name), QStringLiteral("Sieve_TrackSheet"));
}

} // namespace

// Returns true only when the steps were handed to _start_job. It returns false when a parse job is
// already running or when no input files were collected.
bool Sieve_TrackSheet::on_logToCSV() {
    // Two jobs over the same logs would convert and move the same files at once.
    if (_parse_job.running) {
        log().warning(QStringLiteral("[WARN] Log to CSV already running, request ignored."));
        return false;
    }
    dodaz::qt_filePickers::CollectOptions opts;
    opts.out_dir_name = QStringLiteral("toCSV");
    opts.name_filter = {QStringLiteral(".log"), QStringLiteral(".txt")};
    const auto inputs = dodaz::qt_filePickers::collect_files_from_lineEdit(ui, needed(lineE_path, "lineE_path"), opts);
    // With no inputs the method leaves before building any step or starting the job.
    if (!inputs)
        return false;
    ParseJobValues job;
    job.out_dir = inputs->out_dir;
    // Every step moves its converted log into this folder, derived inside the output folder.
    job.backup_dir = zazarude::fileMg::generate_output_path(inputs->out_dir, QStringLiteral("backup"));

    SieveJobStart start(needed(btn_logToCSV, "btn_logToCSV"));
    job.asmt = needed(chk_parseASMT, "chk_parseASMT")->isChecked();
    log().debug(QStringLiteral("parse asmt = ") + (job.asmt ? QStringLiteral("True") : QStringLiteral("False")));
    QList<Step> steps;
    // file_paths and base_names are parallel lists, so the same index picks a log and its base
    // name.
    for (qsizetype i = 0; i < inputs->file_paths.size(); ++i) {
        const QString path = inputs->file_paths[i], base = inputs->base_names[i];
        // make_parse_step captures job by value, so each step keeps its own copy of the folders
        // and the asmt flag.
        steps << Step(make_parse_step(path, base, job), QStringLiteral("parse ") + base);
    }
    _start_job(start, std::move(steps), btn_logToCSV, &Sieve_TrackSheet::_on_parse_ready,
               QStringLiteral("Log to CSV: Done."), _parse_job, _parse_worker, _parse_thread);
    return true;
}

// Outputs follow the step's returned list: index 0 is the plain CSV, and index 1 exists only when
// the asmt table was written. value() yields an empty string for a missing index, so that log line
// is simply skipped.
void Sieve_TrackSheet::_on_parse_ready(const StepResult& res) {
    const QString csv = res.outputs.value(0).toString();
    if (!csv.isEmpty())
        log().info(QStringLiteral("parsed: ") + csv);
    const QString asmt = res.outputs.value(1).toString();
    if (!asmt.isEmpty())
        log().info(QStringLiteral("parsed(asmt): ") + asmt);
}
