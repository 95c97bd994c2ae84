// The data analyzer hub through the real main window: opening it, and the
// coordinator that runs log-to-CSV before a rename, with real logs, a real
// rename folder and real step workers.
#include "analyzers/sieve.h"
#include "analyzers/sieve_relabel.h"
#include "analyzers/sieve_trackSheet.h"
#include "tests/mainwindow/hub_rig.h"
#include "tests/support/box_recorder.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QScreen>

using hubtest::HubRig;
using hubtest::wait_for;

namespace {

// Two location lines, frame 1 with a cluster tuple and frame 2 with clst=0 and no tuple.
// Rig::write_log writes this text unless it is given another, so each log converts to a two-frame
// table.
const QByteArray kLog("[LOC2D] ap0 org fn=1 raw=1 (120.5,850,858.5,3021) clst=1 (118,845,853)\n"
                      "[LOC2D] ap0 org fn=2 raw=1 (-40,900,901,2500) clst=0\n");

// Every file under root: relative path -> its content.
QMap<QString, QByteArray> listing(const QString& root) {
    // QMap keeps its keys sorted, so keys() comes out in alphabetical order of the relative paths.
    // The tests compare it against lists written in that order.
    QMap<QString, QByteArray> out;
    // Subdirectories are walked too, so output under toCSV, toCSV/backup and toCSV/rn all appears,
    // keyed by its '/'-separated path relative to root.
    QDirIterator it(root, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        QFile f(p);
        f.open(QIODevice::ReadOnly);
        // If the file cannot be opened, readAll returns an empty array, so the path is still
        // listed with empty content.
        out.insert(QDir(root).relativeFilePath(p), f.readAll());
    }
    return out;
}

// The main window with the analyzer hub opened by its button, a folder of
// logs ("logs") and the hub's rename reading the tables those logs become.
struct Rig : HubRig {
    // Stays null when the core has no dialog named "Sieve". The constructor then returns early,
    // and each test's first check on it fails.
    Sieve* sieve = nullptr;
    QString logs_dir;

    Rig() {
        hub->btn_sieve->click();
        sieve = core()->get_dialog_as<Sieve>(QStringLiteral("Sieve"));
        // Created before the null check, so the folder exists for write_log even when the hub did
        // not open.
        logs_dir = cwd.path() + QStringLiteral("/logs");
        QDir().mkpath(logs_dir);
        if (!sieve)
            return;
        sieve->loc_manager->lineE_path->setText(logs_dir);
        // The rename reads from logs/toCSV, which is where log-to-CSV leaves its tables, and
        // writes to the target folder "rn" inside it; the expected listings show it as toCSV/rn.
        sieve->rn_manager->lineE_rnPath->setText(logs_dir + QStringLiteral("/toCSV"));
        sieve->rn_manager->lineE_rnTargetFolder->setText(QStringLiteral("rn"));
        // With index 0 selected, the first renamed table gets the prefix 30 and the second gets
        // m30, as ticked_box_converts_first_then_renames expects.
        sieve->rn_manager->comb_rnDegree->addItems({QStringLiteral("30"), QStringLiteral("m30")});
        sieve->rn_manager->comb_rnDegree->setCurrentIndex(0);
    }
    void write_log(const QString& name, const QByteArray& text = kLog) const {
        // The name is relative to the temporary working folder, so every log ends up in logs_dir.
        cwd.write(QStringLiteral("logs/") + name, text);
    }
    bool job_over() const {
        // Polls the running flag for up to 15000 ms. It returns false on timeout, so a job that
        // never ends fails the QVERIFY wrapped around it.
        return wait_for([&] { return !sieve->loc_manager->logToCSV_running(); }, 15000);
    }
    // The lines of the three loggers that take part, in the order written.
    QStringList story() const {
        QStringList out;
        // Keeps only the three analyzer loggers and drops debug lines and lines starting with
        // "parsed". Each text is cut to its first line, so a multi-line rename report compares as
        // its heading "Rename Results:".
        for (const auto& l : logs.lines())
            if ((l.logger == "sieve" || l.logger == "sieve_RN" || l.logger == "sieve_LocCSV") && l.level != "debug" &&
                !l.text.startsWith("parsed"))
                out << l.text.section('\n', 0, 0);
        return out;
    }
};

} // namespace

