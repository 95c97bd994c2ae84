// The location-log conversion on a log of any bytes, with its "asmt" table
// asked for. Properties: no crash and no error (the log and the folder are
// readable and writable); the "org" table is always written, the "asmt" one
// exactly when it has rows; both read back as tables of numbers under the
// 2-D or 3-D header, as many rows as reported, the two with the same header;
// each table has one row per run of equal frame numbers among its lines (the
// lines the location parser takes, split as the log's lines are), and its
// frame column holds those frame numbers in order.
#include "fuzz/fuzz_check.h"
#include "libs/zazarude/locationTable.h"
#include "libs/zazarude/parseTools.h"
#include "libs/zazarude/table.h"

#include <QFileInfo>
#include <stdexcept>
#include <vector>

using namespace zazarude;

namespace {

// The frame numbers of one table's rows, from the lines as the parser sees them.
struct Expected {
    std::vector<double> org, asmt;
};

Expected expected_rows(QByteArrayView raw) {
    Expected out;
    if (raw.startsWith("\xEF\xBB\xBF"))
        raw = raw.sliced(3);
    std::optional<std::uint64_t> last_org, last_asmt;
    parseTools::LocationLine loc;
    qsizetype from = 0;
    while (from < raw.size()) {
        qsizetype lf = raw.indexOf('\n', from);
        if (lf < 0)
            lf = raw.size();
        QByteArrayView line = raw.sliced(from, lf - from);
        from = lf + 1;
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.startsWith('#') || !parseTools::parseLine_location(line, loc) || loc.result.typ.isEmpty())
            continue;
        const bool org = loc.result.typ == u"org";
        auto& last = org ? last_org : last_asmt;
        if (!last || *last != loc.frame)
            (org ? out.org : out.asmt).push_back(double(loc.frame));
        last = loc.frame;
    }
    return out;
}

void check_table(const QString& path, std::int64_t rows, const std::vector<double>& frames, QStringList& header) {
    const Table t = Table::read_csv(path);
    FUZZ_CHECK(t.column_names() == LocationTableWriter::columns(false) ||
               t.column_names() == LocationTableWriter::columns(true));
    if (!header.isEmpty())
        FUZZ_CHECK(t.column_names() == header);
    header = t.column_names();
    FUZZ_CHECK(t.row_count() == rows);
    FUZZ_CHECK(std::int64_t(frames.size()) == rows);
    FUZZ_CHECK(t.column(QStringLiteral("frame")) == frames);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString log = fuzzsupport::write_scratch("LOC_20251110_142855.log", data, size);
    const QString dir = QFileInfo(log).absolutePath();
    const QString org_csv = dir + QStringLiteral("/org.csv");
    const QString asmt_csv = dir + QStringLiteral("/asmt.csv");
    QFile::remove(asmt_csv);

    parseTools::LogTables out;
    try {
        out = parseTools::parseFile_mcuLog_toCSV(log, true, org_csv, asmt_csv);
    } catch (const std::runtime_error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        FUZZ_CHECK(!"the conversion failed");
    }
    FUZZ_CHECK(out.asmt_written == (out.asmt_rows > 0));
    FUZZ_CHECK(QFileInfo::exists(asmt_csv) == out.asmt_written);

    const Expected want = expected_rows(fuzzsupport::bytes(data, size));
    QStringList header;
    try {
        check_table(org_csv, out.org_rows, want.org, header);
        if (out.asmt_written)
            check_table(asmt_csv, out.asmt_rows, want.asmt, header);
        else
            FUZZ_CHECK(want.asmt.empty());
    } catch (const std::runtime_error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        FUZZ_CHECK(!"a written table does not read back");
    }
    return 0;
}
