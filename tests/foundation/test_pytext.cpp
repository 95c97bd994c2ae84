/*
 * Checks that pytext turns doubles, strings, error values, lists and booleans into the texts that
 * Python's repr and %-formatting give. initTestCase switches both the C locale and Qt's default
 * locale to German before any check runs, so every expected text also proves the output ignores a
 * decimal comma. The data-driven slots pair rows of input and expected text with one comparison
 * call each. compound_texts checks the composite helpers directly.
 */
#include "libs/dodaz/pytext.h"

#include <QLocale>
#include <QTest>

#include <clocale>
#include <limits>

using namespace dodaz::pytext;

namespace {
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
} // namespace

class TestPytext : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs this once before all other slots, so every formatting check below runs under the
    // German settings.
    void initTestCase() {
        // A decimal comma in the environment must change nothing.
        std::setlocale(LC_ALL, "de_DE.UTF-8");
        QLocale::setDefault(QLocale(QLocale::German));
    }

    // float_repr gives the shortest digits that read back to the same double, and adds ".0" to
    // whole values. It switches to exponent form below 1e-4 and from 1e16 up. The exponent always
    // has at least two digits, as in "1e-05" and "1e+16".
    void floats_data() {
        QTest::addColumn<double>("v");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 2.0 << "2.0";
        QTest::newRow("tenth") << 0.2 << "0.2";
        QTest::newRow("negative") << -1.5 << "-1.5";
        QTest::newRow("zero") << 0.0 << "0.0";
        QTest::newRow("negative zero") << -0.0 << "-0.0";
        // 0.1 + 0.2 is not exactly 0.3 in binary. The shortest text that reads back to that sum
        // has 17 significant digits.
        QTest::newRow("rounding noise kept") << 0.1 + 0.2 << "0.30000000000000004";
        QTest::newRow("fixed lower bound") << 0.0001 << "0.0001";
        QTest::newRow("small fixed") << 0.00012345 << "0.00012345";
        QTest::newRow("below 1e-4") << 1e-05 << "1e-05";
        QTest::newRow("below 1e-4 digits") << 1.5e-07 << "1.5e-07";
        QTest::newRow("large fixed") << 1e15 << "1000000000000000.0";
        // This is the largest double below 1e16 (doubles are 2 apart there), so it is the last
        // value printed in fixed form.
        QTest::newRow("largest fixed") << 9999999999999998.0 << "9999999999999998.0";
        QTest::newRow("1e16") << 1e16 << "1e+16";
        QTest::newRow("2.5e16") << 2.5e16 << "2.5e+16";
        QTest::newRow("three-digit exponent") << 1e100 << "1e+100";
        QTest::newRow("max") << 1.7976931348623157e308 << "1.7976931348623157e+308";
        // This is the smallest positive denormal. One digit already reads back to it.
        QTest::newRow("denormal") << 5e-324 << "5e-324";
        QTest::newRow("mixed") << 123.456 << "123.456";
        QTest::newRow("inf") << kInf << "inf";
        QTest::newRow("-inf") << -kInf << "-inf";
        QTest::newRow("nan") << kNan << "nan";
    }
    void floats() {
        QFETCH(double, v);
        QFETCH(QString, text);
        QCOMPARE(float_repr(v), text);
    }

    // fixed rounds the exact binary value to the given decimals. So 0.125 is a true tie and goes
    // to even ("0.12"), while 1.005 is stored slightly below the tie and gives "1.00". A negative
    // result that rounds to zero keeps its minus sign.
    void fixed_data() {
        QTest::addColumn<double>("v");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        QTest::newRow("rounds") << 1234.5678 << 3 << "1234.568";
        QTest::newRow("tie to even on the exact value") << 0.125 << 2 << "0.12";
        QTest::newRow("binary below the tie") << 1.005 << 2 << "1.00";
        QTest::newRow("no decimals") << 2.5 << 0 << "2";
        QTest::newRow("pads") << 3.0 << 2 << "3.00";
        QTest::newRow("negative zero") << -0.0 << 1 << "-0.0";
        QTest::newRow("negative rounds to zero") << -0.04 << 1 << "-0.0";
        QTest::newRow("large") << 1e20 << 1 << "100000000000000000000.0";
        // This value is 2^70. It is printed digit for digit, not cut after 17 significant digits.
        QTest::newRow("exact binary value") << 1180591620717411303424.0 << 1 << "1180591620717411303424.0";
        // The stored 0.1 is 0.1000000000000000055511…. At 20 decimals the 21st digit is 1, so the
        // text ends in "0555".
        QTest::newRow("many decimals") << 0.1 << 20 << "0.10000000000000000555";
        // A negative decimals count behaves like a negative printf precision, which means the
        // default of six.
        QTest::newRow("negative decimals as printf") << 1.5 << -1 << "1.500000";
        QTest::newRow("nan") << kNan << 2 << "nan";
        QTest::newRow("inf") << kInf << 2 << "inf";
        QTest::newRow("-inf") << -kInf << 2 << "-inf";
    }
    void fixed() {
        QFETCH(double, v);
        QFETCH(int, decimals);
        QFETCH(QString, text);
        // The qualification is needed because, inside the member function fixed(), the plain name
        // would find this no-argument slot instead of the library function.
        QCOMPARE(dodaz::pytext::fixed(v, decimals), text);
    }

    void quoting_data() {
        QTest::addColumn<QString>("s");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << "abc" << "'abc'";
        QTest::newRow("empty") << "" << "''";
        QTest::newRow("single quote") << "it's" << "\"it's\"";
        QTest::newRow("double quote") << "say \"hi\"" << "'say \"hi\"'";
        QTest::newRow("both quotes") << "it's \"x\"" << "'it\\'s \"x\"'";
        QTest::newRow("backslash") << "a\\b" << "'a\\\\b'";
        QTest::newRow("line ends and tab") << "a\r\n\tb" << "'a\\r\\n\\tb'";
        QTest::newRow("control") << QString(QChar(1)) << "'\\x01'";
        // A QString can hold a NUL as an ordinary character, and it must be escaped rather than
        // end the text.
        QTest::newRow("nul") << QString(QChar(0)) << "'\\x00'";
        QTest::newRow("delete") << QString(QChar(0x7f)) << "'\\x7f'";
        QTest::newRow("no-break space") << QString(QChar(0xa0)) << "'\\xa0'";
        QTest::newRow("zero-width space") << QString(QChar(0x200b)) << "'\\u200b'";
        QTest::newRow("line separator") << QStringLiteral("a\u2028b") << "'a\\u2028b'";
        QTest::newRow("paragraph separator") << QStringLiteral("a\u2029b") << "'a\\u2029b'";
        QTest::newRow("accented") << QStringLiteral("é") << QStringLiteral("'é'");
        QTest::newRow("chinese") << QStringLiteral("串口") << QStringLiteral("'串口'");
        // The emoji is a valid UTF-16 surrogate pair in the QString, and it is kept unescaped. The
        // next row shows that half a pair alone is escaped.
        QTest::newRow("outside the BMP") << QStringLiteral("😀") << QStringLiteral("'😀'");
        QTest::newRow("lone surrogate") << QString(QChar(0xd800)) << "'\\ud800'";
    }
    void quoting() {
        QFETCH(QString, s);
        QFETCH(QString, text);
        QCOMPARE(str_repr(s), text);
    }

    // error_repr wraps the str_repr of the message in Name(...). list_repr joins the str_repr of
    // each item with ", " inside brackets. bool_text uses Python's capitalised words.
    void compound_texts() {
        QCOMPARE(error_repr("ValueError", "bad value"), QStringLiteral("ValueError('bad value')"));
        QCOMPARE(error_repr("KeyError", "it's"), QStringLiteral("KeyError(\"it's\")"));
        QCOMPARE(error_repr("RuntimeError", ""), QStringLiteral("RuntimeError('')"));
        QCOMPARE(list_repr({"a", "b"}), QStringLiteral("['a', 'b']"));
        QCOMPARE(list_repr({}), QStringLiteral("[]"));
        QCOMPARE(list_repr({"it's"}), QStringLiteral("[\"it's\"]"));
        QCOMPARE(int_list_repr({1, -2, 3}), QStringLiteral("[1, -2, 3]"));
        QCOMPARE(bool_text(true), QStringLiteral("True"));
        QCOMPARE(bool_text(false), QStringLiteral("False"));
    }

    // number_text drops the ".0" of whole values but otherwise follows float_repr. So 1e16 still
    // comes out in exponent form.
    void number_texts_data() {
        QTest::addColumn<double>("v");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 3.0 << "3";
        QTest::newRow("negative whole") << -12.0 << "-12";
        QTest::newRow("fraction") << 1.5 << "1.5";
        QTest::newRow("large whole") << 1e16 << "1e+16";
        QTest::newRow("nan") << kNan << "nan";
    }
    void number_texts() {
        QFETCH(double, v);
        QFETCH(QString, text);
        QCOMPARE(number_text(v), text);
    }
};

// A QCoreApplication-based main running every private slot in order, starting with initTestCase.
QTEST_GUILESS_MAIN(TestPytext)
#include "test_pytext.moc"
