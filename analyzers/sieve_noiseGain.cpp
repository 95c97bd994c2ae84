/*
 * Runs the SNR analyzer on the hub's form. on_snrStart collects the recordings of the chosen
 * folder, reads and checks the typed parameters, and launches one background step per recording.
 * Each step's SnrSummary arrives in on_snr_step_done and is appended to _agg_data. When all steps
 * end, on_snr_all_finished draws three charts sorted by angle and emits sig_task_finished, which
 * loops back to _internal_task_finished to give the screen back. _screen_held makes that give-back
 * happen once per job, even when an error report also ends it.
 */
#include "analyzers/sieve_noiseGain.h"

#include "analyzers/sieve_jobStart.h"
#include "libs/dodaz/guarded.h"
#include "libs/dodaz/numbers.h"
#include "libs/dodaz/pytext.h"
#include "libs/dodaz/qt_filePickers.h"
#include "libs/dodaz/seams.h"
#include "libs/dodaz/ui_tools.h"
#include "libs/zazarude/app_logging.h"
#include "libs/zazarude/chart.h"
#include "libs/zazarude/fileMg.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QToolButton>
#include <QWidget>
#include <algorithm>
#include <stdexcept>

namespace {

zazarude::app_logging::Logger& g_log = zazarude::app_logging::lazy_logger("sieve_SNR");

const QString kSieveTitle = QStringLiteral("Sieve");

// Applied where a widget is used, so a widget missing from the form fails that action with the
// analyzer's name in the error.
template <class T> T* needed(T* w, const char* name) {
    return dodaz::ui_tools::require_found(w, QLatin1String(name), QStringLiteral("Sieve_NoiseGain"));
}

// Leaves attr null instead of throwing, so a missing widget fails only when needed() is applied to
// it.
template <class T> void find(QWidget* ui, T*& attr, const char* name) {
    attr = ui ? ui->findChild<T*>(QLatin1String(name)) : nullptr;
}

// A parameter the operator typed that cannot be used: shown in the
// "Parameter Error" box. Any other failure of a press is not caught there.
struct ParameterError : std::invalid_argument {
    explicit ParameterError(const QString& text) : std::invalid_argument(text.toStdString()) {}
};

// Surrounding spaces are dropped; text that parse_int rejects becomes a ParameterError quoting the
// trimmed input.
std::int64_t read_int(const QString& text) {
    const QString t = text.trimmed();
    const auto v = dodaz::numbers::parse_int(t);
    if (!v)
        throw ParameterError(QStringLiteral("invalid literal for int() with base 10: ") + dodaz::pytext::str_repr(t));
    return *v;
}

// A checked index minus offset: 9223372036854775807 minus -1 would overflow, so it is reported as
// a parameter error instead of wrapping.
std::int64_t relative(std::int64_t index, std::int64_t offset) {
    std::int64_t out = 0;
    if (__builtin_sub_overflow(index, offset, &out))
        throw ParameterError(QStringLiteral("SNR index out of range"));
    return out;
}

// The kinds of summary chart, in the order they are drawn.
struct ChartKind {
    const char* kind;
    const char* ylabel;
    // Pointer to the SnrAntenna member this chart plots, read from both antennas of each record.
    double SnrAntenna::*field;
};
// This order fixes the order in which the PNGs are saved, and lists the only kinds summary_chart
// accepts.
constexpr ChartKind kCharts[] = {{"SNR", "SNR (dB)", &SnrAntenna::avg_snr},
                                 {"Peak", "Peak Value", &SnrAntenna::avg_peak},
                                 {"Noise", "Noise Level", &SnrAntenna::avg_noise}};

} // namespace

zazarude::app_logging::Logger& Sieve_NoiseGain::log() {
    return g_log;
}

Sieve_NoiseGain::Sieve_NoiseGain(QWidget* ui_, QObject* parent) : QObject(parent), ui(ui_) {
    // Registers SnrSummary with the meta-type system so step results carrying it can be recognised
    // and read in on_snr_step_done.
    qRegisterMetaType<SnrSummary>();
    find(ui, btn_browse, "btn_snr_browse");
    find(ui, btn_start, "btn_snr_start");
    find(ui, lineE_snrPath, "lineE_snrPath");
    find(ui, lineE_chirpNum, "lineE_chirpNum");
    find(ui, lineE_antNum, "lineE_antNum");
    find(ui, lineE_startOffset, "lineE_snr_startOffset");
    find(ui, lineE_removeDC, "lineE_removeDC");
    find(ui, lineE_guardCells, "lineE_guardCells");
    find(ui, lineE_startIdx, "lineE_snr_startIdx");
    find(ui, lineE_endIdx, "lineE_snr_endIdx");
    find(ui, chk_dcAtEnd, "chk_dcAtEnd");
    find(ui, chk_showPlot, "chk_snr_showPlot");
    // The browse handler passes the address of _last_dir to the folder picker, starting from the
    // process's current folder.
    _last_dir = QDir::currentPath();
    _setup_connections();
}

