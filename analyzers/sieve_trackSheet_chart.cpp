// The chart job of the location-log analyzer: checks the press, reads every
// table in the GUI thread, and runs the chart steps on a worker.
#include "analyzers/sieve_trackSheet.h"
#include "analyzers/sieve_trackSheet_chartPress.h"

#include "libs/dodaz/numbers.h"
#include "libs/dodaz/qt_filePickers.h"
#include "libs/dodaz/seams.h"
#include "libs/dodaz/ui_tools.h"
#include "libs/zazarude/app_logging.h"
#include "libs/zazarude/fileMg.h"
#include "libs/zazarude/radarIO.h"
#include "libs/zazarude/radarSP.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>

namespace {

// Passes w through require_found with its object name and the class name; every widget read below
// goes through this check before it is used.
template <class T> T* needed(T* w, const char* name) {
    return dodaz::ui_tools::require_found(w, QLatin1String(name), QStringLiteral("Sieve_TrackSheet"));
}

// The nine columns of an AP the job takes, in this order.
const char* const kEndings[] = {"_raw_x0",  "_raw_z0", "_clst_x0", "_clst_z0",   "_clst_r0",
                                "_clst_a0", "_raw_r0", "_raw_a0",  "_raw_pow_r0"};
// The Col values index both kEndings and the column vector in ap_block, so the two must keep the
// same order; kCols (9) sizes that vector.
enum Col { RAW_X, RAW_Z, CLST_X, CLST_Z, CLST_R, CLST_A, RAW_R, RAW_A, RAW_POW, kCols };

// One or more decimal digits that fit a signed 64-bit integer; nothing else
// (no sign, no blanks inside, no overflow).
std::optional<std::int64_t> digits_only(const QString& text) {
    if (text.isEmpty())
        return std::nullopt;
    // The check runs before each multiply. For "9223372036854775808" the last step has v =
    // 922337203685477580 and d = 8; (max − 8) / 10 is 922337203685477579, which is smaller, so the
    // text is refused. With d = 7 the bound is 922337203685477580 and the value is accepted.
    std::int64_t v = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int d = c.unicode() - u'0';
        if (v > (std::numeric_limits<std::int64_t>::max() - d) / 10)
            return std::nullopt;
        v = v * 10 + d;
    }
    return v;
}

// A column counts as data when it has a value inside the window.
bool has_value(const ChartNumbers& v) {
    // NaN marks a row with no value, so a column that is empty or all NaN inside the window counts
    // as no data.
    for (double x : v)
        if (!std::isnan(x))
            return true;
    return false;
}

ChartNumbers scaled(const ChartNumbers& v, double factor) {
    ChartNumbers out;
    out.reserve(v.size());
    for (double x : v)
        out.push_back(x * factor / 1000.0);
    return out;
}

// The angle field: "m30" is -30, "30" is 30. Lets the failure out: a name
// that does not start with an angle ends the press.
int angle_of(const QString& degree) {
    const bool minus = degree.startsWith(QLatin1Char('m'));
    const auto v = dodaz::numbers::parse_int(minus ? QStringView(degree).mid(1) : QStringView(degree));
    // The upper bound of the magnitude is INT_MAX on both sides, so INT_MIN is refused even though
    // it would fit.
    if (!v || *v > std::numeric_limits<int>::max() || *v < -std::numeric_limits<int>::max())
        throw std::invalid_argument(QStringLiteral("invalid literal for int() with base 10: '%1'")
                                        .arg(minus ? degree.mid(1) : degree)
                                        .toStdString());
    return int(minus ? -*v : *v);
}

// With both APs this lists 18 names, such as "ap0_raw_x0", and the reader loads only those
// columns.
QStringList needed_columns(const QStringList& aps) {
    QStringList cols;
    for (const QString& ap : aps)
        for (const char* e : kEndings)
            cols << ap + QLatin1String(e);
    return cols;
}

} // namespace

ChartNumbers ChartPress::col_or_empty(const zazarude::Table& table, const QString& name) const {
    if (!table.has_column(name))
        return {};
    return table.column_window(name, window);
}

