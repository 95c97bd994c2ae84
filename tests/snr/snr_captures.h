#pragma once
// FIFO captures with a known spectrum for the SNR analyzer's tests: every
// bin (1, 0) but one peak bin, on every chirp and antenna.
#include "tests/support/fifo_capture.h"

#include <QDir>
#include <QString>
#include <vector>

namespace snrtest {

constexpr int kBins = 64;
constexpr int kPeakBin = 10;

// `frames` frames of 2 chirps x 2 antennas x kBins bins; frame f's peak is
// peak * (f + 1) when `growing`, else peak in every frame.
inline std::vector<testsupport::FifoFrame> peak_frames(int frames, int peak = 100, bool growing = false) {
    std::vector<testsupport::FifoFrame> out;
    for (int f = 0; f < frames; ++f) {
        const int p = growing ? peak * (f + 1) : peak;
        testsupport::FifoFrame fr;
        fr.number = std::uint32_t(0x100 + 7 * f); // numbers with gaps
        fr.words = testsupport::fifo_spectrum_words(2, 2, kBins, [p](int, int, int k) {
            return k == kPeakBin ? std::complex<int>(p, 0) : std::complex<int>(1, 0);
        });
        out.push_back(fr);
    }
    return out;
}

// Writes the capture `name` into dir; its path.
inline QString write_capture(const QDir& dir, const QString& name, const std::vector<testsupport::FifoFrame>& frames) {
    const QString path = dir.filePath(name);
    testsupport::write_fifo_capture(path, testsupport::fifo_capture_lines(frames));
    return path;
}

} // namespace snrtest
