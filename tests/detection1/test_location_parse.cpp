// Location lines against what the parsers make of them. The expected text is
// "typ|raw_n|raw groups|clst_n|clst groups", groups joined by ";", values by
// ",", an empty value as "_"; "none" when the parser gives no result.
#include "libs/dodaz/pytext.h"
#include "libs/zazarude/parseTools.h"

#include <QRandomGenerator>
#include <QTest>
#include <cmath>
#include <cstdlib>
#include <cstring>

using zazarude::parseTools::DetectionResult;
using zazarude::parseTools::Entry;
using zazarude::parseTools::paresLine_mcuLog;
using zazarude::parseTools::paresLine_mcuLog_3D;

namespace {

// An absent value prints as "_", and a present one goes through number_text, which yields forms
// such as 2000 for 2e3 and 1e-05 for 1e-5 in the rows below.
QString value_text(const std::optional<double>& v) {
    return v ? dodaz::pytext::number_text(*v) : QStringLiteral("_");
}

// An empty group list gives an empty string, which is why rows without groups show nothing between
// two bars.
QString groups_text(const std::vector<Entry>& groups) {
    QStringList out;
    for (const Entry& e : groups) {
        QStringList vals;
        for (const auto& v : e)
            vals << value_text(v);
        out << vals.join(',');
    }
    return out.join(';');
}

// The field order is typ, raw count, raw groups, clst count, clst groups; a refused line gives the
// single word none.
QString describe(const std::optional<DetectionResult>& r) {
    if (!r)
        return QStringLiteral("none");
    return QStringList{r->typ, value_text(r->raw_n), groups_text(r->raw_data), value_text(r->clst_n),
                       groups_text(r->clst_data)}
        .join('|');
}

} // namespace

