// Location logs converted to their "org" and "asmt" tables.
#include "csv_text.h"
#include "libs/zazarude/lineReader.h"
#include "libs/zazarude/parseTools.h"
#include "libs/zazarude/radarIO.h"
#include "tests/support/temp_cwd.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <cmath>

using loctest::CsvText;
using loctest::read_csv_text;
using zazarude::parseTools::parseFile_mcuLog_toCSV;

namespace {

// (row, column, expected text of the cell)
struct Cell {
    // Row is a 0-based index into the data rows, with the header not counted; an empty text means
    // the cell must be empty, and any other text is compared as a number.
    int row;
    QString column;
    QString text;
};
using Cells = QList<Cell>;
using Frames = QStringList;

// The 2-D columns of one AP and index, in order.
QStringList ap_columns(const QString& ap, int i, bool three_d) {
    // The 3-D set adds raw_y and clst_y, which gives 11 names per AP and index instead of 9.
    QStringList names =
        three_d ? QStringList{"raw_x",  "raw_y",  "raw_z",  "raw_r",  "raw_pow_r", "raw_a",
                              "clst_x", "clst_y", "clst_z", "clst_r", "clst_a"}
                : QStringList{"raw_x", "raw_z", "raw_r", "raw_pow_r", "raw_a", "clst_x", "clst_z", "clst_r", "clst_a"};
    // Each name gets the AP as a prefix and the index as a suffix, e.g. ap "ap1", i 2, "raw_pow_r"
    // gives "ap1_raw_pow_r2".
    for (QString& n : names)
        n = ap + "_" + n + QString::number(i);
    return names;
}

// The header is "frame", then indices 0 to 2 of ap0, then the same for ap1: 1 + 2·3·9 = 55 columns
// in 2-D and 1 + 2·3·11 = 67 in 3-D.
QStringList expected_header(bool three_d) {
    QStringList h{"frame"};
    for (const QString ap : {"ap0", "ap1"})
        for (int i = 0; i < 3; ++i)
            h << ap_columns(ap, i, three_d);
    return h;
}

// Gives the angle in degrees from x against z, printed with 17 significant digits so the double
// reads back exactly under the numeric compare in check_cells. For example x 1 and z 2 give about
// 26.565.
QString angle_text(double x, double z) {
    return QString::number(std::atan2(x, z) * (180.0 / M_PI), 'g', 17);
}

struct Converted {
    testsupport::TempCwd cwd;
    QString org, asmt;
    zazarude::parseTools::LogTables result;

    // Both tables go beside the input as in.csv and in_asmt.csv; result carries the row counts and
    // asmt_written that the tests compare.
    Converted(const QByteArray& log, bool asmt_wanted) {
        const QString path = cwd.write(QStringLiteral("in.log"), log);
        org = cwd.path() + QStringLiteral("/in.csv");
        asmt = cwd.path() + QStringLiteral("/in_asmt.csv");
        // A runtime_error from the conversion leaves the constructor, so the test fails there.
        result = parseFile_mcuLog_toCSV(path, asmt_wanted, org, asmt);
    }
};

// Compares a number cell with the value it must read back as.
void check_cells(const CsvText& t, const Cells& cells) {
    // If either side is empty the texts must match exactly, so "" against "0" fails. Otherwise the
    // doubles are compared, so "2.50" matches "2.5" and "1.25e-5" matches "1.25e-05".
    for (const Cell& c : cells) {
        const QString got = t.cell(c.row, c.column);
        if (c.text.isEmpty() || got.isEmpty()) {
            QVERIFY2(got == c.text,
                     qPrintable(QStringLiteral("row %1 %2: '%3' != '%4'").arg(c.row).arg(c.column, got, c.text)));
            continue;
        }
        QVERIFY2(got.toDouble() == c.text.toDouble(),
                 qPrintable(QStringLiteral("row %1 %2: %3 != %4").arg(c.row).arg(c.column, got, c.text)));
    }
}

// Bytes that arrive at most `most` at a time, as from a pipe or a slow disk.
class SmallReads : public QBuffer {
public:
    // The data is set before the caller opens the buffer; the test opens it Unbuffered so that
    // each read from the reader reaches readData directly.
    SmallReads(const QByteArray& data, qint64 most) : most_(most) { setData(data); }

protected:
    // A request for 4 MiB with most 64 KiB returns 64 KiB, so the reader must keep reading and
    // must not take a short read as the end of input.
    qint64 readData(char* data, qint64 len) override { return QBuffer::readData(data, qMin(len, most_)); }

private:
    qint64 most_;
};

} // namespace

