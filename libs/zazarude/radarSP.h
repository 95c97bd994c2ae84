#pragma once
// Signal processing on the module's numbers.

namespace zazarude::radarSP {

// atan2(x, z) in degrees: 0 straight ahead, positive towards +x.
double convert_xz2Angle(double x, double z);

// ---- spectra, SNR and averages ----

} // namespace zazarude::radarSP
