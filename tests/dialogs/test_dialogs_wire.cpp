// The RX-only and CW mode dialogs in the whole tool: opened by the main
// window's buttons, pressed, and read back as the bytes and times that reach
// the simulated module.
#include "../mainwindow/hub_rig.h"
#include "dialog_rig.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

using dialogtest::check_one_press;
using dialogtest::times;
using dialogtest::wire;
using dialogtest::WireByte;
using hubtest::HubRig;
using hubtest::settle;
using hubtest::wait_for;
using testsupport::SimModule;

namespace {

// Debug line the main window logs when a dialog asks for a reset; reset_line_order compares its
// place in the log with the dialog's own Action line, and missing_key_sends_nothing checks that it
// never appears.
const QString kResetLine = QStringLiteral("ConsoleHub: got sig_send_reset from sub-window");

// Clicks the main window's button, then fetches the dialog from the core by its key; callers
// QVERIFY the pointer, and the same key is expected to give back the same object each time.
template <class T> T* open(HubRig& rig, QPushButton* button, const QString& key) {
    button->click();
    return rig.core()->get_dialog_as<T>(key);
}

} // namespace

// Each test builds its own simulated module and rig and links them before opening a dialog, so no
// dialog or config file carries over between tests.
class TestDialogsWire : public QObject {
    Q_OBJECT

private slots:
    void listen_pass_on_the_wire_data() {
        QTest::addColumn<QByteArray>("config"); // empty: the sample
        QTest::addColumn<QByteArray>("cmd");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("module_line");
        QTest::newRow("sample entry, no value") << QByteArray() << QByteArray("rxonly\r") << QByteArray() << "rxonly";
        // The value goes out after the command, followed by one more byte, and the module joins
        // the two into the line rx only 2.
        QTest::newRow("command and value") << QByteArray(R"({"listenPass": {"cmd": "rx ", "value": "only 2"}})")
                                           << QByteArray("rx ") << QByteArray("only 2") << "rx only 2";
    }
    void listen_pass_on_the_wire() {
        QFETCH(QByteArray, config);
        QFETCH(QByteArray, cmd);
        QFETCH(QByteArray, value);
        QFETCH(QString, module_line);
        SimModule sim;
        HubRig rig;
        // The first row writes no file, so the press must send rxonly\r with no value.
        if (!config.isEmpty())
            rig.cwd.write(QStringLiteral("config_halvix.json"), config);
        QVERIFY(rig.link_up(sim));
        auto* d = open<ListenPass>(rig, rig.hub->btn_listenPass, QStringLiteral("ListenPass"));
        QVERIFY(d);
        QVERIFY(d->ui->isVisible());
        // A second opening shows the one kept dialog.
        QCOMPARE(open<ListenPass>(rig, rig.hub->btn_listenPass, QStringLiteral("ListenPass")), d);

        d->btn_start->click();
        // Byte count of one press: one reset byte, the command, the value and, only when there is
        // a value, one trailing byte. For example, rx  with only 2 gives 1 + 3 + 6 + 1 = 11, and
        // rxonly\r gives 1 + 7 = 8.
        const int total = 1 + int(cmd.size()) + int(value.size()) + (value.isEmpty() ? 0 : 1);
        QVERIFY(sim.wait_for_bytes(total, 5000));
        // Waiting past the expected count lets any extra byte arrive, so the exact comparisons
        // below would catch it.
        settle(150);
        check_one_press(wire(sim), cmd, value);
        QCOMPARE(sim.commands(), QStringList{module_line});
    }

