#pragma once
// The protocol half against the simulated loader: a real SerialWorker and
// AppCore on the module's pseudo-terminal, a FlashSession hearing the link's
// lines, and an update run as a step job in its own thread.
#include "firmware/flashSession.h"
#include "flash_fixture.h"
#include "libs/zazarude/app_logging.h"
#include "tests/serial/link_host.h"
#include "tests/support/event_wait.h"
#include "tests/support/sim_module.h"
#include "workers/laneKit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <functional>
#include <mutex>

namespace flashtest {

using testsupport::wait_for;

struct JobReport {
    QList<QPair<int, QString>> progress;
    QList<StepResult> steps;
    QStringList errors;
    int finished = 0;
    qint64 took_ms = 0;
};

struct FlashRig {
    QTemporaryDir dir;
    QString image_path = dir.filePath(QStringLiteral("flashed.bin"));
    testsupport::SimModule sim;
    serialtest::LinkHost host;
    FlashSession session{zazarude::app_logging::lazy_logger("flashLoader")};
    QObject owner; // owns the job's thread, hears the lines

    explicit FlashRig(const QStringList& loader_args = {})
        : sim(QStringList{QStringLiteral("--fwupd-image=") + image_path} + loader_args) {
        host.connect_serial(sim.port());
        if (!host.wait_connected(true))
            throw std::runtime_error("link did not come up");
        QObject::connect(host.worker(), &zazarude::serialWorker::SerialWorker::line_arrived, &owner,
                         [this](const QString& s) { session.on_uart_line(s); });
    }

    // Puts the module into its loader; the bytes sent so far are forgotten.
    bool enter_loader() {
        host.send_cmd(QStringLiteral("fwupd\r"), QString());
        if (!wait_for([&] { return host.lines.contains(QStringLiteral("LOADER READY")); }))
            return false;
        skip_ = sim.received().size();
        return true;
    }

    // What reached the module since enter_loader.
    QByteArray wire() const { return sim.received().mid(skip_); }

    // Arrival time (ms) at the module of byte `offset` of wire().
    double arrival_ms(qsizetype offset) const {
        qsizetype pos = -skip_;
        for (const auto& a : sim.arrivals()) {
            if (offset < pos + a.bytes.size())
                return a.t_us / 1000.0;
            pos += a.bytes.size();
        }
        return -1;
    }

    QByteArray flashed() const { return read_file(image_path); }

    JobReport run(quint64 start, const QList<QByteArray>& parts, int timeout_ms = 20000) {
        JobReport r;
        dodaz::AppCore* core = host.core();
        {
            std::lock_guard lock(sent_mutex_);
            sent_ms_.clear();
        }
        QElapsedTimer clock;
        clock.start();
        const auto steps = session.build_steps(
            [this, core, clock](const QByteArray& f) {
                {
                    std::lock_guard lock(sent_mutex_);
                    sent_ms_.append(clock.nsecsElapsed() / 1e6);
                }
                core->send_bytes(f);
            },
            start, parts);
        auto* worker = new StepsWorker(steps);
        WorkerConnections c;
        c.add(&BaseWorker::progress, &owner,
              [&r](int p, const QString& t) {
                  r.progress.append({p, t});
              })
            .add(&BaseWorker::step_done, &owner, [&r](const StepResult& s) { r.steps.append(s); })
            .add(&BaseWorker::error, &owner, [&r](const QString& e) { r.errors.append(e); })
            .add(&BaseWorker::finished, &owner, [&r] { ++r.finished; });
        QElapsedTimer t;
        t.start();
        start_worker(&owner, worker, c);
        wait_for([&] { return r.finished > 0; }, timeout_ms);
        r.took_ms = t.elapsed();
        return r;
    }

    // When each frame of the last run was handed to the core (ms from the
    // run's start), as the job thread saw it.
    QList<double> sent_ms() const {
        std::lock_guard lock(sent_mutex_);
        return sent_ms_;
    }

private:
    qsizetype skip_ = 0;
    mutable std::mutex sent_mutex_;
    QList<double> sent_ms_;
};

} // namespace flashtest
