// The chart builders that the detection views share: a chart in a named
// placeholder, scatter series, and the scrolling grid of chart hosts.
#include "libs/dodaz/myQtChart.h"
#include "tests/support/chart_watch.h"

#include <QElapsedTimer>
#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QtCharts/QLegend>
#include <memory>

namespace mc = dodaz::myQtChart;

namespace {

// Builds a bare form whose child widgets carry the given object names, so the chart helpers can
// find them as hosts by name; with_layout chooses between a free form, whose children sit in no
// layout, and a form stacked in a QVBoxLayout, the two cases that wrap_hosts_in_scroll must
// handle.
std::unique_ptr<QWidget> form_with_hosts(const QStringList& names, bool with_layout) {
    auto root = std::make_unique<QWidget>();
    QVBoxLayout* lay = with_layout ? new QVBoxLayout(root.get()) : nullptr;
    // The label is a child that is not a host; scroll_grid looks for it after wrapping to show
    // that the form's own widgets are kept.
    if (lay)
        lay->addWidget(new QLabel(QStringLiteral("controls"), root.get()));
    for (const QString& n : names) {
        auto* h = new QWidget(root.get());
        h->setObjectName(n);
        if (lay)
            lay->addWidget(h);
    }
    // Every child is parented to root, so destroying the returned pointer also deletes each host
    // and any chart view placed in one.
    return root;
}

} // namespace

class TestChartHelpers : public QObject {
    Q_OBJECT
private slots:
    void chart_in_host() {
        auto root = form_with_hosts({"plot_dist"}, false);
        mc::ChartOptions o;
        o.y_title = QStringLiteral("Distance r");
        o.show_legend = false;
        o.return_view = true;
        // The host has no layout of its own in a free form, so the checks below show that the
        // builder gives it one and puts the view in it.
        const auto c = mc::build_sample_value_chart(root.get(), QStringLiteral("plot_dist"), o);
        QWidget* host = root->findChild<QWidget*>(QStringLiteral("plot_dist"));
        QVERIFY(c.chart && c.axX && c.axY && c.view);
        QCOMPARE(c.view->parentWidget(), host);
        QVERIFY(host->layout() && host->layout()->indexOf(c.view) >= 0);
        QCOMPARE(c.view->chart(), c.chart);
        QCOMPARE(c.axX->alignment(), Qt::AlignBottom);
        QCOMPARE(c.axY->alignment(), Qt::AlignLeft);
        QCOMPARE(c.axY->titleText(), QString("Distance r"));
        QVERIFY(!c.chart->legend()->isVisible());

        // A series made on the chart only needs its axes attached.
        auto* s = mc::make_scatter(c.chart, QStringLiteral("raw#1"), 5, QColor("#FFE680"), QColor("#1d4ed8"), 0.2);
        // make_scatter adds the series to the chart it is given, and the checks below show its
        // arguments land on the series in order: name, marker size, fill, border colour, border
        // pen width.
        QVERIFY(c.chart->series().contains(s));
        QCOMPARE(s->name(), QString("raw#1"));
        QCOMPARE(s->markerSize(), 5.0);
        QCOMPARE(s->color(), QColor("#FFE680"));
        QCOMPARE(s->borderColor(), QColor("#1d4ed8"));
        QCOMPARE(s->pen().widthF(), 0.2);
        QVERIFY(s->attachAxis(c.axX) && s->attachAxis(c.axY));
    }

    // The pre-drawn marker must look like the series' own circle: its fill in
    // the middle, its border on the rim, nothing outside.
    void marker_image_matches_the_series() {
        QPen border(QColor("#1d4ed8"));
        border.setWidthF(1.6);
        // The image is twice the marker size per side, so 20 gives 40 by 40; the centre pixel must
        // be the fill, a pixel one row below the top edge the border, and a corner fully
        // transparent.
        const QImage img = mc::render_marker(20, QColor("#FFD700"), border);
        QCOMPARE(img.size(), QSize(40, 40));
        QCOMPARE(img.pixelColor(20, 20), QColor("#FFD700"));
        QCOMPARE(img.pixelColor(20, 1), QColor("#1d4ed8"));
        QCOMPARE(img.pixelColor(0, 0).alpha(), 0);
        auto root = form_with_hosts({"plot_host"}, false);
        auto c = mc::build_sample_value_chart(root.get(), QStringLiteral("plot_host"));
        auto* s = mc::make_scatter(c.chart, QStringLiteral("clst#1"), 20, QColor("#FFD700"), QColor("#1d4ed8"), 1.6);
        // Equality with the separately rendered image shows that make_scatter installs
        // render_marker's output, for the same size, colours and border width, as the series'
        // light marker.
        QCOMPARE(s->lightMarker(), img);
    }

