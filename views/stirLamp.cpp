/*
 * Watches a detection output read from the serial link and turns it into a lamp: each parsed line
 * leaves a detected/not-detected flag pending, and each tick of a fixed timer turns the latest
 * pending flag into one sample. A sample updates a sliding-window duty (detections among the last
 * _max_pts samples) with the mean, minimum, maximum and variance of recent duties. It also moves a
 * presence score up or down by the steps for the current LED state, and the score crossing the on
 * or off threshold switches the LED. The settings fields change window length, steps and
 * thresholds at runtime on Enter. set_host and link_down decide which arriving lines still count
 * as samples of a live link.
 */
#include "views/stirLamp.h"

#include "libs/dodaz/Host.h"
#include "libs/dodaz/guarded.h"
#include "libs/dodaz/myQtChart.h"
#include "libs/dodaz/numbers.h"
#include "libs/dodaz/pytext.h"
#include "libs/dodaz/seams.h"
#include "libs/dodaz/tool_window.h"
#include "libs/dodaz/ui_tools.h"
#include "libs/zazarude/app_logging.h"
#include "libs/zazarude/log_utils.h"
#include "libs/zazarude/parseTools.h"
#include "libs/zazarude/serialWorker.h"

#include <QCheckBox>
#include <QColor>
#include <QEvent>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPen>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>

#include <algorithm>
#include <cmath>
#include <stdexcept>

using dodaz::pytext::fixed;
using dodaz::pytext::float_repr;
using dodaz::ui_tools::find_child_safe;

