#include "dialogs/powerWalk.h"

#include "libs/dodaz/guarded.h"
#include "libs/dodaz/seams.h"
#include "libs/zazarude/app_logging.h"

#include <QPushButton>

namespace {
// Log lines carry "bringUp", while the form and its close line use the word "powerWalker".
zazarude::app_logging::Logger& g_log = zazarude::app_logging::lazy_logger("bringUp");
}

PowerWalker::PowerWalker(QObject* parent) : DialogFrame(QStringLiteral("powerWalker"), g_log, parent) {
    btn_checkPoint1 = required<QPushButton>("btn_checkPoint1");
    btn_checkPoint2 = required<QPushButton>("btn_checkPoint2");
    btn_checkPoint5 = required<QPushButton>("btn_checkPoint5");
    // Each button passes its own config key, so one handler serves all three check points.
    connect(btn_checkPoint1, &QPushButton::clicked, this, [this] { on_checkPoint(QStringLiteral("bringUpCP1")); });
    connect(btn_checkPoint2, &QPushButton::clicked, this, [this] { on_checkPoint(QStringLiteral("bringUpCP2")); });
    connect(btn_checkPoint5, &QPushButton::clicked, this, [this] { on_checkPoint(QStringLiteral("bringUpCP5")); });
}

// Delegates to the frame, so the result is the dialog's result or 0 for a form that is not a
// QDialog.
int PowerWalker::exec() {
    return exec_form();
}

void PowerWalker::on_checkPoint(const QString& cfg_key) {
    dodaz::guarded("bringUp check point", [&] {
        Press p;
        p.key = cfg_key;
        // The "Action:" line is written before the reset is emitted.
        p.order = Press::Order::LineThenReset;
        // The command goes out 500 ms after the press whether or not the box
        // is still open: its own event loop runs the timer.
        p.after = [this](const QString&, const QString&) {
            dodaz::seams::information(ui, QStringLiteral("System Message"),
                                      QStringLiteral("Please reset system by HW key"));
        };
        // The box names the key that failed, for example "Failed to execute bringUpCP2:" followed
        // by the error's text on the next line.
        p.failure = [this, cfg_key](const QString& error) {
            // Plain text: the error may quote the file's own texts.
            dodaz::seams::message(ui, QMessageBox::Warning, QStringLiteral("Config Error"),
                                  QStringLiteral("Failed to execute ") + cfg_key + QStringLiteral(":\n") + error,
                                  QMessageBox::Ok, QMessageBox::NoButton, Qt::PlainText);
        };
        // Failures are caught inside run_configured, so the failure box replaces the reset prompt
        // rather than following it.
        run_configured(p);
    });
}
