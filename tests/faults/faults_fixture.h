#pragma once
// Shared steps of the live fault tests: the module, the tool with every view
// and recorder on, and the comparison of what the views were handed with
// what the recorders wrote.
#include "tests/faults/live_rig.h"

#include <QAbstractButton>
#include <QTest>
#include <memory>

namespace faults {

// Qt's own warnings (a thread destroyed while running, a timer of another
// thread) fail the test program that sees them.
void watch_qt_warnings();
QStringList qt_warnings();

struct Live {
    std::unique_ptr<testsupport::SimModule> sim;
    std::unique_ptr<LiveRig> rig;

    // Module, tool, connect, every view, every recorder. Call through QVERIFY.
    bool start(bool keep_texts) {
        sim = std::make_unique<testsupport::SimModule>();
        rig = std::make_unique<LiveRig>();
        rig->probe.keep = keep_texts;
        return rig->connect_to(sim->port()) && (rig->open_views(), rig->recorders_on(*sim));
    }
    bool done(const QString& what, int timeout_ms) {
        return rig->wait([&] { return rig->probe.last == QStringLiteral("DONE ") + what; }, timeout_ms);
    }
    void reset() {
        rig.reset();
        sim.reset();
    }
};

// Every location, FIFO and detection line the views were handed is in its
// recording, in order, and nothing else is.
inline void recordings_match(LiveRig& rig) {
    rig.settle(100);
    const LineProbe& p = rig.probe;
    const Recorded loc = read_recordings(QStringLiteral("logs_LOC"), p.keep);
    const Recorded fifo = read_recordings(QStringLiteral("logs_FIFO"), p.keep);
    const Recorded det = read_recordings(QStringLiteral("logs_DETOUT"), false);
    qInfo("lines handed over %lld: location %lld recorded %lld, FIFO %lld recorded %lld, detection changes %lld "
          "recorded %lld",
          p.lines, p.loc, loc.lines, p.fifo, fifo.lines, p.detout_changes, det.lines);
    QCOMPARE(loc.lines, p.loc);
    QCOMPARE(fifo.lines, p.fifo);
    QCOMPARE(det.lines, p.detout_changes);
    if (p.keep) {
        QCOMPARE(loc.texts, p.loc_lines);
        QCOMPARE(fifo.texts, p.fifo_lines);
    }
}

} // namespace faults
