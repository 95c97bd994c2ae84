/*
 * Checks three config readers through Qt Test data-driven slots: to_cmd_value, which turns one
 * JSON entry into a list of texts; load_json_file, which reads a file into any JSON value; and
 * readTXT_lineSpace, which splits a text file into rows of words. Each *_data slot builds a table,
 * and Qt Test feeds its rows one at a time to the slot of the same name without the suffix.
 * Refusals are checked through the exception type and parts of its message. File tests work in a
 * temporary working folder from TempCwd or in a QTemporaryDir.
 */
#include "libs/zazarude/dataIO.h"
#include "libs/zazarude/fileMg.h"
#include "tests/support/temp_cwd.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QTemporaryDir>
#include <QTest>

using zazarude::dataIO::readTXT_lineSpace;
using zazarude::dataIO::to_cmd_value;
using zazarude::fileMg::load_json_file;

using Rows = QList<QStringList>;

class TestConfig : public QObject {
    Q_OBJECT
private slots:
    void entries_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("texts");
        // An object yields cmd first and value second, each exactly as written.
        QTest::newRow("object") << QByteArray(R"({"cmd": "det ", "value": "loc2d"})") << QStringList{"det ", "loc2d"};
        // Without a value the result still has two entries, the second one empty.
        QTest::newRow("object no value") << QByteArray(R"({"cmd": "ver\r"})") << QStringList{"ver\r", ""};
        // A numeric value comes back as its text.
        QTest::newRow("object number value") << QByteArray(R"({"cmd": "log ", "value": 2})") << QStringList{"log ", "2"};
        QTest::newRow("list") << QByteArray(R"(["cw ", "60500 0 5"])") << QStringList{"cw ", "60500 0 5"};
        // A list passes through element by element, with numbers written in shortest form: 3 stays
        // 3, not 3.0, and 1e21 comes out as 1e+21.
        QTest::newRow("list numbers") << QByteArray(R"(["a", 1.5, 3, 1e21])") << QStringList{"a", "1.5", "3", "1e+21"};
        // Seven and more significant digits go out as written, not rounded to six.
        QTest::newRow("list numbers of many digits")
            << QByteArray(R"(["cw ", 60500125, 0.1234567, -1234567.5])")
            << QStringList{"cw ", "60500125", "0.1234567", "-1234567.5"};
        QTest::newRow("object value of many digits")
            << QByteArray(R"({"cmd": "freq ", "value": 60500125})") << QStringList{"freq ", "60500125"};
        // An empty list gives an empty result, not a pair of empty texts.
        QTest::newRow("list empty") << QByteArray(R"([])") << QStringList{};
        // A lone text acts like an object with only cmd, so it is paired with an empty value.
        QTest::newRow("text") << QByteArray(R"("fwupd\r")") << QStringList{"fwupd\r", ""};
    }
    void entries() {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, texts);
        // Wrapping each fragment in brackets and taking the first element lets bare scalars such
        // as true or 5 also be parsed into a QJsonValue.
        const QJsonValue v = QJsonDocument::fromJson("[" + json + "]").array().at(0);
        QCOMPARE(to_cmd_value(v), texts);
    }

    void refused_data() {
        QTest::addColumn<QByteArray>("json");
        // kind is a word the exception text must contain, naming the JSON type that was found.
        QTest::addColumn<QString>("kind");
        QTest::newRow("bool") << QByteArray("true") << "bool";
        QTest::newRow("number") << QByteArray("5") << "number";
        QTest::newRow("null") << QByteArray("null") << "null";
        QTest::newRow("object without cmd") << QByteArray(R"({"value": "x"})") << "object";
        QTest::newRow("object cmd not text") << QByteArray(R"({"cmd": 5})") << "object";
        // A missing or non-text cmd is reported as an object, while a bad value reports the type
        // of that value, here array.
        QTest::newRow("object bad value") << QByteArray(R"({"cmd": "a", "value": [1]})") << "array";
        // Lists are checked element by element, so a single object inside refuses the whole list.
        QTest::newRow("list with object") << QByteArray(R"(["a", {}])") << "object";
    }
    void refused() {
        QFETCH(QByteArray, json);
        QFETCH(QString, kind);
        const QJsonValue v = QJsonDocument::fromJson("[" + json + "]").array().at(0);
        // Only std::invalid_argument is caught; any other exception escapes and fails the test.
        try {
            to_cmd_value(v);
            QFAIL("accepted a bad entry");
        } catch (const std::invalid_argument& e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(kind), e.what());
        }
    }

    void json_file_read() {
        testsupport::TempCwd cwd;
        // Holds an object entry, a list entry and a non-ASCII key; the key must match the same
        // characters written in source.
        cwd.write("config_halvix.json", R"({"motionDet": {"cmd": "det motion\r"}, "rnDegree": ["m30", "0"], "名": 1})");
        // A path with a leading ./ is accepted as well as a bare name.
        const QJsonValue v = load_json_file("./config_halvix.json");
        QVERIFY(v.isObject());
        QCOMPARE(to_cmd_value(v.toObject().value("motionDet")), (QStringList{"det motion\r", ""}));
        QCOMPARE(v.toObject().value("rnDegree").toArray().size(), 2);
        QCOMPARE(v.toObject().value(QStringLiteral("名")).toInt(), 1);

        // Any JSON value, not only objects: callers decide what they accept.
        cwd.write("scalar.json", " 5 \n");
        // Surrounding blanks and a final line end are allowed around a scalar.
        QCOMPARE(load_json_file("scalar.json").toDouble(), 5.0);
        cwd.write("list.json", "[1, 2]");
        QCOMPARE(load_json_file("list.json").toArray().size(), 2);
    }

    void json_file_refused_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content"); // null: no such file
        QTest::addColumn<QString>("says");
        // A missing file and a folder both fail at open; the slot below makes adir for every row.
        QTest::newRow("missing") << "absent.json" << QByteArray() << "cannot open";
        QTest::newRow("folder") << "adir" << QByteArray() << "cannot open";
        // Empty and blank files are refused as invalid JSON rather than read as null or an empty
        // value.
        QTest::newRow("empty") << "empty.json" << QByteArray("") << "invalid JSON";
        QTest::newRow("blank") << "blank.json" << QByteArray("  \n") << "invalid JSON";
        QTest::newRow("cut short") << "cut.json" << QByteArray(R"({"a": )") << "invalid JSON";
        QTest::newRow("trailing comma") << "comma.json" << QByteArray(R"({"a": 1,})") << "invalid JSON";
        // Two top-level values are refused, with or without a comma between them.
        QTest::newRow("two values") << "two.json" << QByteArray("1 2") << "invalid JSON";
        QTest::newRow("two values with comma") << "twoc.json" << QByteArray("1, 2") << "invalid JSON";
        // Content that would close and reopen a surrounding bracket, as 1], [2 does, is refused
        // too.
        QTest::newRow("closes the wrapper") << "wrap.json" << QByteArray("1], [2") << "invalid JSON";
        QTest::newRow("not json") << "text.json" << QByteArray("cmd=ver") << "invalid JSON";
        // The message must contain the name with its %1 and %2 markers exactly as they are.
        QTest::newRow("markers in the name") << "cut%1%2.json" << QByteArray(R"({"a": )") << "invalid JSON";
    }
    void json_file_refused() {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, says);
        testsupport::TempCwd cwd;
        // The folder exists for every row, so the folder row has something to fail on.
        QDir().mkdir("adir");
        // A null content means no file is written; the empty row uses QByteArray(""), which is not
        // null, so its file exists with no bytes.
        if (!content.isNull())
            cwd.write(name, content);
        try {
            load_json_file(name);
            QFAIL("a bad file was read");
        } catch (const std::runtime_error& e) {
            const QString msg = QString::fromUtf8(e.what());
            // The message has to name both the problem and the file.
            QVERIFY2(msg.contains(says) && msg.contains(name), e.what());
            // The reason must be a real one, never the text a parse error gives when there is no
            // error.
            QVERIFY2(!msg.contains("no error occurred"), e.what());
        }
    }

    void text_rows_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<Rows>("rows");
        // Words split on any run of blanks, so the two spaces after mode give no empty word.
        QTest::newRow("pairs") << QByteArray("gain 3\nmode  fast\n") << Rows{{"gain", "3"}, {"mode", "fast"}};
        QTest::newRow("blanks of every kind")
            << QByteArray("  a\t 1   2 \r\n") << Rows{{"a", "1", "2"}};
        // Empty and blank lines stay as empty rows, so each row's index matches the index of its
        // line in the file.
        QTest::newRow("empty lines kept as empty rows") << QByteArray("a 1\n\n   \nb 2") << Rows{{"a", "1"}, {}, {}, {"b", "2"}};
        QTest::newRow("no final line end") << QByteArray("last") << Rows{{"last"}};
        QTest::newRow("comments are ordinary rows") << QByteArray("#c 4\n") << Rows{{"#c", "4"}};
        QTest::newRow("utf-8") << QByteArray("参数 5\n") << Rows{{QStringLiteral("参数"), "5"}};
        // An empty file reads as no rows, still as a value and not as a failure.
        QTest::newRow("empty file") << QByteArray("") << Rows{};
        // A lone CR counts as a blank, not a line end, so both pairs fall into one row; the CR
        // before the LF is dropped.
        QTest::newRow("a stray carriage return separates")
            << QByteArray("x 1\rnext 2\r\n") << Rows{{"x", "1", "next", "2"}};
    }
    void text_rows() {
        QFETCH(QByteArray, content);
        QFETCH(Rows, rows);
        testsupport::TempCwd cwd;
        const QString p = cwd.write("knobBoard.txt", content);
        const auto got = readTXT_lineSpace(p);
        // A present optional marks the file as read, even when it has no rows.
        QVERIFY(got.has_value());
        QCOMPARE(*got, rows);
    }

    void text_rows_unreadable() {
        testsupport::TempCwd cwd;
        // A missing file and a folder both give an empty optional instead of an exception, unlike
        // load_json_file.
        QVERIFY(!readTXT_lineSpace("nothing.txt").has_value());
        QDir().mkdir("a_folder");
        QVERIFY(!readTXT_lineSpace("a_folder").has_value());
    }
    // The configuration file as any JSON value; a byte order mark, as
    // Windows editors write it, is no part of the JSON.
    void load_file_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QJsonValue>("want");
        // The expected value is built in code, so the comparison is on parsed JSON values, not on
        // text.
        const QJsonValue object = QJsonObject{{"userCmd", QJsonObject{{"cmd", "ver\r"}}}};
        const QByteArray text = R"({"userCmd": {"cmd": "ver\r"}})";
        QTest::newRow("object") << text << object;
        // The mark is dropped before parsing, for objects and scalars alike.
        QTest::newRow("object after a byte order mark") << "\xEF\xBB\xBF" + text << object;
        // CRLF and blanks around the value are allowed.
        QTest::newRow("CRLF and blanks") << " \r\n" + text + "\r\n" << object;
        QTest::newRow("text") << QByteArray(R"("ver")") << QJsonValue("ver");
        QTest::newRow("number after a byte order mark") << QByteArray("\xEF\xBB\xBF" "5") << QJsonValue(5);
    }
    void load_file() {
        QFETCH(QByteArray, bytes);
        QFETCH(QJsonValue, want);
        // The temporary folder and the file in it are removed when dir goes out of scope at the
        // end of the slot.
        QTemporaryDir dir;
        QFile f(dir.filePath("config_halvix.json"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        // f.fileName() is the full path, so no working-folder change is needed here.
        QCOMPARE(zazarude::fileMg::load_json_file(f.fileName()), want);
    }

    void load_file_refused_data() {
        QTest::addColumn<QByteArray>("bytes");
        // offset is text the message must contain; an empty one is contained in any message, so
        // those rows only check that the path is named.
        QTest::addColumn<QString>("offset");
        QTest::newRow("empty") << QByteArray() << "";
        QTest::newRow("two values") << QByteArray("1, 2") << "";
        QTest::newRow("closes the wrapping") << QByteArray("1], [2") << "";
        // A mark with nothing after it counts as an empty file and is refused.
        QTest::newRow("byte order mark only") << QByteArray("\xEF\xBB\xBF") << "";
        // Offsets count the file's bytes, the mark included.
        QTest::newRow("bad") << QByteArray("{\"a\": }") << "offset 7";
        // The three mark bytes move the reported offset from 7 to 10.
        QTest::newRow("bad after a byte order mark") << QByteArray("\xEF\xBB\xBF{\"a\": }") << "offset 10";
        // Only one mark is taken off; the second remains and makes the file invalid.
        QTest::newRow("two byte order marks") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF{}") << "";
    }
    void load_file_refused() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, offset);
        QTemporaryDir dir;
        QFile f(dir.filePath("config_halvix.json"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        try {
            zazarude::fileMg::load_json_file(f.fileName());
            QFAIL("accepted a bad file");
        } catch (const std::runtime_error& e) {
            const QString what = QString::fromUtf8(e.what());
            // Every refusal names the file by the path it was given.
            QVERIFY2(what.contains(f.fileName()), e.what());
            QVERIFY2(what.contains(offset), e.what());
        }
    }
};

// Runs on a QCoreApplication only; no GUI is needed.
QTEST_GUILESS_MAIN(TestConfig)
#include "test_config.moc"
