#include "libs/zazarude/dataIO.h"
#include "libs/zazarude/fileMg.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QTemporaryDir>
#include <QTest>

using zazarude::dataIO::to_cmd_value;

class TestConfig : public QObject {
    Q_OBJECT
private slots:
    void entries_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("object") << QByteArray(R"({"cmd": "det ", "value": "loc2d"})") << QStringList{"det ", "loc2d"};
        QTest::newRow("object no value") << QByteArray(R"({"cmd": "ver\r"})") << QStringList{"ver\r", ""};
        QTest::newRow("object number value") << QByteArray(R"({"cmd": "log ", "value": 2})") << QStringList{"log ", "2"};
        QTest::newRow("list") << QByteArray(R"(["cw ", "60500 0 5"])") << QStringList{"cw ", "60500 0 5"};
        QTest::newRow("list numbers") << QByteArray(R"(["a", 1.5, 3, 1e21])") << QStringList{"a", "1.5", "3", "1e+21"};
        QTest::newRow("list empty") << QByteArray(R"([])") << QStringList{};
        QTest::newRow("text") << QByteArray(R"("fwupd\r")") << QStringList{"fwupd\r", ""};
    }
    void entries() {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, texts);
        const QJsonValue v = QJsonDocument::fromJson("[" + json + "]").array().at(0);
        QCOMPARE(to_cmd_value(v), texts);
    }

    void refused_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("kind");
        QTest::newRow("bool") << QByteArray("true") << "bool";
        QTest::newRow("number") << QByteArray("5") << "number";
        QTest::newRow("null") << QByteArray("null") << "null";
        QTest::newRow("object without cmd") << QByteArray(R"({"value": "x"})") << "object";
        QTest::newRow("object cmd not text") << QByteArray(R"({"cmd": 5})") << "object";
        QTest::newRow("object bad value") << QByteArray(R"({"cmd": "a", "value": [1]})") << "array";
        QTest::newRow("list with object") << QByteArray(R"(["a", {}])") << "object";
    }
    void refused() {
        QFETCH(QByteArray, json);
        QFETCH(QString, kind);
        const QJsonValue v = QJsonDocument::fromJson("[" + json + "]").array().at(0);
        try {
            to_cmd_value(v);
            QFAIL("accepted a bad entry");
        } catch (const std::invalid_argument& e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(kind), e.what());
        }
    }

    // The configuration file as any JSON value; a byte order mark, as
    // Windows editors write it, is no part of the JSON.
    void load_file_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QJsonValue>("want");
        const QJsonValue object = QJsonObject{{"userCmd", QJsonObject{{"cmd", "ver\r"}}}};
        const QByteArray text = R"({"userCmd": {"cmd": "ver\r"}})";
        QTest::newRow("object") << text << object;
        QTest::newRow("object after a byte order mark") << "\xEF\xBB\xBF" + text << object;
        QTest::newRow("CRLF and blanks") << " \r\n" + text + "\r\n" << object;
        QTest::newRow("text") << QByteArray(R"("ver")") << QJsonValue("ver");
        QTest::newRow("number after a byte order mark") << QByteArray("\xEF\xBB\xBF" "5") << QJsonValue(5);
    }
    void load_file() {
        QFETCH(QByteArray, bytes);
        QFETCH(QJsonValue, want);
        QTemporaryDir dir;
        QFile f(dir.filePath("config_halvix.json"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        QCOMPARE(zazarude::fileMg::load_json_file(f.fileName()), want);
    }

    void load_file_refused_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("offset");
        QTest::newRow("empty") << QByteArray() << "";
        QTest::newRow("two values") << QByteArray("1, 2") << "";
        QTest::newRow("closes the wrapping") << QByteArray("1], [2") << "";
        QTest::newRow("byte order mark only") << QByteArray("\xEF\xBB\xBF") << "";
        // Offsets count the file's bytes, the mark included.
        QTest::newRow("bad") << QByteArray("{\"a\": }") << "offset 7";
        QTest::newRow("bad after a byte order mark") << QByteArray("\xEF\xBB\xBF{\"a\": }") << "offset 10";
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
            QVERIFY2(what.contains(f.fileName()), e.what());
            QVERIFY2(what.contains(offset), e.what());
        }
    }
};

QTEST_GUILESS_MAIN(TestConfig)
#include "test_config.moc"
