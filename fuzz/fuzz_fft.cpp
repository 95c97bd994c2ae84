// FFT piece lines. Properties: no crash; no start means no values; a start
// is within its bound; values are finite; and the piece written back in
// shortest decimal form reads to the same start and the same bits; a value
// alone is read exactly as the C++ library reads its text.
#include "fuzz/fuzz_check.h"
#include "libs/zazarude/parseTools.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

using namespace zazarude::parseTools;

namespace {

// The input as one value token: "[FFT] 0 <token>" must give exactly what
// std::from_chars gives for it (which takes no leading '+'), and refuse what
// it refuses or cannot fit.
void check_number(const uint8_t* data, size_t size) {
    if (size == 0 || size > 48)
        return;
    for (size_t i = 0; i < size; ++i)
        if (data[i] == 0 || !std::strchr("0123456789+-.eE", data[i]))
            return;
    const std::string tok(reinterpret_cast<const char*>(data), size);
    const auto [start, values] = paresLine_fftData(QStringLiteral("[FFT] 0 ") + QString::fromStdString(tok));

    const bool plus = tok[0] == '+' && size > 1 && tok[1] != '+' && tok[1] != '-';
    const char* b = tok.data() + (plus ? 1 : 0);
    const char* e = tok.data() + tok.size();
    double want = 0;
    const auto [ptr, ec] = std::from_chars(b, e, want, std::chars_format::general);
    const bool accepted = ec == std::errc() && ptr == e && std::isfinite(want);
    FUZZ_CHECK(bool(start) == accepted);
    if (!start)
        return;
    FUZZ_CHECK(values.size() == 1 && std::memcmp(&values[0], &want, sizeof want) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    check_number(data, size);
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
