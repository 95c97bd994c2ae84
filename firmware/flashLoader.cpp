/*
 * Controls the firmware update window. The constructor loads its own form and requires five
 * widgets. Browse picks a .bin or .hex file and turns it into 2048-byte parts. Update checks the
 * start address, builds the session's steps around the host core's send_bytes and runs them on a
 * worker thread whose progress, errors and end come back to the window. UART lines from the host's
 * serial worker feed the same session. The flags _job_running, _job_failed and _exit_pending tie
 * on_update, on_task_error, on_task_finished and exit_fw_update_mode together, so the exit frame
 * never goes out while a job runs.
 */
#include "firmware/flashLoader.h"

#include "firmware/firmwareImage.h"
#include "firmware/flashProtocol.h"
#include "libs/dodaz/AppCore.h"
#include "libs/dodaz/Host.h"
#include "libs/dodaz/guarded.h"
#include "libs/dodaz/numbers.h"
#include "libs/dodaz/pytext.h"
#include "libs/dodaz/qt_filePickers.h"
#include "libs/dodaz/seams.h"
#include "libs/dodaz/tool_window.h"
#include "libs/dodaz/ui_tools.h"
#include "libs/zazarude/fileMg.h"
#include "libs/zazarude/app_logging.h"
#include "libs/zazarude/serialWorker.h"
#include "workers/laneKit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QUiLoader>
#include <QWidget>

#include <memory>
#include <stdexcept>

using dodaz::ui_tools::find_child_safe;

namespace {

zazarude::app_logging::Logger& g_log = zazarude::app_logging::lazy_logger("flashLoader");

const QString kForm = QStringLiteral("ui/flashLoader.ui");
const QString kFilter =
    QStringLiteral("Firmware Files (*.bin *.hex);;BIN Files (*.bin);;HEX Files (*.hex);;All Files (*)");
// The highest address any byte of the image may land at: the image must fit a 32-bit address
// space.
constexpr quint64 kAddressLimit = 0xFFFFFFFFull;

template <class T> T* needed(T* w, const char* name) {
    return dodaz::ui_tools::require_found(w, QLatin1String(name), QStringLiteral("flashLoader"));
}

// The window's form. Unlike the other windows, this one reports a form that
// loads as nothing without its path: "Load UI failed".
QWidget* load_window_form() {
    const QString path = dodaz::ui_tools::resolve_form_path(kForm);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Open UI failed: %1 (%2)").arg(file.errorString(), path).toStdString());
    QUiLoader loader;
    QWidget* form = loader.load(&file);
    file.close();
    if (!form)
        throw std::runtime_error("Load UI failed");
    return form;
}

// Empty text fails, so an empty field or a bare "0x" is rejected.
bool is_hex_digits(QStringView s) {
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            return false;
    return true;
}

QString step_text(const StepResult& r) {
    QStringList outs;
    // Each output is shown through QVariant::toString before it is listed.
    for (const QVariant& v : r.outputs)
        outs << v.toString();
    return QStringLiteral("StepResult(label=%1, outputs=%2)")
        .arg(dodaz::pytext::str_repr(r.label), dodaz::pytext::list_repr(outs));
}

} // namespace

