/*
 * Turns module data into analysis numbers: an x/z position becomes an angle, one FIFO frame's
 * words become per-chirp, per-antenna complex spectra, a magnitude list yields its peak and SNR, a
 * series gets a trailing mean, and a DETOUT flag series gives its first rising edge's range. The
 * functions share no state, and each QList overload only wraps the list's data in a span and calls
 * the span version.
 */
#include "libs/zazarude/radarSP.h"

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

namespace zazarude::radarSP {

namespace {
// One rounded constant, one multiplication: the same bits as math.degrees
// and numpy.degrees, so tables compare byte for byte with theirs.
constexpr double kDegreesPerRadian = 180.0 / std::numbers::pi;
} // namespace

// The angle is 0 for x = 0 and z > 0. For example, x = 1 and z = 1 give atan2 = pi/4, which
// becomes 45 degrees.
double convert_xz2Angle(double x, double z) {
    return std::atan2(x, z) * kDegreesPerRadian;
}

// ---- spectra, SNR and averages ----

FrameSpectra fftData_parser(const radarIO::FifoDict& fifo, std::int64_t frame, std::int64_t chirps,
                            std::int64_t antennas) {
    if (chirps < 1 || antennas < 1)
        throw std::invalid_argument("fftData_parser: chirp count " + std::to_string(chirps) + " and antenna count " +
                                    std::to_string(antennas) + " must be at least 1");
    // Each of the three lists is checked on its own, so a FifoDict whose lists differ in length
    // throws here instead of being read past its end.
    if (frame < 0 || std::uint64_t(frame) >= fifo.number.size() || std::uint64_t(frame) >= fifo.ReadDataSize.size() ||
        std::uint64_t(frame) >= fifo.frameData.size())
        throw std::out_of_range("fftData_parser: frame " + std::to_string(frame) + " outside the " +
                                std::to_string(fifo.number.size()) + " frames");
    const std::uint64_t size = fifo.ReadDataSize[std::size_t(frame)];
    // Compared one at a time first, so the product cannot overflow.
    if (std::uint64_t(chirps) > size || std::uint64_t(antennas) > size ||
        std::uint64_t(chirps) * std::uint64_t(antennas) > size)
        throw std::invalid_argument("fftData_parser: " + std::to_string(chirps) + " chirps x " +
                                    std::to_string(antennas) + " antennas exceed the frame's " +
                                    std::to_string(size) + " words");
    const auto& words = fifo.frameData[std::size_t(frame)];
    if (words.empty())
        throw std::out_of_range("fftData_parser: the data of frame " + std::to_string(frame) + " was released");
    const std::size_t spectra = std::size_t(chirps) * std::size_t(antennas);
    // The bin count rounds down. A size of 1000 with 2 chirps x 2 antennas gives 4 spectra of 250
    // bins, and a size of 1001 also gives 250, leaving the last word unread.
    const std::size_t bins = std::size_t(size) / spectra;
    // This checks the words actually held against the words that will be read, since a frame's
    // data may be shorter than its recorded size.
    if (words.size() < spectra * bins)
        throw std::out_of_range("fftData_parser: frame " + std::to_string(frame) + " holds " +
                                std::to_string(words.size()) + " words of " + std::to_string(size));
    FrameSpectra out;
    const std::uint32_t* w = words.data();
    // The pointer w advances through all three loops, so spectra are laid out chirp by chirp,
    // antennas inside. Chirp 1, antenna 2 starts at word `bins`.
    for (std::int64_t c = 1; c <= chirps; ++c) {
        for (std::int64_t a = 1; a <= antennas; ++a) {
            ComplexRow row(bins);
            for (std::size_t k = 0; k < bins; ++k, ++w)
                row[k] = {double(std::int16_t(std::uint16_t(*w >> 16))), double(std::int16_t(std::uint16_t(*w)))};
            ComplexArray2D arr;
            arr.push_back(std::move(row));
            out.emplace(QStringLiteral("chirp%1_ant%2").arg(c).arg(a), std::move(arr));
        }
    }
    return out;
}

SnrResult calculate_snr(std::span<const double> mags, std::int64_t guard_cells, std::int64_t remove_dc,
                        bool dc_at_end) {
    const std::size_t n = mags.size();
    // Both counts are clipped to n, so that peak_idx + guard + 1 below cannot overflow.
    const std::size_t dc = remove_dc > 0 ? std::size_t(std::min<std::uint64_t>(std::uint64_t(remove_dc), n)) : 0;
    const std::size_t guard = guard_cells > 0 ? std::size_t(std::min<std::uint64_t>(std::uint64_t(guard_cells), n)) : 0;
    if (dc >= n)
        return {};
    // For example, with n = 8 and remove_dc = 2 the bins kept are [2, 8), or [0, 6) with
    // dc_at_end.
    const std::size_t lo = dc_at_end ? 0 : dc;
    const std::size_t hi = dc_at_end ? n - dc : n; // remaining bins: [lo, hi)

    std::size_t peak_idx = lo;
    bool found = false;
    for (std::size_t i = lo; i < hi; ++i) {
        if (std::isnan(mags[i]))
            continue;
        if (!found || mags[i] > mags[peak_idx]) {
            peak_idx = i;
            found = true;
        }
    }
    SnrResult r;
    r.peak = mags[peak_idx];
    r.peak_idx = std::int64_t(peak_idx);

    // The guard window may reach past [lo, hi), but the noise loop only visits kept bins. For
    // example, with the peak at 5, guard 1 and bins [2, 8), the noise is the mean of bins 2, 3 and
    // 7.
    const std::size_t g_lo = peak_idx > guard ? peak_idx - guard : 0;
    const std::size_t g_hi = std::min(n, peak_idx + guard + 1); // guarded: [g_lo, g_hi)
    double sum = 0.0;
    std::size_t count = 0;
    for (std::size_t i = lo; i < hi; ++i) {
        if (i >= g_lo && i < g_hi)
            continue;
        sum += mags[i];
        ++count;
    }
    r.noise = count ? sum / double(count) : 0.0;
    // For example, a peak of 10 over a noise of 1 gives 20 dB.
    if (r.peak > 0.0 && r.noise > 0.0)
        r.snr = 20.0 * std::log10(r.peak / r.noise);
    return r;
}

SnrResult calculate_snr(const QList<double>& mags, std::int64_t guard_cells, std::int64_t remove_dc,
                        bool dc_at_end) {
    return calculate_snr(std::span<const double>(mags.constData(), std::size_t(mags.size())), guard_cells, remove_dc,
                         dc_at_end);
}

double calculate_moving_average(std::span<const double> values, std::int64_t window) {
    if (values.empty() || window <= 0)
        return 0.0;
    // For example, with 5 values and a window of 3, the mean covers the last 3 values.
    const std::size_t take = std::min<std::uint64_t>(std::uint64_t(window), values.size());
    double sum = 0.0;
    for (std::size_t i = values.size() - take; i < values.size(); ++i)
        sum += values[i];
    return sum / double(take);
}

double calculate_moving_average(const QList<double>& values, std::int64_t window) {
    return calculate_moving_average(std::span<const double>(values.constData(), std::size_t(values.size())), window);
}

std::pair<double, double> searchDetoutRisingLevel(std::span<const double> ranges, std::span<const double> flags) {
    if (ranges.size() != flags.size())
        throw std::invalid_argument("searchDetoutRisingLevel: " + std::to_string(ranges.size()) + " ranges but " +
                                    std::to_string(flags.size()) + " flags");
    for (std::size_t i = 0; i < flags.size(); ++i) {
        // The flags must equal exactly 1.0 and 0.0. With flags 0, 1, 1 the edge is at index 1. An
        // edge whose range is not finite is passed over, and the search goes on to later edges.
        const bool rising = flags[i] == 1.0 && (i == 0 || flags[i - 1] == 0.0);
        if (rising && std::isfinite(ranges[i]))
            return {ranges[i], ranges[i]};
    }
    throw std::runtime_error("no rising edge");
}

} // namespace zazarude::radarSP
