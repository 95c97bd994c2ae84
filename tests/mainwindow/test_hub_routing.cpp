// Every line the module sends, through the real link, into the detection
// views and the location log.
#include "hub_rig.h"
#include "views/planeFix.h"
#include "views/rangeBearing.h"
#include "views/rangeBearingAudit.h"

#include <QCheckBox>
#include <QSpinBox>
#include <QtCharts/QScatterSeries>

using hubtest::HubRig;
using hubtest::settle;
using hubtest::wait_for;
using testsupport::SimModule;

namespace {

const QString kOrg1 = QStringLiteral("[LOC2D] ap0 org fn=1 raw=1 (100,900,905.5,3000) clst=1 (110,910,916.6)");
const QString kOrg2 = QStringLiteral("[LOC2D] ap0 org fn=2 raw=1 (-200,800,824.6,2500) clst=1 (-190,810,832)");
const QString kAsmt = QStringLiteral("[LOC2D] ap0 asmt fn=2 raw=1 (50,700,701.8,2000) clst=1 (55,705,707.1)");
const QString kAp1 = QStringLiteral("[LOC2D] ap1 org fn=2 raw=1 (1,2,3,4) clst=0");
const QString kNone = QStringLiteral("[LOC2D] ap0 - fn=3 raw=0 clst=0");
const QString kNoise = QStringLiteral("RESET");
const QString k3D = QStringLiteral("[LOC3D] ap0 org fn=4 raw=1 (30,5,600,601,1500) clst=1 (35,6,620,621)");

// A rig with the link up and the three detection views open, as the
// operator gets there: connect, then the views' own buttons.
struct Routed {
    SimModule sim;
    HubRig rig;
    PlaneFix* plane = nullptr;
    RangeBearing* range = nullptr;
    RangeBearingAudit* audit = nullptr;

    explicit Routed(const QStringList& sim_args = {}) : sim(sim_args) {}

    // views: the window keys of the views to open; the others never open.
    bool open_views(const QStringList& views = {"PlaneFix", "RangeBearing", "RangeBearingAudit"}) {
        if (!rig.link_up(sim))
            return false;
        if (views.contains("PlaneFix"))
            rig.hub->btn_planeFix->click();
        if (views.contains("RangeBearing"))
            rig.hub->btn_rangeBearing->click();
        if (views.contains("RangeBearingAudit"))
            rig.hub->btn_rangeBearingAudit->click();
        plane = rig.core()->get_dialog_as<PlaneFix>(QStringLiteral("PlaneFix"));
        range = rig.core()->get_dialog_as<RangeBearing>(QStringLiteral("RangeBearing"));
        audit = rig.core()->get_dialog_as<RangeBearingAudit>(QStringLiteral("RangeBearingAudit"));
        return bool(plane) == views.contains("PlaneFix") && bool(range) == views.contains("RangeBearing") &&
               bool(audit) == views.contains("RangeBearingAudit");
    }
    bool say(const QString& line) {
        sim.say(line);
        return rig.wait_routed(line);
    }
    void log_on(bool on) { rig.hub->chk_locationLog->setChecked(on); }
    QStringList log_records() {
        const QStringList files = rig.loc_files();
        if (files.size() != 1)
            throw std::runtime_error("expected one location file, found " + std::to_string(files.size()));
        return hubtest::read_log(rig.cwd.path() + "/logs_LOC/" + files[0]).records;
    }
    qsizetype plane_points() const { return plane->series_raw1->count() + plane->series_clst1->count(); }
};

} // namespace

class TestHubRouting : public QObject {
    Q_OBJECT

private slots:
    // Each accepted line reaches the views in the order PlaneFix,
    // RangeBearing, RangeBearingAudit, and the log holds it as received.
    void accepted_lines_reach_every_view_in_order() {
        Routed r;
        QVERIFY(r.open_views());
        QVERIFY(r.rig.hub->chk_locationLog->isEnabled());
        r.log_on(true);
        // What the later views had got when the first drew its point.
        QList<QPair<qint64, qint64>> seen_by_plane;
        // The view changes a series in one replace per result (or one append).
        const auto drawn = [&] { seen_by_plane.append({r.range->sample(), r.audit->sample()}); };
        QObject::connect(r.plane->series_raw1, &QXYSeries::pointAdded, r.plane, drawn);
        QObject::connect(r.plane->series_raw1, &QXYSeries::pointsReplaced, r.plane, drawn);
        for (const QString& l : {kOrg1, kAsmt, kAp1, kNone, kNoise, kOrg2})
            QVERIFY(r.say(l));
        // PlaneFix and RangeBearing follow "org" (their box unticked); the
        // "org"/"asmt" view takes both.
        QCOMPARE(seen_by_plane, (QList<QPair<qint64, qint64>>{{0, 0}, {1, 2}}));
        QCOMPARE(r.range->sample(), 2);
        QCOMPARE(r.audit->sample(), 3);
        QCOMPARE(r.plane->series_raw1->at(0), QPointF(100, 900));
        QVERIFY(r.plane->series_clst1->points().contains(QPointF(-190, 810)));
        r.log_on(false);
        QCOMPARE(r.log_records(), (QStringList{kOrg1, kAsmt, kOrg2}));
        const auto header = hubtest::read_log(r.rig.cwd.path() + "/logs_LOC/" + r.rig.loc_files()[0]).header;
        QVERIFY(!header.isEmpty());
        QVERIFY(r.rig.loc_files()[0].startsWith(QStringLiteral("LOC_")));
    }

