/*
 * Builds the chart steps of the compare job as closures that hold a shared pointer to the job's
 * fixed values, so each step can run later in the job's thread without copying the base table.
 * When a step runs, it takes window-limited series from the base table, and for compare steps also
 * from a target table that it reads at that moment. It fills a chart Description with the series
 * and style keys, renders one figure and saves it under a name built from the base name, target
 * name and AP. It then returns the saved path. compare_columns lists every column these steps read
 * on the base table, for both APs.
 */
#include "analyzers/sieve_trackSheet_compareSteps.h"

#include "libs/zazarude/chart.h"
#include "libs/zazarude/radarIO.h"

#include <QDir>

namespace chart = zazarude::chart;
using Numbers = chart::Description::Numbers;

namespace {

// Passed to every save_fig call below, so it sets the resolution of all compare charts at once.
constexpr double kDpi = 200;

// Looks up the column named ap plus suffix, e.g. "ap0" + "_raw_r0" gives "ap0_raw_r0", cut to the
// job's row window, so base and target series cover the same rows.
Numbers series(const CompareJobValues& job, const zazarude::Table& t, const QString& ap, const char* suffix) {
    return t.column_window(ap + QLatin1String(suffix), job.window);
}

// The compared table, only the columns these charts read.
zazarude::Table read_target(const QString& path, const QString& ap, const QStringList& suffixes) {
    // Builds the column names the same way series() looks them up, so the suffixes asked for here
    // must be the ones the step later passes to series() for the target.
    QStringList cols;
    for (const QString& s : suffixes)
        cols << ap + s;
    return zazarude::radarIO::read_kq73z_csv_2APN(path, cols);
}

QString save(const chart::Figure& fig, const CompareJobValues& job, const QString& name) {
    // The name is joined onto the job's output folder, and the path that save_fig returns is what
    // the step reports.
    return chart::save_fig(fig, QDir(job.out_dir).filePath(name), kDpi);
}

// Both stacked charts: two series in each of two subplots.
void stacked_style(chart::Description& d) {
    // The four alpha and style entries apply to the series in the order they were added. The first
    // and third series get the lighter alpha and "o" markers, the second and fourth the stronger
    // alpha and "." markers. series_per_subplot {2, 2} puts the first two series in the top
    // subplot and the last two in the bottom, so callers must add exactly four series in that
    // order.
    d.set(QStringLiteral("alpha"), {0.4, 0.8, 0.4, 0.8});
    d.set(QStringLiteral("style"), {"o", ".", "o", "."});
    d.set(QStringLiteral("series_per_subplot"), {2, 2});
}

} // namespace

// Six suffixes for each of the two APs give twelve columns, all of ap0 before ap1. This covers
// every suffix the base and compare steps below pass to series().
QStringList compare_columns() {
    QStringList cols;
    for (const char* ap : {"ap0", "ap1"})
        for (const char* s : {"_raw_r0", "_clst_r0", "_raw_a0", "_clst_a0", "_clst_x0", "_clst_z0"})
            cols << QLatin1String(ap) + QLatin1String(s);
    return cols;
}

CompareStep make_base_step(std::shared_ptr<const CompareJobValues> job, const QString& ap) {
    // Captures the shared pointer and the AP by value, so the job values stay alive as long as any
    // copy of the step does.
    auto _do = [job, ap] {
        chart::Description d;
        d.set_series(QStringLiteral("raw_r0"), series(*job, job->base, ap, "_raw_r0"));
        d.set_series(QStringLiteral("clst_r0"), series(*job, job->base, ap, "_clst_r0"));
        d.set_series(QStringLiteral("raw_a0"), series(*job, job->base, ap, "_raw_a0"));
        d.set_series(QStringLiteral("clst_a0"), series(*job, job->base, ap, "_clst_a0"));
        stacked_style(d);
        d.set(QStringLiteral("title"), QStringLiteral("BaseFile_") + ap + QStringLiteral(":") + job->base_name);
        d.set(QStringLiteral("xlabel"), "Frame Cnt");
        d.set(QStringLiteral("ylabel"), {"Distance", "Angle"});
        d.set(QStringLiteral("ytick"), {Numbers{0, 0, 0}, Numbers{10, -60, 60}});
        // Two subplots stacked in one column, matching the two pairs that series_per_subplot
        // assigns.
        const chart::Figure fig = chart::plot_nx1_subplots(d, 2, {12, 6}, {1, 1});
        // No extension is added here. For example, base_name "runA" and ap "ap1" give
        // "runA_distAng0_ap1".
        return save(fig, *job, job->base_name + QStringLiteral("_distAng0_") + ap);
    };
    return _do;
}

