// How late the GUI event loop runs while the simulated module streams
// location lines over the pseudo-terminal into the main window, with the
// three detection views visible and the location log on: the lateness of a
// 10 ms repeating timer, median, 99th percentile and worst.
//
//   mainwindow_latency [seconds, default 10] [lines per second, default 2000] [other views: R, A; default RA]
//                      [H: hide the views once the stream runs]
// Also printed: the process's CPU use and how often a chart was repainted.
// Run with stderr sent to a file or /dev/null: every line is logged at info.
#include "app/consoleHub.h"
#include "bench/bench_support.h"
#include "libs/dodaz/AppCore.h"
#include "libs/zazarude/serialWorker.h"
#include "tests/support/sim_module.h"
#include "tests/support/temp_cwd.h"
#include "views/planeFix.h"
#include "views/rangeBearing.h"
#include "views/rangeBearingAudit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using benchsupport::percentile;
using benchsupport::wait_until;

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("HALVIX_NO_OPENGL", "1");
    benchsupport::TimedApplication app(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    const QString rate = argc > 2 ? QString::fromLatin1(argv[2]) : QStringLiteral("2000");
    if (qgetenv("HALVIX_SIMMODULE").isEmpty())
        qputenv("HALVIX_SIMMODULE", (QCoreApplication::applicationDirPath() + "/simmodule").toLocal8Bit());

    testsupport::TempCwd cwd;
    cwd.write(QStringLiteral("config_halvix.json"),
              R"({"location2D_det": {"cmd": "det ", "value": "loc2d"}})");
    testsupport::SimModule sim(QStringList{"--rate", rate});
    ConsoleHub hub;
    hub.ui->show();
    hub.comb_comPort->setEditText(sim.port());
    hub.comb_baudRate->setCurrentText(QStringLiteral("921600"));
    hub.btn_connect->click();
    if (!wait_until([&] { return hub.connected; }, 5000)) {
        std::fprintf(stderr, "no link\n");
        return 1;
    }
    long long lines = 0;
    QObject::connect(hub.worker(), &zazarude::serialWorker::SerialWorker::line_arrived, &hub,
                     [&](const QString&) { ++lines; });
    // Which views besides the 2-D one to open (R, A); both unless told.
    const QByteArray views = argc > 3 ? QByteArray(argv[3]) : QByteArray("RA");
    if (views.contains('R'))
        hub.btn_rangeBearing->click();
    if (views.contains('A'))
        hub.btn_rangeBearingAudit->click();
    hub.chk_locationLog->setChecked(true);
    hub.btn_location2D_det->click(); // reset, "det loc2d" a second later, the 2-D view at once
    if (!wait_until([&] { return lines > 1000; }, 5000)) {
        std::fprintf(stderr, "no stream\n");
        return 1;
    }
    const bool hide = argc > 4 && QByteArray(argv[4]).contains('H');
    if (hide)
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != hub.ui)
                w->hide();
    wait_until([] { return false; }, 1000); // let the views fill their windows
    benchsupport::ChartPaints paints;
    const double cpu0 = benchsupport::cpu_seconds();

    std::vector<double> late_ms;
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    const long long lines0 = lines;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        late_ms.push_back(std::max(0.0, double(now - last) / 1e6 - 10.0));
        last = now;
        if (now > qint64(seconds * 1e9))
            QCoreApplication::quit();
    });
    tick.start();
    app.timing = true;
    QCoreApplication::exec();
    app.timing = false;
    const double took = double(clock.nsecsElapsed()) / 1e9;
    const long long got = lines - lines0;

    std::printf("stream asked: %s lines/s; received and routed: %.0f lines/s over %.1f s\n", qPrintable(rate),
                double(got) / took, took);
    std::printf("views %s; CPU %.1f %% of a core; chart repaints %.1f/s\n", hide ? "hidden" : "shown",
                100.0 * (benchsupport::cpu_seconds() - cpu0) / took, double(paints.count) / took);
    std::printf("chart repaints by window: %s\n", qPrintable(paints.summary(took)));
    std::printf("10 ms timer lateness: median %.2f ms, p99 %.2f ms, worst %.2f ms (%zu ticks)\n",
                percentile(late_ms, 0.5), percentile(late_ms, 0.99), percentile(late_ms, 1.0), late_ms.size());
    std::printf("GUI-thread events that took the most time (receiver class/event type):\n%s\n",
                qPrintable(app.top(8, took)));
    hub.ui->close();
    return 0;
}