namespace {

// Looked up once, during static initialization, and shared by every StirLamp.
zazarude::app_logging::Logger& g_log = zazarude::app_logging::lazy_logger("stirLamp");

const QString kForm = QStringLiteral("ui/stirLamp.ui");

[[noreturn]] void fail(const QString& text) {
    throw std::runtime_error(text.toStdString());
}

// Passes the widget through require_found with "stirLamp" as context, so the check can be written
// inline, as connect_widgets does.
template <class T> T* needed(T* w, const char* name) {
    return dodaz::ui_tools::require_found(w, QLatin1String(name), QStringLiteral("stirLamp"));
}

// The Y axis runs 0..1.2 in steps of 0.2, so the 0/1 flags, the score and the duty all fit with
// headroom above 1. The X axis starts at 1..3 until samples arrive.
void setup_axes(QValueAxis* x, QValueAxis* y) {
    y->setRange(0.0, 1.2);
    y->setLabelFormat(QStringLiteral("%.1f"));
    y->setTickType(QValueAxis::TicksDynamic);
    y->setTickInterval(0.2);
    x->setTitleText(QStringLiteral("Sample"));
    x->setRange(1, 3);
    x->setLabelFormat(QStringLiteral("%d"));
}

// Zero and negative steps are refused as well.
bool step_ok(double v) {
    return v > 0.0;
} // false for nan: a nan step would pin the score at 1.0
// Both ends are allowed. NaN fails both comparisons and is refused.
bool threshold_ok(double v) {
    return v >= 0.0 && v <= 1.0;
}

// What the information box needs, or why it cannot be shown.
struct InfoResult {
    QString text;
    QString problem;
};

// iv is multiplied by each count, and also by max_pts, to give the millisecond figures of the
// information text.
struct InfoInput {
    std::int64_t iv;
    double incOn, decOn, thOn, incOff, decOff, thOff;
    std::int64_t max_pts;
};

// Nearest integer, halfway going to the even one; nothing when the quotient
// is not finite or the count does not fit 64 bits.
std::optional<std::int64_t> nearest_count(double q) {
    // With the default rounding mode, 2.5 gives 2 and 3.5 gives 4.
    if (!std::isfinite(q))
        return std::nullopt;
    return dodaz::numbers::real_to_int(std::nearbyint(q));
}

// Each quotient is a number of consecutive samples needed, rounded to a whole count and multiplied
// by the interval. For example thOn 0.5 and incOn 0.1 give 5 samples, which at an interval of 50
// ms is 250 ms. A zero divisor gives an infinite or NaN quotient, which is returned as a problem
// text instead of throwing.
InfoResult threshold_info(const InfoInput& in) {
    struct Quot {
        const char* name;
        double q;
    };
    const Quot quots[] = {{"thOn/incOn", in.thOn / in.incOn},
                          {"(1-thOff)/decOff", (1.0 - in.thOff) / in.decOff},
                          {"(1-thOff)/incOff", (1.0 - in.thOff) / in.incOff},
                          {"incOff/decOff", in.incOff / in.decOff}};
    std::int64_t counts[4];
    std::int64_t times[4];
    for (int i = 0; i < 4; ++i) {
        const double q = quots[i].q;
        if (!std::isfinite(q))
            return {{}, QStringLiteral("%1 is not a finite number").arg(QLatin1String(quots[i].name))};
        auto n = nearest_count(q);
        if (!n)
            return {{}, QStringLiteral("%1 is beyond 64 bits").arg(QLatin1String(quots[i].name))};
        counts[i] = *n;
        // The builtin returns true when the product does not fit, and the box is then refused
        // rather than showing a wrapped value.
        if (__builtin_mul_overflow(counts[i], in.iv, &times[i]))
            return {{}, QStringLiteral("time of %1 is beyond 64 bits").arg(QLatin1String(quots[i].name))};
    }
    std::int64_t window_ms = 0;
    if (__builtin_mul_overflow(in.max_pts, in.iv, &window_ms))
        return {{}, QStringLiteral("window time is beyond 64 bits")};

    const auto n = [](std::int64_t v) { return QString::number(v); };
    // The settings come first, then the on and off timings in quotient order, then the window size
    // as a count of samples and as milliseconds.
    const QStringList lines{
        QStringLiteral("interval=") + n(in.iv),
        QStringLiteral("incOn=") + float_repr(in.incOn),
        QStringLiteral("decOn=") + float_repr(in.decOn),
        QStringLiteral("thOn=") + float_repr(in.thOn),
        QStringLiteral("incOff=") + float_repr(in.incOff),
        QStringLiteral("decOff=") + float_repr(in.decOff),
        QStringLiteral("thOff=") + float_repr(in.thOff),
        QStringLiteral("LED Off State:"),
        QStringLiteral("0->TH, LED ON : %1ms with conti. %2 times detected").arg(n(times[0]), n(counts[0])),
        QStringLiteral("LED On State:"),
        QStringLiteral("1->TH, LED Off = %1ms with conti. %2 non detected").arg(n(times[1]), n(counts[1])),
        QStringLiteral("TH->1 = %1ms with conti. %2 times detected.").arg(n(times[2]), n(counts[2])),
        QStringLiteral("one detected = avoid %1ms with conti. %2 times non detected.").arg(n(times[3]), n(counts[3])),
        QStringLiteral("Duty:"),
        QStringLiteral("monitor window size:%1pts %2ms").arg(n(in.max_pts), n(window_ms)),
    };
    return {lines.join(QLatin1Char('\n')), {}};
}

} // namespace