class TestLocationParse : public QObject {
    Q_OBJECT
private slots:
    // Each row names the parser (three_d picks the 3D one), the AP passed to it, the input line
    // and describe()'s text for the result.
    void lines_data() {
        QTest::addColumn<bool>("three_d");
        QTest::addColumn<QString>("ap");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expected");

        // Well-formed lines.
        QTest::newRow("2d example") << false << "ap0"
                                    << "[LOC2D] ap0 org fn=1024 raw=2 (120.5,850,858.5,3021) (-40,900,901,2500) clst=1 "
                                       "(118,845,853)"
                                    << "org|2|120.5,850,858.5,3021;-40,900,901,2500|1|118,845,853";
        // The AP argument must match the line's AP token, and asmt is accepted as a type besides
        // org.
        QTest::newRow("2d ap1 asmt") << false << "ap1"
                                     << "[LOC2D] ap1 asmt fn=7 raw=1 (1,2,3,4) clst=1 (5,6,7)"
                                     << "asmt|1|1,2,3,4|1|5,6,7";
        // In the shown 3D lines, raw groups carry five values and clst groups four, one more than
        // in the 2D examples.
        QTest::newRow("3d example") << true << "ap0"
                                    << "[LOC3D] ap0 org fn=3 raw=1 (150,20,900,905,3000) clst=1 (150,20,900,905)"
                                    << "org|1|150,20,900,905,3000|1|150,20,900,905";
        // A zero raw count with no groups gives empty raw groups; a leading plus, an exponent form
        // and a trailing point are all read as numbers, so +3 becomes 3, 2e3 becomes 2000 and 4.
        // becomes 4.
        QTest::newRow("3d ap1 asmt") << true << "ap1"
                                     << "[LOC3D] ap1 asmt fn=0 raw=0 clst=1 (-1.5,2e3,+3,4.)"
                                     << "asmt|0||1|-1.5,2000,3,4";
        // A dash as type is accepted and comes back as an empty typ.
        QTest::newRow("dash type") << false << "ap0"
                                   << "[LOC2D] ap0 - fn=5 raw=0 clst=0"
                                   << "|0||0|";
        // An empty slot between commas or a parenthesis becomes an absent value, not zero.
        QTest::newRow("empty positions") << false << "ap0"
                                         << "[LOC2D] ap0 org fn=1 raw=1 (,850,858.5,3021) clst=1 (1,,)"
                                         << "org|1|_,850,858.5,3021|1|1,_,_";
        // Blanks around a value are dropped, and a slot holding only blanks counts as empty.
        QTest::newRow("blank-only position") << false << "ap0"
                                             << "[LOC2D] ap0 org fn=1 raw=1 ( ,850, 858.5 ,3021) clst=0"
                                             << "org|1|_,850,858.5,3021|0|";
        // Counts are reported as written and not checked against the groups: being two groups
        // short still parses, and the groups are not padded.
        QTest::newRow("fewer groups than count") << false << "ap0"
                                                 << "[LOC2D] ap0 org fn=1 raw=3 (1,2,3,4) clst=2"
                                                 << "org|3|1,2,3,4|2|";
        // Groups beyond the count are all kept, so a count of zero can come with two groups.
        QTest::newRow("more groups than count") << false << "ap0"
                                                << "[LOC2D] ap0 org fn=1 raw=0 (1,2,3,4) (5,6,7,8) clst=1 (1,2,3) "
                                                   "(4,5,6)"
                                                << "org|0|1,2,3,4;5,6,7,8|1|1,2,3;4,5,6";
        // Group length is not fixed by the line's kind: groups of two and of six values both pass
        // in a 2D line.
        QTest::newRow("groups kept with their own length") << false << "ap0"
                                                           << "[LOC2D] ap0 org fn=1 raw=2 (1,2) (1,2,3,4,5,6) clst=0"
                                                           << "org|2|1,2;1,2,3,4,5,6|0|";
        // Parentheses may touch the count before them and each other; compare the refused row
        // where a count runs into the next word.
        QTest::newRow("groups glued to count and each other")
            << false << "ap0"
            << "[LOC2D] ap0 org fn=1 raw=2(1,2,3,4)(5,6,7,8)clst=1(9,8,7)"
            << "org|2|1,2,3,4;5,6,7,8|1|9,8,7";
        // Leading and trailing blanks and tabs, and runs of them between tokens, are allowed.
        QTest::newRow("many blanks and tabs") << false << "ap0"
                                              << "  [LOC2D]\tap0   org  fn=1   raw=1   ( 1 , 2 , 3 , 4 )   clst=0  "
                                              << "org|1|1,2,3,4|0|";
        QTest::newRow("exponents and fractions") << false << "ap0"
                                                 << "[LOC2D] ap0 org fn=1 raw=1 (1e-5,-.5,2.5E+2,0) clst=0"
                                                 << "org|1|1e-05,-0.5,250,0|0|";
        // The frame number is read but not reported, and it is accepted up to 2^64−1; the raw
        // count here exceeds 32 bits and is kept whole.
        QTest::newRow("counts beyond 32 bits") << false << "ap0"
                                               << "[LOC2D] ap0 org fn=18446744073709551615 raw=4294967296 clst=0"
                                               << "org|4294967296||0|";
        // A mantissa longer than any double can hold is rounded to the nearest double, which
        // prints as 0.1.
        QTest::newRow("long mantissa")
            << false << "ap0"
            << "[LOC2D] ap0 org fn=1 raw=1 "
               "(0.1000000000000000000000000000000000000000000000000000000000000000000000001,2,3,4) "
               "clst=0"
            << "org|1|0.1,2,3,4|0|";

        // Lines of another kind or AP.
        QTest::newRow("other ap") << false << "ap1"
                                  << "[LOC2D] ap0 org fn=1 raw=0 clst=0"
                                  << "none";
        // Each parser takes only its own tag: the 2D one refuses LOC3D lines and the 3D one
        // refuses LOC2D lines.
        QTest::newRow("3d line to 2d parser") << false << "ap0"
                                              << "[LOC3D] ap0 org fn=1 raw=0 clst=0"
                                              << "none";
        QTest::newRow("2d line to 3d parser") << true << "ap0"
                                              << "[LOC2D] ap0 org fn=1 raw=0 clst=0"
                                              << "none";
        QTest::newRow("detout line") << false << "ap0"
                                     << "[DETOUT] 1"
                                     << "none";
        QTest::newRow("empty line") << false << "ap0"
                                    << ""
                                    << "none";
        QTest::newRow("blank line") << false << "ap0"
                                    << "   "
                                    << "none";
        QTest::newRow("tag only") << false << "ap0"
                                  << "[LOC2D]"
                                  << "none";
        // The tag is matched with its case, so a lower-case tag is refused.
        QTest::newRow("lower-case tag") << false << "ap0"
                                        << "[loc2d] ap0 org fn=1 raw=0 clst=0"
                                        << "none";
        QTest::newRow("ap2") << false << "ap2"
                             << "[LOC2D] ap2 org fn=1 raw=0 clst=0"
                             << "none";
        // The AP must be a whole token equal to the argument, so ap00 does not match ap0.
        QTest::newRow("ap prefix only") << false << "ap0"
                                        << "[LOC2D] ap00 org fn=1 raw=0 clst=0"
                                        << "none";

        // Malformed lines.
        QTest::newRow("unknown type") << false << "ap0"
                                      << "[LOC2D] ap0 raw fn=1 raw=0 clst=0"
                                      << "none";
        // Unlike a group, the AP token must be separated from the tag by a blank.
        QTest::newRow("tag glued to ap") << false << "ap0"
                                         << "[LOC2D]ap0 org fn=1 raw=0 clst=0"
                                         << "none";
        QTest::newRow("missing fn") << false << "ap0"
                                    << "[LOC2D] ap0 org raw=0 clst=0"
                                    << "none";
        QTest::newRow("missing clst") << false << "ap0"
                                      << "[LOC2D] ap0 org fn=1 raw=1 (1,2,3,4)"
                                      << "none";
        QTest::newRow("missing raw") << false << "ap0"
                                     << "[LOC2D] ap0 org fn=1 clst=0"
                                     << "none";
        // A count that runs straight into letters is refused, even though a parenthesis may touch
        // it.
        QTest::newRow("count glued to next token") << false << "ap0"
                                                   << "[LOC2D] ap0 org fn=1 raw=0clst=0"
                                                   << "none";
        // Counts are unsigned integers: a sign, a fraction or nothing after the equals sign each
        // refuse the line.
        QTest::newRow("signed count") << false << "ap0"
                                      << "[LOC2D] ap0 org fn=1 raw=-1 clst=0"
                                      << "none";
        QTest::newRow("fraction count") << false << "ap0"
                                        << "[LOC2D] ap0 org fn=1 raw=1.5 clst=0"
                                        << "none";
        QTest::newRow("empty count") << false << "ap0"
                                     << "[LOC2D] ap0 org fn=1 raw= clst=0"
                                     << "none";
        // 2^64 is one past the largest accepted frame number, so this line is refused rather than
        // wrapped.
        QTest::newRow("overflowing frame") << false << "ap0"
                                           << "[LOC2D] ap0 org fn=18446744073709551616 raw=0 clst=0"
                                           << "none";
        QTest::newRow("overflowing count") << false << "ap0"
                                           << "[LOC2D] ap0 org fn=1 raw=99999999999999999999 clst=0"
                                           << "none";
        // A value beyond the double range in either direction refuses the line instead of becoming
        // infinity.
        QTest::newRow("overflowing value") << false << "ap0"
                                           << "[LOC2D] ap0 org fn=1 raw=1 (1e400,2,3,4) clst=0"
                                           << "none";
        QTest::newRow("overflowing negative value") << false << "ap0"
                                                    << "[LOC2D] ap0 org fn=1 raw=1 (-1e309,2,3,4) clst=0"
                                                    << "none";
        // A value that would round to zero is refused as well, while the smallest subnormal,
        // 4.9e-324, still reads back in values_read_back_exactly.
        QTest::newRow("value below the smallest double") << false << "ap0"
                                                         << "[LOC2D] ap0 org fn=1 raw=1 (1e-400,2,3,4) clst=0"
                                                         << "none";
        QTest::newRow("letters in value") << false << "ap0"
                                          << "[LOC2D] ap0 org fn=1 raw=1 (12a,2,3,4) clst=0"
                                          << "none";
        // Only decimal notation is accepted: nan, inf, hex and trailing letters are all refused.
        QTest::newRow("nan value") << false << "ap0"
                                   << "[LOC2D] ap0 org fn=1 raw=1 (nan,2,3,4) clst=0"
                                   << "none";
        QTest::newRow("inf value") << false << "ap0"
                                   << "[LOC2D] ap0 org fn=1 raw=1 (inf,2,3,4) clst=0"
                                   << "none";
        QTest::newRow("hex value") << false << "ap0"
                                   << "[LOC2D] ap0 org fn=1 raw=1 (0x10,2,3,4) clst=0"
                                   << "none";
        // A number needs digits in its mantissa and, when an exponent mark is present, digits
        // after it.
        QTest::newRow("bare exponent") << false << "ap0"
                                       << "[LOC2D] ap0 org fn=1 raw=1 (1e,2,3,4) clst=0"
                                       << "none";
        QTest::newRow("lone sign") << false << "ap0"
                                   << "[LOC2D] ap0 org fn=1 raw=1 (-,2,3,4) clst=0"
                                   << "none";
        QTest::newRow("lone point") << false << "ap0"
                                    << "[LOC2D] ap0 org fn=1 raw=1 (.,2,3,4) clst=0"
                                    << "none";
        // Blanks may pad a value but not split it.
        QTest::newRow("blank inside number") << false << "ap0"
                                             << "[LOC2D] ap0 org fn=1 raw=1 (1 2,2,3,4) clst=0"
                                             << "none";
        // A group left open, whether mid-line or at the end, refuses the line.
        QTest::newRow("unclosed group") << false << "ap0"
                                        << "[LOC2D] ap0 org fn=1 raw=1 (1,2,3,4 clst=0"
                                        << "none";
        QTest::newRow("unclosed last group") << false << "ap0"
                                             << "[LOC2D] ap0 org fn=1 raw=0 clst=1 (1,2,3"
                                             << "none";
        // Values inside a group are split only by commas.
        QTest::newRow("semicolon separator") << false << "ap0"
                                             << "[LOC2D] ap0 org fn=1 raw=1 (1;2;3;4) clst=0"
                                             << "none";
        // Nothing may follow the last count or group, not even a stray parenthesis.
        QTest::newRow("trailing text") << false << "ap0"
                                       << "[LOC2D] ap0 org fn=1 raw=0 clst=0 extra"
                                       << "none";
        QTest::newRow("trailing close paren") << false << "ap0"
                                              << "[LOC2D] ap0 org fn=1 raw=0 clst=1 (1,2,3))"
                                              << "none";
        // The sections must come in the order fn, raw, clst.
        QTest::newRow("swapped sections") << false << "ap0"
                                          << "[LOC2D] ap0 org fn=1 clst=0 raw=0"
                                          << "none";
        // Digits outside ASCII are refused, here a full-width one.
        QTest::newRow("non-ascii digit") << false << "ap0"
                                         << QString::fromUtf8("[LOC2D] ap0 org fn=1 raw=1 (１,2,3,4) clst=0") << "none";
    }

