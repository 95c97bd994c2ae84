// The RF test view under load.
//   live: FIFO frames per second through on_uart_line (parse, record with
//         fsync, assemble, spectra, SNR, labels, log lines), 256 bins per
//         spectrum, 2 chirps x 2 antennas;
//   tick: the cost of one 50 ms chart tick with every history at its bound
//         and the frame window at the bound.
//   replay: a recording of 10,000 such frames replayed: total time and the
//         longest gap between two passes of the event loop.
//   bench_wavebench [live frames, default 20000] [replay frames, default 10000]
// Run with stderr sent to /dev/null: the view logs three lines a frame.
#include "libs/zazarude/log_utils.h"
#include "tests/support/fifo_capture.h"
#include "views/waveBench.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <sys/resource.h>

namespace {

// Bins per spectrum; frames have 2 chirps × 2 antennas.
constexpr int kBins = 256;

QStringList frame_lines(std::uint32_t number) {
    // One peak at bin 64: magnitude 500 (300, 400) on antenna 1 and 250 elsewhere. Other bins
    // carry small values that shift with the frame number.
    const auto words = testsupport::fifo_spectrum_words(2, 2, kBins, [number](int, int a, int k) {
        if (k == kBins / 4)
            return a == 1 ? std::complex<int>(300, 400) : std::complex<int>(150, 200);
        return std::complex<int>(int((number + k) % 7) - 3, int(k % 5) - 2);
    });
    return testsupport::fifo_frame_lines({number, words, testsupport::FifoFault::None});
}

long peak_rss_kb() {
    rusage u{};
    // On Linux, ru_maxrss is in kilobytes; main divides by 1024 for MB.
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

void live(WaveBench& w, int frames) {
    // Sixteen distinct frames, renumbered as they go round.
    std::vector<QStringList> pool;
    for (std::uint32_t i = 0; i < 16; ++i)
        pool.push_back(frame_lines(i));
    // Recording is switched on before _on_start_clicked and outside the timed loop, so only the
    // per-line work is timed.
    w.chk_logRec->setChecked(true);
    w._on_start_clicked();
    qint64 lines = 0;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < frames; ++i) {
        // Frame i replays pool entry i % 16, so the numbers the view sees run 0..15 and start
        // over.
        const QStringList& f = pool[std::size_t(i) % pool.size()];
        for (const QString& l : f)
            w.on_uart_line(l);
        lines += f.size();
    }
    const double s = double(t.nsecsElapsed()) / 1e9;
    // The logger is closed before its file's size is read, giving the size on disk.
    w.det_logger->close();
    const qint64 recorded = QFileInfo(w.det_logger->current_path()).size();
    std::printf("live: %d frames (%lld lines) in %.3f s: %.0f frames/s, %.0f lines/s, %.1f us/line; recorded %.1f MB\n",
                frames, static_cast<long long>(lines), s, frames / s, double(lines) / s, s * 1e6 / double(lines),
                double(recorded) / 1e6);
}

void tick(WaveBench& w) {
    w.requireFrame = WaveBench::MAX_WINDOW;
    // Fills all eight histories to MAX_WINDOW points with x = 1..MAX_WINDOW and a 0..96 sawtooth
    // for y, so every tick works on full histories.
    for (auto* b : {&w.buffer_c1a1, &w.buffer_c1a2, &w.buffer_c1a1_peak_idx, &w.buffer_c1a2_peak_idx,
                    &w.buffer_c1a1_peak_value, &w.buffer_c1a2_peak_value, &w.buffer_c1a1_noise_value,
                    &w.buffer_c1a2_noise_value}) {
        (*b)->clear();
        for (std::int64_t i = 0; i < WaveBench::MAX_WINDOW; ++i)
            (*b)->add_point(double(i + 1), double(i % 97));
    }
    const int n = 40;
    QElapsedTimer t;
    // The first timing uses a window of 10 and the second the full window, isolating the cost of
    // the window size.
    w.requireFrame = 10;
    t.start();
    for (int i = 0; i < n; ++i)
        w._on_update_chart_tick();
    std::printf("tick: full histories, window 10: %.3f ms a tick\n", double(t.nsecsElapsed()) / 1e6 / n);
    w.requireFrame = WaveBench::MAX_WINDOW;
    t.restart();
    for (int i = 0; i < n; ++i)
        w._on_update_chart_tick();
    const double ms = double(t.nsecsElapsed()) / 1e6 / n;
    // The share is of the 50 ms tick; for example, 5 ms a tick prints 10%.
    std::printf("tick: 8 histories of %lld points, window %lld, 256-bin spectra: %.2f ms a tick (%.0f%% of 50 ms)\n",
                static_cast<long long>(WaveBench::MAX_WINDOW), static_cast<long long>(w.requireFrame), ms,
                ms / 50.0 * 100.0);
    w.show();
    QApplication::processEvents();
    t.restart();
    // The processEvents after each tick lets the shown window repaint inside the timing.
    for (int i = 0; i < 10; ++i) {
        w._on_update_chart_tick();
        QApplication::processEvents();
    }
    std::printf("tick + repaint of the shown window (offscreen): %.2f ms\n", double(t.nsecsElapsed()) / 1e6 / 10);
}

void replay(WaveBench& w, int frames) {
    const QString path = QDir::current().filePath(QStringLiteral("replay.fifo"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return;
        QByteArray chunk;
        for (int i = 0; i < frames; ++i) {
            for (const QString& l : frame_lines(std::uint32_t(i)))
                chunk += l.toLatin1() + '\n';
            // Writes in chunks of just over 1 MiB instead of one line at a time.
            if (chunk.size() > (1 << 20)) {
                f.write(chunk);
                chunk.clear();
            }
        }
        f.write(chunk);
    }
    w.requireFrame = 10;
    w.lineE_requireFrame->setText(QStringLiteral("10"));
    w.lineE_path->setText(path);
    QElapsedTimer t;
    // `first` stays -1 until the probe has fired once.
    qint64 last = 0, longest = 0, passes = 0, first = -1;
    QTimer probe;
    probe.setInterval(0);
    // A zero-interval timer fires only when the event loop runs. Gaps between its firings show how
    // long _on_processFile_clicked keeps events waiting; if the handler never runs the loop,
    // `passes` stays 0.
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = t.nsecsElapsed();
        if (first < 0)
            first = now; // the first pass, while the file is read or at frame 0
        else
            longest = std::max(longest, now - last);
        last = now;
        ++passes;
    });
    probe.start();
    t.start();
    w._on_processFile_clicked();
    const qint64 total = t.nsecsElapsed();
    probe.stop();
    std::printf("replay: %d frames (%.1f MB) in %.3f s (%.0f frames/s, validation included); %lld event passes, "
                "first pass after %.1f ms, longest gap after it %.2f ms; longest gap without events, from the "
                "click: %.1f ms\n",
                frames, double(QFileInfo(path).size()) / 1e6, double(total) / 1e9, frames / (double(total) / 1e9),
                static_cast<long long>(passes), double(first) / 1e6, double(longest) / 1e6,
                double(std::max(first, longest)) / 1e6);
}

} // namespace

