#pragma once
// What the spectrum views share: splitting one antenna's spectrum row into
// the parts they draw, the bins an SNR search looks at, the SNR log line, and
// a checked chart build for a placeholder of a form.
#include "libs/dodaz/myQtChart.h"
#include "libs/zazarude/radarSP.h"

#include <QString>
#include <cstdint>
#include <span>
#include <vector>

namespace dodaz::spectrumPanel {

// The real parts, imaginary parts and magnitudes of one spectrum row.
struct RowParts {
    std::vector<double> re;
    std::vector<double> im;
    std::vector<double> mag;
};
RowParts split_row(const zazarude::radarSP::ComplexRow& row);

// The bins an SNR search looks at: all of them, or the first half (the
// second half of a real signal's spectrum mirrors the first).
std::span<const double> snr_input(std::span<const double> mags, bool full_search);

// "[Frame <frameIdx><label><snr> dB (Peak:<peak> @Idx<index>, NoiseAvg:<noise>)";
// the label carries the closing bracket and the spectrum's name.
QString snr_line(std::int64_t frameIdx, const QString& label, const zazarude::radarSP::SnrResult& r);

// The chart in the placeholder `host` of root; throws, naming owner and host,
// when the builder gives no chart or axes.
myQtChart::SampleValueChart build_checked_chart(QWidget* root, const QString& host, const myQtChart::ChartOptions& o,
                                                const QString& owner);

} // namespace dodaz::spectrumPanel
