// Chart drawing and saving: one 12 x 6 inch chart at 200 dpi (2,400 x 1,200
// pixels) of 100,000 points, drawn and written as PNG, in a job thread.
//   bench_chart [points, default 100000] [runs, default 5] [keep folder]
#include "libs/zazarude/chart.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

using namespace zazarude;

namespace {

// Builds four series of points/4 each, so a remainder is dropped (points=10 gives 8 points). x
// runs evenly from -12 up to just under 12, a step of 24/25,000 = 0.00096 for 100,000 points. y is
// a sine around 10, shifted by the series number, plus unit normal noise. The fixed seed 7 makes
// every run draw the same points.
chart::Description scatter_description(int points) {
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(0, 1);
    chart::Description d;
    const int per = points / 4;
    for (int s = 0; s < 4; ++s) {
        std::vector<double> x, y;
        for (int i = 0; i < per; ++i) {
            x.push_back(-12 + 24.0 * i / per);
            y.push_back(10 + 3 * std::sin(x.back() / 2 + s) + noise(rng));
        }
        // Names the series m0_clst, m10_clst, m20_clst and m30_clst.
        d.set_series(QStringLiteral("m%1_clst").arg(s * 10), x, y);
    }
    d.set("title", "roomA-run1-ap0 [all] CLST FoV");
    d.set("xlabel", "X (m)");
    d.set("ylabel", "Z (m)");
    d.set("alpha", {0.8, 0.8, 0.8, 0.8});
    d.set("size", {10, 10, 10, 10});
    d.set("xtick", {1, -12, 12});
    d.set("ytick", {1, 0, 21});
    return d;
}

// Four y-only series with no x values, each centred on 1000 with a noise spread of 50 and seed 9.
// The two series_per_subplot entries of 2 account for all four series, and each of those two
// groups gets its own ylabel.
chart::Description stacked_description(int points) {
    std::mt19937 rng(9);
    std::normal_distribution<double> noise(0, 1);
    chart::Description d;
    const int per = points / 4;
    for (const char* name : {"raw_r0", "clst_r0", "raw_a0", "clst_a0"}) {
        std::vector<double> y;
        for (int i = 0; i < per; ++i)
            y.push_back(1000 + 50 * noise(rng));
        d.set_series(QString::fromLatin1(name), y);
    }
    d.set("alpha", {0.4, 0.8, 0.4, 0.8});
    d.set("style", {"o", ".", "o", "."});
    d.set("series_per_subplot", {2, 2});
    d.set("title", "BaseFile_ap0:run1");
    d.set("xlabel", "Frame Cnt");
    d.set("ylabel", QStringList{"Distance", "Angle"});
    d.set("ytick", {{0, 0, 0}, {0, 0, 0}});
    return d;
}

struct Timing {
    double draw_ms = 0, encode_ms = 0, save_ms = 0;
};

// One run: the drawing alone, the PNG encoding alone (into memory, as
// save_fig encodes it), and the whole save_fig: draw, encode, write, commit.
Timing run_once(const chart::Figure& fig, const QString& path) {
    QElapsedTimer t;
    t.start();
    // Draws at the same 200 dpi that save_fig is given below, so the draw time belongs to the same
    // image.
    const QImage img = fig.render(200);
    Timing out;
    out.draw_ms = t.nsecsElapsed() / 1e6;
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    t.restart();
    // Encoding goes into memory, so encode_ms leaves out the disk.
    QImageWriter w(&buf, "png");
    w.setQuality(80);
    w.write(img);
    out.encode_ms = t.nsecsElapsed() / 1e6;
    t.restart();
    // save_fig draws and encodes again, so save_ms overlaps draw_ms and encode_ms; the three times
    // must not be added up.
    chart::save_fig(fig, path, 200);
    out.save_ms = t.nsecsElapsed() / 1e6;
    return out;
}

void report(const char* what, const chart::Figure& fig, const QString& path, int runs) {
    std::vector<Timing> all;
    // The lambda captures by reference. all is filled only by the job thread and read only after
    // wait() returns, so two threads never touch the vector at once.
    QThread* job = QThread::create([&] {
        for (int r = 0; r < runs; ++r)
            all.push_back(run_once(fig, path));
    });
    job->start();
    job->wait();
    delete job;
    // The median is chosen by save_fig time. The draw and encode times printed come from that same
    // run and are not their own medians. For runs=5 this is index 2.
    std::sort(all.begin(), all.end(), [](const Timing& a, const Timing& b) { return a.save_ms < b.save_ms; });
    const Timing& med = all[all.size() / 2];
    std::printf("%-26s draw %6.1f ms  encode %6.1f ms  save_fig %6.1f ms  (median run of %d)\n", what, med.draw_ms,
                med.encode_ms, med.save_ms, runs);
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const int points = argc > 1 ? std::atoi(argv[1]) : 100000;
    // runs is kept at least 1 so that the median index in report always finds an element; points
    // is not clamped.
    const int runs = std::max(1, argc > 2 ? std::atoi(argv[2]) : 5);
    QTemporaryDir tmp;
    // A temporary folder removes its files on exit, while a third argument keeps the PNGs in the
    // named folder.
    const QString dir = argc > 3 ? QString::fromLocal8Bit(argv[3]) : tmp.path();
    std::printf("%d points, 2400 x 1200 pixels at 200 dpi\n", points);
    report("scatter, markers", chart::plot_scatter(scatter_description(points), {12, 6}), dir + "/bench_scatter", runs);
    report("stacked 2 rows, markers", chart::plot_nx1_subplots(stacked_description(points), 2), dir + "/bench_stacked",
           runs);
    // Lines through smooth traces (a noisy trace of 25,000 points a series
    // paints most of the plot area over and over, at several seconds).
    chart::Description lines;
    // Uses the same x spacing as the scatter but no noise, so each line runs smoothly.
    for (int s = 0; s < 4; ++s) {
        std::vector<double> x, y;
        for (int i = 0; i < points / 4; ++i) {
            x.push_back(-12 + 24.0 * i / (points / 4));
            y.push_back(10 + 3 * std::sin(x.back() / 2 + s));
        }
        lines.set_series(QStringLiteral("trace%1").arg(s), x, y);
    }
    lines.set("style", {"-", "-", "-", "-"});
    report("line series", chart::plot_scatter(lines, {12, 6}), dir + "/bench_lines", runs);
    return 0;
}
