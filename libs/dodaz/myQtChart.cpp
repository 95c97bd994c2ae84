/*
 * Builds and feeds live charts. Named placeholder widgets in a form host the chart views and can
 * be regrouped into a scroll area or tabs that take the first host's place in its layout. Each
 * series has a TimeSeriesBuffer that bounds its points at kMaxPoints and counts revisions; the
 * sync functions push a buffer to its series only when its revision, the shown window or the
 * series' point count differ from the last push, then fit the axes to the visible series. Repaints
 * can be paced by a single-shot timer instead of per-change viewport updates.
 */
#include "libs/dodaz/myQtChart.h"

#include <QGraphicsScene>
#include <QGridLayout>
#include <QImage>
#include <cmath>
#include <QLayout>
#include <QPainter>
#include <QPen>
#include <QScrollArea>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace dodaz::myQtChart {
namespace {

// A null root is treated like a missing host: both throw naming the host.
QWidget* require_host(QWidget* root, const QString& name) {
    QWidget* host = root ? root->findChild<QWidget*>(name) : nullptr;
    if (!host)
        throw std::runtime_error(("chart host not found: " + name).toStdString());
    return host;
}

} // namespace

QImage render_marker(double size, const QColor& fill, const QPen& border) {
    // Drawn at twice the size so it stays sharp when scaled onto a HiDPI screen.
    const int px = std::max(2, int(std::ceil(size * 2)));
    QImage img(px, px, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen = border;
    // The border is doubled along with the image, so it keeps its proportion once scaled down by
    // half.
    pen.setWidthF(border.widthF() * 2);
    p.setPen(pen);
    p.setBrush(fill);
    // Insetting by half the pen width keeps the whole stroke inside the image; otherwise the outer
    // half of the border would be clipped at the edges.
    const double inset = pen.widthF() / 2;
    p.drawEllipse(QRectF(inset, inset, px - 2 * inset, px - 2 * inset));
    return img;
}

SampleValueChart build_sample_value_chart(QWidget* root, const QString& host_name, const ChartOptions& opts) {
    QWidget* host = require_host(root, host_name);
    SampleValueChart out;
    // The chart has no parent here; the QChartView below takes ownership of it, and the axes are
    // its children.
    out.chart = new QChart();
    out.chart->legend()->setVisible(opts.show_legend);
    out.axX = new QValueAxis(out.chart);
    out.axY = new QValueAxis(out.chart);
    if (!opts.x_title.isEmpty())
        out.axX->setTitleText(opts.x_title);
    if (!opts.y_title.isEmpty())
        out.axY->setTitleText(opts.y_title);
    out.chart->addAxis(out.axX, Qt::AlignBottom);
    out.chart->addAxis(out.axY, Qt::AlignLeft);
    out.view = new QChartView(out.chart, host);
    // Called only once the view exists, because it works on the view's scene.
    tune_live_view(out.view);
    if (opts.antialias)
        out.view->setRenderHint(QPainter::Antialiasing);
    QLayout* lay = host->layout();
    // An existing layout is reused so the host keeps its margins and siblings; only a bare host
    // gets a zero-margin column.
    if (!lay) {
        lay = new QVBoxLayout(host);
        lay->setContentsMargins(0, 0, 0, 0);
    }
    lay->addWidget(out.view);
    return out;
}

QScatterSeries* make_scatter(QChart* chart, const QString& name, double size, const QColor& color,
                             const QColor& border_color, double border_width) {
    auto* s = new QScatterSeries();
    s->setName(name);
    s->setMarkerSize(size);
    s->setColor(color);
    QPen pen(border_color);
    pen.setWidthF(border_width);
    s->setPen(pen);
    // render_marker draws with this same pen and fill, so the pre-drawn image matches the series'
    // own colours and border width.
    s->setBorderColor(border_color);
    // Live views repaint thousands of markers every tick: one pre-drawn marker
    // image per series is far cheaper than stroking each ellipse anew.
    s->setLightMarker(render_marker(size, color, pen));
    // With a marker image the chart still keeps one shape item per point,
    // drawn fully transparent over the image. Hidden, those items cost nothing
    // to paint and nothing when they move, and the picture stays the same.
    s->setPointsVisible(false);
    chart->addSeries(s);
    return s;
}

QScrollArea* wrap_hosts_in_scroll(QWidget* root, const QStringList& host_names, const ScrollOptions& opts) {
    QList<QWidget*> hosts;
    // All hosts are looked up first, so a missing name throws before any widget is created or
    // moved.
    for (const auto& n : host_names)
        hosts << require_host(root, n);
    auto* area = new QScrollArea(root);
    area->setObjectName(QStringLiteral("scroll_hosts"));
    area->setWidgetResizable(true);
    auto* inner = new QWidget(area);
    auto* grid = new QGridLayout(inner);
    grid->setContentsMargins(0, 0, 0, 0);
    // Unset grid_vgap leaves the layout's default spacing.
    if (opts.grid_vgap)
        grid->setVerticalSpacing(*opts.grid_vgap);

    // Take the first host's place in the form's layout before moving it.
    QLayout* rootLayout = root->layout();
    bool placed = false;
    if (rootLayout && !hosts.isEmpty()) {
        if (QWidget* parentW = hosts.first()->parentWidget()) {
            if (QLayout* pl = parentW->layout()) {
                // replaceWidget searches the parent's layout recursively and returns the displaced
                // item, which the caller must delete; if none is found, placed stays false and the
                // area is added to root below.
                if (QLayoutItem* old = pl->replaceWidget(hosts.first(), area, Qt::FindChildrenRecursively)) {
                    delete old;
                    placed = true;
                }
            }
        }
    }
    // cols below 1 counts as 1. Example: five hosts with cols 2 sit at (0,0) (0,1) (1,0) (1,1)
    // (2,0).
    const int cols = std::max(1, opts.cols);
    for (int i = 0; i < hosts.size(); ++i) {
        QWidget* h = hosts[i];
        // The host leaves its old layout before reparenting, so that layout keeps no item for a
        // widget it no longer holds.
        if (QWidget* pw = h->parentWidget(); pw && pw->layout())
            pw->layout()->removeWidget(h);
        h->setParent(inner);
        h->setMinimumSize(opts.min_cell_size);
        if (auto it = opts.host_heights.find(h->objectName()); it != opts.host_heights.end())
            h->setFixedHeight(*it);
        grid->addWidget(h, i / cols, i % cols);
        // A widget given a new parent by setParent is hidden until shown again.
        h->show();
    }
    // Set once the grid is filled; with widgetResizable the inner widget follows the area's size.
    area->setWidget(inner);
    if (!placed) {
        if (!rootLayout) {
            auto* lay = new QVBoxLayout(root);
            lay->setContentsMargins(opts.root_margins);
            lay->addWidget(area);
        } else {
            rootLayout->addWidget(area);
        }
    }
    return area;
}

} // namespace dodaz::myQtChart

