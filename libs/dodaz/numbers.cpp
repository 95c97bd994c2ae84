/*
 * Strict text-to-number readers. Each reader trims the text and copies it into an ASCII byte
 * string; any non-ASCII character empties that string, so the result is nothing. It then checks
 * the whole shape by hand and only afterwards hands the characters to std::from_chars. That way
 * partial reads, inner blanks and forms from_chars would take on its own are refused. real_to_int
 * turns an already parsed double back into an integer, with range checks.
 */
#include "libs/dodaz/numbers.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace dodaz::numbers {
namespace {

std::string ascii_trimmed(QStringView text) {
    QStringView t = text.trimmed();
    std::string out;
    out.reserve(size_t(t.size()));
    for (QChar c : t) {
        // An empty string gives the same answer a blank field does, so every reader turns it into
        // nothing.
        if (c.unicode() > 0x7f)
            return {}; // no non-ASCII digit forms
        out.push_back(char(c.unicode()));
    }
    return out;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

} // namespace

std::optional<std::int64_t> parse_int(QStringView text) {
    const std::string s = ascii_trimmed(text);
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    // A lone sign or empty text has no digits.
    if (i == s.size())
        return std::nullopt;
    for (size_t j = i; j < s.size(); ++j)
        if (!is_digit(s[j]))
            return std::nullopt;
    std::int64_t v = 0;
    // from_chars accepts a leading '-' for signed types but not '+', so only a plus is skipped; a
    // value beyond int64, such as 9223372036854775808, comes back out of range and gives nothing.
    const char* first = s.data() + (s[0] == '+' ? 1 : 0);
    auto [ptr, ec] = std::from_chars(first, s.data() + s.size(), v);
    if (ec != std::errc() || ptr != s.data() + s.size())
        return std::nullopt;
    return v;
}

std::optional<double> parse_real(QStringView text) {
    const std::string s = ascii_trimmed(text);
    if (s.empty())
        return std::nullopt;
    size_t i = 0;
    bool neg = false;
    if (s[i] == '+' || s[i] == '-') {
        neg = s[i] == '-';
        ++i;
    }
    std::string rest = s.substr(i);
    std::string lower;
    for (char c : rest)
        lower.push_back(char(std::tolower(static_cast<unsigned char>(c))));
    // The sign was already taken off, so "-Infinity" gives minus infinity, while a sign on "nan"
    // is dropped.
    if (lower == "inf" || lower == "infinity")
        return neg ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    if (lower == "nan")
        return std::numeric_limits<double>::quiet_NaN();
    // Shape check first: from_chars alone would accept "1e" prefixes and hex-like forms.
    size_t j = 0, intDigits = 0, fracDigits = 0;
    while (j < rest.size() && is_digit(rest[j]))
        ++j, ++intDigits;
    if (j < rest.size() && rest[j] == '.') {
        ++j;
        while (j < rest.size() && is_digit(rest[j]))
            ++j, ++fracDigits;
    }
    // Accepts "5", "5." and ".5" but not "." or "e3".
    if (intDigits + fracDigits == 0)
        return std::nullopt;
    if (j < rest.size() && (rest[j] == 'e' || rest[j] == 'E')) {
        ++j;
        if (j < rest.size() && (rest[j] == '+' || rest[j] == '-'))
            ++j;
        size_t expDigits = 0;
        while (j < rest.size() && is_digit(rest[j]))
            ++j, ++expDigits;
        if (expDigits == 0)
            return std::nullopt;
    }
    if (j != rest.size())
        return std::nullopt;
    double v = 0;
    auto [ptr, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), v);
    if (ec == std::errc::result_out_of_range) {
        // from_chars leaves v unspecified here: decide by the exponent's sign.
        const bool tiny = rest.find("e-") != std::string::npos || rest.find("E-") != std::string::npos;
        // "1e-400" becomes 0.0 and "1e400" becomes infinity; the minus is applied afterwards, so
        // "-1e-400" gives -0.0.
        v = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    } else if (ec != std::errc() || ptr != rest.data() + rest.size()) {
        return std::nullopt;
    }
    return neg ? -v : v;
}

std::optional<std::uint64_t> parse_hex(QStringView text) {
    // from_chars in base 16 reads no prefix or sign, so the prefix is cut here; "0x" alone is left
    // empty and gives nothing, and a value above 2^64-1 overflows and gives nothing.
    std::string s = ascii_trimmed(text);
    if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
        s = s.substr(2);
    if (s.empty())
        return std::nullopt;
    std::uint64_t v = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 16);
    if (ec != std::errc() || ptr != s.data() + s.size())
        return std::nullopt;
    return v;
}

std::optional<std::int64_t> real_to_int(double v) {
    if (!std::isfinite(v))
        return std::nullopt;
    // Truncates toward zero, so -3.7 gives -3 and 3.7 gives 3.
    const double t = std::trunc(v);
    // 2^63 is exactly representable; anything at or above it does not fit.
    if (t >= 9223372036854775808.0 || t < -9223372036854775808.0)
        return std::nullopt;
    return static_cast<std::int64_t>(t);
}

} // namespace dodaz::numbers
