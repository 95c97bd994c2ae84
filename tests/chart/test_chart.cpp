// PNG charts: size and dpi of each kind drawn in a job thread, landmark
// pixels (axis line, series colours, inverted X, gaps, the last fixed tick,
// each subplot's Y label), series order, the description's refusals, the CJK
// font and whole-or-nothing saves.
#include "libs/zazarude/chart.h"
#include "libs/zazarude/chartRender.h"
#include "tests/chart/readonly_dir.h"
#include "tests/support/time_scale.h"

#include <QFile>
#include <QFontDatabase>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <cmath>
#include <limits>
#include <utility>

using namespace zazarude::chart;

namespace {

const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// A scatter of fixed axes 0..10 on both sides, big opaque markers.
Description fixed_axes() {
    // Each tick triple reads as step, first and last value: keep_ratio takes {1, -12, 12} as 24
    // units across, and last_fixed_tick expects the third value as the axis's last major tick.
    Description d;
    d.set("xtick", {1, 0, 10});
    d.set("ytick", {1, 0, 10});
    return d;
}

// toPoint rounds to the nearest whole pixel, so a point computed by to_pixel samples the pixel it
// falls in or the one next to it.
QColor at(const QImage& img, QPointF p) {
    return img.pixelColor(p.toPoint());
}

// Compares red, green and blue only, each within tol; alpha is ignored. Tolerance 3 allows for
// small rounding in a drawn fill, and callers raise it to 30 where grid lines or antialiasing may
// tint the background.
bool near(const QColor& a, const QColor& b, int tol = 3) {
    return std::abs(a.red() - b.red()) <= tol && std::abs(a.green() - b.green()) <= tol &&
           std::abs(a.blue() - b.blue()) <= tol;
}

// Gives the colour as #rrggbb text, for failure messages of the pixel checks.
QString describe(const QColor& c) {
    return c.name();
}

// A line of about two pixels may lie across two rows: one of the pixels
// above, at or below p has the colour.
bool line_at(const QImage& img, QPointF p, const QColor& c) {
    // Three rows, dy = -1, 0 and 1, cover a line whose centre falls between two rows; tolerance 12
    // allows for antialiased edges.
    for (int dy = -1; dy <= 1; ++dy)
        if (near(at(img, p + QPointF(0, dy)), c, 12))
            return true;
    return false;
}

// Dark pixels within r.
int ink(const QImage& img, const QRectF& r) {
    int n = 0;
    // toRect rounds the float rectangle to whole pixels, and the loops include bottom and right,
    // so every pixel of the rounded rectangle is counted once.
    const QRect px = r.toRect();
    for (int y = px.top(); y <= px.bottom(); ++y)
        for (int x = px.left(); x <= px.right(); ++x)
            n += qGray(img.pixel(x, y)) < 128;
    return n;
}

// Runs `fn` in a thread of its own, as an analyzer step does; rethrows its failure.
template <typename Fn> void in_job_thread(Fn fn) {
    std::exception_ptr failure;
    // The lambda catches by reference into failure, because an exception that left the thread
    // function would end the process; the test thread rethrows it, where QTest reports it as this
    // test's failure.
    QThread* t = QThread::create([&] {
        try {
            fn();
        } catch (...) {
            failure = std::current_exception();
        }
    });
    t->start();
    // QVERIFY returns from this function on timeout, so the rethrow below is reached only after
    // the thread has finished.
    QVERIFY(t->wait(testsupport::scaled_ms(60000)));
    delete t;
    if (failure)
        std::rethrow_exception(failure);
}

QImage text_image(const QFont& font, const QString& text) {
    // RGB32 has no alpha channel, so two images drawn with different fonts compare equal only when
    // every drawn pixel matches.
    QImage img(200, 80, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QRect(0, 0, 200, 80), Qt::AlignCenter, text);
    return img;
}

} // namespace

