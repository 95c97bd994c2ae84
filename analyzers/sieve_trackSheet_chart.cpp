// The chart job of the location-log analyzer.
#include "analyzers/sieve_trackSheet.h"

#include "libs/zazarude/app_logging.h"

// ENTRY POINT, chart job: not built yet. The job checks its fields, collects
// the tables of lineE_chartPath, builds its "plotChart ..." steps, then opens
// `SieveJobStart start(btn_chartPlot)` and calls _start_job(start, steps,
// btn_chartPlot, &Sieve_TrackSheet::on_chart_ready,
// "Draw Charts Done. steps=" + n, _chart_job, _chart_worker, _chart_thread).
void Sieve_TrackSheet::on_chartPlot() {
    log().warning(QStringLiteral("Charts are not available in this build."));
}