void Sieve_NoiseGain::_setup_connections() {
    // The end message that on_snr_all_finished emits also reaches this object's own end handling,
    // which gives the screen back.
    connect(this, &Sieve_NoiseGain::sig_task_finished, this, &Sieve_NoiseGain::_internal_task_finished);
    connect(needed(btn_browse, "btn_snr_browse"), &QToolButton::clicked, this, [this] {
        dodaz::guarded("Sieve_NoiseGain.browse", [this] {
            dodaz::qt_filePickers::PickOptions o;
            o.line_edit = needed(lineE_snrPath, "lineE_snrPath");
            o.title = QStringLiteral("Select Working Folder");
            o.last_dir = &_last_dir;
            dodaz::qt_filePickers::pick_folder_path(ui, o);
        });
    });
    connect(needed(btn_start, "btn_snr_start"), &QPushButton::clicked, this,
            [this] { dodaz::guarded("Sieve_NoiseGain.on_snrStart", [this] { on_snrStart(); }); });
    // Mirrors the offset into the start index as it is typed; it is connected only when both
    // fields exist, since find() may leave them null.
    if (lineE_startOffset && lineE_startIdx)
        connect(lineE_startOffset, &QLineEdit::textChanged, lineE_startIdx, &QLineEdit::setText);
}

void Sieve_NoiseGain::on_snrStart() {
    // Cleared on every press so a previous job's records and folder never carry over, even when
    // this press stops early.
    _agg_data.clear();
    _current_out_dir.clear();
    dodaz::qt_filePickers::CollectOptions collect;
    collect.out_dir_name = QStringLiteral("snr_rxPower");
    collect.name_filter = {QStringLiteral(".fifo"), QStringLiteral(".log")};
    const auto found =
        dodaz::qt_filePickers::collect_files_from_lineEdit(ui, needed(lineE_snrPath, "lineE_snrPath"), collect);
    // Without a collection result the press ends before any parameter is read or any screen state
    // is changed.
    if (!found)
        return;
    _current_out_dir = found->out_dir;

    SnrJobValues job;
    std::int64_t slice_start = 0, slice_end = 0;
    try {
        job.chirp_num = read_int(needed(lineE_chirpNum, "lineE_chirpNum")->text());
        job.ant_num = read_int(needed(lineE_antNum, "lineE_antNum")->text());
        job.remove_dc = read_int(needed(lineE_removeDC, "lineE_removeDC")->text());
        job.guard_cells = read_int(needed(lineE_guardCells, "lineE_guardCells")->text());
        job.is_dc_at_end = needed(chk_dcAtEnd, "chk_dcAtEnd")->isChecked();
        const QString offset_text = needed(lineE_startOffset, "lineE_snr_startOffset")->text();
        // An empty offset counts as 0; every other field must parse.
        const std::int64_t fifo_offset = offset_text.isEmpty() ? 0 : read_int(offset_text);
        const std::int64_t abs_start = read_int(needed(lineE_startIdx, "lineE_snr_startIdx")->text());
        const std::int64_t abs_end = read_int(needed(lineE_endIdx, "lineE_snr_endIdx")->text());
        // Typed indexes are absolute and become relative to the recording: offset 100, start 120
        // and end 200 give the slice [20:100].
        slice_start = relative(abs_start, fifo_offset);
        slice_end = relative(abs_end, fifo_offset);
        if (slice_start < 0)
            throw ParameterError(QStringLiteral("SNR Start Index (%1) cannot be smaller than FIFO Offset (%2)")
                                     .arg(abs_start)
                                     .arg(fifo_offset));
        // The end is exclusive, so equal indexes would leave an empty window.
        if (slice_end <= slice_start)
            throw ParameterError(QStringLiteral("SNR End Index must be greater than Start Index"));
        g_log.info(QStringLiteral("SNR Calc Range (Relative): [%1:%2], Offset: %3")
                       .arg(slice_start)
                       .arg(slice_end)
                       .arg(fifo_offset));
    } catch (const ParameterError& e) {
        // Only ParameterError is shown here; a missing widget from needed() passes on to the
        // guarded connection.
        dodaz::seams::message(ui, QMessageBox::Critical, QStringLiteral("Parameter Error"),
                              QStringLiteral("Invalid input: ") + QString::fromStdString(e.what()), QMessageBox::Ok,
                              QMessageBox::NoButton, Qt::PlainText);
        return;
    }

    // Created only after every check passed, so a rejected press never touches the button or the
    // cursor.
    SieveJobStart start(btn_start); // undone by itself if the job never starts
    QList<Step> steps;
    // Paths and names are paired by position; extra entries in the longer list are dropped.
    const qsizetype n = std::min(found->file_paths.size(), found->base_names.size());
    for (qsizetype i = 0; i < n; ++i) {
        const QString& name = found->base_names[i];
        steps << Step(make_snr_calc_step(found->file_paths[i], name, slice_start, slice_end, job),
                      QStringLiteral("Calc: ") + name);
    }
    const auto connections = WorkerConnections()
                                 .add(&BaseWorker::progress, this, &Sieve_NoiseGain::on_task_progress)
                                 .add(&BaseWorker::step_done, this, &Sieve_NoiseGain::on_snr_step_done)
                                 .add(&BaseWorker::error, this, &Sieve_NoiseGain::on_task_error)
                                 .add(&BaseWorker::finished, this, &Sieve_NoiseGain::on_snr_all_finished);
    // If launch throws, start's destructor undoes the screen state. After success, the cursor and
    // button wait for _internal_task_finished.
    const SieveJobStart::Job launched = start.launch(ui, std::move(steps), connections);
    _snr_worker = launched.worker;
    _snr_thread = launched.thread;
    // Set only after launch succeeded, so a failed start never leads to a second give-back.
    _screen_held = true;
}