    // Two presses 200 ms apart: two resets at once, two whole commands in
    // press order, the second as the file reads at its press.
    void two_presses() {
        SimModule sim;
        HubRig rig;
        QVERIFY(rig.link_up(sim));
        auto* d = open<ListenPass>(rig, rig.hub->btn_listenPass, QStringLiteral("ListenPass"));
        d->btn_start->click();
        settle(200);
        rig.cwd.write(QStringLiteral("config_halvix.json"), R"({"listenPass": {"cmd": "rxtwo\r"}})");
        d->btn_start->click();
        // Both reset bytes come before both commands because each command waits about 500 ms after
        // its press. The first press finds no file, while the second reads rxtwo\r, written
        // between the presses.
        const QByteArray want = "\x1a\x1a"
                                "rxonly\rrxtwo\r";
        QVERIFY(sim.wait_for_bytes(int(want.size()), 5000));
        settle(100);
        QCOMPARE(sim.received(), want);
        const auto w = wire(sim);
        // w[0] and w[1] are the two reset bytes, so their gap follows the 200 ms between the
        // presses.
        const double gap = w[1].t_ms - w[0].t_ms;
        QVERIFY2(gap >= 100 && gap < 500, qPrintable(times(w)));
        // Index 2 is the first byte of rxonly\r and index 9 = 2 + 7 is the first byte of rxtwo\r,
        // so each command is timed from its own reset byte.
        const double first = w[2].t_ms - w[0].t_ms, second = w[9].t_ms - w[1].t_ms;
        QVERIFY2(first >= 400 && first < 900, qPrintable(times(w)));
        QVERIFY2(second >= 400 && second < 900, qPrintable(times(w)));
        QCOMPARE(sim.commands(), (QStringList{"rxonly", "rxtwo"}));
    }