    // A streaming module: the log holds exactly the accepted lines, in the
    // order received, and nothing of the other AP or of frames without result,
    // whichever detection views are open; each open view gets its samples.
    void location_log_of_a_stream_data() {
        QTest::addColumn<QStringList>("views");
        QTest::newRow("all three views") << QStringList{"PlaneFix", "RangeBearing", "RangeBearingAudit"};
        QTest::newRow("only the distance/angle view") << QStringList{"RangeBearing"};
        QTest::newRow("only the org/asmt view") << QStringList{"RangeBearingAudit"};
    }
    void location_log_of_a_stream() {
        QFETCH(QStringList, views);
        Routed r(QStringList{"--rate", "1000"});
        QVERIFY(r.open_views(views));
        r.log_on(true);
        r.rig.core()->send_bytes("det loc2d\r");
        QVERIFY(wait_for([&] { return r.rig.received_lines().size() >= 400; }));
        r.sim.stop_streams();
        settle(200);
        r.log_on(false);
        QStringList accepted;
        for (const QString& l : r.rig.received_lines())
            if (l.startsWith(QStringLiteral("[LOC2D] ap0 org ")) || l.startsWith(QStringLiteral("[LOC2D] ap0 asmt ")))
                accepted << l;
        QVERIFY(accepted.size() >= 150);
        QCOMPARE(r.log_records(), accepted);
        // Frame numbers count up, two accepted lines (org, asmt) a frame.
        qint64 last = -1;
        for (const QString& l : accepted) {
            const qint64 fn = l.section(QStringLiteral("fn="), 1).section(QLatin1Char(' '), 0, 0).toLongLong();
            QVERIFY2(fn >= last, qPrintable(l));
            last = fn;
        }
        // The distance/angle view follows "org" (its box unticked); the
        // "org"/"asmt" view takes both.
        if (r.plane)
            QVERIFY(r.plane_points() > 0);
        if (r.range)
            QCOMPARE(r.range->sample(), accepted.filter(QStringLiteral("[LOC2D] ap0 org ")).size());
        if (r.audit)
            QCOMPARE(r.audit->sample(), accepted.size());
    }

    void closed_view_gets_nothing_while_routing_goes_on() {
        Routed r;
        QVERIFY(r.open_views());
        r.log_on(true);
        QVERIFY(r.say(kOrg1));
        r.plane->ui->close(); // its box is unticked: the module gets a reset
        QVERIFY(r.sim.wait_until([](const QByteArray& b) { return b.endsWith('\x1a'); }));
        const qsizetype before = r.plane_points();
        QVERIFY(r.say(kOrg2));
        QCOMPARE(r.plane_points(), before);
        QCOMPARE(r.range->sample(), 2);
        QCOMPARE(r.audit->sample(), 2);
        // All three closed: still parsed and logged, though no view gets it.
        r.range->ui->close();
        r.audit->ui->close();
        QVERIFY(r.say(kAsmt));
        QCOMPARE(r.range->sample(), 2);
        QCOMPARE(r.audit->sample(), 2);
        r.log_on(false);
        QCOMPARE(r.log_records(), (QStringList{kOrg1, kOrg2, kAsmt}));
        // The two closes' resets travel the other way from the line just
        // routed: nothing orders them before it.
        QVERIFY(r.sim.wait_until([](const QByteArray& b) { return b.count('\x1a') >= 3; }));
        QCOMPARE(r.sim.received().count('\x1a'), 3);
    }

