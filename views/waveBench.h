#pragma once
// The RF test view: starts the module's RF test from the window's fields,
// assembles the streamed FIFO frames, analyses chirp 1 of both receive
// antennas per frame (spectra, SNR, peak, noise), records the stream, and
// replays recordings through the same analysis. Lines and frames only fill
// point buffers; a 50 ms timer draws them, so the line rate never sets the
// redraw rate.
#include "libs/dodaz/myQtChart.h"
#include "libs/zazarude/radarIO.h"
#include "libs/zazarude/radarSP.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QWidget;

namespace dodaz {
class Host;
}
namespace zazarude::log_utils {
class FileLogger;
}

class WaveBench : public QObject {
    Q_OBJECT
public:
    static constexpr int UPDATE_INTERVAL_MS = 50;
    // Delay between the reset and the RF test command, so the module has
    // finished resetting before it reads the command.
    static constexpr int CMD_DELAY_MS = 500;
    // A replay lets pending events run at every frame index that is a multiple of this.
    static constexpr int PROCESS_EVENTS_INTERVAL = 5;
    // The largest frame window the charts and averages use; every history
    // buffer holds at most this many points.
    static constexpr std::int64_t MAX_WINDOW = dodaz::myQtChart::TimeSeriesBuffer::kMaxPoints;

    // Throws std::runtime_error when the form cannot be loaded or lacks a
    // widget the constructor wires.
    explicit WaveBench(QObject* parent = nullptr);
    ~WaveBench() override;

    QWidget* ui = nullptr;
    void show();
    void set_host(dodaz::Host* host);
    bool eventFilter(QObject* obj, QEvent* event) override;

    void _on_start_clicked();
    void _on_logRec_toggled(bool checked);
    void clear_series_buffer();
    // One frame's analysis; throws when a setting has no value yet or a
    // spectrum is malformed, leaving what was done before in place.
    void update_chart_buffer(const zazarude::radarSP::FrameSpectra& chirp_data_dict, std::int64_t frameIdx);
    void _on_update_chart_tick();
    void _on_processFile_clicked();
    void _browse_menu();

    // The body of on_uart_line, letting its failure out (on_uart_line reports it).
    void handle_uart_line(const QString& s);

    dodaz::Host* host = nullptr;

    // Form widgets.
    QPushButton* btn_start = nullptr;
    QPushButton* btn_path = nullptr;
    QPushButton* btn_processFile = nullptr;
    QLineEdit* lineE_chirpNum = nullptr;
    QLineEdit* lineE_antNum = nullptr;
    QLabel* lab_capturedFrame = nullptr;
    QLabel* lab_frameNum = nullptr;
    QLabel* lab_snr_c1a1 = nullptr;
    QLabel* lab_snr_c1a2 = nullptr;
    QLabel* lab_snrAvg_c1a1 = nullptr;
    QLabel* lab_snrAvg_c1a2 = nullptr;
    QLabel* lab_nfAvg_c1a1 = nullptr;
    QLabel* lab_nfAvg_c1a2 = nullptr;
    QLabel* lab_pkAvg_c1a1 = nullptr;
    QLabel* lab_pkAvg_c1a2 = nullptr;
    QLineEdit* lineE_removeDC = nullptr;
    QLineEdit* lineE_guardCells = nullptr;
    QLineEdit* lineE_requireFrame = nullptr;
    QLineEdit* lineE_interval = nullptr;
    QLineEdit* lineE_startIdx = nullptr;
    QLineEdit* lineE_endIdx = nullptr;
    QLineEdit* lineE_path = nullptr;
    QCheckBox* chk_logRec = nullptr;
    QCheckBox* chk_fullFFTSize = nullptr;
    QCheckBox* chk_dcAtEnd = nullptr;
    QComboBox* combo_txPower = nullptr;
    QComboBox* combo_rxGain = nullptr;

