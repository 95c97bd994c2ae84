/*
 * Plots the chosen kind of detection result (org or asmt) against a running sample count in three
 * charts: distance, raw power and angle. handle_rangeBearing only queues points into the
 * PendingStore and notes the largest distance, power and absolute angle; nothing is drawn there. A
 * repeating timer, with its interval taken from lineE_reflashRate, calls _flush_pending. That
 * hands the queued points to the series, grows the y axes through _set_axes, slides the x axes to
 * the newest sample and requests repaints. The noted maxima are cleared after each use, so each
 * flush sees only what arrived since the previous one.
 */
#include "views/rangeBearing.h"

#include "libs/dodaz/guarded.h"
#include "libs/dodaz/myQtChart.h"
#include "libs/dodaz/tool_window.h"
#include "libs/dodaz/ui_tools.h"
#include "libs/zazarude/app_logging.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>
#include <QWidget>
#include <QtCharts/QChart>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <tuple>

using zazarude::parseTools::DetectionResult;
namespace chartkit = dodaz::myQtChart;

namespace {

const zazarude::app_logging::Logger& log() {
    static const auto& logger = zazarude::app_logging::lazy_logger("rangeBearing");
    return logger;
}

// How one scatter series looks: legend name, marker size, fill colour, border colour and border
// width.
struct SeriesStyle {
    const char* name;
    double size;
    const char* color;
    const char* border;
    double width;
};

// Entry k of each table styles series k of its group. Series k of the clst, pow and ang_clst
// groups share one colour, and series k of raw and ang_raw share another.
constexpr SeriesStyle kClst[3] = {{"clst#1", 10, "#FFD700", "#FFD700", 0},
                                  {"clst#2", 10, "#34d399", "#34d399", 0},
                                  {"clst#3", 10, "#f472b6", "#f472b6", 0}};
constexpr SeriesStyle kRaw[3] = {{"raw#1", 5, "#FFE680", "#1d4ed8", 0.2},
                                 {"raw#2", 5, "#BBF7D0", "#065f46", 0.2},
                                 {"raw#3", 5, "#FBCFE8", "#9d174d", 0.2}};
constexpr SeriesStyle kPow[3] = {{"raw_pow#1", 6, "#FFD700", "#FFD700", 0.2},
                                 {"raw_pow#2", 6, "#34d399", "#34d399", 0.2},
                                 {"raw_pow#3", 6, "#f472b6", "#f472b6", 0.2}};
constexpr SeriesStyle kAngClst[3] = {{"ang_clst#1", 9, "#FFD700", "#FFD700", 0},
                                     {"ang_clst#2", 9, "#34d399", "#34d399", 0},
                                     {"ang_clst#3", 9, "#f472b6", "#f472b6", 0}};
constexpr SeriesStyle kAngRaw[3] = {{"ang_raw#1", 4, "#FFE680", "#1d4ed8", 0.2},
                                    {"ang_raw#2", 4, "#BBF7D0", "#065f46", 0.2},
                                    {"ang_raw#3", 4, "#FBCFE8", "#9d174d", 0.2}};

// Builds the series in table order, so out[k] carries styles[k].
std::array<QScatterSeries*, 3> make_three(QChart* chart, const SeriesStyle (&styles)[3]) {
    std::array<QScatterSeries*, 3> out{};
    for (int i = 0; i < 3; ++i) {
        const auto& s = styles[i];
        out[size_t(i)] =
            chartkit::make_scatter(chart, QString::fromLatin1(s.name), s.size, QColor(QLatin1String(s.color)),
                                   QColor(QLatin1String(s.border)), s.width);
    }
    return out;
}

void attach(const std::array<QScatterSeries*, 3>& series, QValueAxis* ax, QValueAxis* ay) {
    for (auto* s : series) {
        s->attachAxis(ax);
        s->attachAxis(ay);
    }
}

} // namespace

