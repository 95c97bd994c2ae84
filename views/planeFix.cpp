/*
 * Draws detection results of the chosen kind (org or asmt) as scatter points in the x-z plane:
 * three cluster series and three raw series, each keeping a short trail. handle_det2Dresult
 * filters by kind, requests a repaint, then runs draw_pass for clusters and then for raw
 * detections. draw_pass reads its limits from the spin boxes, lets collect_points turn entries
 * into at most three fresh points, and trims each trail. The axis extents _x_max and _z_max only
 * grow while points are collected, until the reset button restores them.
 */
#include "views/planeFix.h"

#include "libs/dodaz/guarded.h"
#include "libs/dodaz/myQtChart.h"
#include "libs/dodaz/numbers.h"
#include "libs/dodaz/tool_window.h"
#include "libs/dodaz/ui_tools.h"
#include "libs/zazarude/app_logging.h"

#include <QCheckBox>
#include <QEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <span>
#include <stdexcept>

using zazarude::parseTools::DetectionResult;
using zazarude::parseTools::Entry;

namespace {

const zazarude::app_logging::Logger& log() {
    static const auto& logger = zazarude::app_logging::lazy_logger("planeFix");
    return logger;
}

// Every error in this file is thrown from here as std::runtime_error with a "planeFix: " prefix.
[[noreturn]] void fail(const QString& text) {
    throw std::runtime_error(("planeFix: " + text).toStdString());
}

// A widget the form lacks is reported by require_found where it is first needed, not when the form
// loads.
template <class W> W* need(W* widget, const char* name) {
    return dodaz::ui_tools::require_found(widget, QLatin1String(name), QStringLiteral("planeFix"));
}

// The module's count as a whole number; an empty count is 0. A negative count
// draws nothing, like 0.
int count_of(const std::optional<double>& n, const char* what) {
    if (!n)
        return 0;
    const auto v = dodaz::numbers::real_to_int(*n);
    if (!v)
        fail(QStringLiteral("%1 count %2 is not a whole number").arg(QLatin1String(what)).arg(*n));
    // Negative counts become 0 and counts beyond int become INT_MAX; draw_pass caps the result at
    // 3 anyway.
    return int(std::clamp<std::int64_t>(*v, 0, std::numeric_limits<int>::max()));
}

std::int64_t truncated(double v, const char* what) {
    const auto i = dodaz::numbers::real_to_int(v);
    if (!i)
        fail(QStringLiteral("%1 %2 cannot be turned into an integer").arg(QLatin1String(what)).arg(v));
    return *i;
}

// Rounds a positive value up to a multiple of step, which must be positive. With step 1000, 1500
// gives q = 1 + 1 = 2 and so 2000, 2000 stays 2000, and 0 or -7 give 1000, so an axis never ends
// below one step.
std::int64_t ceil_to_step_int(std::int64_t value, std::int64_t step) {
    if (value <= 0)
        return step;
    const std::int64_t q = value / step + (value % step != 0 ? 1 : 0);
    // Checked before multiplying, so q * step cannot overflow int64.
    if (q > std::numeric_limits<std::int64_t>::max() / step)
        fail(QStringLiteral("axis end beyond %1 cannot be reached").arg(value));
    return q * step;
}

void set_ranges(QValueAxis* axX, QValueAxis* axY, std::int64_t x_max, std::int64_t z_max) {
    axX->setRange(-double(x_max), double(x_max));
    axY->setRange(0.0, double(z_max));
}

} // namespace

