#pragma once
// Signal processing on the module's numbers.
#include "libs/zazarude/radarIO.h"

#include <QList>
#include <QString>
#include <complex>
#include <cstdint>
#include <map>
#include <span>
#include <utility>
#include <vector>

namespace zazarude::radarSP {

// atan2(x, z) in degrees: 0 straight ahead, positive towards +x.
double convert_xz2Angle(double x, double z);

// ---- spectra, SNR and averages ----

// A 2-D complex array; row 0 holds one chirp's and antenna's FFT bins.
using ComplexRow = std::vector<std::complex<double>>;
using ComplexArray2D = std::vector<ComplexRow>;
// "chirp<c>_ant<a>" (both from 1) -> that spectrum.
using FrameSpectra = std::map<QString, ComplexArray2D>;

// The spectra of frame `frame` (from 0) of `fifo`, for `chirps` chirps of
// `antennas` antennas each. Word ((c-1)*A + (a-1))*N + k is bin k of chirp c,
// antenna a, with N = size / (C*A): the real part in its high 16 bits, the
// imaginary part in its low 16 bits, both signed. Words beyond C*A*N are
// ignored. Throws std::invalid_argument when a count is below 1 or their
// product exceeds the frame's size, std::out_of_range when the frame is not
// in `fifo` or its words were released (or run short of the size).
FrameSpectra fftData_parser(const radarIO::FifoDict& fifo, std::int64_t frame, std::int64_t chirps,
                            std::int64_t antennas);

struct SnrResult {
    double snr = 0.0;   // dB
    double peak = 0.0;  // largest remaining magnitude
    double noise = 0.0; // mean of the bins outside peak +- guard cells
    std::int64_t peak_idx = 0; // position in the magnitudes given
};

// Negative remove_dc or guard_cells count as 0. remove_dc bins are dropped at
// the start (at the end with dc_at_end); with none left all four values are
// 0. The peak is the largest remaining bin (lowest index on ties; a NaN bin
// is never the peak). The noise is the mean of the remaining bins outside
// peak +- guard_cells, 0 when there are none. SNR = 20*log10(peak/noise) when
// both are above 0, else 0.
SnrResult calculate_snr(std::span<const double> mags, std::int64_t guard_cells = 0, std::int64_t remove_dc = 0,
                        bool dc_at_end = false);
SnrResult calculate_snr(const QList<double>& mags, std::int64_t guard_cells = 0, std::int64_t remove_dc = 0,
                        bool dc_at_end = false);

// Mean of the last `window` values (all of them when fewer); 0.0 for no
// values or a window <= 0.
double calculate_moving_average(std::span<const double> values, std::int64_t window);
double calculate_moving_average(const QList<double>& values, std::int64_t window);

// Pairs ranges and flags by position (std::invalid_argument when their
// lengths differ). The first frame whose flag is 1 and whose predecessor's is
// 0 (or frame 0 with flag 1) and whose range is finite gives (range, range);
// with none, std::runtime_error("no rising edge").
std::pair<double, double> searchDetoutRisingLevel(std::span<const double> ranges, std::span<const double> flags);

} // namespace zazarude::radarSP
