#include "libs/zazarude/table.h"

#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace zazarude {
namespace {

[[noreturn]] void fail(const QString& what) {
    throw std::runtime_error(what.toStdString());
}

void append_number(QByteArray& out, double v) {
    char buf[kCsvNumberMax];
    out.append(buf, int(write_csv_number(buf, v) - buf));
}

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
    for (const char c : cell) {
        if (c == '"')
            out.append('"');
        out.append(c);
    }
    out.append('"');
}

// One record of the CSV text: its cells and the line it starts on.
struct Record {
    std::vector<QByteArray> cells;
    std::int64_t line = 0;
};

// Splits CSV text into records: quoted cells may hold commas, doubled quotes
// and line breaks; a CR before a LF is dropped; a blank line is no record.
class CsvSplitter {
public:
    explicit CsvSplitter(const QByteArray& bytes) : s_(bytes) {
        if (s_.startsWith("\xEF\xBB\xBF"))
            pos_ = 3;
    }

    bool next(Record& rec) {
        while (pos_ < s_.size()) {
            rec.cells.clear();
            rec.line = line_;
            const bool quoted = read_record(rec.cells);
            if (quoted || rec.cells.size() > 1 || !rec.cells[0].isEmpty())
                return true;
        }
        return false;
    }

private:
    // True when the record held a quoted cell (so "" is a record, a blank line is not).
    bool read_record(std::vector<QByteArray>& cells) {
        QByteArray cell;
        bool quoted = false;
        bool any_quote = false;
        while (pos_ < s_.size()) {
            const char c = s_[pos_++];
            if (quoted) {
                if (c == '"') {
                    if (pos_ < s_.size() && s_[pos_] == '"') {
                        cell.append('"');
                        ++pos_;
                    } else {
                        quoted = false;
                    }
                } else {
                    if (c == '\n')
                        ++line_;
                    cell.append(c);
                }
            } else if (c == '"') {
                quoted = true;
                any_quote = true;
            } else if (c == ',') {
                cells.push_back(cell);
                cell.clear();
            } else if (c == '\n') {
                ++line_;
                break;
            } else if (c == '\r' && pos_ < s_.size() && s_[pos_] == '\n') {
                continue;
            } else {
                cell.append(c);
            }
        }
        cells.push_back(cell);
        return any_quote;
    }

    const QByteArray& s_;
    qsizetype pos_ = 0;
    std::int64_t line_ = 1;
};

// A numeric cell: surrounding blanks ignored, empty is missing, an optional
// leading '+'. False when the cell is no number.
bool parse_number(const QByteArray& cell, double& out) {
    const QByteArray t = cell.trimmed();
    if (t.isEmpty()) {
        out = Table::missing();
        return true;
    }
    const char* b = t.constData();
    const char* e = b + t.size();
    if (*b == '+' && e - b > 1 && b[1] != '-')
        ++b;
    const auto res = std::from_chars(b, e, out, std::chars_format::general);
    return res.ec == std::errc() && res.ptr == e;
}

QString describe(const QString& source) {
    return source.isEmpty() ? QStringLiteral("CSV") : source;
}

} // namespace

double Table::missing() {
    return std::numeric_limits<double>::quiet_NaN();
}
bool Table::is_missing(double v) {
    return std::isnan(v);
}

// ---- building ----

Table::Column& Table::slot_for(const QString& name) {
    const int i = column_index(name);
    if (i >= 0)
        return cols_[size_t(i)];
    cols_.push_back(Column{name, false, {}, {}});
    return cols_.back();
}

void Table::set_column(const QString& name, Values values) {
    Column& c = slot_for(name);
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
    return QString::fromLatin1(out);
}

Table::Values Table::column_window(const QString& name, const RowWindow& window) const {
    const Values& v = column(name);
    const auto span = window.resolve(row_count());
    Values out;
    out.reserve(size_t(span.size()));
    for (std::int64_t r = span.begin; r < span.end; ++r)
        out.push_back(r < std::int64_t(v.size()) ? v[size_t(r)] : missing());
    return out;
}

Table::Values Table::column_or_empty(const QString& name, const RowWindow& window) const {
    if (!has_column(name))
        return {};
    return column_window(name, window);
}

// ---- CSV ----

QByteArray Table::to_csv() const {
    QByteArray out;
    const bool index = !index_header_.isEmpty();
    bool first = true;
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
    out.append('\n');
    const std::int64_t rows = row_count();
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
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        fail(QStringLiteral("cannot write %1: %2").arg(path, f.errorString()));
    const QByteArray bytes = to_csv();
    // The explicit flush: a commit does not notice when the buffered rest of
    // a small file fails to reach the disk, and would put it in place cut short.
    if (f.write(bytes) != bytes.size() || !f.flush() || !f.commit())
        fail(QStringLiteral("cannot write %1: %2").arg(path, f.errorString()));
}

Table Table::from_csv(const QByteArray& bytes, const QString& source) {
    return from_csv(bytes, source, {});
}

Table Table::from_csv(const QByteArray& bytes, const QString& source, const ReadOptions& options) {
    Table t;
    CsvSplitter split(bytes);
    Record rec;
    if (!split.next(rec))
        return t;
    size_t first = 0;
    if (options.first_column_is_index) {
        t.index_header_ = QString::fromUtf8(rec.cells[0]);
        first = 1;
    }
    const size_t width = rec.cells.size();
    for (size_t i = first; i < width; ++i) {
        const QString name = QString::fromUtf8(rec.cells[i]);
        if (t.has_column(name))
            fail(QStringLiteral("%1 line %2: column \"%3\" appears twice")
                     .arg(describe(source))
                     .arg(rec.line)
                     .arg(name));
        t.cols_.push_back(Column{name, options.text_columns.contains(name), {}, {}});
    }
    std::int64_t row = 0;
    while (split.next(rec)) {
        if (rec.cells.size() > width)
            fail(QStringLiteral("%1 row %2 (line %3): %4 cells, header has %5")
                     .arg(describe(source))
                     .arg(row)
                     .arg(rec.line)
                     .arg(rec.cells.size())
                     .arg(width));
        for (size_t i = first; i < width; ++i) {
            Column& c = t.cols_[i - first];
            const QByteArray cell = i < rec.cells.size() ? rec.cells[i] : QByteArray();
            if (c.text) {
                c.cells << QString::fromUtf8(cell);
                continue;
            }
            double v = 0;
            if (!parse_number(cell, v))
                fail(QStringLiteral("%1 row %2 (line %3), column \"%4\": \"%5\" is not a number")
                         .arg(describe(source))
                         .arg(row)
                         .arg(rec.line)
                         .arg(c.name, QString::fromUtf8(cell)));
            c.values.push_back(v);
        }
        ++row;
    }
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
    return from_csv(f.readAll(), path, options);
}

char* write_csv_number(char* out, double v) {
    if (std::isnan(v))
        return out;
    return std::to_chars(out, out + kCsvNumberMax, v).ptr;
}

} // namespace zazarude
