// Tables: building, row windows, CSV text both ways, and whole-or-nothing writes.
#include "libs/zazarude/table.h"
#include "tests/chart/readonly_dir.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <limits>

using zazarude::RowWindow;
using zazarude::Table;

// Needed so RowWindow can be a QTest data column and be fetched by QFETCH in row_windows.
Q_DECLARE_METATYPE(zazarude::RowWindow)

namespace {

const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Compares two value lists, a missing value equal to a missing value.
bool same_values(const Table::Values& a, const Table::Values& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // A NaN on one side only is a difference; two NaNs count as equal.
        if (std::isnan(a[i]) != std::isnan(b[i]))
            return false;
        // The != comparison treats -0.0 and 0.0 as equal, so the sign of zero is not checked.
        if (!std::isnan(a[i]) && a[i] != b[i])
            return false;
    }
    return true;
}

QString message_of(const std::exception& e) {
    return QString::fromStdString(e.what());
}

} // namespace

class TestTable : public QObject {
    Q_OBJECT
private slots:
    // The frame-table shape: a row-number column, a text column, numeric
    // columns of different lengths with missing values.
    void csv_text_of_mixed_table() {
        Table t;
        t.set_index_header(QStringLiteral("Sample_Idx"));
        t.set_text_column(QStringLiteral("Raw_Frame_Hex"), {QStringLiteral("0001FFFF")});
        t.set_column(QStringLiteral("a_Real"), {1.0, -3.5, 0.1});
        t.set_column(QStringLiteral("a_Mag"), {kNan, 1e-05, 1024.0, kInf, 123456789.125});
        // The row count is that of the longest column, a_Mag with 5 values; shorter columns give
        // empty cells in the rows past their end.
        QCOMPARE(t.row_count(), std::int64_t(5));
        // NaN is written as an empty cell, infinity as "inf", and 123456789.125 with all its
        // digits.
        QCOMPARE(t.to_csv(), QByteArray("Sample_Idx,Raw_Frame_Hex,a_Real,a_Mag\n"
                                        "0,0001FFFF,1,\n"
                                        "1,,-3.5,1e-05\n"
                                        "2,,0.1,1024\n"
                                        "3,,,inf\n"
                                        "4,,,123456789.125\n"));
    }

    void csv_quotes_cells_that_need_them() {
        Table t;
        t.set_text_column(QStringLiteral("name, full"),
                          {QStringLiteral("a\"b"), QStringLiteral("x\ny"), QStringLiteral("角度")});
        t.set_column(QStringLiteral("v"), {1});
        const QByteArray csv = t.to_csv();
        // The header with a comma and the cells with a quote or a line break are quoted, a quote
        // is doubled, the Chinese text is UTF-8, and v's missing rows stay empty.
        QCOMPARE(csv, QByteArray("\"name, full\",v\n\"a\"\"b\",1\n\"x\ny\",\n") + QString("角度").toUtf8() + ",\n");
        // The empty second argument is the source name used in messages; the options name the text
        // columns, and false leaves the first column as data.
        const Table back = Table::from_csv(csv, {}, {{QStringLiteral("name, full")}, false});
        QCOMPARE(back.column_names(), t.column_names());
        QCOMPARE(back.text_column(QStringLiteral("name, full")), t.text_column(QStringLiteral("name, full")));
        // v was written with one value; read back, it is padded with missing values to the table's
        // 3 rows.
        QVERIFY(same_values(back.column(QStringLiteral("v")), {1, kNan, kNan}));
    }

