/*
 * Implements Table as a list of columns, each holding either numbers or texts, whose row count is
 * the larger of min_rows_ and the longest column. Writing goes through to_csv, which quotes text
 * cells with append_text and formats numbers with write_csv_number; write_csv then stores the
 * result through a save file. Reading runs CsvSplitter over the whole text, producing one Record
 * at a time whose cells are views into the text or into its own unescaped copies. from_csv takes
 * the first record as the header, maps each file column to a kept column through a slot table, and
 * parses every later record into those columns. Every read or write failure is raised as
 * std::runtime_error through fail.
 */
#include "libs/zazarude/table.h"
#include "libs/zazarude/fileMg.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <deque>
#include <limits>
#include <stdexcept>

namespace zazarude {
namespace {

[[noreturn]] void fail(const QString& what) {
    throw std::runtime_error(what.toStdString());
}

// A missing value writes no characters, so it comes out as an empty cell.
void append_number(QByteArray& out, double v) {
    char buf[kCsvNumberMax];
    out.append(buf, int(write_csv_number(buf, v) - buf));
}

// Scans the UTF-8 bytes; multi-byte UTF-8 sequences never contain these ASCII bytes, so checking
// byte by byte is exact.
bool needs_quotes(const QByteArray& cell) {
    for (const char c : cell)
        if (c == ',' || c == '"' || c == '\n' || c == '\r')
            return true;
    return false;
}

void append_text(QByteArray& out, const QString& text) {
    const QByteArray cell = text.toUtf8();
    if (!needs_quotes(cell)) {
        out.append(cell);
        return;
    }
    out.append('"');
    // Each quote is doubled inside the surrounding quotes, so a"b is written as "a""b".
    for (const char c : cell) {
        if (c == '"')
            out.append('"');
        out.append(c);
    }
    out.append('"');
}

// One record of the CSV text: its cells and the line it starts on. A plain
// cell is a view into the text; a quoted one is unescaped into `owned`
// (a deque, so the views into earlier cells stay valid).
struct Record {
    // Each view points into either the input text or an entry of owned, so it is valid only while
    // both live and until the next call to next clears the record.
    std::vector<QByteArrayView> cells;
    std::deque<QByteArray> owned;
    // The 1-based line of the text on which the record begins.
    std::int64_t line = 0;
};

// Splits CSV text into records: quoted cells may hold commas, doubled quotes
// and line breaks; a CR before a LF is dropped; a blank line is no record.
class CsvSplitter {
public:
    // Only stores a reference, so the bytes must outlive the splitter; a byte order mark is
    // skipped only at the very start.
    explicit CsvSplitter(const QByteArray& bytes) : s_(bytes), n_(bytes.size()) {
        if (s_.startsWith("\xEF\xBB\xBF"))
            pos_ = 3;
    }

    bool next(Record& rec) {
        while (pos_ < n_) {
            rec.cells.clear();
            rec.owned.clear();
            rec.line = line_;
            const bool quoted = read_record(rec);
            // A record such as "," gives two empty cells and is kept. cells[0] always exists,
            // because read_record pushes at least one cell.
            if (quoted || rec.cells.size() > 1 || !rec.cells[0].isEmpty())
                return true;
        }
        return false;
    }

private:
    bool at_line_end(qsizetype p) const { return p >= n_ || s_[p] == '\n'; }

    // True when the record held a quoted cell (so "" is a record, a blank line is not).
    bool read_record(Record& rec) {
        bool any_quote = false;
        for (;;) {
            const qsizetype start = pos_;
            while (pos_ < n_ && s_[pos_] != ',' && s_[pos_] != '\n' && s_[pos_] != '"')
                ++pos_;
            // A quote anywhere in a cell hands the whole cell to read_quoted from its start, so
            // ab"c,d"e becomes the single cell abc,de.
            if (pos_ < n_ && s_[pos_] == '"') {
                any_quote = true;
                rec.cells.push_back(read_quoted(rec, start));
            } else {
                qsizetype end = pos_;
                // A CR is dropped only just before a LF or the end of the text; a CR elsewhere in
                // an unquoted cell stays.
                if (at_line_end(pos_) && end > start && s_[end - 1] == '\r')
                    --end;
                rec.cells.push_back(QByteArrayView(s_.constData() + start, end - start));
            }
            if (pos_ >= n_)
                return any_quote;
            // Consumes the comma or LF. Text that ends without a LF has already returned above.
            if (s_[pos_++] == '\n') {
                ++line_;
                return any_quote;
            }
        }
    }