class TestSieveHub : public QObject {
    Q_OBJECT

private slots:
    // Opens the hub, changes two fields, closes the form and opens it again, then checks that the
    // same object and form come back with the changes still in place.
    void the_button_opens_one_hub() {
        Rig r;
        QVERIFY(r.sieve);
        QVERIFY(r.hub->btn_sieve->isEnabled()); // no module needed
        QWidget* form = r.sieve->ui;
        QVERIFY(form->isVisible());
        QCOMPARE(form->windowTitle(), QStringLiteral("Sieve"));
        QVERIFY(form->isWindow());
        // Without delete-on-close, closing only hides the form, which is why the second click at
        // 147 can show the very same widget.
        QVERIFY(!form->testAttribute(Qt::WA_DeleteOnClose));
        // The whole frame must fit a 1366×768 screen.
        QVERIFY(form->width() <= 1366 && form->frameGeometry().height() <= 768);
        QCOMPARE(r.sieve->rn_manager->parent(), r.sieve);
        QCOMPARE(r.sieve->loc_manager->parent(), r.sieve);
        r.sieve->rn_manager->lineE_rnSubTitle->setText(QStringLiteral("roomA"));
        r.sieve->chk_logToCSV_beforeRename->setChecked(true);

        form->close();
        QVERIFY(!form->isVisible());
        r.hub->btn_sieve->click();
        // A second click does not create a new dialog; the core hands back the Sieve it already
        // holds.
        QCOMPARE(r.core()->get_dialog_as<Sieve>(QStringLiteral("Sieve")), r.sieve);
        QCOMPARE(r.sieve->ui, form);
        QVERIFY(form->isVisible());
        QCOMPARE(r.sieve->rn_manager->lineE_rnSubTitle->text(), QStringLiteral("roomA"));
        QVERIFY(r.sieve->chk_logToCSV_beforeRename->isChecked());
        QCOMPARE(r.sieve->loc_manager->lineE_path->text(), r.logs_dir);
    }

    // Ticking the box turns a rename press into a conversion first, and the rename runs only after
    // that job reports its end.
    void ticked_box_converts_first_then_renames() {
        Rig r;
        testsupport::Boxes boxes;
        bool screen_restored_at_rename = false;
        // The current handlers are stored in boxes.saved before the message handler is replaced
        // below.
        boxes.saved = dodaz::seams::handlers();
        dodaz::seams::handlers().message = [&](const dodaz::seams::MessageRequest& m) {
            boxes.shown.append(m);
            // The state is sampled at the moment the rename box appears. This proves the
            // conversion's busy cursor was removed and its button re-enabled before the rename
            // showed its result.
            if (m.title == QStringLiteral("Rename Results"))
                screen_restored_at_rename =
                    r.sieve->loc_manager->btn_logToCSV->isEnabled() && !QApplication::overrideCursor();
            // Answering Ok at once lets the rename finish without a real dialog.
            return QMessageBox::Ok;
        };
        r.write_log("LOC_20251110_142855.log");
        r.write_log("LOC_20251110_150000.log");
        r.sieve->chk_logToCSV_beforeRename->setChecked(true);
        r.sieve->btn_rnRename->click();
        // Right after the click, the rename is only marked as waiting, because the conversion is
        // still running in its job.
        QVERIFY(r.sieve->_pending_rename);
        QVERIFY(r.job_over());
        // The rename box arrives only after the job's finish report, so it has to be waited for
        // separately from the job itself.
        QVERIFY(wait_for([&] { return !boxes.shown.isEmpty(); }));
        QCOMPARE(r.story(), (QStringList{"[Coordinator] CheckBox Checked: Run LogToCSV first.", "Log to CSV: Done.",
                                         "[Coordinator] LogToCSV finished, starting Rename...", "Rename Results:"}));
        QVERIFY(screen_restored_at_rename);
        QVERIFY(!r.sieve->_pending_rename);
        QCOMPARE(boxes.shown.size(), 1);
        QCOMPARE(boxes.shown[0].text, "LOC_20251110_142855.csv → rn/30_1110_142855.csv\n"
                                      "LOC_20251110_150000.csv → rn/m30_1110_150000.csv");
        // Each log goes to toCSV/backup. Each converted table is backed up to rn/backup and copied
        // to rn under its new name. No file is left at the top of logs or of toCSV.
        QCOMPARE(listing(r.logs_dir).keys(),
                 (QStringList{"toCSV/backup/LOC_20251110_142855.log", "toCSV/backup/LOC_20251110_150000.log",
                              "toCSV/rn/30_1110_142855.csv", "toCSV/rn/backup/LOC_20251110_142855.csv",
                              "toCSV/rn/backup/LOC_20251110_150000.csv", "toCSV/rn/m30_1110_150000.csv"}));
    }

