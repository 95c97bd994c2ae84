// The launcher's shutdown with the data analyzer open, for the shutdown test:
// built like the launcher, it opens the analyzer hub, starts a log-to-CSV
// job over many logs in the working folder and closes the main window while
// that job runs.
//   sieve_shutdown_driver <logs folder>
#include "analyzers/sieve.h"
#include "analyzers/sieve_trackSheet.h"
#include "app/consoleHub.h"
#include "libs/dodaz/AppCore.h"
#include "tests/support/launched_hub.h"

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: sieve_shutdown_driver <logs folder>\n");
        return 2;
    }
    const QString logs = QString::fromLocal8Bit(argv[1]);
    ConsoleHub* hub = testsupport::launch_hub();
    if (!hub)
        return 1;
    QTimer::singleShot(0, hub, [&] {
        hub->btn_sieve->click();
        auto* sieve = hub->core()->get_dialog_as<Sieve>(QStringLiteral("Sieve"));
        if (!sieve) {
            std::fprintf(stderr, "no analyzer hub\n");
            return;
        }
        sieve->loc_manager->lineE_path->setText(logs);
        sieve->loc_manager->btn_logToCSV->click();
        QTimer::singleShot(200, hub, [hub, sieve] {
            // Still converting when the window goes.
            std::fprintf(stderr, "job running at close: %d\n", sieve->loc_manager->logToCSV_running() ? 1 : 0);
            hub->ui->close();
        });
    });
    return testsupport::run_until_quit(app, hub);
}
