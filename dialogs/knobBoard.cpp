/*
 * Drives the parameter set dialog. The constructor binds the five required buttons and starts in
 * Idle. Init runs the configured "knobBoard" press in reset-only order and opens the row buttons
 * once its command is scheduled. Set reads "./knobBoard.txt", filters each row through row_text
 * and schedules the rows that pass as value-only commands, 250 ms apart. Save, Clear and Exit hand
 * their word to send_word, which returns the buttons to Idle. Every handler runs inside
 * dodaz::guarded, and rows and words are emitted later from the event loop.
 */
#include "dialogs/knobBoard.h"

#include "libs/dodaz/guarded.h"
#include "libs/dodaz/pytext.h"
#include "libs/zazarude/app_logging.h"
#include "libs/zazarude/dataIO.h"

#include <QPushButton>
#include <QTimer>

namespace {

zazarude::app_logging::Logger& g_log = zazarude::app_logging::lazy_logger("knobBoard");

// The module reads a row as typed ASCII: other characters would be dropped
// on the way, and a control character (0x1A above all) would act on it.
bool printable_ascii(const QStringList& row) {
    // Every character of every field counts, the key included: a tab (0x09) or an "é" anywhere
    // rejects the whole row.
    for (const QString& field : row)
        for (QChar c : field)
            if (c.unicode() < 0x20 || c.unicode() > 0x7E)
                return false;
    return true;
}

} // namespace

KnobBoard::KnobBoard(QObject* parent) : DialogFrame(QStringLiteral("knobBoard"), g_log, parent) {
    btn_init = required<QPushButton>("btn_init");
    btn_set = required<QPushButton>("btn_set");
    btn_save = required<QPushButton>("btn_save");
    btn_clear = required<QPushButton>("btn_clear");
    btn_exit = required<QPushButton>("btn_exit");
    connect(btn_init, &QPushButton::clicked, this, &KnobBoard::on_btn_init);
    connect(btn_set, &QPushButton::clicked, this, &KnobBoard::on_btn_set);
    connect(btn_save, &QPushButton::clicked, this, &KnobBoard::on_btn_save);
    connect(btn_clear, &QPushButton::clicked, this, &KnobBoard::on_btn_clear);
    connect(btn_exit, &QPushButton::clicked, this, &KnobBoard::on_btn_exit);
    // Idle: Set, Save and Clear stay disabled until Init gets as far as scheduling its command.
    set_rows_enabled(false);
}

void KnobBoard::set_rows_enabled(bool on) {
    btn_set->setEnabled(on);
    btn_save->setEnabled(on);
    btn_clear->setEnabled(on);
}

void KnobBoard::on_btn_init() {
    dodaz::guarded("knobBoard init", [&] {
        Press p;
        p.key = QStringLiteral("knobBoard");
        p.order = Press::Order::ResetOnly;
        // The entry's own value is dropped, so the command goes out with an empty value.
        p.value = [](const QString&) { return QString(); }; // parameter mode takes no value
        // Runs only after the command is scheduled, so a press that fails earlier leaves the row
        // buttons disabled.
        p.after = [this](const QString& cmd, const QString&) {
            set_rows_enabled(true);
            log().debug(QStringLiteral("Action: knobBoard Init | cmd=") + cmd);
        };
        p.error_prefix = QStringLiteral("Failed to execute knobBoard init: ");
        run_configured(p);
    });
}

std::optional<QString> KnobBoard::row_text(const QStringList& row) const {
    // A key alone has nothing to send, so the row is skipped without a log line.
    if (row.size() < 2)
        return std::nullopt;
    const QString key = row[0].trimmed();
    // The key is trimmed before this check, so "  #gain 3" is still treated as commented out.
    if (key.startsWith(QLatin1Char('#'))) {
        log().debug(QStringLiteral("Skip commented key: ") + key);
        return std::nullopt;
    }
    if (!printable_ascii(row)) {
        log().warning(QStringLiteral("[WARN] knobBoard.txt row skipped (not printable ASCII): ") +
                      dodaz::pytext::list_repr(row));
        return std::nullopt;
    }
    // Only the key is trimmed, and the other fields are joined as they are: ["gain", "3", "7"]
    // gives "gain 3 7".
    return key + QLatin1Char(' ') + row.mid(1).join(QLatin1Char(' '));
}

void KnobBoard::on_btn_set() {
    dodaz::guarded("knobBoard set", [&] {
        const auto rows = zazarude::dataIO::readTXT_lineSpace(QStringLiteral("./knobBoard.txt"));
        // A missing or empty file leaves every button as it was.
        if (!rows || rows->isEmpty()) {
            log().warning(QStringLiteral("[WARN] knobBoard.txt data invalid"));
            return;
        }
        // Init is disabled even when every row is then skipped.
        btn_init->setEnabled(false);
        set_rows_enabled(true);
        // With rows A, #B and C, C is due at 250 ms, not 500.
        int n = 0; // rows scheduled by this press; skipped rows take no turn
        for (const QStringList& row : *rows) {
            const auto text = row_text(row);
            if (!text)
                continue;
            log().debug(QStringLiteral("Send: ") + *text);
            // Precise even for the rows due two seconds and more after the
            // press, which Qt would otherwise let drift by up to 5%, early or late.
            QTimer::singleShot(n * ROW_INTERVAL_MS, Qt::PreciseTimer, this, [this, t = *text] {
                // The command is empty, so the row's text travels as the value alone.
                dodaz::guarded("knobBoard row", [&] { emit sig_send_cmd(QString(), t); });
            });
            ++n;
        }
    });
}

void KnobBoard::send_word(const QString& word) {
    // Rows that Set scheduled earlier and are still due are not cancelled and go out after this
    // word.
    QTimer::singleShot(0, this,
                       [this, word] { dodaz::guarded("knobBoard word", [&] { emit sig_send_cmd(QString(), word); }); });
    btn_init->setEnabled(true);
    set_rows_enabled(false);
}

void KnobBoard::on_btn_save() {
    // Save, Clear and Exit differ only in the word they send.
    dodaz::guarded("knobBoard save", [&] { send_word(QStringLiteral("save")); });
}
void KnobBoard::on_btn_clear() {
    dodaz::guarded("knobBoard clear", [&] { send_word(QStringLiteral("clear")); });
}
void KnobBoard::on_btn_exit() {
    dodaz::guarded("knobBoard exit", [&] { send_word(QStringLiteral("exit")); });
}
