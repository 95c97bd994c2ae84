#pragma once
// Every modal question to the operator, every file dialog and menu, and the
// desktop viewer go through here, so tests can answer them without blocking.
#include <QMessageBox>
#include <QString>
#include <functional>

class QMenu;
class QAction;
class QPoint;
class QWidget;

namespace dodaz::seams {

struct MessageRequest {
    QWidget* parent;
    QMessageBox::Icon icon;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton;
    Qt::TextFormat format;
};

struct Handlers {
    std::function<QMessageBox::StandardButton(const MessageRequest&)> message;
    std::function<QAction*(QMenu*, const QPoint&)> menu;
    std::function<QString(QWidget*, const QString& title, const QString& dir, const QString& filter)> open_file;
    std::function<QString(QWidget*, const QString& title, const QString& dir)> open_folder;
    std::function<bool(const QString& path)> open_in_viewer;
};

// The handlers in force; tests replace members and restore them after.
Handlers& handlers();
// The real, modal implementations.
Handlers defaults();

QMessageBox::StandardButton message(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                                    QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton,
                                    Qt::TextFormat format = Qt::AutoText);
inline void warning(QWidget* parent, const QString& title, const QString& text) {
    message(parent, QMessageBox::Warning, title, text);
}
inline void critical(QWidget* parent, const QString& title, const QString& text) {
    message(parent, QMessageBox::Critical, title, text);
}
inline void information(QWidget* parent, const QString& title, const QString& text) {
    message(parent, QMessageBox::Information, title, text);
}
QAction* exec_menu(QMenu* menu, const QPoint& pos);
QString open_file(QWidget* parent, const QString& title, const QString& dir, const QString& filter);
QString open_folder(QWidget* parent, const QString& title, const QString& dir);
bool open_in_viewer(const QString& path);

} // namespace dodaz::seams
