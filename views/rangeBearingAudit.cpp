/*
 * Loads the audit form, builds four scatter charts from the kCharts table and runs a repeating
 * plot timer whose period comes from the refresh field. Each "org" or "asmt" result raises the
 * shared sample number and queues at most one distance and one angle point per block (first raw
 * detection, first cluster) into the PendingStore, while noting the largest distance and absolute
 * angle seen per block. On each tick _flush_pending moves the queued points onto their series,
 * widens the Y axes to cover the noted extremes, slides every X axis to the latest samples and
 * schedules the spread repaints. build_charts must run before the timer starts, because each flush
 * uses the series and axes it fills in.
 */
#include "views/rangeBearingAudit.h"

#include "libs/dodaz/guarded.h"
#include "libs/dodaz/myQtChart.h"
#include "libs/dodaz/tool_window.h"
#include "libs/dodaz/ui_tools.h"
#include "libs/zazarude/app_logging.h"

#include <QCheckBox>
#include <QEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSignalBlocker>
#include <QSizePolicy>
#include <QTimer>
#include <QWidget>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>

#include <algorithm>
#include <memory>
#include <stdexcept>

using zazarude::parseTools::DetectionResult;
namespace chartkit = dodaz::myQtChart;

namespace {

// The logger is looked up on the first call and the same reference is returned after that.
const zazarude::app_logging::Logger& log() {
    static const auto& logger = zazarude::app_logging::lazy_logger("rangeBearingAudit");
    return logger;
}

// The marker name, marker size, fill colour, border colour and border width, handed to
// make_scatter in that order.
struct SeriesStyle {
    const char* name;
    double size;
    const char* color;
    const char* border;
    double width;
};

// One chart: its host, Y title and the "org" and "asmt" series, in that order.
struct ChartSpec {
    const char* host;
    const char* y_title;
    SeriesStyle org;
    SeriesStyle asmt;
};

// Index i here must match index i of the pointer arrays in build_charts: raw distance, raw angle,
// cluster distance, cluster angle. Indexes 1 and 3 are the angle charts that get their starting
// ±30 range.
constexpr ChartSpec kCharts[4] = {
    {"plot1_dist",
     "Distance r",
     {"raw1_r", 6, "#2563eb", "#1e40af", 1.2},
     {"raw1_asmt_r", 6, "#f59e0b", "#b45309", 1.2}},
    {"plot1_angle",
     "Angle (deg)",
     {"raw1_a", 6, "#2563eb", "#1e40af", 1.2},
     {"raw1_asmt_a", 6, "#f59e0b", "#b45309", 1.2}},
    {"plot2_dist2",
     "Distance r",
     {"clst1_r", 9, "#10b981", "#047857", 1.4},
     {"clst1_asmt_r", 9, "#ef4444", "#991b1b", 1.4}},
    {"plot2_angle2",
     "Angle (deg)",
     {"clst1_a", 9, "#10b981", "#047857", 1.4},
     {"clst1_asmt_a", 9, "#ef4444", "#991b1b", 1.4}},
};

QScatterSeries* make(QChart* chart, const SeriesStyle& s) {
    return chartkit::make_scatter(chart, QString::fromLatin1(s.name), s.size, QColor(QLatin1String(s.color)),
                                  QColor(QLatin1String(s.border)), s.width);
}

// True only when a context can really be made current on an offscreen surface. Setting
// HALVIX_NO_OPENGL to "1", having no GUI application or running on an empty, "offscreen" or
// "minimal" platform each gives false before any OpenGL call is made.
bool probe_opengl() {
    if (qEnvironmentVariable("HALVIX_NO_OPENGL") == QLatin1String("1"))
        return false;
    if (!qGuiApp)
        return false;
    // Asking for OpenGL where the platform has none takes the process down,
    // so only a context that really comes up counts.
    const QString platform = QGuiApplication::platformName();
    if (platform.isEmpty() || platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return false;
    QOffscreenSurface surface;
    surface.create();
    if (!surface.isValid())
        return false;
    QOpenGLContext ctx;
    if (!ctx.create())
        return false;
    // The context is released again at once, because the probe only asks whether it could be made
    // current.
    const bool current = ctx.makeCurrent(&surface);
    if (current)
        ctx.doneCurrent();
    return current;
}

} // namespace

// A function-local static, so the probe runs on the first call only and every later call returns
// that same answer.
bool RangeBearingAudit::opengl_usable() {
    static const bool usable = probe_opengl();
    return usable;
}

// The unique_ptr deletes the form if any step below throws. It is released only at the end, after
// which the destructor owns the form.
RangeBearingAudit::RangeBearingAudit(QObject* parent) : QObject(parent) {
    ui = dodaz::ui_tools::load_form(QStringLiteral("ui/rangeBearingAudit.ui"));
    std::unique_ptr<QWidget> guard(ui);
    dodaz::tool_window::prepare_form(ui, this, Qt::WindowMinMaxButtonsHint);
    ui->setMinimumSize(400, 300);
    ui->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    using dodaz::ui_tools::find_child_safe;
    lineE_reflashRate = find_child_safe<QLineEdit>(ui, QStringLiteral("lineE_reflashRate"));
    chk_closeReset = find_child_safe<QCheckBox>(ui, QStringLiteral("chk_closeReset"));

    // The field is dereferenced right below, so its presence is checked first. An empty field is
    // filled with the default period (100 ms) so that the first read gives a number.
    dodaz::ui_tools::require_found(lineE_reflashRate, QStringLiteral("lineE_reflashRate"));
    if (lineE_reflashRate->text().trimmed().isEmpty())
        lineE_reflashRate->setText(QString::number(_ms_def));
    connect(lineE_reflashRate, &QLineEdit::returnPressed, this, &RangeBearingAudit::_on_reflash_changed);

    build_charts();

    // The timer is a child of the form and goes away with it. Its first interval is the field's
    // value, limited to 10..2000 ms.
    _plot_timer = new QTimer(ui);
    _plot_timer->setSingleShot(false);
    _plot_timer->setInterval(_read_reflash_ms());
    connect(_plot_timer, &QTimer::timeout, this, &RangeBearingAudit::_flush_pending);
    _plot_timer->start();
    guard.release();
}

RangeBearingAudit::~RangeBearingAudit() {
    delete ui;
}

void RangeBearingAudit::build_charts() {
    // Pointers to the members each chart fills in, in kCharts order, so a single loop can write
    // chart, axes, view and both series for index i.
    QChart** charts[4] = {&chartD1, &chartA1, &chartD2, &chartA2};
    QValueAxis** xs[4] = {&axX1, &axX1a, &axX2, &axX2a};
    QValueAxis** ys[4] = {&axY1, &axY1a, &axY2, &axY2a};
    QChartView** views[4] = {&viewD1, &viewA1, &viewD2, &viewA2};
    QScatterSeries** orgs[4] = {&raw1_r, &raw1_a, &clst1_r, &clst1_a};
    QScatterSeries** asmts[4] = {&raw1_asmt_r, &raw1_asmt_a, &clst1_asmt_r, &clst1_asmt_a};
    const bool gl = opengl_usable();

    for (int i = 0; i < 4; ++i) {
        const ChartSpec& spec = kCharts[i];
        chartkit::ChartOptions opts;
        opts.y_title = QString::fromLatin1(spec.y_title);
        opts.show_legend = true;
        opts.return_view = true;
        auto built = chartkit::build_sample_value_chart(ui, QString::fromLatin1(spec.host), opts);
        *charts[i] = built.chart;
        *xs[i] = built.axX;
        *ys[i] = built.axY;
        *views[i] = built.view;
        // Within one 100 ms tick, and apart from the range-bearing view's charts.
        _repaints.add(built.view, 17 + 25 * i);
        // Worked delays from the line above: charts 0 to 3 repaint 17, 42, 67 and 92 ms after a
        // tick.
        if (i == 1)
            axY1a->setRange(_ang1_min, _ang1_max);
        if (i == 3)
            axY2a->setRange(_ang2_min, _ang2_max);
        *orgs[i] = make(built.chart, spec.org);
        *asmts[i] = make(built.chart, spec.asmt);
        // Both series of a chart share its X and Y axes. OpenGL is only asked for when the
        // process-wide probe succeeded.
        for (QScatterSeries* s : {*orgs[i], *asmts[i]}) {
            s->attachAxis(built.axX);
            s->attachAxis(built.axY);
            if (gl) {
                try {
                    s->setUseOpenGL(true);
                } catch (...) {
                    // Drawn without OpenGL then; nothing is lost.
                }
            }
        }
    }

    // The four chart hosts sit in a two-column scroll grid, so each cell is at least 800 by 500.
    chartkit::ScrollOptions scroll;
    scroll.cols = 2;
    scroll.root_margins = QMargins(6, 50, 6, 6);
    scroll.min_cell_size = QSize(800, 500);
    chartkit::wrap_hosts_in_scroll(ui,
                                   {QStringLiteral("plot1_dist"), QStringLiteral("plot1_angle"),
                                    QStringLiteral("plot2_dist2"), QStringLiteral("plot2_angle2")},
                                   scroll);

    // Every X axis starts at 0..500 (_x_window). _slide_x_to_latest moves them on from there.
    for (QValueAxis* ax : {axX1, axX1a, axX2, axX2a}) {
        ax->setRange(0, _x_window);
        ax->setLabelFormat(QStringLiteral("%d"));
    }
    // The distance axes start at 0..1000 and can only grow from there, through grow_distance.
    axY1->setRange(0, _r1_max);
    axY1->setLabelFormat(QStringLiteral("%d"));
    axY2->setRange(0, _r2_max);
    axY2->setLabelFormat(QStringLiteral("%d"));

    // Every series that queue_first may be given has to be registered here, because
    // PendingStore::queue throws logic_error for any series it does not hold.
    _pend = sample_plot::PendingStore(_max_points);
    for (QScatterSeries* s : {raw1_r, raw1_asmt_r, raw1_a, raw1_asmt_a, clst1_r, clst1_asmt_r, clst1_a, clst1_asmt_a})
        _pend.add_series(s);
    _pend_max_r1.reset();
    _pend_max_r2.reset();
    _pend_ang1_abs.reset();
    _pend_ang2_abs.reset();
}

void RangeBearingAudit::show() {
    dodaz::tool_window::show_form(ui);
}

// Closing hides the form. The reset signal is sent only while chk_closeReset is unchecked.
bool RangeBearingAudit::eventFilter(QObject* obj, QEvent* event) {
    return dodaz::tool_window::close_to_hide(obj, event, ui, log(), QStringLiteral("rangeBearingAudit"), [this] {
        dodaz::ui_tools::require_found(chk_closeReset, QStringLiteral("chk_closeReset"));
        if (!chk_closeReset->isChecked())
            dodaz::tool_window::emit_quietly([this] { emit sig_send_reset(); });
    });
}

// Worked values: "abc" or an empty field give 100, "5" gives 10, "99999" gives 2000.
int RangeBearingAudit::_read_reflash_ms() const {
    return sample_plot::read_refresh_ms(lineE_reflashRate, _ms_min, _ms_max, _ms_def);
}

// The period is read at once but applied on a zero-delay timer, after the current event has
// returned. The clamped value is then written back into the field with the field's signals
// blocked.
void RangeBearingAudit::_on_reflash_changed() {
    dodaz::guarded("rangeBearingAudit refresh rate", [&] {
        const int ms = _read_reflash_ms();
        QTimer::singleShot(0, this, [this, ms] {
            dodaz::guarded("rangeBearingAudit refresh apply", [&] {
                {
                    const QSignalBlocker block(lineE_reflashRate);
                    lineE_reflashRate->setText(QString::number(ms));
                }
                // A timer that was stopped stays stopped. Only a running one is restarted with the
                // new interval.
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

namespace {

// Where the points of one block go, by the kind of the result.
struct BlockTargets {
    // The series for the distance point and for the angle point, plus the running maxima that the
    // next flush turns into axis growth.
    QScatterSeries* dist;
    QScatterSeries* angle;
    std::optional<std::int64_t>* max_r;
    std::optional<double>* ang_abs;
};

// Queues the distance and angle of the first entry of one sequence. Entries
// are 2-D only here: x, z, r and, for raw detections, a power that is not used.
void queue_first(sample_plot::PendingStore& pend, const std::optional<double>& count,
                 const std::vector<zazarude::parseTools::Entry>& data, qsizetype width, const char* what,
                 const BlockTargets& to, double x_val) {
    // A missing count or a count of zero or less queues nothing, and so does an empty sequence. A
    // NaN count throws from count_of, and the caller logs it.
    if (sample_plot::count_of(count, "count") <= 0 || data.empty())
        return;
    const auto& e = data.front();
    // Throws invalid_argument unless the entry holds exactly 4 values (raw) or 3 values (cluster).
    sample_plot::check_width(e, width, what);
    // The distance is truncated toward zero, so 12.9 is plotted as 12. A NaN or out-of-range value
    // throws before anything is queued.
    if (e[2]) {
        const std::int64_t r = sample_plot::int_part(*e[2], "distance");
        pend.queue(to.dist, x_val, double(r));
        *to.max_r = *to.max_r ? std::max(**to.max_r, r) : r;
    }
    // An angle needs both x and z. Without either, only the distance may have been queued.
    if (e[0] && e[1]) {
        const double a = sample_plot::angle_of(*e[0], *e[1]);
        pend.queue(to.angle, x_val, a);
        const double abs_a = std::abs(a);
        *to.ang_abs = *to.ang_abs ? std::max(**to.ang_abs, abs_a) : abs_a;
    }
}

} // namespace

// Any other typ is dropped without raising the sample number. An accepted result always raises it,
// even when both blocks fail, so its X slot stays empty.
void RangeBearingAudit::handle_rangeBearingAudit(const DetectionResult& result) {
    const bool org = result.typ == QLatin1String("org");
    if (!org && result.typ != QLatin1String("asmt"))
        return;
    ++_sample;
    const double x_val = double(_sample);

    // Each block has its own try, so a bad raw entry still lets the cluster entry be queued.
    try {
        queue_first(_pend, result.raw_n, result.raw_data, 4, "raw entry",
                    {org ? raw1_r : raw1_asmt_r, org ? raw1_a : raw1_asmt_a, &_pend_max_r1, &_pend_ang1_abs}, x_val);
    } catch (const std::exception& e) {
        log().debug(QStringLiteral("append raw failed: ") + sample_plot::error_text(e));
    }
    try {
        queue_first(_pend, result.clst_n, result.clst_data, 3, "cluster entry",
                    {org ? clst1_r : clst1_asmt_r, org ? clst1_a : clst1_asmt_a, &_pend_max_r2, &_pend_ang2_abs},
                    x_val);
    } catch (const std::exception& e) {
        log().debug(QStringLiteral("append clst failed: ") + sample_plot::error_text(e));
    }
}

namespace {

// Rounds the largest pending distance up to a multiple of 500 and only ever widens the axis. For
// example 1234 needs 1500, which is above 1000, so the axis becomes 0..1500. The pending value is
// cleared either way.
void grow_distance(std::optional<std::int64_t>& pend, double& top, QValueAxis* ax) {
    if (!pend)
        return;
    const double need = sample_plot::ceil_to_step(double(*pend), 500.0);
    if (need > top) {
        top = need;
        ax->setRange(0.0, top);
    }
    pend.reset();
}

// Widens the axis symmetrically in steps of 10 degrees, up to ±90, and never narrows it. For
// example an absolute angle of 37 needs 40, which is above 30, so the axis becomes -40..40.
void grow_angle(std::optional<double>& pend, double& lo, double& hi, QValueAxis* ax) {
    if (!pend)
        return;
    const double need = sample_plot::angle_need(*pend);
    const double current = std::max(std::abs(hi), std::abs(lo));
    if (need > current) {
        lo = -need;
        hi = need;
        ax->setRange(lo, hi);
    }
    pend.reset();
}

} // namespace

// flush calls the axis callback even when nothing was queued, so the X axes still slide. A repaint
// is requested when points were fed or when the sample number moved since the last tick.
void RangeBearingAudit::_flush_pending() {
    dodaz::guarded("rangeBearingAudit flush", [&] {
        const bool fed = _pend.flush([this] {
            grow_distance(_pend_max_r1, _r1_max, axY1);
            grow_distance(_pend_max_r2, _r2_max, axY2);
            grow_angle(_pend_ang1_abs, _ang1_min, _ang1_max, axY1a);
            grow_angle(_pend_ang2_abs, _ang2_min, _ang2_max, axY2a);
            _slide_x_to_latest();
        });
        if (fed || _sample != _drawn_sample)
            _repaints.poke();
        _drawn_sample = _sample;
    });
}

// For example, sample 700 with a window of 500 gives 201..700, and sample 0 gives 0..1.
void RangeBearingAudit::_slide_x_to_latest() {
    const auto [left, right] = sample_plot::x_range(_sample, _x_window);
    for (QValueAxis* ax : {axX1, axX1a, axX2, axX2a})
        chartkit::set_range_if_changed(ax, left, right);
}
