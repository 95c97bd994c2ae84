// "det motion": DETOUT lines at the module's rate, following a pattern of
// runs of 1 and 0 (--motion=<digits>, repeated; the default has runs of
// several lengths so the presence LED both switches and holds).
#include "module.h"

#include <string>

namespace sim {
namespace {

constexpr const char* kDefaultPattern = "1111100000111000000011111111110010000000";

class MotionStream : public Stream {
public:
    MotionStream(std::string pattern, double rate) : pattern_(std::move(pattern)), rate_(rate > 0 ? rate : 20.0) {}

    Clock::time_point tick(Module& m, Clock::time_point now) override {
        m.send_line(std::string("[DETOUT] ") + (pattern_[pos_] == '1' ? "1" : "0"));
        pos_ = (pos_ + 1) % pattern_.size();
        due_ += std::chrono::microseconds(static_cast<long long>(1e6 / rate_));
        if (due_ < now - std::chrono::seconds(1))
            due_ = now;
        return due_;
    }

private:
    std::string pattern_;
    double rate_;
    size_t pos_ = 0;
    Clock::time_point due_ = Clock::now();
};

const DetRegistrar motion("motion", [](Module& m, const std::vector<std::string>&) -> std::unique_ptr<Stream> {
    std::string p = opt(m, "motion", kDefaultPattern);
    if (p.empty() || p.find_first_not_of("01") != std::string::npos)
        p = kDefaultPattern;
    return std::make_unique<MotionStream>(p, m.options().rate);
});

} // namespace
} // namespace sim
