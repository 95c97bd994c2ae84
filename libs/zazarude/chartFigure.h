#pragma once
// A chart ready to be drawn: its description, kind and figure size. It is
// drawn only when saved (or rendered), at the resolution asked for then.
#include "libs/zazarude/chartDescription.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <vector>

namespace zazarude::chart {

class Figure {
public:
    enum class Kind {
        Stacked,    // subplots stacked over a shared frame axis
        Scatter,    // X-Y markers
        MultiSeries // X-Y lines with markers
    };

    // Throws std::invalid_argument for a series whose X and Y lists differ in
    // length, fewer than 1 subplot, or a figure size that is not positive.
    Figure(Kind kind, Description description, int nrows, QSizeF figsize, QPointF legend_position);

    Kind kind() const { return kind_; }
    const Description& description() const { return desc_; }
    int nrows() const { return nrows_; }
    QSizeF figsize() const { return figsize_; }         // inches
    QPointF legend_position() const { return legend_; } // axes fraction of the legend's upper left corner

    // figsize x dpi, rounded. Throws std::invalid_argument for a dpi that is
    // not positive or an image above kMaxPixels.
    QSize pixel_size(double dpi) const;
    static constexpr double kMaxPixels = 100e6;

    // Draws the chart (white background, dpi recorded in the image).
    QImage render(double dpi) const;

    // Where each subplot lands at that dpi, top first: its plot area and
    // limits, for callers that place things on a drawn chart.
    struct Panel {
        QRectF area;
        double x_lo = 0, x_hi = 1, y_lo = 0, y_hi = 1;
        bool x_inverted = false;
        QPointF to_pixel(double x, double y) const;
    };
    std::vector<Panel> panels(double dpi) const;

private:
    Kind kind_;
    Description desc_;
    int nrows_;
    QSizeF figsize_;
    QPointF legend_;
};

} // namespace zazarude::chart