    // Chart axes and series.
    QValueAxis* chirp1Mag_axX = nullptr;
    QValueAxis* chirp1Mag_axY = nullptr;
    QValueAxis* chirp1Ant1_axX = nullptr;
    QValueAxis* chirp1Ant1_axY = nullptr;
    QValueAxis* chirp1Ant2_axX = nullptr;
    QValueAxis* chirp1Ant2_axY = nullptr;
    QValueAxis* chirp1SNR_axX = nullptr;
    QValueAxis* chirp1SNR_axY = nullptr;
    QValueAxis* chirp1PeakIdx_axX = nullptr;
    QValueAxis* chirp1PeakIdx_axY = nullptr;
    QValueAxis* chirp1PeakValue_axX = nullptr;
    QValueAxis* chirp1PeakValue_axY = nullptr;
    QValueAxis* chirp1NoiseValue_axX = nullptr;
    QValueAxis* chirp1NoiseValue_axY = nullptr;
    QLineSeries* series_chirp1Ant1_mag = nullptr;
    QLineSeries* series_chirp1Ant2_mag = nullptr;
    QLineSeries* series_chirp1Ant1_real = nullptr;
    QLineSeries* series_chirp1Ant1_imag = nullptr;
    QLineSeries* series_chirp1Ant2_real = nullptr;
    QLineSeries* series_chirp1Ant2_imag = nullptr;
    QLineSeries* series_c1a1_snr = nullptr;
    QLineSeries* series_c1a2_snr = nullptr;
    QLineSeries* series_c1a1_peak_idx = nullptr;
    QLineSeries* series_c1a2_peak_idx = nullptr;
    QLineSeries* series_c1a1_peak_value = nullptr;
    QLineSeries* series_c1a2_peak_value = nullptr;
    QLineSeries* series_c1a1_noise_value = nullptr;
    QLineSeries* series_c1a2_noise_value = nullptr;

    // Chart buffers, one per series.
    using Buffer = dodaz::myQtChart::TimeSeriesBuffer;
    std::unique_ptr<Buffer> buffer_fft_c1a1_mag;
    std::unique_ptr<Buffer> buffer_fft_c1a2_mag;
    std::unique_ptr<Buffer> buffer_fft_c1a1_real;
    std::unique_ptr<Buffer> buffer_fft_c1a1_imag;
    std::unique_ptr<Buffer> buffer_fft_c1a2_real;
    std::unique_ptr<Buffer> buffer_fft_c1a2_imag;
    std::unique_ptr<Buffer> buffer_c1a1;
    std::unique_ptr<Buffer> buffer_c1a2;
    std::unique_ptr<Buffer> buffer_c1a1_peak_idx;
    std::unique_ptr<Buffer> buffer_c1a2_peak_idx;
    std::unique_ptr<Buffer> buffer_c1a1_peak_value;
    std::unique_ptr<Buffer> buffer_c1a2_peak_value;
    std::unique_ptr<Buffer> buffer_c1a1_noise_value;
    std::unique_ptr<Buffer> buffer_c1a2_noise_value;

    // Settings: the first two have defaults, the others get their values at
    // the first Start or replay.
    std::int64_t requireFrame = 10;
    std::int64_t startIdx = 0;
    std::optional<std::int64_t> chirpNum;
    std::optional<std::int64_t> antNum;
    std::optional<std::int64_t> snr_removeDC;
    std::optional<std::int64_t> snr_guardCells;
    std::optional<bool> snr_dc_at_end;
    std::optional<bool> is_full_search;

    std::unique_ptr<zazarude::log_utils::FileLogger> det_logger;
    zazarude::radarIO::FifoStreamParser fifo_parser;
    QTimer* ui_update_timer = nullptr;

    // Replay state.
    QString _last_dir_parse;
    std::int64_t total_frames = 0;
    bool replaying() const { return _replaying; }

public slots:
    void on_uart_line(const QString& s);

signals:
    void sig_send_cmd(const QString& cmd_code, const QString& param);
    void sig_send_reset();

private:
    void find_widgets();
    void build_charts();
    // Reads the eight integer fields in their order into the settings; false
    // at the first field that is not an integer (the settings read before it
    // keep their new values). interval and endIdx are only returned.
    bool read_fields(std::int64_t& interval, std::int64_t& endIdx);
    void analyse_antenna(const zazarude::radarSP::ComplexArray2D& arr, int ant, std::int64_t frameIdx,
                         std::vector<double>& mags_out);
    void run_replay();

    bool _replaying = false;
};
