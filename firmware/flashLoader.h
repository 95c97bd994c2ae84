#pragma once
// The firmware update window: pick a .bin or .hex image, give the flash
// start address, run the update as a step job and follow it. Closing the
// window hides it and tells the module to leave its loader (0x11) - after a
// running update has ended, never between its frames.
#include "firmware/flashSession.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>

#include <optional>

class QEvent;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QWidget;

namespace dodaz {
class Host;
}

class FlashLoader : public QObject {
    Q_OBJECT
public:
    // Throws std::runtime_error when the form cannot be loaded or lacks one
    // of its five widgets.
    explicit FlashLoader(QObject* parent = nullptr);
    // Stops a running update (its wait ends at the next look) and waits for
    // its thread, so no step outlives the window or the core it sends through.
    ~FlashLoader() override;

    void set_host(dodaz::Host* h);
    // Sends 0x11 now, or once the running update has ended.
    void exit_fw_update_mode();
    bool eventFilter(QObject* obj, QEvent* event) override;

    QList<QByteArray> parse_bin(const QString& path) const;
    QList<QByteArray> parse_hex(const QString& path) const;
    bool wait_ack(double timeout = FlashSession::ACK_TIMEOUT_S) const { return _session.wait_ack(timeout); }

    bool job_running() const { return _job_running; }
    bool ack_ok() const { return _session.ack_ok(); }
    const QList<QByteArray>& file_parts() const { return _file_parts; }
    int total_parts() const { return _total_parts; }
    QThread* job_thread() const { return _thread.data(); }

    QWidget* ui = nullptr;
    dodaz::Host* host = nullptr;
    QString _last_dir;

    QPushButton* btn_browse = nullptr;
    QPushButton* btn_update = nullptr;
    QLineEdit* lineE_path = nullptr;
    QLineEdit* lineE_startAddr = nullptr;
    QProgressBar* progress_update = nullptr;

public slots:
    void on_browse();
    void on_update();
    void on_uart_line(const QString& s);
    void on_task_progress(int pct, const QString& msg);
    void on_step_done(const StepResult& res);
    void on_task_error(const QString& err);
    void on_task_finished(QObject* btn, const QString& msg);

signals:
    void sig_finish_ui(QObject* btn, const QString& message);

private:
    void load_image(const QString& path);
    // The start address, or nothing after the "Invalid Address" box; throws
    // for a text that is not hexadecimal.
    std::optional<quint64> start_address(const QString& text, qsizetype parts);
    void start_job(quint64 start);
    void send_exit_byte();
    void forget_image();

    FlashSession _session;
    QList<QByteArray> _file_parts;
    int _total_parts = 0;
    QString _image_path;            // the file the loaded parts came from
    StepsWorker* _worker = nullptr; // lives in the job's thread: never dereferenced here
    QPointer<QThread> _thread;
    bool _job_running = false;
    bool _job_failed = false;
    bool _exit_pending = false;
};
