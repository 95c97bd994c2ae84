#pragma once
// The bytes that reached the simulated module, each with its arrival time.
#include "tests/support/sim_module.h"

#include <QList>

namespace testsupport {

// One byte that reached the module and when (ms since the module started).
struct WireByte {
    double t_ms;
    char b;
};

inline QList<WireByte> wire(const SimModule& sim) {
    QList<WireByte> out;
    for (const auto& a : sim.arrivals())
        for (char c : a.bytes)
            out.append({a.t_us / 1000.0, c});
    return out;
}

} // namespace testsupport
