// 200 connects and disconnects while the module streams (a share of them in
// the slower sanitizer build), with every view open and every recorder on:
// nothing recorded is lost or doubled, no thread is destroyed while running,
// and memory comes back to its level.
#include "tests/faults/faults_fixture.h"
#include "tests/support/time_scale.h"

#include <QPushButton>
#include <QTest>

class TestLinkCycles : public QObject {
    Q_OBJECT
    faults::Live live;

private slots:
    void initTestCase() { faults::watch_qt_warnings(); }

    void cycles_while_streaming() {
        QVERIFY(live.start(false));
        auto& rig = *live.rig;
        // Endless at 1000 location lines a second (a share of that in the
        // slower sanitizer build), with frames and detections.
        const int rate = testsupport::soak_count(1000);
        rig.send("livemix 1000000000 100000000 16 " + QByteArray::number(rate) + "\r");
        QVERIFY(rig.wait([&] { return rig.probe.loc > 100; }, 5000));
        qint64 rss_warm = 0;
        const int cycles = testsupport::soak_count(200);
        for (int i = 0; i < cycles; ++i) {
            rig.disconnect();
            QVERIFY(!rig.hub->connected);
            QVERIFY2(rig.connect_to(live.sim->port()), qPrintable(QString::number(i)));
            rig.open_views(); // each binds the new worker
            rig.settle(10);
            if (i == 19) {
                rig.settle(200);
                rss_warm = faults::rss_kib();
            }
        }
        rig.settle(300);
        const qint64 rss_end = faults::rss_kib();
        qInfo("resident memory after 20 cycles %lld KiB, after %d %lld KiB", rss_warm, cycles, rss_end);
        QVERIFY(rig.probe.loc > rate);
        rig.disconnect();
        faults::recordings_match(rig);
#ifndef __SANITIZE_ADDRESS__
        // AddressSanitizer keeps freed memory in quarantine, so resident memory
        // grows there whatever the tool does; its leak check stands in.
        QVERIFY(rss_end - rss_warm < 48 * 1024);
#endif
        QCOMPARE(faults::qt_warnings(), QStringList());
    }
};

QTEST_MAIN(TestLinkCycles)
#include "test_link_cycles.moc"
