/*
 * Drives a test window that shows, per radar frame, the first chirp's spectrum for one or two
 * antennas together with per-frame SNR, peak index, peak value and noise charts and their moving
 * averages. Frames come from two paths: live FIFO lines from the host's serial worker, or a replay
 * of a recorded .log/.fifo file. Both paths end in update_chart_buffer, which only fills the
 * fourteen buffers; the repeating UI timer later draws them and refreshes the average labels.
 * Start and the replay share read_fields, and the _replaying flag keeps them from running over
 * each other. Start also resets the device and then sends a command built from the fields.
 */
#include "views/waveBench.h"

#include "libs/dodaz/Host.h"
#include "libs/dodaz/guarded.h"
#include "libs/dodaz/numbers.h"
#include "libs/dodaz/pytext.h"
#include "libs/dodaz/qt_filePickers.h"
#include "libs/dodaz/seams.h"
#include "libs/dodaz/spectrumPanel.h"
#include "libs/dodaz/tool_window.h"
#include "libs/dodaz/ui_tools.h"
#include "libs/zazarude/app_logging.h"
#include "libs/zazarude/dataIO.h"
#include "libs/zazarude/fileMg.h"
#include "libs/zazarude/log_utils.h"
#include "libs/zazarude/parseTools.h"
#include "libs/zazarude/serialWorker.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <stdexcept>

using dodaz::myQtChart::TimeSeriesBuffer;
using dodaz::pytext::fixed;
using dodaz::ui_tools::find_child_safe;

namespace {

zazarude::app_logging::Logger& g_log = zazarude::app_logging::lazy_logger("waveBench");

const QString kForm = QStringLiteral("ui/waveBench.ui");
const QString kConfigPath = QStringLiteral("./config_halvix.json");

[[noreturn]] void fail(const QString& text) {
    throw std::runtime_error(text.toStdString());
}

// Every widget use goes through this, so a widget missing from the form fails with its own name at
// the point of use, not as a null dereference.
template <class T> T* needed(T* w, const char* name) {
    return dodaz::ui_tools::require_found(w, QLatin1String(name), QStringLiteral("waveBench"));
}

// The SNR and parser settings stay empty until Start or a replay reads the fields, so a live frame
// that arrives earlier throws here instead of using a made-up default.
template <class T> T need_setting(const std::optional<T>& v, const char* name) {
    if (!v)
        fail(QStringLiteral("waveBench: %1 has no value yet; press Start or Process File first")
                 .arg(QLatin1String(name)));
    return *v;
}

// Maps the Tx power combo index to the number sent in the Start command: index 1 gives -10, and
// every other index, including -1 for no selection, gives 0.
std::int64_t tx_power_of(int index) {
    return index == 1 ? -10 : 0;
}
// Index 0 gives 2, index 1 gives 1, and any other index gives 0; the result goes into the Start
// command.
std::int64_t rx_gain_of(int index) {
    switch (index) {
    case 0:
        return 2;
    case 1:
        return 1;
    default:
        return 0;
    }
}

// One row describes one chart: the host widget's name, the Y title, whether X is titled "Frame",
// and pointers to the WaveBench members that receive its axes and its two line series, each with a
// legend name and colour.
struct ChartRow {
    const char* host;
    const char* y_title;
    bool frame_x;
    QValueAxis* WaveBench::* axX;
    QValueAxis* WaveBench::* axY;
    QLineSeries* WaveBench::* s1;
    const char* n1;
    const char* c1;
    QLineSeries* WaveBench::* s2;
    const char* n2;
    const char* c2;
};

} // namespace