FlashLoader::FlashLoader(QObject* parent) : QObject(parent), _session(g_log) {
    // The unique_ptr deletes the form if any lookup below throws, and ownership passes to ui only
    // at the release once nothing else can fail.
    std::unique_ptr<QWidget> form(load_window_form());
    ui = form.get();
    dodaz::tool_window::prepare_form(ui, this);

    btn_browse = find_child_safe<QPushButton>(ui, QStringLiteral("btn_browse"));
    btn_update = find_child_safe<QPushButton>(ui, QStringLiteral("btn_update"));
    lineE_path = find_child_safe<QLineEdit>(ui, QStringLiteral("lineE_path"));
    lineE_startAddr = find_child_safe<QLineEdit>(ui, QStringLiteral("lineE_startAddr"));
    progress_update = find_child_safe<QProgressBar>(ui, QStringLiteral("progress_update"));
    // All five widgets are looked up first and then checked in this order, so the first missing
    // name is the one reported.
    needed(btn_browse, "btn_browse");
    needed(btn_update, "btn_update");
    needed(lineE_path, "lineE_path");
    needed(lineE_startAddr, "lineE_startAddr");
    needed(progress_update, "progress_update");

    // The picker's starting folder is updated through the pointer given in on_browse.
    _last_dir = QDir::currentPath();
    progress_update->setValue(0);

    connect(btn_browse, &QPushButton::clicked, this, &FlashLoader::on_browse);
    connect(btn_update, &QPushButton::clicked, this, &FlashLoader::on_update);
    // The worker's finished report reaches on_task_finished through this signal.
    connect(this, &FlashLoader::sig_finish_ui, this, &FlashLoader::on_task_finished);
    form.release();
}

FlashLoader::~FlashLoader() {
    _session.stop();
    // The job thread's own teardown asks the job to stop and waits for it;
    // with the session stopped the step in flight ends at its next look.
    delete _thread.data();
    if (ui) {
        // The filter is removed before the form goes, so its teardown no longer calls into this
        // object while it is being destroyed.
        ui->removeEventFilter(this);
        delete ui;
    }
}

// ---- host ----

void FlashLoader::set_host(dodaz::Host* h) {
    // A null host is kept too; Update and the exit frame then report that nothing is connected.
    host = h;
    try {
        // A host without a worker yet only logs a warning, so set_host can be called again once
        // one exists.
        zazarude::serialWorker::SerialWorker* worker = h ? h->worker() : nullptr;
        if (worker) {
            // Bound once per worker, so a line never counts twice.
            connect(worker, &zazarude::serialWorker::SerialWorker::line_arrived, this, &FlashLoader::on_uart_line,
                    Qt::UniqueConnection);
            g_log.debug(QStringLiteral("FlashLoader: on_uart_line connected via set_host()"));
        } else {
            g_log.warning(QStringLiteral("FlashLoader: host.worker not available yet"));
        }
    } catch (const std::exception& e) {
        g_log.warning(QStringLiteral("FlashLoader: failed to connect line_arrived: ") + QString::fromUtf8(e.what()));
    }
    // Logged whether or not the worker could be connected.
    g_log.info(QStringLiteral("FlashLoader UI ready"));
}

void FlashLoader::on_uart_line(const QString& s) {
    try {
        // A line the session cannot parse costs only a warning; the connection stays.
        _session.on_uart_line(s);
    } catch (const std::exception& e) {
        g_log.warning(QStringLiteral("UART line parse failed: ") + QString::fromUtf8(e.what()));
    }
}

// ---- image ----

QList<QByteArray> FlashLoader::parse_bin(const QString& path) const {
    return flashimage::parse_bin(path);
}

QList<QByteArray> FlashLoader::parse_hex(const QString& path) const {
    return flashimage::parse_hex(path);
}

void FlashLoader::on_browse() {
    dodaz::guarded("FlashLoader.on_browse", [&] {
        dodaz::qt_filePickers::PickOptions o;
        o.line_edit = lineE_path;
        o.title = QStringLiteral("Select Firmware File");
        o.name_filter = kFilter;
        o.last_dir = &_last_dir;
        if (const auto picked = dodaz::qt_filePickers::pick_file_path(ui, o))
            load_image(*picked);
    });
}

void FlashLoader::forget_image() {
    // Clearing the parts as well as the field makes a later Update report No File rather than
    // flash an older image.
    _file_parts.clear();
    _total_parts = 0;
    _image_path.clear();
    lineE_path->clear();
}