PlaneFix::PlaneFix(QObject* parent) : QObject(parent) {
    // The unique_ptr deletes the form if anything below throws; ownership passes to ui only at
    // form.release().
    std::unique_ptr<QWidget> form(dodaz::ui_tools::load_form(QStringLiteral("ui/planeFix.ui")));
    ui = form.get();
    dodaz::tool_window::prepare_form(ui, this);

    btn_xzRangeReset = dodaz::ui_tools::find_child_safe<QPushButton>(ui, QStringLiteral("btn_xzRangeReset"));
    spin_clstNumber = dodaz::ui_tools::find_child_safe<QSpinBox>(ui, QStringLiteral("spin_clstNumber"));
    spin_rawNumber = dodaz::ui_tools::find_child_safe<QSpinBox>(ui, QStringLiteral("spin_rawNumber"));
    spin_histo = dodaz::ui_tools::find_child_safe<QSpinBox>(ui, QStringLiteral("spin_histo"));
    chk_closeReset = dodaz::ui_tools::find_child_safe<QCheckBox>(ui, QStringLiteral("chk_closeReset"));
    chk_asmt = dodaz::ui_tools::find_child_safe<QCheckBox>(ui, QStringLiteral("chk_asmt"));

    connect(need(btn_xzRangeReset, "btn_xzRangeReset"), &QPushButton::clicked, this,
            &PlaneFix::on_xzRangeReset_clicked);

    // A form's start value outside these ranges is pulled into them.
    if (spin_clstNumber)
        spin_clstNumber->setRange(0, 3);
    if (spin_rawNumber)
        spin_rawNumber->setRange(0, 3);
    if (spin_histo)
        spin_histo->setRange(2, 50);

    QWidget* host = ui->findChild<QWidget*>(QStringLiteral("plot_host"));
    // Only plot_host is required here. The view goes into its layout, and a layout is created when
    // the form gives none.
    if (!host)
        throw std::runtime_error(QStringLiteral("planeFix.ui 需要 QWidget(objectName='plot_host')").toStdString());
    if (!host->layout())
        new QVBoxLayout(host);

    chart = new QChart();
    chart->legend()->show();
    chart->setAnimationOptions(QChart::NoAnimation);
    auto* view = new QChartView(chart, host);
    dodaz::myQtChart::tune_live_view(view);
    // The returned timer paces repaints of this view; poke_repaint is given it wherever the chart
    // changes.
    _repaint_pace = dodaz::myQtChart::pace_repaints(view);
    view->setRenderHint(QPainter::Antialiasing);
    host->layout()->addWidget(view);

    series_clst1 = _make_scatter(QStringLiteral("clst#1"), 20, QColor("#FFD700"), QColor("#1d4ed8"), 1.6);
    series_clst2 = _make_scatter(QStringLiteral("clst#2"), 17, QColor("#34d399"), QColor("#065f46"), 1.4);
    series_clst3 = _make_scatter(QStringLiteral("clst#3"), 14, QColor("#f472b6"), QColor("#9d174d"), 1.2);
    clst_series = {series_clst1, series_clst2, series_clst3};
    series_raw1 = _make_scatter(QStringLiteral("raw#1"), 6, QColor("#FFE680"), QColor("#1d4ed8"), 1.4);
    series_raw2 = _make_scatter(QStringLiteral("raw#2"), 6, QColor("#BBF7D0"), QColor("#065f46"), 1.2);
    series_raw3 = _make_scatter(QStringLiteral("raw#3"), 6, QColor("#FBCFE8"), QColor("#9d174d"), 1.1);
    raw_series = {series_raw1, series_raw2, series_raw3};

    axX = new QValueAxis();
    axY = new QValueAxis();
    axX->setTitleText(QStringLiteral("x  (左 + / 右 -)"));
    axY->setTitleText(QStringLiteral("z  (距離, 正值)"));
    _x_max = MAX_X_AXIS;
    _z_max = MAX_Z_AXIS;
    set_ranges(axX, axY, _x_max, _z_max);
    // Reversed, so larger x lies to the left.
    axX->setReverse(true);
    axX->setLabelFormat(QStringLiteral("%d"));
    axY->setLabelFormat(QStringLiteral("%d"));
    // Axes are added to the chart before any series is attached to them, as Qt Charts requires.
    chart->addAxis(axX, Qt::AlignBottom);
    chart->addAxis(axY, Qt::AlignLeft);
    for (auto* s : clst_series) {
        s->attachAxis(axX);
        s->attachAxis(axY);
    }
    for (auto* s : raw_series) {
        s->attachAxis(axX);
        s->attachAxis(axY);
    }

    // Throws through need when the form has no spin_histo; draw_pass refreshes this value on every
    // clusters pass.
    _max_points = need(spin_histo, "spin_histo")->value();

    // These fixed points show before any result arrives and are trimmed from the trails like any
    // other point.
    series_clst1->append(10, 20);
    series_clst2->append(100, 200);
    series_clst3->append(500, 600);
    form.release();
}