WaveBench::WaveBench(QObject* parent) : QObject(parent) {
    // The form stays owned here until the constructor's last line, so a throw from any lookup or
    // chart step frees it; after release() the destructor owns ui.
    std::unique_ptr<QWidget> form(dodaz::ui_tools::load_form(kForm));
    ui = form.get();
    dodaz::tool_window::prepare_form(ui, this);
    find_widgets();

    connect(needed(btn_start, "btn_start"), &QPushButton::clicked, this, [this] { _on_start_clicked(); });
    connect(needed(chk_logRec, "chk_logRec"), &QCheckBox::toggled, this, &WaveBench::_on_logRec_toggled);
    connect(needed(btn_path, "btn_path"), &QPushButton::clicked, this, [this] { _browse_menu(); });
    connect(needed(btn_processFile, "btn_processFile"), &QPushButton::clicked, this,
            [this] { _on_processFile_clicked(); });

    // The chart host widgets are moved into tabs before build_charts looks them up by name.
    // widget_dummy and widget_chirp1Diff get a tab place here but no chart from build_charts.
    dodaz::myQtChart::wrap_dynamic_charts_into_tabs(
        ui,
        {{QStringLiteral("FFT & SNR "),
          {QStringLiteral("widget_chirp1Mag"), QStringLiteral("widget_chirp1Ant1"), QStringLiteral("widget_chirp1Ant2"),
           QStringLiteral("widget_dummy"), QStringLiteral("widget_chirp1SNR"), QStringLiteral("widget_chirp1PeakIdx"),
           QStringLiteral("widget_chirp1PeakValue"), QStringLiteral("widget_chirp1NoiseValue")}},
         {QStringLiteral("DIFF"), {QStringLiteral("widget_chirp1Diff")}}},
        {2, QMargins(10, 200, 10, 10), QSize(600, 300)});
    // Must come before the buffers: build_charts fills the series pointers that each Buffer is
    // built on, and these are null until it runs.
    build_charts();

    buffer_fft_c1a1_mag = std::make_unique<Buffer>(series_chirp1Ant1_mag);
    buffer_fft_c1a2_mag = std::make_unique<Buffer>(series_chirp1Ant2_mag);
    buffer_fft_c1a1_real = std::make_unique<Buffer>(series_chirp1Ant1_real);
    buffer_fft_c1a1_imag = std::make_unique<Buffer>(series_chirp1Ant1_imag);
    buffer_fft_c1a2_real = std::make_unique<Buffer>(series_chirp1Ant2_real);
    buffer_fft_c1a2_imag = std::make_unique<Buffer>(series_chirp1Ant2_imag);
    buffer_c1a1 = std::make_unique<Buffer>(series_c1a1_snr);
    buffer_c1a2 = std::make_unique<Buffer>(series_c1a2_snr);
    buffer_c1a1_peak_idx = std::make_unique<Buffer>(series_c1a1_peak_idx);
    buffer_c1a2_peak_idx = std::make_unique<Buffer>(series_c1a2_peak_idx);
    buffer_c1a1_peak_value = std::make_unique<Buffer>(series_c1a1_peak_value);
    buffer_c1a2_peak_value = std::make_unique<Buffer>(series_c1a2_peak_value);
    buffer_c1a1_noise_value = std::make_unique<Buffer>(series_c1a1_noise_value);
    buffer_c1a2_noise_value = std::make_unique<Buffer>(series_c1a2_noise_value);

    // Gives the scrolling charts and the moving averages a 10-frame window before any Start or
    // replay reads the field.
    requireFrame = 10;
    startIdx = 0;
    det_logger = std::make_unique<zazarude::log_utils::FileLogger>(QStringLiteral("fifo_"), QStringLiteral("logs_FIFO"),
                                                                   true);
    // The parser starts empty, so the first FIFO lines begin a new frame count and "Captured
    // Frame" matches the 0 shown below.
    fifo_parser.clear();
    needed(lab_capturedFrame, "lab_capturedFrame")->setText(QStringLiteral("Captured Frame = 0"));

    // Live lines and replay frames only fill the buffers; this timer is what draws them into the
    // charts and labels, at most once every UPDATE_INTERVAL_MS.
    ui_update_timer = new QTimer(this);
    ui_update_timer->setInterval(UPDATE_INTERVAL_MS);
    connect(ui_update_timer, &QTimer::timeout, this, [this] { _on_update_chart_tick(); });
    ui_update_timer->start();
    form.release();
}

WaveBench::~WaveBench() {
    if (ui) {
        // The filter is removed before the form is deleted, so the form's own teardown events no
        // longer reach this object's eventFilter.
        ui->removeEventFilter(this);
        delete ui;
    }
}

void WaveBench::find_widgets() {
    // Only looks widgets up and stores what find_child_safe returns; the check for a missing
    // widget waits until a use passes the slot to needed().
    const auto f = [this]<class T>(T*& slot, const char* name) {
        slot = find_child_safe<T>(ui, QLatin1String(name));
    };
    f(btn_start, "btn_start");
    f(btn_path, "btn_path");
    f(btn_processFile, "btn_processFile");
    f(lineE_chirpNum, "lineE_chirpNum");
    f(lineE_antNum, "lineE_antNum");
    f(lab_capturedFrame, "lab_capturedFrame");
    f(lab_frameNum, "lab_frameNum");
    f(lab_snr_c1a1, "lab_snr_c1a1");
    f(lab_snr_c1a2, "lab_snr_c1a2");
    f(lab_snrAvg_c1a1, "lab_snrAvg_c1a1");
    f(lab_snrAvg_c1a2, "lab_snrAvg_c1a2");
    f(lab_nfAvg_c1a1, "lab_nfAvg_c1a1");
    f(lab_nfAvg_c1a2, "lab_nfAvg_c1a2");
    f(lab_pkAvg_c1a1, "lab_pkAvg_c1a1");
    f(lab_pkAvg_c1a2, "lab_pkAvg_c1a2");
    f(lineE_removeDC, "lineE_removeDC");
    f(lineE_guardCells, "lineE_guardCells");
    f(lineE_requireFrame, "lineE_requireFrame");
    f(lineE_interval, "lineE_interval");
    f(lineE_startIdx, "lineE_startIdx");
    f(lineE_endIdx, "lineE_endIdx");
    f(lineE_path, "lineE_path");
    f(chk_logRec, "chk_logRec");
    f(chk_fullFFTSize, "chk_fullFFTSize");
    f(chk_dcAtEnd, "chk_dcAtEnd");
    f(combo_txPower, "combo_txPower");
    f(combo_rxGain, "combo_rxGain");
}

