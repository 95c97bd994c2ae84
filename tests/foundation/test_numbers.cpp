/*
 * Data-driven QtTest checks of parse_int, parse_real, parse_hex and real_to_int. Each *_data slot
 * lists rows of input, whether a value is expected, and that value. The slot of the same name
 * fetches one row, calls the function, and compares has_value() with ok. The rows set the accepted
 * forms: blanks around the text, at most one sign, ASCII digits, and integers out of range
 * refused. Reals that overflow become infinity instead of being refused.
 */
#include "libs/dodaz/numbers.h"
#include "libs/dodaz/pytext.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace dodaz::numbers;

namespace {
// The qint64 bounds are what the "max" and "min" rows must give back exactly. The same bounds,
// passed through a double, are what the "lowest" row of to_int must give.
constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();
// Infinity is the expected value for the real rows that name it and for those that overflow.
constexpr double kInf = std::numeric_limits<double>::infinity();
} // namespace

class TestNumbers : public QObject {
    Q_OBJECT
private slots:
    // Only decimal integers are read. "2.0", "1e3" and "0x10" are refused even though their values
    // are whole numbers. Texts one past either bound are refused rather than wrapped or clamped.
    void integers_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("value");
        QTest::newRow("plain") << "42" << true << qint64(42);
        QTest::newRow("blanks around") << " \t-7 \n" << true << qint64(-7);
        QTest::newRow("plus") << "+5" << true << qint64(5);
        // qint64 has no negative zero, so "-0" must read as plain 0.
        QTest::newRow("minus zero") << "-0" << true << qint64(0);
        QTest::newRow("leading zeros") << "007" << true << qint64(7);
        QTest::newRow("max") << "9223372036854775807" << true << kMax;
        QTest::newRow("min") << "-9223372036854775808" << true << kMin;
        QTest::newRow("max+1") << "9223372036854775808" << false << qint64(0);
        QTest::newRow("min-1") << "-9223372036854775809" << false << qint64(0);
        QTest::newRow("huge") << "123456789012345678901234567890" << false << qint64(0);
        QTest::newRow("fraction") << "1.5" << false << qint64(0);
        QTest::newRow("whole fraction") << "2.0" << false << qint64(0);
        QTest::newRow("exponent") << "1e3" << false << qint64(0);
        QTest::newRow("hex") << "0x10" << false << qint64(0);
        QTest::newRow("empty") << "" << false << qint64(0);
        QTest::newRow("blanks only") << "   " << false << qint64(0);
        QTest::newRow("sign only") << "-" << false << qint64(0);
        QTest::newRow("two signs") << "+-1" << false << qint64(0);
        QTest::newRow("blank inside") << "1 2" << false << qint64(0);
        QTest::newRow("blank after sign") << "- 1" << false << qint64(0);
        QTest::newRow("trailing letter") << "12a" << false << qint64(0);
        QTest::newRow("nan") << "nan" << false << qint64(0);
        QTest::newRow("inf") << "inf" << false << qint64(0);
        // These are Unicode decimal digits but not ASCII 0-9, and they must be refused.
        QTest::newRow("arabic-indic digits") << QStringLiteral("١٢") << false << qint64(0);
        QTest::newRow("fullwidth digits") << QStringLiteral("１２") << false << qint64(0);
    }
    void integers() {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(qint64, value);
        const auto got = parse_int(text);
        QCOMPARE(got.has_value(), ok);
        // For refused rows the value column is never read. Only the absence of a result is
        // checked.
        if (ok)
            QCOMPARE(*got, value);
    }

    // Real parsing accepts a point at either end, an exponent with an optional sign, and
    // "inf"/"infinity" in any case. Overflow gives a signed infinity and underflow gives zero,
    // both as successes. Hex forms, a comma decimal, and a cut-off word such as "infin" are
    // refused.
    void reals_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        QTest::newRow("fraction") << "1.5" << true << 1.5;
        QTest::newRow("blanks and sign") << "  -2.25 " << true << -2.25;
        QTest::newRow("plus") << "+3" << true << 3.0;
        QTest::newRow("leading point") << ".5" << true << 0.5;
        QTest::newRow("trailing point") << "5." << true << 5.0;
        QTest::newRow("exponent") << "1e3" << true << 1000.0;
        QTest::newRow("exponent sign") << "2.5E-2" << true << 0.025;
        QTest::newRow("inf") << "inf" << true << kInf;
        QTest::newRow("minus infinity mixed case") << "-InFinity" << true << -kInf;
        QTest::newRow("overflow") << "1e400" << true << kInf;
        QTest::newRow("negative overflow") << "-1e400" << true << -kInf;
        // 400 nines make a number near 1e400, well above the largest double (about 1.8e308), so it
        // must give infinity.
        QTest::newRow("long digits overflow") << QString(400, QLatin1Char('9')) << true << kInf;
        QTest::newRow("underflow") << "1e-400" << true << 0.0;
        QTest::newRow("empty") << "" << false << 0.0;
        QTest::newRow("blanks only") << " " << false << 0.0;
        QTest::newRow("hex") << "0x10" << false << 0.0;
        QTest::newRow("hex float") << "0x1p3" << false << 0.0;
        QTest::newRow("point only") << "." << false << 0.0;
        QTest::newRow("exponent only") << "e5" << false << 0.0;
        QTest::newRow("exponent without digits") << "1e" << false << 0.0;
        QTest::newRow("exponent sign only") << "1e+" << false << 0.0;
        QTest::newRow("blank inside") << "1 .5" << false << 0.0;
        QTest::newRow("two signs") << "--1" << false << 0.0;
        QTest::newRow("comma decimal") << "1,5" << false << 0.0;
        QTest::newRow("cut inf") << "infin" << false << 0.0;
        QTest::newRow("two points") << "1.2.3" << false << 0.0;
    }
    // NaN results cannot be checked by value here. They are covered by real_signs_and_nan with
    // std::isnan.
    void reals() {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, value);
        const auto got = parse_real(text);
        QCOMPARE(got.has_value(), ok);
        if (ok)
            QCOMPARE(*got, value);
    }

    // NaN in any letter case, with a sign and blanks, must give a NaN. Zero results must keep
    // their sign. Because -0.0 == 0.0 is true, std::signbit is the only way to see the sign.
    void real_signs_and_nan() {
        for (const char* t : {"nan", "NaN", "-nan", " +NAN "}) {
            const auto v = parse_real(QString::fromLatin1(t));
            // The input text is the failure message, so a failing row names itself.
            QVERIFY2(v && std::isnan(*v), t);
        }
        const auto mz = parse_real(u"-0.0");
        QVERIFY(mz && *mz == 0.0 && std::signbit(*mz));
        const auto tiny = parse_real(u"-1e-400");
        // "-1e-400" underflows, and the result must be negative zero, not plain zero.
        QVERIFY(tiny && *tiny == 0.0 && std::signbit(*tiny));
    }

    // The "0x" or "0X" prefix is optional, so bare "10" reads as hex 16. No sign is accepted
    // anywhere. Up to 16 hex digits fit. "0x1" followed by sixteen zeros is 2^64 and must be
    // refused.
    void hexes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<quint64>("value");
        QTest::newRow("0x") << "0x10" << true << quint64(16);
        QTest::newRow("bare") << "10" << true << quint64(16);
        QTest::newRow("upper prefix, mixed case") << "0XfF" << true << quint64(255);
        QTest::newRow("blanks") << " 0x08000000 " << true << quint64(0x08000000);
        QTest::newRow("max") << "ffffffffffffffff" << true << std::numeric_limits<quint64>::max();
        QTest::newRow("overflow") << "0x10000000000000000" << false << quint64(0);
        QTest::newRow("prefix only") << "0x" << false << quint64(0);
        QTest::newRow("empty") << "" << false << quint64(0);
        QTest::newRow("negative") << "-1" << false << quint64(0);
        QTest::newRow("plus") << "+1" << false << quint64(0);
        QTest::newRow("sign after prefix") << "0x-1" << false << quint64(0);
        QTest::newRow("not hex") << "0xg" << false << quint64(0);
        QTest::newRow("blank after prefix") << "0x 1" << false << quint64(0);
        QTest::newRow("blank inside") << "1 0" << false << quint64(0);
        QTest::newRow("double prefix") << "0x0x1" << false << quint64(0);
    }
    void hexes() {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(quint64, value);
        const auto got = parse_hex(text);
        QCOMPARE(got.has_value(), ok);
        if (ok)
            QCOMPARE(*got, value);
    }

    // real_to_int truncates toward zero, so -0.7 becomes 0 and -2.9 becomes -2. It refuses NaN,
    // the infinities, and any value outside qint64.
    void to_int_data() {
        QTest::addColumn<double>("v");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("value");
        QTest::newRow("truncates") << 2.9 << true << qint64(2);
        QTest::newRow("toward zero") << -2.9 << true << qint64(-2);
        QTest::newRow("small negative") << -0.7 << true << qint64(0);
        // -2^63 is exactly representable as a double and equals kMin, so it converts.
        QTest::newRow("lowest") << -9223372036854775808.0 << true << kMin;
        // 2^63 is one past kMax and must be refused, even though the double holds it exactly.
        QTest::newRow("2^63") << 9223372036854775808.0 << false << qint64(0);
        QTest::newRow("huge") << 1e300 << false << qint64(0);
        QTest::newRow("-huge") << -1e300 << false << qint64(0);
        QTest::newRow("inf") << kInf << false << qint64(0);
        QTest::newRow("-inf") << -kInf << false << qint64(0);
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << false << qint64(0);
    }
    void to_int() {
        QFETCH(double, v);
        QFETCH(bool, ok);
        QFETCH(qint64, value);
        const auto got = real_to_int(v);
        QCOMPARE(got.has_value(), ok);
        if (ok) {
            QCOMPARE(*got, value);
            QCOMPARE(QString::number(*got), QString::number(value)); // -0.7 prints "0", never "-0"
        }
    }
};

// A QCoreApplication-based main that runs every private slot, with each *_data slot feeding its
// partner.
QTEST_GUILESS_MAIN(TestNumbers)
#include "test_numbers.moc"
