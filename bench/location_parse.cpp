// Location lines parsed per second on one core, and detection results drawn
// per second by the visible 2-D position view (offscreen platform).
//
//   location_parse [seconds per figure, default 1.5]
#include "libs/zazarude/parseTools.h"
#include "views/planeFix.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSpinBox>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <vector>

using zazarude::parseTools::DetectionResult;
using zazarude::parseTools::paresLine_mcuLog;
using zazarude::parseTools::paresLine_mcuLog_3D;

namespace {

// Read by per_second as the measuring window for each figure; main may raise it from the first
// argument, but never below 0.2 s.
double seconds_per_figure = 1.5;

// Builds n lines of the 2-D or 3-D location form, each with three raw groups and two cluster
// groups, "org" on even i and "asmt" on odd i. x and z wrap with i so coordinates vary: for i = 1,
// x = -900 + 37 + 0.25 = -862.75 and z = 300 + 53 + 0.5 = 353.5. The first cluster group repeats
// the first raw group's x and z.
QStringList make_lines(bool three_d, int n) {
    QStringList out;
    for (int i = 0; i < n; ++i) {
        const double x = -900.0 + (i * 37) % 1800 + 0.25;
        const double z = 300.0 + (i * 53) % 2500 + 0.5;
        if (three_d)
            out << QStringLiteral("[LOC3D] ap0 %1 fn=%2 raw=3 (%3,12.5,%4,%5,3021) (%6,-4,%7,901,2500) "
                                  "(-40,7,900,901.25,1800) clst=2 (%3,12.5,%4,%5) (-35.5,6,880,881)")
                       .arg(i % 2 ? "asmt" : "org")
                       .arg(i)
                       .arg(x)
                       .arg(z)
                       .arg(z + 3.5)
                       .arg(-x)
                       .arg(z + 100);
        else
            out << QStringLiteral("[LOC2D] ap0 %1 fn=%2 raw=3 (%3,%4,%5,3021) (%6,%7,901,2500) (-40,900,901.25,1800) "
                                  "clst=2 (%3,%4,%5) (-35.5,880,881)")
                       .arg(i % 2 ? "asmt" : "org")
                       .arg(i)
                       .arg(x)
                       .arg(z)
                       .arg(z + 3.5)
                       .arg(-x)
                       .arg(z + 100);
    }
    return out;
}

// Repeats the batch until seconds_per_figure have gone by and divides the items done by the time
// actually elapsed, so the last batch, which may overrun the window, counts both in items and in
// time; batch is how many items one call handles.
template <class F> double per_second(F&& once_over_batch, int batch) {
    QElapsedTimer t;
    t.start();
    long long done = 0;
    while (t.nsecsElapsed() < qint64(seconds_per_figure * 1e9)) {
        once_over_batch();
        done += batch;
    }
    return double(done) / (double(t.nsecsElapsed()) / 1e9);
}

// Parses every line with the ap0 filter and reports lines per second; when whether any result came
// differs from expect_result, an UNEXPECTED line is printed, but the figure is still shown.
void parse_figure(const char* label, const QStringList& lines, bool three_d, bool expect_result) {
    long long results = 0;
    const double rate = per_second(
        [&] {
            for (const QString& l : lines) {
                const auto r = three_d ? paresLine_mcuLog_3D(l, u"ap0") : paresLine_mcuLog(l, u"ap0");
                results += r.has_value();
            }
        },
        int(lines.size()));
    if ((results > 0) != expect_result)
        std::printf("UNEXPECTED: %s gave %lld results\n", label, results);
    std::printf("%-44s %12.0f lines/s\n", label, rate);
}

} // namespace

int main(int argc, char** argv) {
    // Offscreen is chosen only when the caller has set no platform, so a real display can still be
    // asked for.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc > 1)
        seconds_per_figure = std::max(0.2, std::atof(argv[1]));
    QApplication app(argc, argv);

    const QStringList lines2d = make_lines(false, 4096);
    const QStringList lines3d = make_lines(true, 4096);
    std::printf("typical 2-D line: %s\n", qPrintable(lines2d.at(1)));
    parse_figure("2-D location lines (3 raw, 2 clusters)", lines2d, false, true);
    parse_figure("3-D location lines (3 raw, 2 clusters)", lines3d, true, true);
    // The same lines with the AP renamed, so the ap0 filter is expected to refuse every one of
    // them.
    parse_figure("2-D lines of the other AP (refused)", make_lines(false, 4096).replaceInStrings("ap0", "ap1"), false,
                 false);
    QStringList other;
    for (int i = 0; i < 4096; ++i)
        other << (i % 2 ? QStringLiteral("[DETOUT] 1") : QStringLiteral("[FIFO] D 00010002 00030004 00050006"));
    parse_figure("other kinds of line (refused)", other, false, false);

    // The view, visible, fed with results that move, as the main window would.
    PlaneFix pf;
    pf.show();
    pf.spin_clstNumber->setValue(3);
    pf.spin_rawNumber->setValue(3);
    pf.spin_histo->setValue(50);
    std::vector<DetectionResult> results;
    // Only "org" results are fed to the view.
    for (const QString& l : lines2d)
        if (auto r = paresLine_mcuLog(l, u"ap0"); r && r->typ == QLatin1String("org"))
            results.push_back(*r);
    app.processEvents();

    // k runs on across all three figures, so each continues through the result list where the
    // previous stopped, wrapping modulo its size.
    std::size_t k = 0;
    // No event pass happens inside the timed loop, so whatever drawing the calls schedule waits;
    // this figure is the handler's own cost.
    const double calls = per_second(
        [&] {
            for (int i = 0; i < 256; ++i)
                pf.handle_det2Dresult(results[k++ % results.size()]);
        },
        256);
    // Works off the pending drawing outside any timing, so the next figure starts without a
    // backlog.
    app.processEvents();
    std::printf("%-44s %12.0f calls/s\n", "handle_det2Dresult, drawing deferred", calls);

    // An event pass after every call lets each result be drawn before the next arrives.
    const double painted = per_second(
        [&] {
            for (int i = 0; i < 16; ++i) {
                pf.handle_det2Dresult(results[k++ % results.size()]);
                app.processEvents();
            }
        },
        16);
    std::printf("%-44s %12.0f calls/s\n", "handle_det2Dresult, events after each call", painted);

    // A serial read usually hands over several lines at once; one repaint follows the burst.
    const double bursts = per_second(
        [&] {
            for (int i = 0; i < 8; ++i)
                pf.handle_det2Dresult(results[k++ % results.size()]);
            // One pass per eight calls, so drawing scheduled by the burst is handled together.
            app.processEvents();
        },
        8);
    std::printf("%-44s %12.0f calls/s\n", "handle_det2Dresult, events after 8 calls", bursts);
    return 0;
}
