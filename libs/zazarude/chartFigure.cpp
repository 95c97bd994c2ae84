/*
 * Holds a chart's kind, description, subplot count, size in inches and legend position, and checks
 * them once at construction so that drawing can rely on them. Pixel size, image and panel geometry
 * are all computed on demand for a given dpi. render and panels each build a fresh ChartRenderer,
 * so the layout is redone on every call and gives the same areas for the same dpi.
 */
#include "libs/zazarude/chartFigure.h"

#include "libs/zazarude/chartRender.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace zazarude::chart {

QPointF Figure::Panel::to_pixel(double x, double y) const {
    // The mapping is linear, and Y grows upward, so it is measured from the area's bottom. With X
    // limits 0..10 and an area 400 wide starting at 50, x = 2.5 gives fx 0.25 and pixel x 150, or
    // 350 when inverted.
    double fx = (x - x_lo) / (x_hi - x_lo);
    if (x_inverted)
        fx = 1 - fx;
    const double fy = (y - y_lo) / (y_hi - y_lo);
    return {area.left() + fx * area.width(), area.bottom() - fy * area.height()};
}

Figure::Figure(Kind kind, Description description, int nrows, QSizeF figsize, QPointF legend_position)
    : kind_(kind), desc_(std::move(description)), nrows_(nrows), figsize_(figsize), legend_(legend_position) {
    if (nrows_ < 1)
        throw std::invalid_argument("a chart needs at least 1 subplot, " + std::to_string(nrows_) + " asked");
    // The test is a negated conjunction, so NaN sizes are refused as well.
    if (!(figsize_.width() > 0 && figsize_.height() > 0 && std::isfinite(figsize_.width()) &&
          std::isfinite(figsize_.height())))
        throw std::invalid_argument("figure size must be positive");
    for (const Series& s : desc_.series())
        if (s.has_x && s.x.size() != s.y.size())
            throw std::invalid_argument(QStringLiteral("series \"%1\": %2 X values but %3 Y values")
                                            .arg(s.name, QString::number(s.x.size()), QString::number(s.y.size()))
                                            .toStdString());
    // A non-finite legend position falls back to (1, 1), beside the top of the plot area on the
    // right.
    if (!std::isfinite(legend_.x()) || !std::isfinite(legend_.y()))
        legend_ = QPointF(1, 1);
}

QSize Figure::pixel_size(double dpi) const {
    if (!(dpi > 0) || !std::isfinite(dpi))
        throw std::invalid_argument("dpi must be a positive number");
    // For example, 6.4 x 4.8 inches at 100 dpi gives 640 x 480.
    const double w = std::round(figsize_.width() * dpi), h = std::round(figsize_.height() * dpi);
    if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide || w * h > kMaxPixels)
        throw std::invalid_argument(
            QStringLiteral("a figure of %1 x %2 pixels cannot be drawn").arg(w).arg(h).toStdString());
    return QSize(int(w), int(h));
}

QImage Figure::render(double dpi) const {
    return ChartRenderer(*this, dpi).draw();
}

std::vector<Figure::Panel> Figure::panels(double dpi) const {
    return ChartRenderer(*this, dpi).panels();
}

} // namespace zazarude::chart
