#include "libs/dodaz/myQtChart.h"

#include <QGridLayout>
#include <QLayout>
#include <QPainter>
#include <QPen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>
#include <stdexcept>

namespace dodaz::myQtChart {
namespace {

QWidget* require_host(QWidget* root, const QString& name) {
    QWidget* host = root ? root->findChild<QWidget*>(name) : nullptr;
    if (!host)
        throw std::runtime_error(("chart host not found: " + name).toStdString());
    return host;
}

} // namespace

SampleValueChart build_sample_value_chart(QWidget* root, const QString& host_name, const ChartOptions& opts) {
    QWidget* host = require_host(root, host_name);
    SampleValueChart out;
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
    if (opts.antialias)
        out.view->setRenderHint(QPainter::Antialiasing);
    QLayout* lay = host->layout();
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
    s->setBorderColor(border_color);
    chart->addSeries(s);
    return s;
}

QScrollArea* wrap_hosts_in_scroll(QWidget* root, const QStringList& host_names, const ScrollOptions& opts) {
    QList<QWidget*> hosts;
    for (const auto& n : host_names)
        hosts << require_host(root, n);
    auto* area = new QScrollArea(root);
    area->setObjectName(QStringLiteral("scroll_hosts"));
    area->setWidgetResizable(true);
    auto* inner = new QWidget(area);
    auto* grid = new QGridLayout(inner);
    grid->setContentsMargins(0, 0, 0, 0);
    if (opts.grid_vgap)
        grid->setVerticalSpacing(*opts.grid_vgap);

    // Take the first host's place in the form's layout before moving it.
    QLayout* rootLayout = root->layout();
    bool placed = false;
    if (rootLayout && !hosts.isEmpty()) {
        if (QWidget* parentW = hosts.first()->parentWidget()) {
            if (QLayout* pl = parentW->layout()) {
                if (QLayoutItem* old = pl->replaceWidget(hosts.first(), area, Qt::FindChildrenRecursively)) {
                    delete old;
                    placed = true;
                }
            }
        }
    }
    const int cols = std::max(1, opts.cols);
    for (int i = 0; i < hosts.size(); ++i) {
        QWidget* h = hosts[i];
        if (QWidget* pw = h->parentWidget(); pw && pw->layout())
            pw->layout()->removeWidget(h);
        h->setParent(inner);
        h->setMinimumSize(opts.min_cell_size);
        if (auto it = opts.host_heights.find(h->objectName()); it != opts.host_heights.end())
            h->setFixedHeight(*it);
        grid->addWidget(h, i / cols, i % cols);
        h->show();
    }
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
