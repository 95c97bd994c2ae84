/*
 * Lays out and paints a Figure at one dpi. The constructor's steps must run in order.
 * assign_series fills plans_ with each subplot's series. build_axes derives the shared X axis x_
 * and each subplot's Y axis from those series. place sizes the margins from the tick labels those
 * axes give and fixes each subplot's pixel area. draw and panels only read that state: draw paints
 * each subplot and then the title and X label, and panels returns the stored areas and limits.
 */
#include "libs/zazarude/chartRender.h"

#include "libs/zazarude/chartMarker.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <array>
#include <cmath>

namespace zazarude::chart {
namespace {

// Series colours are picked by slot within a subplot and repeat after ten.
constexpr std::array<QRgb, 10> kCycle{0x1f77b4, 0xff7f0e, 0x2ca02c, 0xd62728, 0x9467bd,
                                      0x8c564b, 0xe377c2, 0x7f7f7f, 0xbcbd22, 0x17becf};

// Pixel coordinates far outside the image are pulled in, so the rasteriser
// never sees values it cannot hold.
constexpr double kFar = 1e6;
double tame(double v) {
    return std::clamp(v, -kFar, kFar);
}

// Points per polyline piece of a line series.
constexpr size_t kPiece = 64;

// Without X values a series is drawn against its index, so the third Y value sits at x = 2.
double x_at(const Series& s, size_t i) {
    return s.has_x ? s.x[i] : double(i);
}

// Default style of a series when the description gives none.
QString default_style(Figure::Kind k) {
    switch (k) {
    case Figure::Kind::Stacked:
        return QStringLiteral("-");
    case Figure::Kind::Scatter:
        return QStringLiteral("o");
    case Figure::Kind::MultiSeries:
        return QStringLiteral("-o");
    }
    return QStringLiteral("o");
}

// Keeps the running min and max of finite values. any stays false when none were seen, which
// leaves lo and hi at 0.
struct Range {
    double lo = 0, hi = 0;
    bool any = false;
    void add(double v) {
        if (!std::isfinite(v))
            return;
        lo = any ? std::min(lo, v) : v;
        hi = any ? std::max(hi, v) : v;
        any = true;
    }
};

} // namespace

// For example, slot 11 takes the same colour as slot 1.
QColor series_colour(int i) {
    return QColor::fromRgb(kCycle[size_t(i) % kCycle.size()]);
}

// The families are tried in order, so characters the first lacks can come from the second. The
// pixel size is at least 1.
QFont chart_font(int pixel_size) {
    QFont f;
    f.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("WenQuanYi Micro Hei")});
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(std::max(pixel_size, 1));
    return f;
}

// scale_ is pixels per point: at 144 dpi the 10 pt tick font is 20 px and the 12 pt title is 24
// px. pixel_size throws for a bad dpi or an oversized image before any layout work.
ChartRenderer::ChartRenderer(const Figure& figure, double dpi)
    : fig_(figure), desc_(figure.description()), size_(figure.pixel_size(dpi)), scale_(dpi / 72.0) {
    tick_font_ = chart_font(int(std::lround(pt(10))));
    label_font_ = tick_font_;
    title_font_ = chart_font(int(std::lround(pt(12))));
    assign_series();
    build_axes();
    place();
}

// Which series each subplot draws: "series_per_subplot" counts (entries
// beyond the subplots ignored); without it one series per subplot and the
// last subplot takes the rest. Scatter and line charts have one subplot.
void ChartRenderer::assign_series() {
    const int n_series = int(desc_.series().size());
    const int rows = fig_.kind() == Figure::Kind::Stacked ? fig_.nrows() : 1;
    plans_.resize(size_t(rows));
    const auto counts = desc_.numbers(QStringLiteral("series_per_subplot"));
    int next = 0;
    // With 5 series, 3 stacked subplots and no counts, the subplots take 1, 1 and 3 series. With
    // counts [2, 0, 9] they take 2, 0 and the remaining 3. A missing or non-finite count takes
    // none, and series that no subplot takes are not drawn.
    for (int r = 0; r < rows; ++r) {
        int take;
        if (rows == 1 && !counts)
            take = n_series;
        else if (counts)
            take = r < int(counts->size()) && std::isfinite((*counts)[size_t(r)])
                       ? int(std::clamp((*counts)[size_t(r)], 0.0, double(n_series)))
                       : 0;
        else
            take = r == rows - 1 ? n_series - next : 1;
        for (int k = 0; k < take && next < n_series; ++k)
            plans_[size_t(r)].series.push_back(next++);
    }
    // texts also reads a single text as a one-item list. A single text labels every subplot; a
    // list labels subplots from the top and leaves the rest unlabelled.
    const auto labels = desc_.texts(QStringLiteral("ylabel"));
    const bool one_text = desc_.text(QStringLiteral("ylabel")).has_value();
    for (int r = 0; r < rows; ++r)
        if (labels && (one_text || r < labels->size()))
            plans_[size_t(r)].ylabel = one_text ? labels->front() : labels->at(r);
}