    // Write, read back: names, order, values, empty cells, shorter columns.
    void file_round_trip() {
        QTemporaryDir dir;
        Table t;
        t.set_column(QStringLiteral("frame"), {1024, 1025, 1026, 7});
        t.set_column(QStringLiteral("ap0_raw_x0"), {120.5, kNan, -40.25});
        t.set_column(QStringLiteral("ap1_raw_x0"), {});
        // 0.1 + 0.2 needs 17 significant digits to come back exactly, 1e300 is near the top of the
        // double range and 5e-324 is the smallest subnormal, so the writer must keep full
        // precision.
        t.set_column(QStringLiteral("ap0_raw_a0"), {0.1 + 0.2, 1e300, -0.0, 5e-324});
        const QString path = dir.filePath(QStringLiteral("t.csv"));
        t.write_csv(path);
        const Table back = Table::read_csv(path);
        QCOMPARE(back.column_names(), t.column_names());
        QCOMPARE(back.row_count(), std::int64_t(4));
        QVERIFY(same_values(back.column(QStringLiteral("frame")), {1024, 1025, 1026, 7}));
        QVERIFY(same_values(back.column(QStringLiteral("ap0_raw_x0")), {120.5, kNan, -40.25, kNan}));
        // A column with no values keeps its name and place and reads back as missing in all 4
        // rows.
        QVERIFY(same_values(back.column(QStringLiteral("ap1_raw_x0")), {kNan, kNan, kNan, kNan}));
        QVERIFY(same_values(back.column(QStringLiteral("ap0_raw_a0")), {0.1 + 0.2, 1e300, -0.0, 5e-324}));
    }

    void round_trip_with_index_column() {
        Table t;
        t.set_index_header(QStringLiteral("Sample_Idx"));
        t.set_text_column(QStringLiteral("Raw_Frame_Hex"), {QStringLiteral("DEADBEEF"), QStringLiteral("00000001")});
        t.set_column(QStringLiteral("m"), {2.5});
        // With true the reader takes the first column as the row index, as index_header() below
        // then shows.
        const Table back = Table::from_csv(t.to_csv(), {}, {{QStringLiteral("Raw_Frame_Hex")}, true});
        QCOMPARE(back.index_header(), QStringLiteral("Sample_Idx"));
        QCOMPARE(back.column_names(), (QStringList{"Raw_Frame_Hex", "m"}));
        QCOMPARE(back.text_column(QStringLiteral("Raw_Frame_Hex")), (QStringList{"DEADBEEF", "00000001"}));
        QVERIFY(same_values(back.column(QStringLiteral("m")), {2.5, kNan}));
        // Writing the read-back table must give the same text as the original.
        QCOMPARE(back.to_csv(), t.to_csv());
    }

    // A one-column table whose cell is empty must not turn into a blank line
    // that a reader skips, or the rows after it would move up.
    void lone_empty_cells_keep_their_rows() {
        Table t;
        t.set_column(QStringLiteral("x"), {1, kNan, 3});
        const Table back = Table::from_csv(t.to_csv());
        QVERIFY(same_values(back.column(QStringLiteral("x")), {1, kNan, 3}));
    }

    // The same for a lone column named "": a blank header line would be
    // skipped and the first row taken for the header.
    void lone_empty_name_keeps_its_header() {
        Table t;
        // The column name is empty, so the header would be an empty line unless the writer marks
        // it otherwise.
        t.set_column(QString(), {kNan, 5});
        const Table back = Table::from_csv(t.to_csv());
        QCOMPARE(back.column_names(), QStringList{QString()});
        QVERIFY(same_values(back.column(QString()), {kNan, 5}));
    }

    // A first name beginning with U+FEFF keeps it: only a byte order mark
    // ahead of the header is dropped.
    void name_like_a_byte_order_mark_survives() {
        Table t;
        // In UTF-8 this first character has the same three bytes as a byte order mark, so the
        // reader must tell the file's mark from a name.
        const QString name = QStringLiteral("\uFEFFa");
        t.set_column(name, {1});
        t.set_column(QStringLiteral("b"), {2});
        const Table back = Table::from_csv(t.to_csv());
        QCOMPARE(back.column_names(), (QStringList{name, QStringLiteral("b")}));
        QVERIFY(same_values(back.column(name), {1}));
    }

