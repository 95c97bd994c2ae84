#include "libs/zazarude/parseTools.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <string>

namespace zazarude::parseTools {

// ---- location lines ----
//
//   [LOC2D] <ap> <typ> fn=<frame> raw=<n> (<x>,<z>,<r>,<pow>)... clst=<m> (<x>,<z>,<r>)...
//   [LOC3D] <ap> <typ> fn=<frame> raw=<n> (<x>,<y>,<z>,<r>,<pow>)... clst=<m> (<x>,<y>,<z>,<r>)...
//
// Tokens are separated by blanks; groups may follow their count token with or
// without blanks, and blanks inside a group are allowed. A position left empty
// is an empty value. fn, raw and clst are unsigned integers; any number that
// does not fit (64-bit counts, finite doubles) makes the line malformed. The
// counts are the module's own and are kept as written, whatever number of
// groups follows; each group keeps the values it holds.
//
// The main window runs this on every received line, so it is a hand-written
// single pass over the UTF-16 text: no regex, no intermediate strings, and a
// quick refusal of lines of another kind on their first characters.

namespace {

class LocScanner {
public:
    explicit LocScanner(QStringView line) : p_(line.utf16()), e_(line.utf16() + line.size()) {}

    bool at_end() const { return p_ == e_; }
    char16_t peek() const { return p_ < e_ ? *p_ : char16_t(0); }
    char16_t prev() const { return *(p_ - 1); }

    static bool is_blank(char16_t c) { return c == u' ' || c == u'\t'; }
    static bool is_digit(char16_t c) { return c >= u'0' && c <= u'9'; }

    // True when at least one blank was skipped.
    bool skip_blanks() {
        const char16_t* start = p_;
        while (p_ < e_ && is_blank(*p_))
            ++p_;
        return p_ != start;
    }

    bool literal(std::u16string_view lit) {
        if (std::size_t(e_ - p_) < lit.size())
            return false;
        for (std::size_t i = 0; i < lit.size(); ++i)
            if (p_[i] != lit[i])
                return false;
        p_ += lit.size();
        return true;
    }

    // The run of non-blank characters at the cursor.
    std::u16string_view word() {
        const char16_t* start = p_;
        while (p_ < e_ && !is_blank(*p_))
            ++p_;
        return {start, std::size_t(p_ - start)};
    }

    // Decimal digits only, no sign; refused on overflow of 64 bits.
    bool unsigned_int(std::uint64_t& out) {
        if (!is_digit(peek()))
            return false;
        std::uint64_t v = 0;
        while (p_ < e_ && is_digit(*p_)) {
            const std::uint64_t d = std::uint64_t(*p_ - u'0');
            if (v > (UINT64_MAX - d) / 10)
                return false;
            v = v * 10 + d;
            ++p_;
        }
        out = v;
        return true;
    }

    // [+-]?(d+(.d*)?|.d+)([eE][+-]?d+)?, refused when it does not fit a finite double.
    bool real(double& out) {
        if (fast_real(out))
            return true;
        return exact_real(out);
    }

    // "(v, v, ...)" with optional blanks around each value.
    bool group(Entry& entry) {
        if (peek() != u'(')
            return false;
        ++p_;
        for (;;) {
            skip_blanks();
            const char16_t c = peek();
            if (c == u',' || c == u')') {
                entry.append(std::nullopt);
            } else {
                double v;
                if (!real(v))
                    return false;
                entry.append(v);
                skip_blanks();
            }
            const char16_t sep = peek();
            if (sep == u')') {
                ++p_;
                return true;
            }
            if (sep != u',')
                return false;
            ++p_;
        }
    }

