// Long run of the live path: location lines and FIFO frames (with detection
// outputs) streamed as fast as the tool takes them, every live view open and
// every recorder on. Prints throughput, resident memory over time (peak in
// the first minute and after it) and lines recorded against lines sent.
//   faults_longrun [location_lines=1000000] [fifo_frames=100000]
// Run with QT_QPA_PLATFORM=offscreen HALVIX_UI_DIR=<build>/bin/ui
// HALVIX_SIMMODULE=<build>/bin/simmodule HALVIX_LOG_LEVEL=warn.
#include "tests/faults/live_rig.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const qint64 nloc = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1000000;
    const qint64 nfifo = argc > 2 ? QByteArray(argv[2]).toLongLong() : 100000;
    testsupport::SimModule sim;
    faults::LiveRig rig;
    if (!rig.connect_to(sim.port()))
        return std::fprintf(stderr, "no link\n"), 1;
    rig.open_views();
    if (!rig.recorders_on(sim))
        return std::fprintf(stderr, "recorders did not start\n"), 1;
    // Counts reached while connecting and starting the recorders are subtracted from the
    // per-stream figures below.
    const qint64 fifo_before = rig.probe.fifo, loc_before = rig.probe.loc;

    QElapsedTimer t;
    qint64 peak_first_min = 0, peak_after = 0, rss_at_60 = 0;
    QTimer sampler;
    // Samples every 5 s, printing the counts since the baseline and flushing so output appears
    // live when redirected.
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        const qint64 r = faults::rss_kib();
        if (t.elapsed() < 60000)
            peak_first_min = std::max(peak_first_min, r);
        else {
            // rss_at_60 takes the first sample at or after 60 s, with 0 meaning not yet taken. A
            // run ending before 60 s prints 0 for it and for peak_after.
            if (!rss_at_60)
                rss_at_60 = r;
            peak_after = std::max(peak_after, r);
        }
        std::printf("t=%5.1f s rss=%lld KiB location=%lld fifo_lines=%lld\n", t.elapsed() / 1000.0, r,
                    rig.probe.loc - loc_before, rig.probe.fifo - fifo_before);
        std::fflush(stdout);
    });
    // The start figure is read before the timer starts, so it precedes every sample.
    const qint64 rss_start = faults::rss_kib();
    t.start();
    sampler.start(5000);
    rig.send(QStringLiteral("livemix %1 %2 16\r").arg(nloc).arg(nfifo).toLatin1());
    // Finished means the probe's last line is exactly "DONE livemix <nloc>"; the limit is
    // 3,600,000 ms, one hour.
    const bool done = rig.wait([&] { return rig.probe.last == QStringLiteral("DONE livemix %1").arg(nloc); },
                               3600 * 1000);
    // Elapsed time is taken before the settle, so the rate leaves out the 200 ms wait.
    const double secs = t.elapsed() / 1000.0;
    sampler.stop();
    rig.settle(200);
    const auto loc = faults::read_recordings(QStringLiteral("logs_LOC"), false);
    const auto fifo = faults::read_recordings(QStringLiteral("logs_FIFO"), false);
    const auto det = faults::read_recordings(QStringLiteral("logs_DETOUT"), false);
    std::printf("finished=%s in %.1f s: %.0f lines/s routed\n", done ? "yes" : "NO", secs,
                (rig.probe.lines) / secs);
    std::printf("rss start %lld KiB, peak first minute %lld KiB, at 60 s %lld KiB, peak after 60 s %lld KiB, "
                "process peak (VmHWM) %lld KiB\n",
                rss_start, peak_first_min, rss_at_60, peak_after, faults::peak_rss_kib());
    std::printf("location: sent %lld, handed to views %lld, recorded %lld\n", nloc, rig.probe.loc - loc_before,
                loc.lines - loc_before);
    // Each frame counts as five FIFO lines: 100,000 frames give 500,000 lines.
    std::printf("FIFO lines: sent %lld (%lld frames), handed to views %lld, recorded %lld\n", nfifo * 5, nfifo,
                rig.probe.fifo - fifo_before, fifo.lines - fifo_before);
    std::printf("detection changes: handed %lld, recorded %lld\n", rig.probe.detout_changes, det.lines);
    std::printf("most lines queued towards the GUI thread: %lld\n", rig.probe.max_in_flight);
    // Success needs DONE and full recording of both location and FIFO lines; detection counts only
    // print.
    return done && loc.lines == rig.probe.loc && fifo.lines == rig.probe.fifo ? 0 : 1;
}
