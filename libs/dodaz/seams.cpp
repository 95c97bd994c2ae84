/*
 * Routes message boxes, menus, file and folder dialogs and viewer launches through one table of
 * replaceable handlers. Each forwarding function looks the table up at call time, so a test that
 * swaps a member of handlers() answers those calls without any dialog.
 */
#include "libs/dodaz/seams.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMenu>
#include <QUrl>

namespace dodaz::seams {

Handlers defaults() {
    Handlers h;
    h.message = [](const MessageRequest& r) {
        QMessageBox box(r.icon, r.title, r.text, r.buttons, r.parent);
        box.setTextFormat(r.format);
        if (r.defaultButton != QMessageBox::NoButton)
            box.setDefaultButton(r.defaultButton);
        // exec returns the clicked standard button as an int, which is cast back here.
        return static_cast<QMessageBox::StandardButton>(box.exec());
    };
    h.menu = [](QMenu* m, const QPoint& pos) { return m->exec(pos); };
    h.open_file = [](QWidget* p, const QString& t, const QString& d, const QString& f) {
        return QFileDialog::getOpenFileName(p, t, d, f);
    };
    h.open_folder = [](QWidget* p, const QString& t, const QString& d) {
        return QFileDialog::getExistingDirectory(p, t, d);
    };
    // The local path becomes a file URL, so the platform opens it with its default application.
    h.open_in_viewer = [](const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    return h;
}

Handlers& handlers() {
    // Built with the real dialogs on first use; callers get a reference, so a replaced handler
    // stays in place for the rest of the process.
    static Handlers h = defaults();
    return h;
}

QMessageBox::StandardButton message(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                                    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton,
                                    Qt::TextFormat format) {
    return handlers().message(MessageRequest{parent, icon, title, text, buttons, defaultButton, format});
}
QAction* exec_menu(QMenu* menu, const QPoint& pos) { return handlers().menu(menu, pos); }
QString open_file(QWidget* parent, const QString& title, const QString& dir, const QString& filter) {
    return handlers().open_file(parent, title, dir, filter);
}
QString open_folder(QWidget* parent, const QString& title, const QString& dir) {
    return handlers().open_folder(parent, title, dir);
}
bool open_in_viewer(const QString& path) { return handlers().open_in_viewer(path); }

} // namespace dodaz::seams
