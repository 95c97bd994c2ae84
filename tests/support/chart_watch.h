#pragma once
// What a chart tick really touched: every change notice a series or an axis
// sent, and every paint that reached a chart view of a window.
#include <QEvent>
#include <QGraphicsView>
#include <QHash>
#include <QList>
#include <QObject>
#include <QWidget>
#include <QtCharts/QValueAxis>
#include <QtCharts/QXYSeries>

namespace testsupport {

// Counts the change notices of series and axes: each one makes the chart
// lay out again.
class ChartWatch : public QObject {
public:
    void series(QXYSeries* s) {
        const auto bump = [this, s] {
            ++changes_[s];
            ++total_;
        };
        connect(s, &QXYSeries::pointsReplaced, this, bump);
        connect(s, &QXYSeries::pointAdded, this, bump);
        connect(s, &QXYSeries::pointRemoved, this, bump);
        connect(s, &QXYSeries::pointsRemoved, this, bump);
        connect(s, &QXYSeries::pointReplaced, this, bump);
    }
    void axis(QValueAxis* ax) {
        connect(ax, &QValueAxis::rangeChanged, this, [this, ax] {
            ++changes_[ax];
            ++total_;
        });
        connect(ax, &QValueAxis::tickCountChanged, this, [this, ax] {
            ++changes_[ax];
            ++total_;
        });
    }
    int of(const QObject* o) const { return changes_.value(o); }
    int total() const { return total_; }
    void reset() {
        changes_.clear();
        total_ = 0;
    }

private:
    QHash<const QObject*, int> changes_;
    int total_ = 0;
};

// Counts the paint events that reach the chart views under a widget.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget* root) {
        for (QGraphicsView* v : root->findChildren<QGraphicsView*>())
            v->viewport()->installEventFilter(this);
    }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* ev) override {
        if (ev->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

} // namespace testsupport
