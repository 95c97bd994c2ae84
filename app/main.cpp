// The launcher: one application, one main-window controller, its window.
#include "app/consoleHub.h"

#include <QApplication>
#include <QMainWindow>
#include <cstdio>
#include <exception>

// A constructor that throws is reported on standard error, and the program exits with code 1
// before any window is shown.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ConsoleHub* hub = nullptr;
    try {
        hub = new ConsoleHub();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "halvix: %s\n", e.what());
        return 1;
    }
    hub->ui->show();
    const int rc = app.exec();
    // The controller is deleted only after the event loop has returned, and the loop's exit code
    // becomes the program's.
    delete hub;
    return rc;
}
