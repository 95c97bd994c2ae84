// Location lines (2-D, or 3-D when built with HALVIX_LOC3D), for both APs.
// Properties: no crash; a result has a known kind, whole counts and finite
// values; a line belongs to at most one AP and one tag; and a number alone
// in a group is read exactly as the C++ library reads that text; the raw-byte
// reader of recorded logs agrees with the live reader on every input.
#include "fuzz/fuzz_check.h"
#include "libs/zazarude/parseTools.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

using namespace zazarude::parseTools;

namespace {

#ifdef HALVIX_LOC3D
std::optional<DetectionResult> parse(QStringView l, QStringView ap) { return paresLine_mcuLog_3D(l, ap); }
std::optional<DetectionResult> parse_other(QStringView l, QStringView ap) { return paresLine_mcuLog(l, ap); }
const char* const kPrefix = "[LOC3D] ap1 asmt fn=7 raw=1 (";
#else
std::optional<DetectionResult> parse(QStringView l, QStringView ap) { return paresLine_mcuLog(l, ap); }
std::optional<DetectionResult> parse_other(QStringView l, QStringView ap) { return paresLine_mcuLog_3D(l, ap); }
const char* const kPrefix = "[LOC2D] ap1 asmt fn=7 raw=1 (";
#endif

void check_result(const DetectionResult& r) {
    FUZZ_CHECK(r.typ.isEmpty() || r.typ == u"org" || r.typ == u"asmt");
    FUZZ_CHECK(r.raw_n && r.clst_n);
    for (double n : {*r.raw_n, *r.clst_n})
        FUZZ_CHECK(n >= 0 && std::isfinite(n) && n == std::floor(n));
    for (const auto* list : {&r.raw_data, &r.clst_data})
        for (const Entry& e : *list) {
            FUZZ_CHECK(!e.isEmpty()); // even "()" holds one empty value
            for (const auto& v : e)
                FUZZ_CHECK(!v || std::isfinite(*v));
        }
}

// The input as one number token: "[LOC..] ... raw=1 (<token>) clst=0" must
// give exactly what std::from_chars gives for the token (which takes no
// leading '+'), and refuse what it refuses or cannot fit.
void check_number(const uint8_t* data, size_t size) {
    if (size == 0 || size > 48)
        return;
    for (size_t i = 0; i < size; ++i)
        if (!std::strchr("0123456789+-.eE", data[i]) || data[i] == 0)
            return;
    const std::string tok(reinterpret_cast<const char*>(data), size);
    const QString line = QString::fromLatin1(kPrefix) + QString::fromStdString(tok) + QStringLiteral(") clst=0");
    const auto r = parse(line, u"ap1");

    const bool plus = tok[0] == '+' && size > 1 && tok[1] != '+' && tok[1] != '-';
    const char* b = tok.data() + (plus ? 1 : 0);
    const char* e = tok.data() + tok.size();
    double want = 0;
    const auto [ptr, ec] = std::from_chars(b, e, want, std::chars_format::general);
    const bool accepted = ec == std::errc() && ptr == e && std::isfinite(want);
    FUZZ_CHECK(bool(r) == accepted);
    if (!r)
        return;
    check_result(*r);
    FUZZ_CHECK(r->raw_data.size() == 1 && r->raw_data[0].size() == 1 && r->raw_data[0][0]);
    const double got = *r->raw_data[0][0];
    FUZZ_CHECK(std::memcmp(&got, &want, sizeof got) == 0);
}

bool same_entries(const std::vector<Entry>& a, const std::vector<Entry>& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].size() != b[i].size())
            return false;
        for (qsizetype k = 0; k < a[i].size(); ++k)
            if (a[i][k].has_value() != b[i][k].has_value() ||
                (a[i][k] && std::memcmp(&*a[i][k], &*b[i][k], sizeof(double)) != 0))
                return false;
    }
    return true;
}

// The recorded-log path reads the raw bytes: it must accept exactly the
// lines the live path accepts for that tag and AP, with the same content.
void check_bytes_path(const uint8_t* data, size_t size, const std::optional<DetectionResult> (&by_ap)[2]) {
    LocationLine loc;
    const bool ok = parseLine_location(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)), loc);
#ifdef HALVIX_LOC3D
    const bool this_tag = ok && loc.three_d;
#else
    const bool this_tag = ok && !loc.three_d;
#endif
    for (int ap = 0; ap < 2; ++ap) {
        FUZZ_CHECK(by_ap[ap].has_value() == (this_tag && loc.ap == ap));
        if (!by_ap[ap] || !this_tag || loc.ap != ap)
            continue;
        const DetectionResult& a = *by_ap[ap];
        const DetectionResult& b = loc.result;
        FUZZ_CHECK(a.typ == b.typ && a.raw_n == b.raw_n && a.clst_n == b.clst_n);
        FUZZ_CHECK(same_entries(a.raw_data, b.raw_data) && same_entries(a.clst_data, b.clst_data));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString line = QString::fromUtf8(fuzzsupport::bytes(data, size));
    const auto r0 = parse(line, u"ap0");
    const auto r1 = parse(line, u"ap1");
    FUZZ_CHECK(!(r0 && r1));
    for (const auto* r : {&r0, &r1}) {
        if (!*r)
            continue;
        check_result(**r);
        FUZZ_CHECK(!parse_other(line, u"ap0") && !parse_other(line, u"ap1"));
    }
    // An AP the module does not have matches nothing.
    FUZZ_CHECK(!parse(line, u"ap2") && !parse(line, u"AP0") && !parse(line, u"") && !parse(line, u"ap00"));
    check_number(data, size);
    const std::optional<DetectionResult> by_ap[2] = {r0, r1};
    check_bytes_path(data, size, by_ap);
    return 0;
}
