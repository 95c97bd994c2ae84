// The DETOUT, FFT and FIFO line parsers on good, bad and hostile lines.
#include "libs/zazarude/parseTools.h"

#include <QRandomGenerator>
#include <QTest>

using namespace zazarude::parseTools;

// Registering std::optional<bool> lets QTest data columns and QFETCH carry it, so a DETOUT row can
// expect true, false or a refusal as three distinct outcomes.
Q_DECLARE_METATYPE(std::optional<bool>)

class TestLineParsers : public QObject {
    Q_OBJECT
private slots:
    // The rows accept only the upper-case tag followed by at least one blank and a single 0 or 1,
    // with blanks, tabs and a carriage return allowed around them; "01", a second token or a glued
    // digit are refused.
    void detout_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<std::optional<bool>>("want");
        // An empty optional stands for a refused line, which the test keeps distinct from a parsed
        // "0" that gives false.
        const std::optional<bool> none;
        QTest::newRow("one") << "[DETOUT] 1" << std::optional<bool>(true);
        QTest::newRow("zero") << "[DETOUT] 0" << std::optional<bool>(false);
        QTest::newRow("blanks around and between") << " \t[DETOUT]   1 \r" << std::optional<bool>(true);
        QTest::newRow("two") << "[DETOUT] 2" << none;
        QTest::newRow("01") << "[DETOUT] 01" << none;
        QTest::newRow("no value") << "[DETOUT]" << none;
        QTest::newRow("no blank") << "[DETOUT]1" << none;
        QTest::newRow("extra token") << "[DETOUT] 1 1" << none;
        QTest::newRow("lower-case tag") << "[detout] 1" << none;
        QTest::newRow("other tag") << "[FFT] 1" << none;
        QTest::newRow("prefix text") << "x [DETOUT] 1" << none;
        QTest::newRow("empty") << "" << none;
    }
    void detout() {
        QFETCH(QString, line);
        QFETCH(std::optional<bool>, want);
        // Comparing optionals checks presence as well as value, so a parser returning false where
        // a refusal is expected fails here.
        QCOMPARE(parseLine_mcuDETOUT(line), want);
    }

    // The rows expect the start to be an unsigned decimal integer no larger than 2147483647,
    // followed by zero or more finite decimal reals; one bad token anywhere refuses the whole
    // line.
    void fft_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<QList<double>>("values");
        QTest::newRow("integers") << "[FFT] 0 1 2 3" << true << qint64(0) << QList<double>{1, 2, 3};
        QTest::newRow("reals") << "[FFT] 60 1.5 -2e3 .5 7. +4E-1" << true << qint64(60)
                               << QList<double>{1.5, -2000, 0.5, 7, 0.4};
        QTest::newRow("start only") << "[FFT] 5" << true << qint64(5) << QList<double>{};
        QTest::newRow("blanks") << "  [FFT]\t12   3 \t 4  " << true << qint64(12) << QList<double>{3, 4};
        // 2147483647 is the largest start accepted; the row for 2147483648 below must be refused,
        // and so must a start too long for any integer type.
        QTest::newRow("largest start") << "[FFT] 2147483647 1" << true << qint64(2147483647) << QList<double>{1};
        QTest::newRow("negative start") << "[FFT] -1 2" << false << qint64(0) << QList<double>{};
        QTest::newRow("signed start") << "[FFT] +1 2" << false << qint64(0) << QList<double>{};
        QTest::newRow("start too large") << "[FFT] 2147483648 1" << false << qint64(0) << QList<double>{};
        QTest::newRow("start overflow") << "[FFT] 99999999999999999999999 1" << false << qint64(0)
                                        << QList<double>{};
        QTest::newRow("fractional start") << "[FFT] 1.0 2" << false << qint64(0) << QList<double>{};
        QTest::newRow("word value") << "[FFT] 0 1 abc" << false << qint64(0) << QList<double>{};
        // NaN, infinity and a literal that overflows to infinity are all refused, so every
        // accepted value is finite.
        QTest::newRow("nan") << "[FFT] 0 nan" << false << qint64(0) << QList<double>{};
        QTest::newRow("inf") << "[FFT] 0 inf" << false << qint64(0) << QList<double>{};
        QTest::newRow("overflowing value") << "[FFT] 0 1e999" << false << qint64(0) << QList<double>{};
        QTest::newRow("bare exponent") << "[FFT] 0 1e" << false << qint64(0) << QList<double>{};
        QTest::newRow("lone point") << "[FFT] 0 ." << false << qint64(0) << QList<double>{};
        QTest::newRow("hex value") << "[FFT] 0 0x10" << false << qint64(0) << QList<double>{};
        QTest::newRow("comma") << "[FFT] 0 1,5" << false << qint64(0) << QList<double>{};
        QTest::newRow("no start") << "[FFT]" << false << qint64(0) << QList<double>{};
        QTest::newRow("glued") << "[FFT]0 1" << false << qint64(0) << QList<double>{};
        QTest::newRow("other tag") << "[FIFO] 0 1" << false << qint64(0) << QList<double>{};
    }
    // Every refused row lists no values, so a refusal must also hand back an empty value vector,
    // not the values read before the bad token.
    void fft() {
        QFETCH(QString, line);
        QFETCH(bool, ok);
        QFETCH(qint64, start);
        QFETCH(QList<double>, values);
        const auto [s, v] = paresLine_fftData(line);
        QCOMPARE(s.has_value(), ok);
        if (ok)
            QCOMPARE(*s, start);
        // The values are copied into a QList because that is the column's type.
        QCOMPARE(QList<double>(v.begin(), v.end()), values);
    }

    // The header form needs an eight-digit hex number and a decimal size from 1 to 4294967295; the
    // data form needs one to sixteen eight-digit hex words. The canonical column is what text()
    // must give: single blanks, upper-case hex, no surrounding whitespace.
    void fifo_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("canonical");
        QTest::newRow("header") << "[FIFO] H 0000012C 512" << true << "[FIFO] H 0000012C 512";
        QTest::newRow("header lower-case hex") << "[FIFO] H 0000abcd 1" << true << "[FIFO] H 0000ABCD 1";
        QTest::newRow("header blanks") << " [FIFO]  H\t0000012C   512 \r" << true << "[FIFO] H 0000012C 512";
        QTest::newRow("largest size") << "[FIFO] H FFFFFFFF 4294967295" << true << "[FIFO] H FFFFFFFF 4294967295";
        QTest::newRow("data one word") << "[FIFO] D 7fff8000" << true << "[FIFO] D 7FFF8000";
        // Sixteen words already in canonical form, so the line is its own expected text.
        const QString sixteen = "[FIFO] D" + QString(" 00000001").repeated(16);
        QTest::newRow("data sixteen words") << sixteen << true << sixteen;
        QTest::newRow("data seventeen words") << "[FIFO] D" + QString(" 00000001").repeated(17) << false << "";
        QTest::newRow("data no words") << "[FIFO] D" << false << "";
        QTest::newRow("short word") << "[FIFO] D 0001" << false << "";
        QTest::newRow("long word") << "[FIFO] D 000000001" << false << "";
        QTest::newRow("word not hex") << "[FIFO] D 0000000G" << false << "";
        QTest::newRow("word with prefix") << "[FIFO] D 0x000001" << false << "";
        QTest::newRow("size zero") << "[FIFO] H 00000001 0" << false << "";
        QTest::newRow("size hex") << "[FIFO] H 00000001 0x10" << false << "";
        QTest::newRow("size negative") << "[FIFO] H 00000001 -4" << false << "";
        QTest::newRow("size overflow") << "[FIFO] H 00000001 4294967296" << false << "";
        QTest::newRow("short number") << "[FIFO] H 12C 256" << false << "";
        QTest::newRow("no size") << "[FIFO] H 00000001" << false << "";
        QTest::newRow("extra token") << "[FIFO] H 00000001 4 5" << false << "";
        QTest::newRow("unknown kind") << "[FIFO] X 00000001" << false << "";
        QTest::newRow("lower-case kind") << "[FIFO] h 00000001 4" << false << "";
        QTest::newRow("no kind") << "[FIFO]" << false << "";
        QTest::newRow("other line") << "[DETOUT] 1" << false << "";
    }
    // Three things are required of each row: the string and byte overloads agree on acceptance,
    // text() gives the canonical form, and reparsing that form reproduces every field.
    void fifo() {
        QFETCH(QString, line);
        QFETCH(bool, ok);
        QFETCH(QString, canonical);
        const auto parsed = parseLine_fifoData(line);
        QCOMPARE(parsed.has_value(), ok);
        // The byte form reads the same.
        QCOMPARE(parseLine_fifoData(QByteArrayView(line.toUtf8())).has_value(), ok);
        if (!ok)
            return;
        QCOMPARE(parsed->text(), canonical);
        // Reparsing the canonical text must give back the same kind, number, size and words.
        const auto again = parseLine_fifoData(parsed->text());
        QVERIFY(again);
        QCOMPARE(again->kind, parsed->kind);
        QCOMPARE(again->number, parsed->number);
        QCOMPARE(again->size, parsed->size);
        QVERIFY(again->words == parsed->words);
    }

    // 0x12C is 300: the number is read as hex while the size 512 is read as decimal.
    void fifo_fields() {
        const auto h = parseLine_fifoData(QStringLiteral("[FIFO] H 0000012C 512"));
        QVERIFY(h && h->is_header());
        QCOMPARE(h->number, quint32(300));
        QCOMPARE(h->size, quint32(512));
        const auto d = parseLine_fifoData(QStringLiteral("[FIFO] D 7FFF8000 FFFFFFFF"));
        QVERIFY(d && !d->is_header());
        QCOMPARE(d->words.size(), 2);
        QCOMPARE(d->words[0], quint32(0x7FFF8000));
        QCOMPARE(d->words[1], quint32(0xFFFFFFFF));
    }

    // No parser crashes or accepts garbage, whatever the line holds.
    void hostile_data() {
        QTest::addColumn<QString>("line");
        QTest::newRow("empty") << QString();
        QTest::newRow("blanks") << QString(1000, u' ');
        // Two hundred thousand words far exceed the sixteen-word limit, so the line must be
        // refused.
        QTest::newRow("huge fifo data") << "[FIFO] D" + QString(" 00000001").repeated(200000);
        // The bad token "x" comes only after 200000 good values, so it must be found at the very
        // end.
        QTest::newRow("huge fft") << "[FFT] 0" + QString(" 1.5").repeated(200000) + " x";
        // A token of 5 << 20 (5242880) ones is not a single digit, so DETOUT refuses it.
        QTest::newRow("huge token") << "[DETOUT] " + QString(5 << 20, u'1');
        QString binary(100000, u'\0');
        // A fixed seed makes the random line the same on every run.
        QRandomGenerator rng(7);
        for (auto& c : binary)
            c = QChar(char16_t(rng.bounded(65536))); // lone surrogates included
        QTest::newRow("binary") << binary;
        QTest::newRow("binary after tags") << "[FIFO] D " + binary;
        // The explicit length of 20 keeps the embedded NUL and the " 4" after it in the string.
        QTest::newRow("NUL inside") << QString::fromUtf8("[FIFO] H 00000001\0 4", 20);
        // Non-ASCII digits must be refused: only ASCII digits count.
        QTest::newRow("fullwidth digits") << QString::fromUtf8("[FFT] １ ２");
    }
    void hostile() {
        QFETCH(QString, line);
        QVERIFY(!parseLine_mcuDETOUT(line));
        // .first is the optional start; a refused FFT line has none.
        QVERIFY(!paresLine_fftData(line).first);
        QVERIFY(!parseLine_fifoData(line));
        QVERIFY(!parseLine_fifoData(QByteArrayView(line.toUtf8())));
    }

    // Every cut of a good line either parses as a line of its own or is
    // refused; none crashes, and a cut word is never taken as a word.
    void truncated_lines() {
        // Only strict prefixes are tried, since n stops one short of the line's length.
        const QStringList lines{"[DETOUT] 1", "[FFT] 12 1.5 -3", "[FIFO] H 0000012C 512",
                                "[FIFO] D 00000001 7FFF8000 FFFFFFFF"};
        for (const auto& l : lines) {
            for (qsizetype n = 0; n < l.size(); ++n) {
                const QString cut = l.left(n);
                // The DETOUT and FFT results are thrown away; only that the calls return is
                // checked.
                parseLine_mcuDETOUT(cut);
                paresLine_fftData(cut);
                // For an accepted data line, the trimmed cut must end with the last canonical
                // word, so a word cut short, such as "7FFF", is never taken as a word.
                if (const auto f = parseLine_fifoData(cut); f && !f->is_header())
                    QVERIFY2(cut.trimmed().endsWith(f->text().right(8)), qPrintable(cut));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestLineParsers)
#include "test_line_parsers.moc"
