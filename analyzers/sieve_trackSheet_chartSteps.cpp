/*
 * Builds the chart descriptions and the step closures for the chart job. A builder copies or moves
 * its number lists into a closure and shares the job values through a shared pointer, so each step
 * owns its data after the press that built it is gone. The description functions are pure except
 * summary_description, which first writes the AP's rising points into det_clstR. Each step builds
 * a description, draws it with a chart plot call, saves it under the job's output folder and
 * returns the saved path.
 */
#include "analyzers/sieve_trackSheet_chartSteps.h"

#include "libs/zazarude/chart.h"

#include <QDir>
#include <stdexcept>

namespace chart = zazarude::chart;
using chart::Description;
using Numbers = Description::Numbers;

namespace {

constexpr double kDpi = 200;
constexpr double kSummaryDpi = 400;

// For angle -30, title "T", AP "ap0" and label "all" this gives "-30-T-ap0 [all]".
QString file_title(const ChartJobValues& job, const FileCharts& f) {
    return QString::number(f.d_v) + QStringLiteral("-") + f.title + QStringLiteral("-") + f.apN + QStringLiteral(" [") +
           job.idx_label + QStringLiteral("]");
}

// Same fields joined by underscores, e.g. "-30_T_ap0" plus the ending; the saved file name depends
// on this, so changing it renames every per-file chart.
QString file_name(const FileCharts& f, const char* ending) {
    return QString::number(f.d_v) + QStringLiteral("_") + f.title + QStringLiteral("_") + f.apN + QLatin1String(ending);
}

// Folder-wide charts are named from the job's title fields, which hold those of the last file
// read, e.g. "T_S_ap0_fov_clstR".
QString folder_name(const ChartJobValues& job, const QString& apN, const char* ending) {
    return job.title + QStringLiteral("_") + job.title_sub + QStringLiteral("_") + apN + QLatin1String(ending);
}

// Unlike map::at, a missing AP gives an error message that names it.
const ChartJobValues::PerAp& entry(const ChartJobValues& job, const QString& apN) {
    const auto it = job.ap.find(apN);
    if (it == job.ap.end())
        throw std::invalid_argument("no AP " + apN.toStdString());
    return it->second;
}

// Copies each series by name, so a name already in d is set again rather than added twice.
void add_series(Description& d, const Description& from) {
    for (const chart::Series& s : from.series())
        d.set_series(s.name, s.x, s.y);
}

// The cluster range against angle: the axis keys both such charts share.
void angle_axis(Description& d) {
    // These keys overwrite the X/Z ones copied from plot_base, so they must be set after the copy;
    // the Z tick range from the base stays.
    d.set(QStringLiteral("xtick"), {10, -80, 80});
    d.set(QStringLiteral("ytick_minor"), Description::Value(0.2));
    d.set(QStringLiteral("ratio"), "nonkeep");
    d.set(QStringLiteral("xlabel"), "angle (degree)");
}

// Per-series option lists need one entry per series; n is the series count of the chart.
Description::Value repeated(double v, std::size_t n) {
    return Numbers(n, v);
}
Description::Value repeated_text(const QString& v, std::size_t n) {
    QStringList out;
    for (std::size_t i = 0; i < n; ++i)
        out << v;
    return out;
}

QString save(const chart::Figure& fig, const QString& folder, const QString& name, double dpi) {
    return chart::save_fig(fig, QDir(folder).filePath(name), dpi);
}

} // namespace

// Shared by the field-of-view and summary charts; each copies it and then adds or overwrites keys.
Description ChartJobValues::make_plot_base() {
    Description d;
    d.set(QStringLiteral("xlabel"), "X (m)");
    d.set(QStringLiteral("ylabel"), "Z (m)");
    d.set(QStringLiteral("xtick"), {1, -12, 12});
    d.set(QStringLiteral("ytick"), {1, 0, 21});
    d.set(QStringLiteral("ratio"), "keep");
    d.set(QStringLiteral("x-invert"), "True");
    return d;
}

