#include "libs/zazarude/parseTools.h"

namespace zazarude::parseTools {

// ---- location lines ----

// ---- DETOUT, FFT and FIFO lines ----

} // namespace zazarude::parseTools
