// Point buffers, their chart synchronisers, line series and chart tabs.
#include "libs/dodaz/myQtChart.h"

#include <QGridLayout>
#include <QLayout>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QWidget>

using namespace dodaz::myQtChart;

namespace {

// Builds a chart with shared X and Y value axes, two named line series attached to both, and one
// TimeSeriesBuffer per series. Each test makes its own Chart, so no state carries from one test to
// the next.
struct Chart {
    QChart chart;
    QValueAxis* axX = new QValueAxis;
    QValueAxis* axY = new QValueAxis;
    QLineSeries* a;
    QLineSeries* b;
    TimeSeriesBuffer ba{nullptr};
    TimeSeriesBuffer bb{nullptr};
    Chart() {
        chart.addAxis(axX, Qt::AlignBottom);
        chart.addAxis(axY, Qt::AlignLeft);
        a = add_line_to_chart(&chart, axX, axY, QStringLiteral("ant1"), QColor(QStringLiteral("#3b82f6")), 2);
        b = add_line_to_chart(&chart, axX, axY, QStringLiteral("ant2"), QColor(QStringLiteral("#880000")), 2);
        ba = TimeSeriesBuffer(a);
        bb = TimeSeriesBuffer(b);
    }
};

} // namespace

class TestChartSync : public QObject {
    Q_OBJECT
private slots:
    void line_series_is_attached() {
        Chart c;
        QCOMPARE(c.a->name(), QStringLiteral("ant1"));
        QCOMPARE(c.a->pen().color(), QColor(QStringLiteral("#3b82f6")));
        QCOMPARE(c.a->pen().widthF(), 2.0);
        QCOMPARE(c.a->attachedAxes().size(), 2);
        QCOMPARE(c.chart.series().size(), 2);
    }

    void buffer_keeps_points() {
        Chart c;
        const std::vector<double> v{1.0, -2.0, 3.5};
        // With a start of 10 the x values count up from 10 (10, 11, 12), while history() keeps
        // only the y values in order.
        c.ba.set_data(v, 10);
        QCOMPARE(c.ba.points(), (QList<QPointF>{{10, 1.0}, {11, -2.0}, {12, 3.5}}));
        QCOMPARE(std::vector<double>(c.ba.history().begin(), c.ba.history().end()), v);
        // Without a start the x values begin at 0, and the earlier points are replaced rather than
        // appended.
        c.ba.set_data(std::vector<double>{7.0});
        QCOMPARE(c.ba.points(), (QList<QPointF>{{0, 7.0}}));
        c.ba.add_point(1, 8.0);
        QCOMPARE(c.ba.latest(1), (QList<QPointF>{{1, 8.0}}));
        // Asking for more points than the buffer holds gives all of them, here the two points.
        QCOMPARE(c.ba.latest(99).size(), 2);
        c.ba.clear();
        QVERIFY(c.ba.empty());
        QVERIFY(c.ba.history().empty());
        QVERIFY(c.a->points().isEmpty()); // the buffer never draws by itself
    }

    void buffer_is_bounded() {
        Chart c;
        const qsizetype cap = TimeSeriesBuffer::kMaxPoints;
        QVERIFY(cap >= 100000);
        // Pushes 3*cap+7 points so the buffer overflows several times over, and checks after each
        // push that it never grows past cap.
        for (qsizetype i = 0; i < 3 * cap + 7; ++i) {
            c.ba.add_point(double(i), double(i));
            QVERIFY(c.ba.size() <= cap);
        }
        QCOMPARE(c.ba.size(), cap);
        // Only the newest cap points survive. The oldest kept y is (3*cap+7) - cap = 2*cap+7, and
        // the two newest are 3*cap+5 and 3*cap+6.
        QCOMPARE(c.ba.history().front(), double(2 * cap + 7));
        QCOMPARE(c.ba.latest(2), (QList<QPointF>{{double(3 * cap + 5), double(3 * cap + 5)},
                                                 {double(3 * cap + 6), double(3 * cap + 6)}}));
        // set_data with cap+10 values is also cut to cap.
        std::vector<double> big(std::size_t(cap) + 10, 1.0);
        c.bb.set_data(big);
        QCOMPARE(c.bb.size(), cap);
    }

