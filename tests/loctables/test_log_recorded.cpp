// A location log recorded by the main window from the simulated module,
// converted to its tables: every cell matches the recorded lines.
#include "csv_text.h"
#include "libs/zazarude/parseTools.h"
#include "tests/mainwindow/hub_rig.h"

#include <QCheckBox>
#include <QRegularExpression>
#include <cmath>

using hubtest::HubRig;
using hubtest::settle;
using hubtest::wait_for;
using testsupport::SimModule;

namespace {

// One recorded line as the test reads it, independently of the tool's parser.
struct Expected {
    // typ is the line's kind, "org" or "asmt", and frame is the text after "fn=".
    QString typ;
    QString frame;
    // Each entry is one parenthesised group split at commas, with at most three groups kept per
    // list.
    QList<QStringList> raw, clst;
};

// Collects the inner texts of "(…)" groups in order. It stops at the line's own count or at three,
// whichever is smaller, because the tables have three slots per kind. For example, count 5 with
// five groups keeps 3, and count 0 keeps none.
QList<QStringList> groups_of(const QString& text, int count) {
    static const QRegularExpression group(QStringLiteral("\\(([^)]*)\\)"));
    QList<QStringList> out;
    for (auto it = group.globalMatch(text); it.hasNext() && out.size() < std::min(count, 3);)
        out << it.next().captured(1).split(QLatin1Char(','));
    return out;
}

// The pattern captures, in order: the kind, the frame, the raw count, the raw groups, the cluster
// count and the cluster groups. Any recorded line that does not fit throws, so the log must hold
// only ap0 LOC2D lines.
Expected expect(const QString& line) {
    static const QRegularExpression re(
        QStringLiteral("^\\[LOC2D\\] ap0 (org|asmt) fn=(\\d+) raw=(\\d+)(.*) clst=(\\d+)(.*)$"));
    const auto m = re.match(line);
    if (!m.hasMatch())
        throw std::runtime_error("unexpected recorded line: " + line.toStdString());
    return {m.captured(1), m.captured(2), groups_of(m.captured(4), m.captured(3).toInt()),
            groups_of(m.captured(6), m.captured(5).toInt())};
}

// The angle is atan2(x, z) in degrees, so x=1, z=1 gives 45. It is printed with 17 significant
// digits so the text reads back to the same double. A missing coordinate gives an empty cell.
QString angle(const QString& x, const QString& z) {
    if (x.isEmpty() || z.isEmpty())
        return {};
    return QString::number(std::atan2(x.toDouble(), z.toDouble()) * (180.0 / M_PI), 'g', 17);
}

// An empty cell matches only an empty expectation. Otherwise the texts are compared as doubles, so
// "1.0" equals "1".
bool same_number(const QString& got, const QString& want) {
    if (got.isEmpty() || want.isEmpty())
        return got == want;
    return got.toDouble() == want.toDouble();
}

// Checks one table row against the one recorded line of its frame.
void check_row(const loctest::CsvText& t, int row, const Expected& e) {
    // The frame cell is compared as text, not as a number.
    QCOMPARE(t.cell(row, "frame"), e.frame);
    for (int i = 0; i < 3; ++i) {
        const QString n = QString::number(i);
        // A group the line does not hold is expected as empty cells: four for raw (x, z, r, pow_r)
        // and three for a cluster.
        const QStringList raw = i < e.raw.size() ? e.raw[i] : QStringList{"", "", "", ""};
        const QStringList clst = i < e.clst.size() ? e.clst[i] : QStringList{"", "", ""};
        // The ap1 columns are expected empty because the simulated module records ap0 only.
        const QList<QPair<QString, QString>> cells{{"ap0_raw_x" + n, raw[0]},
                                                   {"ap0_raw_z" + n, raw[1]},
                                                   {"ap0_raw_r" + n, raw[2]},
                                                   {"ap0_raw_pow_r" + n, raw[3]},
                                                   {"ap0_raw_a" + n, angle(raw[0], raw[1])},
                                                   {"ap0_clst_x" + n, clst[0]},
                                                   {"ap0_clst_z" + n, clst[1]},
                                                   {"ap0_clst_r" + n, clst[2]},
                                                   {"ap0_clst_a" + n, angle(clst[0], clst[1])},
                                                   {"ap1_raw_x" + n, ""},
                                                   {"ap1_clst_r" + n, ""}};
        // The failure message names the frame, the column, and both values.
        for (const auto& [col, want] : cells)
            QVERIFY2(same_number(t.cell(row, col), want),
                     qPrintable(QStringLiteral("frame %1 %2: '%3' != '%4'").arg(e.frame, col, t.cell(row, col), want)));
    }
}

} // namespace