void WaveBench::build_charts() {
    // Seven charts. The three spectrum charts have no X title because their X is a bin index
    // offset by startIdx; the four per-frame charts are titled "Frame".
    static const ChartRow rows[] = {
        {"widget_chirp1Mag", "Chirp1 Magnitude", false, &WaveBench::chirp1Mag_axX, &WaveBench::chirp1Mag_axY,
         &WaveBench::series_chirp1Ant1_mag, "ant1", "#3b82f6", &WaveBench::series_chirp1Ant2_mag, "ant2", "#880000"},
        {"widget_chirp1Ant1", "Chirp1 Ant1", false, &WaveBench::chirp1Ant1_axX, &WaveBench::chirp1Ant1_axY,
         &WaveBench::series_chirp1Ant1_real, "real", "#3b82f6", &WaveBench::series_chirp1Ant1_imag, "imag", "#FFD700"},
        {"widget_chirp1Ant2", "Chirp1 Ant2", false, &WaveBench::chirp1Ant2_axX, &WaveBench::chirp1Ant2_axY,
         &WaveBench::series_chirp1Ant2_real, "real", "#3b82f6", &WaveBench::series_chirp1Ant2_imag, "imag", "#FFD700"},
        {"widget_chirp1SNR", "Chirp1 SNR", true, &WaveBench::chirp1SNR_axX, &WaveBench::chirp1SNR_axY,
         &WaveBench::series_c1a1_snr, "ant1", "#3b82f6", &WaveBench::series_c1a2_snr, "ant2", "#880000"},
        {"widget_chirp1PeakIdx", "Chirp1 Peak Index", true, &WaveBench::chirp1PeakIdx_axX,
         &WaveBench::chirp1PeakIdx_axY, &WaveBench::series_c1a1_peak_idx, "ant1", "#3b82f6",
         &WaveBench::series_c1a2_peak_idx, "ant2", "#880000"},
        {"widget_chirp1PeakValue", "Chirp1 Peak Value", true, &WaveBench::chirp1PeakValue_axX,
         &WaveBench::chirp1PeakValue_axY, &WaveBench::series_c1a1_peak_value, "ant1", "#3b82f6",
         &WaveBench::series_c1a2_peak_value, "ant2", "#880000"},
        {"widget_chirp1NoiseValue", "Chirp1 Noise Value", true, &WaveBench::chirp1NoiseValue_axX,
         &WaveBench::chirp1NoiseValue_axY, &WaveBench::series_c1a1_noise_value, "ant1", "#3b82f6",
         &WaveBench::series_c1a2_noise_value, "ant2", "#880000"},
    };
    for (const ChartRow& r : rows) {
        dodaz::myQtChart::ChartOptions o;
        o.y_title = QString::fromUtf8(r.y_title);
        if (r.frame_x)
            o.x_title = QStringLiteral("Frame");
        o.show_legend = true;
        o.antialias = true;
        const auto c =
            dodaz::spectrumPanel::build_checked_chart(ui, QLatin1String(r.host), o, QStringLiteral("waveBench"));
        // The member pointers write the axes and series returned for this row into the WaveBench
        // fields named in the row, so one loop covers every chart.
        this->*r.axX = c.axX;
        this->*r.axY = c.axY;
        this->*r.s1 = dodaz::myQtChart::add_line_to_chart(c.chart, c.axX, c.axY, QLatin1String(r.n1),
                                                          QColor(QLatin1String(r.c1)), 2);
        this->*r.s2 = dodaz::myQtChart::add_line_to_chart(c.chart, c.axX, c.axY, QLatin1String(r.n2),
                                                          QColor(QLatin1String(r.c2)), 2);
    }
}

// ---- window operations ----

void WaveBench::show() {
    dodaz::tool_window::show_form(ui);
}

// The host is stored even when it has no worker yet; the method then only warns, and a later call
// once the worker exists makes the connection.
void WaveBench::set_host(dodaz::Host* h) {
    host = h;
    try {
        zazarude::serialWorker::SerialWorker* worker = h ? h->worker() : nullptr;
        if (!worker) {
            g_log.warning(QStringLiteral("waveBench: host.worker not available yet"));
            return;
        }
        // One connection per worker: a second call for the same worker would
        // otherwise hand every line over twice. A refused duplicate is no failure.
        connect(worker, &zazarude::serialWorker::SerialWorker::line_arrived, this, &WaveBench::on_uart_line,
                Qt::UniqueConnection);
        g_log.debug(QStringLiteral("waveBench: on_uart_line connected via set_host()"));
    } catch (const std::exception& e) {
        g_log.warning(QStringLiteral("waveBench: failed to connect line_arrived: ") + QString::fromUtf8(e.what()));
    }
}

bool WaveBench::eventFilter(QObject* obj, QEvent* event) {
    // Closing the window hides it instead, and the callback sends the reset signal as the window
    // goes away.
    return dodaz::tool_window::close_to_hide(obj, event, ui, g_log, QStringLiteral("waveBench"),
                                             [this] { dodaz::tool_window::emit_quietly([this] { emit sig_send_reset(); }); });
}

// ---- Start and the recorder ----