    // With the box unticked, the press renames synchronously. The story is checked straight after
    // the click, without any waiting.
    void unticked_box_renames_at_once() {
        Rig r;
        testsupport::Boxes boxes;
        r.write_log("LOC_20251110_142855.log");
        // An existing table gives the rename something to work on, while the log next to it is
        // left unconverted.
        r.cwd.write("logs/toCSV/LOC_20251110_120000.csv", "frame\n");
        r.sieve->btn_rnRename->click();
        QCOMPARE(r.story(), QStringList{"Rename Results:"});
        QVERIFY(!r.sieve->loc_manager->logToCSV_running());
        QVERIFY(!r.sieve->_pending_rename);
        QVERIFY(QFileInfo::exists(r.logs_dir + "/LOC_20251110_142855.log")); // not converted
    }

    void no_job_drops_the_rename() {
        Rig r;
        testsupport::Boxes boxes;
        r.cwd.write("logs/toCSV/LOC_20251110_120000.csv", "frame\n");
        // An empty log path makes log-to-CSV start no job, so the waiting rename is dropped during
        // the click itself.
        r.sieve->loc_manager->lineE_path->clear();
        r.sieve->chk_logToCSV_beforeRename->setChecked(true);
        r.sieve->btn_rnRename->click();
        QVERIFY(!r.sieve->_pending_rename);
        QCOMPARE(r.story(), (QStringList{"[Coordinator] CheckBox Checked: Run LogToCSV first.",
                                         "[Coordinator] LogToCSV started no job, rename dropped."}));
        // A later plain conversion renames nothing.
        const auto before = listing(r.logs_dir + "/toCSV");
        r.write_log("LOC_20251110_142855.log");
        r.sieve->loc_manager->lineE_path->setText(r.logs_dir);
        r.sieve->loc_manager->btn_logToCSV->click();
        QVERIFY(r.job_over());
        // Gives a wrongly queued rename time to run before the negative checks that follow.
        hubtest::settle(50);
        QVERIFY(!r.story().contains("Rename Results:"));
        QVERIFY(boxes.shown.isEmpty());
        // Neither the earlier table nor the new one is renamed, and no rn folder is created.
        QVERIFY(QFileInfo::exists(r.logs_dir + "/toCSV/LOC_20251110_120000.csv"));
        QVERIFY(QFileInfo::exists(r.logs_dir + "/toCSV/LOC_20251110_142855.csv"));
        QVERIFY(!QFileInfo::exists(r.logs_dir + "/toCSV/rn"));
        Q_UNUSED(before);
    }