// ---- line series, chart tabs, point buffers and their synchronisers ----

namespace dodaz::myQtChart {

QLineSeries* add_line_to_chart(QChart* chart, QValueAxis* axX, QValueAxis* axY, const QString& name,
                               const QColor& color, double width) {
    // Checked before any allocation, so a bad call leaves the chart unchanged.
    if (!chart || !axX || !axY)
        throw std::invalid_argument("add_line_to_chart: chart and both axes are needed");
    auto* s = new QLineSeries();
    s->setName(name);
    QPen pen(color);
    pen.setWidthF(width);
    s->setPen(pen);
    chart->addSeries(s);
    // An axis can be attached only once the series is in the chart, hence addSeries first.
    s->attachAxis(axX);
    s->attachAxis(axY);
    return s;
}

QTabWidget* wrap_dynamic_charts_into_tabs(QWidget* root, const ChartTabs& tabs, const TabOptions& opts) {
    if (!root)
        throw std::invalid_argument("wrap_dynamic_charts_into_tabs: no root widget");
    // The hosts of every tab are looked up before the tab widget is created, so a missing name
    // throws with the form untouched.
    QList<QList<QWidget*>> hosts;
    for (const auto& tab : tabs) {
        QList<QWidget*> list;
        for (const auto& n : tab.second)
            list << require_host(root, n);
        hosts << list;
    }
    auto* tw = new QTabWidget(root);
    tw->setObjectName(QStringLiteral("tab_charts"));
    const int cols = std::max(1, opts.cols);

    // Take the first host's place in the form's layout, when it sits in one.
    bool placed = false;
    QWidget* first = nullptr;
    // The first host of the first non-empty tab gives up its place; with every tab empty nothing
    // is replaced and the tabs are appended to root.
    for (const auto& l : hosts)
        if (!l.isEmpty()) {
            first = l.first();
            break;
        }
    if (first) {
        if (QWidget* pw = first->parentWidget(); pw && pw->layout()) {
            if (QLayoutItem* old = pw->layout()->replaceWidget(first, tw, Qt::FindChildrenRecursively)) {
                delete old;
                placed = true;
            }
        }
    }
    for (qsizetype t = 0; t < tabs.size(); ++t) {
        auto* area = new QScrollArea(tw);
        area->setWidgetResizable(true);
        area->setFrameShape(QFrame::NoFrame);
        auto* page = new QWidget(area);
        auto* grid = new QGridLayout(page);
        grid->setContentsMargins(0, 0, 0, 0);
        const auto& list = hosts[t];
        for (qsizetype i = 0; i < list.size(); ++i) {
            QWidget* h = list[i];
            if (QWidget* pw = h->parentWidget(); pw && pw->layout())
                pw->layout()->removeWidget(h);
            h->setParent(page);
            h->setMinimumSize(opts.min_cell_size);
            // Example with cols 3: host index 4 goes to row 1, column 1.
            grid->addWidget(h, int(i / cols), int(i % cols));
            h->show();
        }
        area->setWidget(page);
        tw->addTab(area, tabs[t].first);
    }
    if (!placed) {
        if (QLayout* rl = root->layout()) {
            rl->addWidget(tw);
        } else {
            auto* lay = new QVBoxLayout(root);
            lay->setContentsMargins(opts.root_margins);
            lay->addWidget(tw);
        }
    }
    return tw;
}

TimeSeriesBuffer::TimeSeriesBuffer(QXYSeries* series) : series_(series) {}

// Keeps at most the first kMaxPoints values, with x running from x_offset in steps of 1. Example:
// offset 10 and values {3, 4} give (10,3) and (11,4).
void TimeSeriesBuffer::set_data(std::span<const double> values, double x_offset) {
    const std::size_t n = std::min<std::size_t>(values.size(), std::size_t(kMaxPoints));
    QList<QPointF> pts;
    pts.reserve(qsizetype(n));
    for (std::size_t i = 0; i < n; ++i)
        pts.append(QPointF(x_offset + double(i), values[i]));
    pts_ = std::move(pts);
    ys_.assign(values.begin(), values.begin() + std::ptrdiff_t(n));
    // The new data starts at index 0 with no dropped prefix; the revision bump makes the next sync
    // push it.
    head_ = 0;
    ++revision_;
}

void TimeSeriesBuffer::add_point(double x, double y) {
    pts_.append(QPointF(x, y));
    ys_.push_back(y);
    // Past the bound, trim() marks the oldest points as dropped before the revision is bumped.
    if (size() > kMaxPoints)
        trim();
    ++revision_;
}

void TimeSeriesBuffer::trim() {
    head_ = pts_.size() - kMaxPoints;
    // A quarter of the bound as slack: each batch erase moves the buffer
    // once per kMaxPoints / 4 appends.
    if (head_ >= kMaxPoints / 4) {
        // pts_ and ys_ lose the same count, so index i still names the same point in both.
        pts_.remove(0, head_);
        ys_.erase(ys_.begin(), ys_.begin() + std::ptrdiff_t(head_));
        head_ = 0;
    }
}

void TimeSeriesBuffer::clear() {
    pts_.clear();
    ys_.clear();
    head_ = 0;
    ++revision_;
}

bool TimeSeriesBuffer::needs_push(qint64 shown) const {
    if (!series_)
        return false;
    // A push is due when the data changed or the requested window changed; shown -1 stands for the
    // whole buffer.
    if (pushed_revision_ != revision_ || pushed_shown_ != shown)
        return true;
    // With nothing changed, the series is still pushed again if its point count differs from what
    // the last push left.
    const qsizetype expected = shown < 0 ? size() : std::min<qsizetype>(size(), qsizetype(shown));
    return series_->count() != expected;
}

void TimeSeriesBuffer::mark_pushed(qint64 shown) {
    pushed_revision_ = revision_;
    pushed_shown_ = shown;
}

QList<QPointF> TimeSeriesBuffer::latest(qsizetype n) const {
    // n is clamped to [0, size()]. Example: size 5 and n 8 return the 5 newest points; n -1
    // returns none.
    n = std::clamp<qsizetype>(n, 0, size());
    return pts_.mid(pts_.size() - n, n);
}

namespace {

// Starts empty (lo +inf, hi -inf), so valid() is false until a finite value is added; NaN and
// infinities are ignored.
struct Extent {
    double lo = std::numeric_limits<double>::infinity();
    double hi = -std::numeric_limits<double>::infinity();
    bool valid() const { return lo <= hi; }
    void add(double v) {
        if (std::isfinite(v)) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
};

// Hidden series (an antenna not analysed) keep stale points; they should
// not stretch the axes of the ones shown. With none visible, all count.
QList<TimeSeriesBuffer*> fitted(const QList<TimeSeriesBuffer*>& buffers) {
    QList<TimeSeriesBuffer*> out;
    for (auto* b : buffers)
        if (b && b->series() && b->series()->isVisible())
            out << b;
    if (out.isEmpty())
        for (auto* b : buffers)
            if (b)
                out << b;
    return out;
}

void set_x(QValueAxis* ax, Extent e) {
    if (!ax || !e.valid())
        return;
    // A single x value, or a spread under 1e-12, is widened to one unit so the axis range is never
    // zero. Example: all points at x 4 give 3.5 to 4.5.
    if (e.hi - e.lo < 1e-12) {
        e.lo -= 0.5;
        e.hi += 0.5;
    }
    set_range_if_changed(ax, e.lo, e.hi);
}

} // namespace

void set_range_if_changed(QValueAxis* ax, double lo, double hi) {
    // Skips setRange when nothing differs, so a sync with unchanged data makes no axis change.
    if (ax && (ax->min() != lo || ax->max() != hi))
        ax->setRange(lo, hi);
}

void tune_live_view(QChartView* view) {
    if (view && view->scene())
        view->scene()->setItemIndexMethod(QGraphicsScene::NoIndex);
}

QTimer* pace_repaints(QChartView* view) {
    if (!view)
        throw std::invalid_argument("pace_repaints: no view");
    // With NoViewportUpdate the view no longer repaints on scene changes; the timer's timeout
    // becomes the repaint path, so each change must be followed by poke_repaint.
    view->setViewportUpdateMode(QGraphicsView::NoViewportUpdate);
    auto* pace = new QTimer(view);
    pace->setObjectName(QStringLiteral("repaint_pace"));
    // poke_repaint starts the timer only when it is idle, so a burst of changes within
    // kRepaintGapMs gives one repaint at the end of the gap.
    pace->setSingleShot(true);
    pace->setInterval(kRepaintGapMs);
    QObject::connect(pace, &QTimer::timeout, view, [view] { view->viewport()->update(); });
    return pace;
}

void poke_repaint(QTimer* pace) {
    if (pace && !pace->isActive())
        pace->start();
}

void sync_snapshot_chart(const QList<TimeSeriesBuffer*>& buffers, QValueAxis* axX, QValueAxis* axY,
                         std::optional<std::pair<double, double>> fixed_y_range) {
    for (auto* b : buffers)
        if (b && b->needs_push(-1)) {
            b->series()->replace(b->points());
            b->mark_pushed(-1);
        }
    Extent ex, ey;
    for (auto* b : fitted(buffers)) {
        const QList<QPointF> pts = b->points();
        for (const QPointF& p : pts) {
            ex.add(p.x());
            ey.add(p.y());
        }
    }
    set_x(axX, ex);
    if (!axY)
        return;
    if (fixed_y_range) {
        set_range_if_changed(axY, fixed_y_range->first, fixed_y_range->second);
        return;
    }
    if (!ey.valid())
        return;
    // The y range always includes 0 and is widened by 10% away from it. Example: values 2..8 give
    // 0..8.8; values -4..6 give -4.4..6.6.
    double lo = std::min(0.0, ey.lo) * 1.1;
    double hi = std::max(0.0, ey.hi) * 1.1;
    // When every value is 0 the span collapses, so the range becomes lo to lo+1, e.g. 0 to 1.
    if (hi - lo <= 1e-6) {
        lo = std::min(0.0, ey.lo);
        hi = lo + 1.0;
    }
    set_range_if_changed(axY, lo, hi);
}

qint64 effective_window(qint64 window_size) {
    // A window of 0 or less shows one point; one above kMaxPoints shows kMaxPoints.
    return std::clamp<qint64>(window_size, 1, TimeSeriesBuffer::kMaxPoints);
}

void sync_scrolling_chart(const QList<TimeSeriesBuffer*>& buffers, QValueAxis* axX, QValueAxis* axY,
                          const ScrollingOptions& opts) {
    const qint64 w = effective_window(opts.window_size);
    // fit is computed once: every buffer is pushed, but only the fitted ones shape the axes.
    const QList<TimeSeriesBuffer*> fit = fitted(buffers);
    Extent ex, ey;
    for (auto* b : buffers) {
        if (!b)
            continue;
        const QList<QPointF> pts = b->latest(qsizetype(w));
        // The points from latest(w) both feed the series and give the extent, so the axes match
        // what is drawn.
        if (b->needs_push(w)) {
            b->series()->replace(pts);
            b->mark_pushed(w);
        }
        if (!fit.contains(b))
            continue;
        for (const QPointF& p : pts) {
            ex.add(p.x());
            ey.add(p.y());
        }
    }
    if (axX && ex.valid()) {
        // A history younger than its window starts at the left edge.
        ex.hi = std::max(ex.hi, ex.lo + double(w - 1));
        set_x(axX, ex);
    }
    if (!axY)
        return;
    // A tick count below 2 is raised to 2, and the axis is touched only when it differs.
    if (axY->tickCount() != std::max(2, opts.y_tick_cnt))
        axY->setTickCount(std::max(2, opts.y_tick_cnt));
    if (opts.fixed_y_range) {
        set_range_if_changed(axY, opts.fixed_y_range->first, opts.fixed_y_range->second);
        return;
    }
    if (!ey.valid())
        return;
    double lo = ey.lo, hi = ey.hi;
    const double min_span = opts.small_span_padding > 0 ? opts.small_span_padding : 1e-9;
    // A flat line is widened around its midpoint to min_span; lo / 2 + hi / 2 avoids the overflow
    // lo + hi could give for huge values. Example: y all 5 with padding 2 gives 4..6, then the 5%
    // pad gives 3.9..6.1.
    if (hi - lo < min_span) {
        const double mid = lo / 2 + hi / 2;
        lo = mid - min_span / 2;
        hi = mid + min_span / 2;
    }
    const double pad = (hi - lo) * 0.05;
    set_range_if_changed(axY, lo - pad, hi + pad);
}

} // namespace dodaz::myQtChart
