#include "views/binTally.h"

#include "libs/dodaz/Host.h"
#include "libs/dodaz/guarded.h"
#include "libs/dodaz/myQtChart.h"
#include "libs/dodaz/numbers.h"
#include "libs/dodaz/seams.h"
#include "libs/dodaz/tool_window.h"
#include "libs/dodaz/ui_tools.h"
#include "libs/zazarude/app_logging.h"
#include "libs/zazarude/parseTools.h"
#include "libs/zazarude/serialWorker.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <cmath>
#include <stdexcept>

using dodaz::numbers::parse_int;

namespace {

const zazarude::app_logging::Logger& logger() {
    static zazarude::app_logging::Logger& log = zazarude::app_logging::lazy_logger("binTally");
    return log;
}
// Made when the library loads, like every module's logger.
[[maybe_unused]] const auto& kLoggerAtLoad = logger();

QString num(qint64 v) {
    return QString::number(v);
}

template <class T> T* need(T* w, const char* name) {
    return dodaz::ui_tools::require_found(w, QLatin1String(name), QStringLiteral("binTally"));
}

// Largest finite value and its lowest index; a NaN or infinite bin never
// decides a peak or an axis range.
struct Peak {
    qsizetype index = 0;
    std::optional<double> value;
};
Peak find_peak(const std::vector<double>& v) {
    Peak p;
    for (size_t i = 0; i < v.size(); ++i) {
        if (!std::isfinite(v[i]))
            continue;
        if (!p.value || v[i] > *p.value) {
            p.value = v[i];
            p.index = qsizetype(i);
        }
    }
    return p;
}

std::optional<double> max_y(const QList<QPointF>& pts) {
    std::optional<double> m;
    for (const QPointF& p : pts)
        if (std::isfinite(p.y()) && (!m || p.y() > *m))
            m = p.y();
    return m;
}

void trim_front(QList<QPointF>& pts, qint64 keep) {
    const qint64 excess = pts.size() - std::max<qint64>(keep, 0);
    if (excess > 0)
        pts.remove(0, qsizetype(excess));
}

bool addresses(const std::optional<qint64>& idx, size_t size) {
    return idx && *idx >= 0 && quint64(*idx) < size;
}

} // namespace

BinTally::BinTally(QObject* parent) : QObject(parent) {
    try {
        build();
    } catch (...) {
        // The controller never existed for its caller: release the form
        // (and with it the charts and the timer) before the error goes on.
        delete ui;
        ui = nullptr;
        throw;
    }
}

BinTally::~BinTally() {
    delete ui;
}

