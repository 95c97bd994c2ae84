/*
 * Draws one antialiased filled circle into a small premultiplied sprite and then copies it by hand
 * onto an RGB32 image, blending each covered pixel. A marker is built once per colour and size;
 * stamp is then called for each point.
 */
#include "libs/zazarude/chartMarker.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace zazarude::chart {

ChartMarker::ChartMarker(const QColor& colour, double diameter) {
    diameter = std::max(diameter, 1.0);
    // Two spare pixels leave room for the antialiased rim: a diameter of 6 gives an 8 x 8 sprite
    // with the circle centred at (4, 4).
    const int n = int(std::ceil(diameter)) + 2;
    sprite_ = QImage(n, n, QImage::Format_ARGB32_Premultiplied);
    sprite_.fill(Qt::transparent);
    QPainter p(&sprite_);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(QPointF(n / 2.0, n / 2.0), diameter / 2.0, diameter / 2.0);
}

void ChartMarker::stamp(QImage& dst, QPointF centre, const QRect& clip) const {
    const int n = sprite_.width();
    const int x0 = int(std::lround(centre.x() - n / 2.0));
    const int y0 = int(std::lround(centre.y() - n / 2.0));
    const QRect box = QRect(x0, y0, n, n).intersected(clip).intersected(dst.rect());
    if (box.isEmpty())
        return;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        auto* d = reinterpret_cast<QRgb*>(dst.scanLine(y));
        const auto* s = reinterpret_cast<const QRgb*>(sprite_.constScanLine(y - y0));
        for (int x = box.left(); x <= box.right(); ++x) {
            const QRgb sp = s[x - x0];
            const int sa = qAlpha(sp);
            if (sa == 0)
                continue;
            const QRgb dp = d[x];
            const int k = 255 - sa;
            // This is premultiplied source-over: the destination channels are scaled by 255 minus
            // the sprite alpha, rounded, and added to the sprite's. The result is written opaque.
            d[x] = qRgb(qRed(sp) + (qRed(dp) * k + 127) / 255, qGreen(sp) + (qGreen(dp) * k + 127) / 255,
                        qBlue(sp) + (qBlue(dp) * k + 127) / 255);
        }
    }
}

} // namespace zazarude::chart
