#pragma once
// A marker drawn once into a small image and then stamped at every point:
// far faster than asking the painter for each of many thousand markers.
#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRect>

namespace zazarude::chart {

class ChartMarker {
public:
    // A filled circle of that diameter in pixels, in `colour` (its alpha kept).
    ChartMarker(const QColor& colour, double diameter);

    // Blends the marker, centred at `centre`, into `dst` (RGB32), only inside `clip`.
    void stamp(QImage& dst, QPointF centre, const QRect& clip) const;
    // How far the marker reaches from its centre, in pixels.
    double reach() const { return sprite_.width() / 2.0; }

private:
    QImage sprite_; // premultiplied ARGB
};

} // namespace zazarude::chart