// Widgets are found and connected before the LED, the charts and the settings are touched. The
// form is released from the unique_ptr only after the timer is set up, so any throw above deletes
// it.
StirLamp::StirLamp(QObject* parent) : QObject(parent) {
    std::unique_ptr<QWidget> form(dodaz::ui_tools::load_form(kForm));
    ui = form.get();
    dodaz::tool_window::prepare_form(ui, this);
    find_widgets();
    det_logger = std::make_unique<zazarude::log_utils::FileLogger>(QStringLiteral("DETOUT_"),
                                                                   QStringLiteral("logs_DETOUT"), true);
    connect_widgets();

    led = ui->findChild<QFrame*>(QStringLiteral("frm_led"));
    lab_ledState = ui->findChild<QLabel*>(QStringLiteral("lab_ledState"));
    if (!led)
        fail(QStringLiteral("stirLamp.ui 需要 QFrame(objectName='frm_led')"));
    _glow = new QGraphicsDropShadowEffect(ui);
    _glow->setBlurRadius(20);
    _glow->setOffset(0, 0);
    led->setGraphicsEffect(_glow);
    // Clearing the last state makes the set_led(false) below always apply the off style, since
    // set_led skips a state it already holds.
    _last_on.reset();
    set_led(false);

    build_charts();
    needed(lab_detDuty, "lab_detDuty")->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
    // Throws on an invalid length or a non-decimal step or threshold, which deletes the form
    // before a timer exists.
    read_initial_settings();

    // One flush per FLUSH_INTERVAL_MS. The timer is a child of the form and dies with it.
    _timer = new QTimer(ui);
    _timer->setInterval(FLUSH_INTERVAL_MS);
    connect(_timer, &QTimer::timeout, this, &StirLamp::_on_timer_flush);
    _timer->start();
    form.release();
}

// The object stops filtering the form's events before the form it owns is deleted.
StirLamp::~StirLamp() {
    if (ui) {
        ui->removeEventFilter(this);
        delete ui;
    }
}

// A widget missing from the form leaves its member null. connect_widgets and later steps decide
// which ones are required.
void StirLamp::find_widgets() {
    chk_logEnable = find_child_safe<QCheckBox>(ui, QStringLiteral("chk_logEnable"));
    lineE_length = find_child_safe<QLineEdit>(ui, QStringLiteral("lineE_length"));
    lineE_incOn = find_child_safe<QLineEdit>(ui, QStringLiteral("lineE_incOn"));
    lineE_decOn = find_child_safe<QLineEdit>(ui, QStringLiteral("lineE_decOn"));
    lineE_thOn = find_child_safe<QLineEdit>(ui, QStringLiteral("lineE_thOn"));
    lineE_incOff = find_child_safe<QLineEdit>(ui, QStringLiteral("lineE_incOff"));
    lineE_decOff = find_child_safe<QLineEdit>(ui, QStringLiteral("lineE_decOff"));
    lineE_thOff = find_child_safe<QLineEdit>(ui, QStringLiteral("lineE_thOff"));
    lineE_infoInterval = find_child_safe<QLineEdit>(ui, QStringLiteral("lineE_infoInterval"));
    btn_startStop = find_child_safe<QPushButton>(ui, QStringLiteral("btn_startStop"));
    btn_info = find_child_safe<QPushButton>(ui, QStringLiteral("btn_info"));
    lab_detDuty = find_child_safe<QLabel>(ui, QStringLiteral("lab_detDuty"));
    lab_detDutyAvg = find_child_safe<QLabel>(ui, QStringLiteral("lab_detDutyAvg"));
    lab_detDutyMin = find_child_safe<QLabel>(ui, QStringLiteral("lab_detDutyMin"));
    lab_detDutyMax = find_child_safe<QLabel>(ui, QStringLiteral("lab_detDutyMax"));
    lab_detDutyVar = find_child_safe<QLabel>(ui, QStringLiteral("lab_detDutyVar"));
    duty_panel = find_child_safe<QWidget>(ui, QStringLiteral("duty_panel"));
    plot_host = find_child_safe<QWidget>(ui, QStringLiteral("plot_host"));
}

