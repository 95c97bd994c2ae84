/*
 * Qt Test suite for the RangeBearing window, which takes detection results through
 * handle_rangeBearing, queues their points and draws them onto three scatter charts for distance,
 * raw power and angle. Most tests stop the plot timer and call _flush_pending themselves, so
 * queuing and drawing can be checked one after the other. FormVariant installs an edited copy of
 * rangeBearing.ui before the window is built, which lets the tests check what happens with missing
 * widgets, odd field text and spin boxes out of range. SmallChart and PendingStore check the order
 * of a flush away from the window, and LogCapture, ChartWatch and PaintLog count log lines, chart
 * changes and repaints.
 */
#include "tests/detection2/view_fixture.h"
#include "tests/support/chart_watch.h"
#include "tests/support/log_capture.h"
#include "tests/support/time_scale.h"
#include "views/rangeBearing.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>

#include <memory>
#include <stdexcept>

using namespace d2;

namespace {

// A window whose plot timer is stopped, so that each test decides when the
// queued points are drawn.
std::unique_ptr<RangeBearing> quiet_view() {
    auto w = std::make_unique<RangeBearing>();
    w->plot_timer()->stop();
    return w;
}

// Builds a result of kind "org" with no raw detections and one cluster, whose only set field is
// the distance r.
DetectionResult one_cluster(double r) {
    return result("org", 0, {}, 1, {entry({none, none, r})});
}
// Builds a result with one raw detection at distance r and no clusters. The power is left unset
// unless pow is given.
DetectionResult one_raw(double r, Opt pow = none) {
    return result("org", 1, {entry({none, none, r, pow})}, 0, {});
}
// Builds one cluster from the x and z that xz_for_angle gives for deg, with no distance, so only
// the angle matters.
DetectionResult one_angle(double deg) {
    const auto [x, z] = xz_for_angle(deg);
    return result("org", 0, {}, 1, {entry({x, z, none})});
}

// A small chart of two scatter series on their own axes, shown in a view.
struct SmallChart {
    // Given to the view at its construction: setChart would leave the view's
    // own first chart to the caller to delete.
    QChart* chart = new QChart;
    QChartView view{chart};
    // Both axes are handed to the chart by addAxis in the constructor, so the raw pointers need no
    // deleting of their own.
    QValueAxis* ax = new QValueAxis;
    QValueAxis* ay = new QValueAxis;
    QScatterSeries* fed = nullptr;
    QScatterSeries* other = nullptr;
    // Both series share the same two axes. Only "fed" gets a store queue in the flush test, while
    // "other" shows that a series with nothing queued is left alone.
    SmallChart() {
        // Without animation, a grab shows the final layout rather than a frame from partway
        // through a transition.
        chart->setAnimationOptions(QChart::NoAnimation);
        chart->addAxis(ax, Qt::AlignBottom);
        chart->addAxis(ay, Qt::AlignLeft);
        ax->setRange(0, 5);
        ay->setRange(0, 10);
        fed = dodaz::myQtChart::make_scatter(chart, QStringLiteral("fed"), 8, Qt::red, Qt::black, 1);
        other = dodaz::myQtChart::make_scatter(chart, QStringLiteral("other"), 8, Qt::blue, Qt::black, 1);
        for (QScatterSeries* s : {fed, other}) {
            s->attachAxis(ax);
            s->attachAxis(ay);
        }
        // Five starting points. When 6, 7 and 8 are queued into a store of 7, the total would be
        // 8, so the point (1,1) is dropped and the result starts at (2,2).
        fed->replace(QList<QPointF>{{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}});
        other->replace(QList<QPointF>{{1, 9}, {3, 8}, {5, 7}});
        view.resize(400, 300);
    }
    // Renders the view to an image, so two charts can be compared pixel for pixel.
    QImage picture() { return view.grab().toImage(); }
};

} // namespace

