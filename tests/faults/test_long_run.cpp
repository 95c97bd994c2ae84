// A shortened long run: 50,000 location lines and 5,000 FIFO frames with
// detection outputs, streamed as fast as the tool takes them through every
// live view; every recorder holds every line it was handed, in order.
#include "tests/faults/faults_fixture.h"

#include <QTest>

class TestLongRun : public QObject {
    Q_OBJECT
    faults::Live live;

private slots:
    void initTestCase() { faults::watch_qt_warnings(); }

    void every_line_recorded() {
        QVERIFY(live.start(true));
        auto& rig = *live.rig;
        const qint64 fifo_before = rig.probe.fifo;
        rig.send("livemix 50000 5000 16\r");
        QVERIFY(live.done(QStringLiteral("livemix 50000"), 50000));
        QCOMPARE(rig.probe.loc, qint64(50000));
        QCOMPARE(rig.probe.fifo - fifo_before, qint64(5000 * 5)); // a header and 4 data lines a frame
        QCOMPARE(rig.probe.detout_changes, qint64(500));
        for (qsizetype i = 0; i < rig.probe.loc_lines.size(); i += 4999)
            QVERIFY(rig.probe.loc_lines.at(i).startsWith(QStringLiteral("[LOC2D] ap0 org fn=%1 ").arg(i)));
        faults::recordings_match(rig);
        QCOMPARE(faults::qt_warnings(), QStringList());
    }
};

QTEST_MAIN(TestLongRun)
#include "test_long_run.moc"
