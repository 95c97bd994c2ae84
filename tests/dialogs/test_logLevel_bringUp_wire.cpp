// The log level and bring-up dialogs in the whole tool: opened by the main
// window's buttons, pressed, and read back as the bytes and times that reach
// the simulated module, with the bring-up boxes kept open like real ones.
#include "../mainwindow/hub_rig.h"
#include "dialog_rig.h"
#include "tests/support/box_recorder.h"

#include <QPushButton>

using dialogtest::bytes_of;
using dialogtest::check_one_press;
using dialogtest::times;
using dialogtest::wire;
using hubtest::HubRig;
using hubtest::settle;
using testsupport::SimModule;

namespace {

const QString kResetLine = QStringLiteral("ConsoleHub: got sig_send_reset from sub-window");

} // namespace

class TestLogLevelBringUpWire : public QObject {
    Q_OBJECT

private slots:
    // Each log level button: the reset at once, "log " at 500 ms, its digit
    // typed from 620 ms on and ended by a carriage return; the main window's
    // reset line before the dialog's own.
    void log_levels_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("error") << "btn_error"
                               << "sysLogError" << QByteArray("0");
        QTest::newRow("normal") << "btn_normal"
                                << "sysLogNormal" << QByteArray("1");
        QTest::newRow("debug") << "btn_debug"
                               << "sysLogDebug" << QByteArray("2");
    }
    void log_levels() {
        QFETCH(QString, button);
        QFETCH(QString, key);
        QFETCH(QByteArray, value);
        SimModule sim;
        HubRig rig;
        QVERIFY(rig.link_up(sim));
        rig.hub->btn_chatterDial->click();
        auto* d = rig.core()->get_dialog_as<ChatterDial>(QStringLiteral("ChatterDial"));
        QVERIFY(d && d->ui->isVisible());
        d->ui->findChild<QPushButton*>(button)->click();
        QVERIFY(sim.wait_for_bytes(1 + 4 + 1 + 1, 5000));
        settle(100);
        check_one_press(wire(sim), "log ", value);
        QCOMPARE(sim.commands(), QStringList{"log " + QString::fromLatin1(value)});
        const QStringList lines = rig.logs.texts({}, QStringLiteral("debug"));
        const qsizetype r = lines.indexOf(kResetLine);
        const qsizetype a =
            lines.indexOf(QStringLiteral("Action: ") + key + QStringLiteral(" | cmd=log  value=") + value);
        QVERIFY2(r >= 0 && a > r, qPrintable(lines.join(QLatin1Char('|'))));
    }

    // Two log levels pressed 100 ms apart: both resets at once, then each
    // command whole, in press order, at least 500 ms after its own reset (the
    // second waits for the first one's carriage return, never mixing with it).
    void two_levels_100ms_apart_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QByteArray>("want");
        QTest::newRow("error, then debug") << "btn_error"
                                           << "btn_debug" << QByteArray("\x1a\x1alog 0\rlog 2\r");
        QTest::newRow("normal twice") << "btn_normal"
                                      << "btn_normal" << QByteArray("\x1a\x1alog 1\rlog 1\r");
    }
    void two_levels_100ms_apart() {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QByteArray, want);
        SimModule sim;
        HubRig rig;
        QVERIFY(rig.link_up(sim));
        rig.hub->btn_chatterDial->click();
        auto* d = rig.core()->get_dialog_as<ChatterDial>(QStringLiteral("ChatterDial"));
        QVERIFY(d);
        d->ui->findChild<QPushButton*>(first)->click();
        settle(100);
        d->ui->findChild<QPushButton*>(second)->click();
        QVERIFY(sim.wait_for_bytes(int(want.size()), 5000));
        settle(100);
        const auto w = wire(sim);
        QCOMPARE(bytes_of(w), want);
        const QStringList lines = QString::fromLatin1(want.mid(2)).split(QLatin1Char('\r'), Qt::SkipEmptyParts);
        QCOMPARE(sim.commands(), lines);
        const double gap = w[1].t_ms - w[0].t_ms;
        QVERIFY2(gap >= 50 && gap < 500, qPrintable(times(w)));
        // w[2] starts the first command, w[8] the second (after "log d\r").
        QVERIFY2(w[2].t_ms - w[0].t_ms >= 400 && w[2].t_ms - w[0].t_ms < 900, qPrintable(times(w)));
        QVERIFY2(w[8].t_ms - w[1].t_ms >= 400 && w[8].t_ms - w[1].t_ms < 900, qPrintable(times(w)));
        QVERIFY2(w[8].t_ms >= w[7].t_ms, qPrintable(times(w)));
    }

    // Check point 5: the line, the reset and the box at the press, in this
    // order; the command goes out at 500 ms while the box is still open, and
    // closing the box sends nothing more.
    void check_point_while_box_open() {
        SimModule sim;
        HubRig rig;
        QVERIFY(rig.link_up(sim));
        rig.hub->btn_powerWalker->click();
        auto* d = rig.core()->get_dialog_as<PowerWalker>(QStringLiteral("PowerWalker"));
        QVERIFY(d && d->ui->isVisible());
        const QByteArray want = "\x1a"
                                "cp 5\r";
        testsupport::NestedBoxes boxes(5000);
        QStringList at_open;
        QByteArray at_close;
        boxes.close_when = [&](const dodaz::seams::MessageRequest&) {
            if (at_open.isEmpty())
                at_open = rig.logs.texts({}, QStringLiteral("debug"));
            at_close = sim.received();
            return at_close.size() >= want.size();
        };
        d->btn_checkPoint5->click();
        QCOMPARE(boxes.open_now, 0);
        QCOMPARE(boxes.shown.size(), 1);
        QCOMPARE(boxes.shown[0].title, QStringLiteral("System Message"));
        QCOMPARE(boxes.shown[0].text, QStringLiteral("Please reset system by HW key"));
        QCOMPARE(boxes.shown[0].icon, QMessageBox::Information);
        QCOMPARE(boxes.shown[0].parent, d->ui);
        // The whole command had arrived before the box closed.
        QCOMPARE(at_close, want);
        const qsizetype a = at_open.indexOf(QStringLiteral("Action: bringUpCP5 | cmd=cp  value=5"));
        const qsizetype r = at_open.indexOf(kResetLine);
        QVERIFY2(a >= 0 && r > a, qPrintable(at_open.join(QLatin1Char('|'))));
        settle(400);
        check_one_press(wire(sim), "cp ", "5");
        QCOMPARE(sim.commands(), QStringList{"cp 5"});
    }

    // The box closed 100 ms after the press: the command still goes out at
    // 500 ms, and the window closed after that hides and sends nothing.
    void box_closed_early() {
        SimModule sim;
        HubRig rig;
        QVERIFY(rig.link_up(sim));
        rig.hub->btn_powerWalker->click();
        auto* d = rig.core()->get_dialog_as<PowerWalker>(QStringLiteral("PowerWalker"));
        testsupport::NestedBoxes boxes(100);
        d->btn_checkPoint1->click();
        QVERIFY(sim.wait_for_bytes(1, 2000));
        QCOMPARE(sim.received(), QByteArray("\x1a"));
        d->ui->close();
        QVERIFY(!d->ui->isVisible());
        QVERIFY(rig.logs.contains(QStringLiteral("powerWalker close"), QStringLiteral("debug")));
        QVERIFY(sim.wait_for_bytes(6, 5000));
        settle(200);
        check_one_press(wire(sim), "cp ", "1");
    }

    // No entry for check point 2: the "Config Error" box, nothing on the wire,
    // no "System Message".
    void check_point_missing_key() {
        SimModule sim;
        HubRig rig;
        rig.cwd.write(QStringLiteral("config_halvix.json"), R"({"bringUpCP1": ["cp ", "1"]})");
        QVERIFY(rig.link_up(sim));
        rig.hub->btn_powerWalker->click();
        auto* d = rig.core()->get_dialog_as<PowerWalker>(QStringLiteral("PowerWalker"));
        testsupport::NestedBoxes boxes(200);
        d->btn_checkPoint2->click();
        QCOMPARE(boxes.shown.size(), 1);
        QCOMPARE(boxes.shown[0].title, QStringLiteral("Config Error"));
        QCOMPARE(boxes.shown[0].icon, QMessageBox::Warning);
        QCOMPARE(boxes.shown[0].text,
                 QStringLiteral("Failed to execute bringUpCP2:\n\"Configuration key 'bringUpCP2' not found in "
                                "config_halvix.json\""));
        QCOMPARE(boxes.shown[0].format, Qt::PlainText);
        settle(700);
        QCOMPARE(sim.received(), QByteArray());
        QCOMPARE(rig.logs.texts(QStringLiteral("bringUp"), QStringLiteral("error")),
                 QStringList{QStringLiteral("Failed to execute bringUpCP2: \"Configuration key 'bringUpCP2' not found "
                                            "in config_halvix.json\"")});
        QVERIFY(!rig.logs.contains(kResetLine));
    }
};

QTEST_MAIN(TestLogLevelBringUpWire)
#include "test_logLevel_bringUp_wire.moc"
