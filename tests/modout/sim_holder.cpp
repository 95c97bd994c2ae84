// Starts a simulated module as the tests do and waits to be killed, for the
// test that kills the starter of a module:
//   sim_holder      prints "MODULE <pid>" once the module serves
#include "tests/support/sim_module.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The module's files go where the killing test cleans up, not to /tmp.
    qputenv("TMPDIR", QDir::currentPath().toLocal8Bit());
    testsupport::SimModule sim;
    std::printf("MODULE %lld\n", sim.pid());
    std::fflush(stdout);
    return app.exec();
}