// Settings apply only on Enter. Typing alone changes nothing.
void StirLamp::connect_widgets() {
    connect(needed(lineE_length, "lineE_length"), &QLineEdit::returnPressed, this, &StirLamp::_on_length_changed);
    connect(needed(chk_logEnable, "chk_logEnable"), &QCheckBox::toggled, this, &StirLamp::_on_log_toggled);
    connect(needed(lineE_incOn, "lineE_incOn"), &QLineEdit::returnPressed, this, &StirLamp::_on_incOn_changed);
    connect(needed(lineE_decOn, "lineE_decOn"), &QLineEdit::returnPressed, this, &StirLamp::_on_decOn_changed);
    connect(needed(lineE_thOn, "lineE_thOn"), &QLineEdit::returnPressed, this, &StirLamp::_on_thOn_changed);
    connect(needed(lineE_incOff, "lineE_incOff"), &QLineEdit::returnPressed, this, &StirLamp::_on_incOff_changed);
    connect(needed(lineE_decOff, "lineE_decOff"), &QLineEdit::returnPressed, this, &StirLamp::_on_decOff_changed);
    connect(needed(lineE_thOff, "lineE_thOff"), &QLineEdit::returnPressed, this, &StirLamp::_on_thOff_changed);
    connect(needed(btn_startStop, "btn_startStop"), &QPushButton::clicked, this, &StirLamp::_on_startStop_clicked);
    connect(needed(btn_info, "btn_info"), &QPushButton::clicked, this, &StirLamp::_on_info_clicked);
}

// The motion chart carries the flag line, the flag markers, the smoothed score and the LED state,
// all on one pair of axes. The duty values get a chart of their own.
void StirLamp::build_charts() {
    using namespace dodaz::myQtChart;
    ChartOptions motion;
    motion.y_title = QStringLiteral("Motion Result");
    motion.show_legend = true;
    motion.antialias = true;
    const SampleValueChart m = build_sample_value_chart(ui, QStringLiteral("plot_host"), motion);
    chart = m.chart;
    axX = m.axX;
    axY = m.axY;
    setup_axes(axX, axY);

    series_det = make_scatter(chart, QStringLiteral("DETOUT"), 3, QColor("#3b82f6"), QColor("#3b82f6"), 1.5);
    series_smoothing = make_scatter(chart, QStringLiteral("Smooth"), 4, QColor("#880000"), QColor("#880000"), 0);
    // The line series are created without a parent, and the chart takes them over through
    // addSeries.
    line = new QLineSeries();
    QPen linePen{QColor("#3b82f6")};
    linePen.setWidth(2);
    line->setPen(linePen);
    lineLedOn = new QLineSeries();
    QPen ledPen{QColor(LED_ON_COLOR)};
    ledPen.setWidth(2);
    lineLedOn->setPen(ledPen);
    lineLedOn->setName(QStringLiteral("LED ON/OFF"));
    chart->addSeries(line);
    chart->addSeries(lineLedOn);
    for (QAbstractSeries* s :
         {static_cast<QAbstractSeries*>(line), static_cast<QAbstractSeries*>(lineLedOn),
          static_cast<QAbstractSeries*>(series_det), static_cast<QAbstractSeries*>(series_smoothing)}) {
        s->attachAxis(axX);
        s->attachAxis(axY);
    }

    ChartOptions duty;
    duty.y_title = QStringLiteral("Duty");
    duty.show_legend = false;
    duty.antialias = true;
    const SampleValueChart d = build_sample_value_chart(ui, QStringLiteral("widget_detDuty"), duty);
    detDutyChart = d.chart;
    detDuty_axX = d.axX;
    detDuty_axY = d.axY;
    setup_axes(detDuty_axX, detDuty_axY);
    series_detDuty = make_scatter(detDutyChart, QStringLiteral("DUTY"), 4, QColor("#ff3333"), QColor("#ff3333"), 0);
    series_detDuty->attachAxis(detDuty_axX);
    series_detDuty->attachAxis(detDuty_axY);

    // One column. The motion host is 400 high and the duty panel 60 high.
    ScrollOptions scroll;
    scroll.cols = 1;
    scroll.root_margins = QMargins(140, 90, 6, 6);
    scroll.grid_vgap = -10;
    scroll.min_cell_size = QSize(1000, 350);
    scroll.host_heights = {{QStringLiteral("plot_host"), 400}, {QStringLiteral("duty_panel"), 60}};
    wrap_hosts_in_scroll(
        ui, {QStringLiteral("plot_host"), QStringLiteral("duty_panel"), QStringLiteral("widget_detDuty")}, scroll);
}

