#pragma once
// The frame shared by the device command dialogs: a controller object that
// owns its loaded form, hides it on close, and asks the main window for a
// reset and a command through two signals. One press of a configured button
// reads "./config_halvix.json" afresh, turns the button's entry into a
// command and a value, resets the module and sends the command 500 ms later;
// the dialogs differ only in the points that Press names.
#include "libs/dodaz/ui_tools.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>

class QEvent;
class QWidget;
namespace zazarude::app_logging {
class Logger;
}

class DialogFrame : public QObject {
    Q_OBJECT
public:
    // The module needs this long after a reset before it reads a command.
    static constexpr int CMD_DELAY_MS = 500;

    // Deletes the form.
    ~DialogFrame() override;

    // Makes the form visible and brings it to the front.
    void show();
    // A Close of the form hides it ("<word> close" at debug level) and is consumed.
    bool eventFilter(QObject* obj, QEvent* event) override;

    // Trimmed "[+-]?digits" as an integer; `def` for anything else, overflow included.
    static std::int64_t _to_int(const QString& text, std::int64_t def = 0);

    // The loaded form, owned by the controller for the life of the program.
    QWidget* ui = nullptr;

signals:
    void sig_send_cmd(const QString& cmd, const QString& value);
    void sig_send_reset();

protected:
    // Loads "ui/<word>.ui"; throws the loader's error when it cannot.
    DialogFrame(const QString& word, const zazarude::app_logging::Logger& log, QObject* parent);

    // What one press of a configured button does where the dialogs differ.
    struct Press {
        enum class Order {
            ResetThenLine, // emit the reset, then write the "Action:" line
            LineThenReset, // write the line, then emit the reset
            ResetOnly,     // emit the reset; the dialog writes its own line afterwards
        };
        QString key{};
        Order order = Order::ResetThenLine;
        // The value sent with the command, from the entry's value.
        std::function<QString(const QString& value)> value{};
        // After the command is scheduled, with the command and the value sent.
        std::function<void(const QString& cmd, const QString& value)> after{};
        // The error line's text before the error; "Failed to execute <key>: " when empty.
        QString error_prefix{};
        // After the error line, with the error's text.
        std::function<void(const QString& error)> failure{};
    };
    // One press: every failure is caught, logged and handed to press.failure.
    void run_configured(const Press& press);

    // The button of that object name; a form without it is a construction error.
    template <class T> T* required(const char* name) const {
        return dodaz::ui_tools::require_found(dodaz::ui_tools::find_child_safe<T>(ui, QLatin1String(name)),
                                              QLatin1String(name), word_);
    }

    // A QDialog form runs modally and gives its result; any other form is
    // shown and 0 returned at once.
    int exec_form();

    const zazarude::app_logging::Logger& log() const { return log_; }
    const QString& word() const { return word_; }

private:
    // Steps that may throw; the error's text is what the failure line shows.
    void configured_steps(const Press& press);

    QString word_;
    const zazarude::app_logging::Logger& log_;
};
