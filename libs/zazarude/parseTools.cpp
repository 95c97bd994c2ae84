#include "libs/zazarude/parseTools.h"

#include "libs/zazarude/fileMg.h"
#include "libs/zazarude/lineReader.h"
#include "libs/zazarude/locationTable.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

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

// Characters of either kind: UTF-16 of decoded lines, or the raw bytes of a
// recorded log (every character of the grammar is ASCII, so UTF-8 text reads
// the same as its decoded form).
inline unsigned code_unit(char16_t c) {
    return c;
}
inline unsigned code_unit(char c) {
    return static_cast<unsigned char>(c);
}

template <class Ch> class LocScanner {
public:
    LocScanner(const Ch* b, const Ch* e) : p_(b), e_(e) {}

    bool at_end() const { return p_ == e_; }
    unsigned peek() const { return p_ < e_ ? code_unit(*p_) : 0u; }
    unsigned prev() const { return code_unit(*(p_ - 1)); }

    static bool is_blank(unsigned c) { return c == ' ' || c == '\t'; }
    static bool is_digit(unsigned c) { return c >= '0' && c <= '9'; }

    // True when at least one blank was skipped.
    bool skip_blanks() {
        const Ch* start = p_;
        while (p_ < e_ && is_blank(code_unit(*p_)))
            ++p_;
        return p_ != start;
    }

    // An ASCII literal at the cursor, consumed when it matches.
    bool literal(std::string_view lit) {
        if (std::size_t(e_ - p_) < lit.size())
            return false;
        for (std::size_t i = 0; i < lit.size(); ++i)
            if (code_unit(p_[i]) != static_cast<unsigned char>(lit[i]))
                return false;
        p_ += lit.size();
        return true;
    }

    // Consumes the run of non-blank characters at the cursor and tells
    // whether it is `w`; last_word_is compares that same run again.
    bool word_is(std::string_view w) {
        word_ = p_;
        while (p_ < e_ && !is_blank(code_unit(*p_)))
            ++p_;
        return last_word_is(w);
    }
    bool last_word_is(std::string_view w) const {
        if (std::size_t(p_ - word_) != w.size())
            return false;
        for (std::size_t i = 0; i < w.size(); ++i)
            if (code_unit(word_[i]) != static_cast<unsigned char>(w[i]))
                return false;
        return true;
    }

    // Decimal digits only, no sign; refused on overflow of 64 bits.
    bool unsigned_int(std::uint64_t& out) {
        if (!is_digit(peek()))
            return false;
        std::uint64_t v = 0;
        while (p_ < e_ && is_digit(code_unit(*p_))) {
            const std::uint64_t d = std::uint64_t(code_unit(*p_) - '0');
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
        if (peek() != '(')
            return false;
        ++p_;
        for (;;) {
            skip_blanks();
            const unsigned c = peek();
            if (c == ',' || c == ')') {
                entry.append(std::nullopt);
            } else {
                double v;
                if (!real(v))
                    return false;
                entry.append(v);
                skip_blanks();
            }
            const unsigned sep = peek();
            if (sep == ')') {
                ++p_;
                return true;
            }
            if (sep != ',')
                return false;
            ++p_;
        }
    }

    // Groups after a count token, with or without blanks before each.
    bool groups(std::vector<Entry>& out) {
        for (;;) {
            const Ch* mark = p_;
            skip_blanks();
            if (peek() != '(') {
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
        const Ch* q = p_;
        bool neg = false;
        if (q < e_ && (code_unit(*q) == '+' || code_unit(*q) == '-'))
            neg = code_unit(*q++) == '-';
        std::uint64_t mant = 0;
        int digits = 0, frac = 0;
        while (q < e_ && is_digit(code_unit(*q))) {
            mant = mant * 10 + std::uint64_t(code_unit(*q++) - '0');
            if (++digits > 15)
                return false;
        }
        if (q < e_ && code_unit(*q) == '.') {
            ++q;
            while (q < e_ && is_digit(code_unit(*q))) {
                mant = mant * 10 + std::uint64_t(code_unit(*q++) - '0');
                ++frac;
                if (++digits > 15)
                    return false;
            }
        }
        if (digits == 0)
            return false;
        int exp10 = 0;
        if (q < e_ && (code_unit(*q) == 'e' || code_unit(*q) == 'E')) {
            const Ch* x = q + 1;
            bool eneg = false;
            if (x < e_ && (code_unit(*x) == '+' || code_unit(*x) == '-'))
                eneg = code_unit(*x++) == '-';
            if (x == e_ || !is_digit(code_unit(*x)))
                return false;
            while (x < e_ && is_digit(code_unit(*x))) {
                exp10 = exp10 * 10 + int(code_unit(*x++) - '0');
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
        const Ch* start = p_;
        const Ch* q = p_;
        if (q < e_ && (code_unit(*q) == '+' || code_unit(*q) == '-'))
            ++q;
        const Ch* mant = q;
        std::size_t digits = 0;
        while (q < e_ && is_digit(code_unit(*q)))
            ++q, ++digits;
        if (q < e_ && code_unit(*q) == '.') {
            ++q;
            while (q < e_ && is_digit(code_unit(*q)))
                ++q, ++digits;
        }
        if (digits == 0)
            return false;
        if (q < e_ && (code_unit(*q) == 'e' || code_unit(*q) == 'E')) {
            const Ch* exp = q + 1;
            if (exp < e_ && (code_unit(*exp) == '+' || code_unit(*exp) == '-'))
                ++exp;
            if (exp == e_ || !is_digit(code_unit(*exp)))
                return false;
            while (exp < e_ && is_digit(code_unit(*exp)))
                ++exp;
            q = exp;
        }
        // from_chars takes no leading '+', and wants narrow characters.
        const Ch* from = (code_unit(*start) == '+') ? mant : start;
        const std::size_t n = std::size_t(q - from);
        std::array<char, 64> small;
        std::string large;
        char* buf = small.data();
        if (n > small.size()) {
            large.resize(n);
            buf = large.data();
        }
        for (std::size_t i = 0; i < n; ++i)
            buf[i] = char(code_unit(from[i]));
        double v = 0;
        const auto [ptr, ec] = std::from_chars(buf, buf + n, v);
        if (ec != std::errc() || ptr != buf + n)
            return false;
        out = v;
        p_ = q;
        return true;
    }

    const Ch* p_;
    const Ch* e_;
    const Ch* word_ = nullptr;
};

enum class Tag { Loc2D, Loc3D, Either };

// One pass over a location line. `want_ap` is 0 or 1, or -1 for either AP.
// `out` is reused from line to line, so its lists keep their room.
template <class Ch> bool parse_location(const Ch* b, const Ch* e, Tag tag, int want_ap, LocationLine& out) {
    LocScanner<Ch> s(b, e);
    s.skip_blanks();
    out.result.typ.clear();
    out.result.raw_data.clear();
    out.result.clst_data.clear();
    if (tag != Tag::Loc3D && s.literal("[LOC2D]"))
        out.three_d = false;
    else if (tag != Tag::Loc2D && s.literal("[LOC3D]"))
        out.three_d = true;
    else
        return false;
    if (!s.skip_blanks())
        return false;
    if (s.word_is("ap0"))
        out.ap = 0;
    else if (s.last_word_is("ap1"))
        out.ap = 1;
    else
        return false;
    if ((want_ap >= 0 && out.ap != want_ap) || !s.skip_blanks())
        return false;

    DetectionResult& r = out.result;
    if (s.word_is("org"))
        r.typ = QStringLiteral("org");
    else if (s.last_word_is("asmt"))
        r.typ = QStringLiteral("asmt");
    else if (!s.last_word_is("-"))
        return false;
    if (!s.skip_blanks())
        return false;

    std::uint64_t raw_n = 0, clst_n = 0;
    if (!s.literal("fn=") || !s.unsigned_int(out.frame) || !s.skip_blanks())
        return false;
    // Room for the groups the count announces, so a usual line allocates once per list.
    if (!s.literal("raw=") || !s.unsigned_int(raw_n))
        return false;
    r.raw_data.reserve(std::size_t(std::min<std::uint64_t>(raw_n, 16)));
    if (!s.groups(r.raw_data))
        return false;
    // "clst=" starts a new token: it needs a blank before it unless a group just closed.
    const bool separated = s.skip_blanks() || (!r.raw_data.empty() && s.prev() == ')');
    if (!separated || !s.literal("clst=") || !s.unsigned_int(clst_n))
        return false;
    r.clst_data.reserve(std::size_t(std::min<std::uint64_t>(clst_n, 16)));
    if (!s.groups(r.clst_data))
        return false;
    s.skip_blanks();
    if (!s.at_end())
        return false;
    r.raw_n = double(raw_n);
    r.clst_n = double(clst_n);
    return true;
}

// The AP asked for must itself be one of the module's two, else nothing matches.
int ap_index(QStringView ap) {
    if (ap.size() != 3 || ap[0] != u'a' || ap[1] != u'p' || (ap[2] != u'0' && ap[2] != u'1'))
        return -1;
    return ap[2] == u'0' ? 0 : 1;
}

std::optional<DetectionResult> parse_one_ap(QStringView line, QStringView ap, Tag tag) {
    const int want = ap_index(ap);
    if (want < 0)
        return std::nullopt;
    const auto* b = reinterpret_cast<const char16_t*>(line.utf16());
    LocationLine res;
    if (!parse_location(b, b + line.size(), tag, want, res))
        return std::nullopt;
    return std::move(res.result);
}

} // namespace

std::optional<DetectionResult> paresLine_mcuLog(QStringView line, QStringView ap) {
    return parse_one_ap(line, ap, Tag::Loc2D);
}

std::optional<DetectionResult> paresLine_mcuLog_3D(QStringView line, QStringView ap) {
    return parse_one_ap(line, ap, Tag::Loc3D);
}

bool parseLine_location(QByteArrayView line, LocationLine& out) {
    return parse_location(line.data(), line.data() + line.size(), Tag::Either, -1, out);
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

// ---- recorded location logs ----

namespace {

std::runtime_error file_error(const char* what, const QString& path, const QString& why) {
    return std::runtime_error(QStringLiteral("%1 %2: %3").arg(QLatin1String(what), path, why).toStdString());
}

// One table file: written to a temporary file beside it and put in place
// only when complete. Its failures name the table, never the log.
struct TableFile {
    QSaveFile file;
    std::unique_ptr<LocationTableWriter> rows;

    explicit TableFile(const QString& path) : file(path) {
        if (!file.open(QIODevice::WriteOnly))
            throw file_error("cannot write", path, file.errorString());
    }
    void start(bool three_d) { rows = std::make_unique<LocationTableWriter>(file, three_d); }
    void add(const LocationLine& loc) {
        try {
            rows->add(loc);
        } catch (const std::exception& e) {
            throw file_error("cannot write", file.fileName(), QString::fromStdString(e.what()));
        }
    }
    void finish() {
        try {
            rows->finish();
        } catch (const std::exception& e) {
            throw file_error("cannot write", file.fileName(), QString::fromStdString(e.what()));
        }
    }
    void commit() {
        finish();
        // The explicit flush: a commit does not notice when the buffered rest
        // of a small file fails to reach the disk, and would put it in place
        // cut short.
        errno = 0;
        if (!file.flush())
            throw file_error("cannot write", file.fileName(), fileMg::write_error_text(file, errno));
        if (!file.commit())
            throw file_error("cannot write", file.fileName(), file.errorString());
    }
};

} // namespace

LogTables parseFile_mcuLog_toCSV(const QString& path, bool asmt, const QString& org_csv, const QString& asmt_csv) {
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        throw file_error("cannot read", path, in.errorString());
    TableFile org(org_csv);
    std::optional<TableFile> ass;
    if (asmt)
        ass.emplace(asmt_csv);
    LineReader lines(in);
    QByteArrayView line;
    const auto next_line = [&] {
        try {
            return lines.next(line);
        } catch (const std::runtime_error& e) {
            throw file_error("cannot read", path, QString::fromStdString(e.what()));
        }
    };
    LocationLine loc;
    bool first = true;
    while (next_line()) {
        if (first && line.startsWith("\xEF\xBB\xBF"))
            line = line.sliced(3);
        first = false;
        if (line.startsWith('#'))
            continue;
        if (!parseLine_location(line, loc) || loc.result.typ.isEmpty())
            continue;
        // The first location line tells whether the log is 2-D or 3-D.
        if (!org.rows) {
            org.start(loc.three_d);
            if (ass)
                ass->start(loc.three_d);
        }
        if (loc.result.typ == u"org")
            org.add(loc);
        else if (ass)
            ass->add(loc);
    }
    if (!org.rows) {
        org.start(false);
        if (ass)
            ass->start(false);
    }
    LogTables out;
    org.commit();
    out.org_rows = org.rows->rows();
    if (ass) {
        ass->finish();
        out.asmt_rows = ass->rows->rows();
        if (out.asmt_rows > 0) {
            ass->commit();
            out.asmt_written = true;
        } else {
            ass->file.cancelWriting();
        }
    }
    return out;
}

std::optional<FileDateCode> fileName_dateCode(const QString& path) {
    QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot > 0)
        name.truncate(dot);
    const QStringList fields = name.split(u'_');
    auto digits = [](QStringView f) {
        return !f.isEmpty() && std::all_of(f.begin(), f.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    };
    for (qsizetype i = 0; i + 1 < fields.size(); ++i) {
        const QString& d = fields[i];
        if ((d.size() != 8 && d.size() != 4) || !digits(d))
            continue;
        // "142855" or "142855-1": a counter after the time is not part of it.
        QStringView t = fields[i + 1];
        const qsizetype dash = t.indexOf(u'-');
        if (dash >= 0) {
            if (!digits(t.mid(dash + 1)))
                continue;
            t = t.left(dash);
        }
        if (t.size() != 6 || !digits(t))
            continue;
        FileDateCode c;
        c.year = d.size() == 8 ? d.left(4).toInt() : 0;
        c.mmdd = d.right(4).toInt();
        c.hhmmss = t.toInt();
        return c;
    }
    return std::nullopt;
}

std::optional<QString> parseEVK_fileNameTime(const QString& path) {
    const auto c = fileName_dateCode(path);
    if (!c)
        return std::nullopt;
    return QStringLiteral("%1_%2").arg(c->mmdd, 4, 10, QLatin1Char('0')).arg(c->hhmmss, 6, 10, QLatin1Char('0'));
}

} // namespace zazarude::parseTools
