#pragma once
// The FFT histogram window: assembles FFT frames from the module's piece
// lines, draws the latest frame as bars and follows the peak, the peak bin
// and two focus bins over time. Lines only store; a 40 ms timer draws.
#include <QList>
#include <QObject>
#include <QPointF>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

class QBarSeries;
class QBarSet;
class QChart;
class QChartView;
class QCheckBox;
class QEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QScatterSeries;
class QTimer;
class QValueAxis;
class QWidget;

namespace dodaz {
class Host;
}

class BinTally : public QObject {
    Q_OBJECT
public:
    // Bounds that keep a typo in a field from eating the machine's memory.
    static constexpr qint64 kMaxFrameBins = 65536;
    static constexpr qint64 kMaxHistoryPoints = 100000;

    explicit BinTally(QObject* parent = nullptr);
    ~BinTally() override;

    // Settings handlers, run by Enter in their fields (the two Y-axis resets
    // also by their buttons). The constructor runs the first three itself and
    // needs their failures, so those let errors out to a direct caller.
    void _reset_hist_Yaxis();
    void _reset_fftP_Yaxis();
    void _on_startStop_clicked();
    void _on_maxLength_changed();
    void _on_length_fftP_changed();
    void _on_idx1_changed();
    void _on_idx2_changed();
    void _reset_buffer(int n);

    // A complete frame: kept for the bars and queued as four history points.
    void handle_hist_data(std::vector<double> bins);
    // The timer tick: draws the latest pending frame and the queued points.
    void _flush_pending();

    void set_host(dodaz::Host* host);
    bool eventFilter(QObject* obj, QEvent* event) override;
    void show();

    // Read-only views of the state for the tick's callers and tests.
    double y_max_sticky() const { return _y_max_sticky; }
    qint64 peak_history_max() const { return _peak_history_max; }
    qint64 peak_sample() const { return _peak_sample; }
    bool chart_paused() const { return _chart_paused; }
    bool has_pending_frame() const { return _pending_hist.has_value(); }
    qsizetype pending_points() const { return _hist[kPeakIdx].pending.size(); }

    QWidget* ui = nullptr;

    QLineEdit* lineE_maxLength = nullptr;
    QLineEdit* lineE_defaultY = nullptr;
    QPushButton* btn_resetY = nullptr;
    QCheckBox* chk_autoScale = nullptr;
    QLineEdit* lineE_idx1 = nullptr;
    QLineEdit* lineE_idx2 = nullptr;
    QLineEdit* lineE_length_fftP = nullptr;
    QLineEdit* lineE_defaultY_fftP = nullptr;
    QPushButton* btn_resetY_fftP = nullptr;
    QCheckBox* chk_autoScale_fftP = nullptr;
    QLabel* lab_peakIdx = nullptr;
    QPushButton* btn_startStop = nullptr;

    QChart* chart = nullptr;
    QChartView* view = nullptr;
    QBarSet* bar_set = nullptr;
    QBarSeries* series = nullptr;
    QValueAxis* axX = nullptr;
    QValueAxis* axY = nullptr;

    QChart* chart_peak = nullptr;
    QValueAxis* axX_peak = nullptr;
    QValueAxis* axY_peak = nullptr;
    QChartView* view_peak = nullptr;
    QChart* chart_peakIdx = nullptr;
    QValueAxis* axX_peakIdx = nullptr;
    QValueAxis* axY_peakIdx = nullptr;
    QChartView* view_peakIdx = nullptr;

    QScatterSeries* series_peak = nullptr;
    QScatterSeries* series_idx1 = nullptr;
    QScatterSeries* series_idx2 = nullptr;
    QScatterSeries* series_peakIdx = nullptr;

    int max_len = 0; // 0 until a length has been applied
    std::vector<double> fft_buffer;
    std::vector<bool> received;
    std::optional<qint64> focusIdx1;
    std::optional<qint64> focusIdx2;
    std::optional<qint64> peak_idx;
    dodaz::Host* host = nullptr;

public slots:
    void on_uart_line(const QString& line);

signals:
    void sig_send_reset();

private:
    // One history series with the points it shows, so a tick can hand the
    // whole curve over in one call and search it without asking the chart.
    struct History {
        QScatterSeries* series = nullptr;
        QList<QPointF> shown;
        QList<QPointF> pending;
    };

    void build();
    void _init_chart();
    void on_focus_changed(int which);
    void queue_point(History& h, double x, double y);
    void move_pending(History& h);
    void draw_bars(const std::vector<double>& hist);

    double _y_max_sticky = 0.0;
    qint64 _peak_history_max = 0;
    qint64 _peak_sample = 0;
    // Indexes into _hist: the three series of the peak chart in drawing
    // order, then the peak index series.
    enum { kPeak, kIdx1, kIdx2, kPeakIdx, kHistoryCount };
    History _hist[kHistoryCount];
    std::optional<std::vector<double>> _pending_hist;
    bool _chart_paused = false;
    qint64 _received_count = 0;
    QTimer* _timer = nullptr;
};