RangeBearing::RangeBearing(QObject* parent) : QObject(parent) {
    ui = dodaz::ui_tools::load_form(QStringLiteral("ui/rangeBearing.ui"));
    // A constructor that fails leaves no half-built window behind.
    std::unique_ptr<QWidget> guard(ui);
    dodaz::tool_window::prepare_form(ui, this);

    using dodaz::ui_tools::find_child_safe;
    spin_clstNumber = find_child_safe<QSpinBox>(ui, QStringLiteral("spin_clstNumber"));
    spin_rawNumber = find_child_safe<QSpinBox>(ui, QStringLiteral("spin_rawNumber"));
    lab_clstResult = find_child_safe<QLabel>(ui, QStringLiteral("lab_clstResult"));
    lineE_reflashRate = find_child_safe<QLineEdit>(ui, QStringLiteral("lineE_reflashRate"));
    chk_asmt = find_child_safe<QCheckBox>(ui, QStringLiteral("chk_asmt"));
    chk_closeReset = find_child_safe<QCheckBox>(ui, QStringLiteral("chk_closeReset"));

    // Boxes the form lacks are skipped here; allowed_count treats them as allowing three.
    for (QSpinBox* spin : {spin_clstNumber, spin_rawNumber})
        if (spin)
            spin->setRange(0, 3);

    // Required before its text is read, because the timer interval comes from it.
    dodaz::ui_tools::require_found(lineE_reflashRate, QStringLiteral("lineE_reflashRate"));
    if (lineE_reflashRate->text().trimmed().isEmpty())
        lineE_reflashRate->setText(QString::number(_ms_def));
    // A new rate applies only when Enter is pressed in the field.
    connect(lineE_reflashRate, &QLineEdit::returnPressed, this, &RangeBearing::_on_reflash_changed);

    // The charts and the PendingStore exist before the timer starts, so the first timeout finds
    // every series.
    build_charts();

    // Parented to ui, so deleting the form also deletes the timer.
    _plot_timer = new QTimer(ui);
    _plot_timer->setSingleShot(false);
    _plot_timer->setInterval(_read_reflash_ms());
    connect(_plot_timer, &QTimer::timeout, this, &RangeBearing::_flush_pending);
    _plot_timer->start();
    // The guard lets go only after every step above has succeeded; from then on the destructor
    // deletes ui.
    guard.release();
}

RangeBearing::~RangeBearing() {
    delete ui;
}

void RangeBearing::build_charts() {
    chartkit::ChartOptions dist_opts;
    dist_opts.y_title = QStringLiteral("Distance r");
    dist_opts.show_legend = true;
    auto dist = chartkit::build_sample_value_chart(ui, QStringLiteral("plot_dist"), dist_opts);
    chart = dist.chart;
    axX = dist.axX;
    axY = dist.axY;
    axX->setRange(0, _x_window);
    axY->setRange(0, _r_max);
    clst_series = make_three(chart, kClst);
    // tuple_cat makes a tuple of the array so std::tie can spread it over the three named
    // pointers. Each name then equals the same index of the array.
    std::tie(series_clst1, series_clst2, series_clst3) = std::tuple_cat(clst_series);
    raw_series = make_three(chart, kRaw);
    std::tie(series_raw1, series_raw2, series_raw3) = std::tuple_cat(raw_series);
    attach(clst_series, axX, axY);
    attach(raw_series, axX, axY);

    chartkit::ChartOptions pow_opts;
    pow_opts.y_title = QStringLiteral("RAW Power");
    pow_opts.show_legend = false;
    auto pow = chartkit::build_sample_value_chart(ui, QStringLiteral("plot_power"), pow_opts);
    chartP = pow.chart;
    axX_p = pow.axX;
    axY_p = pow.axY;
    axX_p->setRange(0, _x_window);
    axY_p->setRange(0, _p_max);
    pow_series = make_three(chartP, kPow);
    std::tie(series_pow1, series_pow2, series_pow3) = std::tuple_cat(pow_series);
    attach(pow_series, axX_p, axY_p);

    chartkit::ChartOptions ang_opts;
    ang_opts.y_title = QStringLiteral("Angle (deg)");
    ang_opts.show_legend = false;
    auto ang = chartkit::build_sample_value_chart(ui, QStringLiteral("plot_angle"), ang_opts);
    chartA = ang.chart;
    axX_a = ang.axX;
    axY_a = ang.axY;
    axX_a->setRange(0, _x_window);
    axY_a->setRange(_ang_min, _ang_max);
    ang_clst_series = make_three(chartA, kAngClst);
    std::tie(ang_clst1, ang_clst2, ang_clst3) = std::tuple_cat(ang_clst_series);
    ang_raw_series = make_three(chartA, kAngRaw);
    std::tie(ang_raw1, ang_raw2, ang_raw3) = std::tuple_cat(ang_raw_series);
    attach(ang_clst_series, axX_a, axY_a);
    attach(ang_raw_series, axX_a, axY_a);

    // Within one 100 ms tick, and apart from the org-versus-asmt view's charts.
    _repaints.add(dist.view, 5);
    _repaints.add(pow.view, 30);
    _repaints.add(ang.view, 55);

    chartkit::ScrollOptions scroll;
    scroll.cols = 1;
    scroll.root_margins = QMargins(6, 50, 6, 6);
    scroll.min_cell_size = QSize(940, 340);
    chartkit::wrap_hosts_in_scroll(
        ui, {QStringLiteral("plot_dist"), QStringLiteral("plot_power"), QStringLiteral("plot_angle")}, scroll);

    // The store gets all fifteen series that the queue methods feed.
    _pend = sample_plot::PendingStore(_max_points);
    for (const auto* group : {&clst_series, &raw_series, &pow_series, &ang_clst_series, &ang_raw_series})
        for (auto* s : *group)
            _pend.add_series(s);
    _pend_max_r.reset();
    _pend_max_p.reset();
    _pend_ang_abs.reset();
}

