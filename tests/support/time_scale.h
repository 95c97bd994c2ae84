#pragma once
// Upper bounds for waiting in tests, stretched for builds that run slower
// (the sanitizer build sets HALVIX_TEST_TIME_SCALE for its tests). Only how
// long a test waits before it gives up goes through here: lower bounds and
// order of timing checks stay exact.
#include <QtGlobal>

namespace testsupport {

inline int time_scale() {
    static const int scale = [] {
        bool ok = false;
        const int v = qEnvironmentVariableIntValue("HALVIX_TEST_TIME_SCALE", &ok);
        return ok && v > 1 ? v : 1;
    }();
    return scale;
}

// ms as a limit for waiting.
inline int scaled_ms(int ms) {
    return ms * time_scale();
}

// How much of a soak's workload (cycles, lines of a burst) a test runs: all
// of it normally, a 1/scale share where everything runs scale times slower,
// so the soak still runs there within its time.
inline int soak_count(int n) {
    return n / time_scale() > 0 ? n / time_scale() : 1;
}

} // namespace testsupport
