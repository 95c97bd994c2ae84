// CPU that the six live views cost while the link is up and the module says
// nothing: the main window connects to a silent simulated module, every live
// view is opened and shown, and the process's CPU time is measured over a few
// rounds, with the number of chart repaints per second.
//
//   bench_views_idle [seconds per round, default 5] [rounds, default 3] [hide: 1 hides the views]
// Run with stderr sent to a file or /dev/null.
#include "app/consoleHub.h"
#include "bench/bench_support.h"
#include "libs/dodaz/seams.h"

#include "tests/support/sim_module.h"
#include "tests/support/temp_cwd.h"
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMainWindow>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("HALVIX_NO_OPENGL", "1");
    QApplication app(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    const bool hide = argc > 3 && std::atoi(argv[3]) == 1;
    if (qgetenv("HALVIX_SIMMODULE").isEmpty())
        qputenv("HALVIX_SIMMODULE", (QCoreApplication::applicationDirPath() + "/simmodule").toLocal8Bit());
    dodaz::seams::handlers().message = [](const dodaz::seams::MessageRequest& r) {
        std::fprintf(stderr, "box: %s: %s\n", qPrintable(r.title), qPrintable(r.text));
        return QMessageBox::Ok;
    };

    testsupport::TempCwd cwd;
    cwd.write(QStringLiteral("config_halvix.json"), R"({"waveBench": {"cmd": "rftest ", "value": ""}})");
    testsupport::SimModule sim;
    ConsoleHub hub;
    hub.ui->show();
    hub.comb_comPort->setEditText(sim.port());
    hub.comb_baudRate->setCurrentText(QStringLiteral("921600"));
    hub.btn_connect->click();
    if (!benchsupport::wait_until([&] { return hub.connected; }, 5000)) {
        std::fprintf(stderr, "no link\n");
        return 1;
    }
    for (QPushButton* b : {hub.btn_stirLamp, hub.btn_planeFix, hub.btn_rangeBearing, hub.btn_rangeBearingAudit,
                           hub.btn_binTally, hub.btn_waveBench})
        b->click();
    int windows = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != hub.ui && w->isVisible()) {
            ++windows;
            if (hide)
                w->hide();
        }
    benchsupport::wait_until([] { return false; }, 2000); // first layout and paints
    std::printf("live views shown: %d%s\n", windows, hide ? " (then hidden)" : "");

    benchsupport::ChartPaints paints;
    std::vector<double> usage;
    for (int r = 0; r < rounds; ++r) {
        const double cpu0 = benchsupport::cpu_seconds();
        const long long p0 = paints.count;
        QElapsedTimer wall;
        wall.start();
        // A loop of its own: quitting the application would first try to
        // close every window, and the views turn a close into a hide.
        QEventLoop loop;
        QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
        loop.exec();
        const double took = double(wall.nsecsElapsed()) / 1e9;
        const double pct = 100.0 * (benchsupport::cpu_seconds() - cpu0) / took;
        usage.push_back(pct);
        std::printf("round %d: %.2f %% of a core, %.1f chart repaints/s over %.1f s\n", r + 1, pct,
                    double(paints.count - p0) / took, took);
    }
    std::printf("chart repaints by window over all rounds: %s\n", qPrintable(paints.summary(seconds * rounds)));
    std::printf("idle CPU: median %.2f %% of a core over %d rounds\n", benchsupport::percentile(usage, 0.5), rounds);
    hub.ui->close();
    return 0;
}
