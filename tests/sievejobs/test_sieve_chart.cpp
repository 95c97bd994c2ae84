// The chart job: the press's checks, the reading of a folder of tables in a
// row window, the step list, and the charts the steps write.
#include "analyzers/sieve_trackSheet_chartPress.h"
#include "libs/zazarude/chart.h"
#include "libs/zazarude/radarSP.h"
#include "libs/zazarude/table.h"
#include "sheet_rig.h"
#include "tests/chart/readonly_dir.h"
#include "tests/support/box_recorder.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>

using sheettest::png;
using sheettest::DrawnCharts;
using sheettest::Rig;

namespace {

// The nine column suffixes. loc_csv makes one column for each AP prefix combined with each suffix,
// giving eighteen columns in all.
const char* const kNine[] = {"_raw_x0",  "_raw_z0", "_clst_x0", "_clst_z0",   "_clst_r0",
                             "_clst_a0", "_raw_r0", "_raw_a0",  "_raw_pow_r0"};

// A location table of `rows` rows; ap1's columns are there but empty unless asked.
QByteArray loc_csv(int rows, bool ap1 = false, const std::vector<double>& raw_r = {}) {
    // Every value column holds 100 + 10·i for row i, so a three-row table reads 100, 110, 120. The
    // frame column holds 0 up to rows−1.
    zazarude::Table t;
    std::vector<double> frame;
    for (int i = 0; i < rows; ++i)
        frame.push_back(i);
    t.set_column("frame", frame);
    for (const QString ap : {"ap0", "ap1"})
        for (const char* e : kNine) {
            std::vector<double> v;
            for (int i = 0; i < rows; ++i)
                v.push_back(ap == "ap1" && !ap1 ? zazarude::Table::missing() : 100.0 + 10 * i);
            // When raw_r is given, it replaces _raw_r0 for both APs, ap1 included, and it must
            // have one value per row.
            if (QLatin1String(e) == QLatin1String("_raw_r0") && !raw_r.empty())
                v = raw_r;
            t.set_column(ap + QLatin1String(e), v);
        }
    return t.to_csv();
}

// One row per flag with its index as the frame. For example, {0,1} gives
// "frame,detout\n0,0\n1,1\n".
QByteArray detout_csv(const std::vector<int>& flags) {
    QByteArray out("frame,detout\n");
    for (std::size_t i = 0; i < flags.size(); ++i)
        out += QByteArray::number(qulonglong(i)) + "," + QByteArray::number(flags[i]) + "\n";
    return out;
}

// The defaults are the all-rows window 0:0, ap0 only, no chart type, no X invert and no viewer
// opening. Each test ticks only what it needs.
struct ChartRig : Rig {
    testsupport::Boxes boxes;
    ChartRig() {
        sheet->lineE_idxStart2->setText("0");
        sheet->lineE_idxEnd2->setText("0");
        sheet->chk_ap0->setChecked(true);
        sheet->chk_ap1->setChecked(false);
        sheet->chk_rangeBearing->setChecked(false);
        sheet->chk_fov->setChecked(false);
        sheet->chk_appDet->setChecked(false);
        sheet->chk_invX->setChecked(false);
        // With this box off, no PNG is handed to the viewer, so Rig::opened stays empty unless a
        // test ticks it.
        sheet->chk_chartPlotShow->setChecked(false);
    }
    void folder(const QString& rel) { sheet->lineE_chartPath->setText(path(rel)); }
    // The job logs one "label: " debug line per step it completes. These lines are the step list
    // the tests compare.
    QStringList labels() const { return logs.texts("sieve_LocCSV", "debug").filter(QRegularExpression("^label: ")); }
};

QStringList strip(QStringList l) {
    for (QString& s : l)
        s.remove(0, 7); // "label: "
    return l;
}

} // namespace