class TestChart : public QObject {
    Q_OBJECT
private slots:
    void size_and_dpi_of_each_kind_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QSizeF>("figsize");
        QTest::addColumn<double>("dpi");
        QTest::addColumn<QSize>("pixels");
        // Pixels are inches times dpi: 12 x 200 = 2400 and 6 x 200 = 1200; the 72 dpi row gives 10
        // x 72 = 720 by 6 x 72 = 432.
        QTest::newRow("stacked 12x6 at 200") << 0 << QSizeF(12, 6) << 200.0 << QSize(2400, 1200);
        QTest::newRow("scatter 8x6 at 200") << 1 << QSizeF(8, 6) << 200.0 << QSize(1600, 1200);
        QTest::newRow("scatter 8x6 at 400") << 1 << QSizeF(8, 6) << 400.0 << QSize(3200, 2400);
        QTest::newRow("lines 10x6 at 200") << 2 << QSizeF(10, 6) << 200.0 << QSize(2000, 1200);
        QTest::newRow("lines 10x6 at 72") << 2 << QSizeF(10, 6) << 72.0 << QSize(720, 432);
    }
    void size_and_dpi_of_each_kind() {
        QFETCH(int, kind);
        QFETCH(QSizeF, figsize);
        QFETCH(double, dpi);
        QFETCH(QSize, pixels);
        Description d;
        d.set_series(QStringLiteral("a"), {0, 1, 2}, {3, 1, 2});
        d.set_series(QStringLiteral("b"), {0, 1, 2}, {1, 2, 3});
        d.set("title", "kind");
        QTemporaryDir dir;
        QString written;
        in_job_thread([&] {
            // Kind 0 stacks the two series into 2 subplots, kind 1 scatters them and kind 2 draws
            // them as lines; the figure is built and saved inside the job thread, away from the
            // GUI thread.
            const Figure fig = kind == 0   ? plot_nx1_subplots(d, 2, figsize)
                               : kind == 1 ? plot_scatter(d, figsize)
                                           : plot_plotMultiSeries(d, figsize);
            written = save_fig(fig, dir.filePath(QStringLiteral("chart")), dpi);
        });
        // The name was given without an extension, so save_fig is expected to add ".png" and
        // return the path it wrote.
        QCOMPARE(written, dir.filePath(QStringLiteral("chart.png")));
        QImage img;
        QVERIFY(img.load(written, "png"));
        QCOMPARE(img.size(), pixels);
        // PNG stores resolution in dots per metre: 200 dpi / 0.0254 = 7874.0 gives 7874, and 72
        // dpi gives 2834.6, rounded to 2835.
        QCOMPARE(img.dotsPerMeterX(), int(std::lround(dpi / 0.0254)));
        QCOMPARE(img.dotsPerMeterY(), int(std::lround(dpi / 0.0254)));
    }

    void png_names_data() {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("written");
        QTest::newRow("no extension") << "out/Result_Lab_1200_SNR"
                                      << "out/Result_Lab_1200_SNR.png";
        QTest::newRow("png") << "out/a.png"
                             << "out/a.png";
        QTest::newRow("PNG in capitals") << "out/a.PNG"
                                         << "out/a.PNG";
        // Dots and brackets inside a name are not an extension, so ".png" is still added.
        QTest::newRow("dots in the name") << "out/-30-roomA-ap0 [0.5:2]"
                                          << "out/-30-roomA-ap0 [0.5:2].png";
        // Only ".png", in any letter case, counts as the extension; any other ending stays part of
        // the name and gets ".png" after it.
        QTest::newRow("other extension kept") << "out/a.jpg"
                                              << "out/a.jpg.png";
        QTest::newRow("png inside the name") << "out/a.png.old"
                                             << "out/a.png.old.png";
    }
    void png_names() {
        QFETCH(QString, given);
        QFETCH(QString, written);
        QCOMPARE(png_path(given), written);
    }

    void landmarks_of_a_scatter() {
        Description d = fixed_axes();
        d.set_series(QStringLiteral("first"), {2}, {3});
        d.set_series(QStringLiteral("second"), {8}, {7});
        d.set("size", {400, 400});
        const Figure fig = plot_scatter(d, {8, 6});
        // Rendering and panel geometry use the same dpi, 100, so the pixel positions from to_pixel
        // match the rendered image, which is 800 by 600 pixels.
        const QImage img = fig.render(100);
        const auto panels = fig.panels(100);
        QCOMPARE(panels.size(), size_t(1));
        const auto& pan = panels[0];
        QCOMPARE(pan.x_lo, 0.0);
        QCOMPARE(pan.x_hi, 10.0);
        QVERIFY2(near(at(img, pan.to_pixel(2, 3)), series_colour(0)),
                 qPrintable(describe(at(img, pan.to_pixel(2, 3)))));
        QVERIFY(near(at(img, pan.to_pixel(8, 7)), series_colour(1)));
        // The middle of the axes holds no marker; tolerance 30 lets a grid line passing there
        // still count as white.
        QVERIFY(near(at(img, pan.to_pixel(5, 5)), Qt::white, 30)); // nothing there but the grid
        // Round markers: a 400 pt² marker at 100 dpi is 20 pt across, r px in
        // radius. Inside the circle it has the series colour; at the corners
        // of its box, outside the circle but within the marker's reach, the
        // background shows.
        const double r = std::sqrt(400.0) * 100 / 72 / 2;
        const std::pair<QPointF, QColor> markers[] = {{pan.to_pixel(2, 3), series_colour(0)},
                                                      {pan.to_pixel(8, 7), series_colour(1)}};
        for (const auto& [c, colour] : markers) {
            for (const QPointF& dir : {QPointF(1, 1), QPointF(1, -1), QPointF(-1, 1), QPointF(-1, -1)}) {
                const QPointF corner = c + 0.8 * r * dir;
                QVERIFY2(near(at(img, corner), Qt::white, 30), qPrintable(describe(at(img, corner))));
                const QPointF inside = c + 0.5 * r * dir;
                QVERIFY2(near(at(img, inside), colour), qPrintable(describe(at(img, inside))));
            }
        }
        // The axis frame: left and bottom lines.
        QCOMPARE(at(img, QPointF(pan.area.left(), pan.area.center().y())), QColor(Qt::black));
        QCOMPARE(at(img, QPointF(pan.area.center().x(), pan.area.bottom())), QColor(Qt::black));
    }

    void inverted_x_data() {
        QTest::addColumn<bool>("as_text");
        // Both the text "True" and the boolean true must invert the X axis.
        QTest::newRow("text True") << true;
        QTest::newRow("boolean true") << false;
    }
    void inverted_x() {
        QFETCH(bool, as_text);
        Description d = fixed_axes();
        d.set_series(QStringLiteral("p"), {2}, {5});
        d.set("size", {400});
        if (as_text)
            d.set("x-invert", "True");
        else
            d.set("x-invert", true);
        const Figure fig = plot_scatter(d, {8, 6});
        const QImage img = fig.render(100);
        const auto pan = fig.panels(100)[0];
        // x_inverted is what the panel reports; the pixel checks below confirm the drawing follows
        // it.
        QVERIFY(pan.x_inverted);
        const QPointF p = pan.to_pixel(2, 5);
        // On a 0..10 axis drawn right to left, x = 2 sits at 80 % of the width from the left edge.
        QVERIFY(p.x() > pan.area.center().x()); // x = 2 lies right of the middle
        QVERIFY(near(at(img, p), series_colour(0)));
        // The mirror point about the centre is where x = 2 would lie without inversion, and where
        // x = 8 lies when inverted; nothing is drawn there.
        const QPointF mirror(2 * pan.area.center().x() - p.x(), p.y());
        QVERIFY(near(at(img, mirror), Qt::white, 30));
    }

    void not_inverted_by_other_values() {
        // None of these texts inverts the axis, and neither does boolean false below.
        for (const char* v : {"False", "", "yes"}) {
            Description d;
            d.set("x-invert", v);
            // panels(50) uses the default figure size; dpi 50 keeps the work small, since only the
            // flag is checked.
            QVERIFY(!plot_scatter(d).panels(50)[0].x_inverted);
        }
        Description d;
        d.set("x-invert", false);
        QVERIFY(!plot_scatter(d).panels(50)[0].x_inverted);
    }

    // The colours follow insertion order, not name order; setting a series
    // again keeps its place.
    void series_keep_insertion_order() {
        Description d = fixed_axes();
        d.set_series(QStringLiteral("zeta"), {1}, {1});
        d.set_series(QStringLiteral("beta"), {5}, {5});
        d.set_series(QStringLiteral("mid"), {9}, {9});
        // Setting "zeta" again replaces its points and keeps its first position, so it still takes
        // colour 0.
        d.set_series(QStringLiteral("zeta"), {1}, {2}); // replaced in place
        d.set("size", {300, 300, 300});
        QStringList names;
        for (const auto& s : d.series())
            names << s.name;
        QCOMPARE(names, (QStringList{"zeta", "beta", "mid"}));
        const Figure fig = plot_scatter(d, {8, 6});
        const QImage img = fig.render(100);
        const auto pan = fig.panels(100)[0];
        QVERIFY(near(at(img, pan.to_pixel(1, 2)), series_colour(0)));
        QVERIFY(near(at(img, pan.to_pixel(5, 5)), series_colour(1)));
        QVERIFY(near(at(img, pan.to_pixel(9, 9)), series_colour(2)));
        // The old zeta point at (1, 1) must be gone, not drawn beside the new one at (1, 2).
        QVERIFY(near(at(img, pan.to_pixel(1, 1)), Qt::white, 30)); // the replaced values are gone
    }

    // Series go to subplots by the counts; entries beyond the subplots are
    // ignored; each subplot has its own Y ticks and colour cycle.
    void stacked_subplots() {
        Description d;
        d.set_series(QStringLiteral("top"), {5, 5, 5, 5, 5});
        d.set_series(QStringLiteral("low1"), {50, 50, 50, 50, 50});
        d.set_series(QStringLiteral("low2"), {-50, -50, -50, -50, -50});
        d.set_series(QStringLiteral("unused"), {0, 0, 0, 0, 0});
        // With 2 subplots, the counts 1 and 2 send "top" to the first subplot and "low1" and
        // "low2" to the second; the third count and the fourth series lie beyond the subplots.
        d.set("series_per_subplot", {1, 2, 1});
        d.set("style", {"o", "o", "o", "o"});
        d.set("size", {200, 200, 200, 200});
        d.set("ylabel", QStringList{"Distance", "Angle", "Power_r"});
        // A {0, 0, 0} triple leaves that subplot's Y axis automatic, as the check on panels[0]
        // shows; the second subplot gets fixed ticks from -60 to 60; the third triple has no
        // subplot.
        d.set("ytick", {{0, 0, 0}, {10, -60, 60}, {1, 0, 2}});
        d.set("xtick", {1, 0, 4});
        const Figure fig = plot_nx1_subplots(d, 2);
        const auto panels = fig.panels(100);
        QCOMPARE(panels.size(), size_t(2));
        // Pixel Y grows downward, so the first subplot lies fully above the second.
        QVERIFY(panels[0].area.bottom() < panels[1].area.top());
        QCOMPARE(panels[1].y_lo, -60.0);
        QCOMPARE(panels[1].y_hi, 60.0);
        QVERIFY(panels[0].y_lo < 5 && panels[0].y_hi > 5 && panels[0].y_hi < 10); // automatic around 5
        const QImage img = fig.render(100);
        QVERIFY(near(at(img, panels[0].to_pixel(2, 5)), series_colour(0)));
        // The colour cycle starts again in each subplot: "low1", the first series of subplot 1,
        // takes colour 0 like "top".
        QVERIFY(near(at(img, panels[1].to_pixel(2, 50)), series_colour(0)));
        QVERIFY(near(at(img, panels[1].to_pixel(2, -50)), series_colour(1)));
        QVERIFY(near(at(img, panels[1].to_pixel(2, 0)), Qt::white, 30)); // "unused" is not drawn
    }

    void stacked_without_counts_one_series_each() {
        Description d;
        d.set_series(QStringLiteral("a"), {1, 2});
        d.set_series(QStringLiteral("b"), {100, 200});
        d.set_series(QStringLiteral("c"), {1000, 2000});
        const auto panels = plot_nx1_subplots(d, 2).panels(50);
        // Subplot 0 holds "a" alone, whose values 1 and 2 keep its automatic top below 3.
        QVERIFY(panels[0].y_hi < 3);
        // The second panel's range reaches from below b's 100 to above c's 2000, so both "b" and
        // "c" are drawn there once the subplots run out.
        QVERIFY(panels[1].y_lo < 100 && panels[1].y_hi > 2000);
    }

    // Points that are not finite are skipped; a line breaks around them.
    void non_finite_points() {
        Description d;
        // The NaN at x = 2 must break the line: a segment is drawn on each side, but nothing joins
        // x = 1 to x = 3 across the gap.
        d.set_series(QStringLiteral("trace"), {0, 1, 2, 3, 4}, {1, 1, kNan, 1, 1});
        // Each point of "wild" has a non-finite X or Y, so it contributes no marker.
        d.set_series(QStringLiteral("wild"), {kInf, 2, kNan}, {3, kNan, 4});
        d.set("style", {"-", "o"});
        d.set("xtick", {1, 0, 4});
        d.set("ytick", {1, 0, 2});
        const Figure fig = plot_plotMultiSeries(d);
        const QImage img = fig.render(100);
        const auto pan = fig.panels(100)[0];
        QVERIFY(line_at(img, pan.to_pixel(0.5, 1), series_colour(0)));
        QVERIFY(line_at(img, pan.to_pixel(3.5, 1), series_colour(0)));
        // Had the line been joined across the NaN, this pixel on y = 1 would carry the series
        // colour.
        QVERIFY(near(at(img, pan.to_pixel(2, 1)), Qt::white, 30));
        // Automatic axes ignore values that are not finite.
        Description e;
        // Only (1, 5) and (2, 6) are finite, so the automatic X range is built from 1 and 2 alone,
        // with some margin, and stays under 3.
        e.set_series(QStringLiteral("w"), {kInf, 1, 2, -kInf}, {0, 5, 6, kNan});
        const auto auto_pan = plot_scatter(e).panels(50)[0];
        QVERIFY(std::isfinite(auto_pan.x_lo) && std::isfinite(auto_pan.x_hi));
        QVERIFY(auto_pan.x_lo < 1 && auto_pan.x_hi > 2 && auto_pan.x_hi < 3);
    }

    // Sizes and alphas out of reason draw, within bounds.
    void unreasonable_styles() {
        Description d = fixed_axes();
        d.set_series(QStringLiteral("big"), {5}, {5});
        d.set_series(QStringLiteral("odd"), {1}, {1});
        // Sizes 1e12 and NaN and alphas -3 and NaN are not refused; the figure must still render.
        d.set("size", {1e12, kNan});
        d.set("alpha", {-3, kNan});
        d.set("style", {"x", "o"});
        const Figure fig = plot_scatter(d);
        const QImage img = fig.render(100);
        QVERIFY(!img.isNull());
        // The "odd" series, with NaN alpha, must show its colour at full strength at (1, 1), so
        // the huge marker of "big" does not cover that point with another colour.
        QVERIFY(near(at(img, fig.panels(100)[0].to_pixel(1, 1)), series_colour(1))); // NaN alpha: opaque
    }

    void empty_series_and_empty_charts() {
        Description d;
        d.set_series(QStringLiteral("none"), {}, {});
        // A series given only Y values with an empty list is just as empty as one with empty X and
        // Y.
        d.set_series(QStringLiteral("none2"), {});
        d.set("alpha", {0.8, 0.8});
        for (const Figure& fig :
             {plot_scatter(d), plot_plotMultiSeries(d), plot_nx1_subplots(d, 3), plot_scatter(Description())}) {
            const QImage img = fig.render(50);
            QVERIFY(!img.isNull());
        }
    }

    void refusals_data() {
        QTest::addColumn<int>("what");
        QTest::addColumn<QString>("words");
        QTest::newRow("x longer than y") << 0 << "\"Ant1\": 3 X values but 2 Y values";
        // The %1 and %2 in the name must appear verbatim in the message, not taken as placeholders
        // to fill.
        QTest::newRow("x longer than y, markers in the name") << 8 << "\"Ant%1%2\": 3 X values but 2 Y values";
        QTest::newRow("no subplot") << 1 << "at least 1 subplot";
        QTest::newRow("dpi 0") << 2 << "dpi";
        QTest::newRow("dpi nan") << 3 << "dpi";
        // 800 by 600 inches at 400 dpi would be 320000 by 240000 pixels.
        QTest::newRow("huge") << 4 << "cannot be drawn";
        // 400 by 0.5 inches at 200 dpi is 80000 by 100 pixels: small in area, but one side alone
        // is too long.
        QTest::newRow("one side too long") << 7 << "cannot be drawn";
        QTest::newRow("style key as series") << 5 << "\"title\" is a style key";
        QTest::newRow("unknown style key") << 6 << "\"colour\" is no style key";
    }
    void refusals() {
        QFETCH(int, what);
        QFETCH(QString, words);
        try {
            Description d;
            switch (what) {
            case 0:
            case 8:
                // Three X values against two Y values are refused when the chart is built, not
                // when the series is set.
                d.set_series(what == 8 ? QStringLiteral("Ant%1%2") : QStringLiteral("Ant1"), {-30, 0, 30}, {1, 2});
                plot_plotMultiSeries(d);
                break;
            case 1:
                plot_nx1_subplots(d, 0);
                break;
            case 2:
                plot_scatter(d).render(0);
                break;
            case 3:
                plot_scatter(d).render(kNan);
                break;
            case 4:
                plot_scatter(d, {800, 600}).render(400);
                break;
            case 5:
                d.set_series(QStringLiteral("title"), {1});
                // Cases 5 and 6 are refused by the Description itself, before any chart is built.
                break;
            case 6:
                d.set(QStringLiteral("colour"), "red");
                break;
            case 7:
                plot_scatter(d, {400, 0.5}).render(200);
                break;
            }
            // Reached only when nothing threw; any exception other than std::invalid_argument
            // leaves the test, and QTest reports it as a failure.
            QFAIL("no error");
        } catch (const std::invalid_argument& e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(words), e.what());
        }
    }

    // "keep" draws both axes at one scale: 24 m across, 21 m up.
    void keep_ratio() {
        Description d;
        d.set("xtick", {1, -12, 12});
        d.set("ytick", {1, 0, 21});
        d.set("ratio", "keep");
        const auto keep = plot_scatter(d, {8, 6}).panels(100)[0].area;
        // Worked: X spans -12 to 12, that is 24 units, and Y spans 0 to 21, so with one scale the
        // area's width over height is 24/21, about 1.143.
        QVERIFY(std::abs(keep.width() / keep.height() - 24.0 / 21.0) < 0.01);
        d.set("ratio", "nonkeep");
        const auto free = plot_scatter(d, {8, 6}).panels(100)[0].area;
        // Without "keep" the area fills the figure's width, more than 50 pixels wider at 100 dpi.
        QVERIFY(free.width() > keep.width() + 50);
    }

    void minor_ticks() {
        Description d;
        d.set("xtick", {10, -80, 80});
        d.set("ytick", {1, 0, 21});
        const auto without = plot_scatter(d, {8, 6});
        d.set("ytick_minor", 0.2);
        const auto with = plot_scatter(d, {8, 6});
        const auto pan = with.panels(200)[0];
        // The sample sits 2 pixels left of the axis at y = 0.2, where no major tick lies with step
        // 1, so only a minor tick can darken it.
        const QPointF mark(pan.area.left() - 2, pan.to_pixel(-80, 0.2).y());
        QCOMPARE(at(with.render(200), mark), QColor(Qt::black));
        // Tolerance 0: without minor ticks this pixel is pure white.
        QVERIFY(near(at(without.render(200), mark), Qt::white, 0));
    }

    // Fixed ticks run to the end of their axis: the last tick is marked and
    // labelled, as the analyzers' charts need it.
    void last_fixed_tick_data() {
        QTest::addColumn<int>("kind"); // 0: three stacked subplots, ticks on the middle one; 1: scatter; 2: lines
        QTest::addColumn<bool>("on_x");
        QTest::addColumn<bool>("inverted");
        QTest::addColumn<QList<double>>("ticks");
        QTest::addColumn<QString>("last");
        QTest::newRow("SNR, peak and noise: Degree to 90, inverted")
            << 2 << true << true << QList<double>{10, -90, 90} << "90";
        QTest::newRow("field of view: X to 12, inverted") << 1 << true << true << QList<double>{1, -12, 12} << "12";
        QTest::newRow("field of view: Z to 21") << 1 << false << false << QList<double>{1, 0, 21} << "21";
        QTest::newRow("distance/angle: Angle subplot to 60")
            << 0 << false << false << QList<double>{10, -60, 60} << "60";
    }
    void last_fixed_tick() {
        QFETCH(int, kind);
        QFETCH(bool, on_x);
        QFETCH(bool, inverted);
        QFETCH(QList<double>, ticks);
        QFETCH(QString, last);
        const std::vector<double> triple(ticks.begin(), ticks.end());
        // The axis alone must end its major ticks at the triple's third value and label that tick
        // with the expected text, before any drawing is checked.
        const ChartAxis axis(0, 0, false, triple);
        QCOMPARE(axis.major().back(), triple[2]);
        QCOMPARE(axis.label(axis.major().back()), last);

        Description d;
        d.set_series(QStringLiteral("a"), {0, 1, 2}, {3, 1, 2});
        d.set_series(QStringLiteral("b"), {0, 1, 2}, {1, 2, 3});
        d.set_series(QStringLiteral("c"), {0, 1, 2}, {1, 2, 3});
        if (on_x)
            d.set("xtick", triple);
        else if (kind == 0)
            d.set("ytick", {{0, 0, 0}, triple, {0, 0, 0}});
        else
            d.set("ytick", triple);
        if (inverted)
            d.set("x-invert", "True");
        const Figure fig = kind == 0 ? plot_nx1_subplots(d, 3) : kind == 1 ? plot_scatter(d) : plot_plotMultiSeries(d);
        // s converts points to pixels: 200 / 72 is about 2.78 pixels per point.
        const double dpi = 200, s = dpi / 72; // pixels per point
        const QImage img = fig.render(dpi);
        // For stacked charts the fixed ticks are on subplot 1, the middle one.
        const auto pan = fig.panels(dpi)[kind == 0 ? 1 : 0];
        const QRectF a = pan.area;
        QRectF mark, text;
        if (on_x) {
            // Rounded so the tick's pixel can match the area's edge exactly; inverted, the highest
            // X value lies at the left edge.
            const double x = std::round(pan.to_pixel(triple[2], pan.y_lo).x());
            QCOMPARE(x, inverted ? a.left() : a.right());
            // The mark is sampled 2 pt below the bottom edge, where the tick stroke lies outside
            // the plot; the label box starts 8 pt below, 6 pt wide and 8 pt tall around the tick.
            mark = QRectF(x, a.bottom() + 2 * s, 1, 1);
            text = QRectF(x - 3 * s, a.bottom() + 8 * s, 6 * s, 8 * s);
        } else {
            const double y = std::round(pan.to_pixel(pan.x_lo, triple[2]).y());
            QCOMPARE(y, a.top());
            // On the Y axis the mark is 2 pt left of the frame, and the label box spans 14 pt to 8
            // pt left of it, 4 pt tall around the tick.
            mark = QRectF(a.left() - 2 * s, y, 1, 1);
            text = QRectF(a.left() - 14 * s, y - 2 * s, 6 * s, 4 * s);
        }
        QCOMPARE(at(img, mark.topLeft()), QColor(Qt::black));
        // More than 10 dark pixels in the box counts as a label drawn there.
        QVERIFY2(ink(img, text) > 10, "no label at the last tick");
    }

    // Each stacked subplot carries its own Y label: the strip left of a
    // subplot is drawn as when every label is that subplot's.
    void each_subplot_has_its_own_label_data() {
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("distance/angle") << QStringList{"Distance", "Angle", "Power_r"};
        QTest::newRow("base file") << QStringList{"Distance", "Angle"};
        QTest::newRow("angle comparison") << QStringList{"raw angle0", "clst angle0"};
    }
    void each_subplot_has_its_own_label() {
        QFETCH(QStringList, labels);
        const int rows = int(labels.size());
        const auto chart = [&](const QStringList& ylabel) {
            Description d;
            for (int r = 0; r < rows; ++r)
                d.set_series(QStringLiteral("s%1").arg(r), {1, 2, 3});
            d.set("ylabel", ylabel);
            return plot_nx1_subplots(d, rows);
        };
        // A chart whose every subplot carries the same label, the reference for one strip.
        const auto all = [&](const QString& one) { return chart(QStringList(rows, one)); };
        const Figure fig = chart(labels);
        const QImage img = fig.render(100);
        const auto panels = fig.panels(100);
        for (int r = 0; r < rows; ++r) {
            const QRectF a = panels[size_t(r)].area;
            // The strip runs from the image's left edge to 2 pixels short of the subplot's area,
            // the full height of that subplot, where its Y label lies.
            const QRect strip(0, int(a.top()), int(a.left()) - 2, int(a.height()));
            const QImage own = all(labels[r]).render(100).copy(strip);
            // The neighbouring label must draw differently in the strip, or the equality check
            // below could not tell labels apart; with 2 labels, r = 1 compares with label 0.
            QVERIFY(own != all(labels[(r + 1) % rows]).render(100).copy(strip)); // the label shows in the strip
            // The strip of the mixed chart must match, pixel for pixel, the chart where all labels
            // are this subplot's own.
            QVERIFY2(img.copy(strip) == own,
                     qPrintable(QStringLiteral("subplot %1 is not labelled %2").arg(QString::number(r), labels[r])));
        }
    }

    // Chinese titles are drawn from the CJK face.
    void chinese_text_uses_cjk_font() {
        // The test needs this face installed and fails, rather than skips, where it is absent.
        QVERIFY(QFontDatabase::families().contains(QStringLiteral("WenQuanYi Micro Hei")));
        const QString text = QStringLiteral("距離區間");
        QFont cjk(QStringLiteral("WenQuanYi Micro Hei"));
        cjk.setPixelSize(40);
        const QImage ours = text_image(chart_font(40), text);
        // chart_font(40) must draw the text exactly as the CJK face at 40 pixels does.
        QCOMPARE(ours, text_image(cjk, text));
        // The text must draw something, so the equality above is not between two blank images.
        QVERIFY(ours != text_image(cjk, QString()));
        // And a whole chart with such a title draws it.
        Description d;
        d.set("title", "ap0 在索引 all 區間內無可用資料");
        const Figure fig = plot_scatter(d);
        const QImage img = fig.render(100);
        const QRectF area = fig.panels(100)[0].area;
        int dark = 0;
        // Dark pixels are counted above the plot area, 4 pixels clear of its top, across its
        // width, where the title is drawn; more than 100 means it shows.
        for (int y = 0; y < int(area.top()) - 4; ++y)
            for (int x = int(area.left()); x < int(area.right()); ++x)
                dark += qGray(img.pixel(x, y)) < 128;
        QVERIFY(dark > 100);
    }

    void failed_save_keeps_old_file() {
        QTemporaryDir dir;
        Description d;
        d.set_series(QStringLiteral("a"), {1, 2}, {1, 2});
        // The first save at 50 dpi creates c.png; its bytes are kept to compare after the failed
        // save.
        const QString path = save_fig(plot_scatter(d), dir.filePath(QStringLiteral("c")), 50);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray before = f.readAll();
        f.close();
        {
            charttest::ReadOnlyDir lock(dir.path());
            if (lock.writable())
                QSKIP("cannot make a folder unwritable here");
            // A 12 by 6 inch chart at 200 dpi is a different, bigger file; writing it into the
            // locked folder must throw std::runtime_error.
            QVERIFY_THROWS_EXCEPTION(std::runtime_error, save_fig(plot_scatter(d, {12, 6}), path, 200));
        }
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        // Only c.png remains: the failed save left no partial or temporary file beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"c.png"});
    }

    // Several job threads drawing at once.
    void concurrent_jobs() {
        QTemporaryDir dir;
        std::vector<QThread*> threads;
        std::atomic<int> done{0};
        for (int t = 0; t < 4; ++t)
            threads.push_back(QThread::create([&, t] {
                Description d;
                d.set("title", "並行");
                // 2000 points per thread make each drawing long enough for the four jobs to
                // overlap.
                std::vector<double> y(2000);
                for (size_t i = 0; i < y.size(); ++i)
                    y[i] = std::sin(double(i) / 50 + t);
                d.set_series(QStringLiteral("s"), y);
                save_fig(plot_nx1_subplots(d, 1), dir.filePath(QStringLiteral("t%1").arg(t)), 100);
                // done counts the bodies that finished without throwing; an exception in a body
                // would leave it short of 4.
                ++done;
            }));
        for (auto* t : threads)
            t->start();
        for (auto* t : threads) {
            QVERIFY(t->wait(testsupport::scaled_ms(60000)));
            delete t;
        }
        QCOMPARE(done.load(), 4);
        for (int t = 0; t < 4; ++t)
            QCOMPARE(QImage(dir.filePath(QStringLiteral("t%1.png").arg(t))).size(), QSize(1200, 600));
    }
};

// QTEST_MAIN gives the chart tests a GUI application object, which the font database and text
// drawing with QPainter need.
QTEST_MAIN(TestChart)
#include "test_chart.moc"
