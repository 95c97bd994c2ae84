#pragma once
// Chart builders and layouts shared by every chart window.
#include <QColor>
#include <QImage>
#include <QPen>
#include <QList>
#include <QMap>
#include <QMargins>
#include <QSize>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>

class QWidget;
class QScrollArea;

namespace dodaz::myQtChart {

struct SampleValueChart {
    QChart* chart = nullptr;
    QValueAxis* axX = nullptr;
    QValueAxis* axY = nullptr;
    QChartView* view = nullptr; // always built; callers that asked for no view ignore it
};

struct ChartOptions {
    QString y_title;
    QString x_title;
    bool show_legend = true;
    bool antialias = true;
    bool return_view = false;
};

// A chart with one X and one Y QValueAxis in a chart view that fills the
// placeholder widget `host_name` of root. Throws when the host is missing.
SampleValueChart build_sample_value_chart(QWidget* root, const QString& host_name, const ChartOptions& opts = {});

// A circle marker of that size, fill and border as an image, for
// QXYSeries::setLightMarker.
QImage render_marker(double size, const QColor& fill, const QPen& border);

// A QScatterSeries added to the chart (the caller attaches the axes).
QScatterSeries* make_scatter(QChart* chart, const QString& name, double size, const QColor& color,
                             const QColor& border_color, double border_width);

struct ScrollOptions {
    int cols = 1;
    QMargins root_margins{6, 6, 6, 6};
    std::optional<int> grid_vgap;
    QSize min_cell_size{0, 0};
    QMap<QString, int> host_heights; // fixed heights by host name
};

// The named hosts of root, in list order, in a scrollable grid of `cols`
// columns. A form with a layout keeps it: the scroll area takes the place of
// the first host; a form without one gets a layout with root_margins.
QScrollArea* wrap_hosts_in_scroll(QWidget* root, const QStringList& host_names, const ScrollOptions& opts = {});

} // namespace dodaz::myQtChart

// ---- line series, chart tabs, point buffers and their synchronisers ----
#include <QPointF>
#include <QtCharts/QLineSeries>
#include <QtCharts/QXYSeries>
#include <algorithm>
#include <iterator>
#include <span>
#include <vector>

class QTabWidget;
class QTimer;

namespace dodaz::myQtChart {

// A QLineSeries with that name and pen, added to the chart and attached to both axes.
QLineSeries* add_line_to_chart(QChart* chart, QValueAxis* axX, QValueAxis* axY, const QString& name,
                               const QColor& color, double width);

struct TabOptions {
    int cols = 1;
    QMargins root_margins{6, 6, 6, 6};
    QSize min_cell_size{0, 0};
};
// Tab title -> host names, in tab order.
using ChartTabs = QList<QPair<QString, QStringList>>;

// One tab per entry, each a scrollable grid of `cols` columns holding the
// named hosts of root in list order; the hosts keep their object names. A
// root without a layout gets one with root_margins, so whatever the form
// placed by hand above or beside that margin stays uncovered. Throws when a
// host is missing.
QTabWidget* wrap_dynamic_charts_into_tabs(QWidget* root, const ChartTabs& tabs, const TabOptions& opts = {});

// The points of one series, kept apart from it so that data can arrive at
// any rate while the series is redrawn only by a timer. A buffer never
// holds more than kMaxPoints points: appending past that drops the oldest.
class TimeSeriesBuffer {
public:
    static constexpr qsizetype kMaxPoints = 100000;

    explicit TimeSeriesBuffer(QXYSeries* series);

    // Replaces the curve by (x_offset + i, values[i]); values past kMaxPoints are left out.
    void set_data(std::span<const double> values, double x_offset = 0.0);
    void add_point(double x, double y);
    void clear();

    QXYSeries* series() const { return series_; }
    qsizetype size() const { return pts_.size() - head_; }
    bool empty() const { return size() == 0; }
    // The Y values held, oldest first.
    std::span<const double> history() const { return {ys_.data() + head_, std::size_t(size())}; }
    // The newest n points (all when fewer), oldest first.
    QList<QPointF> latest(qsizetype n) const;
    // Every point held.
    QList<QPointF> points() const { return latest(size()); }

