#pragma once
// The location-log analyzer on a freshly loaded hub form, in a fresh working
// folder, with its window titles, viewer openings and finish reports recorded.
#include "analyzers/sieve_trackSheet.h"
#include "libs/dodaz/seams.h"
#include "libs/dodaz/ui_tools.h"
#include "libs/zazarude/chart.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_cwd.h"
#include "tests/support/time_scale.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QMutex>
#include <QSignalSpy>
#include <QTest>
#include <memory>

namespace sheettest {

inline QString title(int pct, const QString& text) {
    return QStringLiteral("Sieve \u2013 ") + QString::number(pct) + QStringLiteral("% ") + text;
}

struct Rig {
    testsupport::TempCwd cwd;
    testsupport::LogCapture logs;
    QObject hub;
    std::unique_ptr<QWidget> form;
    Sieve_TrackSheet* sheet = nullptr;
    QStringList titles;
    QStringList opened;
    std::unique_ptr<QSignalSpy> finished;
    dodaz::seams::Handlers saved = dodaz::seams::handlers();

    Rig() : form(dodaz::ui_tools::load_form(QStringLiteral("ui/sieve.ui"))) {
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
        sheet = new Sieve_TrackSheet(form.get(), &hub);
        QObject::connect(form.get(), &QWidget::windowTitleChanged, &hub, [this](const QString& t) { titles << t; });
        dodaz::seams::handlers().open_in_viewer = [this](const QString& p) {
            opened << p;
            return true;
        };
        finished = std::make_unique<QSignalSpy>(sheet, &Sieve_TrackSheet::sig_task_finished);
    }
    ~Rig() {
        form.reset(); // waits for a job thread still running
        dodaz::seams::handlers() = saved;
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    }

    QString path(const QString& rel) const { return QDir(cwd.path()).filePath(rel); }
    bool exists(const QString& rel) const { return QFileInfo::exists(path(rel)); }
    QByteArray content(const QString& rel) const {
        QFile f(path(rel));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Waits for the n-th finish report.
    bool wait_finished(int n = 1, int timeout_ms = 20000) const {
        QDeadlineTimer dl(testsupport::scaled_ms(timeout_ms));
        while (finished->count() < n && !dl.hasExpired())
            QTest::qWait(5);
        return finished->count() >= n;
    }
    QString finish_message(int i = 0) const { return finished->at(i).at(1).toString(); }
    QStringList files(const QString& rel) const {
        return QDir(path(rel)).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    }
};

// A PNG as written: its pixel size and the dpi recorded in it.
struct Png {
    QSize size;
    int dpi = 0;
};
inline Png png(const QString& path) {
    const QImage img(path);
    return {img.size(), int(img.dotsPerMeterX() * 0.0254 + 0.5)};
}

// The description of every chart a job hands to the chart writer, by PNG
// name, while this object lives. Jobs draw in their own thread.
struct DrawnCharts {
    QMutex lock;
    QMap<QString, zazarude::chart::Description> by_png;
    DrawnCharts() {
        zazarude::chart::set_save_watcher([this](const zazarude::chart::Figure& f, const QString& png) {
            const QMutexLocker l(&lock);
            by_png[QFileInfo(png).fileName()] = f.description();
        });
    }
    ~DrawnCharts() { zazarude::chart::set_save_watcher({}); }
    zazarude::chart::Description of(const QString& png) {
        const QMutexLocker l(&lock);
        return by_png.value(png);
    }
    // "name: title" of each chart, by name.
    QStringList titles() {
        const QMutexLocker l(&lock);
        QStringList out;
        for (auto it = by_png.cbegin(); it != by_png.cend(); ++it)
            out << it.key() + ": " + it.value().text("title").value_or("<no title>");
        return out;
    }
};

} // namespace sheettest
