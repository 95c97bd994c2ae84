// "rftest R I T G S E": streams FIFO frames until reset, one every max(I, 10)
// ms, 2 chirps x 2 antennas x (E - S + 1) bins, frame numbers from 0.
//
// Every bin has magnitude 5 (phases turning by a quarter per bin) except one
// peak at bin N/4 of each spectrum: magnitude 500 on antenna 1 and 250 on
// antenna 2. Whatever the guard cells and DC removal (as long as the peak
// stays in range), the SNR is therefore 20*log10(500/5) = 40.00 dB on
// antenna 1 and 20*log10(250/5) = 33.98 dB on antenna 2.
#include "module.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace sim {
namespace {

constexpr long kMaxBins = 65536;

std::uint32_t word(int re, int im) {
    return (std::uint32_t(std::uint16_t(std::int16_t(re))) << 16) | std::uint32_t(std::uint16_t(std::int16_t(im)));
}

class FifoStream : public Stream {
public:
    FifoStream(long interval_ms, long bins) : interval_(interval_ms < 10 ? 10 : interval_ms), bins_(bins) {}

    Clock::time_point tick(Module& m, Clock::time_point now) override {
        static const int noise[4][2] = {{3, 4}, {-4, 3}, {-3, -4}, {4, -3}};
        std::vector<std::uint32_t> words;
        words.reserve(size_t(4 * bins_));
        for (int c = 1; c <= 2; ++c)
            for (int a = 1; a <= 2; ++a)
                for (long k = 0; k < bins_; ++k) {
                    if (k == bins_ / 4)
                        words.push_back(a == 1 ? word(300, 400) : word(150, 200));
                    else
                        words.push_back(word(noise[k % 4][0], noise[k % 4][1]));
                }
        send_fifo_frame(m, number_++, words);
        (void)now;
        due_ += std::chrono::milliseconds(interval_);
        if (due_ < now - std::chrono::seconds(1)) // far behind: do not burst
            due_ = now;
        return due_;
    }

private:
    long interval_;
    long bins_;
    std::uint32_t number_ = 0;
    Clock::time_point due_ = Clock::now();
};

bool to_long(const std::string& s, long& v) {
    try {
        size_t used = 0;
        v = std::stol(s, &used);
        return used == s.size();
    } catch (...) {
        return false;
    }
}

const CommandRegistrar rftest("rftest", [](Module& m, const std::vector<std::string>& args) {
    long v[6];
    bool ok = args.size() == 6;
    for (size_t i = 0; ok && i < 6; ++i)
        ok = to_long(args[i], v[i]);
    const long bins = ok ? v[5] - v[4] + 1 : 0;
    if (!ok || v[4] < 0 || bins < 1 || bins > kMaxBins) {
        m.send_line("ERR rftest");
        return;
    }
    m.stop_streams();
    m.send_line("OK rftest");
    m.start_stream(std::make_unique<FifoStream>(v[1], bins));
});

} // namespace
} // namespace sim
