#pragma once
// Helpers for the command dialogs' tests: the dialogs by class name, a
// temporary form folder, and the bytes on the wire with their times.
#include "dialogs/chatterDial.h"
#include "dialogs/dialogFrame.h"
#include "dialogs/knobBoard.h"
#include "dialogs/listenPass.h"
#include "dialogs/powerWalk.h"
#include "dialogs/toneBurst.h"
#include "tests/support/sim_module.h"
#include "tests/support/time_scale.h"
#include "tests/support/wire_bytes.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>
#include <stdexcept>

namespace dialogtest {

using testsupport::wire;
using testsupport::WireByte;

inline QByteArray bytes_of(const QList<WireByte>& w) {
    QByteArray all;
    for (const auto& b : w)
        all += b.b;
    return all;
}

// Every byte as code@ms, for failure messages.
inline QString times(const QList<WireByte>& w) {
    QStringList s;
    for (const auto& b : w)
        s << QStringLiteral("%1@%2").arg(int(uchar(b.b))).arg(b.t_ms, 0, 'f', 1);
    return s.join(QLatin1Char(' '));
}

// One configured press on the wire: the reset at the press, the command's
// bytes together 500 ms later, the value typed from 620 ms on at 5 ms a
// character and ended by one carriage return (nothing after an empty value).
// The bounds leave room for a reset or a read that a loaded machine delays
// (more room in slower builds, lower bounds as they are); the exact 500 ms is
// shown at the signals.
inline void check_one_press(const QList<WireByte>& w, const QByteArray& cmd, const QByteArray& value) {
    const QByteArray want = "\x1a" + cmd + value + (value.isEmpty() ? QByteArray() : QByteArray("\r"));
    QCOMPARE(bytes_of(w), want);
    const double t0 = w[0].t_ms;
    const double t_cmd = w[1].t_ms - t0;
    QVERIFY2(t_cmd >= 400 && t_cmd < 400 + testsupport::scaled_ms(500), qPrintable(times(w)));
    QCOMPARE(w[qsizetype(cmd.size())].t_ms, w[1].t_ms);
    if (value.isEmpty())
        return;
    const qsizetype v0 = 1 + cmd.size();
    const double t_value = w[v0].t_ms - t0;
    QVERIFY2(t_value >= 500 && t_value < 500 + testsupport::scaled_ms(600), qPrintable(times(w)));
    QVERIFY2(w[v0].t_ms - w[1].t_ms >= 60, qPrintable(times(w)));
    const double span = w.last().t_ms - w[v0].t_ms; // the characters, then the carriage return
    const double nominal = 5.0 * double(value.size());
    QVERIFY2(span >= nominal - 10 && span < nominal + testsupport::scaled_ms(150), qPrintable(times(w)));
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
    if (cls == QLatin1String("KnobBoard"))
        return std::make_unique<KnobBoard>();
    if (cls == QLatin1String("ChatterDial"))
        return std::make_unique<ChatterDial>();
    if (cls == QLatin1String("PowerWalker"))
        return std::make_unique<PowerWalker>();
    throw std::invalid_argument("no dialog class " + cls.toStdString());
}

} // namespace dialogtest
