#pragma once
// A whole tool against the simulated module: a fresh working folder holding
// the shipped configuration, a real main window whose link is opened through
// its own port box and Connect button, message boxes answered and recorded,
// every log line captured, and the bytes on the wire with their arrival times.
#include "app/consoleHub.h"
#include "libs/dodaz/AppCore.h"
#include "libs/dodaz/seams.h"
#include "libs/zazarude/serialWorker.h"
#include "tests/support/box_recorder.h"
#include "tests/support/event_wait.h"
#include "tests/support/log_capture.h"
#include "tests/support/sim_module.h"
#include "tests/support/temp_cwd.h"
#include "tests/support/wire_bytes.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace e2e {

// The configuration the repository ships, read from the source tree.
inline QByteArray sample_config() {
    QFile f(QStringLiteral(HALVIX_SAMPLE_CONFIG));
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the sample configuration");
    return f.readAll();
}

using testsupport::settle;
using testsupport::wait_for;

using testsupport::wire;
using testsupport::WireByte;

// Every line the current worker hands out, collected in the GUI thread.
class LineTap : public QObject {
public:
    QStringList lines;
    void attach(zazarude::serialWorker::SerialWorker* w) {
        connect(w, &zazarude::serialWorker::SerialWorker::line_arrived, this,
                [this](const QString& s) { lines.append(s); });
    }
    QStringList starting(const QString& prefix) const {
        QStringList out;
        for (const auto& l : lines)
            if (l.startsWith(prefix))
                out << l;
        return out;
    }
};

// The wire after a command of the main window: exactly the reset byte, the
// command word cmd_ms later in one piece, then the parameter typed from
// 120 ms after the word at about 5 ms a character, ended by a carriage
// return. Bounds hold on a busy two-core machine: timers may fire a little
// early (coarse timers, 5 %) and well late, never out of order.
inline void check_command_timeline(const QList<WireByte>& w, const QByteArray& cmd, const QByteArray& param,
                                   double cmd_ms) {
    QByteArray bytes;
    for (const auto& b : w)
        bytes.append(b.b);
    QCOMPARE(bytes, QByteArray("\x1a", 1) + cmd + param + '\r');
    const double t0 = w[0].t_ms;
    const double t_cmd = w[1].t_ms - t0;
    QVERIFY2(t_cmd >= cmd_ms * 0.95 - 5 && t_cmd <= cmd_ms + 150, qPrintable(QString::number(t_cmd)));
    for (qsizetype i = 1; i <= cmd.size(); ++i)
        QVERIFY2(w[i].t_ms - w[1].t_ms < 20, "the command word is split on the wire");
    const qsizetype p0 = 1 + cmd.size();
    const double t_param = w[p0].t_ms - w[1].t_ms;
    QVERIFY2(t_param >= 120 * 0.95 - 5 && t_param <= 120 + 150, qPrintable(QString::number(t_param)));
    const double per_char = (w.last().t_ms - w[p0].t_ms) / double(param.size());
    QVERIFY2(per_char >= 3.0 && per_char <= 10.0, qPrintable(QString::number(per_char)));
}

using testsupport::Boxes;

struct HubRig {
    testsupport::TempCwd cwd;
    testsupport::LogCapture log;
    Boxes boxes;
    std::unique_ptr<testsupport::SimModule> sim;
    std::unique_ptr<ConsoleHub> hub;

    explicit HubRig(const QStringList& sim_args = {}, std::optional<QByteArray> config = sample_config()) {
        if (config)
            cwd.write(QStringLiteral("config_halvix.json"), *config);
        sim = std::make_unique<testsupport::SimModule>(sim_args);
        hub = std::make_unique<ConsoleHub>();
    }
    ~HubRig() {
        QMainWindow* form = hub->ui;
        hub.reset();
        delete form;
        sim.reset();
    }
    HubRig(const HubRig&) = delete;
    HubRig& operator=(const HubRig&) = delete;

    dodaz::AppCore* core() const { return hub->core(); }

    // Types the module's port into the port box and presses Connect.
    bool connect_link() {
        hub->comb_comPort->setCurrentText(sim->port());
        hub->btn_connect->click();
        return wait_for([this] { return hub->connected && core()->link_up(); });
    }
    bool disconnect_link() {
        hub->btn_disconnect->click();
        return !hub->connected && !core()->link_up();
    }

    template <class T> T* view(const QString& key) const { return core()->get_dialog_as<T>(key); }
    QByteArray wire_bytes() const { return sim->received(); }
};

} // namespace e2e