    // The series gets its points in one replace, never point by point.
    void scrolling_window_data() {
        QTest::addColumn<qint64>("window");
        QTest::addColumn<int>("shown");
        QTest::addColumn<double>("x_lo");
        QTest::addColumn<double>("x_hi");
        // With 25 points, a window of 10 shows x 16..25. A window of 40 shows all 25 points but
        // spans x 1..40. A window of 1 shows only x=25, padded half a unit on each side to
        // 24.5..25.5. Windows of 0 and below are treated as 1.
        QTest::newRow("window 10 of 25") << qint64(10) << 10 << 16.0 << 25.0;
        QTest::newRow("young history") << qint64(40) << 25 << 1.0 << 40.0;
        QTest::newRow("window 1") << qint64(1) << 1 << 24.5 << 25.5;
        QTest::newRow("window 0 draws 1") << qint64(0) << 1 << 24.5 << 25.5;
        QTest::newRow("negative window draws 1") << qint64(-7) << 1 << 24.5 << 25.5;
    }
    void scrolling_window() {
        QFETCH(qint64, window);
        QFETCH(int, shown);
        QFETCH(double, x_lo);
        QFETCH(double, x_hi);
        Chart c;
        // Series a holds y = 11..35 and b holds a flat -1, so the Y axis must cover -1 to 35 with
        // room beyond both ends.
        for (int i = 1; i <= 25; ++i) {
            c.ba.add_point(i, 10.0 + i);
            c.bb.add_point(i, -1.0);
        }
        // Both spies watch series a only. One pointsReplaced and no pointAdded show that the
        // points arrive in a single replace.
        QSignalSpy replaced(c.a, &QXYSeries::pointsReplaced);
        QSignalSpy added(c.a, &QXYSeries::pointAdded);
        ScrollingOptions o;
        o.window_size = window;
        o.y_tick_cnt = 8;
        sync_scrolling_chart({&c.ba, &c.bb}, c.axX, c.axY, o);
        QCOMPARE(replaced.size(), 1);
        QCOMPARE(added.size(), 0);
        QCOMPARE(c.a->points().size(), shown);
        QCOMPARE(c.b->points().size(), shown);
        QCOMPARE(c.a->points().last(), QPointF(25, 35.0));
        QCOMPARE(c.axX->min(), x_lo);
        QCOMPARE(c.axX->max(), x_hi);
        QCOMPARE(c.axY->tickCount(), 8);
        QVERIFY(c.axY->min() < -1.0 && c.axY->max() > 35.0);
    }

    void scrolling_y_fit() {
        Chart c;
        for (int i = 1; i <= 5; ++i) {
            c.ba.add_point(i, 40.0);
            c.bb.add_point(i, 1000.0);
        }
        // A hidden series keeps its points but does not stretch the axis.
        c.b->setVisible(false);
        ScrollingOptions o;
        o.window_size = 5;
        // Series a is a flat 40 and b is hidden. A padding of 4 is expected to give a Y range from
        // at most 38 to at least 42 while staying below 50, well away from b's 1000.
        o.small_span_padding = 4;
        sync_scrolling_chart({&c.ba, &c.bb}, c.axX, c.axY, o);
        QCOMPARE(c.b->points().size(), 5);
        QVERIFY(c.axY->max() < 50.0);
        QVERIFY(c.axY->min() <= 38.0 && c.axY->max() >= 42.0);
        // A fixed range overrides the fit exactly.
        o.fixed_y_range = std::pair{-5.0, 5.0};
        sync_scrolling_chart({&c.ba, &c.bb}, c.axX, c.axY, o);
        QCOMPARE(c.axY->min(), -5.0);
        QCOMPARE(c.axY->max(), 5.0);
        // Empty buffers clear the series and leave the axes alone.
        c.ba.clear();
        c.bb.clear();
        o.fixed_y_range.reset();
        sync_scrolling_chart({&c.ba, &c.bb}, c.axX, c.axY, o);
        QVERIFY(c.a->points().isEmpty());
        // The axis keeps the -5 set by the previous sync.
        QCOMPARE(c.axY->min(), -5.0);
    }

