// Every window button and preset of the main window, against the simulated
// module: what reaches the module and which window opens, so that no button
// is left doing nothing and none opens the wrong window or sends by itself.
#include "tests/mainwindow/hub_rig.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>

using hubtest::HubRig;
using testsupport::SimModule;

namespace {

// Every window the main window can open, by its key.
const QStringList kWindows{"PowerWalker", "ChatterDial", "StirLamp",   "PlaneFix",  "RangeBearing", "RangeBearingAudit",
                           "BinTally",    "ToneBurst",   "ListenPass", "WaveBench", "Sieve",        "SpectraLab",
                           "KnobBoard",   "FlashLoader"};

} // namespace

class TestMainButtons : public QObject {
    Q_OBJECT

private slots:
    void each_button_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("window"); // empty: opens none
        QTest::addColumn<QByteArray>("wire");
        // The thirteen window buttons open their window and send nothing.
        const QList<QPair<const char*, const char*>> windows{{"btn_powerWalker", "PowerWalker"},
                                                             {"btn_chatterDial", "ChatterDial"},
                                                             {"btn_stirLamp", "StirLamp"},
                                                             {"btn_planeFix", "PlaneFix"},
                                                             {"btn_rangeBearing", "RangeBearing"},
                                                             {"btn_rangeBearingAudit", "RangeBearingAudit"},
                                                             {"btn_binTally", "BinTally"},
                                                             {"btn_toneBurst", "ToneBurst"},
                                                             {"btn_listenPass", "ListenPass"},
                                                             {"btn_waveBench", "WaveBench"},
                                                             {"btn_sieve", "Sieve"},
                                                             {"btn_spectraLab", "SpectraLab"},
                                                             {"btn_knobBoard", "KnobBoard"}};
        for (const auto& [b, w] : windows)
            QTest::newRow(b) << QString::fromLatin1(b) << QString::fromLatin1(w) << QByteArray();
        // The five presets reset the module, open their window and send their entry.
        QTest::newRow("btn_location2D_det") << "btn_location2D_det"
                                            << "PlaneFix"
                                            << QByteArray("\x1a"
                                                          "det loc2d\r");
        QTest::newRow("btn_location3D_det") << "btn_location3D_det"
                                            << "PlaneFix"
                                            << QByteArray("\x1a"
                                                          "det loc3d\r");
        QTest::newRow("btn_motionDet") << "btn_motionDet"
                                       << "StirLamp"
                                       << QByteArray("\x1a"
                                                     "det motion\r");
        QTest::newRow("btn_userCmd") << "btn_userCmd"
                                     << ""
                                     << QByteArray("\x1a"
                                                   "ver\r");
        QTest::newRow("btn_flashLoader") << "btn_flashLoader"
                                         << "FlashLoader"
                                         << QByteArray("\x1a"
                                                       "fwupd\r");
    }
    void each_button() {
        QFETCH(QString, button);
        QFETCH(QString, window);
        QFETCH(QByteArray, wire);
        SimModule sim;
        HubRig rig;
        QVERIFY(rig.link_up(sim));
        auto* btn = rig.hub->ui->findChild<QPushButton*>(button);
        QVERIFY(btn);
        QVERIFY(btn->isEnabled());
        btn->click();
        for (const QString& key : kWindows) {
            QCOMPARE(rig.core()->has_dialog(key), key == window);
            if (key == window)
                QVERIFY2(rig.core()->is_dialog_visible(key), qPrintable(key));
        }
        // A preset's command goes out 1000 ms after its reset; wait past that
        // for every button, so a window that sends on its own is seen too.
        if (!wire.isEmpty())
            QVERIFY(sim.wait_for_bytes(int(wire.size()), 5000));
        hubtest::settle(1300);
        QCOMPARE(sim.received(), wire);
    }

    // Which of a window's requests reach the module: the command windows
    // send both commands and resets, the views only resets, the analyzers
    // and the firmware window have no requests. A second press must not
    // double a connection.
    void window_requests_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("cmd");
        QTest::addColumn<bool>("reset");
        const struct {
            const char* button;
            const char* window;
            bool cmd, reset;
        } rows[]{{"btn_powerWalker", "PowerWalker", true, true},
                 {"btn_chatterDial", "ChatterDial", true, true},
                 {"btn_stirLamp", "StirLamp", false, true},
                 {"btn_planeFix", "PlaneFix", false, true},
                 {"btn_rangeBearing", "RangeBearing", false, true},
                 {"btn_rangeBearingAudit", "RangeBearingAudit", false, true},
                 {"btn_binTally", "BinTally", false, true},
                 {"btn_toneBurst", "ToneBurst", true, true},
                 {"btn_listenPass", "ListenPass", true, true},
                 {"btn_waveBench", "WaveBench", true, true},
                 {"btn_sieve", "Sieve", false, false},
                 {"btn_spectraLab", "SpectraLab", false, false},
                 {"btn_knobBoard", "KnobBoard", true, true},
                 {"btn_flashLoader", "FlashLoader", false, false}};
        for (const auto& r : rows)
            QTest::newRow(r.button) << QString::fromLatin1(r.button) << QString::fromLatin1(r.window) << r.cmd
                                    << r.reset;
    }
    void window_requests() {
        QFETCH(QString, button);
        QFETCH(QString, window);
        QFETCH(bool, cmd);
        QFETCH(bool, reset);
        SimModule sim;
        HubRig rig;
        QVERIFY(rig.link_up(sim));
        auto* btn = rig.hub->ui->findChild<QPushButton*>(button);
        QVERIFY(btn);
        btn->click();
        btn->click();
        QByteArray expected;
        if (button == QLatin1String("btn_flashLoader")) {
            // Each press of the preset sends its own reset and command first.
            expected = QByteArray("\x1a\x1a"
                                  "fwupd\r"
                                  "fwupd\r");
            QVERIFY(sim.wait_for_bytes(int(expected.size()), 5000));
        }
        QObject* win = rig.core()->get_dialog(window);
        QVERIFY(win);
        const QMetaObject* mo = win->metaObject();
        QCOMPARE(mo->indexOfSignal("sig_send_cmd(QString,QString)") >= 0, cmd);
        QCOMPARE(mo->indexOfSignal("sig_send_reset()") >= 0, reset);
        if (reset) {
            QVERIFY(QMetaObject::invokeMethod(win, "sig_send_reset"));
            expected += '\x1a';
        }
        if (cmd) {
            QVERIFY(QMetaObject::invokeMethod(win, "sig_send_cmd", Q_ARG(QString, QStringLiteral("zz")),
                                              Q_ARG(QString, QString())));
            expected += "zz";
        }
        if (!expected.isEmpty())
            QVERIFY(sim.wait_for_bytes(int(expected.size()), 3000));
        hubtest::settle(300);
        QCOMPARE(sim.received(), expected);
    }

    // Every tool window opens as a window of its own with a title and a close
    // button (the org/asmt view may also be resized), and a close only hides
    // it: the next press shows the same form again.
    void window_frames_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("window");
        for (const QString& key : kWindows)
            QTest::newRow(qPrintable(key)) << QStringLiteral("btn_") + key.at(0).toLower() + key.mid(1) << key;
    }
    void window_frames() {
        QFETCH(QString, button);
        QFETCH(QString, window);
        SimModule sim;
        HubRig rig;
        QVERIFY(rig.link_up(sim));
        auto* btn = rig.hub->ui->findChild<QPushButton*>(button);
        QVERIFY(btn);
        btn->click();
        QVERIFY(rig.core()->is_dialog_visible(window));
        QWidget* form = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != rig.hub->ui && w->isVisible() && !w->inherits("QMenu"))
                form = w;
        QVERIFY(form);
        QVERIFY(!form->windowTitle().isEmpty());
        Qt::WindowFlags want = Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
        if (window == QLatin1String("RangeBearingAudit"))
            want |= Qt::WindowMinMaxButtonsHint;
        // Qt adds the system menu that carries the close button by itself.
        QCOMPARE(form->windowFlags() & ~Qt::WindowSystemMenuHint, want);
        QVERIFY(!form->testAttribute(Qt::WA_DeleteOnClose));
        QPointer<QWidget> alive(form);
        form->close();
        QVERIFY(alive);
        QVERIFY(!form->isVisible());
        QVERIFY(!rig.core()->is_dialog_visible(window));
        btn->click();
        QVERIFY(alive);
        QVERIFY(form->isVisible());
        QVERIFY(rig.core()->is_dialog_visible(window));
    }

    // Which controls the operator can use with the link down and up: the link
    // controls follow the link, the feature controls need it, and the two
    // analyzers and the RF test view (which replays recordings) never do.
    void controls_follow_the_link_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("down");
        QTest::addColumn<bool>("up");
        for (const char* c : {"btn_scan", "comb_comPort", "comb_baudRate", "btn_sieve", "btn_spectraLab",
                              "btn_waveBench"})
            QTest::newRow(c) << QString::fromLatin1(c) << true << true;
        QTest::newRow("btn_connect") << "btn_connect" << true << false;
        QTest::newRow("btn_disconnect") << "btn_disconnect" << false << true;
        for (const char* c : {"btn_mcuReset", "btn_powerWalker", "btn_location2D_det", "btn_location3D_det",
                              "btn_motionDet", "btn_chatterDial", "btn_userCmd", "btn_stirLamp", "btn_planeFix",
                              "btn_rangeBearing", "btn_rangeBearingAudit", "btn_binTally", "btn_toneBurst",
                              "btn_listenPass", "btn_knobBoard", "btn_flashLoader", "chk_locationLog", "chk_parse3D"})
            QTest::newRow(c) << QString::fromLatin1(c) << false << true;
    }
    void controls_follow_the_link() {
        QFETCH(QString, control);
        QFETCH(bool, down);
        QFETCH(bool, up);
        SimModule sim;
        HubRig rig;
        auto* w = rig.hub->ui->findChild<QWidget*>(control);
        QVERIFY(w);
        QCOMPARE(w->isEnabled(), down);
        QVERIFY(rig.link_up(sim));
        QCOMPARE(w->isEnabled(), up);
        rig.hub->btn_disconnect->click();
        QCOMPARE(w->isEnabled(), down);
        // A link that drops by itself shows the same as a disconnect.
        QVERIFY(rig.link_up(sim));
        QCOMPARE(w->isEnabled(), up);
        sim.close_port();
        QVERIFY(hubtest::wait_for([&] { return !rig.hub->connected; }));
        QCOMPARE(w->isEnabled(), down);
    }

    // Closing the main window closes every tool window that was opened: each
    // view asks for its reset, the firmware window takes the module out of
    // update mode, the dialogs and analyzers only hide; every byte reaches
    // the module before the port closes, and every window stays alive.
    void closing_the_main_window_closes_every_window_data() {
        QTest::addColumn<bool>("destroy"); // the window object goes, not only closes
        QTest::newRow("closed") << false;
        QTest::newRow("destroyed") << true;
    }
    void closing_the_main_window_closes_every_window() {
        QFETCH(bool, destroy);
        SimModule sim;
        HubRig rig;
        QVERIFY(rig.link_up(sim));
        QByteArray expected;
        for (const QString& key : kWindows) {
            if (key == QLatin1String("FlashLoader"))
                continue;
            auto* btn = rig.hub->ui->findChild<QPushButton*>(QStringLiteral("btn_") + key.at(0).toLower() +
                                                              key.mid(1));
            QVERIFY2(btn, qPrintable(key));
            btn->click();
        }
        rig.hub->btn_flashLoader->click();
        const QByteArray preset("\x1a"
                                "fwupd\r");
        QVERIFY(sim.wait_for_bytes(int(preset.size()), 5000));
        QCOMPARE(sim.received(), preset);
        QList<QPointer<QObject>> windows;
        for (const QString& key : kWindows) {
            QVERIFY2(rig.core()->is_dialog_visible(key), qPrintable(key));
            windows << QPointer<QObject>(rig.core()->get_dialog(key));
        }
        const QStringList views{"StirLamp", "PlaneFix", "RangeBearing", "RangeBearingAudit", "BinTally", "WaveBench"};

        if (destroy)
            delete rig.hub->ui.data();
        else
            QVERIFY(rig.hub->ui->close());
        for (const QString& key : kWindows) {
            QVERIFY2(rig.core()->has_dialog(key), qPrintable(key));
            QVERIFY2(!rig.core()->is_dialog_visible(key), qPrintable(key));
        }
        for (const auto& w : windows)
            QVERIFY(w);
        QVERIFY(!rig.hub->connected);
        // Written before the port closed; the module may still be reading them.
        sim.wait_for_bytes(int(preset.size() + views.size() + 1));
        const QByteArray closing = sim.received().mid(preset.size());
        QCOMPARE(closing.count('\x1a'), qsizetype(views.size()));
        QCOMPARE(closing.count('\x11'), qsizetype(1));
        QCOMPARE(closing.size(), qsizetype(views.size() + 1));
    }
};

QTEST_MAIN(TestMainButtons)
#include "test_main_buttons.moc"
