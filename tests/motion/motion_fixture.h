#pragma once
// Shared helpers of the motion view tests: a view whose refresh tick the test
// drives itself, Enter in a field, and forms altered on the fly.
#include "views/stirLamp.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

namespace motiontest {

// The real timer is stopped so each sample happens exactly where the test says.
inline std::unique_ptr<StirLamp> make_lamp() {
    auto lamp = std::make_unique<StirLamp>();
    lamp->flush_timer()->stop();
    return lamp;
}

inline void enter(QLineEdit* field, const QString& text) {
    field->setText(text);
    QTest::keyClick(field, Qt::Key_Return);
}

// One line then one tick: one sample.
inline void sample(StirLamp& lamp, int v) {
    lamp.on_uart_line(QStringLiteral("[DETOUT] %1").arg(v));
    lamp._on_timer_flush();
}

// A copy of the form, altered, served from a folder of its own while it lives.
class FormVariant {
public:
    FormVariant() : previous_(qgetenv("HALVIX_UI_DIR")) {
        QFile f(QDir(QString::fromLocal8Bit(previous_)).filePath(QStringLiteral("stirLamp.ui")));
        if (f.open(QIODevice::ReadOnly))
            xml_ = QString::fromUtf8(f.readAll());
    }
    ~FormVariant() { qputenv("HALVIX_UI_DIR", previous_); }
    bool loaded() const { return !xml_.isEmpty(); }

    // Sets the text property of the named widget.
    FormVariant& text(const QString& name, const QString& value) {
        QRegularExpression re(
            QStringLiteral("(name=\"%1\">.*?<property name=\"text\"><string>)[^<]*(</string>)").arg(name),
            QRegularExpression::DotMatchesEverythingOption);
        xml_.replace(re, QStringLiteral("\\1") + value.toHtmlEscaped() + QStringLiteral("\\2"));
        return *this;
    }
    // The widget keeps its place but no longer answers to its name.
    FormVariant& rename(const QString& name) {
        xml_.replace(QStringLiteral("name=\"%1\"").arg(name), QStringLiteral("name=\"%1_gone\"").arg(name));
        return *this;
    }
    // Writes the form and points the loader at it.
    void apply() {
        QFile f(QDir(dir_.path()).filePath(QStringLiteral("stirLamp.ui")));
        if (f.open(QIODevice::WriteOnly))
            f.write(xml_.toUtf8());
        f.close();
        qputenv("HALVIX_UI_DIR", dir_.path().toLocal8Bit());
    }
    QString dir() const { return dir_.path(); }

private:
    QByteArray previous_;
    QString xml_;
    QTemporaryDir dir_;
};

} // namespace motiontest
