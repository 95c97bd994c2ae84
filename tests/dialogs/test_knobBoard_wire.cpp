// The parameter set dialog in the whole tool: opened by the main window's
// button, Init and Set pressed, and read back as the bytes and times that
// reach the simulated module.
#include "../mainwindow/hub_rig.h"
#include "dialog_rig.h"

#include <QPushButton>

using dialogtest::bytes_of;
using dialogtest::check_one_press;
using dialogtest::times;
using dialogtest::wire;
using dialogtest::WireByte;
using hubtest::HubRig;
using hubtest::settle;
using testsupport::SimModule;

namespace {

KnobBoard* open_knobBoard(HubRig& rig) {
    rig.hub->btn_knobBoard->click();
    return rig.core()->get_dialog_as<KnobBoard>(QStringLiteral("KnobBoard"));
}

QByteArray sample_rows() {
    QFile f(QStringLiteral(HALVIX_SOURCE_DIR "/knobBoard.txt"));
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("sample knobBoard.txt not found");
    return f.readAll();
}

// Index of the first byte of the n-th carriage-return-ended row from `from` on.
qsizetype row_start(const QList<WireByte>& w, qsizetype from, int n) {
    qsizetype i = from;
    for (int k = 0; k < n; ++k) {
        while (i < w.size() && w[i].b != '\r')
            ++i;
        ++i;
    }
    return i;
}

} // namespace

class TestKnobBoardWire : public QObject {
    Q_OBJECT

private slots:
    // Init: the reset at the press and the configured command 500 ms later,
    // no value; twice gives two resets and two commands.
    void init_twice() {
        SimModule sim;
        HubRig rig;
        QVERIFY(rig.link_up(sim));
        KnobBoard* d = open_knobBoard(rig);
        QVERIFY(d && d->ui->isVisible());
        d->btn_init->click();
        QVERIFY(sim.wait_for_bytes(7, 5000));
        settle(150);
        check_one_press(wire(sim), "param\r", {});
        d->btn_init->click();
        settle(100);
        d->btn_init->click();
        QVERIFY(sim.wait_for_bytes(7 + 14, 5000));
        settle(150);
        const auto w = wire(sim).mid(7);
        QCOMPARE(bytes_of(w), QByteArray("\x1a\x1a"
                                         "param\rparam\r"));
        const double first = w[2].t_ms - w[0].t_ms, second = w[8].t_ms - w[1].t_ms;
        QVERIFY2(first >= 400 && first < 900, qPrintable(times(w)));
        QVERIFY2(second >= 400 && second < 900, qPrintable(times(w)));
        QCOMPARE(sim.commands(), (QStringList{"param", "param", "param"}));
    }

    // Set after Init: what reaches the module for each file, each row ended
    // by a carriage return, never a reset byte.
    void set_on_the_wire_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("then"); // "", "save" (100 ms after Set) or "close" (20 ms after Set)
        QTest::addColumn<QByteArray>("want");
        const QByteArray longValue(60, 'x');
        // The sample beside the configuration: a comment, a one-field row, two rows.
        QTest::newRow("the sample file") << sample_rows() << "" << QByteArray("rangeMax 6000\rfovDeg -60 60\r");
        QTest::newRow("row longer than 50 characters")
            << QByteArray("long " + longValue + "\nk v\n") << "" << QByteArray("long " + longValue + "\rk v\r");
        QTest::newRow("save while rows are pending")
            << QByteArray("a 1\nb 2\nc 3\n") << "save" << QByteArray("a 1\rsave\rb 2\rc 3\r");
        QTest::newRow("closed while rows are pending")
            << QByteArray("a 1\nb 2\nc 3\n") << "close" << QByteArray("a 1\rb 2\rc 3\r");
        QTest::newRow("byte order mark, comment first")
            << QByteArray("\xEF\xBB\xBF#gain 3\nk v\n") << "" << QByteArray("k v\r");
        QTest::newRow("reset byte in a row") << QByteArray("bad a\x1a"
                                                           "b\nk v\n")
                                             << "" << QByteArray("k v\r");
    }
    void set_on_the_wire() {
        QFETCH(QByteArray, file);
        QFETCH(QString, then);
        QFETCH(QByteArray, want);
        SimModule sim;
        HubRig rig;
        rig.cwd.write(QStringLiteral("knobBoard.txt"), file);
        QVERIFY(rig.link_up(sim));
        KnobBoard* d = open_knobBoard(rig);
        d->btn_init->click();
        QVERIFY(sim.wait_for_bytes(7, 5000));
        settle(50);
        d->btn_set->click();
        if (then == QLatin1String("save")) {
            settle(100);
            d->btn_save->click();
        } else if (then == QLatin1String("close")) {
            settle(20);
            d->ui->close();
            QVERIFY(!d->ui->isVisible());
        }
        QVERIFY(sim.wait_for_bytes(7 + int(want.size()), 5000));
        settle(300);
        const auto all = wire(sim);
        const auto w = all.mid(7);
        QCOMPARE(bytes_of(w), want);

        // The second row from 250 ms on, after the first row's carriage
        // return (a row longer than 50 characters ends later). The module
        // reads its bytes in batches, so arrival times are coarse.
        const qsizetype second = row_start(w, 0, 1);
        if (then != QLatin1String("save") && second < w.size()) {
            const double gap = w[second].t_ms - w[0].t_ms;
            QVERIFY2(gap >= 150, qPrintable(times(w)));
            QVERIFY2(w[second].t_ms >= w[second - 1].t_ms, qPrintable(times(w)));
            if (second <= 51)
                QVERIFY2(gap < 450, qPrintable(times(w)));
        }
        if (file.contains('\x1a'))
            QVERIFY(rig.logs.contains(
                QStringLiteral("[WARN] knobBoard.txt row skipped (not printable ASCII): ['bad', 'a\\x1ab']"),
                QStringLiteral("warning")));
        if (then == QLatin1String("save"))
            QCOMPARE(d->btn_init->isEnabled(), true);
    }
};

QTEST_MAIN(TestKnobBoardWire)
#include "test_knobBoard_wire.moc"
