#pragma once
// What one press of the chart button reads and builds in the GUI thread: the
// tables of the inputs within the row window, the job values the whole-folder
// charts need, and the step list. It lives until the steps are handed over.
#include "analyzers/sieve_trackSheet_chartSteps.h"
#include "libs/zazarude/rowWindow.h"
#include "libs/zazarude/table.h"
#include "workers/taskCore.h"

#include <QList>
#include <QStringList>
#include <memory>

struct ChartPress {
    bool want_fov = false, want_da = false, want_appDet = false;
    zazarude::RowWindow window;
    QStringList apNs; // "ap0", "ap1" in this order
    double inv = 1;   // -1 mirrors the field-of-view X positions
    std::shared_ptr<ChartJobValues> job = std::make_shared<ChartJobValues>();
    QList<Step> steps;

    // One input file (a location table or a DETOUT recording) with its name
    // without extension. Lets out only a name that has no angle and two more
    // fields; every other failure is logged and the file skipped.
    void file(const QString& fp, const QString& fn);
    // After all files: the field-of-view and summary steps.
    void folder_steps();

    // The named column within the press's row window, or an empty list when
    // the table has no such column.
    ChartNumbers col_or_empty(const zazarude::Table& table, const QString& name) const;

private:
    void ap_block(const zazarude::Table& table, const QString& fn, const QString& ap, const QString& degree,
                  const FileCharts& f, const ChartNumbers& detout);
};