// Each slot builds its own input and temporary folder, so the slots do not depend on one another
// or on their order.
class TestLogTables : public QObject {
    Q_OBJECT
private slots:
    // Rows by frame runs and cells by group, table by table.
    void rows_and_cells_data() {
        // Columns: the log bytes, the expected first column of each org row, the same for asmt
        // (empty means no asmt file may exist), and the org cells to check.
        QTest::addColumn<QByteArray>("log");
        QTest::addColumn<Frames>("org_frames");
        QTest::addColumn<Frames>("asmt_frames");
        QTest::addColumn<Cells>("org_cells");

        // The raw groups are (x,z,r,pow_r) and the clst groups are (x,z,r); the angle comes from x
        // and z. With raw=2, index 2 stays empty. Frame 1025 has only its clst group (5,6,7), so
        // clst_r0 is 7. The ap1 asmt line with no groups still adds frame 1024 to asmt.
        QTest::newRow("two APs of one frame share a row; asmt lines between do not split it")
            << QByteArray(
                   "# header\n"
                   "[LOC2D] ap0 org fn=1024 raw=2 (120.5,850,858.5,3021) (-40,900,901,2500) clst=1 (118,845,853)\n"
                   "[LOC2D] ap0 asmt fn=1024 raw=1 (1,2,3,4) clst=0\n"
                   "[LOC2D] ap1 org fn=1024 raw=1 (7,8,9,10) clst=0\n"
                   "[LOC2D] ap1 asmt fn=1024 raw=0 clst=0\n"
                   "[LOC2D] ap0 org fn=1025 raw=0 clst=1 (5,6,7)\n")
            << Frames{"1024", "1025"} << Frames{"1024"}
            << Cells{{0, "ap0_raw_x0", "120.5"},
                     {0, "ap0_raw_z0", "850"},
                     {0, "ap0_raw_r0", "858.5"},
                     {0, "ap0_raw_pow_r0", "3021"},
                     {0, "ap0_raw_a0", angle_text(120.5, 850)},
                     {0, "ap0_raw_x1", "-40"},
                     {0, "ap0_raw_pow_r1", "2500"},
                     {0, "ap0_raw_x2", ""},
                     {0, "ap0_clst_x0", "118"},
                     {0, "ap0_clst_z0", "845"},
                     {0, "ap0_clst_r0", "853"},
                     {0, "ap0_clst_a0", angle_text(118, 845)},
                     {0, "ap0_clst_x1", ""},
                     {0, "ap1_raw_x0", "7"},
                     {0, "ap1_raw_pow_r0", "10"},
                     {1, "ap0_raw_x0", ""},
                     {1, "ap0_clst_r0", "7"},
                     {1, "ap1_raw_x0", ""}};
        // A row is kept per run of one frame number, not per number. The two fn=0 lines after
        // RESET share row 2, while a later fn=0 gets row 4 of its own. Row 3 has ap1 empty because
        // only ap0 reported frame 8 there. With no asmt lines there is no asmt file, although one
        // was asked for.
        QTest::newRow("a module reset restarts the numbers: each run is its own row")
            << QByteArray("[LOC2D] ap0 org fn=7 raw=1 (1,1,1,1) clst=0\n"
                          "[LOC2D] ap0 org fn=8 raw=1 (2,2,2,2) clst=0\n"
                          "RESET\n"
                          "[LOC2D] ap0 org fn=0 raw=1 (3,3,3,3) clst=0\n"
                          "[LOC2D] ap1 org fn=0 raw=1 (4,4,4,4) clst=0\n"
                          "[LOC2D] ap0 org fn=8 raw=1 (5,5,5,5) clst=0\n"
                          "[LOC2D] ap0 org fn=0 raw=1 (6,6,6,6) clst=0\n")
            << Frames{"7", "8", "0", "8", "0"} << Frames{}
            << Cells{{1, "ap0_raw_x0", "2"}, {2, "ap0_raw_x0", "3"}, {2, "ap1_raw_x0", "4"},
                     {3, "ap0_raw_x0", "5"}, {3, "ap1_raw_x0", ""},  {4, "ap0_raw_x0", "6"}};
        // Frame 1: raw=3 with one group whose x is empty, so x and the angle are empty. Frame 2:
        // the second raw group beyond raw=1 is dropped, and so is the clst group under clst=0.
        // Frame 3: five raw groups are cut to three, and the clst group (9) has only x, so z and
        // the angle are empty.
        QTest::newRow("missing groups and positions leave empty cells; counts beyond three are cut")
            << QByteArray("[LOC2D] ap0 org fn=1 raw=3 (,850,858.5,3021) clst=2 (1,2,3)\n"
                          "[LOC2D] ap0 org fn=2 raw=1 (1,2,3,4) (5,6,7,8) clst=0 (1,2,3)\n"
                          "[LOC2D] ap0 org fn=3 raw=5 (1,1,1,1) (2,2,2,2) (3,3,3,3) (4,4,4,4) (5,5,5,5) clst=1 (9)\n")
            << Frames{"1", "2", "3"} << Frames{}
            << Cells{{0, "ap0_raw_x0", ""},  {0, "ap0_raw_z0", "850"}, {0, "ap0_raw_a0", ""},
                     {0, "ap0_raw_x1", ""},  {0, "ap0_clst_x0", "1"},  {0, "ap0_clst_a0", angle_text(1, 2)},
                     {0, "ap0_clst_x1", ""}, {1, "ap0_raw_x0", "1"},   {1, "ap0_raw_x1", ""},
                     {1, "ap0_clst_x0", ""}, {2, "ap0_raw_x2", "3"},   {2, "ap0_clst_x0", "9"},
                     {2, "ap0_clst_z0", ""}, {2, "ap0_clst_a0", ""}};
        // Frame 4 keeps one row; the second ap0 line clears ap0_raw_x1 from the first line, and
        // ap1's cells stay.
        QTest::newRow("a second line of one AP in a frame replaces that AP's cells")
            << QByteArray("[LOC2D] ap0 org fn=4 raw=2 (1,1,1,1) (2,2,2,2) clst=0\n"
                          "[LOC2D] ap1 org fn=4 raw=1 (8,8,8,8) clst=0\n"
                          "[LOC2D] ap0 org fn=4 raw=1 (3,3,3,3) clst=0\n")
            << Frames{"4"} << Frames{} << Cells{{0, "ap0_raw_x0", "3"}, {0, "ap0_raw_x1", ""}, {0, "ap1_raw_x0", "8"}};
        // The BOM line is still read. The '#' line, the "-" kind, raw=x and ap2 are dropped, so
        // frame 3 gets no row. The last line has no line end, uses a tab, a double space and no
        // space before "(" or "clst", and has spaced and exponent numbers.
        QTest::newRow("comments, other lines, frames without result, malformed lines and CRLF")
            << QByteArray("\xEF\xBB\xBF[LOC2D] ap0 org fn=1 raw=1 (1,2,3,4) clst=0\r\n"
                          "#[LOC2D] ap0 org fn=9 raw=1 (9,9,9,9) clst=0\r\n"
                          "[LOC2D] ap0 - fn=2 raw=0 clst=0\r\n"
                          "[LOC2D] ap0 org fn=3 raw=x clst=0\r\n"
                          "[LOC2D] ap2 org fn=3 raw=0 clst=0\r\n"
                          "[DETOUT] 1\r\n"
                          "\r\n"
                          "[LOC2D]\tap0  org fn=5 raw=1(1e3, 2.50 ,-0.0,1.25e-5)clst=0")
            << Frames{"1", "5"} << Frames{}
            << Cells{{0, "ap0_raw_x0", "1"},
                     {1, "ap0_raw_x0", "1000"},
                     {1, "ap0_raw_z0", "2.5"},
                     {1, "ap0_raw_pow_r0", "1.25e-05"}};
    }
    void rows_and_cells() {
        QFETCH(QByteArray, log);
        QFETCH(Frames, org_frames);
        QFETCH(Frames, asmt_frames);
        QFETCH(Cells, org_cells);
        // asmt is always asked for here, so the asmt file must exist exactly when asmt rows are
        // expected.
        Converted c(log, true);
        const CsvText org = read_csv_text(c.org);
        QCOMPARE(org.header, expected_header(false));
        // The written table uses LF line ends even when the log used CRLF.
        QVERIFY(org.lf_only);
        Frames frames;
        for (const QStringList& r : org.rows) {
            // Every row is as wide as the header, so empty cells are still written.
            QCOMPARE(r.size(), org.header.size());
            frames << r[0];
        }
        QCOMPARE(frames, org_frames);
        QCOMPARE(c.result.org_rows, org_frames.size());
        check_cells(org, org_cells);
        // With asmt asked for, asmt_written and the file's existence both follow whether the log
        // had any asmt rows.
        QCOMPARE(c.result.asmt_written, !asmt_frames.isEmpty());
        QCOMPARE(QFileInfo::exists(c.asmt), !asmt_frames.isEmpty());
        if (!asmt_frames.isEmpty()) {
            const CsvText asmt = read_csv_text(c.asmt);
            QCOMPARE(asmt.header, expected_header(false));
            Frames af;
            for (const QStringList& r : asmt.rows)
                af << r[0];
            QCOMPARE(af, asmt_frames);
        }
    }