// Resets the sample index, the window buffers and the score, so the first sample starts from an
// empty window. Only the length is range-checked here. The steps and thresholds only have to be
// decimal numbers.
void StirLamp::read_initial_settings() {
    _idx = 0;
    const QString lengthText = lineE_length->text();
    const auto n = dodaz::numbers::parse_int(lengthText);
    // The sample step needs at least one slot, and the window is bounded.
    if (!n || *n < 1 || *n > MAX_WINDOW)
        fail(QStringLiteral("stirLamp: lineE_length must be a whole number from 1 to %1, not %2")
                 .arg(MAX_WINDOW)
                 .arg(dodaz::pytext::str_repr(lengthText.trimmed())));
    _max_pts = *n;
    _det_buf.clear();
    _detDuty_hist.clear();
    _det_cnt = 0;
    _presence_S = 0.0;
    const auto real = [](QLineEdit* field, const char* name) {
        const auto v = dodaz::numbers::parse_real(field->text());
        if (!v)
            fail(QStringLiteral("stirLamp: %1 is not a decimal number: %2")
                     .arg(QLatin1String(name), dodaz::pytext::str_repr(field->text().trimmed())));
        return *v;
    };
    _incOn = real(lineE_incOn, "lineE_incOn");
    _decOn = real(lineE_decOn, "lineE_decOn");
    _thOn = real(lineE_thOn, "lineE_thOn");
    _incOff = real(lineE_incOff, "lineE_incOff");
    _decOff = real(lineE_decOff, "lineE_decOff");
    _thOff = real(lineE_thOff, "lineE_thOff");
    _pending_yy.reset();
    _chart_paused = false;
}

// ---- samples ----

void StirLamp::on_uart_line(const QString& s) {
    // Only lines that parse as a DETOUT flag are used. A newer flag overwrites one that is still
    // pending, so at most one sample is taken per tick, the last flag before it.
    dodaz::guarded("StirLamp.on_uart_line", [&] {
        const std::optional<bool> det = zazarude::parseTools::parseLine_mcuDETOUT(s);
        if (!det)
            return;
        // A line the worker read before its link went down reaches us queued,
        // after the disconnect: it is still a change worth logging, but no
        // longer a sample of a live link.
        if (!from_stale_link())
            _pending_yy = *det ? 1 : 0;
        // The file log sees stale lines too, because only the sample is dropped for those.
        if (chk_logEnable && chk_logEnable->isChecked())
            det_logger->log_if_DetChanged(*det);
    });
}

void StirLamp::_on_timer_flush() {
    dodaz::guarded("StirLamp._on_timer_flush", [&] {
        // A tick with no new flag adds no sample, so the X axis advances only with arriving lines.
        if (!_pending_yy)
            return;
        const int y = *_pending_yy;
        _pending_yy.reset();
        _append_point_chart(y);
    });
}

