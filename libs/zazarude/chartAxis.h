#pragma once
// One axis of a chart: its limits, major and minor ticks and their labels.
#include <QString>
#include <optional>
#include <vector>

namespace zazarude::chart {

class ChartAxis {
public:
    // Limits and ticks for data from lo to hi (both finite, lo <= hi; has_data
    // false when no finite value was found). A triple [step, min, max] with
    // min < max fixes the limits, and a step above 0 the ticks from min by
    // step; [0, 0, 0] or anything unusable leaves both automatic. A minor step
    // above 0 adds minor ticks at its multiples.
    ChartAxis(double lo, double hi, bool has_data, const std::optional<std::vector<double>>& triple,
              std::optional<double> minor_step = std::nullopt);

    double lo() const { return lo_; }
    double hi() const { return hi_; }
    const std::vector<double>& major() const { return major_; }
    const std::vector<double>& minor() const { return minor_; }
    // A major tick as text, with as many decimals as the ticks need.
    QString label(double v) const;

    // The most ticks an axis draws; a finer step falls back to automatic ticks.
    static constexpr int kMaxTicks = 500;

private:
    void auto_ticks();

    double lo_ = 0;
    double hi_ = 1;
    std::vector<double> major_;
    std::vector<double> minor_;
    int decimals_ = 0;
};

} // namespace zazarude::chart
