#pragma once
// A stand-in for the main window in tests of a single window: it records
// what the window asks the host to send.
#include "libs/dodaz/Host.h"

#include <QObject>
#include <QPair>
#include <QStringList>

namespace testsupport {

class FakeHost : public QObject, public dodaz::Host {
    Q_OBJECT
public:
    zazarude::serialWorker::SerialWorker* worker_ = nullptr;
    dodaz::AppCore* core_ = nullptr;
    QList<QPair<QString, QString>> commands;
    int resets = 0;

    zazarude::serialWorker::SerialWorker* worker() const override { return worker_; }
    dodaz::AppCore* core() const override { return core_; }
    QObject* host_object() override { return this; }

public slots:
    void send_cmd(const QString& cmd_code, const QString& param) override { commands.append({cmd_code, param}); }
    void on_request_reset() override { ++resets; }
};

} // namespace testsupport
