// The compare job: a base table charted per AP and compared with the other
// tables of a folder, on a real step worker.
#include "libs/zazarude/table.h"
#include "sheet_rig.h"
#include "tests/support/box_recorder.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>

using sheettest::png;
using sheettest::DrawnCharts;
using sheettest::Rig;
using sheettest::title;

namespace {

// Row i of a column of table number `table`. A cluster's x and z differ, and
// differ from table to table, so a chart that swaps them or takes one table
// for another shows other values.
double cell(int table, const QString& ap, const QString& suffix, int i) {
    if (suffix.endsWith("a0"))
        return std::sin(i * 0.1) * 40;
    const double base = suffix == "_clst_x0" ? -300 + 50 * table : suffix == "_clst_z0" ? 2000 - 50 * table : 500;
    return base + 10 * i + (ap == "ap1") * 7;
}

std::vector<double> column(int table, const QString& ap, const QString& suffix, int rows) {
    std::vector<double> v;
    for (int i = 0; i < rows; ++i)
        v.push_back(cell(table, ap, suffix, i));
    return v;
}

// A location table of `rows` rows with the columns the compare job reads,
// less the ones named in `without`.
QByteArray location_csv(int rows, const QStringList& without = {}, int table = 0) {
    zazarude::Table t;
    std::vector<double> frame;
    for (int i = 0; i < rows; ++i)
        frame.push_back(i);
    t.set_column("frame", frame);
    for (const QString ap : {"ap0", "ap1"})
        for (const QString s : {"_raw_r0", "_clst_r0", "_raw_a0", "_clst_a0", "_clst_x0", "_clst_z0"})
            if (!without.contains(ap + s))
                t.set_column(ap + s, column(table, ap, s, rows));
    return t.to_csv();
}

struct CompareRig : Rig {
    CompareRig() {
        sheet->lineE_idxStart->setText("0");
        sheet->lineE_idxEnd->setText("0");
    }
    void set(const QString& folder, const QString& base) {
        sheet->lineE_compPath->setText(path(folder));
        sheet->lineE_compBaseFile->setText(base);
    }
    // Labels of the steps in the order they ran.
    QStringList step_texts() const {
        QStringList out;
        for (const QString& t : titles)
            if (t.contains(QStringLiteral("% ")) && !t.endsWith(QStringLiteral("All done")))
                out << t.section(QStringLiteral(" "), 4);
        return out;
    }
};

} // namespace

class TestSieveCompare : public QObject {
    Q_OBJECT
private slots:
    // A against a folder of A, B and C: two base charts and four per compared
    // file, in the step list's order, each opened when its step ends.
    void compare_a_folder() {
        CompareRig r;
        DrawnCharts drawn;
        const QStringList names{"A", "B", "C"};
        for (int n = 0; n < names.size(); ++n)
            r.cwd.write("d/" + names[n] + ".csv", location_csv(40, {}, n));
        r.set("d", "  " + r.path("d/A.csv") + " ");
        r.sheet->chk_compPlotShow->setChecked(true);
        r.sheet->on_compCSV();
        QVERIFY(!r.sheet->btn_compCSV->isEnabled());
        QVERIFY(r.wait_finished());
        QCOMPARE(r.finish_message(), QStringLiteral("Compare: All done."));
        QCOMPARE(r.finished->at(0).at(0).value<QObject*>(), static_cast<QObject*>(r.sheet->btn_compCSV));
        QCOMPARE(r.step_texts(), (QStringList{"plot base file ap0", "plot base file ap1", "Angle compare B ap0",
                                              "Clst XZ compare B ap0", "Angle compare B ap1", "Clst XZ compare B ap1",
                                              "Angle compare C ap0", "Clst XZ compare C ap0", "Angle compare C ap1",
                                              "Clst XZ compare C ap1"}));
        const QStringList pngs{"A_distAng0_ap0.png",           "A_distAng0_ap1.png",
                               "A_vs_B_compareAngle0_ap0.png", "A_vs_B_compareClst0XZ_ap0.png",
                               "A_vs_B_compareAngle0_ap1.png", "A_vs_B_compareClst0XZ_ap1.png",
                               "A_vs_C_compareAngle0_ap0.png", "A_vs_C_compareClst0XZ_ap0.png",
                               "A_vs_C_compareAngle0_ap1.png", "A_vs_C_compareClst0XZ_ap1.png"};
        QStringList expected_open;
        for (const QString& p : pngs) {
            const sheettest::Png got = png(r.path("d/compareCSV/" + p));
            QCOMPARE(got.size, p.contains("XZ") ? QSize(1600, 1200) : QSize(2400, 1200));
            QCOMPARE(got.dpi, 200);
            expected_open << r.path("d/compareCSV/" + p);
        }
        QCOMPARE(r.files("d/compareCSV").size(), pngs.size());
        QCOMPARE(r.opened, expected_open);
        // Each cluster chart: x against z of the base, then of the compared table.
        for (int n = 1; n < names.size(); ++n)
            for (const QString ap : {"ap0", "ap1"}) {
                const auto d = drawn.of("A_vs_" + names[n] + "_compareClst0XZ_" + ap + ".png");
                QCOMPARE(d.series().size(), size_t(2));
                for (int k = 0; k < 2; ++k) {
                    const auto& s = d.series()[size_t(k)];
                    const int table = k == 0 ? 0 : n;
                    QCOMPARE(s.name, k == 0 ? QStringLiteral("clst0_base") : QStringLiteral("clst0_target"));
                    QCOMPARE(s.x, column(table, ap, "_clst_x0", 40));
                    QCOMPARE(s.y, column(table, ap, "_clst_z0", 40));
                }
            }
        QVERIFY(r.logs.contains("Work Folder: " + r.path("d"), "info"));
        QVERIFY(r.logs.contains("Base File: " + r.path("d/A.csv"), "info"));
        QVERIFY(r.sheet->btn_compCSV->isEnabled());
        QVERIFY(!QApplication::overrideCursor());
    }

