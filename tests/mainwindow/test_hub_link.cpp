// The main window's start-up, its form errors, and the serial link as the
// operator drives it: connect, disconnect, a bad baud rate, late reports of
// a link already let go of, a module that vanishes, and the shutdown.
#include "hub_rig.h"
#include "libs/zazarude/serialWorker.h"
#include "views/planeFix.h"
#include "views/rangeBearing.h"
#include "views/rangeBearingAudit.h"

#include <QCheckBox>
#include <QTemporaryDir>
#include <QtCharts/QScatterSeries>

using hubtest::HubRig;
using hubtest::settle;
using hubtest::wait_for;
using testsupport::SimModule;

namespace {

// Sets HALVIX_UI_DIR for one scope.
class UiDirOverride {
public:
    explicit UiDirOverride(const QString& dir) : old_(qgetenv("HALVIX_UI_DIR")) {
        qputenv("HALVIX_UI_DIR", dir.toLocal8Bit());
    }
    ~UiDirOverride() { qputenv("HALVIX_UI_DIR", old_); }

private:
    QByteArray old_;
};

QByteArray form_with_root(const char* cls) {
    return QByteArray(R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0"><class>X</class><widget class=")") +
           cls + R"(" name="X"><widget class="QPushButton" name="btn_scan"/></widget></ui>)";
}

// Counts the times a widget turns enabled.
class EnableWatch : public QObject {
public:
    explicit EnableWatch(QWidget* w) : w_(w) { w->installEventFilter(this); }
    int turned_on = 0;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == w_ && e->type() == QEvent::EnabledChange && w_->isEnabled())
            ++turned_on;
        return false;
    }

private:
    QWidget* w_;
};

int index_of(const QStringList& texts, const QString& t, int from = 0) {
    for (int i = from; i < texts.size(); ++i)
        if (texts[i] == t)
            return i;
    return -1;
}

} // namespace

class TestHubLink : public QObject {
    Q_OBJECT

private slots:
    void starts_ready_with_no_link_and_no_recording() {
        HubRig rig;
        QCOMPARE(rig.statuses().last(), QStringLiteral("Ready"));
        QCOMPARE(rig.status_line(), QStringLiteral("Ready"));
        QVERIFY(!rig.hub->btn_disconnect->isEnabled());
        QVERIFY(rig.hub->btn_connect->isEnabled());
        QVERIFY(!rig.hub->btn_location2D_det->isEnabled());
        QVERIFY(!rig.hub->chk_locationLog->isEnabled());
        QVERIFY(rig.hub->btn_sieve->isEnabled());
        QVERIFY(!rig.hub->connected);
        QVERIFY(!rig.hub->thread);
        QVERIFY(!rig.hub->worker());
        QVERIFY(!rig.hub->loc_logger->is_enabled());
        QVERIFY(!QDir(rig.cwd.path() + "/logs_LOC").exists());

        // The port list holds what the system lists, in its order.
        const QStringList ports = zazarude::serialWorker::list_ports();
        QStringList shown;
        for (int i = 0; i < rig.hub->comb_comPort->count(); ++i)
            shown << rig.hub->comb_comPort->itemText(i);
        QCOMPARE(shown, ports);
        if (ports.isEmpty())
            QCOMPARE(rig.statuses(), (QStringList{"No COM ports found", "Ready"}));
    }