    void reader_tolerates_bom_crlf_and_short_rows() {
        // The file starts with a byte order mark, has CRLF line ends, a blank line, short rows and
        // a last line without an end.
        const QByteArray csv = "\xEF\xBB\xBF"
                               "frame,a,b\r\n"
                               "1, 2.5 ,+3\r\n"
                               "\r\n"
                               "2,,\r\n"
                               "3,nan\r\n"
                               "4,\"1e3\",-inf";
        const Table t = Table::from_csv(csv);
        QCOMPARE(t.column_names(), (QStringList{"frame", "a", "b"}));
        // The blank line is skipped, so frame runs 1 to 4 without a gap.
        QVERIFY(same_values(t.column(QStringLiteral("frame")), {1, 2, 3, 4}));
        // Spaces around " 2.5 " are trimmed, "nan" reads as missing, a quoted "1e3" is parsed as
        // 1000, and a row that stops early leaves the rest missing.
        QVERIFY(same_values(t.column(QStringLiteral("a")), {2.5, kNan, kNan, 1000}));
        QVERIFY(same_values(t.column(QStringLiteral("b")), {3, kNan, kNan, -kInf}));
    }

    // Quoted cells at the end of CRLF lines, a CR inside quotes, a last line
    // without its end.
    void reader_quoted_cells_and_line_ends() {
        const QByteArray csv = "t,u,n\r\n"
                               "\"a\",\"b,c\",1\r\n"
                               "\"x\r\",y\"q\"z,2\r\n"
                               "plain,\"\"\"\",3\r";
        const Table t = Table::from_csv(csv, {}, {{QStringLiteral("t"), QStringLiteral("u")}, false});
        // The CR inside quotes stays part of the cell, while a CR before the line's LF is taken as
        // the line end.
        QCOMPARE(t.text_column(QStringLiteral("t")), (QStringList{"a", "x\r", "plain"}));
        // Quotes inside an unquoted cell are dropped, so y"q"z reads as yqz; four quotes in a row
        // give one quote character.
        QCOMPARE(t.text_column(QStringLiteral("u")), (QStringList{"b,c", "yqz", "\""}));
        QVERIFY(same_values(t.column(QStringLiteral("n")), {1, 2, 3}));
    }

    void reader_refusals_data() {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("words");
        const QString in = QStringLiteral("in.csv");
        QTest::newRow("letters") << QByteArray("a,b\n1,2\n3,abc\n") << in
                                 << QStringList{"row 1", "line 3", "\"b\"", "abc"};
        QTest::newRow("hex") << QByteArray("a,b\n0x10,2\n") << in << QStringList{"row 0", "line 2", "\"a\"", "0x10"};
        QTest::newRow("two numbers") << QByteArray("a\n1 2\n") << in << QStringList{"row 0", "\"a\"", "1 2"};
        QTest::newRow("sign only") << QByteArray("a\n+\n") << in << QStringList{"row 0", "\"a\""};
        QTest::newRow("double sign") << QByteArray("a\n+-1\n") << in << QStringList{"row 0", "\"a\""};
        QTest::newRow("after quoted break")
            << QByteArray("t,a\n\"x\ny\",1\n2,z\n") << in << QStringList{"row 1", "line 4", "\"a\"", "z"};
        QTest::newRow("too many cells") << QByteArray("a,b\n1,2,3\n") << in
                                        << QStringList{"row 0", "line 2", "3 cells"};
        QTest::newRow("repeated header") << QByteArray("a,b,a\n1,2,3\n") << in << QStringList{"\"a\"", "twice"};
        // A source name is shown as it is, markers and all.
        const QString marked = QStringLiteral("in%1%2.csv");
        QTest::newRow("letters, markers in the source")
            << QByteArray("a,b\n1,2\n3,abc\n") << marked
            << QStringList{"in%1%2.csv row 1 (line 3), column \"b\": \"abc\" is not a number"};
        QTest::newRow("too many cells, markers in the source")
            << QByteArray("a,b\n1,2,3\n") << marked << QStringList{"in%1%2.csv row 0 (line 2): 3 cells, header has 2"};
        QTest::newRow("repeated header, markers in the source")
            << QByteArray("a,b,a\n1,2,3\n") << marked << QStringList{"in%1%2.csv line 1: column \"a\" appears twice"};
    }
    void reader_refusals() {
        QFETCH(QByteArray, csv);
        QFETCH(QString, source);
        QFETCH(QStringList, words);
        try {
            // Column "t" is read as text in every row; in the other inputs no such column exists,
            // so all their columns are numeric.
            Table::from_csv(csv, source, {{QStringLiteral("t")}, false});
            QFAIL("no error");
        } catch (const std::runtime_error& e) {
            const QString m = message_of(e);
            // Each message must begin with the source name given to from_csv.
            QVERIFY2(m.startsWith(source), qPrintable(m));
            for (const QString& w : words)
                QVERIFY2(m.contains(w), qPrintable(m + " lacks " + w));
        }
    }