void WaveBench::clear_series_buffer() {
    // Clears all fourteen buffers, so the next live session or replay starts with empty charts and
    // averages.
    for (auto* b : {&buffer_fft_c1a1_mag, &buffer_fft_c1a2_mag, &buffer_fft_c1a1_real, &buffer_fft_c1a1_imag,
                    &buffer_fft_c1a2_real, &buffer_fft_c1a2_imag, &buffer_c1a1, &buffer_c1a2, &buffer_c1a1_peak_idx,
                    &buffer_c1a2_peak_idx, &buffer_c1a1_peak_value, &buffer_c1a2_peak_value,
                    &buffer_c1a1_noise_value, &buffer_c1a2_noise_value})
        (*b)->clear();
}

// Stops at the first field that does not parse and returns false. Fields read before it keep their
// new values, so chirpNum or antNum can change even when the call fails; interval and endIdx are
// handed back only through the out parameters.
bool WaveBench::read_fields(std::int64_t& interval, std::int64_t& endIdx) {
    const auto read = [](QLineEdit* f, const char* name) {
        return dodaz::numbers::parse_int(needed(f, name)->text());
    };
    std::optional<std::int64_t> v;
    if (!(v = read(lineE_chirpNum, "lineE_chirpNum")))
        return false;
    chirpNum = *v;
    if (!(v = read(lineE_antNum, "lineE_antNum")))
        return false;
    antNum = *v;
    if (!(v = read(lineE_removeDC, "lineE_removeDC")))
        return false;
    snr_removeDC = *v;
    if (!(v = read(lineE_guardCells, "lineE_guardCells")))
        return false;
    snr_guardCells = *v;
    if (!(v = read(lineE_requireFrame, "lineE_requireFrame")))
        return false;
    requireFrame = *v;
    // Only a warning: the value is kept as entered and later becomes the chart window, the
    // averaging window and the first number of the Start command.
    if (requireFrame > MAX_WINDOW)
        g_log.warning(QStringLiteral("waveBench: frame window %1 is above %2; the charts and averages use %2")
                          .arg(requireFrame)
                          .arg(MAX_WINDOW));
    if (!(v = read(lineE_interval, "lineE_interval")))
        return false;
    interval = *v;
    if (!(v = read(lineE_startIdx, "lineE_startIdx")))
        return false;
    startIdx = *v;
    if (!(v = read(lineE_endIdx, "lineE_endIdx")))
        return false;
    endIdx = *v;
    return true;
}

void WaveBench::_on_start_clicked() {
    dodaz::guarded("WaveBench._on_start_clicked", [&] {
        // A replay lets events through, so a click can reach this during a replay; refusing it
        // keeps a live session from mixing with the recording in the buffers.
        if (_replaying) {
            g_log.warning(QStringLiteral("waveBench: a replay is running, Start refused"));
            return;
        }
        // Parser and buffers are cleared before the fields are checked, so a press with invalid
        // input still empties the charts.
        fifo_parser.clear();
        clear_series_buffer();

        if (needed(chk_logRec, "chk_logRec")->isChecked()) {
            // With recording already on, the logger is closed before it is enabled again, so each
            // Start restarts the recording. This happens before field validation, so recording can
            // begin even when the parameters are then rejected.
            if (det_logger->is_enabled()) {
                det_logger->close();
                det_logger->enable();
                g_log.info(QStringLiteral("Stop -> Start recording FIFO data"));
            } else {
                det_logger->enable();
                g_log.info(QStringLiteral("Start recording FIFO data"));
            }
        }

        std::int64_t interval = 0, endIdx = 0;
        if (!read_fields(interval, endIdx)) {
            dodaz::seams::critical(ui, QStringLiteral("Error"), QStringLiteral("Invalid Parameter Input"));
            return;
        }
        // The combo indexes become numbers for the command through tx_power_of and rx_gain_of; for
        // example Tx index 1 and Rx index 0 give -10 and 2.
        const std::int64_t tx_power = tx_power_of(needed(combo_txPower, "combo_txPower")->currentIndex());
        const std::int64_t rx_gain = rx_gain_of(needed(combo_rxGain, "combo_rxGain")->currentIndex());
        snr_dc_at_end = needed(chk_dcAtEnd, "chk_dcAtEnd")->isChecked();
        is_full_search = needed(chk_fullFFTSize, "chk_fullFFTSize")->isChecked();

        try {
            // Any failure in this block, such as a config file that is not JSON or lacks the
            // 'waveBench' key, is only logged; the reset is not emitted and no command is sent.
            const QJsonValue cfg = zazarude::fileMg::load_json_file(kConfigPath);
            if (!cfg.isObject())
                fail(QStringLiteral("Failed to load config file, or invalid JSON format."));
            const QJsonObject obj = cfg.toObject();
            if (!obj.contains(QStringLiteral("waveBench")))
                fail(QStringLiteral("\"Configuration key 'waveBench' not found in config_halvix.json\""));
            const QStringList texts = zazarude::dataIO::to_cmd_value(obj.value(QStringLiteral("waveBench")));
            if (texts.size() != 2)
                fail(QStringLiteral("the entry 'waveBench' gives %1 texts, not a command and a value")
                         .arg(texts.size()));
            // The command text is the first of the two texts from the config; the value is built
            // from the fields.
            const QString cmd = texts.at(0);
            // The value string is, in order: frame window, interval, Tx power, Rx gain, start
            // index, end index. For example 10, 100, index 1, index 0, 0, 255 gives "10 100 -10 2
            // 0 255".
            const QString value = QStringLiteral("%1 %2 %3 %4 %5 %6")
                                      .arg(requireFrame)
                                      .arg(interval)
                                      .arg(tx_power)
                                      .arg(rx_gain)
                                      .arg(startIdx)
                                      .arg(endIdx);
            g_log.debug(QStringLiteral("Action: waveBench | cmd=") + cmd + QStringLiteral(" value=") + value);
            // The reset goes out at once and the command goes out CMD_DELAY_MS later, so the
            // command always follows the reset.
            emit sig_send_reset();
            // Each press keeps its own texts, so later edits of the fields
            // never change a command already on its way.
            QTimer::singleShot(CMD_DELAY_MS, this, [this, cmd, value] { emit sig_send_cmd(cmd, value); });
        } catch (const std::exception& e) {
            g_log.error(QStringLiteral("Failed to execute waveBench: ") + QString::fromUtf8(e.what()));
        }
    });
}

