// Received lines routed per second by the main window: on_line called
// directly with the three detection views visible and the location log on
// (offscreen platform; the views' plot timers run between batches).
//
//   mainwindow_route [seconds per figure, default 3] [views to open: any of P, R, A; default PRA]
//   mainwindow_route session [views, default P]
// The session mode feeds accepted lines without end and prints the cost per
// line over the first 50,000 results and over 50,000 after the millionth: a
// view whose cost grows with the session shows it there (location log off,
// so the disk does not hide it).
// Run with stderr sent to a file or /dev/null: every line is logged at info.
#include "app/consoleHub.h"
#include "libs/dodaz/AppCore.h"
#include "tests/support/temp_cwd.h"
#include "views/planeFix.h"
#include "views/rangeBearing.h"
#include "views/rangeBearingAudit.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QMainWindow>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

// A module's mix: both APs, "org" and "asmt", and a frame without result
// every 16th frame; the main window accepts the ap0 org/asmt lines.
QStringList stream_mix(int frames) {
    QStringList out;
    for (int fn = 0; fn < frames; ++fn) {
        const bool none = fn % 16 == 15;
        for (int slot = 0; slot < 4; ++slot) {
            const QString ap = slot % 2 ? QStringLiteral("ap1") : QStringLiteral("ap0");
            const QString typ = none ? QStringLiteral("-") : slot < 2 ? QStringLiteral("org") : QStringLiteral("asmt");
            QString l = QStringLiteral("[LOC2D] %1 %2 fn=%3").arg(ap, typ).arg(fn);
            const int n_raw = none ? 0 : 1 + fn % 3, n_clst = none ? 0 : 1 + (fn + 1) % 3;
            l += QStringLiteral(" raw=%1").arg(n_raw);
            for (int i = 0; i < n_raw; ++i) {
                const int x = (fn * 37 + i * 113 + slot * 7) % 1600 - 800, z = 500 + (fn * 53 + i * 71) % 2500;
                l += QStringLiteral(" (%1,%2,%3.5,%4)").arg(x).arg(z).arg(z + 10).arg(2000 + fn % 2000);
            }
            l += QStringLiteral(" clst=%1").arg(n_clst);
            for (int i = 0; i < n_clst; ++i) {
                const int x = (fn * 37 + i * 113 + slot * 7) % 1600 - 795, z = 505 + (fn * 53 + i * 71) % 2500;
                l += QStringLiteral(" (%1,%2,%3.5)").arg(x).arg(z).arg(z + 10);
            }
            out << l;
        }
    }
    return out;
}

struct Figure {
    double overall;  // lines per second, drawing included
    double routing;  // lines per second of the time spent inside on_line
    long long lines;
};

// Calls on_line back to back; the event loop (the views' plot timers and
// every repaint) gets a pass whenever 10 ms went by, as a GUI that stays
// responsive would give it.
Figure run(ConsoleHub& hub, const QStringList& lines, double seconds) {
    QElapsedTimer t;
    t.start();
    long long n = 0;
    qint64 in_events = 0, last_pass = 0;
    const qint64 limit = qint64(seconds * 1e9);
    while (t.nsecsElapsed() < limit) {
        for (int i = 0; i < 20; ++i)
            hub.on_line(lines[int((n + i) % lines.size())]);
        n += 20;
        const qint64 now = t.nsecsElapsed();
        if (now - last_pass >= 10'000'000) {
            QCoreApplication::processEvents();
            last_pass = t.nsecsElapsed();
            in_events += last_pass - now;
        }
    }
    const double total = double(t.nsecsElapsed()) / 1e9;
    return {double(n) / total, double(n) / (total - double(in_events) / 1e9), n};
}

// Microseconds per line over lines [from, from + count) of a stream of
// accepted lines, event loop passes included, as in run(): wall time, and
// the GUI thread's CPU time, which other load on the machine does not blur.
struct Stretch {
    long long from, count;
    double us_per_line = 0.0, us_inside = 0.0, cpu_us_per_line = 0.0;
};

