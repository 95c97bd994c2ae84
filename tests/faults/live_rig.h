#pragma once
// The whole live path as the launcher builds it: the main window controller
// with its real serial worker and core, every live view open and every
// recorder on, against the simulated module. A probe receives the same line
// emissions as the views, so what the views were handed can be compared with
// what the recorders wrote.
#include "app/consoleHub.h"
#include "tests/support/sim_module.h"
#include "tests/support/temp_cwd.h"

#include <QObject>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace faults {

// Resident and peak resident memory of this process, in KiB (/proc/self/status).
qint64 rss_kib();
qint64 peak_rss_kib();

// Counts the lines of the current worker as the GUI thread gets them.
class LineProbe : public QObject {
    Q_OBJECT
public:
    // Counts, in the worker's thread, what a worker emitted, so the lines
    // still queued towards the GUI thread can be measured.
    void attach(zazarude::serialWorker::SerialWorker* worker);
    // The lines themselves are taken from the main window's log of every
    // line it routes, which starts with the worker's first line.
    void listen();
    void stop_listening();

    qint64 lines = 0;
    qint64 loc = 0;            // location lines the location recorder takes
    qint64 fifo = 0;           // FIFO lines the FIFO recorder takes
    qint64 detout_changes = 0; // detection values the DETOUT recorder writes
    qint64 max_in_flight = 0;  // most lines emitted but not yet handed over
    bool keep = false;         // keep the texts below
    QStringList loc_lines;
    QStringList fifo_lines;
    QStringList all_lines;
    QString last;
    std::shared_ptr<std::atomic<qint64>> emitted = std::make_shared<std::atomic<qint64>>(0);

public slots:
    void on_line(const QString& s);

private:
    std::optional<bool> last_det_;
    std::shared_ptr<void> sink_;
};

// Lines of one recorder folder, header comments left out.
struct Recorded {
    qint64 lines = 0;
    QStringList texts;
    int files = 0;
};
Recorded read_recordings(const QString& folder, bool keep_texts);

class LiveRig {
public:
    LiveRig();
    ~LiveRig();

    testsupport::TempCwd cwd;
    std::unique_ptr<ConsoleHub> hub;
    LineProbe probe;

    // Types the port, presses Connect, waits for the link; binds the probe.
    bool connect_to(const QString& port, int timeout_ms = 5000);
    void disconnect();
    // Presses the buttons of the six live views (after a connect, so each
    // binds the current worker).
    void open_views();
    // The location, DETOUT and FIFO recorders on. The FIFO recorder starts
    // with the RF test's Start, whose stream is stopped again at the module.
    bool recorders_on(testsupport::SimModule& sim);
    void send(const QByteArray& bytes);
    // Processes events until pred holds.
    bool wait(const std::function<bool()>& pred, int timeout_ms);
    void settle(int ms);
};

} // namespace faults