void WaveBench::_on_logRec_toggled(bool checked) {
    dodaz::guarded("WaveBench._on_logRec_toggled", [&] {
        // Only turning the box off acts here. Turning it on starts nothing until the next Start
        // enables the logger.
        if (!checked && det_logger->is_enabled()) {
            det_logger->disable();
            g_log.info(QStringLiteral("Stop recording FIFO data"));
        }
    });
}

// ---- live frames ----

void WaveBench::on_uart_line(const QString& s) {
    dodaz::guarded("WaveBench.on_uart_line", [&] { handle_uart_line(s); });
}

void WaveBench::handle_uart_line(const QString& s) {
    // Lines that are not FIFO data give no result and are dropped before they are logged or
    // parsed.
    const auto parsed = zazarude::parseTools::parseLine_fifoData(QStringView(s));
    if (!parsed)
        return;
    // The raw text is recorded before the parser sees it, so lines of frames that never complete
    // are in the file too.
    if (chk_logRec->isChecked() && det_logger->is_enabled())
        det_logger->append_raw(parsed->text());
    // A true result means the line completed a frame; the newest frame is then the last entry of
    // every list in the parser's dict.
    if (!fifo_parser.process_fifo_line(*parsed))
        return;

    const auto& dict = fifo_parser.get_dict();
    // Zero-based index of the frame just completed: after the third frame, idx is 2 and the label
    // shows "Captured Frame = 3".
    const std::int64_t idx = std::int64_t(dict.number.size()) - 1;
    const std::uint32_t number = dict.number.back();
    const std::uint32_t size = dict.ReadDataSize.back();
    g_log.info(QStringLiteral("Frame Complete! No=%1, Size=%2").arg(QString::number(number, 16).toUpper()).arg(size));

    const auto spectra = zazarude::radarSP::fftData_parser(dict, idx, need_setting(chirpNum, "chirpNum"),
                                                           need_setting(antNum, "antNum"));
    update_chart_buffer(spectra, idx);
    lab_capturedFrame->setText(QStringLiteral("Captured Frame = ") + QString::number(idx + 1));
    needed(lab_frameNum, "lab_frameNum")->setText(QStringLiteral("Frame Number = ") + QString::number(number));
}

void WaveBench::analyse_antenna(const zazarude::radarSP::ComplexArray2D& arr, int ant, std::int64_t frameIdx,
                                std::vector<double>& mags) {
    if (arr.empty())
        fail(QStringLiteral("waveBench: chirp 1 of antenna %1 holds no row").arg(ant));
    // Only the first row of the array, chirp 1, is analysed; any further chirps in arr are
    // ignored.
    auto [re, im, mag] = dodaz::spectrumPanel::split_row(arr.front());
    mags = std::move(mag);
    // Spectrum points are placed from startIdx on, so the X axis shows the same bin numbers as the
    // start index the device was told.
    const double x0 = double(startIdx);
    const bool a1 = ant == 1;
    (a1 ? buffer_fft_c1a1_real : buffer_fft_c1a2_real)->set_data(re, x0);
    (a1 ? buffer_fft_c1a1_imag : buffer_fft_c1a2_imag)->set_data(im, x0);
    (a1 ? buffer_fft_c1a1_mag : buffer_fft_c1a2_mag)->set_data(mags, x0);

    const auto input = dodaz::spectrumPanel::snr_input(mags, need_setting(is_full_search, "is_full_search"));
    const auto r = zazarude::radarSP::calculate_snr(input, need_setting(snr_guardCells, "snr_guardCells"),
                                                     need_setting(snr_removeDC, "snr_removeDC"),
                                                     need_setting(snr_dc_at_end, "snr_dc_at_end"));
    // Per-frame charts count frames from 1, so frame index 0 is drawn at X = 1.
    const double x = double(frameIdx + 1);
    (a1 ? buffer_c1a1 : buffer_c1a2)->add_point(x, r.snr);
    (a1 ? buffer_c1a1_peak_idx : buffer_c1a2_peak_idx)->add_point(x, double(r.peak_idx) + double(startIdx));
    (a1 ? buffer_c1a1_peak_value : buffer_c1a2_peak_value)->add_point(x, r.peak);
    (a1 ? buffer_c1a1_noise_value : buffer_c1a2_noise_value)->add_point(x, r.noise);

    // The check avoids building the log line when info output is off, as this runs for each
    // antenna of each frame.
    if (g_log.info_enabled())
        g_log.info(dodaz::spectrumPanel::snr_line(frameIdx, QStringLiteral("] C1-Ant%1 SNR: ").arg(ant), r));
    QLabel* lab = a1 ? needed(lab_snr_c1a1, "lab_snr_c1a1") : needed(lab_snr_c1a2, "lab_snr_c1a2");
    lab->setText(QStringLiteral("SNR-Rx%1: %2 dB").arg(ant).arg(fixed(r.snr, 2)));
}

