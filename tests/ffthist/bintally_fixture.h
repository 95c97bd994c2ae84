#pragma once
// Shared helpers of the FFT histogram window tests: answered message boxes,
// fields applied as the operator does, piece lines, and forms with edited
// field texts.
#include "libs/dodaz/seams.h"
#include "libs/dodaz/ui_tools.h"
#include "views/binTally.h"

#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QtCharts/QBarSet>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>
#include <vector>

namespace bintally_test {

// Every box is recorded as "title: text" and answered with OK.
class Boxes {
public:
    Boxes() : saved_(dodaz::seams::handlers().message) {
        dodaz::seams::handlers().message = [this](const dodaz::seams::MessageRequest& r) {
            seen << r.title + QStringLiteral(": ") + r.text;
            return QMessageBox::Ok;
        };
    }
    ~Boxes() { dodaz::seams::handlers().message = saved_; }
    QStringList seen;

private:
    std::function<QMessageBox::StandardButton(const dodaz::seams::MessageRequest&)> saved_;
};

// Types the text and presses Enter.
inline void apply(QLineEdit* field, const QString& text) {
    field->setText(text);
    emit field->returnPressed();
}

inline QString piece(qint64 start, const std::vector<double>& values) {
    QString s = QStringLiteral("[FFT] ") + QString::number(start);
    for (double v : values)
        s += u' ' + QString::number(v, 'g', 17);
    return s;
}

// A frame of n bins, all `base` except the listed (bin, value) pairs.
inline std::vector<double> frame(int n, double base, const QList<QPair<int, double>>& peaks = {}) {
    std::vector<double> f(static_cast<size_t>(n), base);
    for (const auto& p : peaks)
        f[size_t(p.first)] = p.second;
    return f;
}

inline std::vector<double> bars(const BinTally& w) {
    std::vector<double> out;
    for (int i = 0; i < w.bar_set->count(); ++i)
        out.push_back(w.bar_set->at(i));
    return out;
}

inline QList<double> xs(const QScatterSeries* s) {
    QList<double> out;
    for (const QPointF& p : s->points())
        out << p.x();
    return out;
}

inline QString range(const QValueAxis* ax) {
    return QStringLiteral("%1..%2").arg(ax->min()).arg(ax->max());
}

// A copy of the shipped form with some field texts replaced, or some object
// names renamed (so the window misses them), in a folder of its own that
// HALVIX_UI_DIR points to while this object lives.
class EditedForm {
public:
    EditedForm(const QMap<QString, QString>& texts, const QStringList& removed = {}, bool drop_form = false) {
        saved_ = qgetenv("HALVIX_UI_DIR");
        QFile in(dodaz::ui_tools::resolve_form_path(QStringLiteral("ui/binTally.ui")));
        ok = in.open(QIODevice::ReadOnly);
        QString xml = QString::fromUtf8(in.readAll());
        for (auto it = texts.begin(); it != texts.end(); ++it) {
            const QRegularExpression re(
                QStringLiteral(R"((name="%1">(?:(?!</widget>).)*?<property name="text">\s*<string>)[^<]*(</string>))")
                    .arg(it.key()),
                QRegularExpression::DotMatchesEverythingOption);
            ok = ok && re.match(xml).hasMatch();
            xml.replace(re, QStringLiteral("\\1") + it.value().toHtmlEscaped() + QStringLiteral("\\2"));
        }
        for (const QString& name : removed) {
            ok = ok && xml.contains(QStringLiteral("name=\"%1\"").arg(name));
            xml.replace(QStringLiteral("name=\"%1\"").arg(name), QStringLiteral("name=\"%1_gone\"").arg(name));
        }
        if (!drop_form) {
            QFile out(dir_.filePath(QStringLiteral("binTally.ui")));
            ok = ok && out.open(QIODevice::WriteOnly) && out.write(xml.toUtf8()) > 0;
        }
        qputenv("HALVIX_UI_DIR", dir_.path().toLocal8Bit());
    }
    ~EditedForm() { qputenv("HALVIX_UI_DIR", saved_); }
    QString path() const { return dir_.filePath(QStringLiteral("binTally.ui")); }
    bool ok = false;

private:
    QTemporaryDir dir_;
    QByteArray saved_;
};

} // namespace bintally_test
