#pragma once
// The chart steps of the chart job: per file and AP the distance/angle chart
// and the detection-level chart, and per AP over all files the field-of-view
// scatters and the detection summary. A builder runs in the GUI thread and
// captures its lists; the step it returns runs in the job's thread, draws
// one PNG and returns its path. Steps catch nothing.
#include "libs/zazarude/chartDescription.h"

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <vector>

using ChartNumbers = std::vector<double>;

// What every step of one chart job shares. Filled by the job's driver before
// the worker starts; afterwards only the summary step writes (its own AP's
// det_clstR entry).
struct ChartJobValues {
    QString idx_label; // "all" or "start:end"
    QString out_dir_fov, out_dir_da, out_dir_appDet;
    QString title, title_sub; // of the last file read

    // One AP's collections: series in order of first insertion, a name set
    // again keeps its place.
    struct PerAp {
        zazarude::chart::Description fov_raw, fov_clst, fov_clstR, det_clstR;
        ChartNumbers detRisingDegree, detRisingDist_m;
    };
    std::map<QString, PerAp> ap{{QStringLiteral("ap0"), {}}, {QStringLiteral("ap1"), {}}};

    // The base of the field-of-view and summary charts.
    zazarude::chart::Description plot_base;
    static zazarude::chart::Description make_plot_base();
};

using ChartStep = std::function<QString()>;

// One file's values for its per-file charts.
struct FileCharts {
    int d_v = 0;   // the file's angle
    QString title; // the file's title field
    QString apN;
};

// ---- descriptions (what the steps draw) ----
zazarude::chart::Description da_description(const ChartJobValues& job, const FileCharts& f, const ChartNumbers& rr,
                                            const ChartNumbers& cr, const ChartNumbers& ra, const ChartNumbers& ca,
                                            const ChartNumbers& pr);
zazarude::chart::Description app_description(const ChartJobValues& job, const FileCharts& f, const ChartNumbers& rr,
                                             const ChartNumbers& cr, const ChartNumbers& dt, double lvl);
// mode "raw", "clst" or "clstR"; throws std::invalid_argument for another.
zazarude::chart::Description fov_description(const ChartJobValues& job, const QString& apN, const QString& mode);
// Puts the AP's rising points into its det_clstR entry as "DETOUT" first.
zazarude::chart::Description summary_description(ChartJobValues& job, const QString& apN);

// ---- step builders ----
// toRangeBearing/<angle>_<title>_<ap>_distAng0.png, 200 dpi
ChartStep make_da_step(std::shared_ptr<const ChartJobValues> job, const FileCharts& f, ChartNumbers rr, ChartNumbers cr,
                       ChartNumbers ra, ChartNumbers ca, ChartNumbers pr);
// toAppDet/<angle>_<title>_<ap>_detout.png, 200 dpi
ChartStep make_app_step(std::shared_ptr<const ChartJobValues> job, const FileCharts& f, ChartNumbers rr,
                        ChartNumbers cr, ChartNumbers dt, double lvl);
// toFoV/<title>_<sub>_<ap>_fov_raw0XZ / _fov_clst0XZ / _fov_clstR .png, 200 dpi
ChartStep make_fov_step(std::shared_ptr<const ChartJobValues> job, const QString& apN, const QString& mode);
// toAppDet/<title>_<sub>_<ap>_fov_clstR_DETOUT.png, 400 dpi
ChartStep make_appSummary(std::shared_ptr<ChartJobValues> job, const QString& apN);