void ChartRenderer::build_axes() {
    // The X range is shared by all subplots and counts only points with a finite Y, so the X
    // values of missing points do not widen it.
    Range xr;
    for (const auto& plan : plans_)
        for (const int i : plan.series) {
            const Series& s = desc_.series()[size_t(i)];
            for (size_t k = 0; k < s.y.size(); ++k)
                if (std::isfinite(s.y[k]))
                    xr.add(x_at(s, k));
        }
    x_.emplace(xr.lo, xr.hi, xr.any, desc_.numbers(QStringLiteral("xtick")));
    const auto yticks = desc_.triples(QStringLiteral("ytick"));
    const bool stacked = fig_.kind() == Figure::Kind::Stacked;
    const auto minor = desc_.number(QStringLiteral("ytick_minor"));
    for (size_t r = 0; r < plans_.size(); ++r) {
        Range yr;
        // Each subplot's Y range counts only its own series, and only points with a finite X.
        for (const int i : plans_[r].series) {
            const Series& s = desc_.series()[size_t(i)];
            for (size_t k = 0; k < s.y.size(); ++k)
                if (std::isfinite(x_at(s, k)))
                    yr.add(s.y[k]);
        }
        std::optional<std::vector<double>> triple;
        // In a stacked chart with several triples, each subplot gets its own triple, and subplots
        // past the end of the list get an empty one. Otherwise the first triple serves every
        // subplot. triples also reads a flat number list as one triple.
        if (yticks && !yticks->empty())
            triple = stacked && yticks->size() > 1 ? (r < yticks->size() ? (*yticks)[r] : std::vector<double>{})
                                                   : yticks->front();
        plans_[r].y.emplace(yr.lo, yr.hi, yr.any, triple, minor);
    }
}

