// DETOUT lines. Properties: no crash; a value only for a line that is, blanks
// aside, exactly "[DETOUT] 1" or "[DETOUT] 0".
#include "fuzz/fuzz_check.h"
#include "libs/zazarude/parseTools.h"

using namespace zazarude::parseTools;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString line = QString::fromUtf8(fuzzsupport::bytes(data, size));
    const auto r = parseLine_mcuDETOUT(line);
    if (r)
        FUZZ_CHECK(line.simplified() == (*r ? u"[DETOUT] 1" : u"[DETOUT] 0"));
    return 0;
}
