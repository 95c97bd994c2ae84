// The launcher as the operator meets it while an offline job runs: built
// like the launcher, it starts one kind of job on the files in the folder
// it is given, waits until that job is really running, and then closes the
// main window. It prints "closed while running" when the job was still
// running at the close, so the test knows the close did hit the job, and
// "box: <title>: <text>" for every message box (answered at once).
//   offline_driver <job> <folder> [port]
// The folder holds the job's inputs (see the test); it is also the working
// folder. The port is the module's, for jobs that need the link.
#include "analyzers/spectraLab.h"
#include "app/consoleHub.h"
#include "firmware/flashLoader.h"
#include "libs/dodaz/AppCore.h"
#include "libs/dodaz/seams.h"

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
    ConsoleHub* hub = nullptr;
    try {
        hub = new ConsoleHub();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "halvix: %s\n", e.what());
        return 1;
    }
    hub->ui->show();

    std::function<bool()> running;
    QElapsedTimer since;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, hub, [&] {
        if (!(running && running()) && since.elapsed() < 20000)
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
    const int rc = app.exec();
    delete hub;
    return rc;
}
