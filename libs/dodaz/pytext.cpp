/*
 * Renders values the way the tool's messages print them, following Python's repr rules. float_repr
 * lays out the shortest round-trip digits from std::to_chars in fixed or exponent form by
 * magnitude, and number_text prefers plain integers. str_repr quotes and escapes by code point
 * using a Unicode category test, the list and error helpers build on it, and fixed writes
 * locale-independent decimals.
 */
#include "libs/dodaz/pytext.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace dodaz::pytext {

QString float_repr(double v) {
    if (std::isnan(v))
        return QStringLiteral("nan");
    if (std::isinf(v))
        return v > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    // Shortest digits, then laid out by the magnitude rule.
    char buf[64];
    // With no precision, scientific form gives the shortest digits that read back to v, e.g. 150
    // as "1.5e+02", which is split into sign, digits "15" and exponent 2.
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    std::string sci(buf, res.ptr);
    const bool neg = sci[0] == '-';
    if (neg)
        sci.erase(0, 1);
    const auto epos = sci.find('e');
    std::string mant = sci.substr(0, epos);
    const int exp = std::stoi(sci.substr(epos + 1));
    std::string digits;
    for (char c : mant)
        if (c != '.')
            digits.push_back(c);
    std::string out;
    const double a = std::fabs(v);
    if (a == 0.0 || (a >= 1e-4 && a < 1e16)) {
        if (a == 0.0) {
            // Zero of either sign prints "0.0"; the sign removed above is put back at the end, so
            // -0.0 gives "-0.0".
            out = "0.0";
        } else if (exp >= 0) {
            // For 150, the first exp+1 = 3 digits form the integer part ("15" padded to "150"); no
            // digits remain, so the fraction is "0", giving "150.0".
            std::string ip = digits.substr(0, std::min<size_t>(digits.size(), size_t(exp) + 1));
            while (int(ip.size()) < exp + 1)
                ip.push_back('0');
            std::string fp = digits.size() > size_t(exp) + 1 ? digits.substr(size_t(exp) + 1) : "0";
            out = ip + "." + fp;
        } else {
            // For 0.00025, digits "25" and exp -4 give three zeros after the point: "0.00025".
            out = "0." + std::string(size_t(-exp - 1), '0') + digits;
        }
    } else {
        out = digits.substr(0, 1);
        if (digits.size() > 1)
            out += "." + digits.substr(1);
        char e[16];
        // The exponent carries a sign and at least two digits: 1e-05 prints "1e-05", 2.5e16 prints
        // "2.5e+16".
        std::snprintf(e, sizeof e, "e%c%02d", exp < 0 ? '-' : '+', std::abs(exp));
        out += e;
    }
    if (neg)
        out.insert(out.begin(), '-');
    return QString::fromLatin1(out.data(), int(out.size()));
}

QString number_text(double v) {
    // 3.0 gives "3" and -0.0 gives "0", since the cast drops the sign; from 1e16 on, float_repr's
    // exponent form is used.
    if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 1e16)
        return QString::number(static_cast<long long>(v));
    return float_repr(v);
}

namespace {

// Python's str.isprintable: controls, format characters, surrogates, private
// use, unassigned code points and separators other than the space are escaped.
bool printable(char32_t u) {
    if (u == U' ')
        return true;
    switch (QChar::category(u)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return false;
    default:
        return true;
    }
}

} // namespace

QString str_repr(const QString& s) {
    const bool hasSingle = s.contains(QLatin1Char('\''));
    const bool hasDouble = s.contains(QLatin1Char('"'));
    // Double quotes are used only when the text holds a single quote and no double quote, so it's
    // becomes "it's"; otherwise single quotes are used and any inside are escaped.
    const char32_t q = (hasSingle && !hasDouble) ? U'"' : U'\'';
    QString out;
    out.reserve(s.size() + 2);
    out += QChar(q);
    // By code point, so a character outside the BMP is one character and a
    // lone surrogate is escaped rather than copied.
    for (qsizetype i = 0; i < s.size(); ++i) {
        char32_t u = s.at(i).unicode();
        // A high surrogate followed by a low one becomes one code point and the low half is
        // skipped; an unpaired surrogate reaches the escape branch as Other_Surrogate.
        if (QChar::isHighSurrogate(u) && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) {
            u = QChar::surrogateToUcs4(s.at(i), s.at(i + 1));
            ++i;
        }
        if (u == q || u == U'\\') {
            out += QLatin1Char('\\');
            out += QChar(u);
        } else if (u == U'\n') {
            out += QStringLiteral("\\n");
        } else if (u == U'\r') {
            out += QStringLiteral("\\r");
        } else if (u == U'\t') {
            out += QStringLiteral("\\t");
        } else if (!printable(u)) {
            if (u <= 0xff)
                out += QStringLiteral("\\x%1").arg(uint(u), 2, 16, QLatin1Char('0'));
            else if (u <= 0xffff)
                out += QStringLiteral("\\u%1").arg(uint(u), 4, 16, QLatin1Char('0'));
            else
                out += QStringLiteral("\\U%1").arg(uint(u), 8, 16, QLatin1Char('0'));
        } else {
            out += QString::fromUcs4(&u, 1);
        }
    }
    out += QChar(q);
    return out;
}

QString list_repr(const QStringList& items) {
    QStringList parts;
    parts.reserve(items.size());
    for (const auto& i : items)
        parts << str_repr(i);
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

QString int_list_repr(const QList<qint64>& items) {
    QStringList parts;
    for (auto i : items)
        parts << QString::number(i);
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

QString bool_text(bool v) { return v ? QStringLiteral("True") : QStringLiteral("False"); }

QString error_repr(const QString& kind, const QString& message) {
    return kind + QLatin1Char('(') + str_repr(message) + QLatin1Char(')');
}

QString fixed(double v, int decimals) {
    if (std::isnan(v))
        return QStringLiteral("nan");
    if (std::isinf(v))
        return v > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    if (decimals < 0)
        decimals = 6; // printf takes a negative precision as none given
    // Room for the 309 integer digits of the largest double and the decimals.
    std::string buf(size_t(decimals) + 320, '\0');
    // With a precision, to_chars rounds as printf's %.Nf does in the C locale, e.g. 1/3 with 2
    // decimals gives "0.33"; on error, QString::number with the same precision is used.
    auto res = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed, decimals);
    if (res.ec != std::errc())
        return QString::number(v, 'f', decimals);
    return QString::fromLatin1(buf.data(), qsizetype(res.ptr - buf.data()));
}

} // namespace dodaz::pytext