    // Groups after a count token, with or without blanks before each.
    bool groups(std::vector<Entry>& out) {
        for (;;) {
            const char16_t* mark = p_;
            skip_blanks();
            if (peek() != u'(') {
                p_ = mark;
                return true;
            }
            Entry entry;
            if (!group(entry))
                return false;
            out.push_back(std::move(entry));
        }
    }

private:
    // The module's usual numbers ("858.5", "-40", "1.25e3"): at most 15
    // significant digits and a small power of ten. Both the digits and the
    // power are exact doubles then, so one multiplication or division gives
    // the correctly rounded value. Anything else goes to exact_real.
    bool fast_real(double& out) {
        static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                            1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        const char16_t* q = p_;
        bool neg = false;
        if (q < e_ && (*q == u'+' || *q == u'-'))
            neg = *q++ == u'-';
        std::uint64_t mant = 0;
        int digits = 0, frac = 0;
        while (q < e_ && is_digit(*q)) {
            mant = mant * 10 + std::uint64_t(*q++ - u'0');
            if (++digits > 15)
                return false;
        }
        if (q < e_ && *q == u'.') {
            ++q;
            while (q < e_ && is_digit(*q)) {
                mant = mant * 10 + std::uint64_t(*q++ - u'0');
                ++frac;
                if (++digits > 15)
                    return false;
            }
        }
        if (digits == 0)
            return false;
        int exp10 = 0;
        if (q < e_ && (*q == u'e' || *q == u'E')) {
            const char16_t* x = q + 1;
            bool eneg = false;
            if (x < e_ && (*x == u'+' || *x == u'-'))
                eneg = *x++ == u'-';
            if (x == e_ || !is_digit(*x))
                return false;
            while (x < e_ && is_digit(*x)) {
                exp10 = exp10 * 10 + int(*x++ - u'0');
                if (exp10 > 99)
                    return false;
            }
            if (eneg)
                exp10 = -exp10;
            q = x;
        }
        exp10 -= frac;
        if (exp10 < -22 || exp10 > 22)
            return false;
        double v = double(mant);
        v = exp10 < 0 ? v / kPow10[-exp10] : v * kPow10[exp10];
        out = neg ? -v : v;
        p_ = q;
        return true;
    }

    // Any other shape of the same grammar, read exactly.
    bool exact_real(double& out) {
        const char16_t* start = p_;
        const char16_t* q = p_;
        if (q < e_ && (*q == u'+' || *q == u'-'))
            ++q;
        const char16_t* mant = q;
        std::size_t digits = 0;
        while (q < e_ && is_digit(*q))
            ++q, ++digits;
        if (q < e_ && *q == u'.') {
            ++q;
            while (q < e_ && is_digit(*q))
                ++q, ++digits;
        }
        if (digits == 0)
            return false;
        if (q < e_ && (*q == u'e' || *q == u'E')) {
            const char16_t* exp = q + 1;
            if (exp < e_ && (*exp == u'+' || *exp == u'-'))
                ++exp;
            if (exp == e_ || !is_digit(*exp))
                return false;
            while (exp < e_ && is_digit(*exp))
                ++exp;
            q = exp;
        }
        // from_chars takes no leading '+', and wants narrow characters.
        const char16_t* from = (*start == u'+') ? mant : start;
        const std::size_t n = std::size_t(q - from);
        std::array<char, 64> small;
        std::string large;
        char* buf = small.data();
        if (n > small.size()) {
            large.resize(n);
            buf = large.data();
        }
        for (std::size_t i = 0; i < n; ++i)
            buf[i] = char(from[i]);
        double v = 0;
        const auto [ptr, ec] = std::from_chars(buf, buf + n, v);
        if (ec != std::errc() || ptr != buf + n)
            return false;
        out = v;
        p_ = q;
        return true;
    }

