// The motion LED view in the whole tool: the motion preset on the wire, the
// module's DETOUT stream lighting and clearing the LED through the serial
// worker, the change log, the LED going off at a disconnect, the reset at a
// close, and a view that hears a new link exactly once after a reconnect.
#include "tests/e2e_views/hub_rig.h"
#include "tests/support/queued_call_counter.h"
#include "views/stirLamp.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QWidget>

using e2e::HubRig;

namespace {

// Long runs, so the LED both switches on (3 detections) and off again
// (14 non-detections once the score is full) at 20 samples a second.
QString motion_pattern() {
    return QStringLiteral("--motion=") + QString(20, QLatin1Char('1')) + QString(60, QLatin1Char('0'));
}

using testsupport::QueuedCallCounter;

QList<int> detout_values(const QStringList& lines) {
    QList<int> v;
    for (const auto& l : lines)
        if (l == QLatin1String("[DETOUT] 1"))
            v << 1;
        else if (l == QLatin1String("[DETOUT] 0"))
            v << 0;
    return v;
}

} // namespace

class TestE2eMotion : public QObject {
    Q_OBJECT

private slots:
    // The preset resets the module at once, opens the view, sends the
    // command word a second later and types its value.
    void preset_puts_det_motion_on_the_wire() {
        HubRig rig;
        QVERIFY(rig.connect_link());
        QElapsedTimer clicked;
        clicked.start();
        rig.hub->btn_motionDet->click();
        QVERIFY(rig.core()->is_dialog_visible(QStringLiteral("StirLamp")));
        QVERIFY(rig.sim->wait_for_bytes(1, 2000));
        QVERIFY2(clicked.elapsed() < 300, qPrintable(QString::number(clicked.elapsed())));
        QCOMPARE(rig.wire_bytes(), QByteArray("\x1a", 1));
        QVERIFY(rig.sim->wait_until([](const QByteArray& b) { return b.endsWith("motion\r"); }, 4000));
        e2e::settle(100);
        e2e::check_command_timeline(e2e::wire(*rig.sim), "det ", "motion", 1000);
        QVERIFY(rig.sim->commands().contains(QStringLiteral("det motion")));
    }

    void stream_drives_led_and_change_log() {
        HubRig rig({QStringLiteral("--rate"), QStringLiteral("50"), motion_pattern()});
        QVERIFY(rig.connect_link());
        e2e::LineTap tap;
        tap.attach(rig.hub->worker());
        rig.hub->btn_motionDet->click();
        auto* lamp = rig.view<StirLamp>(QStringLiteral("StirLamp"));
        QVERIFY(lamp);
        lamp->chk_logEnable->setChecked(true); // before the stream starts
        int ticks = 0;
        connect(lamp->flush_timer(), &QTimer::timeout, this, [&] { ++ticks; });
        const qint64 idx0 = lamp->idx();

        // Off, on, off, on: the LED follows the runs of the stream.
        QList<bool> states;
        QVERIFY2(e2e::wait_for(
                     [&] {
                         const bool on = lamp->last_on().value_or(false);
                         if (states.isEmpty() || states.last() != on)
                             states.append(on);
                         return states.size() >= 4;
                     },
                     15000),
                 qPrintable(QStringLiteral("LED states seen: %1").arg(states.size())));
        QCOMPARE(states, (QList<bool>{false, true, false, true}));
        QCOMPARE(lamp->lab_ledState->text(), QStringLiteral("ON"));

        // Lines come faster than the tick; each tick draws at most one.
        const qint64 samples = lamp->idx() - idx0;
        const qsizetype det_lines = detout_values(tap.lines).size();
        QVERIFY2(samples <= ticks + 1, qPrintable(QStringLiteral("%1 samples, %2 ticks").arg(samples).arg(ticks)));
        QVERIFY2(samples < det_lines, qPrintable(QStringLiteral("%1 samples, %2 lines").arg(samples).arg(det_lines)));

        // The main window's disconnect puts the LED out at once.
        QVERIFY(rig.disconnect_link());
        QCOMPARE(lamp->last_on(), std::optional<bool>(false));
        QCOMPARE(lamp->lab_ledState->text(), QStringLiteral("OFF"));
        e2e::settle(300); // lines already queued still reach both listeners

        // The change log holds the first value and every change, nothing else.
        const QStringList files =
            QDir(QStringLiteral("logs_DETOUT")).entryList({QStringLiteral("DETOUT_*.log")}, QDir::Files);
        QCOMPARE(files.size(), 1);
        QFile f(QStringLiteral("logs_DETOUT/") + files.first());
        QVERIFY(f.open(QIODevice::ReadOnly));
        static const QRegularExpression record(
            QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[^,]*,([01])$)"));
        QList<int> logged;
        for (const QString& l : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (l.startsWith(QLatin1Char('#')))
                continue;
            const auto m = record.match(l);
            QVERIFY2(m.hasMatch(), qPrintable(l));
            logged << m.captured(1).toInt();
        }
        QList<int> changes;
        for (int v : detout_values(tap.lines))
            if (changes.isEmpty() || changes.last() != v)
                changes << v;
        QCOMPARE(changes.mid(0, 3), (QList<int>{1, 0, 1})); // on, off and on again
        QCOMPARE(logged, changes);
    }

    // Closing hides the view and resets the module once; after a reconnect
    // and two more opens the view hears the new link, every line once.
    void close_resets_once_and_reopen_hears_new_worker() {
        HubRig rig({QStringLiteral("--rate"), QStringLiteral("50")});
        QVERIFY(rig.connect_link());
        rig.hub->btn_stirLamp->click();
        auto* lamp = rig.view<StirLamp>(QStringLiteral("StirLamp"));
        QVERIFY(lamp && lamp->ui->isVisible());
        e2e::settle(150);
        QVERIFY(rig.wire_bytes().isEmpty()); // its own button opens it without a word to the module

        lamp->ui->close();
        QVERIFY(!lamp->ui->isVisible());
        QVERIFY(rig.sim->wait_for_bytes(1, 2000));
        e2e::settle(300);
        QCOMPARE(rig.wire_bytes(), QByteArray("\x1a", 1));
        QCOMPARE(rig.view<StirLamp>(QStringLiteral("StirLamp")), lamp);

        QVERIFY(rig.disconnect_link());
        QVERIFY(rig.connect_link());
        rig.hub->btn_stirLamp->click();
        rig.hub->btn_stirLamp->click();
        QVERIFY(lamp->ui->isVisible());
        QueuedCallCounter delivered;
        lamp->installEventFilter(&delivered);
        e2e::LineTap tap;
        tap.attach(rig.hub->worker());

        const qint64 idx0 = lamp->idx();
        rig.core()->send_bytes("det motion\r");
        QVERIFY(e2e::wait_for([&] { return lamp->idx() >= idx0 + 10; }, 5000));
        rig.hub->on_request_reset(); // the module stops its stream
        QVERIFY(e2e::wait_for([&] { return tap.lines.contains(QStringLiteral("RESET")); }, 3000));
        e2e::settle(300);
        lamp->removeEventFilter(&delivered);
        QVERIFY(tap.lines.size() > 10);
        QCOMPARE(delivered.calls, int(tap.lines.size()));
    }
};

QTEST_MAIN(TestE2eMotion)
#include "test_e2e_motion.moc"