// Margins from the texts that surround the plot areas, then the areas.
void ChartRenderer::place() {
    const QFontMetricsF tick(tick_font_), label(label_font_), title(title_font_);
    const double pad = pt(4), tick_len = pt(3.5);
    double left_w = 0;
    for (const auto& plan : plans_) {
        for (const double v : plan.y->major())
            left_w = std::max(left_w, tick.horizontalAdvance(plan.y->label(v)));
    }
    const bool any_ylabel =
        std::any_of(plans_.begin(), plans_.end(), [](const PanelPlan& p) { return !p.ylabel.isEmpty(); });
    // The left margin is built from the outside in: padding, the widest Y tick label over all
    // subplots (so every area starts at the same x), the tick length, a gap, and room for a
    // rotated Y label if any subplot has one.
    const double left = pad * 2 + left_w + tick_len + pad + (any_ylabel ? label.height() + pad : 0);
    const QString title_text = desc_.text(QStringLiteral("title")).value_or(QString());
    // Without a title the top still keeps half a tick label's height, so a Y tick label centred on
    // the top edge has room.
    const double top = pad * 2 + (title_text.isEmpty() ? tick.height() / 2 : title.height() + pad);
    const bool has_xlabel = !desc_.text(QStringLiteral("xlabel")).value_or(QString()).isEmpty();
    // The bottom margin holds the X tick marks, a gap, one line of tick labels and the X label if
    // there is one.
    const double bottom = pad * 2 + tick_len + pad + tick.height() + (has_xlabel ? label.height() + pad : 0);
    double legend_w = 0;
    for (auto& plan : plans_) {
        plan.legend = legend_size(plan);
        legend_w = std::max(legend_w, plan.legend.width());
    }
    const double lx = fig_.legend_position().x();
    // The right margin keeps half the width of four digits for an X tick label centred on the
    // right edge. When the legend sits at x >= 1, outside the areas, it keeps the widest legend
    // instead if that is larger.
    const double right =
        pad * 2 + std::max(tick.horizontalAdvance(QStringLiteral("0000")) / 2, lx >= 1 ? legend_w + pad * 2 : 0.0);

    const int rows = int(plans_.size());
    // Subplots share the remaining height equally, with a 14 pt gap between neighbours. Width and
    // height never drop below one pixel.
    const double gap = rows > 1 ? pt(14) : 0;
    const double width = std::max(1.0, size_.width() - left - right);
    const double height = std::max(1.0, (size_.height() - top - bottom - gap * (rows - 1)) / rows);
    // Equal scale on both axes applies only to scatter and line charts.
    const bool keep = fig_.kind() != Figure::Kind::Stacked &&
                      desc_.text(QStringLiteral("ratio")).value_or(QString()) == QLatin1String("keep");
    const bool inverted = desc_.flag(QStringLiteral("x-invert"));
    for (int r = 0; r < rows; ++r) {
        PanelPlan& plan = plans_[size_t(r)];
        QRectF area(left, top + r * (height + gap), width, height);
        if (keep) {
            // Keep uses the smaller pixels-per-unit of the two axes and centres the shrunken area.
            // For a 400 x 300 area with X spanning 10 and Y spanning 5, per is min(40, 60) = 40
            // and the area becomes 400 x 200.
            const double per = std::min(width / (x_->hi() - x_->lo()), height / (plan.y->hi() - plan.y->lo()));
            const QSizeF fit(per * (x_->hi() - x_->lo()), per * (plan.y->hi() - plan.y->lo()));
            area = QRectF(area.center() - QPointF(fit.width() / 2, fit.height() / 2), fit);
        }
        // The area is rounded to whole pixels so that the grid, frame and ticks, which are drawn
        // at rounded positions, line up with the limits it maps.
        plan.geo.area = QRectF(area.toRect());
        plan.geo.x_lo = x_->lo();
        plan.geo.x_hi = x_->hi();
        plan.geo.y_lo = plan.y->lo();
        plan.geo.y_hi = plan.y->hi();
        plan.geo.x_inverted = inverted;
    }
}

std::vector<Figure::Panel> ChartRenderer::panels() const {
    std::vector<Figure::Panel> out;
    for (const auto& plan : plans_)
        out.push_back(plan.geo);
    return out;
}

// Alpha, style and size are looked up by the series' index in the description; colour is looked up
// by its slot within the subplot.
ChartRenderer::Look ChartRenderer::look_of(int series, int slot) const {
    const auto alphas = desc_.numbers(QStringLiteral("alpha"));
    const auto styles = desc_.texts(QStringLiteral("style"));
    const auto sizes = desc_.numbers(QStringLiteral("size"));
    const size_t i = size_t(series);
    double alpha = alphas && i < alphas->size() ? (*alphas)[i] : 1.0;
    alpha = std::isfinite(alpha) ? std::clamp(alpha, 0.0, 1.0) : 1.0;
    QString style = styles && i < size_t(styles->size()) ? styles->at(qsizetype(i)) : default_style(fig_.kind());
    // An unknown style falls back to the chart kind's default, just as a missing one does.
    if (style != QLatin1String("o") && style != QLatin1String(".") && style != QLatin1String("-") &&
        style != QLatin1String("-o"))
        style = default_style(fig_.kind());
    // Marker size is an area in points squared: 36 gives a 6 pt diameter, halved to 3 pt for ".",
    // which is 6 px and 3 px at 72 dpi.
    double area = sizes && i < sizes->size() ? (*sizes)[i] : 36.0; // points squared
    area = std::isfinite(area) && area > 0 ? area : 36.0;
    Look look;
    look.colour = series_colour(slot);
    look.colour.setAlphaF(float(alpha));
    // A style starting with '-' draws a line, and every style other than a plain line draws
    // markers.
    look.line = style.startsWith(QLatin1Char('-'));
    look.marker = style != QLatin1String("-");
    const double diameter_pt = std::sqrt(area) * (style == QLatin1String(".") ? 0.5 : 1.0);
    look.marker_px = std::max(1.0, pt(diameter_pt));
    return look;
}