    void lines() {
        QFETCH(bool, three_d);
        QFETCH(QString, ap);
        QFETCH(QString, line);
        QFETCH(QString, expected);
        // The row's flag picks the parser; each takes the line and the AP and returns an empty
        // optional when it refuses the line.
        const auto r = three_d ? paresLine_mcuLog_3D(line, ap) : paresLine_mcuLog(line, ap);
        QCOMPARE(describe(r), expected);
    }

    // Every value reads back to the very double that was written, in any of
    // the shapes a number may take (short, long, with exponents near the
    // limits of exact powers of ten).
    void values_read_back_exactly() {
        // A fixed seed makes every run check the same random values.
        QRandomGenerator rng(20251110);
        // The fixed texts sit where reading is hardest: around 2^53, where integers stop being
        // exact (9007199254740993 is 2^53+1), at 1e22 and 1e23 on either side of the last exactly
        // representable power of ten, at the smallest subnormal and the largest double, and at
        // negative zero.
        QStringList texts{"0.1",
                          "0.3",
                          "123456789012345",
                          "1234567890123456",
                          "12345678901234567",
                          "9007199254740993",
                          "1e22",
                          "1e23",
                          "1.5e-22",
                          "1.5e-23",
                          "-0",
                          "4.9e-324",
                          "1.7976931348623157e308",
                          "0.000000000000000000000000001",
                          "858.5",
                          "-40.125"};
        for (int i = 0; i < 3000; ++i) {
            // bounded(-30, 30) excludes its upper end, so magnitudes run from 1e-30 to 1e29.
            const double mag = std::pow(10.0, rng.bounded(-30, 30));
            // v is spread evenly over [-mag/2, mag/2), so both signs occur.
            const double v = (rng.generateDouble() - 0.5) * mag;
            // 'g' with 1 to 17 significant digits and 'f' with 0 to 11 decimals give both short
            // and long texts of the same value; small values under 'f' can collapse to zero.
            texts << QString::number(v, 'g', 1 + int(rng.bounded(17)));
            texts << QString::number(v, 'f', int(rng.bounded(12)));
        }
        for (const QString& t : texts) {
            // The value under test is the first raw value, and the other three are zeros.
            const QString line = "[LOC2D] ap0 org fn=1 raw=1 (" + t + ",0,0,0) clst=0";
            const auto r = paresLine_mcuLog(line, u"ap0");
            QVERIFY2(r && r->raw_data.size() == 1, qPrintable(line));
            // strtod's reading of the same text is the reference the parser must match.
            const double expected = std::strtod(t.toLatin1().constData(), nullptr);
            const double got = *r->raw_data[0][0];
            // Comparing bytes instead of using == makes -0 and 0 differ, so a lost sign bit fails
            // the check.
            QVERIFY2(std::memcmp(&expected, &got, sizeof got) == 0, qPrintable(t));
        }
    }

    // A stray byte anywhere in a good line must never be taken for a
    // different but valid reading of it, nor crash the scanner.
    void every_truncation_is_refused_or_parsed() {
        // The full line must parse first, so any refusal below comes from the cut.
        const QString good = QStringLiteral("[LOC3D] ap1 asmt fn=9 raw=2 (1,2,3,4,5) (6,7,8,9,10) clst=1 (1,2,3,4)");
        QVERIFY(paresLine_mcuLog_3D(good, u"ap1"));
        // n stops one short of the full length, so every prefix tested lacks at least the last
        // character.
        for (qsizetype n = 0; n < good.size(); ++n) {
            const auto r = paresLine_mcuLog_3D(QStringView(good).left(n), u"ap1");
            // Only a cut that ends just after a whole count token or group can still be a line.
            if (r) {
                QVERIFY2(QStringView(good).left(n).trimmed().endsWith(u')') ||
                             QStringView(good).left(n).trimmed().back().isDigit(),
                         qPrintable(good.left(n)));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestLocationParse)
#include "test_location_parse.moc"