    // A scatter series draws its points only as the marker image: the
    // chart's own per-point shapes are hidden, which saves their paint and
    // their moves, and the chart looks exactly as it does with them shown
    // (they are drawn transparent), legend included.
    void scatter_points_only_as_images() {
        // Each call builds an identical chart that differs only in whether per-point shapes are
        // switched on, so the two grabs can be compared pixel for pixel.
        auto render = [](bool shapes_shown) {
            auto root = form_with_hosts({"plot_host"}, false);
            root->resize(500, 400);
            auto c = mc::build_sample_value_chart(root.get(), QStringLiteral("plot_host"));
            c.axX->setRange(0, 10);
            c.axY->setRange(0, 10);
            auto* s =
                mc::make_scatter(c.chart, QStringLiteral("clst#1"), 12, QColor("#FFD700"), QColor("#1d4ed8"), 1.4);
            s->attachAxis(c.axX);
            s->attachAxis(c.axY);
            s->replace({{1, 1}, {5, 5}, {9, 2}});
            if (shapes_shown)
                s->setPointsVisible(true);
            root->show();
            // Gives the shown form time to lay out and paint before the view is grabbed.
            QTest::qWait(20);
            const QImage img = c.view->grab().toImage();
            // The data point (5,5) goes through the chart's value-to-scene mapping and then the
            // view's scene-to-widget mapping, landing on the middle marker's centre in the grabbed
            // image.
            const QPoint mid = c.view->mapFromScene(c.chart->mapToPosition(QPointF(5, 5), s));
            return std::tuple(s->pointsVisible(), img, img.pixelColor(mid));
        };
        const auto [hidden, img, middle] = render(false);
        const auto [shown, reference, ref_middle] = render(true);
        // make_scatter leaves pointsVisible off, and only the reference run turns it on.
        QVERIFY(!hidden && shown);
        QCOMPARE(middle, QColor("#FFD700")); // the marker is there
        // Whole-image equality: hiding the shapes must change no pixel anywhere, legend included.
        QCOMPARE(img, reference);
    }