class TestSieveChart : public QObject {
    Q_OBJECT
private slots:
    // Distance/angle and field of view for ap0 over a 30 and an m30 table.
    void distance_angle_and_field_of_view() {
        // Two tables at angles 30 and m30 make five steps: one distance/angle step per file for
        // ap0, then the raw, cluster and cluster-range FoV charts.
        ChartRig r;
        r.cwd.write("d/30_roomA_run1.csv", loc_csv(12, true));
        r.cwd.write("d/m30_roomA_run1.csv", loc_csv(12, true));
        r.folder("d");
        r.sheet->chk_rangeBearing->setChecked(true);
        r.sheet->chk_fov->setChecked(true);
        r.sheet->chk_chartPlotShow->setChecked(true);
        r.sheet->on_chartPlot();
        // The button is disabled as soon as the press hands the steps to a job running in its own
        // thread.
        QVERIFY(!r.sheet->btn_chartPlot->isEnabled());
        QVERIFY(r.wait_finished());
        QCOMPARE(r.finish_message(), QStringLiteral("Draw Charts Done. steps=5"));
        QCOMPARE(strip(r.labels()),
                 (QStringList{"plotChart distanceAngle 30_roomA_run1 degree:30 (ap0)",
                              "plotChart distanceAngle m30_roomA_run1 degree:-30 (ap0)", "plotChart FoV Raw ap0",
                              "plotChart FoV Clst ap0", "plotChart FoV ClstR ap0"}));
        // Distance/angle PNGs are named by degree, title and AP, with m30 written as −30. FoV PNGs
        // are named by title and sub-title, here roomA_run1.
        const QStringList pngs{"toRangeBearing/30_roomA_ap0_distAng0.png", "toRangeBearing/-30_roomA_ap0_distAng0.png",
                               "toFoV/roomA_run1_ap0_fov_raw0XZ.png", "toFoV/roomA_run1_ap0_fov_clst0XZ.png",
                               "toFoV/roomA_run1_ap0_fov_clstR.png"};
        QStringList opened;
        for (const QString& p : pngs) {
            const auto got = png(r.path("d/" + p));
            // FoV charts are 1600×1200 pixels and distance/angle charts 2400×1200, all at 200 dpi.
            QCOMPARE(got.size, p.startsWith("toFoV") ? QSize(1600, 1200) : QSize(2400, 1200));
            QCOMPARE(got.dpi, 200);
            opened << r.path("d/" + p);
        }
        // Because the show box is ticked, each PNG is opened in step order.
        QCOMPARE(r.opened, opened);
        QCOMPARE(QDir(r.path("d")).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
                 (QStringList{"toFoV", "toRangeBearing"}));
        QVERIFY(r.logs.contains("Read 30_roomA_run1.csv", "info"));
        QVERIFY(r.sheet->btn_chartPlot->isEnabled());
        QVERIFY(!QApplication::overrideCursor());
    }