double thread_cpu_us() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e6 + double(ts.tv_nsec) / 1e3;
}

void session(ConsoleHub& hub, const QStringList& lines, std::vector<Stretch>& stretches) {
    long long n = 0;
    QElapsedTimer t;
    qint64 last_pass = 0, in_events = 0;
    t.start();
    const auto feed_until = [&](long long end) {
        while (n < end) {
            hub.on_line(lines[int(n % lines.size())]);
            if (++n % 20 == 0 && t.nsecsElapsed() - last_pass >= 10'000'000) {
                const qint64 before = t.nsecsElapsed();
                QCoreApplication::processEvents();
                last_pass = t.nsecsElapsed();
                in_events += last_pass - before;
            }
        }
    };
    for (Stretch& s : stretches) {
        feed_until(s.from);
        const qint64 start = t.nsecsElapsed(), events_before = in_events;
        const double cpu_start = thread_cpu_us();
        feed_until(s.from + s.count);
        const double ns = double(t.nsecsElapsed() - start);
        s.us_per_line = ns / 1e3 / double(s.count);
        s.us_inside = (ns - double(in_events - events_before)) / 1e3 / double(s.count);
        s.cpu_us_per_line = (thread_cpu_us() - cpu_start) / double(s.count);
    }
}

void print(const char* what, const Figure& f) {
    std::printf("%-30s %9.0f lines/s overall, %9.0f lines/s inside on_line (%lld lines)\n", what, f.overall,
                f.routing, f.lines);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("HALVIX_NO_OPENGL", "1");
    QApplication app(argc, argv);
    const bool session_mode = argc > 1 && QByteArray(argv[1]) == "session";
    const double seconds = argc > 1 && !session_mode ? std::atof(argv[1]) : 3.0;
    testsupport::TempCwd cwd;
    ConsoleHub hub;
    hub.ui->show();
    auto* core = hub.core();
    // Which views to open (P, R, A); all three unless told (the 2-D view alone in the session mode).
    const QByteArray views = argc > 2 ? QByteArray(argv[2]) : session_mode ? QByteArray("P") : QByteArray("PRA");
    if (views.contains('P'))
        core->open_dialog<PlaneFix>(QStringLiteral("PlaneFix"), false, true);
    if (views.contains('R'))
        core->open_dialog<RangeBearing>(QStringLiteral("RangeBearing"), false, true);
    if (views.contains('A'))
        core->open_dialog<RangeBearingAudit>(QStringLiteral("RangeBearingAudit"), false, true);
    hub.chk_locationLog->setChecked(true);
    QCoreApplication::processEvents();

    const QStringList mix = stream_mix(256);
    QStringList accepted;
    for (const QString& l : mix)
        if (l.startsWith(QStringLiteral("[LOC2D] ap0 org")) || l.startsWith(QStringLiteral("[LOC2D] ap0 asmt")))
            accepted << l;

    if (session_mode) {
        hub.chk_locationLog->setChecked(false);
        QCoreApplication::processEvents();
        std::vector<Stretch> stretches{{0, 50'000}, {1'000'000, 50'000}};
        session(hub, accepted, stretches);
        for (const Stretch& s : stretches)
            std::printf("results %7lld..%7lld: %6.2f us per accepted line (%6.2f inside on_line, %6.2f GUI thread CPU), "
                        "views %s\n",
                        s.from, s.from + s.count, s.us_per_line, s.us_inside, s.cpu_us_per_line, views.constData());
        std::printf("late / early: %.2fx wall, %.2fx CPU\n", stretches[1].us_per_line / stretches[0].us_per_line,
                    stretches[1].cpu_us_per_line / stretches[0].cpu_us_per_line);
        hub.ui->close();
        return 0;
    }

    run(hub, mix, 0.5); // warm-up
    print("module mix (half accepted):", run(hub, mix, seconds));
    print("accepted lines only:", run(hub, accepted, seconds));
    hub.chk_locationLog->setChecked(false);
    print("accepted, location log off:", run(hub, accepted, seconds));
    hub.ui->close();
    return 0;
}