void RangeBearing::show() {
    dodaz::tool_window::show_form(ui);
}

bool RangeBearing::eventFilter(QObject* obj, QEvent* event) {
    return dodaz::tool_window::close_to_hide(obj, event, ui, log(), QStringLiteral("rangeBearing"), [this] {
        // chk_closeReset is required only when the window closes; the reset signal is sent when it
        // is unchecked.
        dodaz::ui_tools::require_found(chk_closeReset, QStringLiteral("chk_closeReset"));
        if (!chk_closeReset->isChecked())
            dodaz::tool_window::emit_quietly([this] { emit sig_send_reset(); });
    });
}

int RangeBearing::_read_reflash_ms() const {
    return sample_plot::read_refresh_ms(lineE_reflashRate, _ms_min, _ms_max, _ms_def);
}

void RangeBearing::_on_reflash_changed() {
    dodaz::guarded("rangeBearing refresh rate", [&] {
        // Read at once, while the field still holds the typed text.
        const int ms = _read_reflash_ms();
        // Deferred so that the field's own Enter handling is over before it is rewritten.
        QTimer::singleShot(0, this, [this, ms] {
            dodaz::guarded("rangeBearing refresh apply", [&] {
                {
                    // Blocked so that writing the corrected value emits none of the field's
                    // signals.
                    const QSignalBlocker block(lineE_reflashRate);
                    lineE_reflashRate->setText(QString::number(ms));
                    log().debug(QStringLiteral("correct ") + QString::number(ms));
                }
                // A stopped timer stays stopped; a running one restarts with the new interval.
                const bool was_active = _plot_timer->isActive();
                if (was_active)
                    _plot_timer->stop();
                _plot_timer->setInterval(ms);
                if (was_active)
                    _plot_timer->start();
            });
        });
    });
}

int RangeBearing::allowed_count(const QSpinBox* spin) const {
    // A missing box means no limit beyond the three series there are.
    if (!spin)
        return 3;
    return std::clamp(spin->value(), 0, 3);
}

void RangeBearing::note_r(std::int64_t r) {
    // Keeps the largest distance since the last flush; the first one after a reset is taken as it
    // is.
    _pend_max_r = _pend_max_r ? std::max(*_pend_max_r, r) : r;
}

void RangeBearing::note_angle(double a) {
    // Only the size counts, because the angle axis is kept symmetric around zero.
    const double abs_a = std::abs(a);
    _pend_ang_abs = _pend_ang_abs ? std::max(*_pend_ang_abs, abs_a) : abs_a;
}

void RangeBearing::handle_rangeBearing(const DetectionResult& result) {
    dodaz::ui_tools::require_found(chk_asmt, QStringLiteral("chk_asmt"));
    const QString wanted = chk_asmt->isChecked() ? QStringLiteral("asmt") : QStringLiteral("org");
    if (result.typ != wanted)
        return;

    // Counted only for results of the chosen kind, so the fifth accepted result is plotted at x =
    // 5.
    ++_sample;
    const double x_val = double(_sample);

    const int allowed_clst = allowed_count(spin_clstNumber);
    const int allowed_raw = allowed_count(spin_rawNumber);

    // At most three, no more than the spin box allows and no more than the result reports.
    const std::int64_t n_c =
        std::min<std::int64_t>({allowed_clst, sample_plot::count_of(result.clst_n, "cluster count"), 3});
    if (n_c > 0) {
        queue_clusters(result, n_c, x_val);
    } else {
        dodaz::ui_tools::require_found(lab_clstResult, QStringLiteral("lab_clstResult"));
        lab_clstResult->setText(QStringLiteral("-"));
    }

    // Raw points are queued only after the clusters succeed. An error there leaves this result's
    // raw points out, although _sample has already advanced.
    const std::int64_t n_r = std::min<std::int64_t>({allowed_raw, sample_plot::count_of(result.raw_n, "raw count"), 3});
    if (n_r <= 0)
        return;
    queue_raws(result, n_r, x_val);
}