QImage ChartRenderer::draw() const {
    QImage img(size_, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Only the last subplot is flagged as the bottom one, so only it gets X tick labels.
    for (size_t r = 0; r < plans_.size(); ++r)
        draw_panel(p, img, plans_[r], r + 1 == plans_.size());
    const QRectF first = plans_.front().geo.area;
    const QRectF last = plans_.back().geo.area;
    const QString title = desc_.text(QStringLiteral("title")).value_or(QString());
    if (!title.isEmpty()) {
        p.setFont(title_font_);
        const double h = QFontMetricsF(title_font_).height();
        // The title is centred over the first subplot's area, 4 pt above it.
        p.drawText(QRectF(first.left(), first.top() - pt(4) - h, first.width(), h),
                   Qt::AlignHCenter | Qt::AlignBottom | Qt::TextDontClip, title);
    }
    const QString xlabel = desc_.text(QStringLiteral("xlabel")).value_or(QString());
    if (!xlabel.isEmpty()) {
        p.setFont(label_font_);
        // The X label sits under the last subplot, below the tick marks, the gap and the tick
        // labels, which matches the bottom margin reserved in place.
        const double y = last.bottom() + pt(3.5) + pt(4) + QFontMetricsF(tick_font_).height() + pt(4);
        p.drawText(QRectF(last.left(), y, last.width(), QFontMetricsF(label_font_).height()),
                   Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip, xlabel);
    }
    p.end();
    // The dots per meter follow from the dpi: 100 dpi records 3937.
    img.setDotsPerMeterX(int(std::lround(scale_ * 72.0 / 0.0254)));
    img.setDotsPerMeterY(int(std::lround(scale_ * 72.0 / 0.0254)));
    return img;
}

void ChartRenderer::draw_panel(QPainter& p, QImage& img, const PanelPlan& plan, bool bottom) const {
    const QRectF a = plan.geo.area;
    // Grid at the major ticks, under the data.
    p.setRenderHint(QPainter::Antialiasing, false);
    // Antialiasing is off and positions are rounded, so grid lines fall on whole pixels. The width
    // is at least one pixel.
    p.setPen(QPen(QColor(0xE5, 0xE5, 0xE5), std::max(1.0, std::round(pt(0.5)))));
    for (const double v : x_->major()) {
        const double x = std::round(plan.geo.to_pixel(v, plan.geo.y_lo).x());
        p.drawLine(QPointF(x, a.top()), QPointF(x, a.bottom()));
    }
    for (const double v : plan.y->major()) {
        const double y = std::round(plan.geo.to_pixel(plan.geo.x_lo, v).y());
        p.drawLine(QPointF(a.left(), y), QPointF(a.right(), y));
    }
    // The data go over the grid and under the frame, ticks, labels and legend.
    draw_series(p, img, plan);
    // The frame: four solid bars centred on the area's edges.
    const int w = std::max(1, int(std::lround(pt(0.8))));
    // Each bar is w wide and centred on one edge of the rounded area, so the bars overlap at the
    // corners and close the frame.
    const QRect r = a.toRect();
    p.fillRect(QRect(r.left() - w / 2, r.top() - w / 2, w, r.height() + w), Qt::black);
    p.fillRect(QRect(r.right() - w / 2, r.top() - w / 2, w, r.height() + w), Qt::black);
    p.fillRect(QRect(r.left() - w / 2, r.top() - w / 2, r.width() + w, w), Qt::black);
    p.fillRect(QRect(r.left() - w / 2, r.bottom() - w / 2, r.width() + w, w), Qt::black);
    draw_ticks(p, plan, bottom);
    if (!plan.ylabel.isEmpty()) {
        double widest = 0;
        for (const double v : plan.y->major())
            widest = std::max(widest, QFontMetricsF(tick_font_).horizontalAdvance(plan.y->label(v)));
        const double h = QFontMetricsF(label_font_).height();
        // The rotated label's column ends one gap to the left of the widest Y tick label, whose
        // right edge lies one tick length plus one gap from the area.
        const double x = a.left() - pt(3.5) - pt(4) - widest - pt(4) - h;
        p.save();
        p.setFont(label_font_);
        // After turning by -90 degrees, the local rectangle of height h above the origin becomes
        // the column from x to x + h, centred on the area's middle. The text reads from bottom to
        // top.
        p.translate(x + h, a.center().y());
        p.rotate(-90);
        p.drawText(QRectF(-a.height() / 2, -h, a.height(), h), Qt::AlignCenter | Qt::TextDontClip, plan.ylabel);
        p.restore();
    }
    draw_legend(p, plan);
}

void ChartRenderer::draw_series(QPainter& p, QImage& img, const PanelPlan& plan) const {
    const QRectF a = plan.geo.area;
    const QRect clip = a.toRect().adjusted(0, 0, 1, 1);
    p.setClipRect(a);
    p.setRenderHint(QPainter::Antialiasing, true);
    for (size_t slot = 0; slot < plan.series.size(); ++slot) {
        const Series& s = desc_.series()[size_t(plan.series[slot])];
        const Look look = look_of(plan.series[slot], int(slot));
        if (look.line) {
            QPen pen(look.colour, pt(1.5), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            p.setPen(pen);
            std::vector<QPointF> run;
            // Short pieces: the stroker's cost grows much faster than the
            // length of one translucent polyline.
            auto flush = [&] {
                // Pieces of up to 64 points overlap by one point, so the line stays joined: 130
                // points are drawn as points 0–63, 63–126 and 126–129. A run of a single point
                // draws nothing.
                for (size_t from = 0; from + 1 < run.size(); from += kPiece - 1)
                    p.drawPolyline(run.data() + from, int(std::min(kPiece, run.size() - from)));
                run.clear();
            };
            for (size_t k = 0; k < s.y.size(); ++k) {
                const double x = x_at(s, k), y = s.y[k];
                // A non-finite X or Y ends the current run and leaves a gap in the line.
                if (!std::isfinite(x) || !std::isfinite(y)) {
                    flush();
                    continue;
                }
                const QPointF px = plan.geo.to_pixel(x, y);
                run.emplace_back(tame(px.x()), tame(px.y()));
            }
            flush();
        }
        if (look.marker) {
            p.end(); // the stamps write the pixels directly
            // The marker is built per series, after that series' line, so the markers lie over
            // their own line.
            const ChartMarker marker(look.colour, look.marker_px);
            // Points whose centre lies farther outside the area than the sprite's half-side cannot
            // touch it and are skipped.
            const QRectF reach = a.adjusted(-marker.reach(), -marker.reach(), marker.reach(), marker.reach());
            for (size_t k = 0; k < s.y.size(); ++k) {
                const double x = x_at(s, k), y = s.y[k];
                if (!std::isfinite(x) || !std::isfinite(y))
                    continue;
                const QPointF px = plan.geo.to_pixel(x, y);
                if (reach.contains(px))
                    marker.stamp(img, px, clip);
            }
            // Restarting the painter resets its state, so the text hint, the clip and antialiasing
            // that the next series' line needs are set again.
            p.begin(&img);
            p.setRenderHint(QPainter::TextAntialiasing);
            p.setClipRect(a);
            p.setRenderHint(QPainter::Antialiasing, true);
        }
    }
    // The frame and ticks drawn next lie outside the area, so they are drawn unclipped and without
    // antialiasing.
    p.setClipping(false);
    p.setRenderHint(QPainter::Antialiasing, false);
}

void ChartRenderer::draw_ticks(QPainter& p, const PanelPlan& plan, bool bottom) const {
    const QRectF a = plan.geo.area;
    // Tick marks point outward: below the area for X and left of it for Y. Minor Y ticks are
    // shorter than major ones.
    const double major = pt(3.5), minor = pt(2), pad = pt(4);
    const int w = std::max(1, int(std::lround(pt(0.8))));
    const QFontMetricsF fm(tick_font_);
    p.setFont(tick_font_);
    p.setPen(Qt::black);
    for (const double v : x_->major()) {
        const int x = int(std::lround(plan.geo.to_pixel(v, plan.geo.y_lo).x()));
        p.fillRect(QRectF(x - w / 2, a.bottom(), w, major), Qt::black);
        // X tick marks appear on every subplot, but their labels only on the bottom one.
        if (bottom) {
            const QString t = x_->label(v);
            const double tw = fm.horizontalAdvance(t);
            p.drawText(QRectF(x - tw / 2 - pad, a.bottom() + major + pad, tw + 2 * pad, fm.height()),
                       Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip, t);
        }
    }
    for (const double v : plan.y->minor()) {
        const int y = int(std::lround(plan.geo.to_pixel(plan.geo.x_lo, v).y()));
        p.fillRect(QRectF(a.left() - minor, y - w / 2, minor, w), Qt::black);
    }
    for (const double v : plan.y->major()) {
        const int y = int(std::lround(plan.geo.to_pixel(plan.geo.x_lo, v).y()));
        p.fillRect(QRectF(a.left() - major, y - w / 2, major, w), Qt::black);
        const QString t = plan.y->label(v);
        const double tw = fm.horizontalAdvance(t);
        // Y tick labels end one gap to the left of their tick and are centred vertically on it.
        p.drawText(QRectF(a.left() - major - pad - tw, y - fm.height() / 2, tw, fm.height()),
                   Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip, t);
    }
}

QSizeF ChartRenderer::legend_size(const PanelPlan& plan) const {
    if (plan.series.empty())
        return {};
    const QFontMetricsF fm(tick_font_);
    double text_w = 0;
    for (const int i : plan.series)
        text_w = std::max(text_w, fm.horizontalAdvance(desc_.series()[size_t(i)].name));
    const double em = fm.height();
    // Across, with em as the tick line height: 0.5 em margins, a 2 em sample, a 0.6 em gap and the
    // widest name. Down: 0.4 em above and below, and 1.3 em per row. At em 12 with three series
    // the height is 9.6 + 46.8 = 56.4.
    return {em * 0.5 + em * 2 + em * 0.6 + text_w + em * 0.5, em * 0.4 * 2 + em * 1.3 * double(plan.series.size())};
}

// The legend's upper left corner sits at the legend position, in fractions
// of the plot area from its lower left corner; (1, 1) puts it outside, to the
// right of the area's top.
void ChartRenderer::draw_legend(QPainter& p, const PanelPlan& plan) const {
    if (plan.series.empty())
        return;
    const QRectF a = plan.geo.area;
    const QPointF pos = fig_.legend_position();
    // Outside the area (x >= 1) the box keeps a 4 pt gap from the frame. Position (1, 1) with a
    // 400 x 300 area at (50, 20) puts the corner at (450 plus the gap, 20).
    const double gap = pos.x() >= 1 ? pt(4) : 0;
    const QRectF box(QPointF(a.left() + pos.x() * a.width() + gap, a.bottom() - pos.y() * a.height()), plan.legend);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(QColor(0xCC, 0xCC, 0xCC), std::max(1.0, pt(0.8))));
    // The white fill is slightly translucent, so data under a legend placed inside the area still
    // show faintly.
    p.setBrush(QColor(255, 255, 255, 230));
    p.drawRoundedRect(box, pt(2), pt(2));
    const QFontMetricsF fm(tick_font_);
    const double em = fm.height();
    p.setFont(tick_font_);
    for (size_t slot = 0; slot < plan.series.size(); ++slot) {
        const Look look = look_of(plan.series[slot], int(slot));
        // Row centres follow legend_size: a 0.4 em margin, then 1.3 em per row.
        const double cy = box.top() + em * 0.4 + em * 1.3 * (double(slot) + 0.5);
        const double x0 = box.left() + em * 0.5, x1 = x0 + em * 2;
        if (look.line) {
            p.setPen(QPen(look.colour, pt(1.5), Qt::SolidLine, Qt::FlatCap));
            p.drawLine(QPointF(x0, cy), QPointF(x1, cy));
        }
        if (look.marker) {
            p.setPen(Qt::NoPen);
            p.setBrush(look.colour);
            // The sample marker is capped at one em so that large markers fit in their row.
            const double r = std::min(look.marker_px, em) / 2;
            p.drawEllipse(QPointF((x0 + x1) / 2, cy), r, r);
        }
        p.setPen(Qt::black);
        p.drawText(QRectF(x1 + em * 0.6, cy - em / 2, box.right() - x1, em), Qt::AlignLeft | Qt::AlignVCenter,
                   desc_.series()[size_t(plan.series[slot])].name);
    }
    // The brush and antialiasing are set back to off for the drawing that follows.
    p.setBrush(Qt::NoBrush);
    p.setRenderHint(QPainter::Antialiasing, false);
}

} // namespace zazarude::chart