    void snapshot_fit_data() {
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<double>("y_lo");
        QTest::addColumn<double>("y_hi");
        // Positive values run from 0 to 10 percent above the maximum (500 gives 550). Mixed signs
        // widen 10 percent past each end (-100 gives -110, 200 gives 220). An almost flat zero
        // gets 0..1.
        QTest::newRow("magnitudes") << QList<double>{5, 500, 5} << 0.0 << 550.0;
        QTest::newRow("both signs") << QList<double>{-100, 200} << -110.0 << 220.0;
        QTest::newRow("flat zero") << QList<double>{0, 0, 1e-9} << 0.0 << 1.0;
    }
    void snapshot_fit() {
        QFETCH(QList<double>, values);
        QFETCH(double, y_lo);
        QFETCH(double, y_hi);
        Chart c;
        // The values start at x=4, so the X axis should run from 4 to 4+n-1.
        c.ba.set_data(std::span<const double>(values.constData(), std::size_t(values.size())), 4);
        QSignalSpy replaced(c.a, &QXYSeries::pointsReplaced);
        sync_snapshot_chart({&c.ba, &c.bb}, c.axX, c.axY);
        QCOMPARE(replaced.size(), 1);
        QCOMPARE(c.a->points().size(), values.size());
        QCOMPARE(c.axX->min(), 4.0);
        QCOMPARE(c.axX->max(), 4.0 + double(values.size() - 1));
        // One is added before qFuzzyCompare because that function cannot compare against 0, and
        // y_lo is 0 in two of the rows.
        QVERIFY(qFuzzyCompare(c.axY->min() + 1, y_lo + 1));
        QVERIFY(qFuzzyCompare(c.axY->max(), y_hi));
    }

    // A tick pushes only what changed since the one before: an unchanged
    // buffer leaves its series alone and an unchanged range its axis, so an
    // idle chart is neither laid out nor repainted, and what a series shows
    // afterwards is exactly what a full push would have put there.
    void sync_pushes_only_changes_data() {
        QTest::addColumn<bool>("scrolling");
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("replaced_a");
        QTest::addColumn<int>("replaced_b");
        QTest::addColumn<bool>("x_moves");
        // Each change is tried with both sync kinds. Only the scrolling sync has a window to
        // change, which is why there is one extra row.
        for (bool scrolling : {false, true}) {
            const char* kind = scrolling ? "scrolling" : "snapshot";
            QTest::addRow("%s, nothing new", kind) << scrolling << QStringLiteral("none") << 0 << 0 << false;
            // A new point moves X in both kinds: the scrolling window shifts by one, and the
            // snapshot range grows to 9. Clearing a, or emptying its series, replaces a once and
            // leaves X alone because b still spans x 0..8.
            QTest::addRow("%s, one new point", kind) << scrolling << QStringLiteral("add") << 1 << 0 << true;
            QTest::addRow("%s, buffer cleared", kind) << scrolling << QStringLiteral("clear") << 1 << 0 << false;
            QTest::addRow("%s, series emptied behind the buffer", kind)
                << scrolling << QStringLiteral("series") << 1 << 0 << false;
        }
        QTest::newRow("scrolling, new window") << true << QStringLiteral("window") << 1 << 1 << true;
    }
    void sync_pushes_only_changes() {
        QFETCH(bool, scrolling);
        QFETCH(QString, change);
        QFETCH(int, replaced_a);
        QFETCH(int, replaced_b);
        QFETCH(bool, x_moves);
        Chart c;
        // b swings wider than a, so nothing done to a moves the Y axis.
        for (int i = 0; i <= 8; ++i) {
            c.ba.add_point(i, i);
            c.bb.add_point(i, i % 2 ? 10.0 : -10.0);
        }
        qint64 window = 5;
        const auto sync = [&] {
            if (scrolling) {
                ScrollingOptions o;
                o.window_size = window;
                sync_scrolling_chart({&c.ba, &c.bb}, c.axX, c.axY, o);
            } else {
                sync_snapshot_chart({&c.ba, &c.bb}, c.axX, c.axY);
            }
        };
        sync();
        // The spies are made after the first sync, so they count only what the second sync emits.
        QSignalSpy ra(c.a, &QXYSeries::pointsReplaced), rb(c.b, &QXYSeries::pointsReplaced);
        QSignalSpy rx(c.axX, &QValueAxis::rangeChanged), ry(c.axY, &QValueAxis::rangeChanged);
        QSignalSpy ticks(c.axY, &QValueAxis::tickCountChanged);
        if (change == QLatin1String("add"))
            c.ba.add_point(9, 3.0);
        else if (change == QLatin1String("clear"))
            c.ba.clear();
        else if (change == QLatin1String("series"))
            c.a->clear();
        else if (change == QLatin1String("window"))
            window = 4;
        sync();
        QCOMPARE(ra.size(), replaced_a);
        QCOMPARE(rb.size(), replaced_b);
        QCOMPARE(rx.size(), x_moves ? 1 : 0);
        QCOMPARE(ry.size(), 0);
        QCOMPARE(ticks.size(), 0);
        // Either way the series must end up equal to a full push: the latest window points when
        // scrolling, all points otherwise.
        QCOMPARE(c.a->points(), scrolling ? c.ba.latest(window) : c.ba.points());
        QCOMPARE(c.b->points(), scrolling ? c.bb.latest(window) : c.bb.points());
        // And the next tick with nothing new touches nothing at all.
        sync();
        // A third sync with nothing new adds no signals, so the totals stay those of the second
        // sync.
        QCOMPARE(ra.size() + rb.size() + rx.size() + ry.size(), replaced_a + replaced_b + (x_moves ? 1 : 0));
    }

