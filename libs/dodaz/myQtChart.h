#pragma once
// Chart builders and layouts shared by every chart window.
#include <QColor>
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
