/*
 * Implements the main window's core: a link state guarded by one mutex, send entry points that
 * push onto the shared transmit queue only while that state is up, and a creation-ordered list of
 * tool windows kept by key. Tool-window signals reach the hub through a HostRelay child object,
 * connected by meta-method signature so any QObject declaring those signals can be hooked. Bodies
 * entered from Qt run through guarded(), so an exception there is reported instead of crossing the
 * event loop.
 */
#include "libs/dodaz/AppCore.h"

#include "libs/dodaz/guarded.h"
#include "libs/zazarude/app_logging.h"
#include "libs/zazarude/serialWorker.h"

#include <QMetaMethod>
#include <QStatusBar>
#include <algorithm>

namespace dodaz {

namespace {

zazarude::app_logging::Logger& log() {
    // A function-local static reference: the logger is looked up once, on first use, and every
    // later call reuses it.
    static zazarude::app_logging::Logger& l = zazarude::app_logging::lazy_logger("AppCore");
    return l;
}

// Characters outside ASCII are dropped: the module reads ASCII commands.
QByteArray ascii_only(const QString& text) {
    // text.size() is an upper bound because each QChar yields at most one byte. Example: "Aé1"
    // gives the two bytes 'A' and '1'.
    QByteArray chars;
    chars.reserve(text.size());
    for (QChar c : text)
        if (c.unicode() < 0x80)
            chars.append(char(c.unicode()));
    return chars;
}

// These stay usable without a module: the analyzers and the RF test's replay.
bool always_enabled(const QWidget* w) {
    // The match is by object name only, so a control renamed in the form loses this exemption and
    // follows the link state like the rest.
    const QString n = w->objectName();
    return n == QLatin1String("btn_sieve") || n == QLatin1String("btn_spectraLab") ||
           n == QLatin1String("btn_waveBench");
}

} // namespace

// Receives the tool windows' signals by meta-method and hands them to the hub,
// which is no QObject of its own to the core.
class HostRelay : public QObject {
    Q_OBJECT
public:
    // The relay is parented to the core, so Qt deletes it with the core; hub_ is not owned.
    HostRelay(Host* hub, QObject* parent) : QObject(parent), hub_(hub) {}

public slots:
    // This slot is entered from a tool window's signal, so a throw from the hub is reported on
    // stderr and ends only this call.
    void send_cmd(const QString& cmd_code, const QString& param) {
        guarded("sig_send_cmd", [&] { hub_->send_cmd(cmd_code, param); });
    }
    void request_reset() {
        guarded("sig_send_reset", [&] { hub_->on_request_reset(); });
    }

private:
    Host* hub_;
};

// relay_ is a child of this object, so the connections made in connect_signals end when the core
// is destroyed.
AppCore::AppCore(Host* hub, QMainWindow* main_form, std::shared_ptr<zazarude::serialWorker::TxQueue> txq,
                 QObject* parent)
    : QObject(parent), hub_(hub), form_(main_form), txq_(std::move(txq)), relay_(new HostRelay(hub, this)) {}

// Walks dialogs_ backwards so windows go newest first; a window already deleted elsewhere gives a
// null QPointer, and deleting null does nothing.
AppCore::~AppCore() {
    for (auto it = dialogs_.rbegin(); it != dialogs_.rend(); ++it)
        delete (*it)->obj.data();
}

// Always throws; being [[noreturn]] lets w<T>() return found without a further check.
void AppCore::missing_widget(const char* cls, const QString& name) const {
    throw std::runtime_error(
        QStringLiteral("main window has no %1 named %2").arg(QString::fromLatin1(cls), name).toStdString());
}

void AppCore::status(const QString& text) {
    guarded("AppCore::status", [&] {
        log().debug(text);
        // form_ is a QPointer, so a status sent after the main window is gone is still logged but
        // shown nowhere.
        if (form_)
            form_->statusBar()->showMessage(text);
    });
}

// ---- connection state ----

void AppCore::init_feature_buttons(const QList<QWidget*>& controls) {
    // Null entries are skipped here; features_ holds QPointers, so controls deleted later are
    // skipped again in apply_feature_state.
    for (QWidget* c : controls)
        if (c)
            features_.append(c);
    apply_feature_state();
}

void AppCore::apply_feature_state() {
    // The state is read once, under the mutex, and applied to every control in this pass.
    const bool up = link_up();
    for (const auto& c : features_)
        if (c)
            c->setEnabled(up || always_enabled(c));
}

void AppCore::apply_connection_state(bool up, QWidget* btn_connect, QWidget* btn_disconnect) {
    {
        std::lock_guard lock(link_mutex_);
        // The queue is emptied only on a change of state: a repeated up report keeps queued
        // entries. The clear runs under the same lock as the sends, so no entry can be pushed
        // between the clear and the new state.
        if (up != up_ && txq_)
            txq_->clear(); // nothing of one link reaches the next
        up_ = up;
    }
    // The buttons are updated after the lock is released; only up_ and the queue need it.
    if (btn_connect)
        btn_connect->setEnabled(!up);
    if (btn_disconnect)
        btn_disconnect->setEnabled(up);
    apply_feature_state();
}

bool AppCore::link_up() const {
    std::lock_guard lock(link_mutex_);
    return up_;
}

// ---- sending ----

void AppCore::send_bytes(const QByteArray& bytes) {
    {
        std::lock_guard lock(link_mutex_); // call order is queue order, across threads
        // Checking up_ and pushing under one lock means a concurrent switch to down either comes
        // first, and the bytes are dropped, or comes after, and clears them.
        if (up_ && txq_) {
            txq_->push(bytes);
            return;
        }
    }
    // The warning is logged after the lock is released, so logging never holds up other senders.
    log().warning(QStringLiteral("send_bytes: no link, %1 bytes dropped").arg(bytes.size()));
}

void AppCore::send_keystrokes(const QString& text, int per_char_ms) {
    // The filtering happens before the lock is taken, so the lock covers only the state check and
    // the push.
    QByteArray chars = ascii_only(text);
    {
        std::lock_guard lock(link_mutex_);
        if (up_ && txq_) {
            txq_->push_keystrokes(std::move(chars), std::max(0, per_char_ms));
            return;
        }
    }
    log().warning(QStringLiteral("send_keystrokes: no link, text dropped: ") + text);
}

void AppCore::send_command(const QByteArray& bytes, const QString& text, int lead_ms, int per_char_ms) {
    {
        std::lock_guard lock(link_mutex_);
        if (up_ && txq_) {
            // Bytes and text go in one push_command entry, so no other sender can slip between
            // them. Negative delays are clamped to 0, e.g. lead_ms -20 becomes 0.
            txq_->push_command(bytes, ascii_only(text), std::max(0, per_char_ms), std::max(0, lead_ms));
            return;
        }
    }
    log().warning(QStringLiteral("send_command: no link, %1 bytes and text dropped: ").arg(bytes.size()) + text);
}

// ---- tool windows ----

AppCore::Dialog* AppCore::find(const QString& key) const {
    // Stops at the first entry with this key; keep() leaves at most one entry per key, so a
    // deleted window means no usable entry.
    for (const auto& d : dialogs_)
        if (d->key == key)
            return d->obj ? d.get() : nullptr;
    return nullptr;
}

AppCore::Dialog& AppCore::keep(const QString& key, QObject* obj, std::function<QWidget*()> form) {
    // A window deleted behind the core's back is replaced, not resurrected.
    dialogs_.erase(std::remove_if(dialogs_.begin(), dialogs_.end(), [&](const auto& d) { return d->key == key; }),
                   dialogs_.end());
    // Each entry is heap-allocated, so the reference returned stays valid when later calls grow
    // dialogs_.
    auto d = std::make_unique<Dialog>();
    d->key = key;
    d->obj = obj;
    d->form = std::move(form);
    dialogs_.push_back(std::move(d));
    log().debug(QStringLiteral("open_dialog: created ") + key);
    return *dialogs_.back();
}

void AppCore::connect_signals(Dialog& d, bool connect_cmd, bool connect_reset) {
    // d.obj is used without a null check; its only caller, open_dialog, calls this right after
    // finding or creating a live window.
    QObject* obj = d.obj.data();
    const QMetaObject* mo = obj->metaObject();
    auto hook = [&](bool asked, bool& done, const char* signal, const char* slot) {
        // The done flag (cmd_connected or reset_connected) makes repeated open_dialog calls
        // connect each signal at most once per window.
        if (!asked || done)
            return;
        const int si = mo->indexOfSignal(signal);
        // A window whose meta-object lacks the signal stays unconnected with done false, so a
        // later call tries again.
        if (si < 0)
            return;
        const int ri = relay_->metaObject()->indexOfSlot(slot);
        // done records whether connect succeeded; the debug line below is written either way.
        done = bool(QObject::connect(obj, mo->method(si), relay_, relay_->metaObject()->method(ri)));
        log().debug(QStringLiteral("open_dialog: %1 %2 connected").arg(d.key, QString::fromLatin1(signal)));
    };
    // The signatures are in Qt's normalized form, which indexOfSignal and indexOfSlot look up.
    hook(connect_cmd, d.cmd_connected, "sig_send_cmd(QString,QString)", "send_cmd(QString,QString)");
    hook(connect_reset, d.reset_connected, "sig_send_reset()", "request_reset()");
}

bool AppCore::has_dialog(const QString& key) const {
    return find(key) != nullptr;
}

bool AppCore::is_dialog_visible(const QString& key) const {
    const Dialog* d = find(key);
    if (!d)
        return false;
    // form() may return null: the window has no form, or its QPointer has gone null.
    const QWidget* f = d->form();
    return f && f->isVisible();
}

QObject* AppCore::get_dialog(const QString& key) const {
    const Dialog* d = find(key);
    return d ? d->obj.data() : nullptr;
}

void AppCore::rebind_hosts() {
    // The callbacks are collected first, so dialogs_ is not being iterated while set_host code
    // runs.
    std::vector<std::function<void()>> all;
    for (const auto& d : dialogs_)
        if (d->rebind)
            all.push_back(d->rebind);
    for (const auto& rebind : all)
        rebind();
}

void AppCore::close_children() {
    // A close handler may open or close other windows: work on a snapshot.
    std::vector<std::pair<QPointer<QObject>, std::function<QWidget*()>>> all;
    for (const auto& d : dialogs_)
        all.emplace_back(d->obj, d->form);
    for (const auto& [obj, form] : all) {
        // Windows deleted by an earlier close in this loop are skipped through their QPointer.
        if (!obj)
            continue;
        if (QWidget* f = form())
            f->close();
    }
}

} // namespace dodaz

#include "AppCore.moc"
