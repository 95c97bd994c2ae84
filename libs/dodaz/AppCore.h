#pragma once
// The application core of the main window: widget lookup, the status line,
// the tool windows kept by key, the controls that follow the link state, and
// the one transmit schedule of the link.
//
// How the main window drives it:
//  - It creates one transmit queue for the whole run, hands it to the core's
//    constructor and to every SerialWorker it starts.
//  - It calls apply_connection_state with every connection report of the
//    current worker and with false at every disconnect. Sending is accepted
//    only while the last state applied is up; going down empties the queue,
//    so a new link starts with nothing left over from the last one.
//  - Sends go through send_bytes and send_keystrokes only. Both are safe from
//    any thread; entries go out in call order, one keystroke job types to its
//    end before the next entry, and the worker thread does the typing, so its
//    timing does not depend on how busy the GUI thread is.
#include "libs/dodaz/Host.h"
#include "libs/dodaz/tool_window.h"

#include <QByteArray>
#include <QList>
#include <QMainWindow>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <concepts>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace zazarude::serialWorker {
class TxQueue;
}

namespace dodaz {

class AppCore : public QObject {
    Q_OBJECT
public:
    // hub: the main-window controller (tool windows get it through set_host);
    // main_form: the loaded main window (widget lookup, status bar);
    // txq: the transmit queue the main window hands to every worker.
    AppCore(Host* hub, QMainWindow* main_form, std::shared_ptr<zazarude::serialWorker::TxQueue> txq,
            QObject* parent = nullptr);
    // Deletes the tool windows it created, newest first.
    ~AppCore() override;

    Host* hub() const { return hub_; }
    QMainWindow* main_form() const { return form_; }

    // The child of the main window of class T and that object name. A missing
    // one is an error naming class and name (std::runtime_error).
    template <class T> T* w(const QString& name) const;

    // Controls that are enabled only while the link is up (btn_sieve,
    // btn_spectraLab and btn_waveBench excepted: they stay enabled). They take
    // the current state at once.
    void init_feature_buttons(const QList<QWidget*>& controls);

    // Shows the connection state: btn_connect enabled only while down,
    // btn_disconnect and the feature controls only while up. Also opens or
    // closes sending (see above). Either button may be null.
    void apply_connection_state(bool up, QWidget* btn_connect, QWidget* btn_disconnect);
    bool link_up() const;

    // The tool window kept under key; on first use T() is created and kept.
    // Each call shows it (its show() when it has one, else its public `ui`
    // form), connects sig_send_cmd(QString,QString) to the hub's send_cmd and
    // sig_send_reset() to its on_request_reset, each once per window, when
    // asked and when the meta-object declares it, and calls set_host(hub)
    // when T defines it. Errors of T's constructor, show or set_host leave the
    // call; a window whose constructor failed is not kept.
    template <class T> T* open_dialog(const QString& key, bool connect_cmd = false, bool connect_reset = false);
    bool has_dialog(const QString& key) const;
    bool is_dialog_visible(const QString& key) const;
    QObject* get_dialog(const QString& key) const; // null when none
    template <class T> T* get_dialog_as(const QString& key) const { return dynamic_cast<T*>(get_dialog(key)); }
    // Closes the form of every kept window (their own close handling runs).
    void close_children();
    // Calls set_host(hub) again on every kept window that defines it, so the
    // windows that take lines themselves follow a new link at once.
    void rebind_hosts();

    // Bytes unchanged and contiguous on the wire, after everything sent before.
    // Dropped with a warning while the link is down.
    void send_bytes(const QByteArray& bytes);
    // Types the ASCII characters of text (others are dropped) one every
    // per_char_ms, then a carriage return per_char_ms after the last.
    void send_keystrokes(const QString& text, int per_char_ms = 5);
    // A command: its bytes, then lead_ms later the text typed as by
    // send_keystrokes. Both are queued as one unit, so a second command sent
    // during the pause goes out after this one's carriage return.
    void send_command(const QByteArray& bytes, const QString& text, int lead_ms, int per_char_ms = 5);

public slots:
    // Shows text on the main window's status line and logs it at debug level.
    void status(const QString& text);

private:
    struct Dialog {
        QString key;
        QPointer<QObject> obj;
        std::function<QWidget*()> form;
        bool cmd_connected = false;
        bool reset_connected = false;
        std::function<void()> rebind; // set_host(hub) again, for windows that have it
    };

    [[noreturn]] void missing_widget(const char* cls, const QString& name) const;
    Dialog* find(const QString& key) const;
    Dialog& keep(const QString& key, QObject* obj, std::function<QWidget*()> form);
    void connect_signals(Dialog& d, bool connect_cmd, bool connect_reset);
    void apply_feature_state();

    Host* hub_;
    QPointer<QMainWindow> form_;
    std::shared_ptr<zazarude::serialWorker::TxQueue> txq_;
    QObject* relay_;
    std::vector<std::unique_ptr<Dialog>> dialogs_; // creation order
    QList<QPointer<QWidget>> features_;
    mutable std::mutex link_mutex_;
    bool up_ = false;
};

// ---- templates ----

template <class T> T* AppCore::w(const QString& name) const {
    T* found = form_ ? form_->findChild<T*>(name) : nullptr;
    if (!found)
        missing_widget(T::staticMetaObject.className(), name);
    return found;
}

template <class T> T* AppCore::open_dialog(const QString& key, bool connect_cmd, bool connect_reset) {
    static_assert(std::is_base_of_v<QObject, T>, "a tool window is a QObject");
    constexpr bool has_show = requires(T & t) {
        t.show();
    };
    constexpr bool has_ui = requires(T & t) {
        { t.ui } -> std::convertible_to<QWidget*>;
    };
    static_assert(has_show || has_ui, "a tool window offers show() or a public QWidget* ui");

    Dialog* d = find(key);
    T* win = nullptr;
    if (d) {
        win = dynamic_cast<T*>(d->obj.data());
        if (!win)
            throw std::runtime_error(
                ("window kept under " + key + " is not a " + QString::fromLatin1(T::staticMetaObject.className()))
                    .toStdString());
    } else {
        win = new T();
        std::function<QWidget*()> form;
        if constexpr (has_ui)
            form = [p = QPointer<T>(win)]() -> QWidget* { return p ? static_cast<QWidget*>(p->ui) : nullptr; };
        else if constexpr (std::is_base_of_v<QWidget, T>)
            form = [p = QPointer<T>(win)]() -> QWidget* { return p.data(); };
        else
            form = [] { return static_cast<QWidget*>(nullptr); };
        d = &keep(key, win, std::move(form));
        if constexpr (requires(T & t, Host * h) { t.set_host(h); })
            d->rebind = [this, p = QPointer<T>(win)] {
                if (p)
                    p->set_host(hub_);
            };
    }
    if constexpr (has_show)
        win->show();
    else if (QWidget* f = win->ui)
        tool_window::show_form(f);
    else
        throw std::runtime_error(("window " + key + " has no form").toStdString());
    connect_signals(*d, connect_cmd, connect_reset);
    if constexpr (requires(T & t, Host * h) { t.set_host(h); })
        win->set_host(hub_);
    return win;
}

} // namespace dodaz