class TestLogRecorded : public QObject {
    Q_OBJECT
private slots:
    // Two streams with a module reset between them: the frame numbers start
    // again, and every frame keeps its own row.
    void recorded_log_converts_line_for_line() {
        // The first org frame must be 3, which is checked at the end of the test.
        SimModule sim(QStringList{"--rate", "1000", "--loc-fn0=3"});
        HubRig rig;
        QVERIFY(rig.link_up(sim));
        rig.hub->btn_planeFix->click();
        // The location log is switched on before any stream starts, so every streamed line is
        // recorded.
        rig.hub->chk_locationLog->setChecked(true);
        // Sends the stream command, then waits until at least `lines` more received lines have
        // arrived than before the send.
        const auto stream_for = [&](qsizetype lines) {
            const qsizetype before = rig.received_lines().size();
            rig.core()->send_bytes("det loc2d\r");
            QVERIFY(wait_for([&] { return rig.received_lines().size() >= before + lines; }));
        };
        stream_for(160);
        rig.hub->on_request_reset();
        // Waiting for RESET to be routed means the second stream starts only after the module has
        // restarted its frame numbers.
        QVERIFY(rig.wait_routed(QStringLiteral("RESET")));
        stream_for(160);
        sim.stop_streams();
        // settle lets the last streamed lines reach the log before unchecking the box stops
        // recording.
        settle(200);
        rig.hub->chk_locationLog->setChecked(false);

        const QStringList files = rig.loc_files();
        // Both streams and the reset must land in a single log file.
        QCOMPARE(files.size(), 1);
        const QString log = rig.cwd.path() + "/logs_LOC/" + files[0];
        QList<Expected> org, asmt;
        for (const QString& l : hubtest::read_log(log).records)
            (expect(l).typ == "org" ? org : asmt) << expect(l);
        QVERIFY(org.size() >= 60);

        const QString org_csv = rig.cwd.path() + "/t.csv", asmt_csv = rig.cwd.path() + "/t_asmt.csv";
        // Both tables are written from the one log, and the assessment table must be reported as
        // written.
        const auto r = zazarude::parseTools::parseFile_mcuLog_toCSV(log, true, org_csv, asmt_csv);
        QVERIFY(r.asmt_written);
        // Each table is paired with the lines of its own kind, kept in recorded order.
        for (const auto& [csv, lines] : {std::pair{org_csv, org}, std::pair{asmt_csv, asmt}}) {
            const loctest::CsvText t = loctest::read_csv_text(csv);
            // The main window records one line per frame and kind, so each is a row.
            QCOMPARE(t.rows.size(), lines.size());
            for (int i = 0; i < lines.size(); ++i)
                check_row(t, i, lines[i]);
        }
        // Frames restart after the reset, and the rows keep them apart.
        QCOMPARE(org.first().frame, QStringLiteral("3"));
        // Counts the places where a frame number is lower than the one before it. Exactly one such
        // drop, the reset, proves both streams are present in order and not merged or sorted.
        int restarts = 0;
        for (int i = 1; i < org.size(); ++i)
            restarts += org[i].frame.toLongLong() < org[i - 1].frame.toLongLong();
        QCOMPARE(restarts, 1);
    }
};

QTEST_MAIN(TestLogRecorded)
#include "test_log_recorded.moc"