void ChartPress::file(const QString& fp, const QString& fn) {
    auto& log = Sieve_TrackSheet::log();
    const QString detout_end = QStringLiteral("_detout");
    QString loc_fp = fp, loc_fn = fn;
    ChartNumbers detout;
    // For "m30_T_S_detout" the locations come from the sibling "m30_T_S_enh.csv", and the DETOUT
    // flags from this file.
    if (want_appDet && fn.endsWith(detout_end)) {
        const QString base = fn.chopped(detout_end.size());
        loc_fp = QFileInfo(fp).dir().filePath(base + QStringLiteral("_enh.csv"));
        loc_fn = base + QStringLiteral("_enh");
        const QString fp_name = QFileInfo(fp).fileName();
        // The sibling is checked before the DETOUT file is read, so a missing partner only logs
        // the error and skips the file.
        if (!QFileInfo(loc_fp).isFile()) {
            log.error(QStringLiteral("DETOUT Location Data File Not Found: ") + loc_fp);
            return;
        }
        try {
            detout = col_or_empty(zazarude::radarIO::read_kq73z_csv_detout(fp), QStringLiteral("detout"));
        } catch (const std::exception& e) {
            log.error(QStringLiteral("read fail ") + fp_name + QStringLiteral(": ") + QString::fromUtf8(e.what()));
            return;
        }
        // A column that is missing or empty inside the window gives no rising level to search for,
        // so the file is skipped.
        if (detout.empty()) {
            log.info(QStringLiteral("No detout signal in ") + fp_name + QStringLiteral(", skip."));
            return;
        }
    } else if (fn.endsWith(detout_end)) {
        log.debug(QStringLiteral("skip detout format file: ") + fn);
        return;
    }
    log.info(QStringLiteral("Read ") + loc_fn + QStringLiteral(".csv"));
    zazarude::Table table;
    try {
        table = zazarude::radarIO::read_kq73z_csv_2APN(loc_fp, needed_columns(apNs));
    } catch (const std::exception& e) {
        log.error(QStringLiteral("read fail ") + loc_fn + QStringLiteral(": ") + QString::fromUtf8(e.what()));
        return;
    }
    // Not guarded: a name without an angle and two more fields ends the press.
    const QStringList fields = zazarude::fileMg::extractFileNameInfo(fn, {0, 1, 2});
    job->title = fields[1];
    job->title_sub = fields[2];
    FileCharts f;
    f.d_v = angle_of(fields[0]);
    f.title = fields[1];
    // Only apN changes between APs; ap_block receives its own copy of f each time through the step
    // builders.
    for (const QString& ap : apNs) {
        f.apN = ap;
        ap_block(table, fn, ap, fields[0], f, detout);
    }
}

void ChartPress::ap_block(const zazarude::Table& table, const QString& fn, const QString& ap, const QString& degree,
                          const FileCharts& f, const ChartNumbers& detout) {
    auto& log = Sieve_TrackSheet::log();
    std::vector<ChartNumbers> c(kCols);
    bool any = false;
    for (int i = 0; i < kCols; ++i) {
        c[i] = col_or_empty(table, ap + QLatin1String(kEndings[i]));
        any = any || has_value(c[i]);
    }
    // A table can lack one AP's columns; that AP is skipped while the other is still charted.
    if (!any) {
        log.warning(fn + QStringLiteral(" (") + ap + QStringLiteral(") 在索引 ") + job->idx_label +
                    QStringLiteral(" 區間內無可用資料，略過。"));
        return;
    }
    // Only X positions take the inv mirror. All these values are divided by 1000; the
    // distance/angle step below gets the unscaled columns.
    const ChartNumbers raw_x = scaled(c[RAW_X], inv), raw_z = scaled(c[RAW_Z], 1);
    const ChartNumbers clst_x = scaled(c[CLST_X], inv), clst_z = scaled(c[CLST_Z], 1);
    const ChartNumbers clst_r = scaled(c[CLST_R], 1);
    ChartJobValues::PerAp& e = job->ap.at(ap);
    const auto set_clstR = [&] {
        // X is the file's angle repeated once per point, so this collection plots cluster range
        // against angle across all files.
        e.fov_clstR.set_series(degree + QStringLiteral("_clst"), ChartNumbers(clst_r.size(), f.d_v), clst_r);
    };
    if (want_fov) {
        e.fov_raw.set_series(degree + QStringLiteral("_raw"), raw_x, raw_z);
        e.fov_clst.set_series(degree + QStringLiteral("_clst"), clst_x, clst_z);
        set_clstR();
    }
    const QString tail =
        QStringLiteral(" degree:") + QString::number(f.d_v) + QStringLiteral(" (") + ap + QStringLiteral(")");
    if (want_da)
        steps << Step(make_da_step(job, f, c[RAW_R], c[CLST_R], c[RAW_A], c[CLST_A], c[RAW_POW]),
                      QStringLiteral("plotChart distanceAngle ") + fn + tail);
    // The cluster-range collection is set again here even when field-of-view is off, because the
    // summary chart reads it; setting the same name again keeps its place.
    if (!want_appDet || detout.empty())
        return;
    set_clstR();
    try {
        // A failed search logs and skips only this AP's appDet chart and rising point; the rest of
        // the press goes on.
        const auto [level, range] = zazarude::radarSP::searchDetoutRisingLevel(c[RAW_R], detout);
        e.detRisingDegree.push_back(f.d_v);
        // The rising range is divided by 1000 like the positions above.
        e.detRisingDist_m.push_back(range / 1000.0);
        steps << Step(make_app_step(job, f, c[RAW_R], c[CLST_R], detout, level),
                      QStringLiteral("plotChart appDet ") + fn + tail);
    } catch (const std::exception& ex) {
        log.error(QStringLiteral("AppDet Error: ") + QString::fromUtf8(ex.what()));
    }
}