    void read_missing_file_names_it() {
        try {
            Table::read_csv(QStringLiteral("/nonexistent/x.csv"));
            QFAIL("no error");
        } catch (const std::runtime_error& e) {
            // The message must name the file that could not be read.
            QVERIFY(message_of(e).contains(QStringLiteral("/nonexistent/x.csv")));
        }
    }

    void row_windows_data() {
        QTest::addColumn<RowWindow>("window");
        QTest::addColumn<qint64>("begin");
        QTest::addColumn<qint64>("end");
        // A table of 10 rows.
        QTest::newRow("all") << RowWindow::all() << 0ll << 10ll;
        // With from_fields, an end of 0 selects all rows, whatever the start.
        QTest::newRow("end 0 means all") << RowWindow::from_fields(5, 0) << 0ll << 10ll;
        QTest::newRow("10:20 clipped") << RowWindow::from_fields(10, 20) << 10ll << 10ll;
        QTest::newRow("2:5") << RowWindow::range(2, 5) << 2ll << 5ll;
        // Negative positions count from the end: -3 and -1 on 10 rows are 7 and 9.
        QTest::newRow("-3:-1") << RowWindow::range(-3, -1) << 7ll << 9ll;
        QTest::newRow("-100:-1") << RowWindow::range(-100, -1) << 0ll << 9ll;
        QTest::newRow("0:100") << RowWindow::range(0, 100) << 0ll << 10ll;
        QTest::newRow("start = end") << RowWindow::range(5, 5) << 5ll << 5ll;
        // A start past the end gives an empty window placed at the start, 7 to 7.
        QTest::newRow("start > end") << RowWindow::range(7, 3) << 7ll << 7ll;
        QTest::newRow("past the end") << RowWindow::range(20, 30) << 10ll << 10ll;
        // Unlike from_fields, range treats end 0 as row 0; -1 becomes 9 and the end cannot fall
        // below it, so the window is 9 to 9.
        QTest::newRow("-1 to 0") << RowWindow::range(-1, 0) << 9ll << 9ll;
        // The extremes of int64 must clip to 0 and 10 without overflow.
        QTest::newRow("extremes") << RowWindow::range(std::numeric_limits<std::int64_t>::min(),
                                                      std::numeric_limits<std::int64_t>::max())
                                  << 0ll << 10ll;
    }
    void row_windows() {
        QFETCH(RowWindow, window);
        QFETCH(qint64, begin);
        QFETCH(qint64, end);
        const auto span = window.resolve(10);
        QCOMPARE(span.begin, begin);
        QCOMPARE(span.end, end);
        Table t;
        t.set_column(QStringLiteral("v"), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
        Table::Values want;
        // v holds each row's own number, so the expected window is just the numbers from begin to
        // end.
        for (qint64 r = begin; r < end; ++r)
            want.push_back(double(r));
        QVERIFY(same_values(t.column_window(QStringLiteral("v"), window), want));
        QCOMPARE(RowWindow::range(2, 5).text(), QStringLiteral("2:5"));
        QCOMPARE(RowWindow::all().text(), QStringLiteral("all"));
    }

    // A window is over the table's rows; a shorter column gives missing values there.
    void windows_over_short_and_absent_columns() {
        Table t;
        t.set_column(QStringLiteral("long"), {0, 1, 2, 3, 4});
        t.set_column(QStringLiteral("short"), {10, 11});
        // The window 1 to 4 spans the table's 5 rows; short ends after row 1, so rows 2 and 3 are
        // missing.
        QVERIFY(same_values(t.column_window(QStringLiteral("short"), RowWindow::range(1, 4)), {11, kNan, kNan}));
        // -2 on 5 rows is 3, so rows 3 and 4 lie past short's two values.
        QVERIFY(same_values(t.column_window(QStringLiteral("short"), RowWindow::range(-2, 5)), {kNan, kNan}));
        QVERIFY(std::isnan(t.value(7, QStringLiteral("long"))));
        // Row 1 of short holds 11.
        QCOMPARE(t.value(-1 + 2, QStringLiteral("short")), 11.0);
        try {
            t.column_window(QStringLiteral("ap1_clst_x0"), RowWindow::all());
            QFAIL("no error");
        } catch (const std::out_of_range& e) {
            // An unknown column is refused with std::out_of_range, and the message quotes its
            // name.
            QVERIFY(message_of(e).contains(QStringLiteral("\"ap1_clst_x0\"")));
        }
    }

    // Row by row, as a log converter fills a table.
    void building_cell_by_cell() {
        Table t;
        const int frame = t.ensure_column(QStringLiteral("frame"));
        const int x = t.ensure_column(QStringLiteral("x"));
        // ensure_column gives the existing index for a name it has seen, adding no second column.
        QCOMPARE(t.ensure_column(QStringLiteral("frame")), frame);
        const auto r0 = t.append_row();
        t.set(r0, frame, 5);
        const auto r1 = t.append_row();
        QCOMPARE(r1, std::int64_t(1));
        const auto r2 = t.append_row();
        t.set(r2, QStringLiteral("x"), -1.5);
        QCOMPARE(t.row_count(), std::int64_t(3));
        // Cells never set are written empty; row 1 still has its comma, so the line is not blank.
        QCOMPARE(t.to_csv(), QByteArray("frame,x\n5,\n,\n,-1.5\n"));
        // The new value list replaces frame's values and keeps the column's place, before x.
        t.set_column(QStringLiteral("frame"), {9}); // replaced in place
        QCOMPARE(t.column_names(), (QStringList{"frame", "x"}));
        QCOMPARE(t.cell_text(0, frame), QStringLiteral("9"));
        QCOMPARE(t.cell_text(2, x), QStringLiteral("-1.5"));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, t.set(0, QStringLiteral("nope"), 1));
        // A negative row is refused with std::invalid_argument, while an unknown column name gives
        // std::out_of_range.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, t.set(-1, frame, 1));
        t.set_text_column(QStringLiteral("h"), {QStringLiteral("A")});
        // A text column refuses a numeric value and cannot be read back as numbers.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, t.set(0, QStringLiteral("h"), 1));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, t.column(QStringLiteral("h")));
    }

