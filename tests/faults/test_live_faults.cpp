// The live path under faults: the module vanishing mid-stream, random bytes,
// lines of odd sizes and a burst, with every live view open and every
// recorder on. The tool keeps running and every line the views were handed
// is in the recordings.
#include "tests/faults/faults_fixture.h"
#include "tests/support/time_scale.h"

#include <QPushButton>
#include <QTest>

using faults::Live;
using faults::recordings_match;

namespace {

// A location line of AP 0 made exactly `size` bytes long by its raw groups.
QByteArray location_line_of(int size) {
    QByteArray head = "[LOC2D] ap0 org fn=7 raw=9999 ";
    QByteArray s = head;
    while (s.size() + 24 < size)
        s += "(10,20,22.4,3000)";
    s += " clst=1 (1,2,3)";
    s.append(size - s.size(), ' ');
    return s;
}

} // namespace

class TestLiveFaults : public QObject {
    Q_OBJECT
    Live live;

private slots:
    void initTestCase() {
        qputenv("HALVIX_LOG_LEVEL", "warn"); // every routed line is logged at info
        faults::watch_qt_warnings();
    }
    void cleanup() {
        live.reset();
        QCOMPARE(faults::qt_warnings(), QStringList());
    }

    // The module's end closes in the middle of a stream of location lines,
    // FIFO frames and detection outputs.
    void module_vanishes_mid_stream() {
        QVERIFY(live.start(true));
        auto& rig = *live.rig;
        rig.send("livemix 10000000 1000000 16\r");
        QVERIFY(rig.wait([&] { return rig.probe.loc >= 5000 && rig.probe.fifo > 0; }, 20000));
        live.sim->close_port();
        QVERIFY(rig.wait([&] { return !rig.hub->connected; }, 5000));
        QVERIFY(rig.hub->btn_connect->isEnabled());
        recordings_match(rig);

        // The tool goes on with a new module.
        live.sim = std::make_unique<testsupport::SimModule>();
        QVERIFY(rig.connect_to(live.sim->port()));
        rig.open_views();
        rig.send("locflood 300\r");
        QVERIFY(live.done(QStringLiteral("locflood 300"), 10000));
        recordings_match(rig);
    }

    // Random bytes of every value, then ordinary lines again.
    void random_bytes() {
        QVERIFY(live.start(true));
        auto& rig = *live.rig;
        rig.send("junk 3000000 11\r");
        QVERIFY(live.done(QStringLiteral("junk 2930"), 30000));
        const qint64 before = rig.probe.loc;
        rig.send("livemix 2000 100 16\r");
        QVERIFY(live.done(QStringLiteral("livemix 2000"), 20000));
        QCOMPARE(rig.probe.loc - before, qint64(2000));
        recordings_match(rig);
    }

    void odd_line_sizes_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("0 bytes") << QByteArray("\n") << QStringList();
        QTest::newRow("0 bytes and a CR") << QByteArray("\r\n") << QStringList();
        QTest::newRow("1 byte") << QByteArray("x\n") << QStringList{"x"};
        const QByteArray big(65536, 'x');
        QTest::newRow("65,536 bytes") << big + '\n' << QStringList{QString::fromLatin1(big)};
        const QByteArray loc = location_line_of(65536);
        QTest::newRow("65,536-byte location line")
            << loc + "\r\n" << QStringList{QString::fromLatin1(loc)};
    }
    void odd_line_sizes() {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        QVERIFY(live.start(true));
        auto& rig = *live.rig;
        const qsizetype before = rig.probe.all_lines.size();
        live.sim->raw(bytes);
        const QString after = QStringLiteral("[LOC2D] ap0 org fn=8 raw=1 (1,2,3,4) clst=0");
        live.sim->say(after);
        live.sim->say(QStringLiteral("END"));
        QVERIFY(rig.wait([&] { return rig.probe.last == QStringLiteral("END"); }, 10000));
        lines << after << QStringLiteral("END");
        QCOMPARE(rig.probe.all_lines.mid(before), lines);
        recordings_match(rig);
    }

    // 100,000 lines handed to the port in one write (a share of them in the
    // slower sanitizer build).
    void burst() {
        QVERIFY(live.start(true));
        auto& rig = *live.rig;
        const QString burst = QStringLiteral("burst ") + QString::number(testsupport::soak_count(100000));
        rig.send((burst + u'\r').toUtf8());
        QVERIFY(live.done(burst, 50000));
        QCOMPARE(rig.probe.loc, qint64(testsupport::soak_count(100000)));
        for (qsizetype i = 0; i < rig.probe.loc_lines.size(); i += 9973)
            QVERIFY(rig.probe.loc_lines.at(i).startsWith(QStringLiteral("[LOC2D] ap0 org fn=%1 ").arg(i)));
        QVERIFY(rig.probe.max_in_flight < 20000);
        recordings_match(rig);
    }
};

QTEST_MAIN(TestLiveFaults)
#include "test_live_faults.moc"
