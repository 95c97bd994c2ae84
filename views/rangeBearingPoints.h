#pragma once
// What the two sample-over-time detection views share: the store of points
// waiting for the next plot tick, the axis growth rules, the reading of the
// refresh field and the strict number conversions of a detection result.
// Header-only so that each view library stays on its own.
#include "libs/dodaz/myQtChart.h"
#include "libs/dodaz/numbers.h"
#include "libs/dodaz/pytext.h"
#include "libs/zazarude/radarSP.h"

#include <QLineEdit>
#include <QList>
#include <QPointF>
#include <QSignalBlocker>
#include <QString>
#include <QTimer>
#include <QtCharts/QScatterSeries>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <optional>
#include <stdexcept>
#include <typeinfo>
#include <utility>
#include <vector>

namespace sample_plot {

// Points queued per series since the last tick, in a fixed series order.
// A series never shows more than `max_points` after a flush, so queuing more
// than that between two ticks would only cost memory: the oldest queued
// points are dropped as new ones arrive, which leaves the drawn result of the
// next flush exactly the same.
class PendingStore {
public:
    explicit PendingStore(int max_points = 500) : max_points_(std::max(1, max_points)) {}

    void add_series(QScatterSeries* s) { slots_.push_back({s, {}}); }

    void queue(QScatterSeries* s, double x, double y) {
        for (auto& slot : slots_) {
            if (slot.series != s)
                continue;
            slot.points.emplace_back(x, y);
            if (slot.points.size() > size_t(max_points_))
                slot.points.pop_front();
            return;
        }
        throw std::logic_error("series is not part of the pending store");
    }

    // Number of points waiting for series s.
    qsizetype pending(const QScatterSeries* s) const {
        for (const auto& slot : slots_)
            if (slot.series == s)
                return qsizetype(slot.points.size());
        return 0;
    }

    // Moves the queued points into their series in store order, keeps the
    // newest max_points of each fed series and leaves the others untouched.
    // Each fed series changes with one replace: the chart lays out every
    // marker again on each change it is told of, and a list append tells it
    // of every point on its own, which made a flush quadratic.
    //
    // set_axes runs after the new lists are built and before they are put
    // on their series. The chart lays a series out again on a replace and
    // again on every axis range change; a fed series is emptied quietly
    // first (the chart skips empty series on an axis change), so it is laid
    // out once, by its replace, already in the new ranges. Returns whether
    // any series was fed.
    template <class SetAxes> bool flush(SetAxes&& set_axes) {
        std::vector<std::pair<QScatterSeries*, QList<QPointF>>> fresh_lists;
        for (auto& slot : slots_) {
            if (slot.points.empty())
                continue;
            fresh_lists.emplace_back(slot.series, next_points(slot));
            slot.points.clear();
        }
        for (auto& [series, pts] : fresh_lists) {
            const QSignalBlocker quiet(series);
            series->clear();
        }
        // The emptied series get their points back even when the axes refuse.
        const auto refill = [&] {
            for (auto& [series, pts] : fresh_lists)
                series->replace(pts);
        };
        try {
            set_axes();
        } catch (...) {
            refill();
            throw;
        }
        refill();
        return !fresh_lists.empty();
    }
    bool flush() {
        return flush([] {});
    }

private:
    struct Slot {
        QScatterSeries* series;
        std::deque<QPointF> points;
    };