int main(int argc, char** argv) {
    // Keeps a platform already set in the environment and uses offscreen otherwise.
    qputenv("QT_QPA_PLATFORM", qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("offscreen")).toUtf8());
    QApplication app(argc, argv);
    const int frames = argc > 1 ? std::atoi(argv[1]) : 20000;
    QTemporaryDir dir;
    // The temporary directory becomes the working directory, so config_halvix.json and replay.fifo
    // are created there and removed with it.
    QDir::setCurrent(dir.path());
    QFile cfg(QStringLiteral("config_halvix.json"));
    if (!cfg.open(QIODevice::WriteOnly))
        return 1;
    cfg.write(R"({"waveBench": {"cmd": "rftest ", "value": ""}})");
    cfg.close();
    if (qEnvironmentVariableIsEmpty("HALVIX_UI_DIR"))
        qputenv("HALVIX_UI_DIR", (QCoreApplication::applicationDirPath() + QStringLiteral("/ui")).toUtf8());

    WaveBench w;
    live(w, frames);
    tick(w);
    // Hiding the view and clearing its series keeps tick's filled histories and shown window out
    // of the replay.
    w.ui->hide();
    w.clear_series_buffer();
    replay(w, argc > 2 ? std::atoi(argv[2]) : 10000);
    std::printf("peak RSS: %ld MB\n", peak_rss_kb() / 1024);
    return 0;
}