    void range_set_only_when_it_moves() {
        QValueAxis ax;
        ax.setRange(0, 10);
        QSignalSpy moved(&ax, &QValueAxis::rangeChanged);
        // Setting the range the axis already has emits nothing. Each of the next two calls changes
        // one end and emits once.
        set_range_if_changed(&ax, 0, 10);
        QCOMPARE(moved.size(), 0);
        set_range_if_changed(&ax, 0, 11);
        set_range_if_changed(&ax, -1, 11);
        QCOMPARE(moved.size(), 2);
        QCOMPARE(std::pair(ax.min(), ax.max()), std::pair(-1.0, 11.0));
        set_range_if_changed(nullptr, 0, 1); // no axis, nothing to do
    }

    void tabs_hold_hosts_in_grids() {
        QWidget root;
        // Hosts are found by object name under root, so each one gets a name.
        for (const char* n : {"h1", "h2", "h3", "h4"})
            (new QWidget(&root))->setObjectName(QLatin1String(n));
        TabOptions o;
        o.cols = 2;
        o.root_margins = QMargins(10, 200, 10, 10);
        o.min_cell_size = QSize(600, 300);
        // Tab A holds three hosts in a 2-column grid and tab C holds one. The options also set the
        // root layout margins and each host's minimum size.
        QTabWidget* tw = wrap_dynamic_charts_into_tabs(
            &root, {{QStringLiteral("A & B "), {QStringLiteral("h1"), QStringLiteral("h2"), QStringLiteral("h3")}},
                    {QStringLiteral("C"), {QStringLiteral("h4")}}},
            o);
        QCOMPARE(tw->count(), 2);
        // The tab title is kept exactly as given, ampersand and trailing space included.
        QCOMPARE(tw->tabText(0), QStringLiteral("A & B "));
        QCOMPARE(root.layout()->contentsMargins(), QMargins(10, 200, 10, 10));
        auto* h3 = root.findChild<QWidget*>(QStringLiteral("h3"));
        QVERIFY(tw->widget(0)->isAncestorOf(h3));
        QVERIFY(tw->widget(1)->isAncestorOf(root.findChild<QWidget*>(QStringLiteral("h4"))));
        QCOMPARE(h3->minimumSize(), QSize(600, 300));
        auto* grid = qobject_cast<QGridLayout*>(h3->parentWidget()->layout());
        QVERIFY(grid);
        int row = -1, col = -1, rs = 0, cs = 0;
        // h3 is the third host (index 2), so in 2 columns it lands at row 2/2 = 1, column 2%2 = 0.
        grid->getItemPosition(grid->indexOf(h3), &row, &col, &rs, &cs);
        QCOMPARE(row, 1);
        QCOMPARE(col, 0);
        // A name that matches no child makes the call throw std::runtime_error.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 wrap_dynamic_charts_into_tabs(&root, {{QStringLiteral("X"), {QStringLiteral("nope")}}}));
    }
};

QTEST_MAIN(TestChartSync)
#include "test_chart_sync.moc"
