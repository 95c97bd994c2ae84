// The CSV table reader, two ways per input.
// 1. The input as a file, read with and without a row-number column.
//    Properties: no crash, no error but std::runtime_error naming the file;
//    a table read is written out again and reads back the same (names, kinds
//    and every cell).
// 2. The input as a table: column names, text cells (commas, quotes, line
//    breaks, any bytes) and numbers (any double) drawn from it, columns of
//    different lengths; written and read back with the same text columns, it
//    is the same table cell for cell.
#include "fuzz/fuzz_check.h"
#include "libs/zazarude/table.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <optional>
#include <stdexcept>

using zazarude::Table;

namespace {

const QString kSource = QStringLiteral("data.csv");

QStringList text_names(const Table& t) {
    QStringList out;
    for (int c = 0; c < t.column_count(); ++c)
        if (t.is_text(c))
            out << t.column_names().at(c);
    return out;
}

void check_same(const Table& a, const Table& b) {
    FUZZ_CHECK(a.column_names() == b.column_names());
    FUZZ_CHECK(a.index_header() == b.index_header());
    FUZZ_CHECK(a.row_count() == b.row_count());
    for (int c = 0; c < a.column_count(); ++c) {
        FUZZ_CHECK(a.is_text(c) == b.is_text(c));
        for (std::int64_t r = 0; r < a.row_count(); ++r)
            FUZZ_CHECK(a.cell_text(r, c) == b.cell_text(r, c));
    }
}

void round_trip(const Table& t) {
    // A table without columns has no header to write its rows under.
    if (t.column_count() == 0)
        return;
    Table::ReadOptions o;
    o.text_columns = text_names(t);
    o.first_column_is_index = !t.index_header().isEmpty();
    const QByteArray csv = t.to_csv();
    try {
        check_same(t, Table::from_csv(csv, kSource, o));
    } catch (const std::runtime_error&) {
        FUZZ_CHECK(!"a written table does not read back");
    }
}

std::optional<Table> read(const QString& path, bool index) {
    Table::ReadOptions o;
    o.first_column_is_index = index;
    try {
        return Table::read_csv(path, o);
    } catch (const std::runtime_error& e) {
        FUZZ_CHECK(QString::fromUtf8(e.what()).startsWith(path));
        return std::nullopt;
    }
}

Table drawn_table(FuzzedDataProvider& in) {
    Table t;
    const int columns = in.ConsumeIntegralInRange(0, 6);
    for (int c = 0; c < columns; ++c) {
        QString name = QString::fromUtf8(in.ConsumeRandomLengthString(12));
        while (t.has_column(name))
            name += QLatin1Char('_');
        const size_t rows = in.ConsumeIntegralInRange<size_t>(0, 20);
        if (in.ConsumeBool()) {
            QStringList cells;
            for (size_t r = 0; r < rows; ++r)
                cells << QString::fromUtf8(in.ConsumeRandomLengthString(16));
            t.set_text_column(name, cells);
        } else {
            Table::Values values;
            for (size_t r = 0; r < rows; ++r)
                values.push_back(in.ConsumeBool() ? Table::missing() : in.ConsumeFloatingPoint<double>());
            t.set_column(name, values);
        }
    }
    if (in.ConsumeBool()) {
        const QString header = QString::fromUtf8(in.ConsumeRandomLengthString(8));
        if (!t.has_column(header))
            t.set_index_header(header);
    }
    return t;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = fuzzsupport::write_scratch("data.csv", data, size);
    for (bool index : {false, true})
        if (const auto t = read(path, index))
            round_trip(*t);

    FuzzedDataProvider in(data, size);
    round_trip(drawn_table(in));
    return 0;
}
