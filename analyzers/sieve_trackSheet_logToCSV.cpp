// The log-to-CSV job of the location-log analyzer.
#include "analyzers/sieve_trackSheet.h"

#include "libs/zazarude/app_logging.h"

// ENTRY POINT, log-to-CSV job: not built yet. The job collects the logs of
// lineE_path, refuses while _parse_job.running, opens
// `SieveJobStart start(btn_logToCSV)`, builds one step per log and calls
// _start_job(start, steps, btn_logToCSV, &Sieve_TrackSheet::_on_parse_ready,
// "Log to CSV: Done.", _parse_job, _parse_worker, _parse_thread).
bool Sieve_TrackSheet::on_logToCSV() {
    log().warning(QStringLiteral("Log to CSV is not available in this build."));
    return false;
}

void Sieve_TrackSheet::_on_parse_ready(const StepResult& res) {
    const QString csv = res.outputs.value(0).toString();
    log().info(QStringLiteral("parsed: ") + csv);
    if (res.outputs.size() > 1)
        log().info(QStringLiteral("parsed(asmt): ") + res.outputs.at(1).toString());
}
