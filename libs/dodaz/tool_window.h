#pragma once
// The common frame of the tool windows: a controller object owns a loaded
// form; closing the form only hides it, so the window's state, timers and
// connections live until the program ends.
#include <QString>
#include <Qt>
#include <functional>

class QEvent;
class QObject;
class QWidget;
namespace zazarude::app_logging {
class Logger;
}

namespace dodaz::tool_window {

// Window, WindowTitleHint and WindowCloseButtonHint (plus extra), never
// deleted on close, and the controller as the form's event filter.
void prepare_form(QWidget* form, QObject* controller, Qt::WindowFlags extra = {});

// When ev is a Close of form: logs "<word> close" at debug level, ignores the
// event, hides the form and returns true (the caller then does its own
// after-close action and reports the event handled). Otherwise false.
bool hide_on_close(QObject* watched, QEvent* ev, QWidget* form, const zazarude::app_logging::Logger& log,
                   const QString& word);

// The whole close path of a tool window's event filter: for a Close of form,
// hide_on_close and then `after` (the window's own after-close step, e.g.
// asking for a reset). A failure of `after` is reported on stderr and the
// close still counts as handled. Returns whether the event was handled.
bool close_to_hide(QObject* watched, QEvent* ev, QWidget* form, const zazarude::app_logging::Logger& log,
                   const QString& word, const std::function<void()>& after);

// Runs an emission whose receivers' failures must not undo a close that has
// already hidden the window.
template <class F>
void emit_quietly(F&& emission) noexcept {
    try {
        emission();
    } catch (...) {
    }
}

// Show, raise and activate; failures of raise and activate are ignored.
void show_form(QWidget* form);

} // namespace dodaz::tool_window
