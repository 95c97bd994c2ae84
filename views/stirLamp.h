#pragma once
// The motion LED view: each detection-output line of the module becomes at
// most one 0/1 sample per refresh tick; the samples feed a sliding duty window
// with its statistics and a presence score whose hysteresis drives an
// on-screen LED. Changes of the detection value can be recorded to a file.
#include <QObject>
#include <QString>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>

class QCheckBox;
class QEvent;
class QFrame;
class QGraphicsDropShadowEffect;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QWidget;
class QChart;
class QLineSeries;
class QScatterSeries;
class QValueAxis;

namespace dodaz {
class Host;
}
namespace zazarude::log_utils {
class FileLogger;
}

class StirLamp : public QObject {
    Q_OBJECT
public:
    static constexpr const char* LED_ON_COLOR = "#FFD700";
    static constexpr const char* LED_OFF_COLOR = "#9CA3AF";
    // The sample window never holds more than this many samples: every
    // sample costs a statistics pass over the duty history.
    static constexpr std::int64_t MAX_WINDOW = 100000;
    static constexpr int FLUSH_INTERVAL_MS = 50;

    // Throws std::runtime_error when the form cannot be loaded, lacks a
    // widget the window wires, or holds settings that cannot be read.
    explicit StirLamp(QObject* parent = nullptr);
    ~StirLamp() override;

    // Refresh tick: draws the newest pending value, if any.
    void _on_timer_flush();
    void _on_length_changed();
    void _on_incOn_changed();
    void _on_decOn_changed();
    void _on_thOn_changed();
    void _on_incOff_changed();
    void _on_decOff_changed();
    void _on_thOff_changed();
    void _on_startStop_clicked();
    void _on_info_clicked();

    // Shows an LED state.
    void set_led(bool on);
    // The link went down: the LED goes off and the sample still waiting for
    // the next tick goes with the link, so it cannot light the LED again.
    void link_down();
    void _on_log_toggled(bool checked);
    void set_host(dodaz::Host* host);
    void show();
    bool eventFilter(QObject* obj, QEvent* event) override;

    QWidget* ui = nullptr;
    dodaz::Host* host = nullptr;
    std::unique_ptr<zazarude::log_utils::FileLogger> det_logger;

    QCheckBox* chk_logEnable = nullptr;
    QLineEdit* lineE_length = nullptr;
    QLineEdit* lineE_incOn = nullptr;
    QLineEdit* lineE_decOn = nullptr;
    QLineEdit* lineE_thOn = nullptr;
    QLineEdit* lineE_incOff = nullptr;
    QLineEdit* lineE_decOff = nullptr;
    QLineEdit* lineE_thOff = nullptr;
    QLineEdit* lineE_infoInterval = nullptr;
    QPushButton* btn_startStop = nullptr;
    QPushButton* btn_info = nullptr;
    QLabel* lab_detDuty = nullptr;
    QLabel* lab_detDutyAvg = nullptr;
    QLabel* lab_detDutyMin = nullptr;
    QLabel* lab_detDutyMax = nullptr;
    QLabel* lab_detDutyVar = nullptr;
    QWidget* duty_panel = nullptr;
    QWidget* plot_host = nullptr;
    QFrame* led = nullptr;
    QLabel* lab_ledState = nullptr;

    QChart* chart = nullptr;
    QValueAxis* axX = nullptr;
    QValueAxis* axY = nullptr;
    QChart* detDutyChart = nullptr;
    QValueAxis* detDuty_axX = nullptr;
    QValueAxis* detDuty_axY = nullptr;
    QScatterSeries* series_det = nullptr;
    QScatterSeries* series_smoothing = nullptr;
    QLineSeries* line = nullptr;
    QLineSeries* lineLedOn = nullptr;
    QScatterSeries* series_detDuty = nullptr;

    // Read-only state.
    std::int64_t idx() const { return _idx; }
    std::int64_t max_pts() const { return _max_pts; }
    const std::deque<int>& det_buf() const { return _det_buf; }
    const std::deque<double>& detDuty_hist() const { return _detDuty_hist; }
    std::int64_t det_cnt() const { return _det_cnt; }
    double presence_S() const { return _presence_S; }
    std::optional<int> pending_yy() const { return _pending_yy; }
    bool chart_paused() const { return _chart_paused; }
    std::optional<bool> last_on() const { return _last_on; }
    double incOn() const { return _incOn; }
    double decOn() const { return _decOn; }
    double thOn() const { return _thOn; }
    double incOff() const { return _incOff; }
    double decOff() const { return _decOff; }
    double thOff() const { return _thOff; }
    QTimer* flush_timer() const { return _timer; }
    QGraphicsDropShadowEffect* glow() const { return _glow; }

public slots:
    void on_uart_line(const QString& s);

signals:
    void sig_send_reset();

private:
    void _append_point_chart(int y);
    // True for a line queued by a worker that is no longer the host's link.
    bool from_stale_link() const;
    void find_widgets();
    void connect_widgets();
    void build_charts();
    void read_initial_settings();
    void update_duty_labels(double duty, double mean, double mn, double mx, double var);
    // One hysteresis field: reads it, refuses a value `accept` rejects.
    void apply_param(QLineEdit* field, double& setting, bool (*accept)(double), const QString& warning,
                     const QString& info);

    QGraphicsDropShadowEffect* _glow = nullptr;
    QTimer* _timer = nullptr;
    std::optional<bool> _last_on;
    std::int64_t _idx = 0;
    std::int64_t _max_pts = 1;
    std::deque<int> _det_buf;
    std::deque<double> _detDuty_hist;
    std::int64_t _det_cnt = 0;
    double _presence_S = 0.0;
    double _incOn = 0.0;
    double _decOn = 0.0;
    double _thOn = 0.0;
    double _incOff = 0.0;
    double _decOff = 0.0;
    double _thOff = 0.0;
    std::optional<int> _pending_yy;
    bool _chart_paused = false;
    bool _link_down = false; // from a disconnect until a worker is bound again
};
