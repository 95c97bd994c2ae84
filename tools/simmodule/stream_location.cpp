// "det loc2d" and "det loc3d": location lines at the module's rate (--rate,
// lines per second), counted from 0 at the start of the stream.
//
// Line k belongs to frame fn = k / 4 (frame numbers count up from 0, or from
// --loc-fn0=N); within a frame the lines are ap0 org, ap1 org, ap0 asmt,
// ap1 asmt. Every 16th frame (fn % 16 == 15) has no result: its four lines
// carry "-" with raw=0 and clst=0. The content is a pure function of k, so a
// test can predict every line:
//   raw count  1 + fn % 3,  clst count 1 + (fn + 1) % 3
//   raw i:  x = (fn*37 + i*113 + s*7) % 1600 - 800
//           y = (fn*19 + i*41 + s*3) % 600 - 300            (3-D only)
//           z = 500 + (fn*53 + i*71 + s*11) % 2500
//           r = |(x, y, z)| with one decimal, pow = 2000 + (fn*17 + i*29) % 2000
//   clst i: the raw values of i shifted by +5 in x and z, without pow
// where s is the line's slot (0..3). In frames with fn % 8 == 5 the last raw
// group has an empty x, as the module writes a position it could not place.
#include "module.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace sim {
namespace {

std::string fixed1(double v) {
    char b[64];
    std::snprintf(b, sizeof b, "%.1f", v);
    return b;
}

std::string location_line(bool three_d, long long k, long long fn0) {
    const long long fn = fn0 + k / 4;
    const int slot = int(k % 4);
    const char* ap = (slot % 2 == 0) ? "ap0" : "ap1";
    const bool none = fn % 16 == 15;
    const char* typ = none ? "-" : (slot < 2 ? "org" : "asmt");
    std::string s = three_d ? "[LOC3D] " : "[LOC2D] ";
    s += ap;
    s += ' ';
    s += typ;
    s += " fn=" + std::to_string(fn);
    const int n_raw = none ? 0 : int(1 + fn % 3);
    const int n_clst = none ? 0 : int(1 + (fn + 1) % 3);
    auto pos = [&](int i, long long& x, long long& y, long long& z) {
        x = (fn * 37 + i * 113 + slot * 7) % 1600 - 800;
        y = three_d ? (fn * 19 + i * 41 + slot * 3) % 600 - 300 : 0;
        z = 500 + (fn * 53 + i * 71 + slot * 11) % 2500;
    };
    auto range = [](long long x, long long y, long long z) {
        return fixed1(std::sqrt(double(x * x + y * y + z * z)));
    };
    s += " raw=" + std::to_string(n_raw);
    for (int i = 0; i < n_raw; ++i) {
        long long x, y, z;
        pos(i, x, y, z);
        const bool blank_x = fn % 8 == 5 && i == n_raw - 1;
        s += " (";
        s += blank_x ? "" : std::to_string(x);
        if (three_d)
            s += "," + std::to_string(y);
        s += "," + std::to_string(z) + "," + range(x, y, z) + "," + std::to_string(2000 + (fn * 17 + i * 29) % 2000) +
             ")";
    }
    s += " clst=" + std::to_string(n_clst);
    for (int i = 0; i < n_clst; ++i) {
        long long x, y, z;
        pos(i, x, y, z);
        x += 5;
        z += 5;
        s += " (" + std::to_string(x);
        if (three_d)
            s += "," + std::to_string(y);
        s += "," + std::to_string(z) + "," + range(x, y, z) + ")";
    }
    return s;
}

class LocationStream : public Stream {
public:
    LocationStream(bool three_d, double rate, long long fn0)
        : three_d_(three_d), period_(std::chrono::nanoseconds(static_cast<long long>(1e9 / (rate > 0 ? rate : 200.0)))),
          fn0_(fn0) {}

    Clock::time_point tick(Module& m, Clock::time_point now) override {
        m.send_line(location_line(three_d_, k_++, fn0_));
        due_ += period_;
        // After a stall, go on from now rather than flooding to catch up.
        if (due_ < now - std::chrono::seconds(1))
            due_ = now;
        return due_;
    }

private:
    bool three_d_;
    std::chrono::nanoseconds period_;
    long long fn0_;
    long long k_ = 0;
    Clock::time_point due_ = Clock::now();
};

long long first_frame(const Module& m) {
    try {
        return std::stoll(opt(m, "loc-fn0", "0"));
    } catch (...) {
        return 0;
    }
}

const DetRegistrar loc2d("loc2d", [](Module& m, const std::vector<std::string>&) -> std::unique_ptr<Stream> {
    return std::make_unique<LocationStream>(false, m.options().rate, first_frame(m));
});
const DetRegistrar loc3d("loc3d", [](Module& m, const std::vector<std::string>&) -> std::unique_ptr<Stream> {
    return std::make_unique<LocationStream>(true, m.options().rate, first_frame(m));
});

} // namespace
} // namespace sim
