// The compare job of the location-log analyzer.
#include "analyzers/sieve_trackSheet.h"

#include "libs/dodaz/guarded.h"
#include "libs/dodaz/seams.h"
#include "libs/zazarude/app_logging.h"

#include <QCheckBox>

// ENTRY POINT, compare job: not built yet. The job collects the tables of
// lineE_compPath, checks its inputs, opens `SieveJobStart start(btn_compCSV)`,
// builds its steps and calls _start_job(start, steps, btn_compCSV,
// &Sieve_TrackSheet::_on_comp_ready, "Compare: All done.", _comp_job,
// _comp_worker, _comp_thread).
void Sieve_TrackSheet::on_compCSV() {
    log().warning(QStringLiteral("Compare is not available in this build."));
}

void Sieve_TrackSheet::_on_comp_ready(const StepResult& res) {
    dodaz::guarded("Sieve_TrackSheet._on_comp_ready", [&] {
        const QString png = res.outputs.value(0).toString();
        if (!png.isEmpty() && chk_compPlotShow && chk_compPlotShow->isChecked())
            dodaz::seams::open_in_viewer(png);
    });
}
