// The compare job of the location-log analyzer.
#include "analyzers/sieve_trackSheet.h"
#include "analyzers/sieve_trackSheet_compareSteps.h"

#include "libs/dodaz/guarded.h"
#include "libs/dodaz/numbers.h"
#include "libs/dodaz/qt_filePickers.h"
#include "libs/dodaz/seams.h"
#include "libs/dodaz/ui_tools.h"
#include "libs/zazarude/app_logging.h"
#include "libs/zazarude/fileMg.h"
#include "libs/zazarude/radarIO.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <memory>
#include <stdexcept>

namespace {

template <class T> T* needed(T* w, const char* name) {
    return dodaz::ui_tools::require_found(w, QLatin1String(name), QStringLiteral("Sieve_TrackSheet"));
}

void warn(QWidget* ui, const QString& title, const QString& text) {
    // File names are shown as they are, never as markup.
    dodaz::seams::message(ui, QMessageBox::Warning, title, text, QMessageBox::Ok, QMessageBox::NoButton, Qt::PlainText);
}

// A decimal integer with an optional sign; anything else ends the press.
std::int64_t index_value(const QString& text, const char* which) {
    // parse_int decides the accepted form; a refusal throws, and the guarded button connection
    // reports it.
    const auto v = dodaz::numbers::parse_int(text);
    if (!v)
        throw std::invalid_argument(
            QStringLiteral("%1 is not an integer: '%2'").arg(QLatin1String(which), text).toStdString());
    return *v;
}

bool is_csv_file(const QString& path) {
    const QFileInfo fi(path);
    // The length test refuses a file named just ".csv"; "a.CSV" passes because the case is
    // ignored.
    return fi.isFile() && fi.fileName().size() > 4 &&
           fi.fileName().endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive);
}

} // namespace

void Sieve_TrackSheet::on_compCSV() {
    dodaz::qt_filePickers::CollectOptions opts;
    opts.out_dir_name = QStringLiteral("compareCSV");
    opts.name_filter = {QStringLiteral(".csv")};
    const auto inputs =
        dodaz::qt_filePickers::collect_files_from_lineEdit(ui, needed(lineE_compPath, "lineE_compPath"), opts);
    if (!inputs)
        return;
    const QString base_fp = needed(lineE_compBaseFile, "lineE_compBaseFile")->text().trimmed();
    if (!is_csv_file(base_fp)) {
        warn(ui, QStringLiteral("Invalid base file"), QStringLiteral("Please choose a .csv file:\n") + base_fp);
        return;
    }
    auto job = std::make_shared<CompareJobValues>();
    job->base_name = QFileInfo(base_fp).completeBaseName();
    job->out_dir = inputs->out_dir;
    // The log shows the folder holding the output folder, not the output folder itself.
    log().info(QStringLiteral("Work Folder: ") + QFileInfo(inputs->out_dir).absolutePath());
    log().info(QStringLiteral("Base File: ") + base_fp);

    const QString start_text = needed(lineE_idxStart, "lineE_idxStart")->text().trimmed();
    const QString end_text = needed(lineE_idxEnd, "lineE_idxEnd")->text().trimmed();
    // Empty fields get a warning box; text that is present but not a number throws in index_value
    // instead.
    if (start_text.isEmpty() || end_text.isEmpty()) {
        warn(ui, QStringLiteral("Index Error"), QStringLiteral("Please input Start/End Index."));
        return;
    }
    const std::int64_t start = index_value(start_text, "Start");
    const std::int64_t end = index_value(end_text, "End");
    job->window = zazarude::RowWindow::from_fields(start, end);
    log().debug(QStringLiteral("idxRange = ") + job->window.text());
    const bool name_only = needed(chk_compBaseNameOnly, "chk_compBaseNameOnly")->isChecked();

    // Created before the base file is read, so the read runs with the button off and the wait
    // cursor shown.
    SieveJobStart screen(needed(btn_compCSV, "btn_compCSV"));
    try {
        // Only the columns the charts read: another column (a note, a time)
        // is no reason to refuse the base.
        job->base = zazarude::radarIO::read_kq73z_csv_2APN(base_fp, compare_columns());
    } catch (const std::exception& e) {
        // Shown under the wait cursor; leaving this scope then restores button and cursor.
        dodaz::seams::message(ui, QMessageBox::Critical, QStringLiteral("Read Error"),
                              QStringLiteral("Failed to read base file: ") + QString::fromUtf8(e.what()),
                              QMessageBox::Ok, QMessageBox::NoButton, Qt::PlainText);
        return;
    }
    // The steps get a const view, so none of them can change the shared base table or window.
    std::shared_ptr<const CompareJobValues> shared = job;
    const QStringList aps{QStringLiteral("ap0"), QStringLiteral("ap1")};
    QList<Step> steps;
    // Two base-chart steps come first; each other file then adds four steps, angle and XZ for each
    // AP. With the base and two more files that makes 2 + 2 × 4 = 10 steps.
    for (const QString& ap : aps)
        steps << Step(make_base_step(shared, ap), QStringLiteral("plot base file ") + ap);
    for (qsizetype i = 0; i < inputs->file_paths.size(); ++i) {
        const QString fp = inputs->file_paths[i], fn = inputs->base_names[i];
        // The base file itself, when it is in the folder, is compared with nothing, since it
        // matches on name alone.
        if (fn == shared->base_name)
            continue;
        // With name-only checked, only files whose name matches the base name per
        // is_matching_fileName with "_asmt" are compared.
        if (name_only && !zazarude::fileMg::is_matching_fileName(fn, shared->base_name, QStringLiteral("_asmt")))
            continue;
        for (const QString& ap : aps) {
            auto [_do_angle, _do_xz] = make_compare_steps(shared, fp, fn, ap);
            steps << Step(std::move(_do_angle), QStringLiteral("Angle compare ") + fn + QStringLiteral(" ") + ap);
            steps << Step(std::move(_do_xz), QStringLiteral("Clst XZ compare ") + fn + QStringLiteral(" ") + ap);
        }
    }
    _start_job(screen, std::move(steps), btn_compCSV, &Sieve_TrackSheet::_on_comp_ready,
               QStringLiteral("Compare: All done."), _comp_job, _comp_worker, _comp_thread);
}

void Sieve_TrackSheet::_on_comp_ready(const StepResult& res) {
    dodaz::guarded("Sieve_TrackSheet._on_comp_ready", [&] {
        // A step with no output gives an empty path, so nothing opens; the viewer opens only while
        // the show box is checked.
        const QString png = res.outputs.value(0).toString();
        if (!png.isEmpty() && needed(chk_compPlotShow, "chk_compPlotShow")->isChecked())
            dodaz::seams::open_in_viewer(png);
    });
}
