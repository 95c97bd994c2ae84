// The lists the live views hand to their chart series over a long session:
// each must keep a capacity bounded by its series' length limit, or every
// later update allocates, copies and frees a block that grows with the
// session (an hour of the link is over a million results).
#include "tests/detection2/view_fixture.h"
#include "tests/support/time_scale.h"
#include "views/binTally.h"
#include "views/planeFix.h"
#include "views/rangeBearing.h"
#include "views/rangeBearingAudit.h"

#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QXYSeries>

#include <functional>
#include <memory>
#include <vector>

using d2::DetectionResult;
using d2::Entry;

namespace {

// Three raw detections and three clusters that move a little with k and
// stay inside the views' first axis ranges.
DetectionResult result(const QString& typ, int k) {
    std::vector<Entry> raw, clst;
    for (int i = 0; i < 3; ++i) {
        const double x = -300.0 + 200.0 * i + (k % 13);
        const double z = 400.0 + 150.0 * i + (k % 7);
        raw.push_back(d2::entry({x, z, z + 5.0, 40.0 + i}));
        clst.push_back(d2::entry({x + 1.0, z + 1.0, z + 6.0}));
    }
    return d2::result(typ, 3, std::move(raw), 3, std::move(clst));
}

// Every line or scatter series of the view's charts.
std::vector<QXYSeries*> xy_series(QWidget* form) {
    std::vector<QXYSeries*> out;
    if (!form)
        return out;
    for (QChartView* view : form->findChildren<QChartView*>())
        for (QAbstractSeries* a : view->chart()->series())
            if (auto* xy = qobject_cast<QXYSeries*>(a))
                out.push_back(xy);
    return out;
}

// A view driven through a session: `feed` hands it result k, `tick` is its
// chart's timer tick (nothing for a view drawn per result).
struct Session {
    std::shared_ptr<QObject> view;
    std::function<void(int)> feed;
    std::function<void()> tick;
    std::vector<QXYSeries*> series;
};

Session plane_fix(int trail) {
    auto pf = std::make_shared<PlaneFix>();
    pf->spin_histo->setValue(trail);
    pf->spin_clstNumber->setValue(3);
    pf->spin_rawNumber->setValue(3);
    return {pf, [pf = pf.get()](int k) { pf->handle_det2Dresult(result(QStringLiteral("org"), k)); }, [] {},
            xy_series(pf->ui)};
}

Session bin_tally(int history) {
    auto w = std::make_shared<BinTally>();
    w->lineE_length_fftP->setText(QString::number(history));
    emit w->lineE_length_fftP->returnPressed();
    return {w,
            [w = w.get()](int k) {
                // Wide enough for the form's focus bins, so all four histories fill.
                std::vector<double> bins(32, 1.0);
                bins[size_t(k % 32)] = 50.0 + k % 5;
                w->handle_hist_data(std::move(bins));
            },
            [w = w.get()] { w->_flush_pending(); }, xy_series(w->ui)};
}

template <class View, class Handle> Session sample_view(Handle handle, bool both_kinds) {
    auto v = std::make_shared<View>();
    return {v,
            [v = v.get(), handle, both_kinds](int k) {
                const bool asmt = both_kinds && k % 2;
                (v->*handle)(result(asmt ? QStringLiteral("asmt") : QStringLiteral("org"), k));
            },
            [v = v.get()] { v->_flush_pending(); }, xy_series(v->ui)};
}

} // namespace

class TestViewSeriesLists : public QObject {
    Q_OBJECT
private slots:
    void lists_stay_bounded_data() {
        QTest::addColumn<QString>("view");
        QTest::addColumn<int>("setting");  // the view's length setting
        QTest::addColumn<int>("limit");    // most points a series holds with it
        QTest::addColumn<int>("per_tick"); // results between two ticks
        QTest::newRow("2-D trails, longest") << "2d" << 50 << 49 << 1;
        QTest::newRow("2-D trails, shortest") << "2d" << 2 << 1 << 1;
        QTest::newRow("histogram histories, a frame a tick") << "hist" << 100 << 100 << 1;
        QTest::newRow("histogram histories, four frames a tick") << "hist" << 100 << 100 << 4;
        QTest::newRow("histogram histories, ticks behind") << "hist" << 10 << 10 << 25;
        QTest::newRow("distance/angle series") << "range" << 0 << 500 << 40;
        QTest::newRow("org/asmt series") << "audit" << 0 << 500 << 40;
    }
    void lists_stay_bounded() {
        QFETCH(QString, view);
        QFETCH(int, setting);
        QFETCH(int, limit);
        QFETCH(int, per_tick);
        Session s = view == "2d"     ? plane_fix(setting)
                    : view == "hist" ? bin_tally(setting)
                    : view == "range"
                        ? sample_view<RangeBearing>(&RangeBearing::handle_rangeBearing, false)
                        : sample_view<RangeBearingAudit>(&RangeBearingAudit::handle_rangeBearingAudit, true);
        QVERIFY(!s.series.empty());

        const qsizetype bound = 2 * qsizetype(limit) + 8;
        const int results = testsupport::soak_count(100000);
        qsizetype widest = 0;
        QString where;
        for (int k = 0; k < results; ++k) {
            s.feed(k);
            if ((k + 1) % per_tick)
                continue;
            s.tick();
            for (QXYSeries* x : s.series) {
                const QList<QPointF> held = x->points(); // shares the series' own list
                QVERIFY2(held.size() <= limit, qPrintable(x->name()));
                if (held.capacity() > widest) {
                    widest = held.capacity();
                    where = QStringLiteral("%1 after %2 results").arg(x->name()).arg(k + 1);
                }
            }
            if (widest > bound)
                break;
        }
        QVERIFY2(widest <= bound, qPrintable(QStringLiteral("capacity %1 > %2: %3").arg(widest).arg(bound).arg(where)));

        // The session drew full lists all along: the bound held for series
        // that were really in use.
        int fullest = 0;
        for (QXYSeries* x : s.series)
            fullest = std::max(fullest, x->count());
        QCOMPARE(fullest, limit);
    }
};

QTEST_MAIN(TestViewSeriesLists)
#include "test_view_series_lists.moc"