std::pair<CompareStep, CompareStep> make_compare_steps(std::shared_ptr<const CompareJobValues> job,
                                                       const QString& target_fp, const QString& target_fn,
                                                       const QString& target_ap) {
    // The target path and name are captured by value, and the target is read only inside the step.
    // Each of the two steps therefore reads its own two columns when it runs, and nothing when it
    // is merely built.
    auto _do_angle = [job, target_fp, target_fn, ap = target_ap] {
        const zazarude::Table target = read_target(target_fp, ap, {"_raw_a0", "_clst_a0"});
        chart::Description d;
        d.set_series(QStringLiteral("raw_a0_base"), series(*job, job->base, ap, "_raw_a0"));
        d.set_series(QStringLiteral("raw_a0_target"), series(*job, target, ap, "_raw_a0"));
        d.set_series(QStringLiteral("clst_a0_base"), series(*job, job->base, ap, "_clst_a0"));
        d.set_series(QStringLiteral("clst_a0_target"), series(*job, target, ap, "_clst_a0"));
        stacked_style(d);
        d.set(QStringLiteral("title"), QStringLiteral("Compare with:") + target_fn + QStringLiteral("_") + ap);
        d.set(QStringLiteral("xlabel"), "Frame Cnt");
        d.set(QStringLiteral("ylabel"), {"raw angle0", "clst angle0"});
        d.set(QStringLiteral("ytick"), {Numbers{0, 0, 0}, Numbers{10, -60, 60}});
        const chart::Figure fig = chart::plot_nx1_subplots(d, 2, {12, 6}, {1, 1});
        return save(fig, *job,
                    job->base_name + QStringLiteral("_vs_") + target_fn + QStringLiteral("_compareAngle0_") + ap);
    };
    auto _do_xz = [job, target_fp, target_fn, ap = target_ap] {
        const zazarude::Table target = read_target(target_fp, ap, {"_clst_x0", "_clst_z0"});
        chart::Description d;
        // Each set_series call here pairs an x array with a z array. Base is the first scatter
        // group and target the second, which is why alpha and size have two entries each, base
        // first.
        d.set_series(QStringLiteral("clst0_base"), series(*job, job->base, ap, "_clst_x0"),
                     series(*job, job->base, ap, "_clst_z0"));
        d.set_series(QStringLiteral("clst0_target"), series(*job, target, ap, "_clst_x0"),
                     series(*job, target, ap, "_clst_z0"));
        d.set(QStringLiteral("alpha"), {0.4, 0.8});
        d.set(QStringLiteral("size"), {20, 10});
        d.set(QStringLiteral("title"), QStringLiteral("Compare with:") + target_fn + QStringLiteral("_") + ap);
        d.set(QStringLiteral("xlabel"), "X(mm)");
        d.set(QStringLiteral("ylabel"), "Z(mm)");
        d.set(QStringLiteral("ratio"), "keep");
        d.set(QStringLiteral("x-invert"), "True");
        const chart::Figure fig = chart::plot_scatter(d, {8, 6}, {1, 1});
        return save(fig, *job,
                    job->base_name + QStringLiteral("_vs_") + target_fn + QStringLiteral("_compareClst0XZ_") + ap);
    };
    // Angle step first, x-z step second, in the order the header documents.
    return {_do_angle, _do_xz};
}
