#pragma once
// A main window in a fresh working folder with the sample configuration, its
// log lines captured, and helpers to bring the link up to a simulated module.
#include "app/consoleHub.h"
#include "libs/dodaz/AppCore.h"
#include "tests/support/log_capture.h"
#include "tests/support/sim_module.h"
#include "tests/support/temp_cwd.h"
#include "tests/support/time_scale.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QThread>
#include <functional>
#include <memory>

namespace hubtest {

inline QByteArray sample_config() {
    QFile f(QStringLiteral(HALVIX_SOURCE_DIR "/config_halvix.json"));
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("sample configuration not found");
    return f.readAll();
}

// Processes events until pred holds or the time is up.
inline bool wait_for(const std::function<bool()>& pred, int timeout_ms = 5000) {
    QDeadlineTimer dl(testsupport::scaled_ms(timeout_ms));
    while (!dl.hasExpired()) {
        if (pred())
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return pred();
}

inline void settle(int ms) {
    QDeadlineTimer dl(ms);
    while (!dl.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

struct HubRig {
    testsupport::TempCwd cwd;
    testsupport::LogCapture logs;
    std::unique_ptr<ConsoleHub> hub;

    explicit HubRig(bool with_config = true) {
        if (with_config)
            cwd.write(QStringLiteral("config_halvix.json"), sample_config());
        hub = std::make_unique<ConsoleHub>();
        hub->ui->show();
    }
    ~HubRig() {
        if (!hub)
            return;
        QPointer<QMainWindow> form = hub->ui;
        if (form)
            form->close();
        hub.reset();
        delete form.data();
    }

    dodaz::AppCore* core() const { return hub->core(); }

    // Status texts in the order shown (the core logs each one).
    QStringList statuses() const { return logs.texts(QStringLiteral("AppCore"), QStringLiteral("debug")); }
    QString status_line() const { return hub->ui->statusBar()->currentMessage(); }
    // Every line the main window logged at info level.
    QStringList received_lines() const {
        QStringList out = logs.texts(QStringLiteral("ConsoleHub"), QStringLiteral("info"));
        out.removeAll(QStringLiteral("UI File Load ---> OK"));
        return out;
    }

    void choose(const QString& port, const QString& baud = QStringLiteral("115200")) {
        hub->comb_comPort->setEditText(port);
        if (hub->comb_baudRate->findText(baud) < 0)
            hub->comb_baudRate->addItem(baud);
        hub->comb_baudRate->setCurrentText(baud);
    }

    // Connects with the connect button and waits for the worker's report.
    bool link_up(const testsupport::SimModule& sim) {
        choose(sim.port());
        hub->btn_connect->click();
        return wait_for([&] { return hub->connected; });
    }

    // The main window has routed this line (it logs each line first).
    bool wait_routed(const QString& line, int timeout_ms = 5000) const {
        return wait_for([&] { return logs.contains(line, QStringLiteral("info")); }, timeout_ms);
    }

    // The files of the location log folder.
    QStringList loc_files() const {
        return QDir(cwd.path() + QStringLiteral("/logs_LOC")).entryList(QDir::Files, QDir::Name);
    }
};

// The lines of a file, split into its "#" header lines and its records.
struct LogFile {
    QStringList header;
    QStringList records;
};

inline LogFile read_log(const QString& path) {
    LogFile out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    const QString all = QString::fromUtf8(f.readAll());
    QStringList lines = all.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (const QString& l : lines)
        (l.startsWith(QLatin1Char('#')) ? out.header : out.records) << l;
    return out;
}

} // namespace hubtest
