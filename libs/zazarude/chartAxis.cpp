/*
 * Computes one chart axis: its limits, major and minor ticks and label format. The constructor
 * either takes the limits and step from a usable triple or pads the data range and lets auto_ticks
 * pick a round step. decimals_ is set from the step and the first tick, and label then uses it for
 * every tick.
 */
#include "libs/zazarude/chartAxis.h"

#include <algorithm>
#include <cmath>

namespace zazarude::chart {
namespace {

// Decimals that show v exactly enough (0 to 10).
int decimals_for(double v) {
    v = std::fabs(v);
    if (v == 0 || !std::isfinite(v))
        return 0;
    // Example: 0.25 at d=2 scales to 25, a whole number, so 2 is returned; 1/3 never becomes whole
    // and gives 10.
    for (int d = 0; d <= 10; ++d) {
        const double scaled = v * std::pow(10.0, d);
        if (std::fabs(scaled - std::round(scaled)) <= 1e-6 * std::max(1.0, scaled))
            return d;
    }
    return 10;
}

// A round step (1, 2, 2.5, 5 times a power of ten) giving about six ticks.
double nice_step(double span) {
    const double raw = span / 6.0;
    // mag is the power of ten at or below raw; e.g. span 7 gives raw about 1.17, mag 1 and step 2.
    // The 0.999 lets a raw that equals a round value pick that value despite rounding.
    const double mag = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double m : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (m * mag >= raw * 0.999)
            return m * mag;
    return 10.0 * mag;
}

bool usable_triple(const std::optional<std::vector<double>>& t) {
    // Needs three finite values with min below max; the step itself is checked by the caller.
    return t && t->size() >= 3 && std::isfinite((*t)[0]) && std::isfinite((*t)[1]) && std::isfinite((*t)[2]) &&
           (*t)[1] < (*t)[2];
}

} // namespace

ChartAxis::ChartAxis(double lo, double hi, bool has_data, const std::optional<std::vector<double>>& triple,
                     std::optional<double> minor_step) {
    if (usable_triple(triple)) {
        lo_ = (*triple)[1];
        hi_ = (*triple)[2];
        const double step = (*triple)[0];
        // A step of 0 or below, or one making more than kMaxTicks ticks, keeps the fixed limits
        // but falls back to automatic ticks.
        if (step > 0 && (hi_ - lo_) / step <= kMaxTicks) {
            for (int k = 0;; ++k) {
                const double v = lo_ + k * step;
                // The small tolerance keeps a last tick that reaches hi_ only up to rounding, e.g.
                // the 1.0 of triple [0.1, 0, 1].
                if (v > hi_ + step * 1e-9)
                    break;
                major_.push_back(v);
            }
            decimals_ = std::max(decimals_for(step), decimals_for(lo_));
        } else {
            auto_ticks();
        }
    } else {
        if (!has_data) {
            lo = 0;
            hi = 1;
        } else if (lo == hi) {
            // A single value v gets 5% of |v| on each side, e.g. 10 gives 9.5 to 10.5; zero gets
            // 0.5, giving -0.5 to 0.5.
            const double pad = lo == 0 ? 0.5 : std::fabs(lo) * 0.05;
            lo -= pad;
            hi += pad;
        } else {
            // Example: data from 0 to 10 gives limits -0.5 to 10.5.
            const double pad = (hi - lo) * 0.05;
            lo -= pad;
            hi += pad;
        }
        lo_ = lo;
        hi_ = hi;
        if (!std::isfinite(hi_ - lo_)) { // data spanning the whole double range
            lo_ = -1e307;
            hi_ = 1e307;
        }
        auto_ticks();
    }
    if (minor_step && std::isfinite(*minor_step) && *minor_step > 0 && (hi_ - lo_) / *minor_step <= 4 * kMaxTicks) {
        const double s = *minor_step;
        // Minor ticks sit at whole multiples of s inside the limits rather than counting from lo_;
        // the -1e-9 keeps a multiple equal to lo_.
        for (double k = std::ceil(lo_ / s - 1e-9);; k += 1) {
            const double v = k * s;
            if (v > hi_ + s * 1e-9)
                break;
            minor_.push_back(v);
        }
    }
}

void ChartAxis::auto_ticks() {
    major_.clear();
    const double step = nice_step(hi_ - lo_);
    if (!std::isfinite(step) || step <= 0)
        return;
    // first is the smallest multiple of step not below lo_. For limits -0.5 to 10.5 the step is 2,
    // first is 0, and the ticks are 0, 2 and so on up to 10.
    const double first = std::ceil(lo_ / step - 1e-9) * step;
    for (int k = 0; k <= kMaxTicks; ++k) {
        const double v = first + k * step;
        if (v > hi_ + step * 1e-9)
            break;
        // A tick within a tiny fraction of step of zero is written as exact 0, so no -0 tick
        // appears.
        major_.push_back(std::fabs(v) < step * 1e-9 ? 0.0 : v);
    }
    decimals_ = std::max(decimals_for(step), decimals_for(first));
}

QString ChartAxis::label(double v) const {
    // Very large values, very small non-zero values, or more than six decimals switch to six
    // significant digits in 'g' form.
    if (std::fabs(v) >= 1e7 || (v != 0 && std::fabs(v) < 1e-6) || decimals_ > 6)
        return QString::number(v, 'g', 6);
    QString s = QString::number(v, 'f', decimals_);
    // The count of zeros detects a text made only of the sign, zeros and perhaps a point, which is
    // a negative value rounded away.
    if (s.startsWith(QLatin1Char('-')) && s.count(QLatin1Char('0')) == s.size() - 1 - (decimals_ > 0 ? 1 : 0))
        s.remove(0, 1); // "-0.0" reads as 0
    // Every remaining hyphen becomes U+2212, the typographic minus sign.
    return s.replace(QLatin1Char('-'), QChar(0x2212));
}

} // namespace zazarude::chart
