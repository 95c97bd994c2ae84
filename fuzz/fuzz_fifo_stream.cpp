// The live FIFO assembler fed a run of lines, then the spectra and SNR of
// its newest frame. The first two bytes choose the chirp and antenna counts
// (0 to 3, so refusals are reached too), the guard cells and the DC bins; the
// rest is lines split at LF.
//
// Properties: no crash; the assembler reports a completion exactly when the
// plain model completes a frame; it keeps every frame's number and size, the
// words of only the newest frames, and counts the bad frames the model
// counts; fftData_parser refuses exactly the counts it must and otherwise
// decodes each bin from its word; calculate_snr picks a true peak among the
// remaining bins.
#include "fuzz/fifo_model.h"
#include "fuzz/fuzz_check.h"
#include "libs/zazarude/radarSP.h"

#include <cmath>
#include <complex>
#include <stdexcept>

using namespace zazarude;

namespace {

double bin_re(std::uint32_t w) { return double(std::int16_t(std::uint16_t(w >> 16))); }
double bin_im(std::uint32_t w) { return double(std::int16_t(std::uint16_t(w))); }

void check_dict(const radarIO::FifoStreamParser& p, const fuzzsupport::FifoModel& m) {
    const radarIO::FifoDict& d = p.get_dict();
    FUZZ_CHECK(d.number == m.numbers);
    FUZZ_CHECK(d.ReadDataSize == m.sizes);
    FUZZ_CHECK(d.frameData.size() == m.data.size());
    const std::size_t n = d.frameData.size();
    const std::size_t kept = radarIO::FifoStreamParser::kKeptFrames;
    for (std::size_t i = 0; i < n; ++i) {
        if (i + kept < n)
            FUZZ_CHECK(d.frameData[i].empty());
        else
            FUZZ_CHECK(d.frameData[i] == m.data[i]);
    }
    FUZZ_CHECK(p.bad_frames() == std::int64_t(m.bad_numbers.size()));
}

template <class Ex, class Fn> bool throws(Fn&& fn) {
    try {
        fn();
    } catch (const Ex&) {
        return true;
    }
    return false;
}

void check_snr(const std::vector<double>& mags, std::int64_t guard, std::int64_t dc, bool at_end) {
    const radarSP::SnrResult r = radarSP::calculate_snr(std::span<const double>(mags), guard, dc, at_end);
    const std::size_t n = mags.size();
    const std::size_t drop = dc > 0 ? std::min<std::size_t>(std::size_t(dc), n) : 0;
    if (drop >= n) {
        FUZZ_CHECK(r.snr == 0 && r.peak == 0 && r.noise == 0 && r.peak_idx == 0);
        return;
    }
    const std::size_t lo = at_end ? 0 : drop, hi = at_end ? n - drop : n;
    FUZZ_CHECK(r.peak_idx >= std::int64_t(lo) && r.peak_idx < std::int64_t(hi));
    FUZZ_CHECK(r.peak == mags[std::size_t(r.peak_idx)]);
    for (std::size_t i = lo; i < hi; ++i) {
        FUZZ_CHECK(mags[i] <= r.peak);
        if (mags[i] == r.peak)
            FUZZ_CHECK(std::int64_t(i) >= r.peak_idx);
    }
    FUZZ_CHECK(r.noise >= 0 && r.noise <= r.peak && std::isfinite(r.snr) && r.snr >= 0);
}

void check_spectra(const radarIO::FifoDict& d, std::int64_t chirps, std::int64_t antennas, std::int64_t guard,
                   std::int64_t dc, bool at_end) {
    const std::int64_t count = std::int64_t(d.frame_count());
    FUZZ_CHECK(throws<std::out_of_range>([&] { radarSP::fftData_parser(d, count, 1, 1); }));
    FUZZ_CHECK(throws<std::out_of_range>([&] { radarSP::fftData_parser(d, -1, 1, 1); }));
    if (count == 0)
        return;
    const std::int64_t released = count - std::int64_t(radarIO::FifoStreamParser::kKeptFrames) - 1;
    if (released >= 0)
        FUZZ_CHECK(throws<std::out_of_range>([&] { radarSP::fftData_parser(d, released, 1, 1); }));

    const std::size_t newest = std::size_t(count - 1);
    const std::uint64_t size = d.ReadDataSize[newest];
    const bool refused = chirps < 1 || antennas < 1 || std::uint64_t(chirps * antennas) > size;
    radarSP::FrameSpectra spectra;
    const bool threw =
        throws<std::invalid_argument>([&] { spectra = radarSP::fftData_parser(d, count - 1, chirps, antennas); });
    FUZZ_CHECK(threw == refused);
    if (refused)
        return;
    const auto& words = d.frameData[newest];
    const std::size_t bins = std::size_t(size) / std::size_t(chirps * antennas);
    FUZZ_CHECK(spectra.size() == std::size_t(chirps * antennas));
    for (std::int64_t c = 1; c <= chirps; ++c)
        for (std::int64_t a = 1; a <= antennas; ++a) {
            const auto it = spectra.find(QStringLiteral("chirp%1_ant%2").arg(c).arg(a));
            FUZZ_CHECK(it != spectra.end() && it->second.size() == 1 && it->second[0].size() == bins);
            const std::size_t base = std::size_t((c - 1) * antennas + (a - 1)) * bins;
            for (std::size_t k = 0; k < bins; ++k) {
                const auto v = it->second[0][k];
                FUZZ_CHECK(v.real() == bin_re(words[base + k]) && v.imag() == bin_im(words[base + k]));
            }
        }
    std::vector<double> mags;
    for (const auto& v : spectra.begin()->second[0])
        mags.push_back(std::abs(v));
    check_snr(mags, guard, dc, at_end);
    const double avg = radarSP::calculate_moving_average(std::span<const double>(mags), guard - 1);
    FUZZ_CHECK(std::isfinite(avg) && avg >= 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    const std::int64_t chirps = data[0] & 3, antennas = (data[0] >> 2) & 3, guard = (data[0] >> 4) & 7;
    const std::int64_t dc = std::int64_t(data[1] & 7) - 1;
    const bool at_end = data[1] & 8;

    radarIO::FifoStreamParser parser;
    fuzzsupport::FifoModel model;
    const char* p = reinterpret_cast<const char*>(data + 2);
    const char* end = reinterpret_cast<const char*>(data + size);
    while (p <= end) {
        const char* nl = std::find(p, end, '\n');
        if (const auto line = parseTools::parseLine_fifoData(QByteArrayView(p, nl - p))) {
            const bool done = parser.process_fifo_line(*line);
            FUZZ_CHECK(done == model.line(*line));
        }
        p = nl + 1;
    }
    check_dict(parser, model);
    check_spectra(parser.get_dict(), chirps, antennas, guard, dc, at_end);

    // clear() forgets everything, and the parser starts afresh.
    parser.clear();
    FUZZ_CHECK(parser.get_dict().frame_count() == 0 && parser.bad_frames() == 0);
    parseTools::FifoLine d;
    d.words.append(1);
    FUZZ_CHECK(!parser.process_fifo_line(d));
    return 0;
}