    const char16_t* p_;
    const char16_t* e_;
};

std::optional<DetectionResult> parse_location(QStringView line, QStringView ap, std::u16string_view tag) {
    // The AP asked for must itself be one of the module's two, else nothing matches.
    if (ap.size() != 3 || ap[0] != u'a' || ap[1] != u'p' || (ap[2] != u'0' && ap[2] != u'1'))
        return std::nullopt;
    LocScanner s(line);
    s.skip_blanks();
    if (!s.literal(tag) || !s.skip_blanks())
        return std::nullopt;
    const std::u16string_view line_ap = s.word();
    if (line_ap.size() != 3 || line_ap[0] != u'a' || line_ap[1] != u'p' || line_ap[2] != ap[2].unicode() ||
        !s.skip_blanks())
        return std::nullopt;

    DetectionResult r;
    const std::u16string_view typ = s.word();
    if (typ == u"org")
        r.typ = QStringLiteral("org");
    else if (typ == u"asmt")
        r.typ = QStringLiteral("asmt");
    else if (typ != u"-")
        return std::nullopt;
    if (!s.skip_blanks())
        return std::nullopt;

    std::uint64_t frame = 0, raw_n = 0, clst_n = 0;
    if (!s.literal(u"fn=") || !s.unsigned_int(frame) || !s.skip_blanks())
        return std::nullopt;
    // Room for the groups the count announces, so a usual line allocates once per list.
    if (!s.literal(u"raw=") || !s.unsigned_int(raw_n))
        return std::nullopt;
    r.raw_data.reserve(std::size_t(std::min<std::uint64_t>(raw_n, 16)));
    if (!s.groups(r.raw_data))
        return std::nullopt;
    // "clst=" starts a new token: it needs a blank before it unless a group just closed.
    const bool separated = s.skip_blanks() || (!r.raw_data.empty() && s.prev() == u')');
    if (!separated || !s.literal(u"clst=") || !s.unsigned_int(clst_n))
        return std::nullopt;
    r.clst_data.reserve(std::size_t(std::min<std::uint64_t>(clst_n, 16)));
    if (!s.groups(r.clst_data))
        return std::nullopt;
    s.skip_blanks();
    if (!s.at_end())
        return std::nullopt;
    r.raw_n = double(raw_n);
    r.clst_n = double(clst_n);
    return r;
}

} // namespace

std::optional<DetectionResult> paresLine_mcuLog(QStringView line, QStringView ap) {
    return parse_location(line, ap, u"[LOC2D]");
}

std::optional<DetectionResult> paresLine_mcuLog_3D(QStringView line, QStringView ap) {
    return parse_location(line, ap, u"[LOC3D]");
}

// ---- DETOUT, FFT and FIFO lines ----

namespace {

// The same scanner serves decoded lines (QChar) and raw recorded bytes (char).
inline unsigned code_of(QChar c) { return c.unicode(); }
inline unsigned code_of(char c) { return static_cast<unsigned char>(c); }

inline bool is_blank(unsigned c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

template <class Ch> struct TokenScan {
    const Ch* p;
    const Ch* end;
    // The next blank-separated token as [b, e); false at the end of the line.
    bool next(const Ch*& b, const Ch*& e) {
        while (p < end && is_blank(code_of(*p)))
            ++p;
        if (p == end)
            return false;
        b = p;
        while (p < end && !is_blank(code_of(*p)))
            ++p;
        e = p;
        return true;
    }
    bool at_end() {
        const Ch* b;
        const Ch* e;
        return !next(b, e);
    }
};

template <class Ch> bool token_is(const Ch* b, const Ch* e, const char* word) {
    for (; b < e; ++b, ++word)
        if (*word == 0 || code_of(*b) != static_cast<unsigned char>(*word))
            return false;
    return *word == 0;
}

inline int hex_value(unsigned c) {
    if (c >= '0' && c <= '9')
        return int(c - '0');
    if (c >= 'A' && c <= 'F')
        return int(c - 'A' + 10);
    if (c >= 'a' && c <= 'f')
        return int(c - 'a' + 10);
    return -1;
}

// Exactly 8 hex digits: a word cut short (a truncated recording) is refused
// rather than read as a smaller value.
template <class Ch> std::optional<quint32> hex32(const Ch* b, const Ch* e) {
    if (e - b != 8)
        return std::nullopt;
    quint32 v = 0;
    for (; b < e; ++b) {
        const int d = hex_value(code_of(*b));
        if (d < 0)
            return std::nullopt;
        v = (v << 4) | quint32(d);
    }
    return v;
}

// Unsigned decimal digits up to `limit`; anything else, or more, is nothing.
template <class Ch> std::optional<quint64> decimal(const Ch* b, const Ch* e, quint64 limit) {
    if (b == e)
        return std::nullopt;
    quint64 v = 0;
    for (; b < e; ++b) {
        const unsigned c = code_of(*b);
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + (c - '0');
        if (v > limit)
            return std::nullopt;
    }
    return v;
}

// [+-]?(d+(.d*)?|.d+)([eE][+-]?d+)? as a finite double.
std::optional<double> real_number(const QChar* b, const QChar* e) {
    const QChar* p = b;
    auto digits = [&]() {
        const QChar* s = p;
        while (p < e && p->unicode() >= '0' && p->unicode() <= '9')
            ++p;
        return p - s;
    };
    if (p < e && (*p == u'+' || *p == u'-'))
        ++p;
    qsizetype mant = digits();
    if (p < e && *p == u'.') {
        ++p;
        mant += digits();
    }
    if (mant == 0)
        return std::nullopt;
    if (p < e && (*p == u'e' || *p == u'E')) {
        ++p;
        if (p < e && (*p == u'+' || *p == u'-'))
            ++p;
        if (digits() == 0)
            return std::nullopt;
    }
    if (p != e)
        return std::nullopt;
    bool ok = false;
    const double v = QStringView(b, e).toDouble(&ok);
    if (!ok || !qIsFinite(v))
        return std::nullopt;
    return v;
}

// FFT starts beyond this do not fit: start + count must stay far from overflow.
constexpr quint64 kMaxFftStart = 0x7FFFFFFF;

template <class Ch> std::optional<FifoLine> parse_fifo(const Ch* p, const Ch* end) {
    TokenScan<Ch> t{p, end};
    const Ch* b;
    const Ch* e;
    if (!t.next(b, e) || !token_is(b, e, "[FIFO]") || !t.next(b, e))
        return std::nullopt;
    FifoLine line;
    if (token_is(b, e, "H")) {
        line.kind = FifoLine::Kind::Header;
        if (!t.next(b, e))
            return std::nullopt;
        const auto number = hex32(b, e);
        if (!number || !t.next(b, e))
            return std::nullopt;
        const auto size = decimal(b, e, 0xFFFFFFFFull);
        if (!size || *size == 0 || !t.at_end())
            return std::nullopt;
        line.number = *number;
        line.size = quint32(*size);
        return line;
    }
    if (!token_is(b, e, "D"))
        return std::nullopt;
    line.kind = FifoLine::Kind::Data;
    while (t.next(b, e)) {
        if (line.words.size() == FifoLine::kMaxWordsPerLine)
            return std::nullopt;
        const auto w = hex32(b, e);
        if (!w)
            return std::nullopt;
        line.words.append(*w);
    }
    if (line.words.isEmpty())
        return std::nullopt;
    return line;
}

void append_hex8(QString& out, quint32 v) {
    static const char16_t digits[] = u"0123456789ABCDEF";
    QChar buf[8];
    for (int i = 7; i >= 0; --i, v >>= 4)
        buf[i] = QChar(digits[v & 15]);
    out.append(buf, 8);
}

} // namespace

std::optional<bool> parseLine_mcuDETOUT(QStringView line) {
    TokenScan<QChar> t{line.data(), line.data() + line.size()};
    const QChar* b;
    const QChar* e;
    if (!t.next(b, e) || !token_is(b, e, "[DETOUT]") || !t.next(b, e))
        return std::nullopt;
    std::optional<bool> v;
    if (token_is(b, e, "1"))
        v = true;
    else if (token_is(b, e, "0"))
        v = false;
    if (!v || !t.at_end())
        return std::nullopt;
    return v;
}

std::pair<std::optional<qint64>, std::vector<double>> paresLine_fftData(QStringView line) {
    const std::pair<std::optional<qint64>, std::vector<double>> none{std::nullopt, {}};
    TokenScan<QChar> t{line.data(), line.data() + line.size()};
    const QChar* b;
    const QChar* e;
    if (!t.next(b, e) || !token_is(b, e, "[FFT]") || !t.next(b, e))
        return none;
    const auto start = decimal(b, e, kMaxFftStart);
    if (!start)
        return none;
    std::vector<double> values;
    while (t.next(b, e)) {
        const auto v = real_number(b, e);
        if (!v)
            return none;
        values.push_back(*v);
    }
    return {qint64(*start), std::move(values)};
}

QString FifoLine::text() const {
    QString out;
    if (kind == Kind::Header) {
        out.reserve(32);
        out += QStringLiteral("[FIFO] H ");
        append_hex8(out, number);
        out += QLatin1Char(' ');
        out += QString::number(size);
        return out;
    }
    out.reserve(8 + 9 * words.size());
    out += QStringLiteral("[FIFO] D");
    for (quint32 w : words) {
        out += QLatin1Char(' ');
        append_hex8(out, w);
    }
    return out;
}

std::optional<FifoLine> parseLine_fifoData(QStringView line) {
    return parse_fifo<QChar>(line.data(), line.data() + line.size());
}

std::optional<FifoLine> parseLine_fifoData(QByteArrayView line) {
    return parse_fifo<char>(line.data(), line.data() + line.size());
}

} // namespace zazarude::parseTools
