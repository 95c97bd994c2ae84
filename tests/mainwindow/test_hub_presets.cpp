// The preset buttons as the module sees them: the reset at once, the
// configured command a second later, its value typed like an operator would,
// and the window that shows the mode's output.
#include "hub_rig.h"
#include "views/planeFix.h"

#include <QtCharts/QScatterSeries>

using hubtest::HubRig;
using hubtest::settle;
using hubtest::wait_for;
using testsupport::Arrival;
using testsupport::SimModule;

namespace {

// Arrival time (ms) of every byte, in order.
QList<QPair<char, double>> bytes_with_times(const QList<Arrival>& arrivals) {
    QList<QPair<char, double>> out;
    for (const Arrival& a : arrivals)
        for (char c : a.bytes)
            out.append({c, a.t_us / 1000.0});
    return out;
}

} // namespace

class TestHubPresets : public QObject {
    Q_OBJECT

private slots:
    void location_presets_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("stream_tag");
        QTest::newRow("2-D") << "btn_location2D_det" << QByteArray("loc2d") << "[LOC2D]";
        QTest::newRow("3-D") << "btn_location3D_det" << QByteArray("loc3d") << "[LOC3D]";
    }
    void location_presets() {
        QFETCH(QString, button);
        QFETCH(QByteArray, value);
        QFETCH(QString, stream_tag);
        SimModule sim;
        HubRig rig;
        QVERIFY(rig.link_up(sim));
        auto* btn = rig.hub->ui->findChild<QPushButton*>(button);
        QVERIFY(btn);
        btn->click();

        // The 2-D position view opens at once, before anything else is sent.
        auto* view = rig.core()->get_dialog_as<PlaneFix>(QStringLiteral("PlaneFix"));
        QVERIFY(view);
        QVERIFY(view->ui->isVisible());
        QCOMPARE(rig.status_line(), QStringLiteral("Sent Ctrl+Z"));

        const QByteArray wire = "\x1a" "det " + value + "\r";
        QVERIFY(sim.wait_for_bytes(int(wire.size()), 5000));
        settle(50);
        QCOMPARE(sim.received(), wire);
        QCOMPARE(sim.commands(), QStringList{"det " + QString::fromLatin1(value)});

        // Times are arrivals at the module: a first byte that arrives late on a
        // loaded machine shortens the gaps measured from it.
        const auto b = bytes_with_times(sim.arrivals());
        const double t0 = b[0].second;
        const double cmd = b[1].second - t0; // "det " goes out as one block
        QCOMPARE(b[4].second, b[1].second);
        QVERIFY2(cmd >= 900 && cmd < 1300, qPrintable(QString::number(cmd)));
        // The value from 120 ms after the command, 5 ms a character, then CR.
        const double typed = b[5].second - b[1].second;
        QVERIFY2(typed >= 95 && typed < 400, qPrintable(QString::number(typed)));
        // Typed, not sent as one block: a first character read late by the
        // module shortens the span by that delay, so only half is demanded.
        const double span = b.last().second - b[5].second;
        const double want = 5.0 * double(value.size());
        QVERIFY2(span >= want / 2 && span < want + 80, qPrintable(QString::number(span)));

        // The module now streams, and the view draws what it sends.
        QVERIFY(wait_for([&] {
            for (const QString& l : rig.received_lines())
                if (l.startsWith(stream_tag))
                    return true;
            return false;
        }));

        // The other location preset and the view's own button show the same window.
        rig.hub->btn_planeFix->click();
        QCOMPARE(rig.core()->get_dialog_as<PlaneFix>(QStringLiteral("PlaneFix")), view);
    }

    void missing_configuration_sends_only_the_reset() {
        SimModule sim;
        HubRig rig(false);
        QVERIFY(rig.link_up(sim));
        rig.hub->btn_location2D_det->click();
        auto* view = rig.core()->get_dialog_as<PlaneFix>(QStringLiteral("PlaneFix"));
        QVERIFY(view && view->ui->isVisible());
        bool logged = false;
        for (const QString& t : rig.logs.texts(QStringLiteral("ConsoleHub"), QStringLiteral("debug")))
            logged = logged || t.startsWith(QStringLiteral("preset location2D_det failed: "));
        QVERIFY(logged);
        settle(1500);
        QCOMPARE(sim.received(), QByteArray("\x1a"));
    }

    void bad_entries_data() {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QString>("reason"); // a part of the logged error
        QTest::newRow("entry missing") << QByteArray(R"({"userCmd": "ver\r"})") << "location2D_det";
        QTest::newRow("not an object") << QByteArray(R"(["det ", "loc2d"])") << "invalid JSON format";
        QTest::newRow("three texts") << QByteArray(R"({"location2D_det": ["det ", "loc2d", "x"]})") << "3";
        QTest::newRow("broken JSON") << QByteArray(R"({"location2D_det": )") << "invalid JSON";
    }
    void bad_entries() {
        QFETCH(QByteArray, config);
        QFETCH(QString, reason);
        SimModule sim;
        HubRig rig(false);
        rig.cwd.write(QStringLiteral("config_halvix.json"), config);
        QVERIFY(rig.link_up(sim));
        rig.hub->btn_location2D_det->click();
        QString line;
        for (const QString& t : rig.logs.texts(QStringLiteral("ConsoleHub"), QStringLiteral("debug")))
            if (t.startsWith(QStringLiteral("preset location2D_det failed: ")))
                line = t;
        QVERIFY2(line.contains(reason), qPrintable(line));
        QVERIFY(rig.core()->get_dialog_as<PlaneFix>(QStringLiteral("PlaneFix")));
        settle(1300);
        QCOMPARE(sim.received(), QByteArray("\x1a"));
    }

    void user_command_opens_no_window() {
        SimModule sim;
        HubRig rig;
        QVERIFY(rig.link_up(sim));
        rig.hub->btn_userCmd->click();
        for (const char* key : {"PlaneFix", "RangeBearing", "RangeBearingAudit", "StirLamp"})
            QVERIFY(!rig.core()->has_dialog(QString::fromLatin1(key)));
        QVERIFY(sim.wait_for_bytes(5, 5000));
        QCOMPARE(sim.received(), QByteArray("\x1a" "ver\r"));
        const auto b = bytes_with_times(sim.arrivals());
        const double cmd = b[1].second - b[0].second;
        QVERIFY2(cmd >= 900 && cmd < 1300, qPrintable(QString::number(cmd)));
        QVERIFY(rig.wait_routed(QStringLiteral("HALVIX-SIM v1.0.0")));
    }

    // Two presses within the delay: two commands, in press order, each a
    // second after its own press; neither is cancelled by the other.
    void two_presses_two_commands() {
        SimModule sim;
        HubRig rig;
        QVERIFY(rig.link_up(sim));
        rig.hub->btn_userCmd->click();
        settle(300);
        rig.hub->btn_userCmd->click();
        const QByteArray wire = "\x1a\x1a" "ver\rver\r";
        QVERIFY(sim.wait_for_bytes(int(wire.size()), 5000));
        settle(50);
        QCOMPARE(sim.received(), wire);
        const auto b = bytes_with_times(sim.arrivals());
        // A second after each press; a reset byte that reached the module
        // late on a loaded machine shortens the gap it is measured from.
        QVERIFY2(b[2].second - b[0].second >= 900, qPrintable(QString::number(b[2].second - b[0].second)));
        QVERIFY2(b[6].second - b[1].second >= 900, qPrintable(QString::number(b[6].second - b[1].second)));
    }

    // Two commands with values sent closer together than the pause before a
    // value: each command reaches the module whole, in order.
    void overlapping_commands_never_mix() {
        SimModule sim;
        HubRig rig;
        QVERIFY(rig.link_up(sim));
        rig.hub->send_cmd(QStringLiteral("log "), QStringLiteral("0"));
        settle(40);
        rig.hub->send_cmd(QStringLiteral("cw "), QStringLiteral("60500 0 5"));
        rig.hub->send_cmd(QStringLiteral("param\r"), QString());
        const QByteArray wire = "log 0\rcw 60500 0 5\rparam\r";
        QVERIFY(sim.wait_for_bytes(int(wire.size()), 5000));
        settle(50);
        QCOMPARE(sim.received(), wire);
        const auto b = bytes_with_times(sim.arrivals());
        QVERIFY2(b[4].second - b[3].second >= 95, qPrintable(QString::number(b[4].second - b[3].second)));
        QVERIFY2(b[9].second - b[8].second >= 95, qPrintable(QString::number(b[9].second - b[8].second)));
    }
};

QTEST_MAIN(TestHubPresets)
#include "test_hub_presets.moc"
