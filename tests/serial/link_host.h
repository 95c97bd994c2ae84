#pragma once
// A small main window for the link tests: it drives the real SerialWorker
// and AppCore the way the main-window controller does (connect, disconnect,
// stale reports of an earlier worker ignored) and records what reaches it.
#include "libs/dodaz/AppCore.h"
#include "libs/dodaz/Host.h"
#include "libs/zazarude/serialWorker.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QThread>
#include <memory>

namespace serialtest {

class LinkHost : public QObject, public dodaz::Host {
    Q_OBJECT
public:
    LinkHost();
    ~LinkHost() override;

    zazarude::serialWorker::SerialWorker* worker() const override { return worker_; }
    dodaz::AppCore* core() const override { return core_.get(); }
    QObject* host_object() override { return this; }
    void send_cmd(const QString& cmd_code, const QString& param) override;
    void on_request_reset() override;

    // Starts a worker on port; returns at once (reports arrive later).
    void connect_serial(const QString& port, qint32 baud = 115200);
    // stop, quit, wait up to 1000 ms; returns the milliseconds it took.
    qint64 disconnect_serial();
    // Processes events until the worker reported a state (true when it did).
    bool wait_connected(bool state, int timeout_ms = 5000);
    bool wait_lines(int count, int timeout_ms = 10000);

    QMainWindow form;
    QPushButton* btn_connect;
    QPushButton* btn_disconnect;
    QPushButton* btn_mcuReset;
    QPushButton* btn_waveBench;
    QPushButton* btn_sieve;
    QCheckBox* chk_locationLog;
    std::shared_ptr<zazarude::serialWorker::TxQueue> txq = std::make_shared<zazarude::serialWorker::TxQueue>();
    std::unique_ptr<dodaz::AppCore> core_;

    QStringList lines;
    QStringList statuses;
    QList<bool> reports;
    bool is_connected = false;
    QThread* thread = nullptr;
    zazarude::serialWorker::SerialWorker* worker_ = nullptr;

public slots:
    void on_line(const QString& s) { lines.append(s); }

private:
    void on_connected(bool up);
    void on_status(const QString& s);
};

// Flood line n as the simulated module makes it.
QString flood_line(qint64 n, int len = 80);

} // namespace serialtest
