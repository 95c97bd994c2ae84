// A firmware update of a 1 MiB image through the whole link: the main
// window's serial worker and core, a pseudo-terminal, and the simulated
// module's loader answering each frame at once. The protocol's floor is one
// 50 ms look per frame, (N + 3) x 50 ms for N parts; the figure to watch is
// how close the update comes to it.
//   bench_flash_update [KiB, default 1024] [loader answer delay ms, default 0]
#include "app/consoleHub.h"
#include "firmware/firmwareImage.h"
#include "firmware/flashSession.h"
#include "libs/zazarude/app_logging.h"
#include "libs/zazarude/serialWorker.h"
#include "tests/support/event_wait.h"
#include "tests/support/sim_module.h"
#include "workers/laneKit.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <vector>

using testsupport::wait_for;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int kib = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1024;
    const int delay = argc > 2 ? std::max(0, std::atoi(argv[2])) : 0;

    QTemporaryDir dir;
    const QString flashed = dir.filePath(QStringLiteral("flashed.bin"));
    testsupport::SimModule sim(
        {QStringLiteral("--fwupd-image=") + flashed, QStringLiteral("--fwupd-ack-delay=%1").arg(delay)});
    ConsoleHub hub;
    hub.comb_comPort->setEditText(sim.port());
    hub.comb_baudRate->setCurrentText(QStringLiteral("115200"));
    hub.connect_serial();
    if (!wait_for([&] { return hub.connected; }, 5000)) {
        std::fprintf(stderr, "link did not come up\n");
        return 1;
    }
    hub.send_cmd(QStringLiteral("fwupd\r"), QString());
    QThread::msleep(200);

    QByteArray image(kib * 1024, '\0');
    for (qsizetype i = 0; i < image.size(); ++i)
        image[i] = char((i * 131 + i / 2048) & 0xFF);
    const auto parts = flashimage::split_parts(image);

    FlashSession session(zazarude::app_logging::lazy_logger("flashLoader"));
    QObject owner;
    QObject::connect(hub.worker(), &zazarude::serialWorker::SerialWorker::line_arrived, &owner,
                     [&](const QString& s) { session.on_uart_line(s); });
    dodaz::AppCore* core = hub.core();
    auto* worker =
        new StepsWorker(session.build_steps([core](const QByteArray& f) { core->send_bytes(f); }, 0x08000000, parts));

    // Each step's end as the GUI thread sees it, for the spread of step times.
    std::vector<qint64> ends;
    bool done = false, failed = false;
    QElapsedTimer t;
    WorkerConnections c;
    c.add(&BaseWorker::step_done, &owner, [&](const StepResult&) { ends.push_back(t.nsecsElapsed()); })
        .add(&BaseWorker::error, &owner,
             [&](const QString& e) {
                 failed = true;
                 std::fprintf(stderr, "%s\n", qPrintable(e));
             })
        .add(&BaseWorker::finished, &owner, [&] { done = true; });
    t.start();
    start_worker(&owner, worker, c);
    wait_for([&] { return done; }, 600000);
    const double total_s = t.nsecsElapsed() / 1e9;

    const qsizetype steps = parts.size() + 3;
    const double floor_s = double(steps) * FlashSession::LOOK_INTERVAL_MS / 1000.0;
    std::vector<double> step_ms;
    for (size_t i = 1; i < ends.size(); ++i)
        step_ms.push_back((ends[i] - ends[i - 1]) / 1e6);
    std::sort(step_ms.begin(), step_ms.end());
    const auto pct = [&](double q) { return step_ms.empty() ? 0.0 : step_ms[size_t(q * double(step_ms.size() - 1))]; };
    QFile f(flashed);
    const bool verified = !failed && f.open(QIODevice::ReadOnly) && f.readAll() == image;

    std::printf("image                 %d KiB, %lld parts, %lld frames, %lld bytes on the wire\n", kib,
                (long long)parts.size(), (long long)steps, (long long)(6 + 2054 * parts.size()));
    std::printf("loader answer delay   %d ms\n", delay);
    std::printf("total                 %.3f s\n", total_s);
    std::printf("floor (N+3) x 50 ms   %.3f s\n", floor_s);
    std::printf("over the floor        %.2f %%\n", (total_s / floor_s - 1.0) * 100.0);
    std::printf("step time ms          median %.2f, p99 %.2f, max %.2f\n", pct(0.5), pct(0.99), pct(1.0));
    std::printf("throughput            %.1f KiB/s of image\n", kib / total_s);
    std::printf("image in the loader   %s\n", verified ? "identical" : "DIFFERENT");
    hub.disconnect_serial(false);
    return verified ? 0 : 1;
}