void WaveBench::update_chart_buffer(const zazarude::radarSP::FrameSpectra& chirp_data_dict, std::int64_t frameIdx) {
    std::vector<double> mags1, mags2;
    bool have1 = false, have2 = false;
    // Antenna 1 is analysed whenever the spectra hold it; antenna 2 also needs antNum of at least
    // 2, so a frame that carries antenna 2 data is still drawn as one antenna when antNum is 1.
    if (auto it = chirp_data_dict.find(QStringLiteral("chirp1_ant1")); it != chirp_data_dict.end()) {
        analyse_antenna(it->second, 1, frameIdx, mags1);
        have1 = true;
    }
    const auto it2 = chirp_data_dict.find(QStringLiteral("chirp1_ant2"));
    const bool ant2 = need_setting(antNum, "antNum") >= 2 && it2 != chirp_data_dict.end();
    if (ant2) {
        analyse_antenna(it2->second, 2, frameIdx, mags2);
        have2 = true;
    }
    // Antenna 2 is hidden or shown on every frame for its spectrum, real and imag lines and its
    // SNR line; its peak and noise series are not in this list.
    for (QLineSeries* s : {series_chirp1Ant2_real, series_chirp1Ant2_imag, series_chirp1Ant2_mag, series_c1a2_snr})
        s->setVisible(ant2);

    // Neither antenna was found: the axes keep their last ranges.
    if (!have1 && !have2)
        return;
    // The points sit at startIdx + i, so the X range starts there too.
    const double n = double(have1 ? mags1.size() : mags2.size());
    // The X span follows antenna 1's point count when antenna 1 is present. With startIdx 5 and 64
    // points the range is 5 to 68. A single point would give a zero span, so it widens to 4.5 to
    // 5.5.
    double x_lo = double(startIdx), x_hi = double(startIdx) + n - 1;
    if (x_hi - x_lo < 1e-12) {
        x_lo -= 0.5;
        x_hi += 0.5;
    }
    chirp1Mag_axX->setRange(x_lo, x_hi);
    // top starts at 0, so negative, NaN and infinite magnitudes never raise it. A 10% margin goes
    // above the peak, and an all-zero or empty spectrum gets the range 0 to 1.
    double top = 0.0;
    for (const auto* m : {&mags1, &mags2})
        for (double v : *m)
            if (std::isfinite(v))
                top = std::max(top, v);
    chirp1Mag_axY->setRange(0.0, top > 1e-6 ? top * 1.1 : 1.0);
}

// ---- drawing ----

