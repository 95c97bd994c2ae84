// A folder of 10,000 FIFO recordings through the whole SNR analyzer on the
// hub's form: one step per recording in the job's thread, the result of each
// back in the GUI thread, the three summary charts at the end. Prints the
// time to the end of the job, recordings per second and the peak memory
// (VmHWM) before and after; the figure to watch is how the peak grows with
// the number of recordings.
//   bench_snr_folder [recordings, default 10000] [frames each, default 100]
// The recordings are hard links to one capture under 10,000 names (one angle
// each), so the folder costs one file's disk space and the page cache serves
// the reads, as for a folder read a second time.
// Run with stderr sent to /dev/null: every recording logs its result line.
#include "analyzers/sieve_noiseGain.h"
#include "bench/peak_memory.h"
#include "libs/dodaz/seams.h"
#include "libs/dodaz/ui_tools.h"
#include "tests/support/fifo_capture.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

std::vector<testsupport::FifoFrame> frames(int count) {
    std::vector<testsupport::FifoFrame> out;
    for (int f = 0; f < count; ++f)
        out.push_back({std::uint32_t(f),
                       testsupport::fifo_spectrum_words(2, 2, 64,
                                                        [f](int c, int a, int k) {
                                                            return k == 10
                                                                       ? std::complex<int>(1000 + f % 50, c * a)
                                                                       : std::complex<int>((f + k) % 7 - 3, k % 5 - 2);
                                                        }),
                       testsupport::FifoFault::None});
    return out;
}

// "<angle>_Bench_<n>.fifo" with a distinct angle each ("m" for negative).
QString name_of(int i) {
    const int angle = i - 5000;
    return (angle < 0 ? QStringLiteral("m%1").arg(-angle) : QString::number(angle)) + QStringLiteral("_Bench_1.fifo");
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("HALVIX_UI_DIR"))
        qputenv("HALVIX_UI_DIR", (QCoreApplication::applicationDirPath() + QStringLiteral("/ui")).toUtf8());
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int per = argc > 2 ? std::atoi(argv[2]) : 100;
    QTemporaryDir tmp;
    const QDir dir(tmp.path());
    const QString first = dir.filePath(QStringLiteral("capture.bin"));
    if (!testsupport::write_fifo_capture(first, testsupport::fifo_capture_lines(frames(per), 16, false)))
        return 1;
    QDir().mkpath(dir.filePath(QStringLiteral("rec")));
    for (int i = 0; i < count; ++i)
        if (::link(first.toLocal8Bit().constData(),
                   dir.filePath(QStringLiteral("rec/") + name_of(i)).toLocal8Bit().constData()) != 0)
            return 1;
    const double mb = double(QFileInfo(first).size()) / (1 << 20);

    dodaz::seams::handlers().message = [](const dodaz::seams::MessageRequest& r) {
        std::printf("box: %s: %s\n", qPrintable(r.title), qPrintable(r.text));
        return QMessageBox::Ok;
    };
    dodaz::seams::handlers().open_in_viewer = [](const QString&) { return true; };
    std::unique_ptr<QWidget> form(dodaz::ui_tools::load_form(QStringLiteral("ui/sieve.ui")));
    QObject hub;
    auto* snr = new Sieve_NoiseGain(form.get(), &hub);
    snr->lineE_snrPath->setText(dir.filePath(QStringLiteral("rec")));
    snr->lineE_chirpNum->setText(QStringLiteral("2"));
    snr->lineE_antNum->setText(QStringLiteral("2"));
    snr->lineE_removeDC->setText(QStringLiteral("0"));
    snr->lineE_guardCells->setText(QStringLiteral("0"));
    snr->lineE_startOffset->setText(QString());
    snr->lineE_startIdx->setText(QStringLiteral("0"));
    snr->lineE_endIdx->setText(QStringLiteral("64"));
    snr->chk_showPlot->setChecked(false);

    const long rss_before = benchmem::rss_kib(), peak_before = benchmem::peak_kib();
    QElapsedTimer t;
    t.start();
    snr->btn_start->click();
    while (!snr->btn_start->isEnabled() || snr->_snr_thread) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    const double s = double(t.nsecsElapsed()) / 1e9;
    const int charts =
        QDir(dir.filePath(QStringLiteral("rec/snr_rxPower"))).entryList({QStringLiteral("*.png")}).size();
    std::printf("%d recordings x %d frames (%.2f MiB each), %lld summaries, %d charts\n", count, per, mb,
                static_cast<long long>(snr->_agg_data.size()), charts);
    std::printf("job: %.1f s, %.0f recordings/s (%.0f MiB/s)\n", s, count / s, count * mb / s);
    std::printf("memory: RSS %ld KiB before, peak %ld KiB before, peak %ld KiB after (%ld KiB growth)\n", rss_before,
                peak_before, benchmem::peak_kib(), benchmem::peak_kib() - peak_before);
    return snr->_agg_data.size() == count && charts == 3 ? 0 : 1;
}
