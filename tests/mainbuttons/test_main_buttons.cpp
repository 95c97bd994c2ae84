// Every window button and preset of the main window, against the simulated
// module: what reaches the module and which window opens, so that no button
// is left doing nothing and none opens the wrong window or sends by itself.
#include "tests/mainwindow/hub_rig.h"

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
};

QTEST_MAIN(TestMainButtons)
#include "test_main_buttons.moc"