void RangeBearing::queue_clusters(const DetectionResult& result, std::int64_t n_c, double x_val) {
    const auto& data = result.clst_data;
    // The first entry tells the form of every entry of this result.
    const bool three_d = sample_plot::entry_at(data, 0, "clst_data").size() == 4;
    const qsizetype width = three_d ? 4 : 3;
    // In a 3-D entry of 4 values, z is at index 2 and the distance at 3. In a 2-D entry of 3
    // values, z is at 1 and the distance at 2.
    const int ix = 0, iz = three_d ? 2 : 1, ir = three_d ? 3 : 2;

    const size_t n = std::min<size_t>(size_t(n_c), data.size());
    for (size_t k = 0; k < n; ++k) {
        const auto& e = data[k];
        sample_plot::check_width(e, width, "cluster entry");
        // A missing distance or position skips only that point; the other value may still be
        // queued.
        if (e[ir]) {
            const std::int64_t r = sample_plot::int_part(*e[ir], "distance");
            _pend.queue(clst_series[k], x_val, double(r));
            note_r(r);
        }
        if (e[ix] && e[iz]) {
            const double a = sample_plot::angle_of(*e[ix], *e[iz]);
            _pend.queue(ang_clst_series[k], x_val, a);
            note_angle(a);
        }
    }

    // The label always describes the first entry, whatever the spin box limits.
    const auto& first = data[0];
    sample_plot::check_width(first, width, "cluster entry");
    const QString dist_text =
        first[ir] ? QString::number(sample_plot::int_part(*first[ir], "distance")) : QStringLiteral("-");
    const QString ang_text =
        (first[ix] && first[iz])
            ? QString::number(sample_plot::int_part(sample_plot::angle_of(*first[ix], *first[iz]), "angle"))
            : QStringLiteral("0");
    dodaz::ui_tools::require_found(lab_clstResult, QStringLiteral("lab_clstResult"));
    lab_clstResult->setText(QStringLiteral("clst#1: ") + dist_text + QStringLiteral(" : ") + ang_text);
}

void RangeBearing::queue_raws(const DetectionResult& result, std::int64_t n_r, double x_val) {
    const auto& data = result.raw_data;
    const bool three_d = sample_plot::entry_at(data, 0, "raw_data").size() == 5;
    const qsizetype width = three_d ? 5 : 4;
    // In 3-D, power is at index 4 after the distance at 3; in 2-D, power is at 3 after the
    // distance at 2.
    const int ix = 0, iz = three_d ? 2 : 1, ir = three_d ? 3 : 2, ip = three_d ? 4 : 3;

    const size_t n = std::min<size_t>(size_t(n_r), data.size());
    for (size_t k = 0; k < n; ++k) {
        const auto& e = data[k];
        sample_plot::check_width(e, width, "raw entry");
        if (e[ir]) {
            const std::int64_t r = sample_plot::int_part(*e[ir], "distance");
            _pend.queue(raw_series[k], x_val, double(r));
            note_r(r);
        }
        if (e[ip]) {
            const std::int64_t p = sample_plot::int_part(*e[ip], "power");
            _pend.queue(pow_series[k], x_val, double(p));
            _pend_max_p = _pend_max_p ? std::max(*_pend_max_p, p) : p;
        }
        if (e[ix] && e[iz]) {
            const double a = sample_plot::angle_of(*e[ix], *e[iz]);
            _pend.queue(ang_raw_series[k], x_val, a);
            note_angle(a);
        }
    }
}

void RangeBearing::_flush_pending() {
    dodaz::guarded("rangeBearing flush", [&] {
        const bool fed = _pend.flush([this] { _set_axes(); });
        // A repaint is requested when points were fed, or when new samples were counted even
        // though none of them queued a point.
        if (fed || _sample != _drawn_sample)
            _repaints.poke();
        _drawn_sample = _sample;
    });
}

void RangeBearing::_set_axes() {
    if (_pend_max_r) {
        // Rounded up in steps of 500; the distance axis only grows.
        const double top = _ceil_to_step(double(*_pend_max_r), 500.0);
        if (top > _r_max) {
            _r_max = top;
            axY->setRange(0.0, _r_max);
        }
        _pend_max_r.reset();
    }
    if (_pend_max_p) {
        // Rounded up to whole thousands, so a largest power of 2300 gives 3000. The axis changes
        // only when that exceeds _p_max.
        const double need = std::ceil(double(*_pend_max_p) / 1000.0) * 1000.0;
        if (need > _p_max) {
            _p_max = need;
            axY_p->setRange(0.0, _p_max);
        }
        _pend_max_p.reset();
    }
    if (_pend_ang_abs) {
        const double need = sample_plot::angle_need(*_pend_ang_abs);
        // The axis stays symmetric and widens to ±need only when need exceeds the larger magnitude
        // of its current ends.
        const double extent = std::max(std::abs(_ang_max), std::abs(_ang_min));
        if (need > extent) {
            _ang_min = -need;
            _ang_max = need;
            axY_a->setRange(_ang_min, _ang_max);
        }
        _pend_ang_abs.reset();
    }
    _slide_x_to_latest();
}

void RangeBearing::_slide_x_to_latest() {
    // set_range_if_changed leaves alone any axis that is already at this window.
    const auto [left, right] = sample_plot::x_range(_sample, _x_window);
    for (QValueAxis* ax : {axX, axX_p, axX_a})
        chartkit::set_range_if_changed(ax, left, right);
}
