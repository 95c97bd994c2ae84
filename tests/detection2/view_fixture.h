#pragma once
// Helpers for the tests of the sample-over-time detection views: building
// detection results, coordinates for a wanted angle, and form variants
// written to a temporary ui folder.
#include "libs/zazarude/parseTools.h"
#include "libs/zazarude/radarSP.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QGraphicsView>
#include <QGridLayout>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QWidget>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>

#include <cmath>
#include <initializer_list>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace d2 {

// The paints that reach the given chart views, in order, with the time since
// start() at which each came.
class PaintLog : public QObject {
public:
    explicit PaintLog(const std::vector<QGraphicsView*>& views) : views_(views) {
        for (QGraphicsView* v : views_)
            v->viewport()->installEventFilter(this);
    }
    void start() {
        order.clear();
        at_ms.clear();
        clock.start();
    }
    std::vector<int> order; // index of the view in the list given
    std::vector<qint64> at_ms;
    QElapsedTimer clock;

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override {
        if (ev->type() != QEvent::Paint || !clock.isValid())
            return false;
        for (size_t i = 0; i < views_.size(); ++i)
            if (views_[i]->viewport() == obj) {
                order.push_back(int(i));
                at_ms.push_back(clock.elapsed());
            }
        return false;
    }

private:
    std::vector<QGraphicsView*> views_;
};

using zazarude::parseTools::DetectionResult;
using zazarude::parseTools::Entry;
using Opt = std::optional<double>;
constexpr Opt none = std::nullopt;

inline Entry entry(std::initializer_list<Opt> values) {
    Entry e;
    for (const auto& v : values)
        e.append(v);
    return e;
}

inline DetectionResult result(const QString& typ, Opt raw_n, std::vector<Entry> raw, Opt clst_n,
                              std::vector<Entry> clst) {
    return DetectionResult{typ, raw_n, std::move(raw), clst_n, std::move(clst)};
}

// x and z (at about 1000 from the origin) whose angle is exactly deg, as far
// as the floating point allows; the tests of axis limits need exact values.
inline std::pair<double, double> xz_for_angle(double deg) {
    const double rad = deg * std::numbers::pi / 180.0;
    const double x0 = 1000.0 * std::sin(rad);
    const double z0 = 1000.0 * std::cos(rad);
    std::pair<double, double> best{x0, z0};
    double best_err = std::abs(zazarude::radarSP::convert_xz2Angle(x0, z0) - deg);
    double x = x0;
    for (int i = 0; i < 64 && best_err > 0; ++i, x = std::nextafter(x, deg >= 0 ? 1e9 : -1e9)) {
        double z = z0;
        for (int j = 0; j < 64 && best_err > 0; ++j, z = std::nextafter(z, 1e9)) {
            const double err = std::abs(zazarude::radarSP::convert_xz2Angle(x, z) - deg);
            if (err < best_err) {
                best_err = err;
                best = {x, z};
            }
        }
    }
    return best;
}

inline QList<QPointF> points(const QScatterSeries* s) {
    return s->points();
}

inline std::pair<double, double> range(const QValueAxis* ax) {
    return {ax->min(), ax->max()};
}

// Row and column of a chart host in the scroll grid of a form, (-1, -1) when
// the host is not in one.
inline std::pair<int, int> grid_cell(const QWidget* form, const QString& host_name) {
    const auto* host = form->findChild<QWidget*>(host_name);
    const auto* grid =
        host && host->parentWidget() ? qobject_cast<QGridLayout*>(host->parentWidget()->layout()) : nullptr;
    const auto* area = host ? form->findChild<QScrollArea*>() : nullptr;
    if (!grid || !area || area->widget() != host->parentWidget())
        return {-1, -1};
    int row = -1, col = -1, rs = 0, cs = 0;
    grid->getItemPosition(grid->indexOf(host), &row, &col, &rs, &cs);
    return {row, col};
}

// A copy of a form from the ui folder, edited and served from a temporary ui
// folder for as long as the object lives.
class FormVariant {
public:
    explicit FormVariant(const QString& form_file) : form_file_(form_file) {
        old_dir_ = qgetenv("HALVIX_UI_DIR");
        QFile f(QDir(QString::fromLocal8Bit(old_dir_)).filePath(form_file));
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error("form not found: " + form_file.toStdString());
        xml_ = QString::fromUtf8(f.readAll());
    }
    ~FormVariant() { qputenv("HALVIX_UI_DIR", old_dir_); }

    // The widget of that name is no longer found by it.
    FormVariant& drop(const QString& name) {
        replace_once(QStringLiteral("name=\"%1\"").arg(name), QStringLiteral("name=\"%1_gone\"").arg(name));
        return *this;
    }
    // Sets a property of the named widget (text as <string>, numbers as <number>).
    FormVariant& set_string(const QString& widget, const QString& prop, const QString& value) {
        return set_property(widget, prop, QStringLiteral("string"), value.toHtmlEscaped());
    }
    FormVariant& set_number(const QString& widget, const QString& prop, int value) {
        return set_property(widget, prop, QStringLiteral("number"), QString::number(value));
    }
    // Writes the form and points the loader at it.
    void install() {
        QFile f(QDir(dir_.path()).filePath(form_file_));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw std::runtime_error("cannot write the form variant");
        f.write(xml_.toUtf8());
        f.close();
        qputenv("HALVIX_UI_DIR", dir_.path().toLocal8Bit());
    }

private:
    void replace_once(const QString& from, const QString& to) {
        const auto at = xml_.indexOf(from);
        if (at < 0)
            throw std::runtime_error("form text not found: " + from.toStdString());
        xml_.replace(at, from.size(), to);
    }
    FormVariant& set_property(const QString& widget, const QString& prop, const QString& tag, const QString& value) {
        const QRegularExpression re(
            QStringLiteral("(name=\"%1\">(?:(?!</widget>).)*?<property name=\"%2\">\\s*<%3>)[^<]*(</%3>)")
                .arg(QRegularExpression::escape(widget), QRegularExpression::escape(prop), tag),
            QRegularExpression::DotMatchesEverythingOption);
        const auto m = re.match(xml_);
        if (m.hasMatch()) {
            xml_.replace(m.capturedStart(), m.capturedLength(), m.captured(1) + value + m.captured(2));
            return *this;
        }
        // The property is not in the form yet: add it right after the widget's opening tag.
        replace_once(
            QStringLiteral("name=\"%1\">").arg(widget),
            QStringLiteral("name=\"%1\">\n<property name=\"%2\"><%3>%4</%3></property>").arg(widget, prop, tag, value));
        return *this;
    }

    QString form_file_;
    QByteArray old_dir_;
    QString xml_;
    QTemporaryDir dir_;
};

} // namespace d2

Q_DECLARE_METATYPE(d2::Entry)
Q_DECLARE_METATYPE(d2::Opt)