Description da_description(const ChartJobValues& job, const FileCharts& f, const ChartNumbers& rr,
                           const ChartNumbers& cr, const ChartNumbers& ra, const ChartNumbers& ca,
                           const ChartNumbers& pr) {
    Description d;
    d.set_series(QStringLiteral("raw_r0"), rr);
    d.set_series(QStringLiteral("clst_r0"), cr);
    d.set_series(QStringLiteral("raw_a0"), ra);
    d.set_series(QStringLiteral("clst_a0"), ca);
    d.set_series(QStringLiteral("pow_r0"), pr);
    // Five entries each, one per series in the order set above.
    d.set(QStringLiteral("alpha"), {0.4, 0.8, 0.4, 0.8, 0.8});
    d.set(QStringLiteral("style"), {"o", ".", "o", ".", "."});
    // Two distance series, then two angle series, then power alone: three groups, matching the
    // three subplots the da step asks for and the three Y labels.
    d.set(QStringLiteral("series_per_subplot"), {2, 2, 1});
    d.set(QStringLiteral("title"), file_title(job, f));
    d.set(QStringLiteral("ylabel"), {"Distance", "Angle", "Power_r"});
    d.set(QStringLiteral("xlabel"), "Frame Cnt");
    d.set(QStringLiteral("ytick"), {Numbers{0, 0, 0}, Numbers{10, -60, 60}, Numbers{0, 0, 0}});
    return d;
}

Description app_description(const ChartJobValues& job, const FileCharts& f, const ChartNumbers& rr,
                            const ChartNumbers& cr, const ChartNumbers& dt, double lvl) {
    Description d;
    d.set_series(QStringLiteral("raw_r0"), rr);
    d.set_series(QStringLiteral("clst_r0"), cr);
    Numbers level;
    level.reserve(dt.size());
    // DETOUT is a per-frame flag, so scaling by the rising level draws it at that height: with lvl
    // 8.5 a 1 becomes 8.5 and a 0 stays 0.
    for (double flag : dt)
        level.push_back(flag * lvl);
    d.set_series(QStringLiteral("DETOUT"), std::move(level));
    d.set(QStringLiteral("alpha"), {0.4, 0.8, 0.5});
    d.set(QStringLiteral("style"), {"o", ".", "-"});
    // All three series share one subplot, matching the single subplot of the app step.
    d.set(QStringLiteral("series_per_subplot"), {3});
    d.set(QStringLiteral("title"), file_title(job, f));
    d.set(QStringLiteral("xlabel"), "Frame Cnt");
    d.set(QStringLiteral("ylabel"), {"Distance", "DETOUT"});
    d.set(QStringLiteral("ytick"), {Numbers{0, 0, 0}, Numbers{1, 0, 2}});
    return d;
}

Description fov_description(const ChartJobValues& job, const QString& apN, const QString& mode) {
    const ChartJobValues::PerAp& e = entry(job, apN);
    const Description* from = nullptr;
    QString word;
    // Only these three modes pick a collection; any other text throws before anything is drawn.
    if (mode == QLatin1String("raw")) {
        from = &e.fov_raw;
        word = QStringLiteral("RAW FoV");
    } else if (mode == QLatin1String("clst")) {
        from = &e.fov_clst;
        word = QStringLiteral("CLST FoV");
    } else if (mode == QLatin1String("clstR")) {
        from = &e.fov_clstR;
        word = QStringLiteral("CLST_R FoV");
    } else {
        throw std::invalid_argument("no field-of-view mode " + mode.toStdString());
    }
    Description d = job.plot_base;
    add_series(d, *from);
    // Counted on the source collection, which equals the series added since plot_base has none.
    const std::size_t n = from->series().size();
    d.set(QStringLiteral("title"), job.title + QStringLiteral("-") + job.title_sub + QStringLiteral("-") + apN +
                                       QStringLiteral(" [") + job.idx_label + QStringLiteral("] ") + word);
    d.set(QStringLiteral("alpha"), repeated(0.8, n));
    // The cluster-range collection has angles as X, so it gets the dot style and the angle axis
    // instead of the X/Z layout.
    if (mode == QLatin1String("clstR")) {
        d.set(QStringLiteral("style"), repeated_text(QStringLiteral("."), n));
        angle_axis(d);
    }
    return d;
}

