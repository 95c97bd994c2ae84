// The FFT histogram window's data path: pieces assembled into frames, the
// frames queued for the histories, and the 40 ms tick that draws them.
#include "bintally_fixture.h"

#include "tests/support/chart_watch.h"
#include "tests/support/log_capture.h"

#include <QCheckBox>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QtCharts/QBarSeries>
#include <QtCharts/QChartView>
#include <algorithm>
#include <memory>

using namespace bintally_test;
using testsupport::LogCapture;

namespace {

using Frame = std::vector<double>;

// A window with 8-bin frames and focus bins 1 and 2, unless told otherwise.
struct Window {
    // Declared before the window, so it is built first and destroyed last; any message box the
    // window raises while it is built, used or torn down is recorded and answered with OK.
    Boxes boxes;
    BinTally w;
    // Each field is set and Enter is pressed, so the window takes the values through the same path
    // as the operator; the length goes in before the two focus bins.
    explicit Window(int bins = 8, int focus1 = 1, int focus2 = 2) {
        apply(w.lineE_maxLength, QString::number(bins));
        apply(w.lineE_idx1, QString::number(focus1));
        apply(w.lineE_idx2, QString::number(focus2));
    }
    // The whole frame is sent as one piece starting at bin 0, so one call completes a frame when
    // its size equals the applied length.
    void feed(const Frame& f) { w.on_uart_line(piece(0, f)); }
    // The tick is run by hand rather than by the 40 ms timer, so each test decides exactly when
    // drawing happens.
    void feed_and_tick(const Frame& f) {
        feed(f);
        w._flush_pending();
    }
};

} // namespace

