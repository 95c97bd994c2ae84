#pragma once
// Live view of distance, raw power and angle of the module's detection
// results against a running sample number. Results are only queued when they
// arrive; the charts change on the tick of the window's own plot timer.
#include "libs/zazarude/parseTools.h"
#include "views/rangeBearingPoints.h"

#include <QObject>
#include <array>
#include <cstdint>
#include <optional>

class QCheckBox;
class QChart;
class QEvent;
class QLabel;
class QLineEdit;
class QScatterSeries;
class QSpinBox;
class QTimer;
class QValueAxis;
class QWidget;

class RangeBearing : public QObject {
    Q_OBJECT
public:
    explicit RangeBearing(QObject* parent = nullptr);
    ~RangeBearing() override;

    QWidget* ui = nullptr;

    // Widgets of the form; a missing one is null.
    QSpinBox* spin_clstNumber = nullptr;
    QSpinBox* spin_rawNumber = nullptr;
    QLabel* lab_clstResult = nullptr;
    QLineEdit* lineE_reflashRate = nullptr;
    QCheckBox* chk_asmt = nullptr;
    QCheckBox* chk_closeReset = nullptr;

    QChart* chart = nullptr;
    QValueAxis* axX = nullptr;
    QValueAxis* axY = nullptr;
    QChart* chartP = nullptr;
    QValueAxis* axX_p = nullptr;
    QValueAxis* axY_p = nullptr;
    QChart* chartA = nullptr;
    QValueAxis* axX_a = nullptr;
    QValueAxis* axY_a = nullptr;

    QScatterSeries *series_clst1 = nullptr, *series_clst2 = nullptr, *series_clst3 = nullptr;
    QScatterSeries *series_raw1 = nullptr, *series_raw2 = nullptr, *series_raw3 = nullptr;
    QScatterSeries *series_pow1 = nullptr, *series_pow2 = nullptr, *series_pow3 = nullptr;
    QScatterSeries *ang_clst1 = nullptr, *ang_clst2 = nullptr, *ang_clst3 = nullptr;
    QScatterSeries *ang_raw1 = nullptr, *ang_raw2 = nullptr, *ang_raw3 = nullptr;
    std::array<QScatterSeries*, 3> clst_series{};
    std::array<QScatterSeries*, 3> raw_series{};
    std::array<QScatterSeries*, 3> pow_series{};
    std::array<QScatterSeries*, 3> ang_clst_series{};
    std::array<QScatterSeries*, 3> ang_raw_series{};

    void show();
    bool eventFilter(QObject* obj, QEvent* event) override;

    // The refresh period the field holds, in ms.
    int _read_reflash_ms() const;
    static double _ceil_to_step(double val, double step = 500.0) { return sample_plot::ceil_to_step(val, step); }

    // Number of results kept so far.
    std::int64_t sample() const { return _sample; }
    QTimer* plot_timer() const { return _plot_timer; }
    // Points waiting for the next tick for series s.
    qsizetype pending(const QScatterSeries* s) const { return _pend.pending(s); }

signals:
    void sig_send_reset();

public slots:
    // Queues the points of one result. Lets its failures out to the caller.
    void handle_rangeBearing(const zazarude::parseTools::DetectionResult& result);
    void _on_reflash_changed();
    // Draws what was queued since the last tick.
    void _flush_pending();

private:
    void build_charts();
    int allowed_count(const QSpinBox* spin) const;
    void queue_clusters(const zazarude::parseTools::DetectionResult& result, std::int64_t n_c, double x_val);
    void queue_raws(const zazarude::parseTools::DetectionResult& result, std::int64_t n_r, double x_val);
    void note_r(std::int64_t r);
    void note_angle(double a);
    void _set_axes();
    void _slide_x_to_latest();

    int _ms_min = 10;
    int _ms_max = 2000;
    int _ms_def = 100;
    int _x_window = 500;
    double _r_max = 1000;
    double _p_max = 2000;
    int _max_points = 500;
    double _ang_min = -30.0;
    double _ang_max = 30.0;
    std::int64_t _sample = 0;
    std::int64_t _drawn_sample = 0;
    sample_plot::SpreadRepaints _repaints;

    sample_plot::PendingStore _pend{500};
    std::optional<std::int64_t> _pend_max_r;
    std::optional<std::int64_t> _pend_max_p;
    std::optional<double> _pend_ang_abs;
    QTimer* _plot_timer = nullptr;
};