PlaneFix::~PlaneFix() {
    // The filter is removed first, so events sent while the form is destroyed do not reach
    // eventFilter.
    if (ui) {
        ui->removeEventFilter(this);
        delete ui;
    }
}

void PlaneFix::show() {
    dodaz::tool_window::show_form(ui);
}

bool PlaneFix::eventFilter(QObject* obj, QEvent* ev) {
    // When close_to_hide turns a close into a hide, sig_send_reset is emitted only if
    // chk_closeReset is unchecked.
    return dodaz::tool_window::close_to_hide(obj, ev, ui, log(), QStringLiteral("planeFix"), [this] {
        if (!need(chk_closeReset, "chk_closeReset")->isChecked())
            dodaz::tool_window::emit_quietly([this] { emit sig_send_reset(); });
    });
}

QScatterSeries* PlaneFix::_make_scatter(const QString& name, double size, const QColor& fill, const QColor& stroke,
                                        double stroke_w) {
    return dodaz::myQtChart::make_scatter(chart, name, size, fill, stroke, stroke_w);
}

void PlaneFix::on_xzRangeReset_clicked() {
    // Restores both axes to their start extents, undoing any growth from _maybe_expand_axis.
    dodaz::guarded("PlaneFix::on_xzRangeReset_clicked", [this] {
        _x_max = MAX_X_AXIS;
        _z_max = MAX_Z_AXIS;
        set_ranges(axX, axY, _x_max, _z_max);
        dodaz::myQtChart::poke_repaint(_repaint_pace);
    });
}

std::int64_t PlaneFix::_ceil_to_step(double value, std::int64_t step) {
    // NaN compares false with everything and would slip past both checks below.
    if (std::isnan(value))
        fail(QStringLiteral("axis end for nan"));
    if (value <= 0)
        return step;
    // With step 1000, 1234.5 gives ceil(1.2345) = 2 and so 2000. An infinite value fails the range
    // check.
    const double q = std::ceil(value / double(step));
    // 2^63 itself is out of range; anything below it converts exactly.
    if (!(q * double(step) < 9223372036854775808.0))
        fail(QStringLiteral("axis end beyond %1 cannot be reached").arg(value));
    return std::int64_t(q) * step;
}

void PlaneFix::_maybe_expand_axis(double ax_abs, double z) {
    // With |x| = 2500, ceil_to_step_int gives 3000, which exceeds a start _x_max of 1000 and
    // widens the x axis.
    const std::int64_t x_target = ceil_to_step_int(truncated(ax_abs, "x"), 1000);
    const std::int64_t z_target = ceil_to_step_int(truncated(z, "z"), 1000);
    bool grew = false;
    if (x_target > _x_max) {
        _x_max = x_target;
        grew = true;
    }
    if (z_target > _z_max) {
        _z_max = z_target;
        grew = true;
    }
    if (grew)
        set_ranges(axX, axY, _x_max, _z_max);
}

void PlaneFix::handle_det2Dresult(const DetectionResult& result) {
    const QString req_typ = need(chk_asmt, "chk_asmt")->isChecked() ? QStringLiteral("asmt") : QStringLiteral("org");
    if (result.typ != req_typ)
        return;
    // Results come with every received line: the chart takes each one at
    // once and is painted with what it holds a moment later.
    dodaz::myQtChart::poke_repaint(_repaint_pace);
    // Clusters run first; an error there leaves the raw series unchanged for this result.
    draw_pass(Pass::Clusters, result);
    draw_pass(Pass::Raw, result);
}

