#pragma once
// Helpers for the command dialogs' tests: the dialogs by class name, a
// temporary form folder, and the bytes on the wire with their times.
#include "dialogs/dialogFrame.h"
#include "dialogs/listenPass.h"
#include "dialogs/toneBurst.h"
#include "tests/support/sim_module.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <stdexcept>

namespace dialogtest {

// One byte that reached the module and when (ms since the module started).
struct WireByte {
    double t_ms;
    char b;
};

inline QList<WireByte> wire(const testsupport::SimModule& sim) {
    QList<WireByte> out;
    for (const auto& a : sim.arrivals())
        for (char c : a.bytes)
            out.append({a.t_us / 1000.0, c});
    return out;
}

// Index of the first byte at or after `from` equal to c, or -1.
inline qsizetype find_byte(const QList<WireByte>& w, char c, qsizetype from = 0) {
    for (qsizetype i = from; i < w.size(); ++i)
        if (w[i].b == c)
            return i;
    return -1;
}

// Points HALVIX_UI_DIR at a fresh folder while it lives.
class FormDir {
public:
    FormDir() : previous_(qgetenv("HALVIX_UI_DIR")) { qputenv("HALVIX_UI_DIR", QFile::encodeName(dir_.path())); }
    ~FormDir() { qputenv("HALVIX_UI_DIR", previous_); }
    QString path(const QString& name) const { return dir_.filePath(name); }
    void write(const QString& name, const QByteArray& content) const {
        QFile f(path(name));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw std::runtime_error("cannot write a form");
        f.write(content);
    }

private:
    QTemporaryDir dir_;
    QByteArray previous_;
};

// A form of the given root class holding push buttons of these names.
inline QByteArray form_with_buttons(const QString& root, const QStringList& buttons) {
    QByteArray items;
    for (const QString& b : buttons)
        items += "<item><widget class=\"QPushButton\" name=\"" + b.toUtf8() + "\"/></item>";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ui version=\"4.0\"><widget class=\"" + root.toUtf8() +
           "\" name=\"Root\"><layout class=\"QVBoxLayout\" name=\"lay\">" + items + "</layout></widget></ui>\n";
}

// The dialog of that class name, made as the core makes it (no arguments).
inline std::unique_ptr<DialogFrame> make_dialog(const QString& cls) {
    if (cls == QLatin1String("ListenPass"))
        return std::make_unique<ListenPass>();
    if (cls == QLatin1String("ToneBurst"))
        return std::make_unique<ToneBurst>();
    throw std::invalid_argument("no dialog class " + cls.toStdString());
}

} // namespace dialogtest