void BinTally::build() {
    ui = dodaz::ui_tools::load_form(QStringLiteral("ui/binTally.ui"));
    dodaz::tool_window::prepare_form(ui, this);

    using dodaz::ui_tools::find_child_safe;
    lineE_maxLength = find_child_safe<QLineEdit>(ui, QStringLiteral("lineE_maxLength"));
    lineE_defaultY = find_child_safe<QLineEdit>(ui, QStringLiteral("lineE_defaultY"));
    btn_resetY = find_child_safe<QPushButton>(ui, QStringLiteral("btn_resetY"));
    chk_autoScale = find_child_safe<QCheckBox>(ui, QStringLiteral("chk_autoScale"));
    lineE_idx1 = find_child_safe<QLineEdit>(ui, QStringLiteral("lineE_idx1"));
    lineE_idx2 = find_child_safe<QLineEdit>(ui, QStringLiteral("lineE_idx2"));
    lineE_length_fftP = find_child_safe<QLineEdit>(ui, QStringLiteral("lineE_length_fftP"));
    lineE_defaultY_fftP = find_child_safe<QLineEdit>(ui, QStringLiteral("lineE_defaultY_fftP"));
    btn_resetY_fftP = find_child_safe<QPushButton>(ui, QStringLiteral("btn_resetY_fftP"));
    chk_autoScale_fftP = find_child_safe<QCheckBox>(ui, QStringLiteral("chk_autoScale_fftP"));
    lab_peakIdx = find_child_safe<QLabel>(ui, QStringLiteral("lab_peakIdx"));
    btn_startStop = find_child_safe<QPushButton>(ui, QStringLiteral("btn_startStop"));

    // The constructor calls these three itself and must see them fail, so
    // their signal connections go through a guard of their own.
    connect(need(lineE_maxLength, "lineE_maxLength"), &QLineEdit::returnPressed, this,
            [this] { dodaz::guarded("BinTally._on_maxLength_changed", [this] { _on_maxLength_changed(); }); });
    connect(need(lineE_idx1, "lineE_idx1"), &QLineEdit::returnPressed, this,
            [this] { dodaz::guarded("BinTally._on_idx1_changed", [this] { _on_idx1_changed(); }); });
    connect(need(lineE_idx2, "lineE_idx2"), &QLineEdit::returnPressed, this,
            [this] { dodaz::guarded("BinTally._on_idx2_changed", [this] { _on_idx2_changed(); }); });
    connect(need(btn_resetY, "btn_resetY"), &QPushButton::clicked, this, &BinTally::_reset_hist_Yaxis);
    connect(need(lineE_defaultY, "lineE_defaultY"), &QLineEdit::returnPressed, this, &BinTally::_reset_hist_Yaxis);
    connect(need(btn_resetY_fftP, "btn_resetY_fftP"), &QPushButton::clicked, this, &BinTally::_reset_fftP_Yaxis);
    connect(need(lineE_defaultY_fftP, "lineE_defaultY_fftP"), &QLineEdit::returnPressed, this,
            &BinTally::_reset_fftP_Yaxis);
    connect(need(lineE_length_fftP, "lineE_length_fftP"), &QLineEdit::returnPressed, this,
            &BinTally::_on_length_fftP_changed);
    connect(need(btn_startStop, "btn_startStop"), &QPushButton::clicked, this, &BinTally::_on_startStop_clicked);

    const QString defaultY = lineE_defaultY->text().trimmed();
    const auto y0 = parse_int(defaultY);
    if (!y0)
        throw std::runtime_error(("binTally: default Y is not an integer: '" + defaultY + "'").toStdString());
    _y_max_sticky = double(*y0);

    _init_chart();

    _on_maxLength_changed();
    _on_idx1_changed();
    _on_idx2_changed();

    dodaz::myQtChart::ChartOptions peakOpts;
    peakOpts.y_title = QStringLiteral("FFT Values");
    peakOpts.show_legend = true;
    peakOpts.return_view = true;
    const auto peak = dodaz::myQtChart::build_sample_value_chart(ui, QStringLiteral("widget_fftPeak"), peakOpts);
    chart_peak = peak.chart;
    axX_peak = peak.axX;
    axY_peak = peak.axY;
    view_peak = peak.view;
    dodaz::myQtChart::ChartOptions idxOpts = peakOpts;
    idxOpts.y_title = QStringLiteral("Peak Index");
    const auto idx = dodaz::myQtChart::build_sample_value_chart(ui, QStringLiteral("widget_peakIdx"), idxOpts);
    chart_peakIdx = idx.chart;
    axX_peakIdx = idx.axX;
    axY_peakIdx = idx.axY;
    view_peakIdx = idx.view;

    using dodaz::myQtChart::make_scatter;
    series_peak = make_scatter(chart_peak, QStringLiteral("Peak"), 10, QColor("#ff3333"), QColor("#880000"), 0);
    series_idx1 = make_scatter(chart_peak, QStringLiteral("Index#1"), 5, QColor("#2E9AFE"), QColor("#0B3861"), 0);
    series_idx2 = make_scatter(chart_peak, QStringLiteral("Index#2"), 5, QColor("#34d399"), QColor("#34d399"), 0);
    series_peakIdx =
        make_scatter(chart_peakIdx, QStringLiteral("PeakIndex"), 10, QColor("#f59e0b"), QColor("#b45309"), 0);

    _peak_sample = 0;
    const QString histText = lineE_length_fftP->text().trimmed();
    const auto hist = parse_int(histText);
    if (!hist)
        throw std::runtime_error(("binTally: history length is not an integer: '" + histText + "'").toStdString());
    // A length of 0 from the form only keeps the histories empty; a negative
    // one has no sensible window at all, so the window refuses to open.
    if (*hist < 0)
        throw std::runtime_error(("binTally: history length is negative: '" + histText + "'").toStdString());
    _peak_history_max = *hist;
    if (_peak_history_max > kMaxHistoryPoints) {
        logger().warning(QStringLiteral("binTally: History Data Length %1 above %2, clamped")
                             .arg(num(_peak_history_max), num(kMaxHistoryPoints)));
        _peak_history_max = kMaxHistoryPoints;
    }

    for (QScatterSeries* s : {series_peak, series_idx1, series_idx2}) {
        s->attachAxis(axX_peak);
        s->attachAxis(axY_peak);
    }
    series_peakIdx->attachAxis(axX_peakIdx);
    series_peakIdx->attachAxis(axY_peakIdx);

    dodaz::myQtChart::ScrollOptions scroll;
    scroll.cols = 1;
    scroll.root_margins = QMargins(6, 100, 6, 6);
    scroll.min_cell_size = QSize(1000, 400);
    dodaz::myQtChart::wrap_hosts_in_scroll(
        ui, {QStringLiteral("widget_hist"), QStringLiteral("widget_fftPeak"), QStringLiteral("widget_peakIdx")},
        scroll);

    _hist[kPeak].series = series_peak;
    _hist[kIdx1].series = series_idx1;
    _hist[kIdx2].series = series_idx2;
    _hist[kPeakIdx].series = series_peakIdx;

    if (max_len < 1)
        throw std::runtime_error("binTally: no frame length in effect");
    axX_peak->setRange(0, max_len);
    axY_peak->setRange(0, 100);
    axX_peakIdx->setRange(0, double(_peak_history_max));
    axY_peakIdx->setRange(0, max_len);

    _pending_hist.reset();
    _chart_paused = false;

    _timer = new QTimer(ui);
    _timer->setInterval(40);
    connect(_timer, &QTimer::timeout, this, &BinTally::_flush_pending);
    _timer->start();
}

