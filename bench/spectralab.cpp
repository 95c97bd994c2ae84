// The FFT file analyzer against its 100 ms play tick.
//   load: a capture of about 100 MB (frames of 2 chirps x 2 antennas x 256
//         bins) read by Run's load: time and peak memory;
//   draw: one frame of 2 x 2 x 65,536 bins drawn (parse, 12 spectra, 2 SNR
//         lines, both background differences, axes), median and worst of
//         several frames; then the same with the window shown and its
//         charts painted.
//   bench_spectralab [capture MB, default 100] [drawn frames, default 8]
// Run with stderr sent to /dev/null: the window logs its SNR lines there.
#include "analyzers/spectraLab.h"
#include "tests/support/fifo_capture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

namespace {

long peak_rss_kb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

std::vector<std::uint32_t> words(int bins, std::uint32_t seed) {
    return testsupport::fifo_spectrum_words(2, 2, bins, [bins, seed](int c, int a, int k) {
        if (k == bins / 8 + int(seed % 16))
            return std::complex<int>(3000 / a, 4000 / c);
        return std::complex<int>(int((seed + k) % 7) - 3, int(k % 5) - 2);
    });
}

// Writes frames until the file holds at least `bytes`; the frame count.
int write_capture(const QString& path, qint64 bytes, int bins) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return -1;
    int n = 0;
    while (f.size() < bytes) {
        const QStringList lines = testsupport::fifo_frame_lines(
            {std::uint32_t(n), words(bins, std::uint32_t(n)), testsupport::FifoFault::None});
        f.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toLatin1());
        ++n;
    }
    return n;
}

struct Stats {
    double median = 0, worst = 0;
};
Stats stats(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const qint64 mb = argc > 1 ? QByteArray(argv[1]).toLongLong() : 100;
    const int drawn = argc > 2 ? QByteArray(argv[2]).toInt() : 8;
    QTemporaryDir dir;

    // ---- load ----
    const QString big = dir.filePath(QStringLiteral("big.dat"));
    const int frames = write_capture(big, mb << 20, 256);
    const double size_mb = double(QFile(big).size()) / (1 << 20);
    const long rss_before = peak_rss_kb();
    {
        SpectraLab w;
        QElapsedTimer t;
        t.start();
        w._load_data(big);
        const double ms = double(t.nsecsElapsed()) / 1e6;
        std::printf("load: %.1f MB, %d frames written, %lld loaded in %.0f ms (%.1f ticks of %d ms); peak RSS %ld MB "
                    "(%ld MB before)\n",
                    size_mb, frames, static_cast<long long>(w.total_frames), ms, ms / SpectraLab::PLAY_INTERVAL_MS,
                    SpectraLab::PLAY_INTERVAL_MS, peak_rss_kb() / 1024, rss_before / 1024);
    }
    QFile::remove(big);

    // ---- draw ----
    const QString wide = dir.filePath(QStringLiteral("wide.dat"));
    QFile f(wide);
    if (!f.open(QIODevice::WriteOnly))
        return 1;
    for (int i = 0; i < drawn + 3; ++i)
        f.write((testsupport::fifo_frame_lines(
                     {std::uint32_t(i), words(65536, std::uint32_t(i)), testsupport::FifoFault::None})
                     .join(QLatin1Char('\n')) +
                 QLatin1Char('\n'))
                    .toLatin1());
    f.close();
    SpectraLab w;
    w._load_data(wide);
    w.chirpNum = 2;
    w.antNum = 2;
    w.snr_removeDC = 1;
    w.snr_guardCells = 2;
    for (bool shown : {false, true}) {
        if (shown) {
            w.ui->resize(1280, 700);
            w.ui->show();
            QApplication::processEvents();
        }
        std::vector<double> ms;
        for (int i = 3; i < drawn + 3; ++i) {
            QElapsedTimer t;
            t.start();
            w._process_and_draw_frame(i);
            if (shown)
                w.chart_hosts->currentWidget()->grab(); // paints the six charts of the open tab
            ms.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        const Stats s = stats(ms);
        std::printf("draw%s: one 2 x 2 x 65536-bin frame: median %.1f ms, worst %.1f ms over %d frames (tick %d ms)\n",
                    shown ? " + paint" : "", s.median, s.worst, drawn, SpectraLab::PLAY_INTERVAL_MS);
    }
    return 0;
}
