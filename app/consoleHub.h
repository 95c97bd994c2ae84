#pragma once
// The controller of the main window: the one serial link, command sending,
// the routing of every received line to the detection views and the location
// log, and the buttons that open the tool windows.
#include "libs/dodaz/Host.h"
#include "libs/zazarude/log_utils.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QMainWindow;
class QPushButton;
class QThread;
class QEvent;

namespace zazarude::serialWorker {
class SerialWorker;
class TxQueue;
} // namespace zazarude::serialWorker

namespace dodaz {
class AppCore;
}

class ConsoleHub : public QObject, public dodaz::Host {
    Q_OBJECT
public:
    // Loads "ui/consoleHub.ui"; throws when the form cannot be opened or is
    // not a main window.
    ConsoleHub();
    ~ConsoleHub() override;

    // Sends the reset, reads cfg_key from the configuration afresh, schedules
    // its command delay_ms later, and opens the window of class T under
    // key_open at once (also after a configuration failure).
    template <class T>
    void send_cmd_then_open(const QString& key_open, const QString& cfg_key, int delay_ms = 1000);
    // The same without a window (the user-command preset).
    void send_cmd_then_open(const QString& cfg_key, int delay_ms = 1000);

    void scan_ports();
    void connect_serial();
    void disconnect_serial(bool ui_updates = true);

    // dodaz::Host
    zazarude::serialWorker::SerialWorker* worker() const override { return worker_; }
    dodaz::AppCore* core() const override { return core_; }
    void send_cmd(const QString& cmd_code, const QString& param) override;
    QObject* host_object() override { return this; }

    bool eventFilter(QObject* obj, QEvent* ev) override;

    // Null once the main window object is gone (its widgets with it).
    QPointer<QMainWindow> ui;
    bool connected = false;
    QThread* thread = nullptr;
    std::shared_ptr<zazarude::serialWorker::TxQueue> txq;
    std::unique_ptr<zazarude::log_utils::FileLogger> loc_logger;

    QPushButton* btn_scan = nullptr;
    QPushButton* btn_connect = nullptr;
    QPushButton* btn_disconnect = nullptr;
    QPushButton* btn_mcuReset = nullptr;
    QPushButton* btn_powerWalker = nullptr;
    QPushButton* btn_location2D_det = nullptr;
    QPushButton* btn_location3D_det = nullptr;
    QPushButton* btn_motionDet = nullptr;
    QPushButton* btn_chatterDial = nullptr;
    QPushButton* btn_userCmd = nullptr;
    QPushButton* btn_stirLamp = nullptr;
    QPushButton* btn_planeFix = nullptr;
    QPushButton* btn_rangeBearing = nullptr;
    QPushButton* btn_rangeBearingAudit = nullptr;
    QPushButton* btn_binTally = nullptr;
    QPushButton* btn_toneBurst = nullptr;
    QPushButton* btn_listenPass = nullptr;
    QPushButton* btn_knobBoard = nullptr;
    QPushButton* btn_flashLoader = nullptr;
    QCheckBox* chk_locationLog = nullptr;
    QCheckBox* chk_parse3D = nullptr;
    QPushButton* btn_sieve = nullptr;
    QPushButton* btn_spectraLab = nullptr;
    QPushButton* btn_waveBench = nullptr;
    QComboBox* comb_comPort = nullptr;
    QComboBox* comb_baudRate = nullptr;

public slots:
    void on_line(const QString& s);
    void on_request_reset() override;

private:
    // Reads the preset's entry and schedules its command; failures are logged.
    void schedule_preset(const QString& cfg_key, int delay_ms);
    // link: the number of the link that reported (see link_id_).
    void on_connection_report(quint64 link, bool up);
    void on_status_report(quint64 link, const QString& text);
    void release_thread();
    void wire_buttons();
    // The main window and the widgets below are still there.
    // isNull never casts: this may be asked while the form is destroyed.
    bool form_alive() const { return !ui.isNull() && !_form_gone; }
    void show_status(const QString& text);

    zazarude::serialWorker::SerialWorker* worker_ = nullptr;
    // Numbers each worker started, and changes when one is let go of: a
    // worker's address may be reused by the next, its number never is.
    quint64 link_id_ = 0;
    dodaz::AppCore* core_ = nullptr;
    bool _closing = false;
    // The form as the event filter sees it: compared, never dereferenced.
    const QObject* form_object_ = nullptr;
    bool _form_gone = false;
};

#include "libs/dodaz/AppCore.h"

template <class T>
void ConsoleHub::send_cmd_then_open(const QString& key_open, const QString& cfg_key, int delay_ms) {
    on_request_reset();
    schedule_preset(cfg_key, delay_ms);
    if (!key_open.isEmpty())
        core_->open_dialog<T>(key_open, false, true);
}