void BinTally::_init_chart() {
    QWidget* hostW = dodaz::ui_tools::find_child_safe<QWidget>(ui, QStringLiteral("widget_hist"));
    if (!hostW)
        throw std::runtime_error("binTally: chart host not found in form: widget_hist");
    QLayout* lay = hostW->layout();
    if (!lay) {
        lay = new QVBoxLayout(hostW);
        lay->setContentsMargins(0, 0, 0, 0);
    }
    chart = new QChart();
    chart->legend()->hide();
    chart->setAnimationOptions(QChart::NoAnimation);
    view = new QChartView(chart, hostW);
    dodaz::myQtChart::tune_live_view(view);
    view->setRenderHint(QPainter::Antialiasing);
    // Every item of a chart sets its own pen, brush and font before it
    // draws: saving and restoring the painter around each of thousands of
    // bars only costs time.
    view->setOptimizationFlag(QGraphicsView::DontSavePainterState);
    lay->addWidget(view);

    bar_set = new QBarSet(QStringLiteral("hist"));
    series = new QBarSeries();
    series->append(bar_set);
    chart->addSeries(series);
    // The theme fills the bars with its colour and outlines each one with a
    // white one-pixel pen. With thousands of bins every bar is narrower than
    // a pixel: the outlines alone doubled the cost of a repaint and covered
    // the fill, so the bars are drawn filled only.
    bar_set->setPen(Qt::NoPen);

    axX = new QValueAxis();
    chart->addAxis(axX, Qt::AlignBottom);
    series->attachAxis(axX);
    axY = new QValueAxis();
    chart->addAxis(axY, Qt::AlignLeft);
    series->attachAxis(axY);
    axY->setRange(0, _y_max_sticky);
}

// ---- settings ----

void BinTally::_reset_hist_Yaxis() {
    dodaz::guarded("BinTally._reset_hist_Yaxis", [this] {
        const auto n = parse_int(need(lineE_defaultY, "lineE_defaultY")->text());
        if (!n || *n <= 0) {
            dodaz::seams::critical(ui, QStringLiteral("ERROR"), QStringLiteral("Default Y Error"));
            return;
        }
        logger().info(QStringLiteral("default Y changed to ") + num(*n));
        axY->setRange(0, double(*n));
        _y_max_sticky = double(*n);
    });
}

