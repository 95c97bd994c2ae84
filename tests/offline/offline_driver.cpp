// The launcher as the operator meets it while an offline job runs: built
// like the launcher, it starts one kind of job on the files in the folder
// it is given, waits until that job is really running, and then closes the
// main window. It prints "closed while running" when the job was still
// running at the close, so the test knows the close did hit the job.
//   offline_driver <job> <folder>
// The folder holds the job's inputs (see the test); it is also the working
// folder.
#include "analyzers/spectraLab.h"
#include "app/consoleHub.h"
#include "libs/dodaz/AppCore.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <exception>
#include <functional>
#include <map>

namespace {

// Starts a job; returns what tells whether it still runs.
using Starter = std::function<std::function<bool()>(ConsoleHub*, const QDir&)>;

std::function<bool()> start_fft_play(ConsoleHub* hub, const QDir& dir) {
    hub->btn_spectraLab->click();
    auto* lab = hub->core()->get_dialog_as<SpectraLab>(QStringLiteral("SpectraLab"));
    if (!lab)
        return nullptr;
    lab->lineE_path->setText(dir.filePath(QStringLiteral("in/capture.dat")));
    lab->chk_frameByFrame->setChecked(false);
    lab->lineE_nextFrameIdx->setText(QStringLiteral("0"));
    lab->btn_run->click();
    return [lab] { return lab->play_timer->isActive() && lab->current_frame_idx >= 2; };
}

const std::map<QString, Starter>& starters() {
    static const std::map<QString, Starter> all{
        {QStringLiteral("fft_play"), start_fft_play},
    };
    return all;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 3 || !starters().count(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "usage: offline_driver <job> <folder>\n");
        return 2;
    }
    const QString job = QString::fromLocal8Bit(argv[1]);
    const QDir dir(QString::fromLocal8Bit(argv[2]));
    QDir::setCurrent(dir.path());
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
        running = starters().at(job)(hub, dir);
        since.start();
        poll.start();
    });
    const int rc = app.exec();
    delete hub;
    return rc;
}