    // Start and End: the row range the job runs with, or the box for blanks.
    void start_and_end_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("range"); // "" when refused with "Index Error"
        QTest::newRow("10 to 20") << "10"
                                  << "20"
                                  << "10:20";
        QTest::newRow("from the end") << "-100"
                                      << " -1 "
                                      << "-100:-1";
        QTest::newRow("start after end") << "50"
                                         << "20"
                                         << "50:20";
        QTest::newRow("end 0 takes all") << "7"
                                         << "0"
                                         << "all";
        QTest::newRow("blank start") << "  "
                                     << "20"
                                     << "";
        QTest::newRow("empty end") << "1"
                                   << ""
                                   << "";
    }
    void start_and_end() {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, range);
        CompareRig r;
        testsupport::Boxes boxes;
        r.cwd.write("d/A.csv", location_csv(30));
        r.cwd.write("d/B.csv", location_csv(30));
        r.set("d", r.path("d/A.csv"));
        r.sheet->lineE_idxStart->setText(start);
        r.sheet->lineE_idxEnd->setText(end);
        r.sheet->on_compCSV();
        if (range.isEmpty()) {
            QCOMPARE(boxes.shown.size(), 1);
            QCOMPARE(boxes.shown[0].title, QStringLiteral("Index Error"));
            QCOMPARE(boxes.shown[0].text, QStringLiteral("Please input Start/End Index."));
            QVERIFY(r.sheet->btn_compCSV->isEnabled());
            QVERIFY(!QApplication::overrideCursor());
            return;
        }
        QVERIFY(r.wait_finished());
        QVERIFY(boxes.shown.isEmpty()); // an empty range is no failure: the charts are drawn empty
        QVERIFY(r.logs.contains("idxRange = " + range, "debug"));
        QCOMPARE(r.files("d/compareCSV").size(), 6);
    }

    // A Start that is not an integer ends the press before anything changes,
    // also when End is 0.
    void start_not_an_integer() {
        CompareRig r;
        r.cwd.write("d/A.csv", location_csv(5));
        r.set("d", r.path("d/A.csv"));
        r.sheet->lineE_idxStart->setText("abc");
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, r.sheet->on_compCSV());
        QVERIFY(r.sheet->btn_compCSV->isEnabled());
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(!r.sheet->_comp_worker);
    }

    void base_file_data() {
        QTest::addColumn<QString>("base");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("capital extension") << "d/B.CSV" << true;
        QTest::newRow("folder") << "d" << false;
        QTest::newRow("text file") << "d/B.txt" << false;
        QTest::newRow("missing file") << "d/Z.csv" << false;
        QTest::newRow("empty") << "" << false;
    }
    void base_file() {
        QFETCH(QString, base);
        QFETCH(bool, accepted);
        CompareRig r;
        testsupport::Boxes boxes;
        r.cwd.write("d/B.CSV", location_csv(5));
        r.cwd.write("d/B.txt", location_csv(5));
        const QString text = base.isEmpty() ? QString() : r.path(base);
        r.set("d", "\t" + text + "  ");
        r.sheet->on_compCSV();
        if (accepted) {
            QVERIFY(r.wait_finished());
            QVERIFY(boxes.shown.isEmpty());
            QCOMPARE(r.files("d/compareCSV"), (QStringList{"B_distAng0_ap0.png", "B_distAng0_ap1.png"}));
            return;
        }
        QCOMPARE(boxes.shown.size(), 1);
        QCOMPARE(boxes.shown[0].icon, QMessageBox::Warning);
        QCOMPARE(boxes.shown[0].title, QStringLiteral("Invalid base file"));
        QCOMPARE(boxes.shown[0].text, "Please choose a .csv file:\n" + text);
        QCOMPARE(boxes.shown[0].format, Qt::PlainText);
        QVERIFY(r.sheet->btn_compCSV->isEnabled());
    }

    // Columns the charts do not read, text among them, are no reason to
    // refuse the base or a compared table.
    void tables_with_other_columns() {
        CompareRig r;
        testsupport::Boxes boxes;
        for (const QString name : {"d/A.csv", "d/B.csv"}) {
            QByteArray csv;
            const QList<QByteArray> lines = location_csv(5).split('\n');
            for (int i = 0; i < lines.size(); ++i)
                if (!lines[i].isEmpty())
                    csv += (i == 0 ? QByteArray("note,") : QByteArray("run 1,")) + lines[i] + "\n";
            r.cwd.write(name, csv);
        }
        r.set("d", r.path("d/A.csv"));
        r.sheet->on_compCSV();
        QVERIFY(r.wait_finished());
        QVERIFY(boxes.shown.isEmpty());
        QCOMPARE(r.files("d/compareCSV").size(), 6);
    }

    // The base-name box: only names that start with the base and end in "_asmt".
    void base_name_only() {
        CompareRig r;
        for (const char* n : {"A", "A_asmt", "A_run2_asmt", "B_asmt", "A_run2"})
            r.cwd.write(QStringLiteral("d/%1.csv").arg(n), location_csv(5));
        r.set("d", r.path("d/A.csv"));
        r.sheet->chk_compBaseNameOnly->setChecked(true);
        r.sheet->on_compCSV();
        QVERIFY(r.wait_finished());
        QCOMPARE(r.step_texts().filter("Angle compare"),
                 (QStringList{"Angle compare A_asmt ap0", "Angle compare A_asmt ap1", "Angle compare A_run2_asmt ap0",
                              "Angle compare A_run2_asmt ap1"}));
        QVERIFY(r.opened.isEmpty()); // the open box is unticked
    }

    // An unreadable base: the box under the wait cursor, then button and cursor back, no job.
    void unreadable_base() {
        CompareRig r;
        bool cursor_in_box = false;
        testsupport::NestedBoxes boxes(50);
        boxes.close_when = [&](const dodaz::seams::MessageRequest&) {
            cursor_in_box = QApplication::overrideCursor() && !r.sheet->btn_compCSV->isEnabled();
            return true;
        };
        r.cwd.write("d/A.csv", "frame,ap0_raw_r0\n1,abc\n");
        r.set("d", r.path("d/A.csv"));
        r.sheet->on_compCSV();
        QCOMPARE(boxes.shown.size(), 1);
        QCOMPARE(boxes.shown[0].icon, QMessageBox::Critical);
        QCOMPARE(boxes.shown[0].title, QStringLiteral("Read Error"));
        QVERIFY2(boxes.shown[0].text.startsWith("Failed to read base file: " + r.path("d/A.csv")),
                 qPrintable(boxes.shown[0].text));
        QVERIFY(cursor_in_box);
        QVERIFY(r.sheet->btn_compCSV->isEnabled());
        QVERIFY(!QApplication::overrideCursor());
        QTest::qWait(50);
        QCOMPARE(r.finished->count(), 0);
    }

    // A compared table without the ap1 cluster x column fails at its step:
    // the charts before it stay, none after it is drawn.
    void compared_table_missing_a_column() {
        CompareRig r;
        testsupport::Boxes boxes;
        r.cwd.write("d/A.csv", location_csv(20));
        r.cwd.write("d/B.csv", location_csv(20, {"ap1_clst_x0"}));
        r.cwd.write("d/C.csv", location_csv(20));
        r.set("d", r.path("d/A.csv"));
        r.sheet->on_compCSV();
        QVERIFY(r.wait_finished());
        QCOMPARE(r.finish_message(), QStringLiteral("Compare: All done."));
        QTRY_COMPARE(boxes.shown.size(), 1);
        QCOMPARE(boxes.shown[0].title, QStringLiteral("Worker Error"));
        QVERIFY2(boxes.shown[0].text.contains("Clst XZ compare B ap1") && boxes.shown[0].text.contains("ap1_clst_x0"),
                 qPrintable(boxes.shown[0].text));
        QCOMPARE(r.files("d/compareCSV"),
                 (QStringList{"A_distAng0_ap0.png", "A_distAng0_ap1.png", "A_vs_B_compareAngle0_ap0.png",
                              "A_vs_B_compareAngle0_ap1.png", "A_vs_B_compareClst0XZ_ap0.png"}));
    }
};

QTEST_MAIN(TestSieveCompare)
#include "test_sieve_compare.moc"