void Sieve_NoiseGain::on_task_progress(int pct, const QString& msg) {
    dodaz::guarded("Sieve_NoiseGain.on_task_progress", [&] {
        needed(ui, "ui")->setWindowTitle(QStringLiteral("SNR Analyzer \u2013 ") + QString::number(pct) +
                                         QStringLiteral("% ") + msg);
    });
}

void Sieve_NoiseGain::on_snr_step_done(const StepResult& res) {
    dodaz::guarded("Sieve_NoiseGain.on_snr_step_done", [&] {
        if (res.outputs.isEmpty())
            return;
        // Only the first output of a step is read.
        const QVariant& first = res.outputs.front();
        if (first.metaType() != QMetaType::fromType<SnrSummary>())
            return; // an invalid recording, already warned about by its step
        const SnrSummary s = first.value<SnrSummary>();
        _agg_data.append(s);
        using dodaz::pytext::fixed;
        g_log.info(QStringLiteral("[") + s.filename + QStringLiteral("] Deg:") + QString::number(s.degree) +
                   QStringLiteral(" | ant1: ") + fixed(s.ant1.avg_snr, 2) + QStringLiteral(" dB ") +
                   fixed(s.ant1.avg_peak, 1) + QStringLiteral(" ") + fixed(s.ant1.avg_noise, 1) +
                   QStringLiteral(" ant2: ") + fixed(s.ant2.avg_snr, 2) + QStringLiteral(" dB ") +
                   fixed(s.ant2.avg_peak, 1) + QStringLiteral(" ") + fixed(s.ant2.avg_noise, 1));
    });
}

void Sieve_NoiseGain::on_snr_all_finished() {
    dodaz::guarded("Sieve_NoiseGain.on_snr_all_finished", [&] {
        // With no usable record, no chart is drawn and the end message says so.
        if (_agg_data.isEmpty()) {
            emit sig_task_finished(btn_start, QStringLiteral("No Data Processed."));
            return;
        }
        g_log.info(QStringLiteral("Start Plotting charts to ") + _current_out_dir);
        QString message;
        // A plotting failure still ends the job. It is logged and becomes the end message instead
        // of escaping, so the screen is still given back.
        try {
            message = _plot_summary();
        } catch (const std::exception& e) {
            const QString why = QString::fromUtf8(e.what());
            g_log.error(QStringLiteral("Plotting Error: ") + why);
            message = QStringLiteral("Analysis Done but Plot Failed: ") + why;
        }
        emit sig_task_finished(btn_start, message);
    });
}