void BinTally::_reset_fftP_Yaxis() {
    dodaz::guarded("BinTally._reset_fftP_Yaxis", [this] {
        const auto n = parse_int(need(lineE_defaultY_fftP, "lineE_defaultY_fftP")->text());
        if (!n || *n <= 0) {
            dodaz::seams::critical(ui, QStringLiteral("ERROR"), QStringLiteral("Default Y Error"));
            return;
        }
        logger().info(QStringLiteral("default Y changed to ") + num(*n));
        axY_peak->setRange(0, double(*n));
    });
}

void BinTally::_on_maxLength_changed() {
    const auto n = parse_int(need(lineE_maxLength, "lineE_maxLength")->text());
    // Buffers and bars are allocated at once, so a length no module sends
    // is refused like any other bad text.
    if (!n || *n <= 0 || *n > kMaxFrameBins) {
        dodaz::seams::critical(ui, QStringLiteral("ERROR"), QStringLiteral("FFT Data Length Error"));
        return;
    }
    logger().info(QStringLiteral("binTally: maxLength changed to ") + num(*n));
    max_len = int(*n);
    _reset_buffer(max_len);
}

void BinTally::_on_length_fftP_changed() {
    dodaz::guarded("BinTally._on_length_fftP_changed", [this] {
        const auto n = parse_int(need(lineE_length_fftP, "lineE_length_fftP")->text());
        if (!n || *n <= 0) {
            dodaz::seams::critical(ui, QStringLiteral("ERROR"), QStringLiteral("History Data Length Error"));
            return;
        }
        qint64 len = *n;
        if (len > kMaxHistoryPoints) {
            logger().warning(QStringLiteral("binTally: History Data Length %1 above %2, clamped")
                                 .arg(num(len), num(kMaxHistoryPoints)));
            len = kMaxHistoryPoints;
        }
        logger().info(QStringLiteral("binTally: History Data Length to ") + num(len));
        _peak_history_max = len;
    });
}

void BinTally::_on_idx1_changed() {
    on_focus_changed(1);
}
void BinTally::_on_idx2_changed() {
    on_focus_changed(2);
}

void BinTally::on_focus_changed(int which) {
    QLineEdit* field = which == 1 ? need(lineE_idx1, "lineE_idx1") : need(lineE_idx2, "lineE_idx2");
    std::optional<qint64>& focus = which == 1 ? focusIdx1 : focusIdx2;
    const QString tag = QString::number(which);

    // Judged against the length text as it stands, applied or not.
    const auto i = parse_int(field->text());
    const auto len = i ? parse_int(need(lineE_maxLength, "lineE_maxLength")->text()) : std::nullopt;
    if (!i || !len) {
        dodaz::seams::critical(ui, QStringLiteral("ERROR"), QStringLiteral("focus index#%1 Setting Error").arg(tag));
        return;
    }
    if (*i >= 0 && *i < *len)
        focus = *i;
    else
        dodaz::seams::critical(ui, QStringLiteral("ERROR"), QStringLiteral("focus index#%1 >= data Length").arg(tag));
    if (!focus)
        throw std::runtime_error(
            QStringLiteral("binTally: focus Index#%1 has no value in effect").arg(tag).toStdString());
    logger().info(QStringLiteral("binTally: focus Index#%1 changed to ").arg(tag) + num(*focus));
}

void BinTally::_reset_buffer(int n) {
    fft_buffer.assign(size_t(n), 0.0);
    received.assign(size_t(n), false);
    _received_count = 0;
    bar_set->remove(0, bar_set->count());
    bar_set->append(QList<qreal>(n, 0.0));
    axX->setRange(0, n - 1);
    axX->setLabelFormat(QStringLiteral("%d"));
    logger().info(QStringLiteral("binTally: buffer reset for length=") + num(n));
}

// ---- data path ----

