#pragma once
// Lays out and draws one figure at one resolution. Uses only QImage, QPainter
// and fonts, so it runs in any thread.
#include "libs/zazarude/chartAxis.h"
#include "libs/zazarude/chartFigure.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <optional>
#include <vector>

class QPainter;

namespace zazarude::chart {

// The colour of the i-th series of a subplot (a ten-colour cycle).
QColor series_colour(int i);
// The font of every text of a chart at that pixel size: Latin text in a plain
// sans face, Chinese text from the CJK face.
QFont chart_font(int pixel_size);

class ChartRenderer {
public:
    ChartRenderer(const Figure& figure, double dpi);

    QImage draw() const;
    std::vector<Figure::Panel> panels() const;

private:
    struct Look {
        QColor colour; // alpha included
        bool line = false;
        bool marker = false;
        double marker_px = 0;
    };
    struct PanelPlan {
        std::vector<int> series; // indices into the description's series
        QString ylabel;
        std::optional<ChartAxis> y;
        Figure::Panel geo;
        QSizeF legend;
    };

    void assign_series();
    void build_axes();
    void place();
    Look look_of(int series, int slot) const;
    void draw_panel(QPainter& p, QImage& img, const PanelPlan& plan, bool bottom) const;
    void draw_series(QPainter& p, QImage& img, const PanelPlan& plan) const;
    void draw_ticks(QPainter& p, const PanelPlan& plan, bool bottom) const;
    void draw_legend(QPainter& p, const PanelPlan& plan) const;
    QSizeF legend_size(const PanelPlan& plan) const;
    double pt(double points) const { return points * scale_; }

    const Figure& fig_;
    const Description& desc_;
    QSize size_;
    double scale_; // pixels per point
    QFont tick_font_, label_font_, title_font_;
    std::vector<PanelPlan> plans_;
    std::optional<ChartAxis> x_;
};

} // namespace zazarude::chart
