// FFT piece lines. Properties: no crash; no start means no values; a start
// is within its bound; values are finite; and the piece written back in
// shortest decimal form reads to the same start and the same bits.
#include "fuzz/fuzz_check.h"
#include "libs/zazarude/parseTools.h"

#include <charconv>
#include <cmath>
#include <cstring>

using namespace zazarude::parseTools;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString line = QString::fromUtf8(fuzzsupport::bytes(data, size));
    const auto [start, values] = paresLine_fftData(line);
    if (!start) {
        FUZZ_CHECK(values.empty());
        return 0;
    }
    FUZZ_CHECK(*start >= 0 && *start <= 0x7FFFFFFF);
    QString again = QStringLiteral("[FFT] ") + QString::number(*start);
    for (double v : values) {
        FUZZ_CHECK(std::isfinite(v));
        char buf[64];
        const auto res = std::to_chars(buf, buf + sizeof buf, v);
        FUZZ_CHECK(res.ec == std::errc());
        again += QLatin1Char(' ') + QString::fromLatin1(buf, res.ptr - buf);
    }
    const auto [start2, values2] = paresLine_fftData(again);
    FUZZ_CHECK(start2 == start);
    FUZZ_CHECK(values2.size() == values.size());
    FUZZ_CHECK(values.empty() || std::memcmp(values.data(), values2.data(), values.size() * sizeof(double)) == 0);
    return 0;
}