Description summary_description(ChartJobValues& job, const QString& apN) {
    ChartJobValues::PerAp& e = job.ap.at(apN);
    // Written when the step runs, not when it is built, so the rising points gathered over all
    // files are in place.
    e.det_clstR.set_series(QStringLiteral("DETOUT"), e.detRisingDegree, e.detRisingDist_m);
    Description d = job.plot_base;
    add_series(d, e.fov_clstR);
    add_series(d, e.det_clstR);
    // n counts the field-of-view series; DETOUT is added last, so each option list gets n entries
    // plus one for it. With n = 3, alpha is {0.8, 0.8, 0.8, 1} and size {10, 10, 10, 15}.
    const std::size_t n = e.fov_clstR.series().size();
    d.set(QStringLiteral("title"), job.title + QStringLiteral("-") + job.title_sub + QStringLiteral("-") + apN +
                                       QStringLiteral(" CLST_R/DETOUT FoV"));
    Numbers alpha(n, 0.8), size(n, 10);
    alpha.push_back(1);
    size.push_back(15);
    QStringList style = std::get<QStringList>(repeated_text(QStringLiteral("."), n));
    style << QStringLiteral("o");
    d.set(QStringLiteral("alpha"), alpha);
    d.set(QStringLiteral("style"), style);
    d.set(QStringLiteral("size"), size);
    angle_axis(d);
    return d;
}

ChartStep make_da_step(std::shared_ptr<const ChartJobValues> job, const FileCharts& f, ChartNumbers rr, ChartNumbers cr,
                       ChartNumbers ra, ChartNumbers ca, ChartNumbers pr) {
    return
        [job, f, rr = std::move(rr), cr = std::move(cr), ra = std::move(ra), ca = std::move(ca), pr = std::move(pr)] {
            const auto fig = chart::plot_nx1_subplots(da_description(*job, f, rr, cr, ra, ca, pr), 3, {12, 6}, {1, 1});
            return save(fig, job->out_dir_da, file_name(f, "_distAng0"), kDpi);
        };
}

ChartStep make_app_step(std::shared_ptr<const ChartJobValues> job, const FileCharts& f, ChartNumbers rr,
                        ChartNumbers cr, ChartNumbers dt, double lvl) {
    return [job, f, rr = std::move(rr), cr = std::move(cr), dt = std::move(dt), lvl] {
        const auto fig = chart::plot_nx1_subplots(app_description(*job, f, rr, cr, dt, lvl), 1, {12, 6}, {1, 1});
        return save(fig, job->out_dir_appDet, file_name(f, "_detout"), kDpi);
    };
}

ChartStep make_fov_step(std::shared_ptr<const ChartJobValues> job, const QString& apN, const QString& mode) {
    return [job, apN, mode] {
        const auto fig = chart::plot_scatter(fov_description(*job, apN, mode), {8, 6}, {1, 1});
        // Any mode but "raw" and "clst" gets the clstR ending, but fov_description has already
        // thrown for a mode outside the three.
        const char* ending = mode == QLatin1String("raw")    ? "_fov_raw0XZ"
                             : mode == QLatin1String("clst") ? "_fov_clst0XZ"
                                                             : "_fov_clstR";
        return save(fig, job->out_dir_fov, folder_name(*job, apN, ending), kDpi);
    };
}

ChartStep make_appSummary(std::shared_ptr<ChartJobValues> job, const QString& apN) {
    // Takes a non-const job because summary_description writes the AP's det_clstR entry.
    return [job, apN] {
        const auto fig = chart::plot_scatter(summary_description(*job, apN), {8, 6}, {1, 1});
        return save(fig, job->out_dir_appDet, folder_name(*job, apN, "_fov_clstR_DETOUT"), kSummaryDpi);
    };
}
