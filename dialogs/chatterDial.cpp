/*
 * Builds the log level dialog on DialogFrame's "chatterDial" form. The constructor looks up the
 * three required buttons and binds each to on_set_log_level with its config key. A press runs the
 * configured steps with ResetThenLine: the reset signal, the logged line, then the command after
 * DialogFrame's delay. guarded wraps the whole press.
 */
#include "dialogs/chatterDial.h"

#include "libs/dodaz/guarded.h"
#include "libs/zazarude/app_logging.h"

#include <QPushButton>

namespace {
zazarude::app_logging::Logger& g_log = zazarude::app_logging::lazy_logger("chatterDial");
}

ChatterDial::ChatterDial(QObject* parent) : DialogFrame(QStringLiteral("chatterDial"), g_log, parent) {
    btn_error = required<QPushButton>("btn_error");
    btn_normal = required<QPushButton>("btn_normal");
    btn_debug = required<QPushButton>("btn_debug");
    connect(btn_error, &QPushButton::clicked, this, [this] { on_set_log_level(QStringLiteral("sysLogError")); });
    connect(btn_normal, &QPushButton::clicked, this, [this] { on_set_log_level(QStringLiteral("sysLogNormal")); });
    connect(btn_debug, &QPushButton::clicked, this, [this] { on_set_log_level(QStringLiteral("sysLogDebug")); });
}

int ChatterDial::exec() {
    return exec_form();
}

void ChatterDial::on_set_log_level(const QString& cfg_key) {
    dodaz::guarded("chatterDial log level", [&] {
        Press p;
        p.key = cfg_key;
        p.order = Press::Order::ResetThenLine;
        run_configured(p);
    });
}
