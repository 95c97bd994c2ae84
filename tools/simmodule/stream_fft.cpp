// "det fft": FFT frames of --fft-len bins at the module's rate (frames per
// second), each sent as "[FFT] <start> <v>..." pieces of --fft-piece values in
// a shuffled order. Bin k holds 10 + (k*7 % 5); the peak, 120 + frame % 10,
// sits at bin --fft-peak (default len/4).
#include "module.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace sim {
namespace {

class FftStream : public Stream {
public:
    FftStream(int len, int piece, int peak, double rate)
        : len_(len), piece_(piece), peak_(peak), rate_(rate > 0 ? rate : 20.0) {}

    Clock::time_point tick(Module& m, Clock::time_point now) override {
        std::vector<int> starts;
        for (int s = 0; s < len_; s += piece_)
            starts.push_back(s);
        // A small deterministic shuffle, different for every frame.
        for (size_t i = starts.size(); i > 1; --i) {
            seed_ = seed_ * 1103515245u + 12345u;
            std::swap(starts[i - 1], starts[(seed_ >> 16) % i]);
        }
        for (int s : starts) {
            std::string line = "[FFT] " + std::to_string(s);
            for (int k = s; k < s + piece_ && k < len_; ++k) {
                const int v = k == peak_ ? 120 + int(frame_ % 10) : 10 + (k * 7) % 5;
                line += " " + std::to_string(v);
            }
            m.send_line(line);
        }
        ++frame_;
        due_ += std::chrono::microseconds(static_cast<long long>(1e6 / rate_));
        if (due_ < now - std::chrono::seconds(1))
            due_ = now;
        return due_;
    }

private:
    int len_, piece_, peak_;
    double rate_;
    unsigned seed_ = 1;
    unsigned long frame_ = 0;
    Clock::time_point due_ = Clock::now();
};

const DetRegistrar fft("fft", [](Module& m, const std::vector<std::string>&) -> std::unique_ptr<Stream> {
    const int len = std::clamp(m.options().fft_len, 1, 65536);
    const int piece = std::clamp(m.options().fft_piece, 1, len);
    int peak = len / 4;
    try {
        peak = std::stoi(opt(m, "fft-peak", std::to_string(len / 4)));
    } catch (...) {
    }
    return std::make_unique<FftStream>(len, piece, peak, m.options().rate);
});

} // namespace
} // namespace sim