    // The main window's reset line against the dialog's own line.
    void reset_line_order_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("reset_first");
        QTest::newRow("ListenPass") << "ListenPass"
                                    << "Action: listenPass | cmd=rxonly\r value=" << true;
        QTest::newRow("ToneBurst") << "ToneBurst"
                                   << "Action: toneBurst | cmd=cw  value=60500 0 5" << false;
    }
    void reset_line_order() {
        QFETCH(QString, key);
        QFETCH(QString, action);
        QFETCH(bool, reset_first);
        SimModule sim;
        HubRig rig;
        QVERIFY(rig.link_up(sim));
        // Any key other than ListenPass picks the ToneBurst button.
        QPushButton* b = key == QLatin1String("ListenPass") ? rig.hub->btn_listenPass : rig.hub->btn_toneBurst;
        b->click();
        auto* d = rig.core()->get_dialog_as<DialogFrame>(key);
        QVERIFY(d);
        // The dialog is held as DialogFrame here, so its start button is found by object name.
        d->ui->findChild<QPushButton*>(QStringLiteral("btn_start"))->click();
        const QStringList got = rig.logs.texts({}, QStringLiteral("debug"));
        // Positions in the debug log decide the order: ListenPass is expected to log the reset
        // before its Action line, and ToneBurst after it.
        const qsizetype r = got.indexOf(kResetLine), a = got.indexOf(action);
        QVERIFY2(r >= 0 && a >= 0, qPrintable(got.join(QLatin1Char('|'))));
        QCOMPARE(r < a, reset_first);
        // This is checked straight after the click, so the status must be set within the press
        // itself.
        QCOMPARE(rig.status_line(), QStringLiteral("Sent Ctrl+Z"));
        // The reset plus rxonly\r is 1 + 7 bytes; for ToneBurst it is 1 + cw  (3) + 60500 0 5 (9)
        // + one trailing byte.
        QVERIFY(sim.wait_for_bytes(1 + (reset_first ? 7 : 3 + 9 + 1), 5000));
    }

    // The CW fields as they read at the press make the value.
    void tone_burst_fields_data() {
        QTest::addColumn<QString>("freq");
        QTest::addColumn<int>("power"); // the box's item; -1: a box with no items
        QTest::addColumn<QString>("sec");
        QTest::addColumn<QByteArray>("value");
        // Power item 0 gives 0 and item 1 gives -10 in the value; empty text fields give 60500 and
        // 5.
        QTest::newRow("all set") << "61000" << 1 << "10" << QByteArray("61000 -10 10");
        QTest::newRow("fields empty") << "" << 0 << "" << QByteArray("60500 0 5");
        // Blanks are trimmed, 60.5 is expected as 60500 and 007 as 7, while a negative seconds
        // value passes through unchanged.
        QTest::newRow("fraction, zeros, blanks") << " 60.5 " << 0 << " 007" << QByteArray("60500 0 7");
        QTest::newRow("blanks around, negative") << " 61000 " << 1 << "-3" << QByteArray("61000 -10 -3");
        QTest::newRow("empty power list") << "62000" << -1 << "5" << QByteArray("62000 0 5");
    }
    void tone_burst_fields() {
        QFETCH(QString, freq);
        QFETCH(int, power);
        QFETCH(QString, sec);
        QFETCH(QByteArray, value);
        SimModule sim;
        HubRig rig;
        QVERIFY(rig.link_up(sim));
        auto* d = open<ToneBurst>(rig, rig.hub->btn_toneBurst, QStringLiteral("ToneBurst"));
        QVERIFY(d && d->ui->isVisible());
        d->lineE_freq->setText(freq);
        d->lineE_sec->setText(sec);
        // -1 empties the box, so no item is current and the value must still carry power 0.
        if (power < 0)
            d->combo_txPower->clear();
        else
            d->combo_txPower->setCurrentIndex(power);
        d->btn_start->click();
        // Typing during the next 500 ms changes nothing already scheduled.
        d->lineE_freq->setText(QStringLiteral("1"));
        d->lineE_sec->setText(QStringLiteral("1"));
        const QByteArray cmd = "cw ";
        // Reset byte, cw , the value and one trailing byte.
        QVERIFY(sim.wait_for_bytes(int(1 + cmd.size() + value.size() + 1), 5000));
        settle(100);
        check_one_press(wire(sim), cmd, value);
        // The module sees the command and value joined, such as cw 61000 -10 10.
        QCOMPARE(sim.commands(), QStringList{QString::fromLatin1(cmd + value)});
        // Two spaces follow cmd=cw because the command itself ends in a blank.
        QVERIFY(rig.logs.contains(QStringLiteral("Action: toneBurst | cmd=cw  value=") + QString::fromLatin1(value),
                                  QStringLiteral("debug")));
    }

    // Closed 100 ms after a press: hidden, not gone, and the command still
    // goes out at 500 ms.
    void close_after_press() {
        SimModule sim;
        HubRig rig;
        QVERIFY(rig.link_up(sim));
        auto* d = open<ListenPass>(rig, rig.hub->btn_listenPass, QStringLiteral("ListenPass"));
        d->btn_start->click();
        settle(100);
        // Closing only hides the dialog: the core keeps the same object and the scheduled command
        // is not cancelled.
        d->ui->close();
        QVERIFY(!d->ui->isVisible());
        QVERIFY(rig.logs.contains(QStringLiteral("listenPass close"), QStringLiteral("debug")));
        QCOMPARE(rig.core()->get_dialog_as<ListenPass>(QStringLiteral("ListenPass")), d);
        // Eight bytes: the reset byte and rxonly\r.
        QVERIFY(sim.wait_for_bytes(8, 5000));
        settle(50);
        check_one_press(wire(sim), "rxonly\r", {});
        // Opening again shows the same window.
        rig.hub->btn_listenPass->click();
        QVERIFY(d->ui->isVisible());
    }

    // A press whose entry is missing sends nothing at all.
    void missing_key_sends_nothing() {
        SimModule sim;
        HubRig rig;
        // Written before linking, this config holds only a toneBurst entry, so the lookup of
        // listenPass fails.
        rig.cwd.write(QStringLiteral("config_halvix.json"), R"({"toneBurst": "cw "})");
        QVERIFY(rig.link_up(sim));
        auto* d = open<ListenPass>(rig, rig.hub->btn_listenPass, QStringLiteral("ListenPass"));
        d->btn_start->click();
        // 800 ms is longer than the 500 ms a command waits, so anything scheduled would have
        // arrived by now.
        settle(800);
        QCOMPARE(sim.received(), QByteArray());
        QCOMPARE(rig.logs.texts(QStringLiteral("listenPass"), QStringLiteral("error")),
                 QStringList{QStringLiteral("Failed to execute listenPass: \"Configuration key 'listenPass' not found "
                                            "in config_halvix.json\"")});
        // No reset line appears either, so the failure is found before any reset is asked for.
        QVERIFY(!rig.logs.contains(kResetLine));
    }
};

// Generates main, which runs each private slot; each _data slot feeds the rows of the test with
// the same name.
QTEST_MAIN(TestDialogsWire)
#include "test_dialogs_wire.moc"
