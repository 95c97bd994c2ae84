#pragma once
// Small helpers the GUI benchmarks share: waiting with the event loop
// running, percentiles, the process's CPU time and a count of chart repaints.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QGraphicsView>
#include <QMap>
#include <QObject>
#include <QStringList>
#include <QThread>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <sys/resource.h>
#include <vector>

namespace benchsupport {

inline bool wait_until(const std::function<bool()>& pred, int ms) {
    QDeadlineTimer dl(ms);
    while (!dl.hasExpired()) {
        if (pred())
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return pred();
}

inline double percentile(std::vector<double> v, double p) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

// User plus system CPU seconds of the whole process (every thread).
inline double cpu_seconds() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// Counts the paint events that reach the viewport of any chart view (any
// graphics view) of the application: how often a chart is really drawn.
class ChartPaints : public QObject {
public:
    ChartPaints() { QCoreApplication::instance()->installEventFilter(this); }
    ~ChartPaints() override { QCoreApplication::instance()->removeEventFilter(this); }
    long long count = 0;
    // Repaints by the title of the window the chart sits in.
    QMap<QString, long long> by_window;

    QString summary(double seconds) const {
        QStringList parts;
        for (auto it = by_window.begin(); it != by_window.end(); ++it)
            parts << QStringLiteral("%1 %2/s").arg(it.key()).arg(double(it.value()) / seconds, 0, 'f', 1);
        return parts.join(QStringLiteral(", "));
    }

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override {
        if (ev->type() == QEvent::Paint && obj->parent() && qobject_cast<QGraphicsView*>(obj->parent())) {
            ++count;
            ++by_window[static_cast<QWidget*>(obj)->window()->windowTitle()];
        }
        return false;
    }
};

} // namespace benchsupport
