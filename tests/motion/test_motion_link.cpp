// The motion view and the serial link going down: the LED goes off at a
// disconnect and stays off, whatever detection the link had delivered or
// still had on its way; after a reconnect it follows the module again.
#include "tests/e2e_views/hub_rig.h"
#include "tests/support/queued_call_counter.h"
#include "views/stirLamp.h"

#include <QEvent>
#include <QLabel>
#include <QTest>
#include <QTimer>

using e2e::HubRig;

namespace {

using testsupport::QueuedCallCounter;

// How the link is caught when it goes down.
enum class AtDisconnect {
    SampleWaiting, // a detection waits for the view's next tick
    LinesQueued,   // detections read by the worker are not yet delivered
};

bool led_on(const StirLamp& lamp) {
    return lamp.last_on().value_or(false) || lamp.lab_ledState->text() == QLatin1String("ON");
}

} // namespace

Q_DECLARE_METATYPE(AtDisconnect)

class TestMotionLink : public QObject {
    Q_OBJECT
private slots:
    void led_stays_off_after_disconnect_data() {
        QTest::addColumn<AtDisconnect>("at");
        QTest::newRow("sample waiting for the tick") << AtDisconnect::SampleWaiting;
        QTest::newRow("lines still queued") << AtDisconnect::LinesQueued;
    }
    void led_stays_off_after_disconnect() {
        QFETCH(AtDisconnect, at);
        // Every line a detection: the score stays full, so any sample drawn
        // after the disconnect would light the LED at once.
        HubRig rig({QStringLiteral("--rate"), QStringLiteral("100"), QStringLiteral("--motion=1")});
        QVERIFY(rig.connect_link());
        rig.hub->btn_motionDet->click();
        auto* lamp = rig.view<StirLamp>(QStringLiteral("StirLamp"));
        QVERIFY(lamp);
        QVERIFY(e2e::wait_for([&] { return led_on(*lamp); }, 8000));
        QVERIFY(e2e::wait_for([&] { return lamp->presence_S() == 1.0; }, 3000));

        QueuedCallCounter late;
        if (at == AtDisconnect::SampleWaiting) {
            // Hold the tick back until a line has left its sample waiting.
            lamp->flush_timer()->stop();
            QVERIFY(e2e::wait_for([&] { return lamp->pending_yy().has_value(); }, 3000));
            QVERIFY(rig.disconnect_link());
            QVERIFY(!lamp->pending_yy().has_value());
            lamp->flush_timer()->start();
        } else {
            // The GUI thread is busy while the worker goes on reading, so
            // its lines are still queued when the link goes down.
            QThread::msleep(150);
            QVERIFY(rig.disconnect_link());
            lamp->installEventFilter(&late);
        }
        QCOMPARE(lamp->last_on(), std::optional<bool>(false));
        QCOMPARE(lamp->lab_ledState->text(), QStringLiteral("OFF"));

        const qint64 idx_down = lamp->idx();
        QElapsedTimer watch;
        watch.start();
        while (watch.elapsed() < 1500) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QVERIFY2(!led_on(*lamp),
                     qPrintable(QStringLiteral("LED on again %1 ms after the disconnect").arg(watch.elapsed())));
            QThread::msleep(2);
        }
        lamp->removeEventFilter(&late);
        QCOMPARE(lamp->idx(), idx_down); // nothing of the old link was drawn
        if (at == AtDisconnect::LinesQueued)
            QVERIFY2(late.calls > 0, "no line arrived after the disconnect: the case was not met");

        // A new link: the view hears it and the LED follows the module again.
        QVERIFY(rig.connect_link());
        rig.core()->send_bytes("det motion\r");
        QVERIFY(e2e::wait_for([&] { return led_on(*lamp); }, 5000));
        QVERIFY(lamp->idx() > idx_down);
    }
};

QTEST_MAIN(TestMotionLink)
#include "test_motion_link.moc"