void ChartPress::folder_steps() {
    if (want_fov) {
        for (const QString& ap : apNs) {
            const ChartJobValues::PerAp& e = job->ap.at(ap);
            // A chart step is added only for a collection that some file filled.
            if (!e.fov_raw.series().empty())
                steps << Step(make_fov_step(job, ap, QStringLiteral("raw")), QStringLiteral("plotChart FoV Raw ") + ap);
            if (!e.fov_clst.series().empty())
                steps << Step(make_fov_step(job, ap, QStringLiteral("clst")),
                              QStringLiteral("plotChart FoV Clst ") + ap);
            if (!e.fov_clstR.series().empty())
                steps << Step(make_fov_step(job, ap, QStringLiteral("clstR")),
                              QStringLiteral("plotChart FoV ClstR ") + ap);
        }
    }
    // The summary needs at least one rising point, so an AP whose DETOUT files all failed or were
    // skipped gets no summary.
    if (want_appDet)
        for (const QString& ap : apNs)
            if (!job->ap.at(ap).detRisingDegree.empty())
                steps << Step(make_appSummary(job, ap), QStringLiteral("plotChart appDet ClstR/DETOUT ") + ap);
}

void Sieve_TrackSheet::on_chartPlot() {
    ChartPress p;
    p.want_fov = needed(chk_fov, "chk_fov")->isChecked();
    p.want_da = needed(chk_rangeBearing, "chk_rangeBearing")->isChecked();
    p.want_appDet = needed(chk_appDet, "chk_appDet")->isChecked();
    if (!p.want_fov && !p.want_da && !p.want_appDet) {
        dodaz::seams::warning(ui, QStringLiteral("No Chart"), QStringLiteral("Please select a chart type."));
        return;
    }
    // Text is trimmed first; signs and blanks inside are refused.
    const auto start = digits_only(needed(lineE_idxStart2, "lineE_idxStart2")->text().trimmed());
    const auto end = digits_only(needed(lineE_idxEnd2, "lineE_idxEnd2")->text().trimmed());
    if (!start || !end) {
        dodaz::seams::warning(ui, QStringLiteral("Index Error"), QStringLiteral("Start/End index must be number."));
        return;
    }
    // An end of 0 means the whole table, so the start is not compared; "10" and "0" give the label
    // "all".
    if (*end != 0 && *start > *end) {
        dodaz::seams::warning(ui, QStringLiteral("Index Error"), QStringLiteral("Start > End."));
        return;
    }
    p.window = zazarude::RowWindow::from_fields(*start, *end);
    p.job->idx_label =
        *end == 0 ? QStringLiteral("all") : QString::number(*start) + QStringLiteral(":") + QString::number(*end);
    if (needed(chk_ap0, "chk_ap0")->isChecked())
        p.apNs << QStringLiteral("ap0");
    if (needed(chk_ap1, "chk_ap1")->isChecked())
        p.apNs << QStringLiteral("ap1");
    if (p.apNs.isEmpty()) {
        dodaz::seams::warning(ui, QStringLiteral("AP Error"), QStringLiteral("Please select AP."));
        return;
    }
    p.inv = needed(chk_invX, "chk_invX")->isChecked() ? -1 : 1;

    dodaz::qt_filePickers::CollectOptions opts;
    // The collector needs an output folder name, but this job writes into its own to* folders, so
    // that folder is removed right after.
    opts.out_dir_name = QStringLiteral("dummy");
    opts.name_filter = {QStringLiteral(".csv")};
    const auto inputs =
        dodaz::qt_filePickers::collect_files_from_lineEdit(ui, needed(lineE_chartPath, "lineE_chartPath"), opts);
    if (!inputs)
        return;
    zazarude::fileMg::rmdir(inputs->out_dir);
    if (inputs->file_paths.isEmpty()) {
        log().info(QStringLiteral("No CSV files to chart."));
        return;
    }
    // The output folders go next to the first input file, e.g. <folder>/toFoV.
    const QString folder = QFileInfo(inputs->file_paths.first()).absolutePath();
    if (p.want_fov)
        p.job->out_dir_fov = zazarude::fileMg::generate_output_path(folder, QStringLiteral("toFoV"));
    if (p.want_da)
        p.job->out_dir_da = zazarude::fileMg::generate_output_path(folder, QStringLiteral("toRangeBearing"));
    if (p.want_appDet)
        p.job->out_dir_appDet = zazarude::fileMg::generate_output_path(folder, QStringLiteral("toAppDet"));
    p.job->plot_base = ChartJobValues::make_plot_base();

    // Files are read here in the GUI thread, in the order the collector returned them; base_names
    // runs parallel to file_paths.
    for (qsizetype i = 0; i < inputs->file_paths.size(); ++i)
        p.file(inputs->file_paths[i], inputs->base_names[i]);
    // This runs after every file, because the folder-wide collections gather points from all of
    // them.
    p.folder_steps();

    SieveJobStart screen(needed(btn_chartPlot, "btn_chartPlot"));
    // The count is taken before the steps are moved into the call.
    const QString done = QStringLiteral("Draw Charts Done. steps=") + QString::number(p.steps.size());
    _start_job(screen, std::move(p.steps), btn_chartPlot, &Sieve_TrackSheet::on_chart_ready, done, _chart_job,
               _chart_worker, _chart_thread);
}