    void form_errors_data() {
        QTest::addColumn<QByteArray>("content"); // empty: no form file at all
        QTest::addColumn<bool>("missing");
        QTest::newRow("missing form") << QByteArray() << true;
        QTest::newRow("dialog root") << form_with_root("QDialog") << false;
        QTest::newRow("plain widget root") << form_with_root("QWidget") << false;
        QTest::newRow("not a form") << QByteArray("this is no form") << false;
    }
    void form_errors() {
        QFETCH(QByteArray, content);
        QFETCH(bool, missing);
        QTemporaryDir uidir;
        const QString path = QDir(uidir.path()).filePath(QStringLiteral("consoleHub.ui"));
        if (!missing) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        UiDirOverride env(uidir.path());
        testsupport::TempCwd cwd;
        QString error;
        try {
            ConsoleHub hub;
            QFAIL("the main window was built from a bad form");
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        if (missing) {
            QFile probe(path);
            QVERIFY(!probe.open(QIODevice::ReadOnly));
            QCOMPARE(error, QStringLiteral("Open UI failed: %1 (%2)").arg(probe.errorString(), path));
        } else {
            QCOMPARE(error, QStringLiteral("Failed to load UI, or UI is not a QMainWindow: ") + path);
        }
    }

    void connect_and_disconnect() {
        SimModule sim;
        HubRig rig;
        QVERIFY(rig.link_up(sim));
        const QStringList st = rig.statuses();
        QVERIFY2(st.contains(QStringLiteral("Connecting.. %1 @ 115200").arg(sim.port())), qPrintable(st.join('|')));
        QVERIFY(!rig.hub->btn_connect->isEnabled());
        QVERIFY(rig.hub->btn_disconnect->isEnabled());
        QVERIFY(rig.hub->btn_location2D_det->isEnabled());

        // A connect while the link is up does nothing at all.
        rig.hub->connect_serial();
        QCOMPARE(rig.logs.count(QStringLiteral("connect_serial()"), QStringLiteral("debug")), 1);

        rig.hub->btn_mcuReset->click();
        QVERIFY(sim.wait_for_bytes(1));
        QCOMPARE(rig.status_line(), QStringLiteral("Sent Ctrl+Z"));

        rig.hub->btn_disconnect->click();
        QCOMPARE(rig.status_line(), QStringLiteral("Disconnected"));
        QVERIFY(!rig.hub->connected);
        QVERIFY(!rig.hub->thread);
        QVERIFY(!rig.hub->worker());
        QVERIFY(rig.hub->btn_connect->isEnabled());
        QVERIFY(!rig.hub->btn_disconnect->isEnabled());
        QVERIFY(!rig.hub->btn_location2D_det->isEnabled());
        settle(100);
        QCOMPARE(rig.status_line(), QStringLiteral("Disconnected"));
        QCOMPARE(sim.received(), QByteArray("\x1a"));
    }

    void bad_baud_rate_data() {
        QTest::addColumn<QString>("baud");
        QTest::newRow("letters") << "fast";
        QTest::newRow("empty") << "";
        QTest::newRow("fraction") << "115200.5";
        QTest::newRow("beyond 64 bits") << "99999999999999999999";
        QTest::newRow("beyond the port's range") << "2147483648";
    }
    void bad_baud_rate() {
        QFETCH(QString, baud);
        SimModule sim;
        HubRig rig;
        rig.choose(sim.port(), baud);
        rig.logs.clear();
        rig.hub->btn_connect->click();
        settle(50);
        QVERIFY(rig.logs.contains(QStringLiteral("connect_serial()"), QStringLiteral("debug")));
        for (const QString& s : rig.statuses())
            QVERIFY2(!s.startsWith(QStringLiteral("Connecting.. ")), qPrintable(s));
        QVERIFY(!rig.hub->thread);
        QVERIFY(!rig.hub->worker());
        QVERIFY(!rig.hub->connected);
        QVERIFY(rig.hub->btn_connect->isEnabled());
    }

    // A rate that reads as a number goes to the worker, whose report says
    // why the port did not open.
    void rate_the_port_refuses_data() {
        QTest::addColumn<QString>("baud");
        QTest::newRow("zero") << "0";
        QTest::newRow("negative") << "-9600";
    }
    void rate_the_port_refuses() {
        QFETCH(QString, baud);
        SimModule sim;
        HubRig rig;
        rig.choose(sim.port(), baud);
        rig.hub->btn_connect->click();
        QVERIFY(wait_for([&] { return !rig.status_line().startsWith(QStringLiteral("Connecting.. ")); }));
        QVERIFY2(rig.statuses().contains(QStringLiteral("Connecting.. %1 @ %2").arg(sim.port(), baud)),
                 qPrintable(rig.statuses().join('|')));
        QVERIFY2(rig.status_line().contains(sim.port()) && rig.status_line().contains(baud),
                 qPrintable(rig.status_line()));
        QVERIFY(!rig.hub->connected);
        QVERIFY(rig.hub->btn_connect->isEnabled());
        QVERIFY(rig.hub->thread); // held until the next connect or disconnect
    }

    // The worker reports the link up, but the operator disconnected before
    // that report was served: the report must not bring the link back.
    void late_report_after_disconnect_is_ignored() {
        SimModule sim;
        HubRig rig;
        rig.choose(sim.port());
        rig.hub->connect_serial();
        QThread::msleep(300); // the worker opens the port; its reports wait in the queue
        rig.hub->disconnect_serial(true);
        settle(200);
        QVERIFY(!rig.hub->connected);
        QVERIFY(rig.hub->btn_connect->isEnabled());
        QVERIFY(!rig.hub->btn_disconnect->isEnabled());
        QVERIFY(!rig.hub->btn_mcuReset->isEnabled());
        QCOMPARE(rig.status_line(), QStringLiteral("Disconnected"));
    }

    // A connect while the last one is still starting: that link's reports,
    // still waiting in the queue, belong to no one any more, even when its
    // successor happens to be built at the same address. Its late "up" never
    // shows the new link up, not even for a moment.
    void reconnect_while_starting_ignores_the_first_link() {
        SimModule sim;
        HubRig rig;
        const QString bad = rig.cwd.path() + QStringLiteral("/no-such-tty");
        const QString opened = QStringLiteral("opened %1 @ 115200").arg(sim.port());
        EnableWatch disconnect_button(rig.hub->btn_disconnect);
        for (int round = 0; round < 5; ++round) {
            rig.choose(sim.port());
            rig.hub->connect_serial();
            // The worker opens the port; waiting without serving events
            // leaves its reports in the queue.
            QDeadlineTimer dl(testsupport::scaled_ms(5000));
            while (!rig.logs.contains(opened, QStringLiteral("debug")) && !dl.hasExpired())
                QThread::msleep(1);
            QVERIFY(rig.logs.contains(opened, QStringLiteral("debug")));
            rig.choose(bad);
            rig.logs.clear();
            rig.hub->connect_serial();
            QVERIFY(wait_for([&] { return !rig.status_line().startsWith(QStringLiteral("Connecting.. ")); }));
            settle(20);
            QVERIFY2(rig.status_line().contains(bad), qPrintable(rig.status_line()));
            const QStringList st = rig.statuses();
            QVERIFY2(st.filter(sim.port()).isEmpty(), qPrintable(QString("round %1: %2").arg(round).arg(st.join('|'))));
            QCOMPARE(disconnect_button.turned_on, 0);
            QVERIFY(!rig.hub->connected);
            QVERIFY(rig.hub->btn_connect->isEnabled());
            QVERIFY(!rig.hub->btn_mcuReset->isEnabled());
            rig.hub->disconnect_serial(false);
        }
    }

    // A port that does not open leaves the link down with its thread held;
    // the next connect takes that one down first, then starts afresh.
    void connect_after_a_failed_port_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain name") << QStringLiteral("no-such-tty");
        QTest::newRow("markers in the name") << QStringLiteral("tty%1%2");
    }
    void connect_after_a_failed_port() {
        QFETCH(QString, name);
        SimModule sim;
        HubRig rig;
        const QString bad = rig.cwd.path() + QLatin1Char('/') + name;
        rig.choose(bad);
        rig.hub->btn_connect->click();
        QVERIFY(wait_for([&] { return !rig.status_line().startsWith(QStringLiteral("Connecting.. ")); }));
        QVERIFY2(rig.statuses().contains(QStringLiteral("Connecting.. ") + bad + QStringLiteral(" @ 115200")),
                 qPrintable(rig.statuses().join('|')));
        QVERIFY2(rig.status_line().startsWith(QStringLiteral("Cannot open ") + bad + QStringLiteral(": ")),
                 qPrintable(rig.status_line()));
        QVERIFY(!rig.hub->connected);
        QVERIFY(rig.hub->btn_connect->isEnabled());

        rig.logs.clear();
        QVERIFY(rig.link_up(sim));
        QStringList debug;
        for (const auto& l : rig.logs.lines())
            if (l.logger == QLatin1String("ConsoleHub") || l.logger == QLatin1String("AppCore"))
                debug << l.text;
        const int c = index_of(debug, QStringLiteral("connect_serial()"));
        const int d = index_of(debug, QStringLiteral("disconnect_serial()"), c);
        const int s = index_of(debug, QStringLiteral("Connecting.. %1 @ 115200").arg(sim.port()), d);
        QVERIFY2(c >= 0 && d > c && s > d, qPrintable(debug.join('|')));
        rig.hub->btn_mcuReset->click();
        QVERIFY(sim.wait_for_bytes(1));
        QCOMPARE(sim.received(), QByteArray("\x1a"));
    }