void StirLamp::_append_point_chart(int y) {
    // While paused, the sample is dropped and the index does not advance.
    if (_chart_paused)
        return;
    ++_idx;
    const double x = double(_idx);
    const int v = y != 0 ? 1 : 0;

    // The flag leaving the window is subtracted only when the buffer is already full. With
    // _max_pts 3, buffer [1,0,1] and v 1, the outgoing flag is 1, the buffer becomes [0,1,1] and
    // the count stays 2.
    const int outgoing = std::int64_t(_det_buf.size()) >= _max_pts ? _det_buf.front() : 0;
    _det_buf.push_back(v);
    while (std::int64_t(_det_buf.size()) > _max_pts)
        _det_buf.pop_front();
    _det_cnt += v - outgoing;

    // The duty is divided by the full window even before it fills, so with a window of 10 the
    // first detection gives 0.1.
    const double duty = _max_pts > 0 ? double(_det_cnt) / double(_max_pts) : 0.0;
    series_detDuty->append(x, duty);
    _detDuty_hist.push_back(duty);
    while (std::int64_t(_detDuty_hist.size()) > _max_pts)
        _detDuty_hist.pop_front();
    line->append(x, v);
    series_det->append(x, v);

    // The statistics cover the last _max_pts duty values, and the variance is divided by their
    // count, not by the count minus one. The history is never empty here because a value was just
    // pushed.
    double sum = 0.0;
    double mn = _detDuty_hist.front();
    double mx = _detDuty_hist.front();
    for (double d : _detDuty_hist) {
        sum += d;
        mn = std::min(mn, d);
        mx = std::max(mx, d);
    }
    const double count = double(_detDuty_hist.size());
    const double mean = sum / count;
    double sq = 0.0;
    for (double d : _detDuty_hist)
        sq += (d - mean) * (d - mean);
    const double var = sq / count;
    update_duty_labels(duty, mean, mn, mx, var);
    g_log.info(QStringLiteral("DET Duty = ") + fixed(mean, 3) + QLatin1Char(' ') + fixed(mx, 3) + QLatin1Char(' ') +
               fixed(mn, 3) + QLatin1Char(' ') + fixed(var, 5));

    // The steps are chosen by the LED state before this sample. Starting from 0 with incOn 0.2 and
    // thOn 0.5, the third detection brings the score to 0.6 and switches the LED on.
    const bool wasOn = _last_on.value_or(false);
    const double up = wasOn ? _incOff : _incOn;
    const double down = wasOn ? _decOff : _decOn;
    if (v == 1)
        _presence_S += up;
    else
        _presence_S -= down;
    // Clamps the score to 0..1. Written as negated comparisons, a NaN score ends at 1.0.
    if (!(_presence_S < 1.0))
        _presence_S = 1.0;
    if (!(_presence_S > 0.0))
        _presence_S = 0.0;
    series_smoothing->append(x, _presence_S);

    // Hysteresis: an off LED turns on at thOn or above, and an on LED stays on until the score
    // falls to thOff or below.
    const bool nowOn = wasOn ? !(_presence_S <= _thOff) : _presence_S >= _thOn;
    set_led(nowOn);
    lineLedOn->append(x, nowOn ? 1 : 0);

    // All five series gain one point per sample, so trimming the same leading count keeps them
    // aligned. After the length is shortened, the surplus can be more than one point.
    const std::int64_t surplus = std::int64_t(series_det->count()) - _max_pts;
    if (surplus > 0) {
        const int k = int(surplus);
        series_det->removePoints(0, k);
        line->removePoints(0, k);
        lineLedOn->removePoints(0, k);
        series_smoothing->removePoints(0, k);
        series_detDuty->removePoints(0, k);
    }

    // For example, _idx 700 with a window of 500 shows 201..700. The lower end never goes below 1.
    const double lower = double(std::max<std::int64_t>(_idx - _max_pts + 1, 1));
    axX->setRange(lower, x);
    detDuty_axX->setRange(lower, x);
}

void StirLamp::update_duty_labels(double duty, double mean, double mn, double mx, double var) {
    // A form without one of the figures still gets its score, LED and charts.
    const auto put = [](QLabel* lab, const QString& text) {
        if (lab)
            lab->setText(text);
    };
    put(lab_detDuty, fixed(duty, 3));
    put(lab_detDutyAvg, fixed(mean, 3));
    put(lab_detDutyMin, fixed(mn, 3));
    put(lab_detDutyMax, fixed(mx, 3));
    put(lab_detDutyVar, fixed(var, 5));
}

void StirLamp::_on_startStop_clicked() {
    dodaz::guarded("StirLamp._on_startStop_clicked", [&] {
        // The button names the action that the next click performs.
        _chart_paused = !_chart_paused;
        if (_chart_paused) {
            btn_startStop->setText(QStringLiteral("Start"));
            g_log.info(QStringLiteral("stirLamp: Chart update PAUSED"));
        } else {
            btn_startStop->setText(QStringLiteral("Stop"));
            g_log.info(QStringLiteral("stirLamp: Chart update RESUMED"));
        }
    });
}