void FlashLoader::load_image(const QString& path) {
    const QFileInfo fi(path);
    // Not QFileInfo::suffix(), which says "bin" for the hidden name ".bin".
    const QString ext = zazarude::fileMg::last_extension(fi.fileName()).mid(1).toLower();
    if (ext != QLatin1String("bin") && ext != QLatin1String("hex")) {
        // The field names the image that Update would flash.
        lineE_path->setText(_image_path);
        dodaz::seams::warning(ui, QStringLiteral("Invalid File"), QStringLiteral("Only .bin or .hex supported."));
        return;
    }
    QList<QByteArray> parts;
    try {
        // A parse error and an image without parts both end in forget_image, so a failed load also
        // drops the image loaded before.
        parts = ext == QLatin1String("bin") ? parse_bin(path) : parse_hex(path);
    } catch (const std::exception& e) {
        g_log.warning(
            QStringLiteral("Failed to parse firmware file %1: %2").arg(fi.fileName(), QString::fromUtf8(e.what())));
        parts.clear();
    }
    if (parts.isEmpty()) {
        forget_image();
        dodaz::seams::critical(ui, QStringLiteral("Parse Error"), QStringLiteral("Failed to parse firmware file."));
        return;
    }
    // The new image replaces the old one only after it has parsed to at least one part.
    _file_parts = parts;
    _total_parts = int(parts.size());
    _image_path = path;
    g_log.info(QStringLiteral("Loaded firmware %1, %2 parts").arg(fi.fileName(), QString::number(_total_parts)));
}

// ---- update ----

std::optional<quint64> FlashLoader::start_address(const QString& text, qsizetype parts) {
    QStringView digits(text);
    // The "0x" or "0X" prefix is optional, so "8000" and "0x8000" are the same address.
    if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        digits = digits.mid(2);
    if (!is_hex_digits(digits))
        throw std::invalid_argument(QStringLiteral("invalid literal for int() with base 16: %1")
                                        .arg(dodaz::pytext::str_repr(text))
                                        .toStdString());
    // Nothing for more than 64 bits: out of range as well.
    const auto value = dodaz::numbers::parse_hex(text);
    const quint64 span = quint64(parts) * quint64(flashimage::PART_SIZE);
    // The start is checked alone first, so the sum cannot wrap. With 3 parts the span is 6144
    // bytes: 0xFFFFE800 ends exactly at 0xFFFFFFFF and passes, while 0xFFFFF000 runs past it and
    // is refused. on_update never passes zero parts, so span - 1 cannot wrap either.
    if (!value || *value > kAddressLimit || *value + span - 1 > kAddressLimit) {
        dodaz::seams::warning(ui, QStringLiteral("Invalid Address"), QStringLiteral("Start address out of range."));
        return std::nullopt;
    }
    return *value;
}

void FlashLoader::on_update() {
    dodaz::guarded("FlashLoader.on_update", [&] {
        // One job at a time; the flag stays set until the finished report, even after an error.
        if (_job_running) {
            g_log.warning(QStringLiteral("FW update already running, request ignored."));
            return;
        }
        if (_file_parts.isEmpty()) {
            dodaz::seams::warning(ui, QStringLiteral("No File"),
                                  QStringLiteral("Please select a firmware file first."));
            return;
        }
        // The steps send through the core, so without it nothing could go out.
        if (!host || !host->core()) {
            dodaz::seams::critical(ui, QStringLiteral("Error"), QStringLiteral("ConsoleHub core not found."));
            return;
        }
        const QString text = lineE_startAddr->text().trimmed();
        const auto start = start_address(text, _file_parts.size());
        if (!start)
            return;
        // Logs the address as typed and in normalized form, for example "0xabc" beside
        // "0x00000ABC".
        g_log.info(QStringLiteral("Start FW update to Flash Address(0x):") + text + QStringLiteral(" 0x") +
                   QStringLiteral("%1").arg(*start, 8, 16, QLatin1Char('0')).toUpper());
        progress_update->setValue(0);
        start_job(*start);
    });
}

