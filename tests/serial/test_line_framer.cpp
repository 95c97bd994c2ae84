/*
 * Checks how LineFramer turns a byte stream into lines: LF and one CR before it are removed, empty
 * lines skipped, bytes decoded as UTF-8, and runs longer than max_line_bytes dropped and reported
 * by length. Each case is fed unsplit, then cut at every offset and at every byte for short
 * inputs, or around each LF and at fixed strides for long ones, and every cutting must give the
 * same lines and overlong reports. A last single feed checks how many bytes of an unfinished line
 * stay pending.
 */
#include "libs/zazarude/serialWorker.h"

#include <QTest>

using zazarude::serialWorker::LineFramer;

namespace {

// Lines and overlong lengths in the order the framer reports them.
struct Out {
    QStringList lines;
    QList<qint64> overlong;
};

// Feeds data in pieces cut at the given offsets.
Out feed(const QByteArray& data, const QList<qsizetype>& cuts) {
    LineFramer f;
    Out out;
    auto on_line = [&](const char* p, qsizetype n) { out.lines << LineFramer::decode(p, n); };
    auto on_overlong = [&](qint64 n) { out.overlong << n; };
    qsizetype at = 0;
    for (qsizetype cut : cuts) {
        f.feed(data.constData() + at, cut - at, on_line, on_overlong);
        at = cut;
    }
    f.feed(data.constData() + at, data.size() - at, on_line, on_overlong);
    return out;
}

const qsizetype kMax = LineFramer::max_line_bytes;

} // namespace

class TestLineFramer : public QObject {
    Q_OBJECT
private slots:
    void lines_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QList<qint64>>("overlong");
        // The expected pending() after the whole of data is fed at once.
        QTest::addColumn<qint64>("left"); // bytes of an unfinished line at the end
        using L = QList<qint64>;
        QTest::newRow("lf") << QByteArray("a\nbc\n") << QStringList{"a", "bc"} << L{} << qint64(0);
        QTest::newRow("crlf") << QByteArray("a\r\nbc\r\n") << QStringList{"a", "bc"} << L{} << qint64(0);
        // Of "a\r\r\n" only the CR next to the LF goes, so the line is "a\r".
        QTest::newRow("only one cr removed") << QByteArray("a\r\r\n") << QStringList{"a\r"} << L{} << qint64(0);
        QTest::newRow("cr inside kept") << QByteArray("a\rb\n") << QStringList{"a\rb"} << L{} << qint64(0);
        QTest::newRow("empty lines skipped") << QByteArray("\n\r\n\nx\n\n") << QStringList{"x"} << L{} << qint64(0);
        QTest::newRow("unfinished held") << QByteArray("a\nbcd") << QStringList{"a"} << L{} << qint64(3);
        QTest::newRow("control bytes are text")
            << QByteArray("\x1a\x11\x13\x00z\n", 6) << QStringList{QString::fromLatin1("\x1a\x11\x13\x00z", 5)} << L{}
            << qint64(0);
        QTest::newRow("utf8") << QByteArray("\xe8\xb7\x9d\xe7\xa6\xbb\n") << QStringList{QStringLiteral("距离")} << L{}
                              << qint64(0);
        QTest::newRow("invalid utf8 replaced") << QByteArray("a\xff\xfe"
                                                             "b\n")
                                               << QStringList{QStringLiteral("a\uFFFD\uFFFDb")} << L{} << qint64(0);

        // A byte order mark is text: a line of only that mark is no empty line.
        QTest::newRow("bom kept") << QByteArray("\xef\xbb\xbf" "a\n\xef\xbb\xbf\xef\xbb\xbf\r\n")
                                  << QStringList{QStringLiteral("\uFEFFa"), QStringLiteral("\uFEFF\uFEFF")} << L{}
                                  << qint64(0);

        const QByteArray max_line(kMax, 'x');
        QTest::newRow("1 MiB line whole") << QByteArray("a\n" + max_line + "\nb\n")
                                          << QStringList{"a", QString::fromLatin1(max_line), "b"} << L{} << qint64(0);
        QTest::newRow("1 MiB line with cr")
            << QByteArray(max_line + "\r\nb\n") << QStringList{QString::fromLatin1(max_line), "b"} << L{} << qint64(0);
        // The reported length is the run without its LF: max_line plus "y" gives kMax + 1.
        QTest::newRow("one byte over") << QByteArray("a\n" + max_line + "y\nb\n") << QStringList{"a", "b"}
                                       << L{kMax + 1} << qint64(0);
        // The CR before the LF is not counted, so this run also reports kMax + 1.
        QTest::newRow("one byte over with cr")
            << QByteArray(max_line + "y\r\nb\n") << QStringList{"b"} << L{kMax + 1} << qint64(0);
        // A run of 3 * kMax is reported once with its full length, and the framer then resumes
        // with "mid".
        QTest::newRow("long run, two lines")
            << QByteArray(QByteArray(3 * kMax, 'z') + "\nmid\n" + max_line + "zz\nend\n") << QStringList{"mid", "end"}
            << L{3 * kMax, kMax + 2} << qint64(0);
        // An unfinished overlong run is not reported yet; all kMax + 10 bytes are counted as
        // pending.
        QTest::newRow("long run unfinished")
            << QByteArray("a\n" + QByteArray(kMax + 10, 'z')) << QStringList{"a"} << L{} << qint64(kMax + 10);
    }

    // The same result whatever the pieces the bytes arrive in.
    void lines() {
        QFETCH(QByteArray, data);
        QFETCH(QStringList, lines);
        QFETCH(QList<qint64>, overlong);
        QFETCH(qint64, left);

        // The empty cut list is the unsplit feed, which every case gets.
        QList<QList<qsizetype>> cuttings{{}};
        // Under 64 bytes: one case per single cut position, plus one that splits the input at
        // every byte.
        if (data.size() < 64) {
            for (qsizetype i = 1; i < data.size(); ++i)
                cuttings.append(QList<qsizetype>{i});
            QList<qsizetype> each;
            for (qsizetype i = 1; i < data.size(); ++i)
                each << i;
            cuttings.append(each);
        } else {
            // Around every line end and the size limit.
            for (qsizetype i = 0; i < data.size(); ++i)
                if (data[i] == '\n')
                    for (qsizetype d : {-2, -1, 0, 1})
                        if (i + d > 0 && i + d < data.size())
                            cuttings.append(QList<qsizetype>{i + d});
            QList<qsizetype> pages;
            // A stride of 4093 puts the cuts at shifting places relative to the lines.
            for (qsizetype i = 4096; i < data.size(); i += 4093)
                pages << i;
            cuttings.append(pages);
        }
        for (const auto& cuts : cuttings) {
            const Out out = feed(data, cuts);
            QCOMPARE(out.lines, lines);
            QCOMPARE(out.overlong, overlong);
        }
        // Pending is checked after a single unsplit feed, with no callbacks needed.
        LineFramer f;
        f.feed(
            data.constData(), data.size(), [](const char*, qsizetype) {}, [](qint64) {});
        QCOMPARE(f.pending(), left);
    }
};

QTEST_GUILESS_MAIN(TestLineFramer)
#include "test_line_framer.moc"
