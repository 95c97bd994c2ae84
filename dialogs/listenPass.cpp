/*
 * Binds the required start button to a press that keeps every Press default: reset first, then the
 * "Action:" line, then the entry's command with its own value 500 ms later.
 */
#include "dialogs/listenPass.h"

#include "libs/dodaz/guarded.h"
#include "libs/zazarude/app_logging.h"

#include <QPushButton>

namespace {
zazarude::app_logging::Logger& g_log = zazarude::app_logging::lazy_logger("listenPass");
}

ListenPass::ListenPass(QObject* parent) : DialogFrame(QStringLiteral("listenPass"), g_log, parent) {
    btn_start = required<QPushButton>("btn_start");
    connect(btn_start, &QPushButton::clicked, this, &ListenPass::on_btn_start);
}

void ListenPass::on_btn_start() {
    dodaz::guarded("listenPass start", [&] { run_configured({.key = QStringLiteral("listenPass")}); });
}