    // 3-D logs add the y columns; the values keep their places.
    void three_d_log_has_y_columns() {
        // 3-D raw groups are (x,y,z,r,pow_r) and clst groups are (x,y,z,r). The angle still uses x
        // and z, not y. The second ap1 group lacks x, so its angle is empty while y and pow_r keep
        // their places.
        Converted c("[LOC3D] ap0 org fn=4 raw=1 (30,5,600,601,1500) clst=1 (35,6,620,621)\n"
                    "[LOC3D] ap1 org fn=4 raw=2 (1,2,3,4,5) (,7,8,9,10) clst=0\n",
                    false);
        const CsvText t = read_csv_text(c.org);
        QCOMPARE(t.header, expected_header(true));
        QCOMPARE(t.rows.size(), 1);
        check_cells(t, {{0, "ap0_raw_x0", "30"},
                        {0, "ap0_raw_y0", "5"},
                        {0, "ap0_raw_z0", "600"},
                        {0, "ap0_raw_r0", "601"},
                        {0, "ap0_raw_pow_r0", "1500"},
                        {0, "ap0_raw_a0", angle_text(30, 600)},
                        {0, "ap0_clst_x0", "35"},
                        {0, "ap0_clst_y0", "6"},
                        {0, "ap0_clst_z0", "620"},
                        {0, "ap0_clst_r0", "621"},
                        {0, "ap0_clst_a0", angle_text(35, 620)},
                        {0, "ap1_raw_x1", ""},
                        {0, "ap1_raw_y1", "7"},
                        {0, "ap1_raw_pow_r1", "10"},
                        {0, "ap1_raw_a1", ""}});
    }

