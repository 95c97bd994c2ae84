// Resident memory over connect/disconnect cycles while the module streams,
// every live view open and every recorder on.
//   faults_cycles [cycles=200]
#include "tests/faults/live_rig.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int cycles = argc > 1 ? QByteArray(argv[1]).toInt() : 200;
    testsupport::SimModule sim;
    faults::LiveRig rig;
    if (!rig.connect_to(sim.port()))
        return 1;
    rig.open_views();
    if (!rig.recorders_on(sim))
        return 1;
    // Starts the simulated module streaming before any cycle; the command text is sent as it
    // stands.
    rig.send("livemix 1000000000 100000000 16 1000\r");
    rig.settle(500);
    // The baseline is taken after 500 ms of settling, once the stream is running.
    const qint64 before = faults::rss_kib();
    qint64 at20 = 0;
    for (int i = 0; i < cycles; ++i) {
        rig.disconnect();
        if (!rig.connect_to(sim.port()))
            return std::fprintf(stderr, "cycle %d: no link\n", i), 1;
        rig.open_views();
        rig.settle(10);
        // A second sample after cycle 20 lets the printed growth leave out the first 20 cycles.
        if (i == 19) {
            rig.settle(200);
            at20 = faults::rss_kib();
        }
    }
    rig.settle(500);
    const qint64 after = faults::rss_kib();
    rig.disconnect();
    rig.settle(200);
    const auto loc = faults::read_recordings(QStringLiteral("logs_LOC"), false);
    const auto fifo = faults::read_recordings(QStringLiteral("logs_FIFO"), false);
    std::printf("rss before cycles %lld KiB, after 20 %lld KiB, after %d %lld KiB (%+lld KiB since cycle 20)\n",
                before, at20, cycles, after, after - at20);
    std::printf("location handed %lld recorded %lld; FIFO lines handed %lld recorded %lld\n", rig.probe.loc,
                loc.lines, rig.probe.fifo, fifo.lines);
    // Exits 0 only if every location and FIFO line handed to the views was also recorded.
    return loc.lines == rig.probe.loc && fifo.lines == rig.probe.fifo ? 0 : 1;
}