void StirLamp::_on_log_toggled(bool checked) {
    dodaz::guarded("StirLamp._on_log_toggled", [&] {
        if (checked)
            det_logger->enable();
        else
            det_logger->disable();
    });
}

// ---- LED ----

void StirLamp::set_led(bool on) {
    if (!led)
        return;
    // An unchanged state restyles nothing. The radius is half the frame height, at least 1 pixel,
    // so the frame draws as a circle.
    if (_last_on && *_last_on == on)
        return;
    _last_on = on;
    const int radius = std::max(led->height() / 2, 1);
    const QString colour = QLatin1String(on ? LED_ON_COLOR : LED_OFF_COLOR);
    led->setStyleSheet(
        QStringLiteral("background-color:%1;border:1px solid #6b7280;border-radius:%2px;").arg(colour).arg(radius));
    // The glow is made fully transparent while the LED is off.
    if (_glow)
        _glow->setColor(on ? QColor(LED_ON_COLOR) : QColor(0, 0, 0, 0));
    if (lab_ledState)
        lab_ledState->setText(on ? QStringLiteral("ON") : QStringLiteral("OFF"));
}

void StirLamp::link_down() {
    // A pending flag is dropped and the LED goes off. Every line after this counts as stale until
    // set_host binds a worker again.
    _link_down = true;
    _pending_yy.reset();
    set_led(false);
}

bool StirLamp::from_stale_link() const {
    // Until set_host binds a new worker, every line is one the old link read
    // before it went down (Qt no longer names a sender that is gone). After
    // that, a line from any worker but the host's is still an old one.
    if (_link_down)
        return true;
    const QObject* from = sender();
    // A direct call with no sender, or a call before any host is set, counts as live.
    return from && host && from != static_cast<const QObject*>(host->worker());
}

// ---- settings fields ----

void StirLamp::_on_length_changed() {
    dodaz::guarded("StirLamp._on_length_changed", [&] {
        // The buffers are shortened from the oldest end and the detection count is rebuilt from
        // what is kept. With a length going from 5 to 3, [1,1,0,1,0] becomes [0,1,0] with a count
        // of 1. The chart series shrink on the next sample through the surplus trim.
        const auto n = dodaz::numbers::parse_int(lineE_length->text());
        if (!n || *n < 1 || *n > MAX_WINDOW) {
            g_log.warning(QStringLiteral("stirLamp: invalid lineE_length"));
            return;
        }
        _max_pts = *n;
        while (std::int64_t(_det_buf.size()) > _max_pts)
            _det_buf.pop_front();
        while (std::int64_t(_detDuty_hist.size()) > _max_pts)
            _detDuty_hist.pop_front();
        _det_cnt = 0;
        for (int v : _det_buf)
            _det_cnt += v;
        g_log.info(QStringLiteral("stirLamp: chart length changed to ") + QString::number(*n));
    });
}

// A non-decimal text or a value that accept refuses keeps the old setting and only logs the
// warning.
void StirLamp::apply_param(QLineEdit* field, double& setting, bool (*accept)(double), const QString& warning,
                           const QString& info) {
    const auto v = dodaz::numbers::parse_real(field->text());
    if (!v || !accept(*v)) {
        g_log.warning(warning);
        return;
    }
    setting = *v;
    g_log.info(info + float_repr(*v));
}

// The On steps and threshold apply while the LED is off, and the Off ones while it is on.
void StirLamp::_on_incOn_changed() {
    dodaz::guarded("StirLamp._on_incOn_changed", [&] {
        apply_param(lineE_incOn, _incOn, step_ok, QStringLiteral("stirLamp: invalid inc value"),
                    QStringLiteral("stirLamp: inc changed to "));
    });
}