    // A DETOUT recording and its "_enh" table with only the detection box:
    // its detection-level chart and the summary at 400 dpi.
    void detout_pair_and_summary() {
        // The DETOUT recording and its "_enh" partner share the prefix 10_r_s. The flags rise at
        // row 2, where the partner's raw range is 850.
        ChartRig r;
        r.cwd.write("d/10_r_s_detout.csv", detout_csv({0, 0, 1, 1, 0}));
        r.cwd.write("d/10_r_s_enh.csv", loc_csv(5, false, {900, 880, 850, 840, 830}));
        r.folder("d");
        r.sheet->chk_appDet->setChecked(true);
        r.sheet->on_chartPlot();
        QVERIFY(r.wait_finished());
        QCOMPARE(r.finish_message(), QStringLiteral("Draw Charts Done. steps=2"));
        QCOMPARE(strip(r.labels()),
                 (QStringList{"plotChart appDet 10_r_s_detout degree:10 (ap0)", "plotChart appDet ClstR/DETOUT ap0"}));
        const auto level = png(r.path("d/toAppDet/10_r_ap0_detout.png"));
        QCOMPARE(level.size, QSize(2400, 1200));
        const auto summary = png(r.path("d/toAppDet/r_s_ap0_fov_clstR_DETOUT.png"));
        // The summary is written at 400 dpi, twice the resolution of the other charts, which gives
        // 3200×2400 pixels.
        QCOMPARE(summary.size, QSize(3200, 2400));
        QCOMPARE(summary.dpi, 400);
        QCOMPARE(QDir(r.path("d")).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"toAppDet"});
    }

    // A DETOUT recording with other boxes or flags: with distance/angle its
    // pair and its "_enh" partner each get a distance/angle step (same PNG
    // name); flags that never rise give no detection step and no summary.
    void detout_pair_variants_data() {
        QTest::addColumn<bool>("da");
        QTest::addColumn<std::vector<int>>("flags");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("appDet_files");
        QTest::newRow("distance/angle too")
            << true << std::vector<int>{0, 0, 1, 1, 0}
            << QStringList{"plotChart distanceAngle 10_r_s_detout degree:10 (ap0)",
                           "plotChart appDet 10_r_s_detout degree:10 (ap0)",
                           "plotChart distanceAngle 10_r_s_enh degree:10 (ap0)", "plotChart appDet ClstR/DETOUT ap0"}
            << QString() << QStringList{"10_r_ap0_detout.png", "r_s_ap0_fov_clstR_DETOUT.png"};
        // With no rising edge, the job logs an error and adds neither the detection step nor the
        // summary. Without distance/angle the step list is empty.
        QTest::newRow("flags never rise") << false << std::vector<int>{0, 0, 0, 0, 0} << QStringList{}
                                          << "AppDet Error: no rising edge" << QStringList{};
    }
    // With distance/angle ticked, both the recording and its partner get a distance/angle step.
    // Both write 10_r_ap0_distAng0.png, so only one file remains.
    void detout_pair_variants() {
        QFETCH(bool, da);
        QFETCH(std::vector<int>, flags);
        QFETCH(QStringList, labels);
        QFETCH(QString, error);
        QFETCH(QStringList, appDet_files);
        ChartRig r;
        r.cwd.write("d/10_r_s_detout.csv", detout_csv(flags));
        r.cwd.write("d/10_r_s_enh.csv", loc_csv(5, false, {900, 880, 850, 840, 830}));
        r.folder("d");
        r.sheet->chk_appDet->setChecked(true);
        r.sheet->chk_rangeBearing->setChecked(da);
        r.sheet->on_chartPlot();
        QVERIFY(r.wait_finished());
        QCOMPARE(strip(r.labels()), labels);
        // The finish text counts the steps in the list, which here equals the number of labels.
        QCOMPARE(r.finish_message(), "Draw Charts Done. steps=" + QString::number(labels.size()));
        QCOMPARE(r.logs.texts("sieve_LocCSV", "error"), error.isEmpty() ? QStringList{} : QStringList{error});
        QCOMPARE(r.files("d/toAppDet"), appDet_files);
        if (da)
            QCOMPARE(r.files("d/toRangeBearing"), QStringList{"10_r_ap0_distAng0.png"});
    }

    // The row label in the title of every kind of chart the job draws (the
    // summary carries none) and in the line of an AP without data.
    void row_label_in_titles_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("label");
        // Start 0 and end 0 are labelled "all"; any other window is labelled start:end.
        QTest::newRow("all rows") << "0"
                                  << "0"
                                  << "all";
        QTest::newRow("a window") << "1"
                                  << "4"
                                  << "1:4";
    }
    void row_label_in_titles() {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, label);
        ChartRig r;
        // Records each chart description the job's thread saves, keyed by PNG name, for the title
        // checks below.
        DrawnCharts drawn;
        r.cwd.write("d/10_r_s_detout.csv", detout_csv({0, 0, 1, 1, 0}));
        r.cwd.write("d/10_r_s_enh.csv", loc_csv(5, false, {900, 880, 850, 840, 830}));
        // Written without ap1 data, so the ap1 line at 672 reports an AP with no data in the
        // window.
        r.cwd.write("d/30_roomA_run1.csv", loc_csv(5));
        r.folder("d");
        r.sheet->chk_ap1->setChecked(true);
        r.sheet->chk_rangeBearing->setChecked(true);
        r.sheet->chk_fov->setChecked(true);
        r.sheet->chk_appDet->setChecked(true);
        r.sheet->lineE_idxStart2->setText(start);
        r.sheet->lineE_idxEnd2->setText(end);
        r.sheet->on_chartPlot();
        QVERIFY(r.wait_finished());
        const QString in = " [" + label + "]";
        // The job's title comes from the last table read, 30_roomA_run1, so the FoV and summary
        // charts are named roomA_run1. The summary's title is the only one without the row label.
        QCOMPARE(drawn.titles().filter("_ap0_"),
                 (QStringList{"10_r_ap0_detout.png: 10-r-ap0" + in, "10_r_ap0_distAng0.png: 10-r-ap0" + in,
                              "30_roomA_ap0_distAng0.png: 30-roomA-ap0" + in,
                              "roomA_run1_ap0_fov_clst0XZ.png: roomA-run1-ap0" + in + " CLST FoV",
                              "roomA_run1_ap0_fov_clstR.png: roomA-run1-ap0" + in + " CLST_R FoV",
                              "roomA_run1_ap0_fov_clstR_DETOUT.png: roomA-run1-ap0 CLST_R/DETOUT FoV",
                              "roomA_run1_ap0_fov_raw0XZ.png: roomA-run1-ap0" + in + " RAW FoV"}));
        QVERIFY(r.logs.contains("30_roomA_run1 (ap1) 在索引 " + label + " 區間內無可用資料，略過。", "warning"));
    }

    // A step that fails ends the job there: the worker error box, no later
    // chart, and the finish text still counts every step of the list.
    void failing_step_keeps_the_count() {
        // A read-only toRangeBearing folder makes the first step, the 30_a_b distance/angle chart,
        // fail. Two distance/angle steps plus three FoV steps still make the five counted.
        ChartRig r;
        r.cwd.write("d/30_a_b.csv", loc_csv(4));
        r.cwd.write("d/40_a_b.csv", loc_csv(4));
        QDir().mkpath(r.path("d/toRangeBearing"));
        charttest::ReadOnlyDir locked(r.path("d/toRangeBearing"));
        // Skips the test when the platform still lets the folder be written, since no step would
        // fail then.
        if (locked.writable())
            QSKIP("cannot make a folder read-only here");
        r.folder("d");
        r.sheet->chk_rangeBearing->setChecked(true);
        r.sheet->chk_fov->setChecked(true);
        r.sheet->on_chartPlot();
        QVERIFY(r.wait_finished());
        QCOMPARE(r.finish_message(), QStringLiteral("Draw Charts Done. steps=5"));
        QCOMPARE(r.boxes.shown.size(), 1);
        QCOMPARE(r.boxes.shown[0].title, QStringLiteral("Worker Error"));
        // The failed step logs no label, and no step after it runs.
        QVERIFY(strip(r.labels()).isEmpty());
        QCOMPARE(r.files("d/toFoV"), QStringList{});
        QVERIFY(r.titles.filter("%").isEmpty()); // the first step failed: no progress, no "All done"
        // The title is set back to plain "Sieve" after the failure.
        QCOMPARE(r.form->windowTitle(), QStringLiteral("Sieve"));
        QVERIFY(r.sheet->btn_chartPlot->isEnabled());
    }

    // The rising edge sets the DETOUT trace's level, and the summary draws
    // the rising points over the cluster ranges.
    void detection_descriptions() {
        // The flags first rise at row 2, so the level is that row's range, 850.
        const auto [level, range] = zazarude::radarSP::searchDetoutRisingLevel(
            std::vector<double>{900, 880, 850, 840, 830}, std::vector<double>{0, 0, 1, 1, 0});
        QCOMPARE(level, 850.0);
        ChartJobValues job;
        job.idx_label = "7:20";
        job.title = "roomA";
        job.title_sub = "run1";
        // The arguments here are angle −30, title roomA, ap0, two ranges, two frames, the five
        // flags and the level.
        const auto d = app_description(job, {-30, "roomA", "ap0"}, {900, 880}, {1, 2}, {0, 0, 1, 1, 0}, level);
        QCOMPARE(d.series()[2].name, QStringLiteral("DETOUT"));
        // The DETOUT trace holds the level wherever a flag is 1 and 0 elsewhere, giving
        // {0,0,850,850,0}.
        QCOMPARE(d.series()[2].y, (std::vector<double>{0, 0, 850, 850, 0}));
        QCOMPARE(d.text("title").value(), QStringLiteral("-30-roomA-ap0 [7:20]"));
        QCOMPARE(d.texts("style").value(), (QStringList{"o", ".", "-"}));

        ChartJobValues::PerAp& e = job.ap.at("ap0");
        // Two cluster-range series at angles 0 and 20, plus rising points at those angles, are
        // what the summary draws.
        e.fov_clstR.set_series("0_clst", {0, 0}, {1, 2});
        e.fov_clstR.set_series("20_clst", {20}, {3});
        e.detRisingDegree = {0, 20};
        e.detRisingDist_m = {0.85, 1.5};
        job.plot_base = ChartJobValues::make_plot_base();
        const auto s = summary_description(job, "ap0");
        QStringList names;
        for (const auto& se : s.series())
            names << se.name;
        // The rising points come last, as a DETOUT series whose x values are the rising degrees.
        // They are drawn larger and fully opaque over the cluster series.
        QCOMPARE(names, (QStringList{"0_clst", "20_clst", "DETOUT"}));
        QCOMPARE(s.series()[2].x, (std::vector<double>{0, 20}));
        QCOMPARE(s.numbers("alpha").value(), (std::vector<double>{0.8, 0.8, 1}));
        QCOMPARE(s.texts("style").value(), (QStringList{".", ".", "o"}));
        QCOMPARE(s.numbers("size").value(), (std::vector<double>{10, 10, 15}));
        QCOMPARE(s.text("title").value(), QStringLiteral("roomA-run1-ap0 CLST_R/DETOUT FoV"));
        QCOMPARE(s.text("xlabel").value(), QStringLiteral("angle (degree)"));
        QCOMPARE(s.text("ratio").value(), QStringLiteral("nonkeep"));
        QVERIFY(s.flag("x-invert"));

        // A FoV chart's title carries the row label in brackets before its kind. The raw FoV keeps
        // its aspect ratio, while the summary does not.
        const auto raw = fov_description(job, "ap0", "clstR");
        QCOMPARE(raw.text("title").value(), QStringLiteral("roomA-run1-ap0 [7:20] CLST_R FoV"));
        QCOMPARE(raw.numbers("xtick").value(), (std::vector<double>{10, -80, 80}));
        QCOMPARE(raw.number("ytick_minor").value(), 0.2);
        QCOMPARE(fov_description(job, "ap0", "raw").text("ratio").value(), QStringLiteral("keep"));
    }

    // The press's checks, in order, each with its box and nothing made.
    void checks_data() {
        // Rows are listed in check order: a row reaches a check only if it passes every earlier
        // one. "no chart type" fails first even though its indexes are not numbers and no AP is
        // ticked.
        QTest::addColumn<QString>("types"); // letters: f fov, d distance/angle, a detection
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("ap");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("no chart type") << ""
                                       << "x"
                                       << "x" << false << "No Chart"
                                       << "Please select a chart type.";
        QTest::newRow("empty start") << "d"
                                     << ""
                                     << "0" << true << "Index Error"
                                     << "Start/End index must be number.";
        // Only plain digits count as a number, so a sign, a plus or a fraction is refused with the
        // same text.
        QTest::newRow("signed") << "f"
                                << "-1"
                                << "0" << true << "Index Error"
                                << "Start/End index must be number.";
        QTest::newRow("plus") << "f"
                              << "0"
                              << "+5" << true << "Index Error"
                              << "Start/End index must be number.";
        QTest::newRow("fraction") << "a"
                                  << "1.5"
                                  << "9" << true << "Index Error"
                                  << "Start/End index must be number.";
        // This value is above the largest unsigned 64-bit number, so it is refused as not a number
        // instead of wrapping.
        QTest::newRow("beyond 64 bits") << "d"
                                        << "0"
                                        << "99999999999999999999" << true << "Index Error"
                                        << "Start/End index must be number.";
        QTest::newRow("start after end") << "d"
                                         << "5"
                                         << "3" << true << "Index Error"
                                         << "Start > End.";
        // Start 5 with end 0 passes the order check that refuses 5 after 3, so an end of 0 is not
        // compared with the start.
        QTest::newRow("no AP") << "d"
                               << "5"
                               << "0" << false << "AP Error"
                               << "Please select AP.";
    }
    void checks() {
        QFETCH(QString, types);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(bool, ap);
        QFETCH(QString, title);
        QFETCH(QString, text);
        ChartRig r;
        r.cwd.write("d/30_a_b.csv", loc_csv(3));
        r.folder("d");
        r.sheet->chk_fov->setChecked(types.contains('f'));
        r.sheet->chk_rangeBearing->setChecked(types.contains('d'));
        r.sheet->chk_appDet->setChecked(types.contains('a'));
        r.sheet->lineE_idxStart2->setText(start);
        r.sheet->lineE_idxEnd2->setText(end);
        r.sheet->chk_ap0->setChecked(ap);
        r.sheet->on_chartPlot();
        // Each failing check shows exactly one warning box and ends the press before anything is
        // written.
        QCOMPARE(r.boxes.shown.size(), 1);
        QCOMPARE(r.boxes.shown[0].icon, QMessageBox::Warning);
        QCOMPARE(r.boxes.shown[0].title, title);
        QCOMPARE(r.boxes.shown[0].text, text);
        QCOMPARE(r.files("d"), QStringList{"30_a_b.csv"});
        // No output folder is created when a check fails.
        QCOMPARE(QDir(r.path("d")).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{});
        QVERIFY(r.sheet->btn_chartPlot->isEnabled());
        // The short wait would let a wrongly started job report its finish before the count is
        // checked.
        QTest::qWait(20);
        QCOMPARE(r.finished->count(), 0);
    }

    // An empty window: no data for any file and AP, no step, and the job
    // still reports "steps=0".
    void empty_window() {
        // Start 10 with end " 10", where the blank is ignored, is an empty window. The six table
        // and AP pairs each log a warning, and the DETOUT recording is skipped.
        ChartRig r;
        r.cwd.write("d/30_a_b.csv", loc_csv(30, true));
        r.cwd.write("d/m30_a_b.csv", loc_csv(30, true));
        r.cwd.write("d/10_r_s_detout.csv", detout_csv({0, 1, 1}));
        r.cwd.write("d/10_r_s_enh.csv", loc_csv(3, true));
        r.folder("d");
        r.sheet->chk_ap1->setChecked(true);
        r.sheet->chk_rangeBearing->setChecked(true);
        r.sheet->chk_appDet->setChecked(true);
        r.sheet->lineE_idxStart2->setText("10");
        r.sheet->lineE_idxEnd2->setText(" 10");
        r.sheet->on_chartPlot();
        QVERIFY(r.wait_finished());
        QCOMPARE(r.finish_message(), QStringLiteral("Draw Charts Done. steps=0"));
        QStringList warned;
        // The warnings come in file-name order, ap0 before ap1 within each file.
        for (const QString fn : {"10_r_s_enh", "30_a_b", "m30_a_b"})
            for (const QString ap : {"ap0", "ap1"})
                warned << fn + " (" + ap + ") 在索引 10:10 區間內無可用資料，略過。";
        QCOMPARE(r.logs.texts("sieve_LocCSV", "warning"), warned);
        QVERIFY(r.logs.contains("No detout signal in 10_r_s_detout.csv, skip.", "info"));
        QVERIFY(!r.exists("d/dummy"));
    }

    // What the file loop tells about files it cannot chart.
    void files_that_are_skipped_data() {
        QTest::addColumn<bool>("detection");
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("text");
        // A DETOUT recording whose "_enh" partner is missing is logged as an error, with the
        // folder path in the text.
        QTest::newRow("recording without partner") << true << "error"
                                                   << "DETOUT Location Data File Not Found: %1/20_x_y_enh.csv";
        // With the detection box off, a DETOUT recording is skipped at debug level.
        QTest::newRow("detection box off") << false << "debug"
                                           << "skip detout format file: 20_x_y_detout";
        // A non-numeric cell makes the table unreadable, and it is logged and skipped.
        QTest::newRow("unreadable table") << false << "error"
                                          << "read fail 40_bad_t: ";
        QTest::newRow("AP without values") << false << "warning"
                                           << "30_a_b (ap1) 在索引 0:2 區間內無可用資料，略過。";
    }
    void files_that_are_skipped() {
        QFETCH(bool, detection);
        QFETCH(QString, level);
        QFETCH(QString, text);
        ChartRig r;
        r.cwd.write("d/20_x_y_detout.csv", detout_csv({0, 1}));
        r.cwd.write("d/30_a_b.csv", loc_csv(4));
        r.cwd.write("d/40_bad_t.csv", "frame,ap0_raw_r0\n1,oops\n");
        r.folder("d");
        r.sheet->chk_ap1->setChecked(true);
        r.sheet->chk_rangeBearing->setChecked(true);
        r.sheet->chk_appDet->setChecked(detection);
        // The window is 0:2; the start stays at the rig's "0".
        r.sheet->lineE_idxEnd2->setText("2");
        r.sheet->on_chartPlot();
        QVERIFY(r.wait_finished());
        // Only the partner-missing row has a placeholder, which is filled with the folder's
        // absolute path.
        const QString want = text.contains("%1") ? text.arg(r.path("d")) : text;
        QVERIFY2(!r.logs.texts("sieve_LocCSV", level).filter(want).isEmpty(), qPrintable(want));
        // Only 30_a_b's ap0 is charted.
        QCOMPARE(r.finish_message(), QStringLiteral("Draw Charts Done. steps=1"));
        QCOMPARE(r.files("d/toRangeBearing"), QStringList{"30_a_ap0_distAng0.png"});
    }

    // A folder without tables ends the press with a line of its own; the
    // collector's folder is removed again.
    void folder_without_tables() {
        // A folder with no .csv file ends the press synchronously with an info line. The output
        // folder is removed again, and no box appears.
        ChartRig r;
        r.cwd.write("d/notes.txt", "x");
        r.folder("d");
        r.sheet->chk_fov->setChecked(true);
        r.sheet->on_chartPlot();
        QVERIFY(r.logs.contains("No CSV files to chart.", "info"));
        QCOMPARE(QDir(r.path("d")).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{});
        QVERIFY(r.sheet->btn_chartPlot->isEnabled());
        QVERIFY(r.boxes.shown.isEmpty());
    }

    // A converted log's name holds no angle: the press ends there, no job,
    // the output folders stay.
    void name_without_angle_ends_the_press() {
        // The name LOC_20251110_142855 gives no angle, so on_chartPlot throws
        // std::invalid_argument to its caller.
        ChartRig r;
        r.cwd.write("d/LOC_20251110_142855.csv", loc_csv(3));
        r.folder("d");
        r.sheet->chk_rangeBearing->setChecked(true);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, r.sheet->on_chartPlot());
        // Even after the throw, the button is enabled again, the cursor is restored and no worker
        // is created.
        QVERIFY(r.sheet->btn_chartPlot->isEnabled());
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(!r.sheet->_chart_worker);
        // The output folder made before the throw is left in place.
        QVERIFY(QFileInfo(r.path("d/toRangeBearing")).isDir());
        QVERIFY(!r.exists("d/dummy"));
    }

    // The per-AP collections of a press: series by angle field in the order
    // of first insertion (a later file of the same angle replaces the values
    // in place), metres, the invert box on the field-of-view X only, and the
    // cluster ranges at the file's angle.
    void collections_of_a_press() {
        testsupport::TempCwd cwd;
        testsupport::LogCapture logs;
        cwd.write("m30_a_b.csv", loc_csv(3));
        cwd.write("10_c_d.csv", loc_csv(2));
        cwd.write("m30_e_f.csv", loc_csv(4));
        // The press is driven directly, without the form: its chart types, APs and invert factor
        // are set, and file is fed each table.
        ChartPress p;
        p.want_fov = true;
        p.want_da = true;
        p.apNs = {"ap0", "ap1"};
        // −1 is the invert factor, applied only to FoV X values.
        p.inv = -1;
        p.job->idx_label = "all";
        // Files are fed in this order, so m30_e_f comes after m30_a_b and replaces its series in
        // place.
        for (const QString fn : {"m30_a_b", "10_c_d", "m30_e_f"})
            p.file(cwd.path() + "/" + fn + ".csv", fn);
        const ChartJobValues::PerAp& e = p.job->ap.at("ap0");
        QStringList names;
        for (const auto& s : e.fov_raw.series())
            names << s.name;
        // m30 keeps its first position even though m30_e_f was read last.
        QCOMPARE(names, (QStringList{"m30_raw", "10_raw"}));
        // m30_e_f's four raw x values of 100–130 become 0.1–0.13 m, then −0.1 to −0.13 after the
        // invert factor of −1.
        QCOMPARE(e.fov_raw.series()[0].x, (std::vector<double>{-0.1, -0.11, -0.12, -0.13}));
        // Z values are converted to metres but not inverted.
        QCOMPARE(e.fov_raw.series()[0].y, (std::vector<double>{0.1, 0.11, 0.12, 0.13}));
        QCOMPARE(e.fov_clst.series()[1].name, QStringLiteral("10_clst"));
        // The cluster-range X holds the file's angle once per row: four rows at −30, then two rows
        // at 10 for 10_c_d.
        QCOMPARE(e.fov_clstR.series()[0].x, (std::vector<double>{-30, -30, -30, -30}));
        QCOMPARE(e.fov_clstR.series()[1].x, (std::vector<double>{10, 10}));
        QCOMPARE(e.fov_clstR.series()[1].y, (std::vector<double>{0.1, 0.11}));
        QVERIFY(p.job->ap.at("ap1").fov_raw.series().empty()); // ap1 has no values
        // The title and sub-title are taken from the last file read, m30_e_f, giving e and f.
        QCOMPARE(p.job->title, QStringLiteral("e"));
        QCOMPARE(p.job->title_sub, QStringLiteral("f"));
        QStringList labels;
        for (const Step& s : p.steps)
            labels << s.label;
        // Each file adds one distance/angle step for ap0 only, because ap1 has no values.
        QCOMPARE(labels, (QStringList{"plotChart distanceAngle m30_a_b degree:-30 (ap0)",
                                      "plotChart distanceAngle 10_c_d degree:10 (ap0)",
                                      "plotChart distanceAngle m30_e_f degree:-30 (ap0)"}));
        // One warning per file, each for ap1 having no data.
        QCOMPARE(logs.texts("sieve_LocCSV", "warning").size(), 3);
        // A column the table lacks reads as an empty list, as does an empty window.
        zazarude::Table t;
        t.set_column("long", {0, 1, 2, 3, 4});
        QVERIFY(p.col_or_empty(t, "none").empty());
        // A start equal to its end is an empty window, so even an existing column reads as empty.
        p.window = zazarude::RowWindow::range(3, 3);
        QVERIFY(p.col_or_empty(t, "long").empty());
    }

    // Start 0007 with blanks and End 20 is the window 7:20.
    void window_label() {
        // The start " 0007 " is trimmed and read as 7, so a five-row table has no rows in 7:20 and
        // the job finishes with zero steps.
        ChartRig r;
        r.cwd.write("d/30_a_b.csv", loc_csv(5));
        r.folder("d");
        r.sheet->chk_fov->setChecked(true);
        r.sheet->chk_invX->setChecked(true);
        r.sheet->lineE_idxStart2->setText(" 0007 ");
        r.sheet->lineE_idxEnd2->setText("20");
        r.sheet->on_chartPlot();
        QVERIFY(r.wait_finished());
        QVERIFY(r.logs.contains("30_a_b (ap0) 在索引 7:20 區間內無可用資料，略過。", "warning"));
        QCOMPARE(r.finish_message(), QStringLiteral("Draw Charts Done. steps=0"));
    }
};

// Runs every private slot of TestSieveChart, including each row of the data-driven tests.
QTEST_MAIN(TestSieveChart)
#include "test_sieve_chart.moc"
