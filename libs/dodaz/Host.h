#pragma once
// What a tool window may use of the main window: the serial worker of the
// moment (none while no link is up), the application core, and the two
// sending entry points. The main-window controller implements it, so no
// window library depends on the main window's.
#include <QString>

class QObject;
namespace zazarude::serialWorker {
class SerialWorker;
}

namespace dodaz {

class AppCore;

class Host {
public:
    virtual ~Host() = default;
    virtual zazarude::serialWorker::SerialWorker* worker() const = 0;
    virtual AppCore* core() const = 0;
    virtual void send_cmd(const QString& cmd_code, const QString& param) = 0;
    virtual void on_request_reset() = 0;
    // The QObject behind the host, for signal connections.
    virtual QObject* host_object() = 0;
};

} // namespace dodaz
