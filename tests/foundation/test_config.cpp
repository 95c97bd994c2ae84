#include "libs/zazarude/dataIO.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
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
};

QTEST_GUILESS_MAIN(TestConfig)
#include "test_config.moc"
