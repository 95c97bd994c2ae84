#include "libs/zazarude/parseTools.h"

namespace zazarude::parseTools {

// ---- location lines ----

// ---- DETOUT, FFT and FIFO lines ----

std::optional<bool> parseLine_mcuDETOUT(QStringView line) {
    const QStringView t = line.trimmed();
    if (t == u"[DETOUT] 1")
        return true;
    if (t == u"[DETOUT] 0")
        return false;
    return std::nullopt;
}

} // namespace zazarude::parseTools
