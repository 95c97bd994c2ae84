// The launcher's shutdown as the operator meets it, for the shutdown test:
// built like the launcher, it connects to the port given, opens every live
// view with every recorder on, lets the module stream, optionally starts a
// background job of slow steps, and then closes the main window.
//   shutdown_driver <port> <streaming|job|both>
#include "app/consoleHub.h"
#include "libs/dodaz/AppCore.h"
#include "tests/support/launched_hub.h"
#include "views/stirLamp.h"
#include "views/waveBench.h"
#include "workers/laneKit.h"
#include "workers/taskCore.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QMainWindow>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: shutdown_driver <port> <streaming|job|both>\n");
        return 2;
    }
    const QString port = QString::fromLocal8Bit(argv[1]);
    const QString mode = QString::fromLocal8Bit(argv[2]);
    ConsoleHub* hub = testsupport::launch_hub();
    if (!hub)
        return 1;

    QTimer::singleShot(0, hub, [&] {
        hub->comb_comPort->setEditText(port);
        hub->btn_connect->click();
    });
    QTimer::singleShot(300, hub, [&] {
        for (QPushButton* b : {hub->btn_planeFix, hub->btn_rangeBearing, hub->btn_rangeBearingAudit, hub->btn_stirLamp,
                               hub->btn_binTally, hub->btn_waveBench})
            b->click();
        hub->chk_locationLog->setChecked(true);
        if (auto* lamp = hub->core()->get_dialog_as<StirLamp>(QStringLiteral("StirLamp")))
            lamp->chk_logEnable->setChecked(true);
        if (auto* bench = hub->core()->get_dialog_as<WaveBench>(QStringLiteral("WaveBench")))
            bench->chk_logRec->setChecked(true);
        if (mode != QLatin1String("job"))
            hub->send_cmd(QStringLiteral("livemix 100000000 10000000 16\r"), QString());
        if (mode != QLatin1String("streaming")) {
            QList<Step> steps;
            for (int i = 0; i < 50; ++i)
                steps.append(Step([] { QThread::msleep(200); }, QStringLiteral("step %1").arg(i)));
            start_worker(hub->ui, new StepsWorker(steps));
        }
    });
    QTimer::singleShot(1500, hub, [&] { hub->ui->close(); });
    return testsupport::run_until_quit(app, hub);
}
