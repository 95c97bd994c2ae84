#pragma once
// Sets the module's "org" results beside its "asmt" results: distance and
// angle of the first raw detection and of the first cluster, each kind in its
// own colour, in four live charts. Results are queued as they arrive and drawn
// on the tick of the window's own plot timer.
#include "libs/zazarude/parseTools.h"
#include "views/rangeBearingPoints.h"

#include <QObject>
#include <cstdint>
#include <optional>

class QChart;
class QChartView;
class QCheckBox;
class QEvent;
class QLineEdit;
class QScatterSeries;
class QTimer;
class QValueAxis;
class QWidget;

class RangeBearingAudit : public QObject {
    Q_OBJECT
public:
    explicit RangeBearingAudit(QObject* parent = nullptr);
    ~RangeBearingAudit() override;

    QWidget* ui = nullptr;

    QLineEdit* lineE_reflashRate = nullptr;
    QCheckBox* chk_closeReset = nullptr;

    QChart* chartD1 = nullptr;
    QValueAxis *axX1 = nullptr, *axY1 = nullptr;
    QChartView* viewD1 = nullptr;
    QChart* chartA1 = nullptr;
    QValueAxis *axX1a = nullptr, *axY1a = nullptr;
    QChartView* viewA1 = nullptr;
    QChart* chartD2 = nullptr;
    QValueAxis *axX2 = nullptr, *axY2 = nullptr;
    QChartView* viewD2 = nullptr;
    QChart* chartA2 = nullptr;
    QValueAxis *axX2a = nullptr, *axY2a = nullptr;
    QChartView* viewA2 = nullptr;

    QScatterSeries *raw1_r = nullptr, *raw1_asmt_r = nullptr, *raw1_a = nullptr, *raw1_asmt_a = nullptr;
    QScatterSeries *clst1_r = nullptr, *clst1_asmt_r = nullptr, *clst1_a = nullptr, *clst1_asmt_a = nullptr;

    void show();
    bool eventFilter(QObject* obj, QEvent* event) override;

    int _read_reflash_ms() const;
    static double _ceil_to_step(double val, double step) { return sample_plot::ceil_to_step(val, step); }

    // Whether series can be drawn with OpenGL here; probed once per process.
    static bool opengl_usable();

    std::int64_t sample() const { return _sample; }
    QTimer* plot_timer() const { return _plot_timer; }
    qsizetype pending(const QScatterSeries* s) const { return _pend.pending(s); }

signals:
    void sig_send_reset();

public slots:
    // Queues the points of one "org" or "asmt" result. Malformed entries are
    // logged at debug level and skipped; nothing is let out.
    void handle_rangeBearingAudit(const zazarude::parseTools::DetectionResult& result);
    void _on_reflash_changed();
    void _flush_pending();

private:
    void build_charts();
    void _slide_x_to_latest();

    std::int64_t _sample = 0;
    std::int64_t _drawn_sample = 0;
    sample_plot::SpreadRepaints _repaints;
    int _x_window = 500;
    int _max_points = 500;
    double _r1_max = 1000.0;
    double _r2_max = 1000.0;
    double _ang1_min = -30.0, _ang1_max = 30.0;
    double _ang2_min = -30.0, _ang2_max = 30.0;
    int _ms_min = 10;
    int _ms_max = 2000;
    int _ms_def = 100;

    sample_plot::PendingStore _pend{500};
    std::optional<std::int64_t> _pend_max_r1, _pend_max_r2;
    std::optional<double> _pend_ang1_abs, _pend_ang2_abs;
    QTimer* _plot_timer = nullptr;
};
