#pragma once
// Tables of named columns, written to and read from CSV files.
//
// A column holds numbers (a missing value is NaN and an empty cell in the
// file) or texts. Columns may have different lengths: the table has as many
// rows as its longest column, and a shorter column leaves its remaining cells
// empty. An optional leading row-number column (0, 1, 2, ...) has its own
// header and is not one of the table's columns.
//
// CSV form: UTF-8 without byte order mark, comma separated, LF line ends, one
// header row; numbers in their shortest round-trip form; a cell holding a
// comma, a double quote or a line break is quoted, its quotes doubled. The
// reader also takes a byte order mark and CRLF line ends. Files are written
// whole or not at all.
#include "libs/zazarude/rowWindow.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace zazarude {

class Table {
public:
    using Values = std::vector<double>;

    // The missing value of numeric columns.
    static double missing();
    static bool is_missing(double v);

    // ---- building ----

    // Sets the numeric column `name`: a new name is added after the others,
    // an existing one is replaced in its place.
    void set_column(const QString& name, Values values);
    // The same for a column of text cells (an empty text is an empty cell).
    void set_text_column(const QString& name, QStringList cells);
    // Adds an empty numeric column when `name` is not there yet; its position.
    int ensure_column(const QString& name);
    // Sets one cell of a numeric column, lengthening that column with missing
    // values as needed. Throws std::invalid_argument for a text column or a
    // negative row, std::out_of_range for a column that is not there.
    void set(std::int64_t row, int col, double v);
    void set(std::int64_t row, const QString& name, double v);
    // Adds a row (all cells empty until set); its position.
    std::int64_t append_row();

    // The leading row-number column's header; empty (the default) writes none.
    void set_index_header(const QString& header) { index_header_ = header; }
    const QString& index_header() const { return index_header_; }

    // ---- reading ----

    int column_count() const { return int(cols_.size()); }
    std::int64_t row_count() const;
    QStringList column_names() const;
    bool has_column(const QString& name) const { return column_index(name) >= 0; }
    // The position of `name`, or -1.
    int column_index(const QString& name) const;
    bool is_text(int col) const;

    // A numeric column at its own length. Throws std::out_of_range naming a
    // column that is not there, std::invalid_argument for a text column.
    const Values& column(const QString& name) const;
    const QStringList& text_column(const QString& name) const;
    // One value; missing beyond the column's length.
    double value(std::int64_t row, const QString& name) const;
    // One cell as the file writes it ("" for an empty cell).
    QString cell_text(std::int64_t row, int col) const;

    // The column's values over a row window of the table, in row order; a
    // row past the column's own length gives a missing value. Throws as
    // column() does.
    Values column_window(const QString& name, const RowWindow& window) const;

    // ---- CSV ----

    QByteArray to_csv() const;
    // Writes the table to `path` through a save file: on any failure the
    // earlier file at `path` is left as it was and std::runtime_error is
    // thrown naming the path and the system's reason.
    void write_csv(const QString& path) const;

    struct ReadOptions {
        // Columns kept as texts; every other column must hold numbers.
        QStringList text_columns;
        // The first column is the row-number column: its header becomes the
        // index header and its cells are not kept.
        bool first_column_is_index = false;
        // When not empty, only these columns are kept; the cells of the others
        // are neither parsed nor held.
        QStringList only_columns;
    };
    // Parses CSV text. A numeric cell that is not a number throws
    // std::runtime_error naming `source`, the line and the column; so does a
    // row with more cells than the header, or a repeated header name. A row
    // with fewer cells leaves the rest empty.
    static Table from_csv(const QByteArray& bytes, const QString& source, const ReadOptions& options);
    static Table from_csv(const QByteArray& bytes, const QString& source = QString());
    // Reads a file; std::runtime_error when it cannot be read or parsed.
    static Table read_csv(const QString& path, const ReadOptions& options);
    static Table read_csv(const QString& path);

private:
    struct Column {
        QString name;
        bool text = false;
        Values values;
        QStringList cells;
        std::int64_t size() const { return text ? cells.size() : std::int64_t(values.size()); }
    };
    const Column& col_checked(const QString& name) const;
    Column& slot_for(const QString& name);

    std::vector<Column> cols_;
    std::int64_t min_rows_ = 0;
    QString index_header_;
};

// A number cell as the tables write it: its shortest round-trip form, and
// nothing (an empty cell) for a missing value, written at `out`, which has
// room for kCsvNumberMax characters; returns the end. Writers that stream
// rows of their own use this, so every table file formats numbers alike.
inline constexpr int kCsvNumberMax = 40;
char* write_csv_number(char* out, double v);

} // namespace zazarude
