#pragma once
// The firmware window in the whole tool: a real main window linked to the
// simulated module, the file dialog answered with a chosen path, message
// boxes answered and recorded, the loader's saved image at hand.
#include "firmware/flashLoader.h"
#include "flash_fixture.h"
#include "tests/mainwindow/hub_rig.h"
#include "tests/support/box_recorder.h"

#include <QLineEdit>
#include <QProgressBar>

namespace flashtest {

struct WindowRig : hubtest::HubRig {
    QTemporaryDir dir;
    QString flashed = dir.filePath(QStringLiteral("flashed.bin"));
    testsupport::SimModule sim;
    testsupport::Boxes boxes;
    dodaz::seams::Handlers saved = dodaz::seams::handlers();
    QString next_pick; // what the file dialog answers; empty: cancelled
    QStringList dialog_titles;
    QStringList dialog_filters;
    FlashLoader* win = nullptr;

    explicit WindowRig(const QStringList& loader_args = {})
        : sim(QStringList{QStringLiteral("--fwupd-image=") + flashed} + loader_args) {
        dodaz::seams::handlers().open_file = [this](QWidget*, const QString& title, const QString&,
                                                    const QString& filter) {
            dialog_titles << title;
            dialog_filters << filter;
            return next_pick;
        };
        if (!link_up(sim))
            throw std::runtime_error("link did not come up");
    }
    ~WindowRig() { dodaz::seams::handlers().open_file = saved.open_file; }

    // The window as the core opens it, with the module put into its loader
    // at once (the preset's one-second wait is tested on its own).
    void open() {
        hub->send_cmd(QStringLiteral("fwupd\r"), QString());
        win = core()->open_dialog<FlashLoader>(QStringLiteral("FlashLoader"), false, true);
        if (!wait_routed(QStringLiteral("LOADER READY")))
            throw std::runtime_error("the module did not enter its loader");
    }

    QString file(const QString& name, const QByteArray& content) const { return write_file(dir, name, content); }

    void pick(const QString& path) {
        next_pick = path;
        win->btn_browse->click();
    }

    void update(const QString& address) {
        win->lineE_startAddr->setText(address);
        win->btn_update->click();
    }

    bool wait_end(int timeout_ms = 15000) const {
        return hubtest::wait_for([&] { return !win->job_running(); }, timeout_ms);
    }

    // What reached the module after the loader command.
    QByteArray after_loader() const {
        const QByteArray all = sim.received();
        const qsizetype at = all.indexOf("fwupd\r");
        return at < 0 ? QByteArray() : all.mid(at + 6);
    }

    QStringList window_log(const QString& level) const { return logs.texts(QStringLiteral("flashLoader"), level); }
    QStringList box_titles() const {
        QStringList out;
        for (const auto& b : boxes.shown)
            out << b.title;
        return out;
    }
};

} // namespace flashtest