    // The newest max_points of what the series shows followed by what is queued.
    QList<QPointF> next_points(const Slot& slot) const {
        return dodaz::myQtChart::newest_points(slot.series->points(), slot.points, max_points_);
    }
    int max_points_;
    std::vector<Slot> slots_;
};

// The repaints of a view's charts after a tick, each at its own delay. All of
// a window's charts changing on one tick and painting in the same pass of the
// event loop held the GUI thread for the sum of their paints; spread over the
// tick period, each pass paints one chart. The data is on the series at once,
// only the screen refresh waits (at most the largest delay). Exposing or
// resizing a view still paints it at once.
class SpreadRepaints {
public:
    void add(QChartView* view, int delay_ms) {
        QTimer* pace = dodaz::myQtChart::pace_repaints(view);
        pace->setTimerType(Qt::PreciseTimer);
        pace->setInterval(delay_ms);
        paces_.push_back(pace);
    }
    void poke() const {
        for (QTimer* pace : paces_)
            dodaz::myQtChart::poke_repaint(pace);
    }
    const std::vector<QTimer*>& timers() const { return paces_; }

private:
    std::vector<QTimer*> paces_;
};

// The next multiple of step at or above val; step itself for val <= 0.
inline double ceil_to_step(double val, double step) {
    if (val <= 0)
        return step;
    if (step == 0)
        throw std::domain_error("float division by zero");
    return std::ceil(val / step) * step;
}

// Half-extent of the angle axis that shows abs_angle: tens of degrees, at most 90.
inline double angle_need(double abs_angle) {
    return std::min(std::ceil(abs_angle / 10.0) * 10.0, 90.0);
}

// The X range that shows the latest `window` sample numbers, never narrower than 1.
inline std::pair<double, double> x_range(std::int64_t sample, int window) {
    const double x = double(sample);
    const double left = std::max(0.0, x - double(window) + 1.0);
    const double right = x > left + 1.0 ? x : left + 1.0;
    return {left, right};
}

// The refresh period typed in the field: a decimal integer with an optional
// sign, limited to min..max; anything else gives def. A number too long for
// 64 bits still has a sign, and it is limited by that.
inline int read_refresh_ms(const QLineEdit* field, int min_ms, int max_ms, int def_ms) {
    if (!field)
        throw std::runtime_error("widget not found in form: lineE_reflashRate");
    const QString t = field->text().trimmed();
    qsizetype i = 0;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
        ++i;
    if (i == t.size())
        return def_ms;
    for (qsizetype j = i; j < t.size(); ++j)
        if (t[j] < u'0' || t[j] > u'9')
            return def_ms;
    std::int64_t v = 0;
    if (auto parsed = dodaz::numbers::parse_int(t))
        v = *parsed;
    else
        v = t.startsWith(u'-') ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
    v = std::min<std::int64_t>(v, max_ms);
    v = std::max<std::int64_t>(v, min_ms);
    return int(v);
}

// Integer part of a value of a result, truncated toward zero. A value with no
// integer part (nan, inf, beyond 64 bits) is an error naming `what`.
inline std::int64_t int_part(double v, const char* what) {
    if (std::isnan(v))
        throw std::invalid_argument(std::string("cannot convert ") + what + " NaN to integer");
    const auto i = dodaz::numbers::real_to_int(v);
    if (!i)
        throw std::overflow_error(std::string("cannot convert ") + what + " " +
                                  dodaz::pytext::float_repr(v).toStdString() + " to integer");
    return *i;
}

// A count of a result: an empty count is 0.
inline std::int64_t count_of(const std::optional<double>& n, const char* what) {
    return n ? int_part(*n, what) : 0;
}

// The angle of x and z in degrees; a result that is no number is an error.
inline double angle_of(double x, double z) {
    const double a = zazarude::radarSP::convert_xz2Angle(x, z);
    if (!std::isfinite(a))
        throw std::invalid_argument("angle of x " + dodaz::pytext::float_repr(x).toStdString() + ", z " +
                                    dodaz::pytext::float_repr(z).toStdString() + " is not a number");
    return a;
}

// Entry k of a sequence, or an error naming the sequence.
template <class Seq> const auto& entry_at(const Seq& seq, size_t k, const char* what) {
    if (k >= seq.size())
        throw std::out_of_range(std::string(what) + " holds no entry " + std::to_string(k + 1));
    return seq[k];
}

// An entry must hold exactly the number of values of its sequence's form.
template <class Entry> void check_width(const Entry& e, qsizetype want, const char* what) {
    if (e.size() != want)
        throw std::invalid_argument(std::string(what) + " holds " + std::to_string(e.size()) + " values, expected " +
                                    std::to_string(want));
}

// Kind('message') of a failure, for log lines.
inline QString error_text(const std::exception& e) {
    QString kind = QStringLiteral("RuntimeError");
    if (dynamic_cast<const std::invalid_argument*>(&e))
        kind = QStringLiteral("ValueError");
    else if (dynamic_cast<const std::out_of_range*>(&e))
        kind = QStringLiteral("IndexError");
    else if (dynamic_cast<const std::overflow_error*>(&e))
        kind = QStringLiteral("OverflowError");
    else if (dynamic_cast<const std::domain_error*>(&e))
        kind = QStringLiteral("ZeroDivisionError");
    return dodaz::pytext::error_repr(kind, QString::fromUtf8(e.what()));
}

} // namespace sample_plot
