/*
 * Computes one recording's SNR summary for a background step. snr_calc_file reads and validates
 * the FIFO file, then parses each valid frame's spectra. For chirp 1 of antenna 1, and of antenna
 * 2 when at least two antennas are set, it adds the SNR, peak and noise of the bin window to
 * per-antenna lists. The lists' means and the angle read from the file name make the SnrSummary.
 * make_snr_calc_step wraps this in a callable that returns the summary in a one-element
 * QVariantList, or an empty QVariant for an invalid file.
 */
#include "analyzers/sieve_noiseGain_step.h"

#include "libs/dodaz/numbers.h"
#include "libs/zazarude/app_logging.h"
#include "libs/zazarude/fileMg.h"
#include "libs/zazarude/radarIO.h"
#include "libs/zazarude/radarSP.h"

#include <QVariantList>
#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <stdexcept>

namespace {

zazarude::app_logging::Logger& g_log = zazarude::app_logging::lazy_logger("sieve_SNR");

// The three lists of one antenna, one value per frame that gave a result.
struct AntennaLists {
    std::vector<double> snr, peak, noise;
    // get_avg gives 0 for an empty list, so an antenna with no frame result reads as all zeros.
    SnrAntenna means() const { return {get_avg(snr), get_avg(peak), get_avg(noise)}; }
};

// SNR of the bins s_idx .. e_idx-1 of one spectrum (e_idx cut to its length);
// nothing when the window holds no bin.
void add_spectrum(const zazarude::radarSP::ComplexArray2D& array, const QString& key, std::int64_t s_idx,
                  std::int64_t e_idx, const SnrJobValues& job, AntennaLists& out) {
    if (array.empty())
        throw std::runtime_error("spectrum " + key.toStdString() + " has no row 0");
    const auto& row = array.front();
    const auto bins = std::int64_t(row.size());
    // The window is cut to the row: with 64 bins, [20:100] covers bins 20 to 63, and a start of 70
    // adds nothing.
    const std::int64_t end = std::min(e_idx, bins);
    if (s_idx >= bins || end <= s_idx)
        return;
    std::vector<double> mags;
    mags.reserve(size_t(end - s_idx));
    for (std::int64_t k = s_idx; k < end; ++k)
        mags.push_back(std::abs(row[size_t(k)]));
    const auto r = zazarude::radarSP::calculate_snr(std::span<const double>(mags), job.guard_cells, job.remove_dc,
                                                    job.is_dc_at_end);
    out.snr.push_back(r.snr);
    out.peak.push_back(r.peak);
    out.noise.push_back(r.noise);
}

} // namespace

double get_avg(const std::vector<double>& values) {
    // Empty input gives 0.0 instead of dividing by zero.
    if (values.empty())
        return 0.0;
    double sum = 0.0;
    for (const double v : values)
        sum += v;
    return sum / double(values.size());
}

std::int64_t degree_from_field(const QString& field) {
    // A leading m marks a negative angle: m30 reads as -30 and 45 as 45; text that does not parse
    // reads as 0.
    if (field.startsWith(QLatin1Char('m'))) {
        const auto v = dodaz::numbers::parse_int(QStringView(field).mid(1));
        // Negating the most negative value would overflow; it reads as no angle.
        return v && *v != std::numeric_limits<std::int64_t>::min() ? -*v : 0;
    }
    return dodaz::numbers::parse_int(field).value_or(0);
}

std::optional<SnrSummary> snr_calc_file(const QString& filepath, const QString& filename, std::int64_t s_idx,
                                        std::int64_t e_idx, const SnrJobValues& job) {
    // Checked before the file is read, so a bad window fails even for files that would be invalid.
    if (s_idx < 0)
        throw std::invalid_argument("SNR window starts before the first stored bin");
    const auto read = zazarude::radarIO::read_and_validate_FIFO(filepath);
    // A file that cannot be read, or has no valid frame, gives no summary instead of an error.
    if (!read || read->valid_data.number.empty()) {
        g_log.warning(QStringLiteral("Invalid file: ") + filename);
        return std::nullopt;
    }
    const zazarude::radarIO::FifoDict& valid = read->valid_data;
    const QString key1 = QStringLiteral("chirp1_ant1"), key2 = QStringLiteral("chirp1_ant2");
    AntennaLists ant1, ant2;
    for (size_t i = 0; i < valid.number.size(); ++i) {
        const auto spectra = zazarude::radarSP::fftData_parser(valid, std::int64_t(i), job.chirp_num, job.ant_num);
        if (const auto it = spectra.find(key1); it != spectra.end())
            add_spectrum(it->second, key1, s_idx, e_idx, job, ant1);
        if (job.ant_num >= 2)
            if (const auto it = spectra.find(key2); it != spectra.end())
                add_spectrum(it->second, key2, s_idx, e_idx, job, ant2);
    }
    const QStringList fields = zazarude::fileMg::extractFileNameInfo(filename, {0, 1, 2});
    // A file name that does not split into three fields fails the step, after all its frames were
    // already processed.
    if (fields.size() != 3)
        throw std::runtime_error("file name " + filename.toStdString() + " does not give three fields");
    SnrSummary s;
    s.filename = filename;
    s.degree = degree_from_field(fields[0]);
    s.title = fields[1];
    s.ant1 = ant1.means();
    s.ant2 = ant2.means();
    return s;
}

std::function<QVariant()> make_snr_calc_step(const QString& filepath, const QString& filename, std::int64_t s_idx,
                                             std::int64_t e_idx, const SnrJobValues& job) {
    return [filepath, filename, s_idx, e_idx, job]() -> QVariant {
        const auto s = snr_calc_file(filepath, filename, s_idx, e_idx, job);
        if (!s)
            return QVariant();
        return QVariantList{QVariant::fromValue(*s)};
    };
}
