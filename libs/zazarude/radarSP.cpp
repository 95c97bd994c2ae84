#include "libs/zazarude/radarSP.h"

#include <cmath>
#include <numbers>

namespace zazarude::radarSP {

double convert_xz2Angle(double x, double z) { return std::atan2(x, z) * 180.0 / std::numbers::pi; }

// ---- spectra, SNR and averages ----

} // namespace zazarude::radarSP