    // The module goes away while it streams: the tool goes on, shows the link
    // down, and connects again to a module that comes back.
    void module_vanishes_mid_stream() {
        auto sim = std::make_unique<SimModule>(QStringList{"--rate", "500"});
        HubRig rig;
        QVERIFY(rig.link_up(*sim));
        rig.hub->btn_planeFix->click();
        rig.core()->send_bytes("det loc2d\r");
        QVERIFY(wait_for([&] { return rig.received_lines().size() >= 50; }));
        sim->close_port();
        QVERIFY(wait_for([&] { return rig.hub->btn_connect->isEnabled(); }));
        QVERIFY(!rig.hub->connected);
        QVERIFY(!rig.hub->btn_disconnect->isEnabled());
        QVERIFY(rig.hub->ui->isVisible());
        const auto* view = rig.core()->get_dialog_as<PlaneFix>(QStringLiteral("PlaneFix"));
        QVERIFY(view && view->ui->isVisible());

        sim = std::make_unique<SimModule>();
        QVERIFY(rig.link_up(*sim));
        rig.hub->btn_mcuReset->click();
        QVERIFY(sim->wait_for_bytes(1));
        QCOMPARE(sim->received(), QByteArray("\x1a"));
    }

    void closing_the_main_window_data() {
        QTest::addColumn<bool>("with_link");
        QTest::newRow("link up, three views") << true;
        QTest::newRow("no link, no tool window") << false;
    }
    void closing_the_main_window() {
        QFETCH(bool, with_link);
        SimModule sim;
        HubRig rig;
        QList<QWidget*> forms;
        if (with_link) {
            QVERIFY(rig.link_up(sim));
            rig.hub->btn_planeFix->click();
            rig.hub->btn_rangeBearing->click();
            rig.hub->btn_rangeBearingAudit->click();
            forms << rig.core()->get_dialog_as<PlaneFix>("PlaneFix")->ui
                  << rig.core()->get_dialog_as<RangeBearing>("RangeBearing")->ui
                  << rig.core()->get_dialog_as<RangeBearingAudit>("RangeBearingAudit")->ui;
            for (QWidget* f : forms)
                QVERIFY(f->isVisible());
        }
        rig.logs.clear();
        QVERIFY(rig.hub->ui->close());
        QVERIFY(!rig.hub->ui->isVisible());
        for (QWidget* f : forms)
            QVERIFY(!f->isVisible());
        QVERIFY(rig.logs.contains(QStringLiteral("disconnect_serial()")));
        QVERIFY(!rig.hub->connected);
        QVERIFY(!rig.hub->thread);
        QVERIFY(!rig.statuses().contains(QStringLiteral("Disconnected")));
        if (with_link) {
            // Each view asked for a reset as it closed; the bytes reached the
            // module before the port was closed.
            QVERIFY(sim.wait_for_bytes(3, 2000));
            QCOMPARE(sim.received(), QByteArray("\x1a\x1a\x1a"));
        }
    }

    // The main window object itself goes away (its widgets with it) while a
    // link is up and lines arrive: the tool windows close, the link goes
    // down, and nothing touches the widgets that are gone.
    void main_window_destroyed_while_linked() {
        SimModule sim(QStringList{"--rate", "500"});
        HubRig rig;
        QVERIFY(rig.link_up(sim));
        rig.hub->btn_planeFix->click();
        rig.core()->send_bytes("det loc2d\r");
        QVERIFY(wait_for([&] { return rig.received_lines().size() >= 20; }));
        QWidget* plane = rig.core()->get_dialog_as<PlaneFix>("PlaneFix")->ui;
        delete rig.hub->ui;
        QVERIFY(!plane->isVisible());
        QVERIFY(!rig.hub->connected);
        QVERIFY(!rig.hub->thread);
        settle(100);
        rig.hub->on_line(QStringLiteral("[LOC2D] ap0 org fn=1 raw=0 clst=0"));
        rig.hub.reset();
    }
};

QTEST_MAIN(TestHubLink)
#include "test_hub_link.moc"