// Each private slot runs as one test. A slot ending in _data fills the row table for the slot of
// the same name without the suffix, and that slot reads each row through QFETCH.
class TestRangeBearing : public QObject {
    Q_OBJECT
private slots:
    // Rows for the refresh-rate field: the result is clamped to 10..2000 and falls back to 100
    // when the text is not a plain decimal integer. For example "2500" becomes 2000 and "-20"
    // becomes 10. Blank or fractional text, letters and hex all give 100, while surrounding blanks
    // and a leading plus are accepted. Digit strings too long for an int still clamp by their
    // sign.
    void refresh_field_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("interval");
        QTest::newRow("blank") << ""
                               << "100" << 100;
        QTest::newRow("below min") << "5"
                                   << "10" << 10;
        QTest::newRow("negative") << "-20"
                                  << "10" << 10;
        QTest::newRow("zero") << "0"
                              << "10" << 10;
        QTest::newRow("above max") << "2500"
                                   << "2000" << 2000;
        QTest::newRow("blanks around") << " 250 "
                                       << "250" << 250;
        QTest::newRow("fraction") << "12.5"
                                  << "100" << 100;
        QTest::newRow("letters") << "abc"
                                 << "100" << 100;
        QTest::newRow("min stays") << "10"
                                   << "10" << 10;
        QTest::newRow("max stays") << "2000"
                                   << "2000" << 2000;
        QTest::newRow("plus sign") << "+300"
                                   << "300" << 300;
        QTest::newRow("hex") << "0x20"
                             << "100" << 100;
        QTest::newRow("too long positive") << "99999999999999999999999"
                                           << "2000" << 2000;
        QTest::newRow("too long negative") << "-99999999999999999999999"
                                           << "10" << 10;
    }
    void refresh_field() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(int, interval);
        testsupport::LogCapture logs;
        RangeBearing w;
        QVERIFY(w.plot_timer()->isActive());
        // Setting the text alone changes nothing. Only the Return key below makes the window read
        // the field.
        w.lineE_reflashRate->setText(typed);
        // An interval no row asks for shows when the new one is applied.
        w.plot_timer()->setInterval(777);
        // The corrected text is expected to be written back without a single textChanged emission.
        QSignalSpy edits(w.lineE_reflashRate, &QLineEdit::textChanged);
        QTest::keyClick(w.lineE_reflashRate, Qt::Key_Return);
        // The rewrite waits for the event loop.
        QCOMPARE(w.lineE_reflashRate->text(), typed);
        QCOMPARE(w.plot_timer()->interval(), 777);
        // QTRY_COMPARE runs the event loop until the queued rewrite has changed the interval, or
        // it fails on timeout.
        QTRY_COMPARE(w.plot_timer()->interval(), interval);
        QCOMPARE(w.lineE_reflashRate->text(), shown);
        QCOMPARE(edits.count(), 0);
        // Changing the interval must leave the timer running.
        QVERIFY(w.plot_timer()->isActive());
        // Each applied interval is logged at debug level as "correct <interval>".
        QVERIFY(logs.contains(QStringLiteral("correct %1").arg(interval), QStringLiteral("debug")));
    }

    // At construction the form's text is shown exactly as it is, while the interval is still
    // derived from it. So "abc" stays in the field with an interval of 100, and "5" stays with an
    // interval clamped to 10. This differs from pressing Return, which rewrites the field.
    void field_at_start_data() {
        QTest::addColumn<QString>("form_text");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("interval");
        QTest::newRow("empty") << ""
                               << "100" << 100;
        QTest::newRow("blanks") << "   "
                                << "100" << 100;
        QTest::newRow("letters kept") << "abc"
                                      << "abc" << 100;
        QTest::newRow("blanks around kept") << " 250 "
                                            << " 250 " << 250;
        QTest::newRow("below min kept") << "5"
                                        << "5" << 10;
    }
    void field_at_start() {
        QFETCH(QString, form_text);
        QFETCH(QString, shown);
        QFETCH(int, interval);
        FormVariant form(QStringLiteral("rangeBearing.ui"));
        form.set_string(QStringLiteral("lineE_reflashRate"), QStringLiteral("text"), form_text).install();
        RangeBearing w;
        QCOMPARE(w.lineE_reflashRate->text(), shown);
        QCOMPARE(w.plot_timer()->interval(), interval);
        QVERIFY(w.plot_timer()->isActive());
        // The timer repeats; a single-shot timer would draw only once.
        QVERIFY(!w.plot_timer()->isSingleShot());
    }

    // Two failure paths in construction: a form missing the refresh field, and a form file that
    // cannot be opened. Each is expected to throw a std::exception whose message names the cause.
    void construction_errors() {
        {
            FormVariant form(QStringLiteral("rangeBearing.ui"));
            form.drop(QStringLiteral("lineE_reflashRate")).install();
            try {
                RangeBearing w;
                // QFAIL returns from the test slot, so it is reached only if construction did not
                // throw.
                QFAIL("built without its refresh field");
            } catch (const std::exception& e) {
                QVERIFY2(QString::fromUtf8(e.what()).contains(QStringLiteral("lineE_reflashRate")), e.what());
            }
        }
        // The old value is saved and then restored on both paths, before any QFAIL or QVERIFY.
        // Those macros return early, and the later tests need the real form.
        const QByteArray old = qgetenv("HALVIX_UI_DIR");
        qputenv("HALVIX_UI_DIR", "/nonexistent-halvix-ui");
        try {
            RangeBearing w;
            qputenv("HALVIX_UI_DIR", old);
            QFAIL("built without a form");
        } catch (const std::exception& e) {
            qputenv("HALVIX_UI_DIR", old);
            QVERIFY2(QString::fromUtf8(e.what()).startsWith(QStringLiteral("Open UI failed: ")), e.what());
            QVERIFY(QString::fromUtf8(e.what()).contains(QStringLiteral("rangeBearing.ui")));
        }
    }

    // The edited form allows values beyond the three series per group. After construction the
    // cluster spin box is clamped to a maximum of 3, which pulls 7 down to 3, and the raw spin box
    // to a minimum of 0, which pulls -1 up to 0.
    void spin_boxes_brought_into_range() {
        FormVariant form(QStringLiteral("rangeBearing.ui"));
        form.set_number(QStringLiteral("spin_clstNumber"), QStringLiteral("maximum"), 99)
            .set_number(QStringLiteral("spin_clstNumber"), QStringLiteral("value"), 7)
            .set_number(QStringLiteral("spin_rawNumber"), QStringLiteral("minimum"), -5)
            .set_number(QStringLiteral("spin_rawNumber"), QStringLiteral("value"), -1)
            .install();
        RangeBearing w;
        QCOMPARE(w.spin_clstNumber->value(), 3);
        QCOMPARE(w.spin_rawNumber->value(), 0);
        QCOMPARE(w.spin_clstNumber->maximum(), 3);
        QCOMPARE(w.spin_rawNumber->minimum(), 0);
    }

    // Expected look of all fifteen series. The index is a position in the list that series_look
    // builds. Clusters have no outline (width 0) and a border equal to the fill. Raw series draw a
    // 0.2 outline in a darker border colour. Power series use the cluster colours with a 0.2
    // outline.
    void series_look_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("size");
        QTest::addColumn<QString>("color");
        QTest::addColumn<QString>("border");
        QTest::addColumn<int>("chart"); // 0 distance, 1 power, 2 angle
        QTest::addColumn<double>("width");
        QTest::newRow("clst1") << 0 << "clst#1" << 10.0 << "#ffd700"
                               << "#ffd700" << 0 << 0.0;
        QTest::newRow("clst2") << 1 << "clst#2" << 10.0 << "#34d399"
                               << "#34d399" << 0 << 0.0;
        QTest::newRow("clst3") << 2 << "clst#3" << 10.0 << "#f472b6"
                               << "#f472b6" << 0 << 0.0;
        QTest::newRow("raw1") << 3 << "raw#1" << 5.0 << "#ffe680"
                              << "#1d4ed8" << 0 << 0.2;
        QTest::newRow("raw2") << 4 << "raw#2" << 5.0 << "#bbf7d0"
                              << "#065f46" << 0 << 0.2;
        QTest::newRow("raw3") << 5 << "raw#3" << 5.0 << "#fbcfe8"
                              << "#9d174d" << 0 << 0.2;
        QTest::newRow("pow1") << 6 << "raw_pow#1" << 6.0 << "#ffd700"
                              << "#ffd700" << 1 << 0.2;
        QTest::newRow("pow2") << 7 << "raw_pow#2" << 6.0 << "#34d399"
                              << "#34d399" << 1 << 0.2;
        QTest::newRow("pow3") << 8 << "raw_pow#3" << 6.0 << "#f472b6"
                              << "#f472b6" << 1 << 0.2;
        QTest::newRow("ang_clst1") << 9 << "ang_clst#1" << 9.0 << "#ffd700"
                                   << "#ffd700" << 2 << 0.0;
        QTest::newRow("ang_clst2") << 10 << "ang_clst#2" << 9.0 << "#34d399"
                                   << "#34d399" << 2 << 0.0;
        QTest::newRow("ang_clst3") << 11 << "ang_clst#3" << 9.0 << "#f472b6"
                                   << "#f472b6" << 2 << 0.0;
        QTest::newRow("ang_raw1") << 12 << "ang_raw#1" << 4.0 << "#ffe680"
                                  << "#1d4ed8" << 2 << 0.2;
        QTest::newRow("ang_raw2") << 13 << "ang_raw#2" << 4.0 << "#bbf7d0"
                                  << "#065f46" << 2 << 0.2;
        QTest::newRow("ang_raw3") << 14 << "ang_raw#3" << 4.0 << "#fbcfe8"
                                  << "#9d174d" << 2 << 0.2;
    }
    void series_look() {
        QFETCH(int, index);
        QFETCH(QString, name);
        QFETCH(double, size);
        QFETCH(QString, color);
        QFETCH(QString, border);
        QFETCH(int, chart);
        QFETCH(double, width);
        RangeBearing w;
        // This order must match the index column of series_look_data.
        const QList<QScatterSeries*> all{w.series_clst1, w.series_clst2, w.series_clst3, w.series_raw1, w.series_raw2,
                                         w.series_raw3,  w.series_pow1,  w.series_pow2,  w.series_pow3, w.ang_clst1,
                                         w.ang_clst2,    w.ang_clst3,    w.ang_raw1,     w.ang_raw2,    w.ang_raw3};
        QScatterSeries* s = all[index];
        QCOMPARE(s->name(), name);
        QCOMPARE(s->markerSize(), size);
        QCOMPARE(s->color().name(), color);
        QCOMPARE(s->borderColor().name(), border);
        QCOMPARE(s->pen().widthF(), width);
        QCOMPARE(s->pen().color().name(), border);
        // These arrays are indexed by the chart column: 0 distance, 1 power, 2 angle.
        QChart* charts[3] = {w.chart, w.chartP, w.chartA};
        QValueAxis* xs[3] = {w.axX, w.axX_p, w.axX_a};
        QValueAxis* ys[3] = {w.axY, w.axY_p, w.axY_a};
        QCOMPARE(s->chart(), charts[chart]);
        // Each series is attached to exactly the X and Y axes of its own chart, and to no other
        // axis.
        QCOMPARE(s->attachedAxes().size(), 2);
        QVERIFY(s->attachedAxes().contains(xs[chart]));
        QVERIFY(s->attachedAxes().contains(ys[chart]));
    }

    // Starting state before any result arrives. The distance axis starts at 1000, power at 2000
    // and angle at ±30. Only the distance chart shows a legend, and the form is not deleted on
    // close, which lets the close test show the same window again.
    void initial_axes() {
        RangeBearing w;
        QCOMPARE(range(w.axX), std::make_pair(0.0, 500.0));
        QCOMPARE(range(w.axY), std::make_pair(0.0, 1000.0));
        QCOMPARE(range(w.axY_p), std::make_pair(0.0, 2000.0));
        QCOMPARE(range(w.axY_a), std::make_pair(-30.0, 30.0));
        QCOMPARE(w.axY->titleText(), QStringLiteral("Distance r"));
        QCOMPARE(w.axY_p->titleText(), QStringLiteral("RAW Power"));
        QCOMPARE(w.axY_a->titleText(), QStringLiteral("Angle (deg)"));
        QVERIFY(w.chart->legend()->isVisible());
        QVERIFY(!w.chartP->legend()->isVisible());
        QVERIFY(!w.ui->testAttribute(Qt::WA_DeleteOnClose));
    }

    // The three chart hosts sit in grid rows 0, 1 and 2 of column 0, each with a minimum size of
    // 940×340.
    void charts_in_one_column_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("row");
        QTest::newRow("distance on top") << "plot_dist" << 0;
        QTest::newRow("power in the middle") << "plot_power" << 1;
        QTest::newRow("angle at the bottom") << "plot_angle" << 2;
    }
    void charts_in_one_column() {
        QFETCH(QString, host);
        QFETCH(int, row);
        RangeBearing w;
        QCOMPARE(grid_cell(w.ui, host), std::make_pair(row, 0));
        QCOMPARE(w.ui->findChild<QWidget*>(host)->minimumSize(), QSize(940, 340));
    }

    // With the default step, the rows show rounding up to a multiple of 500 with a floor of one
    // step. For example 501 becomes 1000 and 1001 becomes 1500, while 0 and -7 both give 500.
    void ceil_to_step_data() {
        QTest::addColumn<double>("val");
        QTest::addColumn<double>("expected");
        QTest::newRow("1") << 1.0 << 500.0;
        QTest::newRow("500") << 500.0 << 500.0;
        QTest::newRow("501") << 501.0 << 1000.0;
        QTest::newRow("1000") << 1000.0 << 1000.0;
        QTest::newRow("1001") << 1001.0 << 1500.0;
        QTest::newRow("0") << 0.0 << 500.0;
        QTest::newRow("negative") << -7.0 << 500.0;
    }
    void ceil_to_step() {
        QFETCH(double, val);
        QFETCH(double, expected);
        QCOMPARE(RangeBearing::_ceil_to_step(val), expected);
    }
    // With a step of zero, a positive value throws and a non-positive value gives 0.
    void ceil_to_step_zero_step() {
        QVERIFY_THROWS_EXCEPTION(std::exception, RangeBearing::_ceil_to_step(5.0, 0.0));
        QCOMPARE(RangeBearing::_ceil_to_step(-5.0, 0.0), 0.0);
    }

    // Each row is a list of ticks; each tick a list of (is_raw, distance).
    void distance_axis_data() {
        QTest::addColumn<QList<QList<QPointF>>>("ticks");
        QTest::addColumn<double>("top");
        // 1001.7 rounds up to the next multiple of 500, which is 1500.
        QTest::newRow("1001.7 cluster") << QList<QList<QPointF>>{{{0, 1001.7}}} << 1500.0;
        QTest::newRow("1000 stays") << QList<QList<QPointF>>{{{0, 1000}}} << 1000.0;
        // A negative distance leaves the starting top of 1000.
        QTest::newRow("negative") << QList<QList<QPointF>>{{{0, -20}}} << 1000.0;
        // Raw and cluster distances share one maximum. 2600 from the raw detection gives 3000.
        QTest::newRow("raw shares the maximum") << QList<QList<QPointF>>{{{0, 900}, {1, 2600}, {0, 850}}} << 3000.0;
        // Two ticks: 1900 sets the top to 2000, and the later 100 does not lower it.
        QTest::newRow("never shrinks") << QList<QList<QPointF>>{{{0, 1900}}, {{0, 100}}} << 2000.0;
        QTest::newRow("grows again") << QList<QList<QPointF>>{{{0, 1900}}, {{1, 2501}}} << 3000.0;
    }
    void distance_axis() {
        QFETCH(QList<QList<QPointF>>, ticks);
        QFETCH(double, top);
        auto w = quiet_view();
        for (const auto& tick : ticks) {
            for (const QPointF& p : tick)
                w->handle_rangeBearing(p.x() > 0 ? one_raw(p.y()) : one_cluster(p.y()));
            // Flushing after each inner list makes each list one tick, so growth and shrink can be
            // checked across ticks.
            w->_flush_pending();
        }
        QCOMPARE(range(w->axY), std::make_pair(0.0, top));
    }

    // -20.9 is drawn as -20, truncated toward zero. x is 1 because this is the first result
    // counted.
    void negative_distance_drawn() {
        auto w = quiet_view();
        w->handle_rangeBearing(one_cluster(-20.9));
        w->_flush_pending();
        QCOMPARE(points(w->series_clst1), (QList<QPointF>{{1, -20}}));
    }

    // The rows show power rounded up to a multiple of 1000 with a floor of 2000. 2001 gives 3000,
    // and 4500 gives 5000 and keeps it after a later 100.
    void power_axis_data() {
        QTest::addColumn<QList<QList<double>>>("ticks");
        QTest::addColumn<double>("top");
        QTest::newRow("2000 stays") << QList<QList<double>>{{2000}} << 2000.0;
        QTest::newRow("zero and negative") << QList<QList<double>>{{0, -5}} << 2000.0;
        QTest::newRow("2001") << QList<QList<double>>{{2001}} << 3000.0;
        QTest::newRow("never shrinks") << QList<QList<double>>{{4500}, {100}} << 5000.0;
    }
    void power_axis() {
        QFETCH(QList<QList<double>>, ticks);
        QFETCH(double, top);
        auto w = quiet_view();
        for (const auto& tick : ticks) {
            for (double p : tick)
                w->handle_rangeBearing(one_raw(10, p));
            w->_flush_pending();
        }
        QCOMPARE(range(w->axY_p), std::make_pair(0.0, top));
        // A power value does not move the distance axis: the distance of 10 keeps it at 1000.
        QCOMPARE(range(w->axY), std::make_pair(0.0, 1000.0));
    }

    // The angle axis is symmetric. Its extent is the largest absolute angle rounded up to a
    // multiple of 10, at least 30 and at most 90. So -31.2 gives ±40, 88 gives ±90 and 170 is
    // capped at ±90. The extent never shrinks: 55 then 5 keeps ±60.
    void angle_axis_data() {
        QTest::addColumn<QList<QList<double>>>("ticks");
        QTest::addColumn<double>("extent");
        QTest::newRow("exactly 30") << QList<QList<double>>{{30.0}} << 30.0;
        QTest::newRow("-31.2") << QList<QList<double>>{{-31.2}} << 40.0;
        QTest::newRow("88") << QList<QList<double>>{{88.0}} << 90.0;
        QTest::newRow("170 capped") << QList<QList<double>>{{170.0}} << 90.0;
        QTest::newRow("zero") << QList<QList<double>>{{0.0}} << 30.0;
        QTest::newRow("never shrinks") << QList<QList<double>>{{55.0}, {5.0}} << 60.0;
    }
    void angle_axis() {
        QFETCH(QList<QList<double>>, ticks);
        QFETCH(double, extent);
        auto w = quiet_view();
        for (const auto& tick : ticks) {
            for (double a : tick)
                w->handle_rangeBearing(one_angle(a));
            w->_flush_pending();
        }
        QCOMPARE(range(w->axY_a), std::make_pair(-extent, extent));
    }

    // The cap limits only the axis. A 170° point is still plotted with its own value, outside the
    // visible range.
    void angle_beyond_axis_kept() {
        auto w = quiet_view();
        w->handle_rangeBearing(one_angle(170.0));
        w->_flush_pending();
        QCOMPARE(w->ang_clst1->count(), 1);
        QVERIFY(w->ang_clst1->at(0).y() > 169.0);
    }

    // Every X axis shows the newest 500 sample numbers. The right end is the result count, at
    // least 1, and the left end is the count minus 499, at least 0. So 500 results give 1..500 and
    // 600 give 101..600.
    void x_slide_data() {
        QTest::addColumn<int>("results");
        QTest::addColumn<double>("left");
        QTest::addColumn<double>("right");
        QTest::newRow("none") << 0 << 0.0 << 1.0;
        QTest::newRow("1") << 1 << 0.0 << 1.0;
        QTest::newRow("2") << 2 << 0.0 << 2.0;
        QTest::newRow("499") << 499 << 0.0 << 499.0;
        QTest::newRow("500") << 500 << 1.0 << 500.0;
        QTest::newRow("600") << 600 << 101.0 << 600.0;
    }
    void x_slide() {
        QFETCH(int, results);
        QFETCH(double, left);
        QFETCH(double, right);
        auto w = quiet_view();
        // Results without entries still move the window.
        for (int i = 0; i < results; ++i)
            w->handle_rangeBearing(result("org", 0, {}, 0, {}));
        w->_flush_pending();
        // sample() counts every accepted result, including those with no entries.
        QCOMPARE(w->sample(), std::int64_t(results));
        for (const QValueAxis* ax : {w->axX, w->axX_p, w->axX_a})
            QCOMPARE(range(ax), std::make_pair(left, right));
    }

    // 501 results each bring one raw detection with power and one cluster.
    void newest_500_kept() {
        auto w = quiet_view();
        for (int i = 0; i < 501; ++i)
            w->handle_rangeBearing(result("org", 1, {entry({none, none, 5.0, 7.0})}, 1, {entry({none, none, 3.0})}));
        // Between ticks the queue holds no more than a series can show.
        QCOMPARE(w->pending(w->series_clst1), qsizetype(500));
        QCOMPARE(w->series_clst1->count(), 0);
        w->_flush_pending();
        QCOMPARE(w->series_clst1->count(), 500);
        QCOMPARE(w->series_clst1->at(0).x(), 2.0);
        QCOMPARE(w->series_clst1->at(499).x(), 501.0);
        QCOMPARE(w->pending(w->series_clst1), qsizetype(0));

        // A further point pushes out the oldest; a series no longer fed keeps its points.
        w->spin_rawNumber->setValue(0);
        w->handle_rangeBearing(result("org", 1, {entry({none, none, 5.0, 7.0})}, 1, {entry({none, none, 3.0})}));
        w->_flush_pending();
        QCOMPARE(w->series_clst1->count(), 500);
        QCOMPARE(w->series_clst1->at(0).x(), 3.0);
        QCOMPARE(w->series_clst1->at(499).x(), 502.0);
        QCOMPARE(w->series_raw1->count(), 500);
        QCOMPARE(w->series_raw1->at(499).x(), 501.0);
    }

    // Expected label for the first cluster: "clst#1: <distance> : <angle>". Both numbers are
    // truncated toward zero, so -12.9° shows -12 and 1001.7 shows 1001. A missing distance shows
    // "-", and a missing x gives angle 0. A four-value entry ignores its second value. The whole
    // label is "-" when the cluster count is absent or below 1 (0.9 counts as 0), or when the spin
    // box asks for none.
    void label_data() {
        QTest::addColumn<Entry>("first");
        QTest::addColumn<Opt>("clst_n");
        QTest::addColumn<int>("spin");
        QTest::addColumn<QString>("text");
        const auto xz = [](double deg) { return xz_for_angle(deg); };
        const auto [x12, z12] = xz(12.3);
        const auto [xm, zm] = xz(-12.9);
        const auto [x07, z07] = xz(0.7);
        const auto [xm07, zm07] = xz(-0.7);
        QTest::newRow("2-D") << entry({x12, z12, 1001.7}) << Opt(1) << 3 << "clst#1: 1001 : 12";
        QTest::newRow("negative angle toward zero") << entry({xm, zm, 800.0}) << Opt(1) << 3 << "clst#1: 800 : -12";
        QTest::newRow("small angle") << entry({x07, z07, 800.0}) << Opt(1) << 3 << "clst#1: 800 : 0";
        QTest::newRow("small negative angle") << entry({xm07, zm07, 800.0}) << Opt(1) << 3 << "clst#1: 800 : 0";
        QTest::newRow("negative distance") << entry({x12, z12, -20.5}) << Opt(1) << 3 << "clst#1: -20 : 12";
        QTest::newRow("no distance") << entry({x12, z12, none}) << Opt(1) << 3 << "clst#1: - : 12";
        QTest::newRow("no x") << entry({none, z12, 1001.7}) << Opt(1) << 3 << "clst#1: 1001 : 0";
        // The four-value entry has a huge second value, so any use of it would change the angle.
        QTest::newRow("3-D ignores y") << entry({xm, 1e9, zm, 640.2}) << Opt(1) << 3 << "clst#1: 640 : -12";
        QTest::newRow("count 0") << entry({x12, z12, 1001.7}) << Opt(0) << 3 << "-";
        QTest::newRow("empty count") << entry({x12, z12, 1001.7}) << none << 3 << "-";
        QTest::newRow("count below 1") << entry({x12, z12, 1001.7}) << Opt(0.9) << 3 << "-";
        QTest::newRow("spin 0") << entry({x12, z12, 1001.7}) << Opt(1) << 0 << "-";
    }
    void label() {
        QFETCH(Entry, first);
        QFETCH(Opt, clst_n);
        QFETCH(int, spin);
        QFETCH(QString, text);
        auto w = quiet_view();
        w->lab_clstResult->setText(QStringLiteral("old"));
        w->spin_clstNumber->setValue(spin);
        // Each row carries one raw detection with power 40, so the raw queue can be checked
        // whatever happens to the clusters.
        w->handle_rangeBearing(result("org", 1, {entry({none, none, 300.0, 40.0})}, clst_n, {first}));
        QCOMPARE(w->lab_clstResult->text(), text);
        // The raw detections are drawn whatever the clusters were.
        QCOMPARE(w->pending(w->series_raw1), qsizetype(1));
        QCOMPARE(w->sample(), std::int64_t(1));
    }

    // The asmt box chooses the accepted kind: unticked accepts only "org", ticked accepts only
    // "asmt". The match is case-sensitive and an empty kind is refused. A refused result changes
    // nothing, not even the sample count.
    void kind_filter_data() {
        QTest::addColumn<bool>("asmt_box");
        QTest::addColumn<QString>("typ");
        QTest::addColumn<bool>("kept");
        QTest::newRow("org shown, org") << false << "org" << true;
        QTest::newRow("org shown, asmt") << false << "asmt" << false;
        QTest::newRow("asmt shown, asmt") << true << "asmt" << true;
        QTest::newRow("asmt shown, org") << true << "org" << false;
        QTest::newRow("upper case") << false << "ORG" << false;
        QTest::newRow("empty kind") << false << "" << false;
    }
    void kind_filter() {
        QFETCH(bool, asmt_box);
        QFETCH(QString, typ);
        QFETCH(bool, kept);
        auto w = quiet_view();
        w->chk_asmt->setChecked(asmt_box);
        w->lab_clstResult->setText(QStringLiteral("old"));
        w->handle_rangeBearing(result(typ, 1, {entry({1.0, 5.0, 300.0, 40.0})}, 1, {entry({1.0, 5.0, 310.0})}));
        QCOMPARE(w->sample(), std::int64_t(kept ? 1 : 0));
        QCOMPARE(w->pending(w->series_clst1), qsizetype(kept ? 1 : 0));
        QCOMPARE(w->pending(w->series_pow1), qsizetype(kept ? 1 : 0));
        // A cluster at x 1, z 5 and distance 310 shows as angle 11 in the label.
        QCOMPARE(w->lab_clstResult->text(), kept ? QStringLiteral("clst#1: 310 : 11") : QStringLiteral("old"));
    }

    // Rows for the number drawn, which is the smallest of the count truncated to an integer, the
    // entries given, the spin value and the three series. For example a count of 2.9 with 3
    // entries and a spin of 3 draws 2.
    void counts_data() {
        QTest::addColumn<double>("count");
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("spin");
        QTest::addColumn<int>("drawn");
        QTest::newRow("5 of 3, spin 3") << 5.0 << 3 << 3 << 3;
        QTest::newRow("5 of 3, spin 2") << 5.0 << 3 << 2 << 2;
        QTest::newRow("5 of 3, spin 0") << 5.0 << 3 << 0 << 0;
        QTest::newRow("2 of 1") << 2.0 << 1 << 3 << 1;
        QTest::newRow("count truncated") << 2.9 << 3 << 3 << 2;
        QTest::newRow("5 entries, three series") << 5.0 << 5 << 3 << 3;
    }
    void counts() {
        QFETCH(double, count);
        QFETCH(int, entries);
        QFETCH(int, spin);
        QFETCH(int, drawn);
        auto w = quiet_view();
        w->spin_clstNumber->setValue(spin);
        w->spin_rawNumber->setValue(spin);
        std::vector<Entry> clst, raw;
        for (int k = 0; k < entries; ++k) {
            clst.push_back(entry({1.0, 5.0, 100.0 + k}));
            raw.push_back(entry({1.0, 5.0, 200.0 + k, 50.0 + k}));
        }
        // The same count is used for raw and clusters, so all five series groups should fill the
        // same slots.
        w->handle_rangeBearing(result("org", count, raw, count, clst));
        w->_flush_pending();
        for (int k = 0; k < 3; ++k) {
            const int n = k < drawn ? 1 : 0;
            // Slot k of every group holds a point only when k is below the number drawn. Its y
            // comes from entry k, so mixed-up slots would show.
            QCOMPARE(w->clst_series[k]->count(), n);
            QCOMPARE(w->ang_clst_series[k]->count(), n);
            QCOMPARE(w->raw_series[k]->count(), n);
            QCOMPARE(w->pow_series[k]->count(), n);
            QCOMPARE(w->ang_raw_series[k]->count(), n);
            if (n) {
                QCOMPARE(w->clst_series[k]->at(0), QPointF(1, 100 + k));
                QCOMPARE(w->pow_series[k]->at(0), QPointF(1, 50 + k));
            }
        }
    }

    // Bad input throws part way through. The checks below pin down which effects came before the
    // throw and stay in place.
    void malformed_results() {
        // A positive count with no entries fails after counting, queuing nothing.
        {
            auto w = quiet_view();
            w->lab_clstResult->setText(QStringLiteral("old"));
            QVERIFY_THROWS_EXCEPTION(std::exception,
                                     w->handle_rangeBearing(result("org", 1, {entry({1.0, 5.0, 300.0, 40.0})}, 1, {})));
            // The result is counted before the failure. The raw detection is not queued and the
            // label is not touched, so the clusters are handled before the raw detections and
            // before the label.
            QCOMPARE(w->sample(), std::int64_t(1));
            QCOMPARE(w->pending(w->series_raw1), qsizetype(0));
            QCOMPARE(w->lab_clstResult->text(), QStringLiteral("old"));
            // With no cluster wanted the same result is fine.
            w->spin_clstNumber->setValue(0);
            w->handle_rangeBearing(result("org", 1, {entry({1.0, 5.0, 300.0, 40.0})}, 1, {}));
            QCOMPARE(w->lab_clstResult->text(), QStringLiteral("-"));
            QCOMPARE(w->pending(w->series_raw1), qsizetype(1));
        }
        // A 3-D first cluster followed by a 2-D one: the first is queued, then it fails.
        {
            auto w = quiet_view();
            w->lab_clstResult->setText(QStringLiteral("old"));
            // The first cluster has four values and the second has three. The message is expected
            // to name the expected length of 4.
            const auto r = result("org", 1, {entry({1.0, 5.0, 300.0, 40.0})}, 2,
                                  {entry({1.0, 0.0, 5.0, 310.0}), entry({1.0, 5.0, 320.0})});
            try {
                w->handle_rangeBearing(r);
                QFAIL("a mixed result was taken");
            } catch (const std::invalid_argument& e) {
                QVERIFY2(QString::fromUtf8(e.what()).contains(QStringLiteral("expected 4")), e.what());
            }
            QCOMPARE(w->pending(w->series_clst1), qsizetype(1));
            QCOMPARE(w->pending(w->ang_clst1), qsizetype(1));
            QCOMPARE(w->pending(w->series_clst2), qsizetype(0));
            QCOMPARE(w->pending(w->series_raw1), qsizetype(0));
            QCOMPARE(w->lab_clstResult->text(), QStringLiteral("old"));
            // What was queued before the failure is drawn at the next tick.
            w->_flush_pending();
            QCOMPARE(points(w->series_clst1), (QList<QPointF>{{1, 310}}));
        }
        // Values without an integer part fail; what came before stays queued.
        {
            auto w = quiet_view();
            // A NaN distance or an infinite power has no integer part to truncate.
            QVERIFY_THROWS_EXCEPTION(std::exception, w->handle_rangeBearing(one_cluster(qQNaN())));
            QVERIFY_THROWS_EXCEPTION(std::exception, w->handle_rangeBearing(one_raw(250.0, qInf())));
            // The raw distance 250 was queued before its infinite power failed, so only the power
            // point is missing.
            QCOMPARE(w->pending(w->series_raw1), qsizetype(1));
            QCOMPARE(w->pending(w->series_pow1), qsizetype(0));
            // A raw count of 1 with no entries, a NaN count and a NaN x each throw too.
            QVERIFY_THROWS_EXCEPTION(std::exception, w->handle_rangeBearing(result("org", 1, {}, 0, {})));
            QVERIFY_THROWS_EXCEPTION(std::exception, w->handle_rangeBearing(result("org", qQNaN(), {}, 0, {})));
            QVERIFY_THROWS_EXCEPTION(std::exception,
                                     w->handle_rangeBearing(result("org", 0, {}, 1, {entry({qQNaN(), 5.0, 9.0})})));
            // All five failing calls were counted.
            QCOMPARE(w->sample(), std::int64_t(5));
            w->_flush_pending();
            // Only the distance 250 reached the queue, so the distance axis stays at 1000.
            QCOMPARE(range(w->axY), std::make_pair(0.0, 1000.0));
        }
    }

    // Three missing-widget cases. Without the kind box, handling throws before counting. Without
    // both spin boxes, no limit applies, so all three clusters are queued. Without the label, the
    // cluster is queued first and then handling throws.
    void missing_widgets() {
        {
            FormVariant form(QStringLiteral("rangeBearing.ui"));
            form.drop(QStringLiteral("chk_asmt")).install();
            RangeBearing w;
            QVERIFY_THROWS_EXCEPTION(std::exception, w.handle_rangeBearing(one_cluster(5)));
            QCOMPARE(w.sample(), std::int64_t(0));
        }
        {
            FormVariant form(QStringLiteral("rangeBearing.ui"));
            form.drop(QStringLiteral("spin_clstNumber")).drop(QStringLiteral("spin_rawNumber")).install();
            RangeBearing w;
            w.plot_timer()->stop();
            QVERIFY(!w.spin_clstNumber && !w.spin_rawNumber);
            std::vector<Entry> clst(3, entry({1.0, 5.0, 100.0}));
            w.handle_rangeBearing(result("org", 0, {}, 3, clst));
            QCOMPARE(w.pending(w.series_clst3), qsizetype(1));
        }
        {
            FormVariant form(QStringLiteral("rangeBearing.ui"));
            form.drop(QStringLiteral("lab_clstResult")).install();
            RangeBearing w;
            w.plot_timer()->stop();
            QVERIFY_THROWS_EXCEPTION(std::exception, w.handle_rangeBearing(one_cluster(5)));
            QCOMPARE(w.pending(w.series_clst1), qsizetype(1));
        }
    }

    // An unticked close-reset box emits one sig_send_reset on close, and a ticked box emits none.
    void close_data() {
        QTest::addColumn<bool>("box");
        QTest::addColumn<int>("resets");
        QTest::newRow("unticked sends a reset") << false << 1;
        QTest::newRow("ticked sends none") << true << 0;
    }
    void close() {
        QFETCH(bool, box);
        QFETCH(int, resets);
        testsupport::LogCapture logs;
        auto w = quiet_view();
        QSignalSpy spy(w.get(), &RangeBearing::sig_send_reset);
        // The request goes out only once the form is hidden and the close is logged.
        QList<bool> hidden_and_logged;
        // Records, at the moment of each emission, whether the form was already hidden and the
        // close already logged once.
        connect(w.get(), &RangeBearing::sig_send_reset, w.get(), [&] {
            hidden_and_logged << (w->ui->isHidden() && logs.count(QStringLiteral("rangeBearing close")) == 1);
        });
        w->chk_closeReset->setChecked(box);
        w->handle_rangeBearing(one_cluster(5));
        w->_flush_pending();
        w->show();
        QVERIFY(w->ui->isVisible());
        // Closing the form goes through the window's event filter on the ui widget, which logs the
        // close and may emit the reset.
        w->ui->close();
        QVERIFY(w->ui->isHidden());
        QCOMPARE(spy.count(), resets);
        QCOMPARE(hidden_and_logged, QList<bool>(resets, true));
        QCOMPARE(logs.count(QStringLiteral("rangeBearing close"), QStringLiteral("debug")), 1);
        // Shown again, it is the same window with the same state.
        w->show();
        QVERIFY(w->ui->isVisible());
        QCOMPARE(w->series_clst1->count(), 1);
        QCOMPARE(w->sample(), std::int64_t(1));
    }

    // With no close-reset box in the form, closing emits no reset.
    void close_without_box() {
        FormVariant form(QStringLiteral("rangeBearing.ui"));
        form.drop(QStringLiteral("chk_closeReset")).install();
        RangeBearing w;
        QSignalSpy spy(&w, &RangeBearing::sig_send_reset);
        w.show();
        w.ui->close();
        QVERIFY(w.ui->isHidden());
        QCOMPARE(spy.count(), 0);
    }

    // eventFilter returns false, so the event goes on, both for a non-close event on the form and
    // for a close event on another object.
    void other_events_pass() {
        RangeBearing w;
        QResizeEvent resize(QSize(100, 100), QSize(50, 50));
        QVERIFY(!w.eventFilter(w.ui, &resize));
        QCloseEvent close;
        QObject other;
        QVERIFY(!w.eventFilter(&other, &close));
    }

    // A tick draws what came since the one before and nothing else: each fed
    // series changes once however many results came, a tick without results
    // touches no series and no axis, and an axis moves only with its range.
    void ticks_touch_only_what_changed() {
        // ChartWatch counts each change of every series and every axis, so the flushes below can
        // be checked for extra work.
        auto w = quiet_view();
        testsupport::ChartWatch watch;
        for (const auto* group :
             {&w->clst_series, &w->raw_series, &w->pow_series, &w->ang_clst_series, &w->ang_raw_series})
            for (QScatterSeries* s : *group)
                watch.series(s);
        for (QValueAxis* ax : {w->axX, w->axY, w->axX_p, w->axY_p, w->axX_a, w->axY_a})
            watch.axis(ax);
        for (int i = 0; i < 3; ++i)
            w->handle_rangeBearing(result("org", 1, {entry({none, none, 5.0, 7.0})}, 1, {entry({none, none, 3.0})}));
        w->_flush_pending();
        for (QScatterSeries* fed : {w->series_clst1, w->series_raw1, w->series_pow1})
            QCOMPARE(watch.of(fed), 1);
        for (QValueAxis* ax : {w->axX, w->axX_p, w->axX_a})
            QCOMPARE(watch.of(ax), 1);
        QCOMPARE(watch.total(), 6); // the Y axes already show 5 and 7
        watch.reset();
        // Ticks with nothing queued must leave every series and axis as they are.
        for (int i = 0; i < 3; ++i)
            w->_flush_pending();
        QCOMPARE(watch.total(), 0);
        // Three results give x 1..3, each with the cluster distance 3.
        QCOMPARE(points(w->series_clst1), (QList<QPointF>{{1, 3}, {2, 3}, {3, 3}}));
        QCOMPARE(range(w->axX), std::make_pair(0.0, 3.0));
    }

    // A flush moves the axes before it puts the new points on: a fed series
    // is then laid out once, by its replace. The picture is the one of
    // putting the points on first and moving the axes after, the series not
    // fed keeps its points, and axes that fail still leave every point on.
    void flush_moves_axes_before_the_points() {
        // The five starting points plus three queued make eight. The store of 7 drops (1,1).
        const QList<QPointF> want{{2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}};
        SmallChart first, after;
        // Both stores are built with 7 and fed the same way. "store" moves the axis inside its
        // flush, while "plain" flushes first and the axis is set after, as the reference picture.
        sample_plot::PendingStore store(7), plain(7);
        for (auto [st, c] : {std::pair{&store, &first}, std::pair{&plain, &after}}) {
            st->add_series(c->fed);
            st->add_series(c->other);
            for (double x : {6.0, 7.0, 8.0})
                st->queue(c->fed, x, x);
        }
        QStringList notices;
        connect(first.ax, &QValueAxis::rangeChanged, this, [&] { notices << QStringLiteral("x"); });
        connect(first.fed, &QXYSeries::pointsReplaced, this, [&] { notices << QStringLiteral("fed"); });
        connect(first.other, &QXYSeries::pointsReplaced, this, [&] { notices << QStringLiteral("other"); });
        // flush returns true when it drew something. Its callback runs before the points are
        // replaced, as the order of notices below shows.
        QVERIFY(store.flush([&] { first.ax->setRange(0, 8); }));
        QVERIFY(plain.flush());
        after.ax->setRange(0, 8);
        QCOMPARE(notices, (QStringList{QStringLiteral("x"), QStringLiteral("fed")}));
        QCOMPARE(points(first.fed), want);
        QCOMPARE(points(first.other), points(after.other));
        QCOMPARE(first.picture(), after.picture());
        // With nothing queued, flush reports false.
        QVERIFY(!store.flush([] {}));

        store.queue(first.fed, 9, 9);
        // The callback throws, and the exception reaches the caller. Even so, the queued (9,9) is
        // on and the oldest (2,2) is gone, leaving 7 points.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, store.flush([] { throw std::runtime_error("axes refused"); }));
        QCOMPARE(points(first.fed), (want.mid(1) + QList<QPointF>{{9, 9}}));
    }

    // The three charts of a shown window repaint once per tick, one after
    // the other across the tick, not all in the pass that flushed; an idle
    // tick repaints none.
    void charts_repaint_one_after_another() {
        // A real shown window is needed, since repaint order and timing come from the event loop.
        auto w = quiet_view();
        w->show();
        w->ui->resize(1100, 1300); // all three charts in sight, none scrolled away
        QVERIFY(QTest::qWaitForWindowExposed(w->ui));
        // Waiting lets the paints from showing and resizing settle before counting starts.
        QTest::qWait(200);
        std::vector<QGraphicsView*> views;
        for (QChart* c : {w->chart, w->chartP, w->chartA})
            views.push_back(c->scene()->views().first());
        // PaintLog records which of the three views paints, in order, and when, in ms from
        // start().
        PaintLog log(views);
        w->handle_rangeBearing(result("org", 1, {entry({1.0, 2.0, 5.0, 7.0})}, 1, {entry({1.0, 2.0, 3.0})}));
        log.start();
        w->_flush_pending();
        QTRY_COMPARE(log.order.size(), size_t(3));
        QTest::qWait(150);
        QCOMPARE(log.order, (std::vector<int>{0, 1, 2}));
        // The k-th repaint comes no earlier than 25·k ms after start, so the three are spread over
        // time.
        for (size_t k = 1; k < 3; ++k)
            QVERIFY2(log.at_ms[k] >= qint64(25 * k), qPrintable(QString::number(log.at_ms[k])));
        log.start();
        w->_flush_pending();
        QTest::qWait(200);
        // A tick with nothing new repaints no chart.
        QVERIFY(log.order.empty());
    }

    // A hidden window keeps its charts current but paints none of them.
    void hidden_window_paints_nothing() {
        auto w = quiet_view();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w->ui));
        testsupport::PaintWatch paints(w->ui);
        w->handle_rangeBearing(one_cluster(700));
        // The first flush while shown must paint, which proves the watch sees paints at all.
        w->_flush_pending();
        QTRY_VERIFY(paints.count > 0);
        w->ui->hide();
        paints.count = 0;
        for (int i = 0; i < 5; ++i) {
            w->handle_rangeBearing(one_cluster(800 + i));
            w->_flush_pending();
            QTest::qWait(10);
        }
        QCOMPARE(paints.count, 0);
        // All six results are on the series, one drawn while shown and five while hidden.
        QCOMPARE(w->series_clst1->count(), 6);
        w->show();
        QTRY_VERIFY(paints.count > 0);
    }

    // Here the plot timer is left running. The point appears with no manual flush, even though the
    // window was never shown.
    void timer_draws_while_hidden() {
        RangeBearing w;
        QVERIFY(!w.ui->isVisible());
        w.handle_rangeBearing(one_cluster(1234.5));
        QCOMPARE(w.series_clst1->count(), 0);
        // The timeout is scaled by the test support helper to allow for slow machines.
        QTRY_COMPARE_WITH_TIMEOUT(w.series_clst1->count(), 1, testsupport::scaled_ms(5000));
        // 1234.5 rounds the distance axis up to 1500. One result gives the X range 0..1.
        QCOMPARE(range(w.axY), std::make_pair(0.0, 1500.0));
        QCOMPARE(range(w.axX), std::make_pair(0.0, 1.0));
    }
};

// QTEST_MAIN supplies main with a QApplication, which the widget tests need, and runs every slot.
QTEST_MAIN(TestRangeBearing)
#include "test_rangeBearing.moc"
