// The main window's FFT file analyzer button: enabled without a module,
// opens one window kept for the whole run, with no link to the module.
#include "analyzers/spectraLab.h"
#include "tests/mainwindow/hub_rig.h"

#include <QLineEdit>

class TestSpectraLabHub : public QObject {
    Q_OBJECT
private slots:
    void button_opens_one_window() {
        hubtest::HubRig rig;
        QVERIFY(!rig.hub->connected);
        QVERIFY(rig.hub->btn_spectraLab->isEnabled()); // files only: no module needed
        QVERIFY(!rig.hub->btn_binTally->isEnabled());

        rig.hub->btn_spectraLab->click();
        QVERIFY(rig.core()->has_dialog(QStringLiteral("SpectraLab")));
        auto* lab = rig.core()->get_dialog_as<SpectraLab>(QStringLiteral("SpectraLab"));
        QVERIFY(lab);
        QVERIFY(rig.core()->is_dialog_visible(QStringLiteral("SpectraLab")));
        // Nothing to connect: the window declares neither signal.
        QCOMPARE(SpectraLab::staticMetaObject.indexOfSignal("sig_send_cmd(QString,QString)"), -1);
        QCOMPARE(SpectraLab::staticMetaObject.indexOfSignal("sig_send_reset()"), -1);

        // Closing hides it; the next press shows the same window as it was left.
        lab->lineE_path->setText(QStringLiteral("kept.dat"));
        lab->current_frame_idx = 7;
        QVERIFY(lab->ui->close());
        QVERIFY(!rig.core()->is_dialog_visible(QStringLiteral("SpectraLab")));
        rig.hub->btn_spectraLab->click();
        QCOMPARE(rig.core()->get_dialog_as<SpectraLab>(QStringLiteral("SpectraLab")), lab);
        QVERIFY(rig.core()->is_dialog_visible(QStringLiteral("SpectraLab")));
        QCOMPARE(lab->lineE_path->text(), QStringLiteral("kept.dat"));
        QCOMPARE(lab->current_frame_idx, 7);
    }
};

QTEST_MAIN(TestSpectraLabHub)
#include "test_spectralab_hub.moc"