void WaveBench::_on_update_chart_tick() {
    dodaz::guarded("WaveBench._on_update_chart_tick", [&] {
        using namespace dodaz::myQtChart;
        // The spectrum charts show only the newest frame; the per-frame charts scroll over the
        // last requireFrame points.
        sync_snapshot_chart({buffer_fft_c1a1_mag.get(), buffer_fft_c1a2_mag.get()}, chirp1Mag_axX, chirp1Mag_axY);
        sync_snapshot_chart({buffer_fft_c1a1_real.get(), buffer_fft_c1a1_imag.get()}, chirp1Ant1_axX, chirp1Ant1_axY);
        sync_snapshot_chart({buffer_fft_c1a2_real.get(), buffer_fft_c1a2_imag.get()}, chirp1Ant2_axX, chirp1Ant2_axY);
        ScrollingOptions snr;
        snr.window_size = requireFrame;
        snr.y_tick_cnt = 5;
        snr.small_span_padding = 4;
        sync_scrolling_chart({buffer_c1a1.get(), buffer_c1a2.get()}, chirp1SNR_axX, chirp1SNR_axY, snr);
        ScrollingOptions hist;
        hist.window_size = requireFrame;
        hist.y_tick_cnt = 8;
        sync_scrolling_chart({buffer_c1a1_peak_idx.get(), buffer_c1a2_peak_idx.get()}, chirp1PeakIdx_axX,
                             chirp1PeakIdx_axY, hist);
        sync_scrolling_chart({buffer_c1a1_peak_value.get(), buffer_c1a2_peak_value.get()}, chirp1PeakValue_axX,
                             chirp1PeakValue_axY, hist);
        sync_scrolling_chart({buffer_c1a1_noise_value.get(), buffer_c1a2_noise_value.get()}, chirp1NoiseValue_axX,
                             chirp1NoiseValue_axY, hist);

        using zazarude::radarSP::calculate_moving_average;
        // Each label averages the buffer's history with requireFrame as the window, so the labels
        // follow the same frame window as the scrolling charts.
        const auto avg = [this](const std::unique_ptr<Buffer>& b) {
            return calculate_moving_average(b->history(), requireFrame);
        };
        needed(lab_snrAvg_c1a1, "lab_snrAvg_c1a1")
            ->setText(QStringLiteral("SNR-Rx1: ") + fixed(avg(buffer_c1a1), 2) + QStringLiteral(" dB"));
        needed(lab_snrAvg_c1a2, "lab_snrAvg_c1a2")
            ->setText(QStringLiteral("SNR-Rx2: ") + fixed(avg(buffer_c1a2), 2) + QStringLiteral(" dB"));
        const double nf1 = avg(buffer_c1a1_noise_value);
        const double nf2 = avg(buffer_c1a2_noise_value);
        const double pk1 = avg(buffer_c1a1_peak_value);
        const double pk2 = avg(buffer_c1a2_peak_value);
        needed(lab_nfAvg_c1a1, "lab_nfAvg_c1a1")->setText(QStringLiteral("NF-Rx1: ") + fixed(nf1, 1));
        needed(lab_nfAvg_c1a2, "lab_nfAvg_c1a2")->setText(QStringLiteral("NF-Rx2: ") + fixed(nf2, 1));
        needed(lab_pkAvg_c1a1, "lab_pkAvg_c1a1")->setText(QStringLiteral("PK-Rx1: ") + fixed(pk1, 1));
        needed(lab_pkAvg_c1a2, "lab_pkAvg_c1a2")->setText(QStringLiteral("PK-Rx2: ") + fixed(pk2, 1));
    });
}

// ---- replay ----

void WaveBench::_browse_menu() {
    dodaz::guarded("WaveBench._browse_menu", [&] {
        QPushButton* btn = needed(btn_path, "btn_path");
        QMenu menu(ui);
        QAction* open_file = menu.addAction(QStringLiteral("Open file\u2026"));
        QAction* open_folder = menu.addAction(QStringLiteral("Open folder\u2026"));
        // The menu opens under the button's bottom-left corner. Dismissing it returns neither
        // action, and then no picker opens.
        QAction* chosen = dodaz::seams::exec_menu(&menu, btn->mapToGlobal(btn->rect().bottomLeft()));
        dodaz::qt_filePickers::PickOptions o;
        o.line_edit = needed(lineE_path, "lineE_path");
        // File and folder picks share one last-directory slot, so either dialog opens where the
        // previous pick left off.
        o.last_dir = &_last_dir_parse;
        if (chosen == open_file) {
            o.title = QStringLiteral("Select File");
            o.name_filter = QStringLiteral("Log/FIFO (*.log *.fifo);;All files (*)");
            dodaz::qt_filePickers::pick_file_path(ui, o);
        } else if (chosen == open_folder) {
            o.title = QStringLiteral("Select Folder");
            dodaz::qt_filePickers::pick_folder_path(ui, o);
        }
    });
}

namespace {

QString integrity_report(const QStringList& base_names, const zazarude::radarIO::FifoValidation& v) {
    QStringList ids;
    // At most the first ten bad frame numbers are listed, each as eight upper-case hex digits with
    // leading zeros: 6699 shows as 00001A2B.
    for (std::size_t i = 0; i < std::min<std::size_t>(10, v.bad_frame_numbers.size()); ++i)
        ids << QStringLiteral("%1").arg(v.bad_frame_numbers[i], 8, 16, QLatin1Char('0')).toUpper();
    // File names are the operator's, not markup: a name may hold '<' or '&'.
    QString r = QStringLiteral("<b>File Load Summary</b><br>File: ") +
                dodaz::pytext::list_repr(base_names).toHtmlEscaped() + QStringLiteral("<br><br>Total Frames: ") +
                QString::number(v.total_frames_scanned) + QStringLiteral("<br>Valid: <span style='color:green'>") +
                QString::number(v.valid_data.number.size()) +
                QStringLiteral("</span><br>Corrupted: <span style='color:red'>") +
                QString::number(v.bad_frames_count) + QStringLiteral("</span>") +
                QStringLiteral("<br><br><b>Corrupted Frame IDs:</b><br>") + ids.join(QStringLiteral(", "));
    // The ellipsis depends on the bad frame count, not on the length of the list shown.
    if (v.bad_frames_count > 10)
        r += QStringLiteral(", ...");
    return r;
}

// Marks a replay as running for as long as its loop lasts, however it ends.
struct ReplayMark {
    bool& flag;
    // The flag goes back to false in the destructor, so a return or a throw from run_replay still
    // lets the next Start or replay run.
    explicit ReplayMark(bool& f) : flag(f) { flag = true; }
    ~ReplayMark() { flag = false; }
};

} // namespace