// Drives the window through on_uart_line and _flush_pending and reads its bars, history series,
// axes, labels and log output.
class TestBinTallyFlush : public QObject {
    Q_OBJECT
private slots:
    // Each row gives the lines fed to an 8-bin window, how many frames they complete, the bars
    // after one tick and the warnings logged.
    void assembly_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("frames");
        QTest::addColumn<Frame>("drawn"); // bars after one tick; empty when nothing was drawn
        QTest::addColumn<QStringList>("warnings");
        const Frame ramp{1, 2, 3, 4, 5, 6, 7, 8};
        QTest::newRow("one line, whole frame") << QStringList{piece(0, ramp)} << 1 << ramp << QStringList{};
        // The pieces cover bins 6..7, 2..5 and 0..1; a frame completes once every bin is marked,
        // whatever the order.
        QTest::newRow("pieces in reverse order")
            << QStringList{piece(6, {7, 8}), piece(2, {3, 4, 5, 6}), piece(0, {1, 2})} << 1 << ramp << QStringList{};
        // The first piece sets bins 0..4 to 1 and the second sets bins 3..7 to 9, so bins 3 and 4
        // end up as 9.
        QTest::newRow("overlap, later values win") << QStringList{piece(0, {1, 1, 1, 1, 1}), piece(3, {9, 9, 9, 9, 9})}
                                                   << 1 << Frame{1, 1, 1, 9, 9, 9, 9, 9} << QStringList{};
        // Only bins 0..3 are ever marked, so bins 4..7 stay unmarked, no frame completes and the
        // bars stay at eight zeros.
        QTest::newRow("repeats do not complete sooner")
            << QStringList{piece(0, {1, 1, 1, 1}), piece(0, {2, 2, 2, 2}), piece(2, {3, 3})} << 0 << Frame{}
            << QStringList{};
        // After a frame the marks start over: the old values are there but
        // do not count.
        QTest::newRow("marks start over")
            << QStringList{piece(0, ramp), piece(0, {5, 5, 5, 5, 5, 5, 5})} << 1 << ramp << QStringList{};
        // The ramp completes the first frame; bins 4..7 then 0..3 complete the second, and one
        // tick draws only the newest waiting frame.
        QTest::newRow("two frames, the last drawn")
            << QStringList{piece(0, ramp), piece(4, {0, 0, 0, 0}), piece(0, {9, 9, 9, 9})} << 2
            << Frame{9, 9, 9, 9, 0, 0, 0, 0} << QStringList{};
        // A line without the tag, a tag alone, a start with no values, a start that is not a
        // number and another tag are all ignored without a warning.
        QTest::newRow("not pieces") << QStringList{"hello", "[FFT]", "[FFT] 0", "[FFT] x 1 2", "[DETOUT] 1"} << 0
                                    << Frame{} << QStringList{};
        // Start 5 with 4 values would end at bin 9, past 8, so the whole piece is dropped with a
        // warning; the ramp that follows still completes.
        QTest::newRow("past the end dropped") << QStringList{piece(5, {1, 1, 1, 1}), piece(0, ramp)} << 1 << ramp
                                              << QStringList{"BIN-TALLY out of range: 5 + 4 > 8"};
        // The largest start the piece parser accepts.
        QTest::newRow("huge start dropped") << QStringList{piece(2147483647LL, {1, 2})} << 0 << Frame{}
                                            << QStringList{"BIN-TALLY out of range: 2147483647 + 2 > 8"};
    }
    // Frames are counted both by peak_sample() and by the info log line; the bars are checked
    // after a single tick.
    void assembly() {
        QFETCH(QStringList, lines);
        QFETCH(int, frames);
        QFETCH(Frame, drawn);
        QFETCH(QStringList, warnings);
        // The window is set up before the capture starts, so only the logs of the fed lines are
        // counted.
        Window t;
        LogCapture log;
        for (const QString& l : lines)
            t.w.on_uart_line(l);
        QCOMPARE(t.w.peak_sample(), frames);
        QCOMPARE(log.count("binTally: full FFT frame received", "info"), frames);
        QCOMPARE(log.texts("binTally", "warning"), warnings);
        t.w._flush_pending();
        // When no frame completed, the tick leaves the bars at eight zeros.
        QCOMPARE(bars(t.w), drawn.empty() ? Frame(8, 0.0) : drawn);
        // The assembly buffer keeps the applied length of 8 whatever the pieces, even a start near
        // the int limit.
        QCOMPARE(t.w.fft_buffer.size(), size_t(8));
    }

    // With 64 bins, start 60 with 4 values ends at 64 and is stored as bins 60..63; start 61 with
    // 4 values ends at 65 and is rejected.
    void a_piece_must_end_inside_the_frame() {
        Window t(64, 1, 2);
        LogCapture log;
        t.w.on_uart_line(piece(60, {1, 2, 3, 4}));
        QCOMPARE(log.texts("binTally", "debug"), QStringList{"BIN-TALLY stored: 60 ~ 63"});
        QCOMPARE(t.w.fft_buffer[63], 4.0);
        // Only the stored bins are marked as received; bin 59 stays unmarked.
        QVERIFY(t.w.received[60] && t.w.received[63] && !t.w.received[59]);
        log.clear();
        t.w.on_uart_line(piece(61, {5, 6, 7, 8}));
        QCOMPARE(log.texts("binTally", "warning"), QStringList{"BIN-TALLY out of range: 61 + 4 > 64"});
        QCOMPARE(log.texts("binTally", "debug"), QStringList{});
        // Bin 61 still holds 2 from the first piece, so a rejected piece writes nothing.
        QCOMPARE(t.w.fft_buffer[61], 2.0);
    }

    // A completed frame waits for the tick while a later piece writes bins 0..1 of the assembly
    // buffer; the tick still draws the completed values.
    void the_waiting_frame_is_a_copy() {
        Window t;
        t.feed({1, 2, 3, 4, 5, 6, 7, 8});
        t.w.on_uart_line(piece(0, {9, 9}));
        t.w._flush_pending();
        QCOMPARE(bars(t.w), (Frame{1, 2, 3, 4, 5, 6, 7, 8}));
    }

    // Three frames complete before one tick: the bars show only the last, but each history series
    // gains one point per frame, at x 1, 2 and 3.
    void three_frames_between_ticks() {
        Window t;
        t.feed(frame(8, 1, {{3, 50}}));
        t.feed(frame(8, 1, {{4, 60}}));
        t.feed(frame(8, 1, {{5, 70}, {1, 11}, {2, 12}}));
        QCOMPARE(t.w.series_peak->count(), 0); // nothing drawn before the tick
        t.w._flush_pending();
        QCOMPARE(bars(t.w), frame(8, 1, {{5, 70}, {1, 11}, {2, 12}}));
        for (auto* s : {t.w.series_peak, t.w.series_idx1, t.w.series_idx2, t.w.series_peakIdx})
            QCOMPARE(xs(s), (QList<double>{1, 2, 3}));
        // The last frame peaks at bin 5 with 70, and focus bins 1 and 2 hold 11 and 12.
        QCOMPARE(t.w.series_peak->points().last(), QPointF(3, 70));
        QCOMPARE(t.w.series_idx1->points().last(), QPointF(3, 11));
        QCOMPARE(t.w.series_idx2->points().last(), QPointF(3, 12));
        // The peak-index history holds bins 3, 4 and 5 of the three frames in turn.
        QCOMPARE(t.w.series_peakIdx->points(), (QList<QPointF>{{1, 3}, {2, 4}, {3, 5}}));
        QCOMPARE(t.w.lab_peakIdx->text(), QStringLiteral("Peak Index=5"));
        QCOMPARE(range(t.w.axX_peak), QStringLiteral("0..3"));
    }

    // Two ticks with nothing waiting leave every axis range and the label as they were; a single
    // frame then sets both history x axes to 0..1.
    void ticks_without_a_frame_change_nothing() {
        Window t;
        const QString label = t.w.lab_peakIdx->text();
        const QString before = range(t.w.axX_peak) + range(t.w.axY_peak) + range(t.w.axX_peakIdx) +
                               range(t.w.axY_peakIdx) + range(t.w.axY);
        t.w._flush_pending();
        t.w._flush_pending();
        QCOMPARE(range(t.w.axX_peak) + range(t.w.axY_peak) + range(t.w.axX_peakIdx) + range(t.w.axY_peakIdx) +
                     range(t.w.axY),
                 before);
        QCOMPARE(t.w.lab_peakIdx->text(), label);
        t.feed_and_tick(frame(8, 1));
        QCOMPARE(range(t.w.axX_peak), QStringLiteral("0..1"));
        QCOMPARE(range(t.w.axX_peakIdx), QStringLiteral("0..1"));
    }

    // A tick without a frame touches no series, no bar and no axis, so an
    // idle window is neither laid out nor repainted; a hidden window keeps
    // its charts current and paints none of them.
    void idle_ticks_and_hidden_windows_draw_nothing() {
        Window t;
        t.w.show();
        QVERIFY(QTest::qWaitForWindowExposed(t.w.ui));
        // Every history series and every axis is registered so that any change made by a tick is
        // counted.
        testsupport::ChartWatch watch;
        for (QScatterSeries* s : {t.w.series_peak, t.w.series_idx1, t.w.series_idx2, t.w.series_peakIdx})
            watch.series(s);
        for (QValueAxis* ax : {t.w.axX, t.w.axY, t.w.axX_peak, t.w.axY_peak, t.w.axX_peakIdx, t.w.axY_peakIdx})
            watch.axis(ax);
        // Adding, removing or changing any bar value counts as one bar change.
        int bar_changes = 0;
        connect(t.w.bar_set, &QBarSet::valuesAdded, this, [&] { ++bar_changes; });
        connect(t.w.bar_set, &QBarSet::valuesRemoved, this, [&] { ++bar_changes; });
        connect(t.w.bar_set, &QBarSet::valueChanged, this, [&] { ++bar_changes; });
        testsupport::PaintWatch paints(t.w.ui);
        // A first frame must change series, bars and paint, which shows that the watches see
        // changes at all.
        t.feed_and_tick(frame(8, 1, {{3, 9}}));
        QVERIFY(watch.total() > 0 && bar_changes > 0);
        QTRY_VERIFY(paints.count > 0);
        // The pause lets any queued repaint finish before the counters are reset.
        QTest::qWait(50);
        watch.reset();
        bar_changes = 0;
        paints.count = 0;
        // Three ticks with nothing waiting, with events processed between them so any repaint they
        // caused would be counted.
        for (int i = 0; i < 3; ++i) {
            t.w._flush_pending();
            QTest::qWait(10);
        }
        QCOMPARE(watch.total(), 0);
        QCOMPARE(bar_changes, 0);
        QCOMPARE(paints.count, 0);

        // While hidden, a drawn frame still updates the series and bars but nothing is painted.
        t.w.ui->hide();
        t.feed_and_tick(frame(8, 1, {{5, 7}}));
        QTest::qWait(50);
        QCOMPARE(paints.count, 0);
        // Two points: one from the frame drawn while shown and one from the frame drawn while
        // hidden.
        QCOMPARE(t.w.series_peak->count(), 2);
        QCOMPARE(bars(t.w), frame(8, 1, {{5, 7}}));
    }

    // The bars stay a bar series in an antialiased view, filled with the
    // theme's colour; only the theme's outline is left off, which on
    // thousands of sub-pixel bars doubled the repaint and hid the fill.
    void bars_keep_the_theme_fill_and_antialiasing() {
        Window t;
        // A default chart whose bar set takes its brush from the chart theme once its series is
        // added, to compare against.
        QChart reference;
        auto* refSeries = new QBarSeries;
        auto* refSet = new QBarSet(QStringLiteral("hist"));
        refSeries->append(refSet);
        reference.addSeries(refSeries);
        QCOMPARE(t.w.bar_set->brush(), refSet->brush());
        QCOMPARE(t.w.bar_set->pen().style(), Qt::NoPen);
        QVERIFY(t.w.view->renderHints().testFlag(QPainter::Antialiasing));
        // The chart holds the bar series alone.
        QCOMPARE(t.w.chart->series(), (QList<QAbstractSeries*>{t.w.series}));

        // The middle of a drawn bar shows the fill colour itself.
        t.w.chk_autoScale->setChecked(false);
        t.w.show();
        QVERIFY(QTest::qWaitForWindowExposed(t.w.ui));
        // With every bin at 80 and auto scaling off, the point at bin 3, height 40, lies in the
        // middle of a drawn bar.
        t.feed_and_tick(frame(8, 80));
        QApplication::processEvents();
        const QImage img = t.w.view->grab().toImage();
        const QRectF plot = t.w.chart->plotArea();
        const QPointF bin3 = t.w.chart->mapToPosition(QPointF(3, 40), t.w.series);
        QVERIFY(plot.contains(bin3));
        // The pixel there must be exactly the theme's fill colour, not a blend with an outline.
        QCOMPARE(QColor(img.pixel(bin3.toPoint())), refSet->brush().color());
    }

    // The bars are painted without saving the painter around each item; the
    // picture is the one painted with every item's state saved, for a few
    // wide bars and for thousands narrower than a pixel.
    void painter_state_not_saved_same_picture_data() {
        // Bars a few pixels wide and bars narrower than a pixel go through different painting, so
        // both are compared.
        QTest::addColumn<int>("bins");
        QTest::newRow("8 wide bars") << 8;
        QTest::newRow("4096 thin bars") << 4096;
    }
    void painter_state_not_saved_same_picture() {
        QFETCH(int, bins);
        Window t;
        QVERIFY(t.w.view->optimizationFlags().testFlag(QGraphicsView::DontSavePainterState));
        t.w.show();
        QVERIFY(QTest::qWaitForWindowExposed(t.w.ui));
        t.feed_and_tick(frame(bins, 80));
        QApplication::processEvents();
        // The same view is grabbed with the flag set and then cleared; the two images must match
        // pixel for pixel.
        const QImage fast = t.w.view->grab().toImage();
        t.w.view->setOptimizationFlag(QGraphicsView::DontSavePainterState, false);
        QCOMPARE(t.w.view->grab().toImage(), fast);
    }

    // The bar chart's top only grows, in steps of 50 above the frame's
    // maximum (taken as at least 10), and only with its box ticked.
    void sticky_top_data() {
        // 137.2 is above 100, so the top becomes 150; exactly 150 gives 200; 90 and 100 keep 100;
        // a maximum of 3 counts as 10, above the default of 5, so it gives 50; 420 gives 450 and a
        // later 20 keeps it; after a reset to 250, 240 keeps 250 and 250.5 gives 300.
        QTest::addColumn<QString>("defaultY");
        QTest::addColumn<bool>("autoScale");
        QTest::addColumn<QList<double>>("maxima");
        QTest::addColumn<double>("top");
        QTest::newRow("137.2 gives 150") << "100" << true << QList<double>{137.2} << 150.0;
        QTest::newRow("exactly 150 gives 200") << "100" << true << QList<double>{150} << 200.0;
        QTest::newRow("below the top stays") << "100" << true << QList<double>{90} << 100.0;
        QTest::newRow("equal to the top stays") << "100" << true << QList<double>{100} << 100.0;
        QTest::newRow("small frame counts as 10") << "5" << true << QList<double>{3} << 50.0;
        QTest::newRow("never shrinks") << "100" << true << QList<double>{420, 20} << 450.0;
        QTest::newRow("box unticked") << "100" << false << QList<double>{137.2} << 100.0;
        QTest::newRow("after a reset to 250") << "250" << true << QList<double>{240, 250.5} << 300.0;
    }
    void sticky_top() {
        QFETCH(QString, defaultY);
        QFETCH(bool, autoScale);
        QFETCH(QList<double>, maxima);
        QFETCH(double, top);
        Window t;
        t.w.chk_autoScale->setChecked(true);
        t.feed_and_tick(frame(8, 1, {{0, 400}})); // raised first: the reset must set it back
        // Applying a default top has to bring the raised top back to that value, as the rows that
        // expect 100 show.
        apply(t.w.lineE_defaultY, defaultY);
        t.w.chk_autoScale->setChecked(autoScale);
        for (double m : maxima)
            t.feed_and_tick(frame(8, 1, {{6, m}}));
        // The stored top and the axis maximum agree, and the axis always starts at 0.
        QCOMPARE(t.w.y_max_sticky(), top);
        QCOMPARE(t.w.axY->max(), top);
        QCOMPARE(t.w.axY->min(), 0.0);
    }

    void history_axes_follow_the_data_data() {
        QTest::addColumn<bool>("autoScale");
        QTest::addColumn<double>("peak");
        QTest::addColumn<int>("peakBin");
        QTest::addColumn<QString>("peakY");
        QTest::addColumn<QString>("indexY");
        // Rows pair a peak value and bin with the expected peak and peak-index y ranges; with the
        // box unticked, the peak axis stays at 0..100.
        QTest::newRow("small peak, low bin") << true << 5.0 << 20 << "0..10"
                                             << "0..25";
        QTest::newRow("large peak, high bin") << true << 100.0 << 60 << "0..120"
                                              << "0..64";
        QTest::newRow("box unticked") << false << 100.0 << 60 << "0..100"
                                      << "0..64";
    }
    void history_axes_follow_the_data() {
        QFETCH(bool, autoScale);
        QFETCH(double, peak);
        QFETCH(int, peakBin);
        QFETCH(QString, peakY);
        QFETCH(QString, indexY);
        // Sixty-four bins, so peak bins 20 and 60 lie inside the frame.
        Window t(64, 1, 2);
        t.w.chk_autoScale_fftP->setChecked(autoScale);
        t.feed_and_tick(frame(64, 0.5, {{peakBin, peak}}));
        QCOMPARE(range(t.w.axY_peak), peakY);
        QCOMPARE(range(t.w.axY_peakIdx), indexY);
    }

    void peak_is_the_lowest_bin_of_the_largest_value() {
        Window t(16, 1, 2);
        // Bins 12 and 7 both hold the largest value, 9, and bin 7 wins as the lower; bin 3 holds
        // only 8.
        t.feed_and_tick(frame(16, 1, {{12, 9}, {7, 9}, {3, 8}}));
        QCOMPARE(t.w.peak_idx, std::optional<qint64>(7));
        QCOMPARE(t.w.lab_peakIdx->text(), QStringLiteral("Peak Index=7"));
        QCOMPARE(t.w.series_peakIdx->points(), (QList<QPointF>{{1, 7}}));
        QCOMPARE(t.w.series_peak->points(), (QList<QPointF>{{1, 9}}));
    }

    void history_window_data() {
        QTest::addColumn<int>("frames");
        QTest::addColumn<QString>("xRange");
        QTest::addColumn<double>("firstX");
        // With a history length of 100, 250 frames keep frames 151..250, and the x axis spans
        // 150..250.
        QTest::newRow("30 frames") << 30 << "0..30" << 1.0;
        QTest::newRow("100 frames") << 100 << "0..100" << 1.0;
        QTest::newRow("250 frames") << 250 << "150..250" << 151.0;
    }
    void history_window() {
        QFETCH(int, frames);
        QFETCH(QString, xRange);
        QFETCH(double, firstX);
        Window t;
        apply(t.w.lineE_length_fftP, "100");
        for (int i = 0; i < frames; ++i) {
            // Frame i has base i and a peak of 1000+i at bin i%8, so the last peak value is
            // 1000+frames-1.
            t.feed(frame(8, i, {{i % 8, 1000 + i}}));
            if (i % 3 == 0 || i == frames - 1) // several frames per tick now and then
                t.w._flush_pending();
        }
        QCOMPARE(range(t.w.axX_peak), xRange);
        QCOMPARE(range(t.w.axX_peakIdx), xRange);
        // Each series keeps at most the history length of 100 points.
        const int kept = std::min(frames, 100);
        for (auto* s : {t.w.series_peak, t.w.series_idx1, t.w.series_idx2, t.w.series_peakIdx}) {
            QCOMPARE(s->count(), kept);
            QCOMPARE(s->points().first().x(), firstX);
            QCOMPARE(s->points().last().x(), double(frames));
        }
        QCOMPARE(t.w.series_peak->points().last().y(), 1000.0 + frames - 1);
    }

    // After 120 frames, lowering the length to 50 trims nothing until the next frame is drawn;
    // frame 121 then keeps frames 72..121, on an axis of 71..121.
    void a_lower_history_length_applies_at_the_next_drawn_frame() {
        Window t;
        for (int i = 0; i < 120; ++i)
            t.feed_and_tick(frame(8, 1));
        apply(t.w.lineE_length_fftP, "50");
        QCOMPARE(t.w.series_idx1->count(), 120);
        t.w._flush_pending(); // no frame: no trim
        QCOMPARE(t.w.series_idx1->count(), 120);
        t.feed_and_tick(frame(8, 1));
        for (auto* s : {t.w.series_peak, t.w.series_idx1, t.w.series_idx2, t.w.series_peakIdx})
            QCOMPARE(s->count(), 50);
        QCOMPARE(range(t.w.axX_peak), QStringLiteral("71..121"));
    }

    // With a length of 10, a thousand undrawn frames queue at most 20 points; the tick draws the
    // last ten, numbered 991..1000, so undrawn frames still count.
    void queued_points_stay_bounded_without_ticks() {
        Window t;
        apply(t.w.lineE_length_fftP, "10");
        for (int i = 0; i < 1000; ++i)
            t.feed(frame(8, i));
        QVERIFY(t.w.pending_points() <= 20);
        t.w._flush_pending();
        QCOMPARE(xs(t.w.series_peakIdx), (QList<double>{991, 992, 993, 994, 995, 996, 997, 998, 999, 1000}));
    }

    void pause_and_resume() {
        Window t;
        LogCapture log;
        // This frame is waiting before the pause and is still drawn at the next tick.
        t.feed(frame(8, 1, {{2, 40}})); // pending before the pause: still drawn
        t.w.btn_startStop->click();
        QVERIFY(t.w.chart_paused());
        QCOMPARE(t.w.btn_startStop->text(), QStringLiteral("Start"));
        t.w._flush_pending();
        QCOMPARE(bars(t.w), frame(8, 1, {{2, 40}}));
        // Frames keep being assembled while paused, but they are neither counted by peak_sample()
        // nor drawn.
        for (int i = 0; i < 3; ++i)
            t.feed_and_tick(frame(8, 1, {{3, 90}}));
        QCOMPARE(t.w.peak_sample(), 1);
        QCOMPARE(t.w.series_peak->count(), 1);
        QCOMPARE(bars(t.w), frame(8, 1, {{2, 40}}));
        QCOMPARE(log.count("binTally: full FFT frame received", "info"), 4); // still assembled
        t.w.btn_startStop->click();
        QCOMPARE(t.w.btn_startStop->text(), QStringLiteral("Stop"));
        t.feed_and_tick(frame(8, 1, {{4, 70}}));
        // After resuming, the next frame gets x 2, so frames completed while paused take no
        // number.
        QCOMPARE(xs(t.w.series_peak), (QList<double>{1, 2}));
        QCOMPARE(log.texts("binTally", "info").filter("Chart update"),
                 (QStringList{"binTally: Chart update PAUSED", "binTally: Chart update RESUMED"}));
    }

    // A frame of 8 waits while the length drops to 4, which resets the bars to four zeros; the
    // tick draws the waiting 8 values, while the x axis follows the applied length as 0..3.
    void a_waiting_frame_keeps_its_own_length() {
        Window t;
        t.feed(frame(8, 3));
        apply(t.w.lineE_maxLength, "4");
        QCOMPARE(bars(t.w), Frame(4, 0.0));
        t.w._flush_pending();
        QCOMPARE(bars(t.w), Frame(8, 3.0));
        QCOMPARE(range(t.w.axX), QStringLiteral("0..3"));
    }

    // A focus bin that a lower length left outside the frame is skipped for
    // each such frame with one warning; the frame's other points go on, and
    // the frame never completes again on later pieces.
    void a_focus_bin_outside_the_frame_is_skipped() {
        // Focus bin 1 is 6, so once the length drops to 4 it lies outside the frame; applying the
        // length raises no message box.
        Window t(8, 6, 2);
        apply(t.w.lineE_maxLength, "4");
        QVERIFY(t.boxes.seen.isEmpty());
        LogCapture log;
        // Bins 0..3 complete a 4-bin frame whose focus bin 6 is missing.
        t.w.on_uart_line(piece(0, {1, 5, 3, 4}));
        const QStringList warning{"binTally: focus Index#1=6 outside the frame of 4 bins, skipped"};
        QCOMPARE(log.texts("binTally", "warning"), warning);
        // These two pieces mark only bins 3 and 0, so no frame completes and no warning is added.
        t.w.on_uart_line(piece(3, {7}));
        t.w.on_uart_line(piece(0, {2}));
        QCOMPARE(t.w.peak_sample(), 1);
        QCOMPARE(log.texts("binTally", "warning"), warning);
        t.w._flush_pending();
        // No point for focus bin 6; focus bin 2 holds 3, and the peak is 5 at bin 1.
        QCOMPARE(t.w.series_idx1->count(), 0);
        QCOMPARE(t.w.series_idx2->points(), (QList<QPointF>{{1, 3}}));
        QCOMPARE(t.w.series_peak->points(), (QList<QPointF>{{1, 5}}));
        QCOMPARE(t.w.series_peakIdx->points(), (QList<QPointF>{{1, 1}}));

        // A typed length not yet applied lets an index past the frame in.
        t.w.lineE_maxLength->setText("1024");
        // The typed length of 1024 is not applied, so 500 is accepted while the frame is still 4
        // bins.
        apply(t.w.lineE_idx2, "500");
        log.clear();
        // Bins 3 and 0 are still marked from before, so bins 1..3 complete the second frame, this
        // time with both focus bins outside.
        t.w.on_uart_line(piece(1, {1, 1, 1}));
        QCOMPARE(log.texts("binTally", "warning"),
                 QStringList{"binTally: focus Index#1=6, Index#2=500 outside the frame of 4 bins, skipped"});
        QCOMPARE(t.w.peak_sample(), 2);
        apply(t.w.lineE_idx1, "3");
        apply(t.w.lineE_idx2, "0");
        log.clear();
        // With focus bins 3 and 0, both inside, a whole frame completes without warnings.
        t.w.on_uart_line(piece(0, {4, 3, 2, 1}));
        QCOMPARE(log.texts("binTally", "warning"), QStringList{});
        t.w._flush_pending();
        QCOMPARE(t.w.series_idx1->points(), (QList<QPointF>{{3, 1}}));
        // Frame 2 left no point for focus bin 2, so the third frame's points sit at x 3.
        QCOMPARE(t.w.series_idx2->points(), (QList<QPointF>{{1, 3}, {3, 4}}));
    }

    void a_focus_bin_without_a_value_is_skipped() {
        // The form's text for the second focus field is not a number, so the window starts with
        // that focus bin unset.
        EditedForm form({{"lineE_idx2", "two"}});
        QVERIFY(form.ok);
        Boxes boxes;
        BinTally w;
        QVERIFY(!w.focusIdx2);
        apply(w.lineE_maxLength, "4");
        apply(w.lineE_idx1, "1");
        LogCapture log;
        w.on_uart_line(piece(0, {1, 2, 3, 4}));
        QCOMPARE(log.texts("binTally", "warning"),
                 QStringList{"binTally: focus Index#2=unset outside the frame of 4 bins, skipped"});
        QCOMPARE(w.peak_sample(), 1);
    }

    // The bars are rewritten in a batch when their count stays; the drawn
    // bars must still follow the new values.
    void drawn_bars_follow_the_values() {
        Window t;
        // With auto scaling off, the top stays fixed, so each bar's height as a percentage of the
        // plot area equals its value.
        t.w.chk_autoScale->setChecked(false);
        t.w.show();
        QVERIFY(QTest::qWaitForWindowExposed(t.w.ui));
        // The bars are the rect items that share one parent, the bar
        // chart's item; the chart's other rects stand alone.
        auto heights = [&] {
            // Rect items are grouped by parent; the largest group is taken as the bars.
            QMap<QGraphicsItem*, QList<QGraphicsRectItem*>> byParent;
            for (QGraphicsItem* it : t.w.view->scene()->items())
                if (auto* r = qgraphicsitem_cast<QGraphicsRectItem*>(it))
                    byParent[r->parentItem()] << r;
            QList<QGraphicsRectItem*> items;
            for (const auto& group : byParent)
                if (group.size() > items.size())
                    items = group;
            // The bars are ordered left to right by their centres so the heights line up with the
            // bins.
            std::sort(items.begin(), items.end(),
                      [](auto* a, auto* b) { return a->rect().center().x() < b->rect().center().x(); });
            QList<double> h;
            for (auto* r : items)
                h << std::round(r->rect().height() * 100.0 / t.w.view->chart()->plotArea().height());
            return h;
        };
        t.feed_and_tick({10, 20, 30, 40, 50, 60, 70, 80});
        QApplication::processEvents();
        QCOMPARE(heights(), (QList<double>{10, 20, 30, 40, 50, 60, 70, 80}));
        // The same count of bars with reversed values; the drawn heights must follow the new
        // values.
        t.feed_and_tick({80, 70, 60, 50, 40, 30, 20, 10});
        QApplication::processEvents();
        QCOMPARE(heights(), (QList<double>{80, 70, 60, 50, 40, 30, 20, 10}));
    }
};

QTEST_MAIN(TestBinTallyFlush)
#include "test_bintally_flush.moc"