    void a_failed_conversion_drops_the_rename() {
        Rig r;
        // Boxes opened here stay open until close_when returns true or 5000 ms pass. This lets the
        // test see what happened while the error box was still up.
        testsupport::NestedBoxes boxes(5000);
        r.write_log("LOC_20251110_142855.log");
        r.write_log("LOC_20251110_150000.log");
        // This table is what a rename would move if it were not dropped.
        r.cwd.write("logs/toCSV/LOC_20251110_090000.csv", "frame\n"); // waits in the rename folder
        // A folder with the second table's name makes writing that table fail, which ends the job
        // with an error.
        QDir().mkpath(r.logs_dir + "/toCSV/LOC_20251110_150000.csv"); // the second table cannot be written
        int open_at_drop = -1;
        // Closes a box only once the drop line has been logged, and records how many boxes were
        // open at that moment.
        boxes.close_when = [&](const dodaz::seams::MessageRequest&) {
            if (r.story().contains("[Coordinator] LogToCSV failed, rename dropped.")) {
                open_at_drop = boxes.open_now;
                return true;
            }
            return false;
        };
        r.sieve->chk_logToCSV_beforeRename->setChecked(true);
        r.sieve->btn_rnRename->click();
        QVERIFY(r.job_over());
        QVERIFY(wait_for([&] { return boxes.open_now == 0 && !boxes.shown.isEmpty(); }));
        QCOMPARE(open_at_drop, 1); // decided while the error box is still open
        QCOMPARE(boxes.shown.size(), 1);
        QCOMPARE(boxes.shown[0].title, QStringLiteral("Worker Error"));
        // "Log to CSV: Done." still follows the failure, so the coordinator cannot judge success
        // by that line. The drop decision comes after it.
        QCOMPARE(r.story(), (QStringList{"[Coordinator] CheckBox Checked: Run LogToCSV first.",
                                         r.logs.texts("sieve_LocCSV", "error").value(0).section('\n', 0, 0),
                                         "Log to CSV: Done.", "[Coordinator] LogToCSV failed, rename dropped."}));
        QVERIFY(!r.sieve->_pending_rename);
        // No file of the rename folder moved.
        QVERIFY(QFileInfo::exists(r.logs_dir + "/toCSV/LOC_20251110_090000.csv"));
        // The table converted from the first log stays in toCSV, unrenamed.
        QVERIFY(QFileInfo::exists(r.logs_dir + "/toCSV/LOC_20251110_142855.csv"));
        QVERIFY(!QFileInfo::exists(r.logs_dir + "/toCSV/rn"));
    }

    void a_press_while_a_rename_waits_is_ignored() {
        Rig r;
        testsupport::Boxes boxes;
        r.write_log("LOC_20251110_142855.log");
        r.sieve->chk_logToCSV_beforeRename->setChecked(true);
        r.sieve->btn_rnRename->click();
        // The flag from the first press is still set, so this press and the one after it are
        // refused.
        r.sieve->btn_rnRename->click(); // before the job has reported its end
        r.sieve->chk_logToCSV_beforeRename->setChecked(false);
        r.sieve->btn_rnRename->click(); // a plain rename must not run either
        // One "rename busy" warning is logged for each of the two refused presses.
        QCOMPARE(r.logs.count("rename busy", "warning"), 2);
        QVERIFY(r.job_over());
        QVERIFY(wait_for([&] { return !boxes.shown.isEmpty(); }));
        hubtest::settle(50);
        QCOMPARE(r.story().count("Rename Results:"), 1);
        QCOMPARE(r.story().count("[Coordinator] CheckBox Checked: Run LogToCSV first."), 1);
        // Only the one log's table was renamed and backed up, which shows neither refused press
        // ran later.
        QCOMPARE(listing(r.logs_dir + "/toCSV/rn").keys(),
                 (QStringList{"30_1110_142855.csv", "backup/LOC_20251110_142855.csv"}));
    }

    void other_jobs_leave_a_waiting_rename_alone() {
        Rig r;
        testsupport::Boxes boxes;
        // Sets the waiting state by hand, without starting a job.
        r.sieve->_pending_rename = true; // as left by a press whose job has not ended
        // Finish reports that name the compare and chart buttons must not start the waiting
        // rename.
        emit r.sieve->loc_manager->sig_task_finished(r.sieve->loc_manager->btn_compCSV, "Compare: All done.");
        emit r.sieve->loc_manager->sig_task_finished(r.sieve->loc_manager->btn_chartPlot, "Draw Charts Done. steps=0");
        QVERIFY(r.sieve->_pending_rename);
        QVERIFY(!r.story().contains("Rename Results:"));
        // Puts back the flag the test set by hand.
        r.sieve->_pending_rename = false;
    }
};

// QTEST_MAIN creates the application object and runs every private slot as a test.
QTEST_MAIN(TestSieveHub)
#include "test_sieve_hub.moc"
