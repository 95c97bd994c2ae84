#include "libs/dodaz/tool_window.h"

#include "libs/dodaz/guarded.h"
#include "libs/zazarude/app_logging.h"

#include <QEvent>
#include <QWidget>

namespace dodaz::tool_window {

void prepare_form(QWidget* form, QObject* controller, Qt::WindowFlags extra) {
    form->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | extra);
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    form->installEventFilter(controller);
}

bool hide_on_close(QObject* watched, QEvent* ev, QWidget* form, const zazarude::app_logging::Logger& log,
                   const QString& word) {
    // The type first: a form being destroyed still sends its events here,
    // when it is no longer the widget that form points to.
    if (ev->type() != QEvent::Close || watched != form)
        return false;
    log.debug(word + QStringLiteral(" close"));
    ev->ignore();
    form->hide();
    return true;
}

bool close_to_hide(QObject* watched, QEvent* ev, QWidget* form, const zazarude::app_logging::Logger& log,
                   const QString& word, const std::function<void()>& after) {
    if (!hide_on_close(watched, ev, form, log, word))
        return false;
    if (after) {
        const std::string where = (word + QStringLiteral(" close")).toStdString();
        guarded(where.c_str(), after);
    }
    return true;
}

void show_form(QWidget* form) {
    form->show();
    try {
        form->raise();
        form->activateWindow();
    } catch (...) {
        // A window manager that refuses focus is no reason to fail a show.
    }
}

} // namespace dodaz::tool_window