void BinTally::on_uart_line(const QString& line) {
    dodaz::guarded("BinTally.on_uart_line", [&] {
        auto [start, vals] = zazarude::parseTools::paresLine_fftData(line);
        if (!start || vals.empty())
            return;
        const qint64 count = qint64(vals.size());
        // A negative start would write before the buffer: refused like an
        // overrun. Compared without adding, so a huge start cannot overflow.
        if (*start < 0 || *start > qint64(max_len) - count) {
            logger().warning(QStringLiteral("BIN-TALLY out of range: ") + num(*start) + QStringLiteral(" + ") +
                             num(count) + QStringLiteral(" > ") + num(max_len));
            return;
        }
        const size_t first = size_t(*start);
        for (size_t k = 0; k < vals.size(); ++k) {
            fft_buffer[first + k] = vals[k];
            if (!received[first + k]) {
                received[first + k] = true;
                ++_received_count;
            }
        }
        if (logger().debug_enabled())
            logger().debug(QStringLiteral("BIN-TALLY stored: ") + num(*start) + QStringLiteral(" ~ ") +
                           num(*start + count - 1));
        if (_received_count < max_len)
            return;
        logger().info(QStringLiteral("binTally: full FFT frame received"));
        std::vector<double> frame = fft_buffer;
        // Cleared before the frame is handed on, so a frame whose handling
        // fails can never complete again on every later piece.
        std::fill(received.begin(), received.end(), false);
        _received_count = 0;
        handle_hist_data(std::move(frame));
    });
}

void BinTally::queue_point(History& h, double x, double y) {
    h.pending.append(QPointF(x, y));
    // A tick trims to the history length anyway; dropping the oldest here
    // keeps the queue bounded even if ticks fall far behind.
    if (h.pending.size() >= 2 * std::max<qint64>(_peak_history_max, 1))
        trim_front(h.pending, _peak_history_max);
}

void BinTally::handle_hist_data(std::vector<double> bins) {
    if (_chart_paused)
        return;
    const size_t n = bins.size();
    const Peak peak = find_peak(bins);
    _pending_hist = std::move(bins);
    const std::vector<double>& frame = *_pending_hist;
    ++_peak_sample;
    const double x = double(_peak_sample);
    peak_idx = peak.index;
    queue_point(_hist[kPeak], x, n ? frame[size_t(peak.index)] : 0.0);

    // A focus bin outside this frame (a length applied below it) is skipped
    // for the frame instead of read; the operator sees why in the log.
    QStringList outside;
    if (addresses(focusIdx1, n))
        queue_point(_hist[kIdx1], x, frame[size_t(*focusIdx1)]);
    else
        outside << QStringLiteral("Index#1=") + (focusIdx1 ? num(*focusIdx1) : QStringLiteral("unset"));
    if (addresses(focusIdx2, n))
        queue_point(_hist[kIdx2], x, frame[size_t(*focusIdx2)]);
    else
        outside << QStringLiteral("Index#2=") + (focusIdx2 ? num(*focusIdx2) : QStringLiteral("unset"));
    if (!outside.isEmpty())
        logger().warning(QStringLiteral("binTally: focus %1 outside the frame of %2 bins, skipped")
                             .arg(outside.join(QStringLiteral(", ")), num(qint64(n))));

    queue_point(_hist[kPeakIdx], x, double(peak.index));
}

// QBarSet has no call that replaces all values at once: each replace()
// re-lays out every bar, and remove() + append() rebuilds every bar item,
// both far too slow for thousands of bins every 40 ms. The set's change
// notices come from its private QObject child; with that one silenced the
// values are written in a batch and the last write, made with it listening
// again, lays the bars out once. A Qt without such a child gets the rebuild.
static QObject* bar_set_notifier(QBarSet* set) {
    QObject* found = nullptr;
    for (QObject* c : set->children()) {
        if (qstrcmp(c->metaObject()->className(), "QBarSetPrivate") != 0)
            continue;
        if (found)
            return nullptr;
        found = c;
    }
    return found;
}

void BinTally::draw_bars(const std::vector<double>& hist) {
    const qsizetype n = qsizetype(hist.size());
    QObject* notifier = bar_set_notifier(bar_set);
    if (n > 0 && bar_set->count() == n && notifier) {
        {
            const QSignalBlocker quietPrivate(notifier);
            const QSignalBlocker quietSet(bar_set);
            for (qsizetype i = 0; i + 1 < n; ++i)
                bar_set->replace(int(i), hist[size_t(i)]);
        }
        bar_set->replace(int(n - 1), hist[size_t(n - 1)]);
        return;
    }
    bar_set->remove(0, bar_set->count());
    bar_set->append(QList<qreal>(hist.begin(), hist.end()));
}