    // The rest of a cell that holds a quote, from `start`; stops at its end.
    QByteArrayView read_quoted(Record& rec, qsizetype start) {
        // The buffer starts with the unquoted bytes that came before the quote.
        QByteArray& buf = rec.owned.emplace_back(s_.constData() + start, pos_ - start);
        bool quoted = false;
        bool trailing_cr = false; // an unquoted CR last, dropped before a line end
        while (pos_ < n_) {
            const char c = s_[pos_];
            if (quoted) {
                ++pos_;
                if (c == '"' && pos_ < n_ && s_[pos_] == '"') {
                    buf.append('"');
                    ++pos_;
                } else if (c == '"') {
                    quoted = false;
                } else {
                    // Line breaks inside quotes are counted, so the line numbers of later records
                    // stay right.
                    if (c == '\n')
                        ++line_;
                    buf.append(c);
                }
                // A CR inside quotes is content and is never dropped.
                trailing_cr = false;
                continue;
            }
            if (c == ',' || c == '\n')
                break;
            ++pos_;
            if (c == '"') {
                quoted = true;
                continue;
            }
            buf.append(c);
            trailing_cr = c == '\r';
        }
        // Only a final unquoted CR followed by a line end or the end of the text is removed.
        if (trailing_cr && at_line_end(pos_))
            buf.chop(1);
        return buf;
    }

