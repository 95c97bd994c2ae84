// SNR analyzer throughput: the per-recording step over 100 captures of 1,000
// frames (2 chirps x 2 antennas x 64 bins = 256 bins a frame), recordings per
// second, and the share of that time spent reading the captures.
//   bench_snr [captures, default 100] [frames, default 1000]
// The captures are one file and hard links to it, so the page cache serves
// every read, as it would for a folder read twice.
#include "analyzers/sieve_noiseGain_step.h"
#include "libs/zazarude/radarIO.h"
#include "tests/support/fifo_capture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int captures = argc > 1 ? std::atoi(argv[1]) : 100;
    const int frames = argc > 2 ? std::atoi(argv[2]) : 1000;
    QTemporaryDir dir;
    std::vector<testsupport::FifoFrame> fr;
    for (int f = 0; f < frames; ++f) {
        testsupport::FifoFrame x;
        x.number = std::uint32_t(f);
        x.words = testsupport::fifo_spectrum_words(2, 2, 64, [f](int c, int a, int k) {
            return k == 10 ? std::complex<int>(1000 + f % 50, c * a) : std::complex<int>((f + k) % 7 - 3, k % 5 - 2);
        });
        fr.push_back(std::move(x));
    }
    const QString first = dir.filePath("m90_Bench_0.fifo");
    if (!testsupport::write_fifo_capture(first, testsupport::fifo_capture_lines(fr, 16, false)))
        return 1;
    QStringList paths{first}, names{"m90_Bench_0"};
    for (int i = 1; i < captures; ++i) {
        const QString name =
            QStringLiteral("%1_Bench_%2").arg(i % 2 ? QString::number(i) : "m" + QString::number(i)).arg(i);
        const QString path = dir.filePath(name + ".fifo");
        if (::link(first.toLocal8Bit().constData(), path.toLocal8Bit().constData()) != 0)
            return 1;
        paths << path;
        names << name;
    }
    const double mb = QFile(first).size() / 1e6;
    SnrJobValues job;
    job.chirp_num = 2;
    job.ant_num = 2;
    // Warm the cache once.
    zazarude::radarIO::read_and_validate_FIFO(first);

    QElapsedTimer t;
    t.start();
    for (const QString& p : paths)
        if (!zazarude::radarIO::read_and_validate_FIFO(p))
            return 1;
    const double read_s = t.nsecsElapsed() / 1e9;
    t.restart();
    int done = 0;
    for (int i = 0; i < captures; ++i)
        done += snr_calc_file(paths[i], names[i], 0, 64, job).has_value();
    const double all_s = t.nsecsElapsed() / 1e9;
    std::printf("%d captures x %d frames (%.1f MB each), %d summaries\n", captures, frames, mb, done);
    std::printf("steps: %.2f s, %.1f recordings/s (%.0f MB/s)\n", all_s, captures / all_s, captures * mb / all_s);
    std::printf("reading alone: %.2f s, %.0f %% of the step time\n", read_s, 100 * read_s / all_s);
    return 0;
}
