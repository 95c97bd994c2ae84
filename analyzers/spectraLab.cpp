/*
 * A window that loads a FIFO capture and then draws one frame per Run click or plays frames on a
 * timer. For each frame it charts the first FFT row of each chirp and antenna as real, imaginary
 * and magnitude. It also charts a per-chirp difference against the frame bgnr_interval earlier,
 * logging an SNR line along the way. Member-pointer tables tie chart hosts, series and axes to
 * fields, so build_charts and the drawing helpers share one layout. fifo_dict, loaded_path,
 * current_frame_idx and total_frames persist across clicks; a file pick resets them, and Save
 * writes the frame drawn last.
 */
#include "analyzers/spectraLab.h"

#include "analyzers/frameCsv.h"
#include "libs/dodaz/guarded.h"
#include "libs/dodaz/numbers.h"
#include "libs/dodaz/pytext.h"
#include "libs/dodaz/qt_filePickers.h"
#include "libs/dodaz/seams.h"
#include "libs/dodaz/spectrumPanel.h"
#include "libs/dodaz/ui_tools.h"
#include "libs/zazarude/app_logging.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

using dodaz::pytext::fixed;
using dodaz::ui_tools::find_child_safe;

namespace {

// One logger shared by every method of this window.
zazarude::app_logging::Logger& g_log = zazarude::app_logging::lazy_logger("spectraLab");

const QString kForm = QStringLiteral("ui/spectraLab.ui");

// Turns a message into an exception; Run, Save and the timer tick call into code that uses it, and
// the tick catches it to stop playback.
[[noreturn]] void fail(const QString& text) {
    throw std::runtime_error(text.toStdString());
}

template <class T> T* needed(T* w, const char* name) {
    return dodaz::ui_tools::require_found(w, QLatin1String(name), QStringLiteral("spectraLab"));
}

QString err_text(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

// One chart: the host widget's object name, its y-axis title and the two member slots where
// build_charts stores that chart's axes.
struct ChartRow {
    const char* host;
    const char* y_title;
    QValueAxis* SpectraLab::*axX;
    QValueAxis* SpectraLab::*axY;
};

// One line series: the member slot that receives it, the host whose chart it joins (matched by
// string comparison), its legend name and its colour.
struct SeriesRow {
    QLineSeries* SpectraLab::*series;
    const char* host;
    const char* name;
    const char* colour;
};

// The members of one chirp's antenna: its real/imaginary chart and its three series.
struct AntennaMembers {
    QLineSeries* SpectraLab::*real;
    QLineSeries* SpectraLab::*imag;
    QLineSeries* SpectraLab::*mag;
    QValueAxis* SpectraLab::*axX;
    QValueAxis* SpectraLab::*axY;
};

// chirp and ant are 1-based and must each be 1 or 2. For example, chirp 2, ant 1 selects m[1][0].
const AntennaMembers& antenna_members(int chirp, int ant) {
    static const AntennaMembers m[2][2] = {
        {{&SpectraLab::series_chirp1Ant1_real, &SpectraLab::series_chirp1Ant1_imag, &SpectraLab::series_chirp1Ant1_mag,
          &SpectraLab::chirp1Ant1_axX, &SpectraLab::chirp1Ant1_axY},
         {&SpectraLab::series_chirp1Ant2_real, &SpectraLab::series_chirp1Ant2_imag, &SpectraLab::series_chirp1Ant2_mag,
          &SpectraLab::chirp1Ant2_axX, &SpectraLab::chirp1Ant2_axY}},
        {{&SpectraLab::series_chirp2Ant1_real, &SpectraLab::series_chirp2Ant1_imag, &SpectraLab::series_chirp2Ant1_mag,
          &SpectraLab::chirp2Ant1_axX, &SpectraLab::chirp2Ant1_axY},
         {&SpectraLab::series_chirp2Ant2_real, &SpectraLab::series_chirp2Ant2_imag, &SpectraLab::series_chirp2Ant2_mag,
          &SpectraLab::chirp2Ant2_axX, &SpectraLab::chirp2Ant2_axY}},
    };
    return m[chirp - 1][ant - 1];
}

// For example, chirp 1, ant 2 gives "chirp1_ant2", the key under which fftData_parser results are
// looked up.
QString spectrum_key(std::int64_t chirp, std::int64_t ant) {
    return QStringLiteral("chirp%1_ant%2").arg(chirp).arg(ant);
}

// Only the first row of a spectrum is ever drawn or compared. An empty array throws with the key
// named, instead of calling front() on an empty container.
const zazarude::radarSP::ComplexRow& row0(const zazarude::radarSP::ComplexArray2D& arr, const QString& key) {
    if (arr.empty())
        fail(QStringLiteral("spectraLab: spectrum %1 holds no row").arg(key));
    return arr.front();
}

} // namespace

// ---- construction ----

SpectraLab::SpectraLab(QObject* parent) : QObject(parent) {
    // The unique_ptr deletes the form if any setup step below throws. The release at the end
    // leaves ownership with ui, which the destructor deletes.
    std::unique_ptr<QWidget> form(dodaz::ui_tools::load_form(kForm));
    ui = form.get();
    // Closing the window only hides it: the player and its charts live on.
    ui->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Keeps Qt from deleting the form when it is closed, since the destructor deletes ui itself.
    ui->setAttribute(Qt::WA_DeleteOnClose, false);
    // Must run before the connects below, which read the button fields it fills.
    find_widgets();

    connect(needed(btn_browse, "btn_browse"), &QToolButton::clicked, this, [this] { _browse_menu(); });
    connect(needed(btn_run, "btn_run"), &QPushButton::clicked, this, [this] { _on_run_clicked(); });
    connect(needed(btn_save, "btn_save"), &QPushButton::clicked, this, [this] { _on_save_clicked(); });

    // Parented to this object, so it is deleted with it. Its timeout drives _on_timer_tick once
    // per interval.
    play_timer = new QTimer(this);
    play_timer->setInterval(PLAY_INTERVAL_MS);
    connect(play_timer, &QTimer::timeout, this, &SpectraLab::_on_timer_tick);

    // Six charts go in the first tab and the two difference charts in the second. These names must
    // match the host names in build_charts' tables.
    const dodaz::myQtChart::ChartTabs layout_setup = {
        {QStringLiteral("FFT Mag R/I"),
         {QStringLiteral("widget_chirp1Mag"), QStringLiteral("widget_chirp1Ant1"), QStringLiteral("widget_chirp1Ant2"),
          QStringLiteral("widget_chirp2Mag"), QStringLiteral("widget_chirp2Ant1"),
          QStringLiteral("widget_chirp2Ant2")}},
        {QStringLiteral("DIFF"), {QStringLiteral("widget_chirp1Diff"), QStringLiteral("widget_chirp2Diff")}}};
    // Runs before build_charts, which finds the chart hosts by these names inside ui.
    chart_hosts = dodaz::myQtChart::wrap_dynamic_charts_into_tabs(ui, layout_setup,
                                                                  {2, QMargins(10, 200, 10, 10), QSize(600, 300)});
    build_charts();

    // Nothing is loaded yet, two chirps and two antennas are assumed, and the difference reference
    // sits three frames back. _browse_menu restores the same player state.
    fifo_dict.reset();
    current_frame_idx = 0;
    total_frames = 0;
    chirpNum = 2;
    antNum = 2;
    bgnr_interval = 3;
    form.release();
}

SpectraLab::~SpectraLab() {
    delete ui;
}

void SpectraLab::find_widgets() {
    // Fills each widget field by object name once. Later uses go through needed(), which checks
    // the pointer where it is used.
    const auto f = [this]<class T>(T*& slot, const char* name) { slot = find_child_safe<T>(ui, QLatin1String(name)); };
    f(btn_browse, "btn_browse");
    f(btn_run, "btn_run");
    f(btn_save, "btn_save");
    f(lineE_path, "lineE_path");
    f(lineE_chirpNum, "lineE_chirpNum");
    f(lineE_antNum, "lineE_antNum");
    f(lineE_nextFrameIdx, "lineE_nextFrameIdx");
    f(lineE_removeDC, "lineE_removeDC");
    f(lineE_guardCells, "lineE_guardCells");
    f(chk_frameByFrame, "chk_frameByFrame");
    f(chk_fullFFTSize, "chk_fullFFTSize");
    f(chk_dcAtEnd, "chk_dcAtEnd");
    f(lab_totalFrame, "lab_totalFrame");
    f(lab_currentFrameIdx, "lab_currentFrameIdx");
}

// Builds each chart of the table, stores its axes in the named members, then adds every series
// whose host matches. Each series member is therefore set by the chart it belongs to.
void SpectraLab::build_charts() {
    static const ChartRow charts[] = {
        {"widget_chirp1Mag", "Chirp1 Magnitude", &SpectraLab::chirp1Mag_axX, &SpectraLab::chirp1Mag_axY},
        {"widget_chirp1Ant1", "Chirp1 Ant1", &SpectraLab::chirp1Ant1_axX, &SpectraLab::chirp1Ant1_axY},
        {"widget_chirp1Ant2", "Chirp1 Ant2", &SpectraLab::chirp1Ant2_axX, &SpectraLab::chirp1Ant2_axY},
        {"widget_chirp2Mag", "Chirp2 Magnitude", &SpectraLab::chirp2Mag_axX, &SpectraLab::chirp2Mag_axY},
        {"widget_chirp2Ant1", "Chirp2 Ant1", &SpectraLab::chirp2Ant1_axX, &SpectraLab::chirp2Ant1_axY},
        {"widget_chirp2Ant2", "Chirp2 Ant2", &SpectraLab::chirp2Ant2_axX, &SpectraLab::chirp2Ant2_axY},
        {"widget_chirp1Diff", "Chirp1 Diff (dB)", &SpectraLab::chirp1Diff_axX, &SpectraLab::chirp1Diff_axY},
        {"widget_chirp2Diff", "Chirp2 Diff (dB)", &SpectraLab::chirp2Diff_axX, &SpectraLab::chirp2Diff_axY},
    };
    static const SeriesRow series[] = {
        {&SpectraLab::series_chirp1Ant1_mag, "widget_chirp1Mag", "ant1", "#3b82f6"},
        {&SpectraLab::series_chirp1Ant2_mag, "widget_chirp1Mag", "ant2", "#880000"},
        {&SpectraLab::series_chirp1Ant1_real, "widget_chirp1Ant1", "real", "#3b82f6"},
        {&SpectraLab::series_chirp1Ant1_imag, "widget_chirp1Ant1", "imag", "#FFD700"},
        {&SpectraLab::series_chirp1Ant2_real, "widget_chirp1Ant2", "real", "#3b82f6"},
        {&SpectraLab::series_chirp1Ant2_imag, "widget_chirp1Ant2", "imag", "#FFD700"},
        {&SpectraLab::series_chirp2Ant1_mag, "widget_chirp2Mag", "ant1", "#3b82f6"},
        {&SpectraLab::series_chirp2Ant2_mag, "widget_chirp2Mag", "ant2", "#880000"},
        {&SpectraLab::series_chirp2Ant1_real, "widget_chirp2Ant1", "real", "#3b82f6"},
        {&SpectraLab::series_chirp2Ant1_imag, "widget_chirp2Ant1", "imag", "#FFD700"},
        {&SpectraLab::series_chirp2Ant2_real, "widget_chirp2Ant2", "real", "#3b82f6"},
        {&SpectraLab::series_chirp2Ant2_imag, "widget_chirp2Ant2", "imag", "#FFD700"},
        {&SpectraLab::series_chirp1_diff, "widget_chirp1Diff", "Diff Mag", "#32CD32"},
        {&SpectraLab::series_chirp2_diff, "widget_chirp2Diff", "Diff Mag", "#32CD32"},
    };
    for (const ChartRow& c : charts) {
        dodaz::myQtChart::ChartOptions o;
        o.y_title = QString::fromUtf8(c.y_title);
        o.show_legend = true;
        o.antialias = true;
        const auto built =
            dodaz::spectrumPanel::build_checked_chart(ui, QLatin1String(c.host), o, QStringLiteral("spectraLab"));
        // Overwritten for each chart, so after the loop _chart is the last one built.
        _chart = built.chart;
        this->*c.axX = built.axX;
        this->*c.axY = built.axY;
        // Scans all fourteen series rows for each of the eight charts. Host names must match
        // exactly for a series to be added.
        for (const SeriesRow& s : series)
            if (qstrcmp(s.host, c.host) == 0)
                this->*s.series = dodaz::myQtChart::add_line_to_chart(
                    _chart, built.axX, built.axY, QString::fromUtf8(s.name), QColor(QLatin1String(s.colour)), 2);
    }
}

// ---- picking, loading and playback ----

void SpectraLab::_browse_menu() {
    dodaz::guarded("SpectraLab._browse_menu", [&] {
        dodaz::qt_filePickers::PickOptions o;
        o.line_edit = needed(lineE_path, "lineE_path");
        o.title = QStringLiteral("Select Parse File");
        o.name_filter = QStringLiteral("dat/fifo (*.dat *.fifo);;All files (*)");
        o.last_dir = &_last_dir_parse;
        dodaz::qt_filePickers::pick_file_path(ui, o);

        // A pick, chosen or cancelled, starts the player afresh; the next Run
        // loads whatever the path field then holds.
        fifo_dict.reset();
        loaded_path.clear();
        current_frame_idx = 0;
        total_frames = 0;
        chirpNum = 2;
        antNum = 2;
        needed(lab_currentFrameIdx, "lab_currentFrameIdx")
            ->setText(QStringLiteral("Current Frame=") + QString::number(current_frame_idx));
        needed(lineE_nextFrameIdx, "lineE_nextFrameIdx")->setText(QString::number(current_frame_idx + 1));
        needed(lab_totalFrame, "lab_totalFrame")->setText(QStringLiteral("Total Frame=0"));
    });
}

// On success it sets total_frames from the length of the capture's number array, starts at frame 0
// and remembers the path for Save. A null result is turned into an exception, so both failures end
// the same way: logged, with nothing loaded, and the next Run tries again.
void SpectraLab::_load_data(const QString& path) {
    g_log.info(QStringLiteral("Loading file: ") + path);
    try {
        fifo_dict = zazarude::radarIO::read_FIFO_data(path);
        if (!fifo_dict)
            throw std::invalid_argument("Failed to parse FIFO data, or data is empty.");
        total_frames = std::int64_t(fifo_dict->number.size());
        current_frame_idx = 0;
        g_log.info(QStringLiteral("Loaded. Total Frames = ") + QString::number(total_frames));
        needed(lab_totalFrame, "lab_totalFrame")
            ->setText(QStringLiteral("Total Frame=") + QString::number(total_frames));
        loaded_path = path;
    } catch (const std::exception& e) {
        g_log.error(QStringLiteral("Failed to load file: ") + err_text(e));
        fifo_dict.reset();
        loaded_path.clear();
    }
}

// Reads the five integer fields in order, storing each value as soon as it parses. It stops at the
// first bad one, so earlier members are already updated. For example, chirps "2" and antennas "x"
// set chirpNum to 2, leave antNum unchanged and return false.
bool SpectraLab::read_fields() {
    const auto read = [](QLineEdit* f, const char* name) { return dodaz::numbers::parse_int(needed(f, name)->text()); };
    std::optional<std::int64_t> v;
    if (!(v = read(lineE_chirpNum, "lineE_chirpNum")))
        return false;
    chirpNum = *v;
    if (!(v = read(lineE_antNum, "lineE_antNum")))
        return false;
    antNum = *v;
    // A frame index is a position in the capture: a negative one names no frame.
    if (!(v = read(lineE_nextFrameIdx, "lineE_nextFrameIdx")) || *v < 0)
        return false;
    current_frame_idx = *v;
    if (!(v = read(lineE_removeDC, "lineE_removeDC")))
        return false;
    snr_removeDC = *v;
    if (!(v = read(lineE_guardCells, "lineE_guardCells")))
        return false;
    snr_guardCells = *v;
    return true;
}

// After a draw, the field names the frame the next Run or tick draws, and read_fields reads it
// back on the next Run.
void SpectraLab::advance_index() {
    ++current_frame_idx;
    needed(lineE_nextFrameIdx, "lineE_nextFrameIdx")->setText(QString::number(current_frame_idx));
}

// While playing, Run only pauses. Otherwise it loads the capture if none is loaded, reads the
// fields and either draws one frame or starts the timer.
void SpectraLab::_on_run_clicked() {
    dodaz::guarded("SpectraLab._on_run_clicked", [&] {
        if (play_timer->isActive()) {
            play_timer->stop();
            g_log.info(QStringLiteral("Paused."));
            return;
        }
        const QString path = needed(lineE_path, "lineE_path")->text().trimmed();
        if (path.isEmpty())
            return;
        // A loaded capture is reused: editing the path field has no effect until a pick clears
        // fifo_dict.
        if (!fifo_dict)
            _load_data(path);
        if (!read_fields()) {
            g_log.error(QStringLiteral("Invalid Parameter Input"));
            return;
        }
        // Both flags are read on every Run and used by log_snr for all later frames.
        snr_dc_at_end = needed(chk_dcAtEnd, "chk_dcAtEnd")->isChecked();
        is_full_search = needed(chk_fullFFTSize, "chk_fullFFTSize")->isChecked();

        if (needed(chk_frameByFrame, "chk_frameByFrame")->isChecked()) {
            // An index at or past the end restarts at the first frame. For example, with 10
            // frames, field value 10 draws frame 0.
            if (current_frame_idx >= total_frames) {
                g_log.info(QStringLiteral("End of frames. Resetting to 0."));
                current_frame_idx = 0;
            }
            // Without a loaded frame there is nothing to draw.
            if (!fifo_dict || total_frames == 0) {
                g_log.warning(QStringLiteral("No frame to draw."));
                return;
            }
            g_log.info(QStringLiteral("Processing Step Frame: ") + QString::number(current_frame_idx));
            _process_and_draw_frame(current_frame_idx);
            advance_index();
        } else {
            // The same wrap as in frame-by-frame mode, so auto play starts at frame 0 or at the
            // field's frame.
            if (current_frame_idx >= total_frames)
                current_frame_idx = 0;
            g_log.info(QStringLiteral("Starting Auto Play..."));
            play_timer->start(PLAY_INTERVAL_MS);
        }
    });
}

// Draws one frame per timer interval and stops once nothing is loaded or the last frame is done.
void SpectraLab::_on_timer_tick() {
    dodaz::guarded("SpectraLab._on_timer_tick", [&] {
        if (!fifo_dict || current_frame_idx >= total_frames) {
            play_timer->stop();
            g_log.info(QStringLiteral("Finished Auto Play."));
            return;
        }
        try {
            _process_and_draw_frame(current_frame_idx);
        } catch (const std::exception& e) {
            // The same frame would fail again at every tick: stop at it, so
            // the operator sees one report and the field names the frame.
            play_timer->stop();
            g_log.error(QStringLiteral("Auto Play stopped at frame %1: ").arg(current_frame_idx) + err_text(e));
            return;
        }
        advance_index();
    });
}

// ---- frame CSV ----

void SpectraLab::_on_save_clicked() {
    dodaz::guarded("SpectraLab._on_save_clicked", [&] {
        if (play_timer->isActive()) {
            dodaz::seams::warning(ui, QStringLiteral("Warning"),
                                  QStringLiteral("Please pause or stop playback first."));
            return;
        }
        if (!fifo_dict)
            return;
        // After a draw, current_frame_idx already points one past the drawn frame, so the frame
        // shown is one before it. For example, after drawing frame 4 the index is 5 and frame 4 is
        // saved; before any draw the value clamps to 0.
        const std::int64_t t = std::max<std::int64_t>(current_frame_idx - 1, 0);
        g_log.info(QStringLiteral("Saving data for Frame %1...").arg(t));
        try {
            const QString path = frameCsv::write_frame_csv(*fifo_dict, t, chirpNum, antNum, loaded_path);
            g_log.info(QStringLiteral("Saved successfully: ") + path);
            dodaz::seams::message(ui, QMessageBox::Information, QStringLiteral("Saved"),
                                  QStringLiteral("File saved:\n") + QFileInfo(path).fileName(), QMessageBox::Ok,
                                  QMessageBox::NoButton, Qt::PlainText);
        } catch (const std::exception& e) {
            g_log.error(QStringLiteral("Save failed: ") + err_text(e));
            dodaz::seams::message(ui, QMessageBox::Critical, QStringLiteral("Error"),
                                  QStringLiteral("Failed to save csv:\n") + err_text(e), QMessageBox::Ok,
                                  QMessageBox::NoButton, Qt::PlainText);
        }
    });
}

// ---- drawing one frame ----

void SpectraLab::_update_series_data(QLineSeries* series, std::span<const double> data_array) {
    // x is the bin index 0 to n-1 and y is the value. replace() swaps in all points at once.
    QList<QPointF> pts;
    pts.reserve(qsizetype(data_array.size()));
    for (std::size_t i = 0; i < data_array.size(); ++i)
        pts.append(QPointF(double(i), data_array[i]));
    series->replace(pts);
}

// Takes the range over all values of all arrays and adds 10% on each side. For example, values
// from -2 to 8 span 10, a margin of 1 gives -3 to 9, and a flat set gets a margin of 1. With no
// values at all, the axis is left as it was.
void SpectraLab::_auto_scale_y(QValueAxis* axis, const std::vector<std::span<const double>>& data_list) {
    bool any = false;
    double lo = 0.0, hi = 0.0;
    for (const auto& a : data_list)
        for (double v : a) {
            lo = any ? std::min(lo, v) : v;
            hi = any ? std::max(hi, v) : v;
            any = true;
        }
    if (!any)
        return;
    double margin = (hi - lo) * 0.1;
    if (margin == 0.0)
        margin = 1.0;
    axis->setRange(lo - margin, hi + margin);
}

// The values pass through snr_input with the full-size flag, then through calculate_snr with the
// guard cells, DC removal and DC position read on Run.
void SpectraLab::log_snr(std::span<const double> values, std::int64_t frameIdx, const QString& label) {
    const auto input = dodaz::spectrumPanel::snr_input(values, is_full_search);
    const auto r = zazarude::radarSP::calculate_snr(input, snr_guardCells, snr_removeDC, snr_dc_at_end);
    g_log.info(dodaz::spectrumPanel::snr_line(frameIdx, label, r));
}

// The y axis is scaled from real and imaginary only, since the magnitude is drawn on the chirp's
// shared magnitude chart. That magnitude is moved into drawn_mags so scale_magnitude_axes can size
// it.
void SpectraLab::draw_antenna(int chirp, int ant, const zazarude::radarSP::ComplexArray2D& arr, std::int64_t frameIdx,
                              std::vector<std::vector<double>>& drawn_mags) {
    const auto& row = row0(arr, spectrum_key(chirp, ant));
    const std::size_t n = row.size();
    auto [re, im, mag] = dodaz::spectrumPanel::split_row(row);
    const AntennaMembers& m = antenna_members(chirp, ant);
    _update_series_data(this->*m.real, re);
    _update_series_data(this->*m.imag, im);
    _update_series_data(this->*m.mag, mag);
    // SNR lines are logged only for chirp 1 antennas.
    if (chirp == 1)
        log_snr(mag, frameIdx, QStringLiteral("] C1-Ant%1 SNR: ").arg(ant));
    (this->*m.real)->setVisible(true);
    (this->*m.imag)->setVisible(true);
    (this->*m.mag)->setVisible(true);
    (this->*m.axX)->setRange(0.0, double(n));
    _auto_scale_y(this->*m.axY, {re, im});
    // Moved only after its last use above.
    drawn_mags.push_back(std::move(mag));
}

// Only hides the three series; their points and the axes stay as they were.
void SpectraLab::hide_antenna(int chirp, int ant) {
    const AntennaMembers& m = antenna_members(chirp, ant);
    (this->*m.real)->setVisible(false);
    (this->*m.imag)->setVisible(false);
    (this->*m.mag)->setVisible(false);
}

// The x range follows the length of the first drawn magnitude, and y runs from 0 to 110% of the
// largest value. For example, a largest value of 50 gives 0 to 55; a largest value at or below
// 1e-6 gives 0 to 1.
void SpectraLab::scale_magnitude_axes(int chirp, const std::vector<std::vector<double>>& drawn_mags) {
    if (drawn_mags.empty())
        return;
    QValueAxis* axX = chirp == 1 ? chirp1Mag_axX : chirp2Mag_axX;
    QValueAxis* axY = chirp == 1 ? chirp1Mag_axY : chirp2Mag_axY;
    axX->setRange(0.0, double(drawn_mags.front().size()));
    double largest = 0.0;
    bool any = false;
    for (const auto& a : drawn_mags)
        for (double v : a) {
            largest = any ? std::max(largest, v) : v;
            any = true;
        }
    axY->setRange(0.0, any && largest > 1e-6 ? largest * 1.1 : 1.0);
}

// The series and SNR line are updated even for an empty difference, but the axes change only when
// there is data. A flat difference gets a margin of 1.
void SpectraLab::draw_difference(int chirp, const std::vector<double>& d, std::int64_t frameIdx) {
    _update_series_data(chirp == 1 ? series_chirp1_diff : series_chirp2_diff, d);
    log_snr(d, frameIdx, QStringLiteral("] C%1-BGNR SNR: ").arg(chirp));
    if (d.empty())
        return;
    const auto [lo_it, hi_it] = std::minmax_element(d.begin(), d.end());
    const double lo = *lo_it, hi = *hi_it;
    const double span = hi - lo;
    const double margin = span > 0 ? span * 0.1 : 1.0;
    (chirp == 1 ? chirp1Diff_axY : chirp2Diff_axY)->setRange(lo - margin, hi + margin);
    (chirp == 1 ? chirp1Diff_axX : chirp2Diff_axX)->setRange(0.0, double(d.size()));
}

// Parses the frame once. Each antenna is drawn when its key is present, antenna 2 also requires
// antNum of at least 2, and chirp 2 requires chirpNum of at least 2. Otherwise those series are
// hidden. The difference charts follow, then the frame label.
void SpectraLab::_process_and_draw_frame(std::int64_t frameIdx) {
    if (!fifo_dict)
        fail(QStringLiteral("spectraLab: no capture loaded"));
    const auto data = zazarude::radarSP::fftData_parser(*fifo_dict, frameIdx, chirpNum, antNum);
    const auto find = [&](int c, int a) { return data.find(spectrum_key(c, a)); };

    std::vector<std::vector<double>> mags1;
    if (auto it = find(1, 1); it != data.end())
        draw_antenna(1, 1, it->second, frameIdx, mags1);
    if (auto it = find(1, 2); antNum >= 2 && it != data.end())
        draw_antenna(1, 2, it->second, frameIdx, mags1);
    else
        hide_antenna(1, 2);
    scale_magnitude_axes(1, mags1);

    std::vector<std::vector<double>> mags2;
    if (chirpNum >= 2) {
        if (auto it = find(2, 1); it != data.end())
            draw_antenna(2, 1, it->second, frameIdx, mags2);
        if (auto it = find(2, 2); antNum >= 2 && it != data.end())
            draw_antenna(2, 2, it->second, frameIdx, mags2);
        else
            hide_antenna(2, 2);
    } else {
        hide_antenna(2, 1);
        hide_antenna(2, 2);
    }
    scale_magnitude_axes(2, mags2);

    // The difference exists only once frameIdx reaches bgnr_interval. Before that the difference
    // charts keep what they last showed.
    if (const auto d1 = _calculate_bgnr_diff(frameIdx, 1, antNum))
        draw_difference(1, *d1, frameIdx);
    if (chirpNum >= 2)
        if (const auto d2 = _calculate_bgnr_diff(frameIdx, 2, antNum))
            draw_difference(2, *d2, frameIdx);

    needed(lab_currentFrameIdx, "lab_currentFrameIdx")
        ->setText(QStringLiteral("Current Frame=") + QString::number(frameIdx));
}

// Averages, over antennas 1 to ant_num found in both frames, the bin-wise magnitude of the complex
// difference between this frame and the reference. For example, with two antennas whose bin k
// differs by 4 and 2, bin k is 3. Returns nothing when the reference would fall before frame 0 or
// no antenna is found in both frames.
std::optional<std::vector<double>> SpectraLab::_calculate_bgnr_diff(std::int64_t frameIdx, std::int64_t chirp_idx,
                                                                    std::int64_t ant_num) {
    // With bgnr_interval 3, frame 5 is compared with frame 2, and frames 0 to 2 have no reference.
    const std::int64_t ref = frameIdx - bgnr_interval;
    if (ref < 0)
        return std::nullopt;
    if (!fifo_dict)
        fail(QStringLiteral("spectraLab: no capture loaded"));
    const auto cur = zazarude::radarSP::fftData_parser(*fifo_dict, frameIdx, chirpNum, antNum);
    const auto prev = zazarude::radarSP::fftData_parser(*fifo_dict, ref, chirpNum, antNum);

    std::optional<std::vector<double>> sum;
    std::int64_t count = 0;
    for (std::int64_t a = 1; a <= ant_num; ++a) {
        const QString key = spectrum_key(chirp_idx, a);
        const auto ci = cur.find(key);
        const auto pi = prev.find(key);
        // An antenna missing from either frame is skipped and does not count toward the average.
        if (ci == cur.end() || pi == prev.end())
            continue;
        const auto& c = row0(ci->second, key);
        const auto& p = row0(pi->second, key);
        // Spectra of different lengths cannot be subtracted bin by bin.
        if (c.size() != p.size())
            fail(QStringLiteral("spectraLab: %1 of frame %2 has %3 bins but the reference frame %4 has %5")
                     .arg(key)
                     .arg(frameIdx)
                     .arg(c.size())
                     .arg(ref)
                     .arg(p.size()));
        // Every antenna summed must have as many bins as the first, since the sums are kept per
        // bin.
        if (sum && sum->size() != c.size())
            fail(QStringLiteral("spectraLab: %1 of frame %2 has %3 bins but the antennas before it have %4")
                     .arg(key)
                     .arg(frameIdx)
                     .arg(c.size())
                     .arg(sum->size()));
        if (!sum)
            sum.emplace(c.size(), 0.0);
        for (std::size_t k = 0; k < c.size(); ++k)
            (*sum)[k] += std::abs(c[k] - p[k]);
        ++count;
    }
    if (count == 0)
        return std::nullopt;
    // Divides by the antennas actually used, not by ant_num.
    for (double& v : *sum)
        v /= double(count);
    return sum;
}
