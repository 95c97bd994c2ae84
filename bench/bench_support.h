#pragma once
// Small helpers the GUI benchmarks share: waiting with the event loop
// running, percentiles, the process's CPU time and a count of chart repaints.
#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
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

// An application that times every event it delivers, by receiver class and
// event type, so a benchmark can name what keeps the event loop busy.
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool timing = false;
    struct Cost {
        double total_ms = 0, worst_ms = 0;
        long long count = 0;
    };
    QMap<QString, Cost> costs;

    bool notify(QObject* receiver, QEvent* ev) override {
        if (!timing || depth_ > 0)
            return QApplication::notify(receiver, ev);
        ++depth_;
        QElapsedTimer t;
        t.start();
        const QString key = QString::fromLatin1(receiver->metaObject()->className()) + QLatin1Char('/') +
                            QString::number(int(ev->type()));
        bool r = false;
        try {
            r = QApplication::notify(receiver, ev);
        } catch (...) {
            --depth_;
            throw;
        }
        --depth_;
        const double ms = double(t.nsecsElapsed()) / 1e6;
        Cost& c = costs[key];
        c.total_ms += ms;
        c.worst_ms = std::max(c.worst_ms, ms);
        ++c.count;
        return r;
    }

    // The n receivers and event types that took the most time in all.
    QString top(int n, double seconds) const {
        QList<QPair<double, QString>> rows;
        for (auto it = costs.begin(); it != costs.end(); ++it)
            rows.append({it->total_ms, QStringLiteral("  %1: %2 ms/s, %3 events/s, worst %4 ms")
                                           .arg(it.key())
                                           .arg(it->total_ms / seconds, 0, 'f', 1)
                                           .arg(double(it->count) / seconds, 0, 'f', 1)
                                           .arg(it->worst_ms, 0, 'f', 1)});
        std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        QStringList out;
        for (int i = 0; i < std::min<int>(n, int(rows.size())); ++i)
            out << rows[i].second;
        return out.join(QLatin1Char('\n'));
    }

private:
    int depth_ = 0;
};

} // namespace benchsupport
