/*
 * Helpers the spectrum views share. split_row turns one complex row into three vectors of the same
 * length: real parts, imaginary parts and magnitudes. snr_input picks the bins an SNR search
 * reads, and snr_line formats that search's result. build_checked_chart wraps the chart builder so
 * a form without its chart fails with a named error.
 */
#include "libs/dodaz/spectrumPanel.h"

#include "libs/dodaz/pytext.h"

#include <cmath>
#include <stdexcept>

namespace dodaz::spectrumPanel {

RowParts split_row(const zazarude::radarSP::ComplexRow& row) {
    const std::size_t n = row.size();
    RowParts p{std::vector<double>(n), std::vector<double>(n), std::vector<double>(n)};
    for (std::size_t i = 0; i < n; ++i) {
        p.re[i] = row[i].real();
        p.im[i] = row[i].imag();
        // std::abs of a complex value is its modulus, e.g. 3+4i gives 5.
        p.mag[i] = std::abs(row[i]);
    }
    return p;
}

std::span<const double> snr_input(std::span<const double> mags, bool full_search) {
    // size()/2 rounds down, so 7 bins give 3 and an empty span stays empty. The result views mags'
    // storage, so that storage must outlive it.
    return full_search ? mags : mags.first(mags.size() / 2);
}

QString snr_line(std::int64_t frameIdx, const QString& label, const zazarude::radarSP::SnrResult& r) {
    using dodaz::pytext::fixed;
    return QStringLiteral("[Frame ") + QString::number(frameIdx) + label + fixed(r.snr, 2) +
           QStringLiteral(" dB (Peak:") + fixed(r.peak, 1) + QStringLiteral(" @Idx") + QString::number(r.peak_idx) +
           QStringLiteral(", NoiseAvg:") + fixed(r.noise, 1) + QStringLiteral(")");
}

myQtChart::SampleValueChart build_checked_chart(QWidget* root, const QString& host, const myQtChart::ChartOptions& o,
                                                const QString& owner) {
    const auto built = myQtChart::build_sample_value_chart(root, host, o);
    // Any of the three missing is an error, and the message names owner and host so the failing
    // form can be told apart.
    if (!built.chart || !built.axX || !built.axY)
        throw std::runtime_error(
            QStringLiteral("%1: chart builder gave no chart or axes for %2").arg(owner, host).toStdString());
    return built;
}

} // namespace dodaz::spectrumPanel
