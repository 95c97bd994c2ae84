/*
 * Base for tool dialogs. It loads ui/<word>.ui, prepares it with this object, and deletes the form
 * after removing this object's event filter. A configured press reads ./config_halvix.json, looks
 * up its key and requires a (command, value) pair. It may map the value, then emits sig_send_reset
 * in the order the press asks and schedules sig_send_cmd after CMD_DELAY_MS. Failures along that
 * path are thrown and caught in run_configured, which logs them and passes the text to the press's
 * failure callback.
 */
#include "dialogs/dialogFrame.h"

#include "libs/dodaz/guarded.h"
#include "libs/dodaz/numbers.h"
#include "libs/dodaz/tool_window.h"
#include "libs/zazarude/app_logging.h"
#include "libs/zazarude/dataIO.h"
#include "libs/zazarude/fileMg.h"

#include <QDialog>
#include <QEvent>
#include <QJsonObject>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <stdexcept>

namespace {

// Throws so any config error unwinds to run_configured's catch.
[[noreturn]] void fail(const QString& text) {
    throw std::runtime_error(text.toStdString());
}

// The pair (command, value) an entry must give, or the unpacking error.
void require_pair(const QStringList& texts) {
    // Three or more entries fail as too many; one fails as "got 1".
    if (texts.size() > 2)
        fail(QStringLiteral("too many values to unpack (expected 2)"));
    if (texts.size() < 2)
        fail(QStringLiteral("not enough values to unpack (expected 2, got %1)").arg(texts.size()));
}

} // namespace

DialogFrame::DialogFrame(const QString& word, const zazarude::app_logging::Logger& log, QObject* parent)
    : QObject(parent), word_(word), log_(log) {
    // The unique_ptr deletes the form if prepare_form throws; after release, the destructor owns
    // it.
    std::unique_ptr<QWidget> form(dodaz::ui_tools::load_form(QStringLiteral("ui/") + word + QStringLiteral(".ui")));
    dodaz::tool_window::prepare_form(form.get(), this);
    ui = form.release();
}

DialogFrame::~DialogFrame() {
    if (ui) {
        ui->removeEventFilter(this);
        delete ui;
    }
}

void DialogFrame::show() {
    dodaz::tool_window::show_form(ui);
}

bool DialogFrame::eventFilter(QObject* obj, QEvent* event) {
    return dodaz::tool_window::hide_on_close(obj, event, ui, log_, word_);
}

int DialogFrame::exec_form() {
    if (auto* dialog = qobject_cast<QDialog*>(ui))
        return dialog->exec();
    show();
    return 0;
}

// Returns `def` whenever parse_int gives no value.
std::int64_t DialogFrame::_to_int(const QString& text, std::int64_t def) {
    return dodaz::numbers::parse_int(text).value_or(def);
}

void DialogFrame::run_configured(const Press& press) {
    try {
        configured_steps(press);
    } catch (const std::exception& e) {
        const QString error = QString::fromUtf8(e.what());
        // An empty error_prefix gives "Failed to execute <key>: " before the error text.
        const QString prefix = press.error_prefix.isEmpty()
                                   ? QStringLiteral("Failed to execute ") + press.key + QStringLiteral(": ")
                                   : press.error_prefix;
        log_.error(prefix + error);
        if (press.failure)
            press.failure(error);
    }
}

void DialogFrame::configured_steps(const Press& press) {
    const QJsonValue config = zazarude::fileMg::load_json_file(QStringLiteral("./config_halvix.json"));
    if (!config.isObject())
        fail(QStringLiteral("Failed to load config file, or invalid JSON format."));
    const QJsonObject entries = config.toObject();
    if (!entries.contains(press.key))
        fail(QStringLiteral("\"Configuration key '%1' not found in config_halvix.json\"").arg(press.key));
    const QStringList texts = zazarude::dataIO::to_cmd_value(entries.value(press.key));
    require_pair(texts);
    const QString cmd = texts[0];
    // The press's value callback, if any, rewrites the configured value before it is logged and
    // sent.
    const QString value = press.value ? press.value(texts[1]) : texts[1];

    const QString line =
        QStringLiteral("Action: ") + press.key + QStringLiteral(" | cmd=") + cmd + QStringLiteral(" value=") + value;
    switch (press.order) {
    case Press::Order::ResetThenLine:
        emit sig_send_reset();
        log_.debug(line);
        break;
    case Press::Order::LineThenReset:
        log_.debug(line);
        emit sig_send_reset();
        break;
    case Press::Order::ResetOnly:
        emit sig_send_reset();
        break;
    }
    // Each press owns its timer: a later press or a hidden window cancels nothing.
    QTimer::singleShot(CMD_DELAY_MS, this,
                       [this, cmd, value] { dodaz::guarded("sig_send_cmd", [&] { emit sig_send_cmd(cmd, value); }); });
    // `after` runs at once, before the delayed command is emitted.
    if (press.after)
        press.after(cmd, value);
}