    // A paced chart's changes that come faster than a screen shows them are
    // painted together: a burst costs a few paints, not one each, and the
    // last change is always painted. An unpaced chart paints as Qt does.
    void paced_view_paints_a_burst_together() {
        auto root = form_with_hosts({"plot_host"}, false);
        root->resize(400, 300);
        auto c = mc::build_sample_value_chart(root.get(), QStringLiteral("plot_host"));
        c.axX->setRange(0, 10);
        c.axY->setRange(0, 10);
        auto* s = mc::make_scatter(c.chart, QStringLiteral("p"), 8, QColor("#FFD700"), QColor("#1d4ed8"), 1);
        s->attachAxis(c.axX);
        s->attachAxis(c.axY);
        // poke_repaint later schedules paints through the returned timer; a null view is refused,
        // as the last check shows.
        QTimer* pace = mc::pace_repaints(c.view);
        root->show();
        QVERIFY(QTest::qWaitForWindowExposed(root.get()));
        // Waiting three gaps lets the first paints after showing finish, so the watch counts only
        // paints caused by the burst.
        QTest::qWait(3 * mc::kRepaintGapMs);
        testsupport::PaintWatch paints(root.get());
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < 60; ++i) {
            s->replace({{double(i % 10), double(i % 7)}});
            mc::poke_repaint(pace);
            // Processing events after each poke lets any due timer fire during the burst, so
            // paints can happen while the changes keep coming.
            QCoreApplication::processEvents();
        }
        const qint64 burst_ms = t.elapsed();
        // The burst may end before any paint lands, so this waits for at least one.
        QTRY_VERIFY(paints.count > 0);
        QTest::qWait(3 * mc::kRepaintGapMs);
        // At most one paint per gap elapsed during the burst, plus two for its edges; for example,
        // a 40 ms burst with a 10 ms gap allows 6 paints for the 60 changes.
        QVERIFY2(paints.count <= burst_ms / mc::kRepaintGapMs + 2,
                 qPrintable(QStringLiteral("%1 paints in %2 ms").arg(paints.count).arg(burst_ms)));
        // Nothing changes: nothing more is painted.
        const int settled = paints.count;
        QTest::qWait(3 * mc::kRepaintGapMs);
        // Once the last change is painted, no further paint may be requested.
        QCOMPARE(paints.count, settled);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, mc::pace_repaints(nullptr));
    }

    void missing_host_is_an_error() {
        auto root = form_with_hosts({"plot_dist"}, false);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 mc::build_sample_value_chart(root.get(), QStringLiteral("plot_nothere")));
        // A host list is refused as a whole when any one name is missing, even if the other names
        // exist.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 mc::wrap_hosts_in_scroll(root.get(), {"plot_dist", "plot_nothere"}));
    }

    // Each row gives whether the form is laid out and how many grid columns to use.
    void scroll_grid_data() {
        QTest::addColumn<bool>("with_layout");
        QTest::addColumn<int>("cols");
        QTest::newRow("free form, one column") << false << 1;
        QTest::newRow("free form, two columns") << false << 2;
        QTest::newRow("laid-out form, two columns") << true << 2;
    }
    void scroll_grid() {
        QFETCH(bool, with_layout);
        QFETCH(int, cols);
        const QStringList names{"plot1_dist", "plot1_angle", "plot2_dist2", "plot2_angle2"};
        auto root = form_with_hosts(names, with_layout);
        mc::ScrollOptions o;
        o.cols = cols;
        o.root_margins = QMargins(6, 50, 6, 6);
        o.min_cell_size = QSize(800, 500);
        // Only plot1_angle gets a listed height; every other host is expected to keep
        // min_cell_size's height as its minimum.
        o.host_heights = {{"plot1_angle", 60}};
        QScrollArea* area = mc::wrap_hosts_in_scroll(root.get(), names, o);
        QVERIFY(area);
        // The scroll area's content widget holds the grid the hosts were moved into.
        auto* grid = qobject_cast<QGridLayout*>(area->widget()->layout());
        QVERIFY(grid);
        for (int i = 0; i < names.size(); ++i) {
            QWidget* h = root->findChild<QWidget*>(names[i]);
            QVERIFY(h);
            int row = -1, col = -1, rs = 0, cs = 0;
            const int idx = grid->indexOf(h);
            QVERIFY2(idx >= 0, qPrintable(names[i]));
            grid->getItemPosition(idx, &row, &col, &rs, &cs);
            // Hosts fill the grid row by row in list order: with two columns index 3 lands at row
            // 1, column 1, and with one column at row 3, column 0.
            QCOMPARE(row, i / cols);
            QCOMPARE(col, i % cols);
            QCOMPARE(h->minimumWidth(), 800);
            // The listed height is checked as the host's actual height, not as a minimum.
            if (names[i] == "plot1_angle")
                QCOMPARE(h->height(), 60);
            else
                QCOMPARE(h->minimumHeight(), 500);
        }
        // For either kind of form, the root must end with a layout that holds the area.
        QVERIFY(root->layout());
        QVERIFY(root->layout()->indexOf(area) >= 0);
        // The root margins are checked only on the free form; on the laid-out form the check is
        // that the controls label survives.
        if (!with_layout)
            QCOMPARE(root->layout()->contentsMargins(), QMargins(6, 50, 6, 6));
        else
            QVERIFY(root->findChild<QLabel*>()); // the form's own controls stay
    }
};

QTEST_MAIN(TestChartHelpers)
#include "test_chart_helpers.moc"