void StirLamp::_on_decOn_changed() {
    dodaz::guarded("StirLamp._on_decOn_changed", [&] {
        apply_param(lineE_decOn, _decOn, step_ok, QStringLiteral("stirLamp: invalid dec value"),
                    QStringLiteral("stirLamp: dec changed to "));
    });
}

void StirLamp::_on_thOn_changed() {
    dodaz::guarded("StirLamp._on_thOn_changed", [&] {
        apply_param(lineE_thOn, _thOn, threshold_ok, QStringLiteral("stirLamp: invalid threshold value (0~1)"),
                    QStringLiteral("stirLamp: threshold changed to "));
    });
}

void StirLamp::_on_incOff_changed() {
    dodaz::guarded("StirLamp._on_incOff_changed", [&] {
        apply_param(lineE_incOff, _incOff, step_ok, QStringLiteral("stirLamp: invalid incOff"),
                    QStringLiteral("stirLamp: incOff changed to "));
    });
}

void StirLamp::_on_decOff_changed() {
    dodaz::guarded("StirLamp._on_decOff_changed", [&] {
        apply_param(lineE_decOff, _decOff, step_ok, QStringLiteral("stirLamp: invalid decOff"),
                    QStringLiteral("stirLamp: decOff changed to "));
    });
}

void StirLamp::_on_thOff_changed() {
    dodaz::guarded("StirLamp._on_thOff_changed", [&] {
        apply_param(lineE_thOff, _thOff, threshold_ok, QStringLiteral("stirLamp: invalid thOff"),
                    QStringLiteral("stirLamp: thOff changed to "));
    });
}

// ---- information box ----

void StirLamp::_on_info_clicked() {
    dodaz::guarded("StirLamp._on_info_clicked", [&] {
        // A form without the interval field is handled like an invalid interval.
        const std::optional<std::int64_t> iv =
            lineE_infoInterval ? dodaz::numbers::parse_int(lineE_infoInterval->text()) : std::nullopt;
        if (!iv) {
            g_log.warning(QStringLiteral("stirLamp: invalid lineE_infoInterval"));
            return;
        }
        const InfoResult r = threshold_info({*iv, _incOn, _decOn, _thOn, _incOff, _decOff, _thOff, _max_pts});
        // Non-finite or oversized results are only logged, and no box is shown.
        if (!r.problem.isEmpty()) {
            g_log.warning(QStringLiteral("stirLamp: no threshold information: ") + r.problem);
            return;
        }
        dodaz::seams::information(ui, QStringLiteral("Threshold Information"), r.text);
    });
}

// ---- window ----

void StirLamp::set_host(dodaz::Host* h) {
    // The host is kept even without a worker, so from_stale_link can compare senders once a later
    // call binds one.
    host = h;
    try {
        zazarude::serialWorker::SerialWorker* worker = h ? h->worker() : nullptr;
        if (!worker) {
            g_log.warning(QStringLiteral("stirLamp: host.worker not available yet"));
            return;
        }
        // Bound once per worker: a repeated call for the same worker would
        // otherwise deliver every line twice. A refused duplicate is no failure.
        connect(worker, &zazarude::serialWorker::SerialWorker::line_arrived, this, &StirLamp::on_uart_line,
                Qt::UniqueConnection);
        // Lines count as live again only once the new worker is connected.
        _link_down = false;
        g_log.debug(QStringLiteral("stirLamp: on_uart_line connected via set_host()"));
    } catch (const std::exception& e) {
        g_log.warning(QStringLiteral("stirLamp: failed to connect line_arrived: ") + QString::fromUtf8(e.what()));
    }
}

void StirLamp::show() {
    dodaz::tool_window::show_form(ui);
}

// Closing hides the form and always sends the reset signal.
bool StirLamp::eventFilter(QObject* obj, QEvent* event) {
    return dodaz::tool_window::close_to_hide(obj, event, ui, g_log, QStringLiteral("stirLamp"),
                                             [this] { dodaz::tool_window::emit_quietly([this] { emit sig_send_reset(); }); });
}
