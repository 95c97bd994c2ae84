// Generators for exercising the live path under load:
//   locflood <n> [rate]        n 2-D location lines of AP 0 ("fn" counts from 0)
//   fifoflood <n> [bins] [rate] n FIFO frames of 2 chirps x 2 antennas x bins
//   livemix <nloc> <nfifo> [bins] [rate]
//                              location lines with the FIFO frames spread
//                              evenly among them and a detection output that
//                              flips every 100 location lines
//   junk <n> [seed]            n random bytes (every value, LF and CR included)
//   burst <n>                  n location lines handed to the port in one write
// A rate is lines (frames for fifoflood) per second; 0 or none means as fast as
// the tool takes them. When a generator has sent everything it prints
// "DONE <command> <count>".
#include "module.h"

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

namespace sim {
namespace {

// Above this much unsent output a full-speed generator waits for the tool.
constexpr std::size_t kHighWater = 64 * 1024;
constexpr auto kIdle = std::chrono::hours(1);

std::string location_line(long long n) {
    char buf[200];
    const long long x = n % 200 - 100, z = 500 + n % 1000;
    std::snprintf(buf, sizeof buf,
                  "[LOC2D] ap0 org fn=%lld raw=2 (%lld,%lld,%lld.5,3021) (%lld,900,901,2500) clst=1 (%lld,%lld,%lld)", n,
                  x, z, z, -x, x, z - 5, z);
    return buf;
}

void fifo_frame(Module& m, std::uint32_t number, long bins) {
    std::vector<std::uint32_t> words(size_t(4 * bins));
    for (long w = 0; w < 4 * bins; ++w) {
        const long k = w % bins;
        words[size_t(w)] = k == bins / 4 ? 0x012C0190u : (std::uint32_t(3 + k % 4) << 16) | std::uint32_t(4);
    }
    send_fifo_frame(m, number, words);
}

long long to_ll(const std::vector<std::string>& a, size_t i, long long fallback) {
    if (i >= a.size())
        return fallback;
    try {
        return std::stoll(a[i]);
    } catch (...) {
        return fallback;
    }
}

// Emits units (a line or a frame) at a rate, or as fast as the tool takes them.
class Generator : public Stream {
public:
    Generator(std::string name, long long units, double rate) : name_(std::move(name)), left_(units), rate_(rate) {}

    Clock::time_point tick(Module& m, Clock::time_point now) override {
        if (left_ <= 0)
            return now + kIdle;
        if (rate_ > 0) {
            if (start_ == Clock::time_point{})
                start_ = now;
            const double secs = std::chrono::duration<double>(now - start_).count();
            const long long due = std::min<long long>(total(), static_cast<long long>(secs * rate_) + 1);
            while (sent_ < due && m.pending_output() < kHighWater)
                one(m);
        } else {
            for (int i = 0; i < 256 && left_ > 0 && m.pending_output() < kHighWater; ++i)
                one(m);
        }
        if (left_ <= 0) {
            // A line end first: junk may have left a line open.
            m.send_line("\nDONE " + name_ + " " + std::to_string(sent_));
            return now + kIdle;
        }
        return m.pending_output() >= kHighWater || rate_ > 0 ? now + std::chrono::milliseconds(1) : now;
    }

protected:
    virtual void emit_unit(Module& m, long long index) = 0;
    long long total() const { return sent_ + left_; }

private:
    void one(Module& m) {
        emit_unit(m, sent_++);
        --left_;
    }
    std::string name_;
    long long left_;
    long long sent_ = 0;
    double rate_;
    Clock::time_point start_{};
};

class LocFlood : public Generator {
public:
    using Generator::Generator;
    void emit_unit(Module& m, long long n) override { m.send_line(location_line(n)); }
};

class FifoFlood : public Generator {
public:
    FifoFlood(long long n, long bins, double rate) : Generator("fifoflood", n, rate), bins_(bins) {}
    void emit_unit(Module& m, long long n) override { fifo_frame(m, std::uint32_t(n), bins_); }

private:
    long bins_;
};

// One unit is one location line; FIFO frames and detection outputs ride along.
class LiveMix : public Generator {
public:
    LiveMix(long long nloc, long long nfifo, long bins, double rate)
        : Generator("livemix", nloc, rate), nloc_(nloc), nfifo_(nfifo), bins_(bins) {}
    void emit_unit(Module& m, long long n) override {
        m.send_line(location_line(n));
        if (n % 100 == 0)
            m.send_line((n / 100) % 2 ? "[DETOUT] 1" : "[DETOUT] 0");
        // Frame f goes out right after location line f * nloc / nfifo.
        while (fifo_sent_ < nfifo_ && fifo_sent_ * nloc_ / nfifo_ <= n)
            fifo_frame(m, std::uint32_t(fifo_sent_++), bins_);
    }

private:
    long long nloc_, nfifo_;
    long bins_;
    long long fifo_sent_ = 0;
};

class Junk : public Generator {
public:
    Junk(long long n, unsigned seed) : Generator("junk", (n + 1023) / 1024, 0), bytes_(n), rng_(seed) {}
    void emit_unit(Module& m, long long) override {
        const long long k = std::min<long long>(1024, bytes_);
        std::string s(size_t(k), '\0');
        for (auto& c : s)
            c = char(rng_() & 0xFF);
        bytes_ -= k;
        m.send_raw(s);
    }

private:
    long long bytes_;
    std::mt19937 rng_;
};

const CommandRegistrar locflood("locflood", [](Module& m, const std::vector<std::string>& a) {
    m.start_stream(std::make_unique<LocFlood>("locflood", to_ll(a, 0, 0), double(to_ll(a, 1, 0))));
});

const CommandRegistrar fifoflood("fifoflood", [](Module& m, const std::vector<std::string>& a) {
    const long bins = long(std::max<long long>(1, std::min<long long>(65536, to_ll(a, 1, 16))));
    m.start_stream(std::make_unique<FifoFlood>(to_ll(a, 0, 0), bins, double(to_ll(a, 2, 0))));
});

const CommandRegistrar livemix("livemix", [](Module& m, const std::vector<std::string>& a) {
    const long bins = long(std::max<long long>(1, std::min<long long>(65536, to_ll(a, 2, 16))));
    m.start_stream(std::make_unique<LiveMix>(to_ll(a, 0, 0), to_ll(a, 1, 0), bins, double(to_ll(a, 3, 0))));
});

const CommandRegistrar junk("junk", [](Module& m, const std::vector<std::string>& a) {
    m.start_stream(std::make_unique<Junk>(to_ll(a, 0, 0), unsigned(to_ll(a, 1, 1))));
});

const CommandRegistrar burst("burst", [](Module& m, const std::vector<std::string>& a) {
    const long long n = to_ll(a, 0, 0);
    std::string all;
    for (long long i = 0; i < n; ++i)
        all += location_line(i) + "\n";
    m.send_raw(all);
    m.send_line("\nDONE burst " + std::to_string(n));
});

} // namespace
} // namespace sim