void FlashLoader::start_job(quint64 start) {
    // The core outlives this window (it deletes its windows), and the window
    // waits for its job before it goes: the steps may send through it.
    dodaz::AppCore* core = host->core();
    auto steps = _session.build_steps([core](const QByteArray& frame) { core->send_bytes(frame); }, start, _file_parts);
    auto* worker = new StepsWorker(std::move(steps));
    WorkerConnections c;
    c.add(&BaseWorker::progress, this, &FlashLoader::on_task_progress)
        .add(&BaseWorker::step_done, this, &FlashLoader::on_step_done)
        .add(&BaseWorker::error, this, &FlashLoader::on_task_error)
        .add(&BaseWorker::finished, [this] { emit sig_finish_ui(btn_update, QStringLiteral("FW Update Done")); });
    // Cleared for each job, so an earlier failure does not mark this one.
    _job_failed = false;
    _worker = worker;
    _thread = start_worker(ui, worker, c);
    // The flag and the disabled button stay until on_task_finished, apart from the early re-enable
    // in on_task_error.
    _job_running = true;
    btn_update->setEnabled(false);
}

void FlashLoader::on_task_progress(int pct, const QString&) {
    progress_update->setValue(pct);
}

void FlashLoader::on_step_done(const StepResult& res) {
    g_log.debug(step_text(res));
}

void FlashLoader::on_task_error(const QString& err) {
    dodaz::guarded("FlashLoader.on_task_error", [&] {
        // Marked before the box: the end report arrives while it is open.
        _job_failed = true;
        g_log.error(QStringLiteral("FW update error: ") + err);
        dodaz::seams::message(ui, QMessageBox::Critical, QStringLiteral("Error"), err, QMessageBox::Ok,
                              QMessageBox::NoButton, Qt::PlainText);
        // Update is enabled again right away, but a press before the finished report is still
        // refused because _job_running is true.
        btn_update->setEnabled(true);
    });
}

void FlashLoader::on_task_finished(QObject*, const QString& msg) {
    dodaz::guarded("FlashLoader.on_task_finished", [&] {
        _job_running = false;
        btn_update->setEnabled(true);
        // For a failed job, _job_failed was set by on_task_error before the finished report
        // arrived.
        if (_job_failed) {
            // The bar stays where the update stopped.
            g_log.error(QStringLiteral("FW Update Failed"));
        } else {
            progress_update->setValue(100);
            g_log.info(msg);
        }
        // A close during the job held the exit frame back; it goes out now that no frames are in
        // flight.
        if (_exit_pending) {
            _exit_pending = false;
            send_exit_byte();
        }
    });
}

// ---- close ----

bool FlashLoader::eventFilter(QObject* obj, QEvent* event) {
    // A close hides the window and asks the loader to leave update mode.
    return dodaz::tool_window::close_to_hide(obj, event, ui, g_log, QStringLiteral("flashLoader"),
                                             [this] { exit_fw_update_mode(); });
}

void FlashLoader::exit_fw_update_mode() {
    // Without a host nothing is sent and nothing is held back for later.
    if (!host) {
        g_log.warning(QStringLiteral("Host is not connected or initialized."));
        return;
    }
    if (_job_running) {
        // Never between the frames of an update: the loader would take the
        // byte as the start of a frame, or leave with half an image.
        if (!_exit_pending)
            g_log.info(QStringLiteral("Ctrl+Q held until the FW update ends"));
        // Repeated closes during one job log only once and still send a single frame at the end.
        _exit_pending = true;
        return;
    }
    send_exit_byte();
}

void FlashLoader::send_exit_byte() {
    dodaz::AppCore* core = host ? host->core() : nullptr;
    // exit_fw_update_mode has already returned when there is no host, so from there only a host
    // without a core reaches this throw.
    if (!core)
        throw std::runtime_error("ConsoleHub core not found.");
    core->send_bytes(flashprotocol::exit_frame());
    g_log.info(QStringLiteral("Sent Ctrl+Q, exit FW update mode"));
}