    void closing_a_view_resets_the_module_data() {
        QTest::addColumn<QString>("view");
        QTest::addColumn<bool>("close_reset_ticked");
        for (const char* v : {"PlaneFix", "RangeBearing", "RangeBearingAudit"}) {
            QTest::addRow("%s, box unticked", v) << v << false;
            QTest::addRow("%s, box ticked", v) << v << true;
        }
    }
    void closing_a_view_resets_the_module() {
        QFETCH(QString, view);
        QFETCH(bool, close_reset_ticked);
        Routed r;
        QVERIFY(r.open_views());
        QWidget* form = view == "PlaneFix" ? r.plane->ui : view == "RangeBearing" ? r.range->ui : r.audit->ui;
        auto* box = form->findChild<QCheckBox*>(QStringLiteral("chk_closeReset"));
        QVERIFY(box);
        box->setChecked(close_reset_ticked);
        form->close();
        QVERIFY(!form->isVisible());
        if (close_reset_ticked) {
            settle(300);
            QCOMPARE(r.sim.received(), QByteArray());
        } else {
            QVERIFY(r.sim.wait_for_bytes(1));
            settle(50);
            QCOMPARE(r.sim.received(), QByteArray("\x1a"));
        }
    }

    void nothing_is_parsed_without_a_view() {
        SimModule sim;
        HubRig rig;
        QVERIFY(rig.link_up(sim));
        rig.hub->chk_locationLog->setChecked(true);
        sim.say(kOrg1);
        QVERIFY(rig.wait_routed(kOrg1));
        sim.say(kOrg2);
        QVERIFY(rig.wait_routed(kOrg2));
        rig.hub->chk_locationLog->setChecked(false);
        const QStringList files = rig.loc_files();
        QCOMPARE(files.size(), 1);
        QCOMPARE(hubtest::read_log(rig.cwd.path() + "/logs_LOC/" + files[0]).records, QStringList());
        QCOMPARE(rig.received_lines(), (QStringList{kOrg1, kOrg2}));
    }

    void parser_follows_the_3d_box_data() {
        QTest::addColumn<bool>("three_d");
        QTest::newRow("2-D parser") << false;
        QTest::newRow("3-D parser") << true;
    }
    void parser_follows_the_3d_box() {
        QFETCH(bool, three_d);
        Routed r;
        QVERIFY(r.open_views());
        r.rig.hub->chk_parse3D->setChecked(three_d);
        r.log_on(true);
        QVERIFY(r.say(k3D));
        QVERIFY(r.say(kOrg1));
        r.log_on(false);
        QCOMPARE(r.log_records(), QStringList{three_d ? k3D : kOrg1});
        QCOMPARE(r.range->sample(), 1);
        QCOMPARE(r.audit->sample(), 1);
        // The 3-D line's x and z (its first and third values) reach the plane.
        QCOMPARE(r.plane->series_raw1->count(), 1);
        QCOMPARE(r.plane->series_raw1->at(0), three_d ? QPointF(30, 600) : QPointF(100, 900));
    }

    // A view that fails on a line ends that line's routing there: the views
    // after it miss that line only; the log already has it.
    void failing_view_stops_the_later_views_for_that_line_data() {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QString>("bad_line");
        // A count of clusters without any cluster group.
        QTest::newRow("PlaneFix fails") << "PlaneFix" << "[LOC2D] ap0 org fn=5 raw=1 (10,900,900.1,2000) clst=1";
        // A position too far out for the plane's axes.
        QTest::newRow("PlaneFix, position beyond 64 bits")
            << "PlaneFix" << "[LOC2D] ap0 org fn=5 raw=1 (1e30,900,900.1,2000) clst=0";
        QTest::newRow("RangeBearing fails") << "RangeBearing" << "[LOC2D] ap0 org fn=5 raw=1 (10,900,900.1,2000) clst=1";
    }
    void failing_view_stops_the_later_views_for_that_line() {
        QFETCH(QString, failing);
        QFETCH(QString, bad_line);
        Routed r;
        QVERIFY(r.open_views());
        if (failing == "RangeBearing")
            r.plane->spin_clstNumber->setValue(0); // the plane draws no cluster, so it passes
        r.log_on(true);
        QVERIFY(r.say(kOrg1));
        const qint64 range0 = r.range->sample(), audit0 = r.audit->sample();
        QVERIFY(r.say(bad_line));
        if (failing == "PlaneFix")
            QCOMPARE(r.range->sample(), range0);
        else
            QCOMPARE(r.range->sample(), range0 + 1); // counted before it failed
        QCOMPARE(r.audit->sample(), audit0);
        QVERIFY(r.say(kOrg2));
        QCOMPARE(r.range->sample(), failing == "PlaneFix" ? range0 + 1 : range0 + 2);
        QCOMPARE(r.audit->sample(), audit0 + 1);
        QCOMPARE(r.plane->series_raw1->points().last(), QPointF(-200, 800));
        r.log_on(false);
        QCOMPARE(r.log_records(), (QStringList{kOrg1, bad_line, kOrg2}));
    }
};

QTEST_MAIN(TestHubRouting)
#include "test_hub_routing.moc"