QList<SnrSummary> Sieve_NoiseGain::sorted_by_degree(QList<SnrSummary> records) {
    // stable_sort keeps records of equal degree in arrival order. The list is taken by value, so
    // _agg_data keeps its own order.
    std::stable_sort(records.begin(), records.end(),
                     [](const SnrSummary& a, const SnrSummary& b) { return a.degree < b.degree; });
    return records;
}

zazarude::chart::Description Sieve_NoiseGain::summary_chart(const QList<SnrSummary>& sorted, const QString& kind) {
    const auto row = std::find_if(std::begin(kCharts), std::end(kCharts),
                                  [&](const ChartKind& c) { return kind == QLatin1String(c.kind); });
    // Only the kinds listed in kCharts are accepted; any other text throws.
    if (row == std::end(kCharts))
        throw std::invalid_argument("no summary chart of kind " + kind.toStdString());
    std::vector<double> angles, ant1, ant2;
    for (const SnrSummary& s : sorted) {
        angles.push_back(double(s.degree));
        // The member pointer picks the value for this kind, for example avg_snr for "SNR", from
        // each antenna.
        ant1.push_back(s.ant1.*row->field);
        ant2.push_back(s.ant2.*row->field);
    }
    zazarude::chart::Description d;
    d.set_series(QStringLiteral("Ant1"), angles, ant1);
    d.set_series(QStringLiteral("Ant2"), angles, ant2);
    d.set("title", kind + QStringLiteral(" vs Degree"));
    d.set("xlabel", "Degree");
    d.set("ylabel", row->ylabel);
    d.set("style", {"-o", "-o"});
    d.set("alpha", {0.8, 0.8});
    d.set("xtick", {10, -90, 90});
    d.set("x-invert", true);
    return d;
}

QString Sieve_NoiseGain::_plot_summary() {
    const QList<SnrSummary> sorted = sorted_by_degree(_agg_data);
    for (const ChartKind& row : kCharts) {
        const QString kind = QString::fromLatin1(row.kind);
        const auto figure = zazarude::chart::plot_plotMultiSeries(summary_chart(sorted, kind), {10, 6});
        // PNG names come from the first record's file name only, with fields[0] being the angle. A
        // name that does not split into three fields aborts the plotting, and on_snr_all_finished
        // reports it.
        const QStringList fields = zazarude::fileMg::extractFileNameInfo(sorted.front().filename, {0, 1, 2});
        if (fields.size() != 3)
            throw std::runtime_error("file name " + sorted.front().filename.toStdString() +
                                     " does not give three fields");
        // For example, fields m30, A and B with kind SNR give Result_A_B_SNR.png.
        const QString name = QStringLiteral("Result_") + fields[1] + QStringLiteral("_") + fields[2] +
                             QStringLiteral("_") + kind + QStringLiteral(".png");
        const QString path = QDir(_current_out_dir).filePath(name);
        zazarude::chart::save_fig(figure, path, 200);
        g_log.info(QStringLiteral("Saved: ") + name);
        // Each chart is opened as soon as it is saved while the box is ticked.
        if (needed(chk_showPlot, "chk_snr_showPlot")->isChecked())
            dodaz::seams::open_in_viewer(path);
    }
    // Counts the records that produced a summary, not the recordings collected.
    return QStringLiteral("Analysis Done. %1 files processed.").arg(_agg_data.size());
}

void Sieve_NoiseGain::on_task_error(const QString& msg) {
    dodaz::guarded("Sieve_NoiseGain.on_task_error", [&] {
        g_log.error(msg);
        // The box runs its own event loop: the job's finish report is handled
        // while it is open, and this end comes after it.
        dodaz::seams::message(ui, QMessageBox::Critical, QStringLiteral("Worker Error"), msg, QMessageBox::Ok,
                              QMessageBox::NoButton, Qt::PlainText);
        _internal_task_finished(btn_start, QStringLiteral("Error Occurred"));
    });
}

void Sieve_NoiseGain::_internal_task_finished(QObject* btn, const QString& msg) {
    dodaz::guarded("Sieve_NoiseGain._internal_task_finished", [&] {
        // A failed job ends twice (its finish report, then the error box's
        // end); only the first gives the screen back, so a wait cursor that
        // another analyzer's job pushed stays.
        if (_screen_held) {
            _screen_held = false;
            // qobject_cast gives null for an object that is not a button, and end_screen then
            // skips enabling it.
            SieveJobStart::end_screen(qobject_cast<QAbstractButton*>(btn));
            if (ui)
                ui->setWindowTitle(kSieveTitle);
        }
        g_log.info(msg);
    });
}