void BinTally::move_pending(History& h) {
    if (!h.pending.isEmpty() || h.shown.size() > _peak_history_max) {
        h.shown = dodaz::myQtChart::newest_points(h.shown, h.pending, qsizetype(_peak_history_max));
        h.pending.clear();
    }
    // One call for the whole curve: appending point by point would re-lay
    // out the series once per point.
    h.series->replace(h.shown);
}

void BinTally::_flush_pending() {
    dodaz::guarded("BinTally._flush_pending", [this] {
        if (!_pending_hist)
            return;
        const std::vector<double> hist = std::move(*_pending_hist);
        _pending_hist.reset();

        draw_bars(hist);

        const double ymax = std::max(find_peak(hist).value.value_or(0.0), 10.0);
        if (ymax > _y_max_sticky && need(chk_autoScale, "chk_autoScale")->isChecked()) {
            _y_max_sticky = (std::floor(ymax / 50.0) + 1.0) * 50.0;
            axY->setRange(0, _y_max_sticky);
        }

        for (int k : {kPeak, kIdx1, kIdx2})
            move_pending(_hist[k]);

        need(lab_peakIdx, "lab_peakIdx")
            ->setText(QStringLiteral("Peak Index=") + (peak_idx ? num(*peak_idx) : QString()));

        const History& peak = _hist[kPeak];
        if (!peak.shown.isEmpty() && need(chk_autoScale_fftP, "chk_autoScale_fftP")->isChecked()) {
            const double top = max_y(peak.shown).value_or(0.0) * 1.2;
            axY_peak->setRange(0, top > 10.0 ? top : 10.0);
        }

        const double right = double(_peak_sample);
        const double left = std::max(right - double(_peak_history_max), 0.0);
        axX_peak->setRange(left, right);

        History& idx = _hist[kPeakIdx];
        move_pending(idx);
        if (const auto top = max_y(idx.shown))
            axY_peakIdx->setRange(0, *top + 5.0 < max_len ? *top + 5.0 : double(max_len));
        axX_peakIdx->setRange(left, right);
    });
}

void BinTally::_on_startStop_clicked() {
    dodaz::guarded("BinTally._on_startStop_clicked", [this] {
        _chart_paused = !_chart_paused;
        if (_chart_paused) {
            need(btn_startStop, "btn_startStop")->setText(QStringLiteral("Start"));
            logger().info(QStringLiteral("binTally: Chart update PAUSED"));
        } else {
            need(btn_startStop, "btn_startStop")->setText(QStringLiteral("Stop"));
            logger().info(QStringLiteral("binTally: Chart update RESUMED"));
        }
    });
}

// ---- window ----

void BinTally::set_host(dodaz::Host* h) {
    host = h;
    try {
        zazarude::serialWorker::SerialWorker* worker = h ? h->worker() : nullptr;
        if (!worker) {
            logger().warning(QStringLiteral("binTally: host.worker not available yet"));
            return;
        }
        // Unique: opening the window again with the same worker must not
        // deliver each line twice; a refused duplicate is no failure.
        connect(worker, &zazarude::serialWorker::SerialWorker::line_arrived, this, &BinTally::on_uart_line,
                Qt::UniqueConnection);
        logger().debug(QStringLiteral("binTally: on_uart_line connected via set_host()"));
    } catch (const std::exception& e) {
        // Opening the window must not fail over its binding.
        logger().warning(QStringLiteral("binTally: failed to connect line_arrived: ") + QString::fromUtf8(e.what()));
    }
}

bool BinTally::eventFilter(QObject* obj, QEvent* event) {
    return dodaz::tool_window::close_to_hide(obj, event, ui, logger(), QStringLiteral("binTally"), [this] {
        dodaz::tool_window::emit_quietly([this] { emit sig_send_reset(); });
    });
}

void BinTally::show() {
    dodaz::tool_window::show_form(ui);
}