void WaveBench::_on_processFile_clicked() {
    dodaz::guarded("WaveBench._on_processFile_clicked", [&] {
        if (_replaying) {
            g_log.warning(QStringLiteral("waveBench: a replay is running, Process File refused"));
            return;
        }
        // The whole replay counts as running, its file read and its boxes
        // included: each lets events through, and a Start or another replay
        // run then would mix two recordings in the charts.
        ReplayMark mark(_replaying);
        run_replay();
    });
}

void WaveBench::run_replay() {
    // Buffers are cleared before the file is even looked for, so a replay that fails on a missing
    // file, a read error or bad fields still leaves empty charts.
    clear_series_buffer();
    dodaz::qt_filePickers::CollectOptions co;
    co.out_dir_name = QStringLiteral("fifo_process");
    co.name_filter = {QStringLiteral(".log"), QStringLiteral(".fifo")};
    const auto collected = dodaz::qt_filePickers::collect_files_from_lineEdit(ui, needed(lineE_path, "lineE_path"), co);
    if (!collected) {
        g_log.error(QStringLiteral("collect_files_from_lineEdit result is None"));
        return;
    }
    if (collected->file_paths.isEmpty()) {
        g_log.error(QStringLiteral("collect_files_from_lineEdit found no .log or .fifo file in ") +
                    QDir::toNativeSeparators(needed(lineE_path, "lineE_path")->text().trimmed()));
        return;
    }
    // Only the first collected file is replayed, even when the chosen folder holds several.
    const QString path = collected->file_paths.first();
    g_log.info(QStringLiteral("Start loading & validating: ") + QDir::toNativeSeparators(path));

    // A long capture takes a while to read: events run every few MB of it.
    const std::optional<zazarude::radarIO::FifoValidation> result =
        zazarude::radarIO::read_and_validate_FIFO(path, [](qint64, qint64) { QApplication::processEvents(); });
    if (!result) {
        dodaz::seams::critical(ui, QStringLiteral("Error"), QStringLiteral("Failed to read file."));
        return;
    }
    // The loop works on its own frames and count: events run between frames,
    // and nothing they do may change what this replay walks over.
    const zazarude::radarIO::FifoValidation v = std::move(*result);
    const std::int64_t frames = std::int64_t(v.valid_data.number.size());
    if (frames == 0) {
        dodaz::seams::warning(ui, QStringLiteral("Warning"), QStringLiteral("No valid frames found!"));
        return;
    }
    // Set only once at least one valid frame was found; a failed or empty load keeps the previous
    // total.
    total_frames = frames;

    if (v.bad_frames_count > 0) {
        QList<qint64> bad;
        for (std::uint32_t n : v.bad_frame_numbers)
            bad << qint64(n);
        g_log.warning(QStringLiteral("Loaded with errors. Bad frames: ") + dodaz::pytext::int_list_repr(bad));
        // Corrupted frames do not stop the replay: the report is shown, and the valid frames are
        // replayed after it is closed.
        dodaz::seams::message(ui, QMessageBox::Warning, QStringLiteral("Data Integrity Report"),
                              integrity_report(collected->base_names, v), QMessageBox::Ok, QMessageBox::NoButton,
                              Qt::RichText);
    } else {
        g_log.info(QStringLiteral("File loaded perfectly."));
        g_log.info(QStringLiteral("Total Frames: ") + QString::number(v.total_frames_scanned));
    }

    std::int64_t interval = 0, endIdx = 0;
    // The fields are read after the file load, so their values at this point apply to the whole
    // replay.
    if (!read_fields(interval, endIdx)) {
        dodaz::seams::critical(ui, QStringLiteral("Error"), QStringLiteral("Invalid Parameter Input"));
        return;
    }
    snr_dc_at_end = needed(chk_dcAtEnd, "chk_dcAtEnd")->isChecked();
    is_full_search = needed(chk_fullFFTSize, "chk_fullFFTSize")->isChecked();
    // Dereferenced without a check, since read_fields has just set both on success.
    const std::int64_t chirps = *chirpNum;
    const std::int64_t ants = *antNum;

    // Replay uses the frame's position in the valid list as its index, so X runs 1..frames
    // whatever frame numbers the file holds; the label still shows each frame's own number.
    for (std::int64_t i = 0; i < frames; ++i) {
        const auto spectra = zazarude::radarSP::fftData_parser(v.valid_data, i, chirps, ants);
        update_chart_buffer(spectra, i);
        lab_capturedFrame->setText(QStringLiteral("Captured Frame = ") + QString::number(i + 1));
        needed(lab_frameNum, "lab_frameNum")
            ->setText(QStringLiteral("Frame Number = ") + QString::number(v.valid_data.number[std::size_t(i)]));
        // i = 0 also passes, so events run right after the first frame and then every
        // PROCESS_EVENTS_INTERVAL frames; the chart timer draws during these calls.
        if (i % PROCESS_EVENTS_INTERVAL == 0)
            QApplication::processEvents();
    }
    // One last pass lets the timer draw the final frames and averages before the replay mark is
    // released.
    QApplication::processEvents();
}
