// FIFO throughput: reading a capture file (MB/s) and the live path, line by
// line through the parser, the frame assembler and the frame spectra (frames/s).
//   bench_fifo [capture MB, default 200] [live frames, default 50000]
#include "libs/zazarude/parseTools.h"
#include "libs/zazarude/radarIO.h"
#include "libs/zazarude/radarSP.h"
#include "tests/support/fifo_capture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

using namespace zazarude;

namespace {

constexpr int kBins = 64; // 2 chirps x 2 antennas x 64 bins = 256 words a frame

// Every chirp and antenna gets a strong bin at k=16, for example (301, 400) for chirp 1 and
// antenna 0. The other bins are small: real parts from -3 to 3 and imaginary parts from -2 to 2. i
// shifts the real part so that neighbouring frames differ.
std::vector<std::uint32_t> frame_words(int i) {
    return testsupport::fifo_spectrum_words(2, 2, kBins, [i](int c, int a, int k) {
        return k == 16 ? std::complex<int>(300 + c, 400 + a) : std::complex<int>((i + k) % 7 - 3, (k * 3) % 5 - 2);
    });
}

// On Linux getrusage reports ru_maxrss in kilobytes.
long peak_rss_kb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

} // namespace

int main(int argc, char** argv) {
    const long capture_mb = argc > 1 ? std::atol(argv[1]) : 200;
    const int live_frames = argc > 2 ? std::atoi(argv[2]) : 50000;
    QTemporaryDir dir;
    const QString path = dir.filePath("bench.fifo");

    // One frame's text, repeated with its number changed.
    QByteArray capture;
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        std::uint32_t n = 0;
        // Writes 256-frame chunks until the file reaches capture_mb million bytes, so it can
        // overshoot by up to one chunk. Frame numbers keep counting, while the word pattern
        // repeats every 97 frames.
        while (f.size() < capture_mb * 1000 * 1000) {
            QByteArray chunk;
            for (int i = 0; i < 256; ++i, ++n) {
                testsupport::FifoFrame fr{n, frame_words(int(n % 97)), testsupport::FifoFault::None};
                for (const auto& l : testsupport::fifo_frame_lines(fr))
                    chunk += l.toLatin1() + '\n';
            }
            f.write(chunk);
        }
    }
    const double bytes = double(QFileInfo(path).size());
    std::printf("capture: %.1f MB, 256-word frames\n", bytes / 1e6);
    // Three reads of the same file. If a read returns nothing, the line shows 0 frames and bad -1.
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer t;
        t.start();
        const auto r = radarIO::read_and_validate_FIFO(path);
        const double s = double(t.nsecsElapsed()) / 1e9;
        std::printf("read_and_validate_FIFO run %d: %.3f s, %.0f MB/s, %zu frames (%.0f frames/s), bad %lld\n", run, s,
                    bytes / 1e6 / s, r ? r->valid_data.frame_count() : 0,
                    r ? double(r->valid_data.frame_count()) / s : 0.0, r ? (long long)r->bad_frames_count : -1);
    }

    // Live path: received lines in memory, as the serial worker hands them over.
    QStringList lines;
    for (int i = 0; i < 97; ++i)
        lines << testsupport::fifo_frame_lines({std::uint32_t(i), frame_words(i), testsupport::FifoFault::None});
    // Every frame has the same shape, so the lines divide evenly among the 97 frames.
    const int per_frame = int(lines.size() / 97);
    // Pass 0 only parses and assembles the frames and splits the spectra. Pass 1 adds the SNR of
    // two rows a frame.
    for (int with_analysis = 0; with_analysis < 2; ++with_analysis) {
        radarIO::FifoStreamParser p;
        double checksum = 0;
        QElapsedTimer t;
        t.start();
        int done = 0;
        // done is checked only after a whole 97-frame round. For 50,000 frames that is 516 rounds,
        // or 50,052 frames.
        while (done < live_frames) {
            for (const auto& l : lines) {
                const auto parsed = parseTools::parseLine_fifoData(l);
                // A frame is counted only when process_fifo_line returns true; unparsed lines and
                // lines inside a frame are passed over.
                if (!parsed || !p.process_fifo_line(*parsed))
                    continue;
                ++done;
                const auto& d = p.get_dict();
                // Splits the newest frame, index frame_count() - 1, with 2 and 2 matching the two
                // chirps and two antennas the frames were built with.
                const auto spectra = radarSP::fftData_parser(d, qint64(d.frame_count() - 1), 2, 2);
                if (with_analysis) {
                    for (const char* key : {"chirp1_ant1", "chirp1_ant2"}) {
                        const auto& row = spectra.at(QString::fromLatin1(key))[0];
                        std::vector<double> mags(row.size());
                        // Each magnitude is the absolute value of the complex bin.
                        for (size_t k = 0; k < row.size(); ++k)
                            mags[k] = std::abs(row[k]);
                        checksum += radarSP::calculate_snr(mags, 2, 1).snr;
                    }
                } else {
                    // The spectra count is consumed so that the pass without SNR still uses its
                    // result.
                    checksum += spectra.size();
                }
            }
        }
        const double s = double(t.nsecsElapsed()) / 1e9;
        std::printf("live %s: %d frames (%d lines each) in %.3f s = %.0f frames/s, %.0f lines/s (checksum %.1f)\n",
                    with_analysis ? "parse+assemble+fftData_parser+2x SNR" : "parse+assemble+fftData_parser", done,
                    per_frame, s, done / s, done * per_frame / s, checksum);
        // Counts the frames the parser holds with non-empty data, against all the frames it holds.
        std::printf("  frames kept with data: %zu of %zu\n",
                    size_t(std::count_if(p.get_dict().frameData.begin(), p.get_dict().frameData.end(),
                                         [](const auto& v) { return !v.empty(); })),
                    p.get_dict().frame_count());
    }
    std::printf("peak RSS: %ld kB\n", peak_rss_kb());
    return 0;
}