// One pass over the clusters or the raw detections: clear the series the spin
// box switches off, add the drawn entries (growing the axes), trim the trails,
// and shorten the trails of objects this result no longer reports. Every
// series changes with at most one call: the chart lays out all of a series'
// markers again on each change it is told of, and results arrive thousands
// of times a second.
void PlaneFix::draw_pass(Pass pass, const DetectionResult& result) {
    const bool clusters = pass == Pass::Clusters;
    const char* what = clusters ? "cluster" : "raw";
    QSpinBox* spin = clusters ? need(spin_clstNumber, "spin_clstNumber") : need(spin_rawNumber, "spin_rawNumber");
    const auto& series = clusters ? clst_series : raw_series;
    const std::vector<Entry>& data = clusters ? result.clst_data : result.raw_data;

    const int n_src = count_of(clusters ? result.clst_n : result.raw_n, what);
    const int n_allow = std::clamp(spin->value(), 0, 3);
    const int n = std::min({n_src, n_allow, 3});
    // Read on the clusters pass only, so both passes of one result trim with the same setting.
    if (clusters)
        _max_points = need(spin_histo, "spin_histo")->value();

    for (int i = n_allow; i < 3; ++i)
        if (series[i]->count() > 0)
            series[i]->clear();

    std::array<std::optional<QPointF>, 3> fresh{};
    // With n = 0 no entries are read, so an empty list is an error only when something is to be
    // drawn.
    if (n > 0)
        collect_points(data, n, n_src, what, clusters, fresh);

    for (int i = 0; i < n; ++i) {
        const std::optional<QPointF>& point = fresh[std::size_t(i)];
        const QList<QPointF> old = series[i]->points();
        const qsizetype total = old.size() + (point ? 1 : 0);
        // Keeps total - excess points, at most _max_points - 1. With _max_points 10, 9 old points
        // and a new one give excess 10 + 1 - 10 = 1, so 9 stay. After the setting drops to 5 with
        // no new point, 9 points give excess 5, so 4 stay.
        const qsizetype excess = std::clamp<qsizetype>(total + 1 - _max_points, 0, total);
        if (point || excess > 0)
            series[i]->replace(dodaz::myQtChart::newest_points(
                old, point ? std::span<const QPointF>(&*point, 1) : std::span<const QPointF>(), total - excess));
    }

    // Series that are allowed but not reported in this result lose their oldest point, so their
    // trail fades by one point per result.
    for (int i = n; i < n_allow; ++i) {
        if (series[i]->count() > 0)
            series[i]->remove(0);
    }
}

// The point of each drawn entry, in `fresh`, growing the axes on the way. A
// failing entry ends the pass; the points taken before it (and its own, when
// only the axes refused it) are still added, untrimmed, as the error goes on.
void PlaneFix::collect_points(const std::vector<Entry>& data, int n, int n_src, const char* what, bool clusters,
                              std::array<std::optional<QPointF>, 3>& fresh) {
    const auto& series = clusters ? clst_series : raw_series;
    if (data.empty())
        fail(QStringLiteral("%1 count %2 but no %1 entry").arg(QLatin1String(what)).arg(n_src));
    // The first entry's length tells a 3-D list from a 2-D one.
    const qsizetype wide = clusters ? 4 : 5;
    const bool three_d = data.front().size() == wide;
    // A cluster list whose first entry holds 4 values is 3-D, with z at index 2. One with any
    // other length is 2-D, with z at index 1, and every entry must hold 3. Raw entries hold one
    // value more.
    const qsizetype width = three_d ? wide : wide - 1;
    const qsizetype zi = three_d ? 2 : 1;
    const int take = int(std::min<std::size_t>(std::size_t(n), data.size()));
    try {
        for (int i = 0; i < take; ++i) {
            const Entry& e = data[std::size_t(i)];
            if (e.size() != width)
                fail(QStringLiteral("%1 entry %2 holds %3 values, the list's form needs %4")
                         .arg(QLatin1String(what))
                         .arg(i + 1)
                         .arg(e.size())
                         .arg(width));
            const std::optional<double>& x = e[0];
            const std::optional<double>& z = e[zi];
            // An entry without x or z gives no point, but draw_pass still trims its series.
            if (!x || !z)
                continue;
            // A point that cannot be placed on the axes is refused before it is drawn.
            if (!std::isfinite(*x) || !std::isfinite(*z))
                fail(QStringLiteral("%1 entry %2 has a position that is not a number")
                         .arg(QLatin1String(what))
                         .arg(i + 1));
            // Stored before the axes grow, so a point whose axis growth throws is still added by
            // the catch below.
            fresh[std::size_t(i)] = QPointF(*x, *z);
            _maybe_expand_axis(std::fabs(*x), *z);
        }
    } catch (...) {
        // Index i of fresh belongs to series i.
        for (std::size_t i = 0; i < fresh.size(); ++i)
            if (fresh[i])
                series[i]->append(*fresh[i]);
        throw;
    }
}
