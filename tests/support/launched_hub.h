#pragma once
// The driver programs' launcher part: the main-window controller built and
// shown as the tool's own launcher does, and the run that ends with it.
#include "app/consoleHub.h"

#include <QApplication>
#include <QMainWindow>
#include <cstdio>
#include <exception>

namespace testsupport {

// The controller with its window shown; nullptr, after "halvix: <why>" on
// stderr, when it cannot be built.
inline ConsoleHub* launch_hub() {
    ConsoleHub* hub = nullptr;
    try {
        hub = new ConsoleHub();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "halvix: %s\n", e.what());
        return nullptr;
    }
    hub->ui->show();
    return hub;
}

// Runs the event loop until the application quits, then deletes the
// controller; the loop's exit code.
inline int run_until_quit(QApplication& app, ConsoleHub* hub) {
    const int rc = app.exec();
    delete hub;
    return rc;
}

} // namespace testsupport