    // Replacing an output: the earlier file stays whole when the write cannot happen.
    void failed_write_keeps_old_file() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.csv"));
        Table old;
        old.set_column(QStringLiteral("a"), {1, 2, 3});
        old.write_csv(path);
        Table bigger;
        // 100000 rows make the new file far longer than the old one.
        bigger.set_column(QStringLiteral("b"), Table::Values(100000, 7.0));
        {
            // The lock lives in its own block so the folder is writable again for the final write
            // and for QTemporaryDir's cleanup.
            charttest::ReadOnlyDir lock(dir.path());
            if (lock.writable())
                QSKIP("cannot make a folder unwritable here");
            try {
                bigger.write_csv(path);
                QFAIL("no error");
            } catch (const std::runtime_error& e) {
                // The message must name the path that could not be written.
                QVERIFY(message_of(e).contains(path));
            }
        }
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("a\n1\n2\n3\n"));
        // Only out.csv remains: the failed write left no partial or temporary file in the folder.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"out.csv"});
        // And a good write replaces it whole.
        bigger.write_csv(path);
        // After the lock is gone, the same write succeeds and the file holds all 100000 rows.
        QCOMPARE(Table::read_csv(path).row_count(), std::int64_t(100000));
    }
};

// Tables need no GUI, so a core application object is enough here.
QTEST_GUILESS_MAIN(TestTable)
#include "test_table.moc"
