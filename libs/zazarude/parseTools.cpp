#include "libs/zazarude/parseTools.h"

namespace zazarude::parseTools {

// ---- location lines ----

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
