// The launcher as the operator meets it while an offline job runs: built
// like the launcher, it starts one kind of job on the files in the folder
// it is given, waits until that job is really running, and then closes the
// main window. It prints "closed while running" when the job was still
// running at the close, so the test knows the close did hit the job, and
// "box: <title>: <text>" for every message box (answered at once).
//   offline_driver <job> <folder> [port]
// The folder holds the job's inputs (see the test); it is also the working
// folder. The port is the module's, for jobs that need the link.
#include "analyzers/sieve.h"
#include "analyzers/sieve_noiseGain.h"
#include "tests/offline/snr_form.h"
#include "analyzers/sieve_relabel.h"
#include "analyzers/sieve_trackSheet.h"
#include "analyzers/spectraLab.h"
#include "app/consoleHub.h"
#include "firmware/flashLoader.h"
#include "libs/dodaz/AppCore.h"
#include "libs/dodaz/seams.h"
#include "libs/dodaz/ui_tools.h"
#include "tests/support/launched_hub.h"
#include "tests/support/time_scale.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <exception>
#include <functional>
#include <map>
#include <memory>

namespace {

struct Context {
    QDir dir;
    QString port;
};

// Starts a job; returns what tells whether it still runs.
using Starter = std::function<std::function<bool()>(ConsoleHub*, const Context&)>;

// Runs fn once pred holds, looking every 10 ms.
void when(QObject* ctx, std::function<bool()> pred, std::function<void()> fn) {
    auto* t = new QTimer(ctx);
    QObject::connect(t, &QTimer::timeout, ctx, [t, pred = std::move(pred), fn = std::move(fn)] {
        if (!pred())
            return;
        t->stop();
        t->deleteLater();
        fn();
    });
    t->start(10);
}

// The analyzer hub as the operator opens it, from the main window.
struct SieveWindow {
    QWidget* ui;
    Sieve_TrackSheet* sheet;
    Sieve_NoiseGain* snr;
    Sieve_Rename* rename;
    QPushButton* btn_rename;
    QCheckBox* chk_convert_first;
};

// Shared by the start step and its probe, which outlives it.
std::shared_ptr<SieveWindow> open_sieve(ConsoleHub* hub) {
    dodaz::seams::handlers().open_in_viewer = [](const QString&) { return true; };
    hub->btn_sieve->click();
    auto* s = hub->core()->get_dialog_as<Sieve>(QStringLiteral("Sieve"));
    if (!s)
        return nullptr;
    return std::make_shared<SieveWindow>(SieveWindow{s->ui, s->loc_manager, s->snr_manager, s->rn_manager,
                                                     s->btn_rnRename, s->chk_logToCSV_beforeRename});
}

// Running, with at least one step reported in the form's title.
bool stepping(QWidget* form, const QString& tag) {
    return form->windowTitle().startsWith(tag) && !form->windowTitle().endsWith(QStringLiteral("All done"));
}

std::function<bool()> start_log_to_csv(ConsoleHub* hub, const Context& ctx) {
    const auto w = open_sieve(hub);
    w->sheet->lineE_path->setText(ctx.dir.filePath(QStringLiteral("in/logs")));
    w->sheet->chk_parseASMT->setChecked(true);
    w->sheet->btn_logToCSV->click();
    return [w] { return w->sheet->logToCSV_running() && stepping(w->ui, QStringLiteral("Sieve \u2013 ")); };
}

std::function<bool()> start_compare(ConsoleHub* hub, const Context& ctx) {
    const auto w = open_sieve(hub);
    w->sheet->lineE_compPath->setText(ctx.dir.filePath(QStringLiteral("in/tables")));
    w->sheet->lineE_compBaseFile->setText(ctx.dir.filePath(QStringLiteral("in/tables/A.csv")));
    w->sheet->lineE_idxStart->setText(QStringLiteral("0"));
    w->sheet->lineE_idxEnd->setText(QStringLiteral("0"));
    w->sheet->chk_compPlotShow->setChecked(false);
    w->sheet->btn_compCSV->click();
    return [w] { return !w->sheet->btn_compCSV->isEnabled() && stepping(w->ui, QStringLiteral("Sieve \u2013 ")); };
}

std::function<bool()> start_snr(ConsoleHub* hub, const Context& ctx) {
    const auto w = open_sieve(hub);
    Sieve_NoiseGain* s = w->snr;
    offlinetest::start_snr_job(s, ctx.dir.filePath(QStringLiteral("in/rec")));
    return [w] { return !w->snr->btn_start->isEnabled() && stepping(w->ui, QStringLiteral("SNR Analyzer \u2013 ")); };
}

std::function<bool()> start_chart(ConsoleHub* hub, const Context& ctx) {
    const auto w = open_sieve(hub);
    Sieve_TrackSheet* t = w->sheet;
    t->lineE_chartPath->setText(ctx.dir.filePath(QStringLiteral("in/charts")));
    t->lineE_idxStart2->setText(QStringLiteral("0"));
    t->lineE_idxEnd2->setText(QStringLiteral("0"));
    for (QCheckBox* on : {t->chk_ap0, t->chk_ap1, t->chk_rangeBearing, t->chk_fov})
        on->setChecked(true);
    for (QCheckBox* off : {t->chk_appDet, t->chk_invX, t->chk_chartPlotShow})
        off->setChecked(false);
    t->btn_chartPlot->click();
    return [w] { return !w->sheet->btn_chartPlot->isEnabled() && stepping(w->ui, QStringLiteral("Sieve \u2013 ")); };
}

// The batch holds the GUI thread and lets events through after each move:
// the close arrives from inside it.
std::function<bool()> start_rename(ConsoleHub* hub, const Context& ctx) {
    const auto w = open_sieve(hub);
    Sieve_Rename* r = w->rename;
    r->lineE_rnPath->setText(ctx.dir.filePath(QStringLiteral("in/rec")));
    r->lineE_rnTargetFolder->setText(QStringLiteral("rn"));
    r->lineE_rnStartDeg->setText(QStringLiteral("0"));
    r->lineE_rnEndDeg->setText(QStringLiteral("1000"));
    r->lineE_rnInvDeg->setText(QStringLiteral("1"));
    r->btn_rnAutoGen->click();
    w->chk_convert_first->setChecked(false);
    QTimer::singleShot(0, r, [w] { w->btn_rename->click(); });
    return [r] { return r->busy(); };
}

// A rename that waits for the log-to-CSV job it started: the close meets
// the conversion with the rename still pending.
std::function<bool()> start_convert_then_rename(ConsoleHub* hub, const Context& ctx) {
    const auto w = open_sieve(hub);
    const QString rec = ctx.dir.filePath(QStringLiteral("in/rec"));
    w->sheet->lineE_path->setText(rec);
    w->sheet->chk_parseASMT->setChecked(false);
    w->rename->lineE_rnPath->setText(rec);
    w->rename->lineE_rnTargetFolder->setText(QStringLiteral("rn"));
    w->rename->lineE_rnStartDeg->setText(QStringLiteral("0"));
    w->rename->lineE_rnEndDeg->setText(QStringLiteral("100"));
    w->rename->lineE_rnInvDeg->setText(QStringLiteral("1"));
    w->rename->btn_rnAutoGen->click();
    w->chk_convert_first->setChecked(true);
    w->btn_rename->click();
    return [w] { return w->sheet->logToCSV_running() && stepping(w->ui, QStringLiteral("Sieve \u2013 ")); };
}

std::function<bool()> start_fft_play(ConsoleHub* hub, const Context& ctx) {
    hub->btn_spectraLab->click();
    auto* lab = hub->core()->get_dialog_as<SpectraLab>(QStringLiteral("SpectraLab"));
    if (!lab)
        return nullptr;
    lab->lineE_path->setText(ctx.dir.filePath(QStringLiteral("in/capture.dat")));
    lab->chk_frameByFrame->setChecked(false);
    lab->lineE_nextFrameIdx->setText(QStringLiteral("0"));
    lab->btn_run->click();
    return [lab] { return lab->play_timer->isActive() && lab->current_frame_idx >= 2; };
}

// The module put into its loader, the window opened on in/firmware.bin,
// and the update started once the loader has had time to come up.
std::function<bool()> start_firmware(ConsoleHub* hub, const Context& ctx) {
    const QString image = ctx.dir.filePath(QStringLiteral("in/firmware.bin"));
    dodaz::seams::handlers().open_file = [image](QWidget*, const QString&, const QString&, const QString&) {
        return image;
    };
    hub->comb_comPort->setEditText(ctx.port);
    hub->btn_connect->click();
    when(
        hub, [hub] { return hub->core()->link_up(); },
        [hub] {
            hub->send_cmd(QStringLiteral("fwupd\r"), QString());
            auto* w = hub->core()->open_dialog<FlashLoader>(QStringLiteral("FlashLoader"), false, true);
            QTimer::singleShot(1000, hub, [w] {
                w->btn_browse->click();
                w->lineE_startAddr->setText(QStringLiteral("0x08000000"));
                w->btn_update->click();
            });
        });
    return [hub] {
        auto* w = hub->core()->get_dialog_as<FlashLoader>(QStringLiteral("FlashLoader"));
        return w && w->job_running() && w->progress_update->value() >= 20;
    };
}

const std::map<QString, Starter>& starters() {
    static const std::map<QString, Starter> all{
        {QStringLiteral("fft_play"), start_fft_play},
        {QStringLiteral("firmware"), start_firmware},
        {QStringLiteral("log_to_csv"), start_log_to_csv},
        {QStringLiteral("compare"), start_compare},
        {QStringLiteral("snr"), start_snr},
        {QStringLiteral("chart"), start_chart},
        {QStringLiteral("rename"), start_rename},
        {QStringLiteral("convert_then_rename"), start_convert_then_rename},
    };
    return all;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 3 || argc > 4 || !starters().count(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "usage: offline_driver <job> <folder> [port]\n");
        return 2;
    }
    const QString job = QString::fromLocal8Bit(argv[1]);
    const Context ctx{QDir(QString::fromLocal8Bit(argv[2])), argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString()};
    QDir::setCurrent(ctx.dir.path());
    dodaz::seams::handlers().message = [](const dodaz::seams::MessageRequest& r) {
        std::printf("box: %s: %s\n", qPrintable(r.title), qPrintable(r.text));
        std::fflush(stdout);
        return QMessageBox::Ok;
    };
    ConsoleHub* hub = testsupport::launch_hub();
    if (!hub)
        return 1;

    std::function<bool()> running;
    QElapsedTimer since;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, hub, [&] {
        if (!(running && running()) && since.elapsed() < testsupport::scaled_ms(20000))
            return;
        poll.stop();
        const bool hit = running && running();
        std::printf("%s\n", hit ? "closed while running" : "closed after the job");
        std::fflush(stdout);
        hub->ui->close();
    });
    QTimer::singleShot(100, hub, [&] {
        running = starters().at(job)(hub, ctx);
        since.start();
        poll.start();
    });
    return testsupport::run_until_quit(app, hub);
}