    // Whether the series still has to be given the newest `shown` points
    // (all of them when shown is below 0): true after any change to the
    // buffer, a different window, or a series changed behind the buffer's back.
    bool needs_push(qint64 shown) const;
    // Records that the series now shows the newest `shown` points.
    void mark_pushed(qint64 shown);

private:
    void trim();

    QXYSeries* series_;
    // Dropping the oldest point one at a time would move the whole buffer
    // for each append; the dropped points are kept until a batch of them
    // can go at once, and head_ marks where the held points begin.
    QList<QPointF> pts_;
    std::vector<double> ys_;
    qsizetype head_ = 0;
    // Bumped by every change, so a chart tick can tell an unchanged buffer
    // from a changed one without comparing points.
    quint64 revision_ = 1;
    quint64 pushed_revision_ = 0;
    qint64 pushed_shown_ = -2;
};

// The newest `keep` points of `older` followed by `newer`, in a list of its
// own sized to exactly those points: what a live series is handed next. A
// series shares the list it is given, and growing a shared list keeps the
// room that trims freed at its front, so a list edited in place for every
// result would grow for as long as the session runs.
template <class Newer> QList<QPointF> newest_points(const QList<QPointF>& older, const Newer& newer, qsizetype keep) {
    keep = std::max<qsizetype>(keep, 0);
    const qsizetype n_new = qsizetype(std::size(newer));
    const qsizetype from_old = std::min(older.size(), std::max<qsizetype>(keep - n_new, 0));
    QList<QPointF> out;
    out.reserve(from_old + std::min(n_new, keep));
    for (qsizetype k = older.size() - from_old; k < older.size(); ++k)
        out.append(older.at(k));
    auto it = std::begin(newer);
    std::advance(it, std::max<qsizetype>(n_new - keep, 0));
    for (; it != std::end(newer); ++it)
        out.append(*it);
    return out;
}

// Sets the axis to lo .. hi only when that differs from what it shows: a
// range change lays out the axis and repaints its chart.
void set_range_if_changed(QValueAxis* ax, double lo, double hi);

// Settings that make a live chart view cheap to update: its scene keeps no
// spatial index (markers move on every tick, and the index would be rebuilt
// for each move while nothing ever asks it where an item is).
void tune_live_view(QChartView* view);

// Longest wait between a change of a paced chart and its repaint.
inline constexpr int kRepaintGapMs = 30;

// For a chart whose data changes with every received line, hundreds of times
// a second, more often than any screen shows: the view no longer repaints
// for each change of its scene. Its owner calls poke_repaint with the timer
// returned here after each change, and the whole view is painted once,
// kRepaintGapMs after the first poke since the last paint. Exposing or
// resizing the view still paints it at once. Throws without a view.
QTimer* pace_repaints(QChartView* view);
void poke_repaint(QTimer* pace);

// Puts each buffer's whole curve on its series (one replace per series whose
// buffer changed since it was last put there; an unchanged one is left alone) and
// fits both axes to the points of the visible series: X to their extent, Y
// to [min(0, lowest), max(0, highest)] widened by a tenth (0 .. 1 when that
// is flat), or to fixed_y_range. Empty buffers leave the axes as they were.
void sync_snapshot_chart(const QList<TimeSeriesBuffer*>& buffers, QValueAxis* axX, QValueAxis* axY,
                         std::optional<std::pair<double, double>> fixed_y_range = std::nullopt);

struct ScrollingOptions {
    // The latest window_size points are shown; a window below 1 shows 1 and
    // one above TimeSeriesBuffer::kMaxPoints shows that many.
    qint64 window_size = 100;
    std::optional<std::pair<double, double>> fixed_y_range;
    int y_tick_cnt = 5;
    // Data spanning less than this is shown over this span around its middle,
    // so a nearly flat trace does not turn its noise into full-height swings.
    double small_span_padding = 1.0;
};

// Puts each buffer's latest window on its series (one replace per series
// whose buffer or window changed since the last time; others are left alone),
// sets the X axis to that window (at least window_size wide, so a young
// history starts at the left edge) and fits the Y axis to the shown points
// of the visible series, padded by 5 % of their span, with y_tick_cnt ticks.
void sync_scrolling_chart(const QList<TimeSeriesBuffer*>& buffers, QValueAxis* axX, QValueAxis* axY,
                          const ScrollingOptions& opts = {});

// The window a scrolling chart shows for a requested size.
qint64 effective_window(qint64 window_size);

} // namespace dodaz::myQtChart
