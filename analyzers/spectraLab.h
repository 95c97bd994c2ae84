#pragma once
// The FFT file analyzer: plays a FIFO/FFT capture frame by frame, one frame
// per Run or one every 100 ms in auto play, draws each frame's chirp and
// antenna spectra and its difference to the frame three places earlier, logs
// an SNR line per spectrum, and saves a frame as a CSV table beside the
// capture. It works on files only and never touches the serial link.
#include "libs/dodaz/myQtChart.h"
#include "libs/zazarude/radarIO.h"
#include "libs/zazarude/radarSP.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTimer;
class QToolButton;
class QWidget;

class SpectraLab : public QObject {
    Q_OBJECT
public:
    static constexpr int PLAY_INTERVAL_MS = 100;

    // Throws std::runtime_error when the form cannot be loaded or lacks one
    // of the three buttons.
    explicit SpectraLab(QObject* parent = nullptr);
    ~SpectraLab() override;

    void _load_data(const QString& path);
    // The per-bin mean over antennas 1..ant_num of |current - reference| for
    // chirp chirp_idx, the reference being bgnr_interval frames back; nothing
    // for the first frames or when no antenna is in both frames.
    std::optional<std::vector<double>> _calculate_bgnr_diff(std::int64_t frameIdx, std::int64_t chirp_idx,
                                                            std::int64_t ant_num);
    // Draws frame frameIdx of the capture; a failure leaves what was drawn
    // before it in place and passes on.
    void _process_and_draw_frame(std::int64_t frameIdx);
    void _auto_scale_y(QValueAxis* axis, const std::vector<std::span<const double>>& data_list);
    void _update_series_data(QLineSeries* series, std::span<const double> data_array);

    QWidget* ui = nullptr;

    QToolButton* btn_browse = nullptr;
    QPushButton* btn_run = nullptr;
    QPushButton* btn_save = nullptr;
    QLineEdit* lineE_path = nullptr;
    QLineEdit* lineE_chirpNum = nullptr;
    QLineEdit* lineE_antNum = nullptr;
    QLineEdit* lineE_nextFrameIdx = nullptr;
    QLineEdit* lineE_removeDC = nullptr;
    QLineEdit* lineE_guardCells = nullptr;
    QCheckBox* chk_frameByFrame = nullptr;
    QCheckBox* chk_fullFFTSize = nullptr;
    QCheckBox* chk_dcAtEnd = nullptr;
    QLabel* lab_totalFrame = nullptr;
    QLabel* lab_currentFrameIdx = nullptr;

    QTimer* play_timer = nullptr;
    QTabWidget* chart_hosts = nullptr;
    QChart* _chart = nullptr;

    QValueAxis* chirp1Mag_axX = nullptr;
    QValueAxis* chirp1Mag_axY = nullptr;
    QValueAxis* chirp1Ant1_axX = nullptr;
    QValueAxis* chirp1Ant1_axY = nullptr;
    QValueAxis* chirp1Ant2_axX = nullptr;
    QValueAxis* chirp1Ant2_axY = nullptr;
    QValueAxis* chirp2Mag_axX = nullptr;
    QValueAxis* chirp2Mag_axY = nullptr;
    QValueAxis* chirp2Ant1_axX = nullptr;
    QValueAxis* chirp2Ant1_axY = nullptr;
    QValueAxis* chirp2Ant2_axX = nullptr;
    QValueAxis* chirp2Ant2_axY = nullptr;
    QValueAxis* chirp1Diff_axX = nullptr;
    QValueAxis* chirp1Diff_axY = nullptr;
    QValueAxis* chirp2Diff_axX = nullptr;
    QValueAxis* chirp2Diff_axY = nullptr;

    QLineSeries* series_chirp1Ant1_mag = nullptr;
    QLineSeries* series_chirp1Ant2_mag = nullptr;
    QLineSeries* series_chirp1Ant1_real = nullptr;
    QLineSeries* series_chirp1Ant1_imag = nullptr;
    QLineSeries* series_chirp1Ant2_real = nullptr;
    QLineSeries* series_chirp1Ant2_imag = nullptr;
    QLineSeries* series_chirp2Ant1_mag = nullptr;
    QLineSeries* series_chirp2Ant2_mag = nullptr;
    QLineSeries* series_chirp2Ant1_real = nullptr;
    QLineSeries* series_chirp2Ant1_imag = nullptr;
    QLineSeries* series_chirp2Ant2_real = nullptr;
    QLineSeries* series_chirp2Ant2_imag = nullptr;
    QLineSeries* series_chirp1_diff = nullptr;
    QLineSeries* series_chirp2_diff = nullptr;

    // Player state.
    std::optional<zazarude::radarIO::FifoDict> fifo_dict;
    // The path the loaded capture was read from: the frame CSV goes beside it.
    QString loaded_path;
    std::int64_t current_frame_idx = 0;
    std::int64_t total_frames = 0;
    std::int64_t chirpNum = 2;
    std::int64_t antNum = 2;
    std::int64_t bgnr_interval = 3;
    QString _last_dir_parse;
    std::int64_t snr_removeDC = 0;
    std::int64_t snr_guardCells = 0;
    bool snr_dc_at_end = false;
    bool is_full_search = false;

public slots:
    void _browse_menu();
    void _on_run_clicked();
    void _on_timer_tick();
    void _on_save_clicked();

private:
    void find_widgets();
    void build_charts();
    // Reads the five integer fields in order, storing each; false at the
    // first field that is not a (for the next-frame field: non-negative) integer.
    bool read_fields();
    void advance_index();
    void draw_antenna(int chirp, int ant, const zazarude::radarSP::ComplexArray2D& arr, std::int64_t frameIdx,
                      std::vector<std::vector<double>>& drawn_mags);
    void hide_antenna(int chirp, int ant);
    void log_snr(std::span<const double> values, std::int64_t frameIdx, const QString& label);
    void scale_magnitude_axes(int chirp, const std::vector<std::vector<double>>& drawn_mags);
    void draw_difference(int chirp, const std::vector<double>& d, std::int64_t frameIdx);
};