    const QByteArray& s_;
    const qsizetype n_;
    qsizetype pos_ = 0;
    std::int64_t line_ = 1;
};

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// A numeric cell: surrounding blanks ignored, empty is missing, an optional
// leading '+'. False when the cell is no number.
bool parse_number(QByteArrayView cell, double& out) {
    const char* b = cell.data();
    const char* e = b + cell.size();
    while (b < e && is_blank(*b))
        ++b;
    while (e > b && is_blank(e[-1]))
        --e;
    if (b == e) {
        out = Table::missing();
        return true;
    }
    // The '+' is skipped only when something other than '-' follows, because from_chars takes no
    // leading '+'; a lone "+" or "+-1" therefore fails.
    if (*b == '+' && e - b > 1 && b[1] != '-')
        ++b;
    const auto res = std::from_chars(b, e, out, std::chars_format::general);
    // The whole trimmed cell must be consumed and within range, so "1x" or a value too large for a
    // double is not a number.
    return res.ec == std::errc() && res.ptr == e;
}

// A cell's text. Unlike QString::fromUtf8, a leading U+FEFF is kept: the
// file's byte order mark was dropped before the cells were split, so one
// here belongs to the cell.
QString cell_string(QByteArrayView cell) {
    QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decode(cell);
}

// Names the input in error messages when the caller gave no source.
QString describe(const QString& source) {
    return source.isEmpty() ? QStringLiteral("CSV") : source;
}

} // namespace

double Table::missing() {
    return std::numeric_limits<double>::quiet_NaN();
}
// Any NaN counts as missing, not only the one missing() returns.
bool Table::is_missing(double v) {
    return std::isnan(v);
}

// ---- building ----

Table::Column& Table::slot_for(const QString& name) {
    // An existing column keeps its position; only a new name is appended.
    const int i = column_index(name);
    if (i >= 0)
        return cols_[size_t(i)];
    // A new column starts numeric and empty; the callers then set its kind.
    cols_.push_back(Column{name, false, {}, {}});
    return cols_.back();
}

void Table::set_column(const QString& name, Values values) {
    Column& c = slot_for(name);
    // The other storage is cleared so that Column::size reads the storage that matches the kind.
    c.text = false;
    c.cells.clear();
    c.values = std::move(values);
}

void Table::set_text_column(const QString& name, QStringList cells) {
    Column& c = slot_for(name);
    c.text = true;
    c.values.clear();
    c.cells = std::move(cells);
}

// The kind of an existing column is left as it is, so this may return the position of a text
// column, which set then rejects.
int Table::ensure_column(const QString& name) {
    const int i = column_index(name);
    if (i >= 0)
        return i;
    cols_.push_back(Column{name, false, {}, {}});
    return int(cols_.size()) - 1;
}

void Table::set(std::int64_t row, int col, double v) {
    if (col < 0 || col >= column_count())
        throw std::out_of_range("table has no column at position " + std::to_string(col));
    Column& c = cols_[size_t(col)];
    if (c.text)
        throw std::invalid_argument("column \"" + c.name.toStdString() + "\" holds texts, not numbers");
    if (row < 0)
        throw std::invalid_argument("negative row " + std::to_string(row));
    // Filling the gap with missing values: set(5, col, 1.0) on an empty column gives six values,
    // the first five missing, and the table grows to six rows.
    if (std::int64_t(c.values.size()) <= row)
        c.values.resize(size_t(row) + 1, missing());
    c.values[size_t(row)] = v;
}

void Table::set(std::int64_t row, const QString& name, double v) {
    const int i = column_index(name);
    if (i < 0)
        throw std::out_of_range("no column \"" + name.toStdString() + "\"");
    set(row, i, v);
}

std::int64_t Table::append_row() {
    // Counted from row_count, so rows exist even when no column holds values: with columns of
    // length 3, this returns 3 and row_count becomes 4.
    min_rows_ = row_count() + 1;
    return min_rows_ - 1;
}

// ---- reading ----

std::int64_t Table::row_count() const {
    std::int64_t n = min_rows_;
    for (const auto& c : cols_)
        n = std::max(n, c.size());
    return n;
}

QStringList Table::column_names() const {
    QStringList out;
    out.reserve(qsizetype(cols_.size()));
    for (const auto& c : cols_)
        out << c.name;
    return out;
}

// Linear scan; with names that repeat, the first one wins.
int Table::column_index(const QString& name) const {
    for (size_t i = 0; i < cols_.size(); ++i)
        if (cols_[i].name == name)
            return int(i);
    return -1;
}

bool Table::is_text(int col) const {
    return col >= 0 && col < column_count() && cols_[size_t(col)].text;
}

const Table::Column& Table::col_checked(const QString& name) const {
    const int i = column_index(name);
    if (i < 0)
        throw std::out_of_range("no column \"" + name.toStdString() + "\"");
    return cols_[size_t(i)];
}

const Table::Values& Table::column(const QString& name) const {
    const Column& c = col_checked(name);
    if (c.text)
        throw std::invalid_argument("column \"" + name.toStdString() + "\" holds texts, not numbers");
    return c.values;
}

const QStringList& Table::text_column(const QString& name) const {
    const Column& c = col_checked(name);
    if (!c.text)
        throw std::invalid_argument("column \"" + name.toStdString() + "\" holds numbers, not texts");
    return c.cells;
}

double Table::value(std::int64_t row, const QString& name) const {
    const Values& v = column(name);
    // Throws as column() does for an absent or text column; an index outside the column gives
    // missing.
    return row >= 0 && row < std::int64_t(v.size()) ? v[size_t(row)] : missing();
}

QString Table::cell_text(std::int64_t row, int col) const {
    if (col < 0 || col >= column_count() || row < 0)
        return QString();
    const Column& c = cols_[size_t(col)];
    if (c.text)
        return row < c.cells.size() ? c.cells[row] : QString();
    QByteArray out;
    if (row < std::int64_t(c.values.size()))
        append_number(out, c.values[size_t(row)]);
    // A missing value gives "" because write_csv_number writes nothing; the number text is plain
    // ASCII, so Latin-1 decoding is exact.
    return QString::fromLatin1(out);
}

Table::Values Table::column_window(const QString& name, const RowWindow& window) const {
    const Values& v = column(name);
    // The window is resolved against the whole table, so rows past this column's own length still
    // appear, as missing values.
    const auto span = window.resolve(row_count());
    Values out;
    out.reserve(size_t(span.size()));
    for (std::int64_t r = span.begin; r < span.end; ++r)
        out.push_back(r < std::int64_t(v.size()) ? v[size_t(r)] : missing());
    return out;
}

// ---- CSV ----

QByteArray Table::to_csv() const {
    QByteArray out;
    // The row-number column is written only when its header is not empty.
    const bool index = !index_header_.isEmpty();
    bool first = true;
    // Puts a comma before every cell except the first of a line; first is reset at the start of
    // each row.
    auto sep = [&] {
        if (!first)
            out.append(',');
        first = false;
    };
    if (index) {
        sep();
        append_text(out, index_header_);
    }
    for (const auto& c : cols_) {
        sep();
        append_text(out, c.name);
    }
    // A lone column named "" likewise: its blank header line would be skipped
    // and the first row read as the header.
    if (out.isEmpty() && !cols_.empty())
        out.append("\"\"");
    // A first name that begins like a byte order mark would lose it to the
    // reader, which drops one at the start of a file: quoted, it stays.
    if (out.startsWith("\xEF\xBB\xBF")) {
        // A name starting with those bytes was not quoted, so it holds no comma; the first comma
        // is therefore the end of that name.
        const qsizetype comma = out.indexOf(',');
        out.insert(comma < 0 ? out.size() : comma, '"');
        out.prepend('"');
    }
    out.append('\n');
    const std::int64_t rows = row_count();
    // Only a capacity hint of about 8 bytes per cell.
    out.reserve(out.size() + rows * qsizetype(cols_.size() + 1) * 8);
    for (std::int64_t r = 0; r < rows; ++r) {
        first = true;
        if (index) {
            sep();
            out.append(QByteArray::number(qlonglong(r)));
        }
        const qsizetype row_start = out.size();
        for (const auto& c : cols_) {
            sep();
            if (c.text) {
                // Cells past the end of a shorter column are left empty, for texts and numbers
                // alike.
                if (r < c.cells.size())
                    append_text(out, c.cells[r]);
            } else if (r < std::int64_t(c.values.size())) {
                append_number(out, c.values[size_t(r)]);
            }
        }
        // A row of one empty cell would be a blank line, which readers skip.
        if (out.size() == row_start)
            out.append("\"\"");
        out.append('\n');
    }
    return out;
}

void Table::write_csv(const QString& path) const {
    // The save file writes to a temporary file and replaces the file at path only on commit.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        fail(QStringLiteral("cannot write %1: %2").arg(path, f.errorString()));
    const QByteArray bytes = to_csv();
    // The explicit flush: a commit does not notice when the buffered rest of
    // a small file fails to reach the disk, and would put it in place cut short.
    errno = 0;
    // The checks stop at the first failure, so commit is never reached after a short write or a
    // failed flush, and the earlier file stays in place.
    if (f.write(bytes) != bytes.size() || !f.flush() || !f.commit())
        fail(QStringLiteral("cannot write %1: %2").arg(path, fileMg::write_error_text(f, errno)));
}

Table Table::from_csv(const QByteArray& bytes, const QString& source) {
    return from_csv(bytes, source, {});
}

Table Table::from_csv(const QByteArray& bytes, const QString& source, const ReadOptions& options) {
    Table t;
    CsvSplitter split(bytes);
    Record rec;
    // Empty text, or text of only blank lines, gives a table with no columns and no rows.
    if (!split.next(rec))
        return t;
    size_t first = 0;
    // The index column's header is kept; its cells are skipped, because every loop below starts at
    // first.
    if (options.first_column_is_index) {
        t.index_header_ = cell_string(rec.cells[0]);
        first = 1;
    }
    const size_t width = rec.cells.size();
    // -1 marks a file column that is not kept.
    std::vector<int> slot(width, -1); // the kept column of each file column
    for (size_t i = first; i < width; ++i) {
        const QString name = cell_string(rec.cells[i]);
        if (!options.only_columns.isEmpty() && !options.only_columns.contains(name))
            continue;
        slot[i] = int(t.cols_.size());
        // Duplicates are checked only among kept columns, so a repeated name that only_columns
        // leaves out is no error.
        if (t.has_column(name))
            fail(QStringLiteral("%1 line %2: column \"%3\" appears twice")
                     .arg(describe(source), QString::number(rec.line), name));
        // Names in text_columns that the header lacks are ignored.
        t.cols_.push_back(Column{name, options.text_columns.contains(name), {}, {}});
    }
    std::int64_t row = 0;
    while (split.next(rec)) {
        // row counts data rows from 0, while line is the line in the file.
        if (rec.cells.size() > width)
            fail(QStringLiteral("%1 row %2 (line %3): %4 cells, header has %5")
                     .arg(describe(source), QString::number(row), QString::number(rec.line),
                          QString::number(rec.cells.size()), QString::number(width)));
        for (size_t i = first; i < width; ++i) {
            if (slot[i] < 0)
                continue;
            Column& c = t.cols_[size_t(slot[i])];
            // Cells missing from a short row read as empty: missing for numbers, an empty text for
            // texts.
            const QByteArrayView cell = i < rec.cells.size() ? rec.cells[i] : QByteArrayView();
            if (c.text) {
                c.cells << cell_string(cell);
                continue;
            }
            double v = 0;
            if (!parse_number(cell, v))
                fail(QStringLiteral("%1 row %2 (line %3), column \"%4\": \"%5\" is not a number")
                         .arg(describe(source), QString::number(row), QString::number(rec.line), c.name,
                              QString::fromUtf8(cell)));
            c.values.push_back(v);
        }
        ++row;
    }
    // Keeps the row count even when no columns are kept, for example when none of only_columns
    // appears in the header.
    t.min_rows_ = row;
    return t;
}

Table Table::read_csv(const QString& path) {
    return read_csv(path, {});
}

Table Table::read_csv(const QString& path, const ReadOptions& options) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read %1: %2").arg(path, f.errorString()));
    // The whole file is read into memory, and its path names it in error messages.
    return from_csv(f.readAll(), path, options);
}

char* write_csv_number(char* out, double v) {
    if (std::isnan(v))
        return out;
    // to_chars without a format gives the shortest form that reads back to the same double;
    // infinities come out as inf and -inf, which parse_number reads back through from_chars.
    return std::to_chars(out, out + kCsvNumberMax, v).ptr;
}

} // namespace zazarude