    // The asmt table only when asked and when it has rows; an earlier one is
    // then left as it was.
    void asmt_table_when_asked_and_not_empty() {
        // Frame 1 has an org line without groups and one asmt line with one raw group.
        const QByteArray both("[LOC2D] ap0 org fn=1 raw=0 clst=0\n[LOC2D] ap0 asmt fn=1 raw=1 (1,2,3,4) clst=0\n");
        {
            Converted c(both, false);
            QVERIFY(!QFileInfo::exists(c.asmt));
            QVERIFY(!c.result.asmt_written);
        }
        {
            Converted c(both, true);
            QCOMPARE(read_csv_text(c.asmt).cell(0, "ap0_raw_x0"), QStringLiteral("1"));
            QCOMPARE(c.result.asmt_rows, 1);
        }
        // A leftover in_asmt.csv holding "old" and a log without asmt lines: although asmt is
        // asked for, nothing is written and the old bytes stay.
        testsupport::TempCwd cwd;
        const QString old = cwd.write(QStringLiteral("in_asmt.csv"), "old");
        const QString log = cwd.write(QStringLiteral("in.log"), "[LOC2D] ap0 org fn=1 raw=0 clst=0\n");
        const auto r = parseFile_mcuLog_toCSV(log, true, cwd.path() + "/in.csv", old);
        QVERIFY(!r.asmt_written);
        QFile f(old);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("old"));
    }

    // A log without location lines still gives its header.
    void empty_log_gives_header_only() {
        // No location lines still gives an org file with the full header and zero rows.
        Converted c("# nothing recorded\n", true);
        const CsvText t = read_csv_text(c.org);
        QCOMPARE(t.header, expected_header(false));
        QVERIFY(t.rows.isEmpty());
    }

    // A line far longer than any log line is skipped whole, never parsed in pieces.
    void endless_line_is_skipped() {
        // 3 << 20 is 3 MiB of "(" in one line; only frames 1 and 3 survive, so row 1 is frame 3.
        QByteArray log("[LOC2D] ap0 org fn=1 raw=1 (1,2,3,4) clst=0\n[LOC2D] ap0 org fn=2 raw=1 ");
        log += QByteArray(3 << 20, '(');
        log += "\n[LOC2D] ap0 org fn=3 raw=1 (1,2,3,4) clst=0\n";
        Converted c(log, false);
        const CsvText t = read_csv_text(c.org);
        QCOMPARE(t.rows.size(), 2);
        QCOMPARE(t.rows[1][0], QStringLiteral("3"));
    }

    // A line of up to 1 MiB before its line end is read whole; a longer one
    // is skipped whole and counted, however the bytes arrive, and the line
    // after it is read as it is.
    void line_lengths_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<QByteArray>("line_end");
        QTest::addColumn<qint64>("most"); // bytes one read gives at most
        QTest::addColumn<bool>("kept");
        // mib is 1,048,576. The 4 MiB read size exceeds every input, so one read returns all of
        // it; small is 65,536.
        const int mib = 1 << 20;
        const qint64 all = qint64(4) << 20, small = 64 << 10;
        QTest::newRow("1 MiB") << mib << QByteArray("\n") << all << true;
        QTest::newRow("1 MiB and CRLF, small reads") << mib << QByteArray("\r\n") << small << true;
        // A read size of mib + 1 ends the first read right after the CR; the LF comes in the next
        // read, and the line must still count as 1 MiB with a CRLF end.
        QTest::newRow("1 MiB and CRLF, a read ending between the CR and the LF")
            << mib << QByteArray("\r\n") << qint64(mib) + 1 << true;
        // One byte over 1 MiB is enough for the line to be skipped.
        QTest::newRow("1 MiB + 1") << mib + 1 << QByteArray("\n") << all << false;
        QTest::newRow("1 MiB + 1 and CRLF, small reads") << mib + 1 << QByteArray("\r\n") << small << false;
        QTest::newRow("1.5 MiB") << mib * 3 / 2 << QByteArray("\n") << all << false;
        QTest::newRow("1.5 MiB, small reads") << mib * 3 / 2 << QByteArray("\n") << small << false;
        QTest::newRow("3 MiB, past the buffer") << 3 * mib << QByteArray("\n") << all << false;
    }
    void line_lengths() {
        QFETCH(int, length);
        QFETCH(QByteArray, line_end);
        QFETCH(qint64, most);
        QFETCH(bool, kept);
        // The input is the test line, its line end, then "next" with CRLF, which must come back
        // without the CR.
        const QByteArray text(length, 'x');
        SmallReads in(text + line_end + "next\r\n", most);
        // Unbuffered lets QIODevice pass each read straight to the capped readData.
        QVERIFY(in.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
        zazarude::LineReader reader(in);
        QByteArrayView line;
        if (kept) {
            QVERIFY(reader.next(line));
            QVERIFY(line == text);
        }
        // Whether or not the long line was kept, the next call gives "next".
        QVERIFY(reader.next(line));
        QCOMPARE(line.toByteArray(), QByteArray("next"));
        // After the last line, next returns false.
        QVERIFY(!reader.next(line));
        QCOMPARE(reader.skipped_long_lines(), kept ? 0 : 1);
    }

    // The written tables read back through the readers the jobs use, whole
    // or only the columns asked for.
    void tables_read_back() {
        Converted c("[LOC2D] ap0 org fn=3 raw=1 (,850,858.5,3021) clst=1 (118,845,853)\n"
                    "[LOC2D] ap1 org fn=4 raw=1 (1,2,3,4) clst=0\n",
                    false);
        // Without a column list the whole table is read, with the same column names as the written
        // header.
        const zazarude::Table all = zazarude::radarIO::read_kq73z_csv_2APN(c.org);
        QCOMPARE(all.column_names(), expected_header(false));
        QCOMPARE(all.row_count(), 2);
        QCOMPARE(all.value(0, "ap0_raw_z0"), 850.0);
        // The empty x cell reads back as a missing value, not as 0.
        QVERIFY(zazarude::Table::is_missing(all.value(0, "ap0_raw_x0")));
        QCOMPARE(all.value(1, "frame"), 4.0);
        // "frame" always comes first; the unknown ap9 column is dropped without error, and the
        // other columns keep the order they were asked in.
        const zazarude::Table some =
            zazarude::radarIO::read_kq73z_csv_2APN(c.org, {"ap0_clst_r0", "ap1_raw_x0", "ap9_raw_x0"});
        QCOMPARE(some.column_names(), (QStringList{"frame", "ap0_clst_r0", "ap1_raw_x0"}));
        QCOMPARE(some.column("ap0_clst_r0").size(), std::size_t(2));
        QCOMPARE(some.value(1, "ap1_raw_x0"), 1.0);
        // Columns not asked for are not read at all, so their cells cannot fail the read.
        testsupport::TempCwd cwd;
        // The note column holds text; asking only for ap0_raw_r0 reads fine, while reading the
        // whole table throws at "text".
        const QString odd = cwd.write("odd.csv", "frame,note,ap0_raw_r0\n1,text,5\n2,,6\n");
        const zazarude::Table kept = zazarude::radarIO::read_kq73z_csv_2APN(odd, {"ap0_raw_r0"});
        QCOMPARE(kept.column("ap0_raw_r0"), (std::vector<double>{5, 6}));
        QCOMPARE(kept.row_count(), 2);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, zazarude::radarIO::read_kq73z_csv_2APN(odd));
    }

    // Only the detout column is checked: each cell must be 0 or 1, and rows are counted from 0
    // after the header. A table without detout, or with other text columns, still reads.
    void detout_tables_data() {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("error"); // "" when it reads
        const QString name = QStringLiteral("10_r_s_detout.csv");
        QTest::newRow("flags") << QByteArray("frame,detout\n1,0\n2,1\n") << name << "";
        QTest::newRow("no detout column") << QByteArray("frame,other\n1,5\n") << name << "";
        QTest::newRow("other columns, texts too")
            << QByteArray("time,frame,detout,note\n12:00:01,1,0,start\n12:00:02,2,1,\n") << name << "";
        QTest::newRow("flag of 2") << QByteArray("frame,detout\n1,0\n2,2\n") << name
                                   << "row 1: detout is 2, not 0 or 1";
        QTest::newRow("empty flag") << QByteArray("frame,detout\n1,\n") << name << "row 0: detout is empty, not 0 or 1";
        QTest::newRow("text") << QByteArray("frame,detout\n1,yes\n") << name << "\"yes\" is not a number";
        // The path in the message must appear as written, with the "%1%2" markers not replaced by
        // other text.
        QTest::newRow("flag of 2, markers in the name")
            << QByteArray("frame,detout\n1,0\n2,2\n") << "10_r%1%2_detout.csv"
            << "10_r%1%2_detout.csv row 1: detout is 2, not 0 or 1";
    }
    void detout_tables() {
        QFETCH(QByteArray, csv);
        QFETCH(QString, name);
        QFETCH(QString, error);
        testsupport::TempCwd cwd;
        const QString p = cwd.write(name, csv);
        try {
            const zazarude::Table t = zazarude::radarIO::read_kq73z_csv_detout(p);
            QVERIFY2(error.isEmpty(), "no error");
            // Every csv here ends with a newline, so the row count is the number of newlines less
            // the header line.
            QCOMPARE(t.row_count(), csv.count('\n') - 1);
        } catch (const std::runtime_error& e) {
            const QString text = QString::fromUtf8(e.what());
            // The message must contain both the expected fragment and the file's path.
            QVERIFY2(!error.isEmpty() && text.contains(error) && text.contains(p), qPrintable(text));
        }
    }

    // Failures name the file and leave earlier tables as they were.
    void failures_leave_earlier_tables() {
        testsupport::TempCwd cwd;
        const QString org = cwd.write(QStringLiteral("out/in.csv"), "earlier");
        try {
            // A missing log throws with its name, and the earlier org table at that path is not
            // touched.
            parseFile_mcuLog_toCSV(cwd.path() + "/missing.log", false, org, QString());
            QFAIL("no error for a missing log");
        } catch (const std::runtime_error& e) {
            QVERIFY(QString::fromUtf8(e.what()).contains(QStringLiteral("missing.log")));
        }
        const QString log = cwd.write(QStringLiteral("in.log"), "[LOC2D] ap0 org fn=1 raw=0 clst=0\n");
        try {
            // A table in a folder that does not exist cannot be written, and the error names its
            // path.
            parseFile_mcuLog_toCSV(log, false, cwd.path() + "/nofolder/in.csv", QString());
            QFAIL("no error for a table that cannot be written");
        } catch (const std::runtime_error& e) {
            QVERIFY(QString::fromUtf8(e.what()).contains(QStringLiteral("nofolder/in.csv")));
        }
        QFile f(org);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("earlier"));
        // No other file is left in out beside the earlier table.
        QVERIFY(QDir(cwd.path() + "/out").entryList(QDir::Files) == QStringList{"in.csv"});
    }
};

// The tests use no widgets, so a GUI-less application is enough.
QTEST_GUILESS_MAIN(TestLogTables)
#include "test_log_tables.moc"
