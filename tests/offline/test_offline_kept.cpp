// Every analyzer job on the hub's form changes files only at the names it
// gives: inputs are kept (a converted log only moves into its backup
// folder), an earlier output of the same name is replaced by a whole file,
// and a job whose output folder cannot be written leaves the whole tree as
// it was, the earlier output included.
#include "analyzers/sieve_noiseGain.h"
#include "tests/offline/snr_form.h"
#include "analyzers/sieve_relabel.h"
#include "analyzers/sieve_trackSheet.h"
#include "libs/dodaz/seams.h"
#include "libs/dodaz/ui_tools.h"
#include "libs/zazarude/parseTools.h"
#include "tests/chart/readonly_dir.h"
#include "tests/offline/file_size_limit.h"
#include "tests/offline/offline_inputs.h"
#include "tests/support/box_recorder.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_cwd.h"
#include "tests/support/time_scale.h"
#include "tests/support/tree_listing.h"

#include <cerrno>
#include <cstring>
#include <QApplication>
#include <QCheckBox>
#include <QImageReader>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <memory>

using testsupport::diff_trees;
using testsupport::list_tree;

namespace {

// The two analyzers that write files from jobs, on a fresh hub form.
struct Rig {
    testsupport::TempCwd cwd;
    testsupport::LogCapture logs;
    testsupport::Boxes boxes;
    QObject hub;
    // Declared before the analyzers, so the form exists when they are built with it; Rig's
    // destructor resets it before any other member goes.
    std::unique_ptr<QWidget> form{dodaz::ui_tools::load_form(QStringLiteral("ui/sieve.ui"))};
    Sieve_TrackSheet* sheet = new Sieve_TrackSheet(form.get(), &hub);
    Sieve_NoiseGain* snr = new Sieve_NoiseGain(form.get(), &hub);
    Sieve_Rename* rename = new Sieve_Rename(form.get(), &hub);
    QSignalSpy sheet_done{sheet, &Sieve_TrackSheet::sig_task_finished};
    QSignalSpy snr_done{snr, &Sieve_NoiseGain::sig_task_finished};
    // Copied during member setup, before the constructor body replaces `open_in_viewer`, so it
    // holds the handler that was in place and the destructor can put that one back.
    dodaz::seams::Handlers saved = dodaz::seams::handlers();
    QDir dir{cwd.path()};

    Rig() {
        // A stub that reports success for any path, so a job that ends by opening a result opens
        // nothing during the test.
        dodaz::seams::handlers().open_in_viewer = [](const QString&) { return true; };
    }
    ~Rig() {
        // Runs first in the body, while the spies, the saved handlers and the working folder are
        // all still alive.
        form.reset(); // waits for a job still running
        dodaz::seams::handlers().open_in_viewer = saved.open_in_viewer;
        // Override cursors stack, so this pops until none is left; a job ended early may have set
        // one and not restored it, and the next row would start with it.
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    }
    // The end of the job the press started; at once when the press started
    // none (its button never went disabled).
    bool wait(QSignalSpy& spy, const QWidget* button) {
        // Short-circuits in order: a still-enabled button means no job started, so true at once; a
        // signal already counted means it ended before the wait; otherwise wait up to the scaled
        // timeout, then look at the count once more.
        return button->isEnabled() || spy.count() > 0 || spy.wait(testsupport::scaled_ms(30000)) || spy.count() > 0;
    }
};

// One row of the job table: where a job writes, one name to seed as an earlier output, the names
// it may add, how to lay out its inputs, how to run it, and how to judge a written file.
struct Job {
    QString output_folder; // relative to the working folder
    QString earlier;       // an output name the job writes, relative
    QStringList outputs;   // wildcards of every output name
    std::function<void(Rig&)> inputs;
    std::function<bool(Rig&)> run; // starts the job and waits for its end
    // Given the rig and an absolute path, tells whether a file the job added or changed is
    // complete; never called on folders or on files under a backup folder.
    std::function<bool(Rig&, const QString&)> whole;
};

bool png_whole(Rig&, const QString& path) {
    QImageReader r(path);
    // A cut-off PNG fails to decode, so a null image or any reader error set means not whole;
    // `UnknownError` is the reader's value when nothing went wrong.
    return !r.read().isNull() && r.error() == QImageReader::UnknownError;
}

// Equal to what a fresh conversion of the log, now in the backup folder, gives.
bool table_whole(Rig& r, const QString& path) {
    QTemporaryDir ref;
    const QString org = ref.filePath(QStringLiteral("o.csv")), asmt = ref.filePath(QStringLiteral("a.csv"));
    // The base drops `_asmt`, e.g. `logs/toCSV/LOC_1_asmt.csv` gives `LOC_1`, so the reference is
    // built from `logs/toCSV/backup/LOC_1.log` and compared with the asmt table.
    const QString base = QFileInfo(path).completeBaseName().remove(QStringLiteral("_asmt"));
    zazarude::parseTools::parseFile_mcuLog_toCSV(r.dir.filePath(QStringLiteral("logs/toCSV/backup/") + base + ".log"),
                                                 true, org, asmt);
    return offlinetest::read_bytes(path) == offlinetest::read_bytes(path.endsWith("_asmt.csv") ? asmt : org);
}

void inputs_log_to_csv(Rig& r) {
    for (int i = 0; i < 3; ++i)
        offlinetest::write_bytes(r.dir.filePath(QStringLiteral("logs/LOC_%1.log").arg(i)),
                                 offlinetest::location_log(50, i));
    // Its result is not checked: in the folder-is-file row `logs/toCSV` is already a regular file
    // and this mkpath fails, which is the fault under test.
    r.dir.mkpath(QStringLiteral("logs/toCSV/backup"));
}

bool run_log_to_csv(Rig& r) {
    r.sheet->lineE_path->setText(r.dir.filePath(QStringLiteral("logs")));
    // Checked so the job also writes the `_asmt` tables that `table_whole` knows how to rebuild.
    r.sheet->chk_parseASMT->setChecked(true);
    r.sheet->btn_logToCSV->click();
    return r.wait(r.sheet_done, r.sheet->btn_logToCSV);
}

void inputs_compare(Rig& r) {
    for (const char* n : {"A", "B"})
        offlinetest::write_bytes(r.dir.filePath(QStringLiteral("tables/%1.csv").arg(QLatin1String(n))),
                                 offlinetest::location_table(60, n[0]));
}

bool run_compare(Rig& r) {
    r.sheet->lineE_compPath->setText(r.dir.filePath(QStringLiteral("tables")));
    r.sheet->lineE_compBaseFile->setText(r.dir.filePath(QStringLiteral("tables/A.csv")));
    // Start and end index both 0, the same range the chart job is given.
    r.sheet->lineE_idxStart->setText(QStringLiteral("0"));
    r.sheet->lineE_idxEnd->setText(QStringLiteral("0"));
    // Off so the job writes its PNGs without showing a plot window.
    r.sheet->chk_compPlotShow->setChecked(false);
    r.sheet->btn_compCSV->click();
    return r.wait(r.sheet_done, r.sheet->btn_compCSV);
}

void inputs_chart(Rig& r) {
    for (const char* a : {"30", "m30"})
        offlinetest::write_bytes(r.dir.filePath(QStringLiteral("charts/%1_roomA_run1.csv").arg(QLatin1String(a))),
                                 offlinetest::location_table(60, 3));
}

bool run_chart(Rig& r) {
    Sieve_TrackSheet* t = r.sheet;
    t->lineE_chartPath->setText(r.dir.filePath(QStringLiteral("charts")));
    t->lineE_idxStart2->setText(QStringLiteral("0"));
    t->lineE_idxEnd2->setText(QStringLiteral("0"));
    // Only `ap0` and `fov` on, the choice that gives the seeded earlier name
    // `roomA_run1_ap0_fov_clstR.png`.
    for (QCheckBox* on : {t->chk_ap0, t->chk_fov})
        on->setChecked(true);
    for (QCheckBox* off : {t->chk_ap1, t->chk_rangeBearing, t->chk_appDet, t->chk_invX, t->chk_chartPlotShow})
        off->setChecked(false);
    t->btn_chartPlot->click();
    return r.wait(r.sheet_done, t->btn_chartPlot);
}

void inputs_snr(Rig& r) {
    for (const char* a : {"m30", "0", "30"})
        offlinetest::write_capture(r.dir.filePath(QStringLiteral("rec/%1_T_1.fifo").arg(QLatin1String(a))), 5);
}

bool run_snr(Rig& r) {
    Sieve_NoiseGain* s = r.snr;
    offlinetest::start_snr_job(s, r.dir.filePath(QStringLiteral("rec")));
    return r.wait(r.snr_done, s->btn_start);
}

// Keyed by row name; QMap keys come out sorted, so data rows appear in alphabetical job order.
// Jobs that make their own output folder list the folder among their outputs; log to CSV does not,
// as its inputs step makes it.
QMap<QString, Job> jobs() {
    return {
        {QStringLiteral("log to CSV"),
         {QStringLiteral("logs/toCSV"),
          QStringLiteral("logs/toCSV/LOC_1.csv"),
          {QStringLiteral("logs/toCSV/*.csv"), QStringLiteral("logs/toCSV/backup/*.log")},
          inputs_log_to_csv,
          run_log_to_csv,
          table_whole}},
        {QStringLiteral("compare"),
         {QStringLiteral("tables/compareCSV"),
          QStringLiteral("tables/compareCSV/A_distAng0_ap0.png"),
          {QStringLiteral("tables/compareCSV"), QStringLiteral("tables/compareCSV/*.png")},
          inputs_compare,
          run_compare,
          png_whole}},
        {QStringLiteral("chart"),
         {QStringLiteral("charts/toFoV"),
          QStringLiteral("charts/toFoV/roomA_run1_ap0_fov_clstR.png"),
          {QStringLiteral("charts/toFoV"), QStringLiteral("charts/toFoV/*.png")},
          inputs_chart,
          run_chart,
          png_whole}},
        {QStringLiteral("SNR"),
         {QStringLiteral("rec/snr_rxPower"),
          QStringLiteral("rec/snr_rxPower/Result_T_1_SNR.png"),
          {QStringLiteral("rec/snr_rxPower"), QStringLiteral("rec/snr_rxPower/*.png")},
          inputs_snr,
          run_snr,
          png_whole}},
    };
}

// Passed through the data table as `int`, since the column type is `int`.
enum Fault { None, ReadOnly, DiskFull, FolderIsFile };

const QByteArray kEarlier = "an earlier output, to be replaced whole or kept as it is\n";

} // namespace

class TestOfflineKept : public QObject {
    Q_OBJECT

private slots:
    // Four rows per job: one writable run and one for each fault.
    void outputs_only_at_their_names_data() {
        QTest::addColumn<QString>("job");
        QTest::addColumn<int>("fault");
        for (const QString& name : jobs().keys()) {
            QTest::newRow(qPrintable(name + QStringLiteral(", writable"))) << name << int(None);
            QTest::newRow(qPrintable(name + QStringLiteral(", read-only output folder"))) << name << int(ReadOnly);
            QTest::newRow(qPrintable(name + QStringLiteral(", disk full"))) << name << int(DiskFull);
            QTest::newRow(qPrintable(name + QStringLiteral(", output folder name taken by a file")))
                << name << int(FolderIsFile);
        }
    }
    void outputs_only_at_their_names() {
        QFETCH(QString, job);
        QFETCH(int, fault);
        // `value` gives a default-built Job for an unknown name; every row name here comes from
        // the same `jobs()` map.
        const Job spec = jobs().value(job);
        Rig r;
        // With the output folder's name taken by a regular file, nothing can be
        // made under it, whoever runs the test.
        const QString earlier = fault == FolderIsFile ? spec.output_folder : spec.earlier;
        QVERIFY(offlinetest::write_bytes(r.dir.filePath(earlier), kEarlier));
        spec.inputs(r);
        std::unique_ptr<charttest::ReadOnlyDir> ro;
        if (fault == ReadOnly) {
            // Made after inputs are laid out, as the inputs step itself writes under some output
            // folders.
            ro = std::make_unique<charttest::ReadOnlyDir>(r.dir.filePath(spec.output_folder));
            if (ro->writable())
                QSKIP("cannot make a folder unwritable here (neither mode bits nor the immutable flag hold)");
        }
        // Taken after inputs and faults are set up, so the diff shows only what the job did.
        const auto before = list_tree(r.dir.path());
        {
            // Every output of these jobs is larger than this.
            std::unique_ptr<offlinetest::FileSizeLimit> full;
            if (fault == DiskFull) {
                full = std::make_unique<offlinetest::FileSizeLimit>(kEarlier.size() + 16);
                // Fails the row instead of passing it vacuously when the limit could not be
                // applied.
                QVERIFY(full->holds());
            }
            // True when the job ended or never started; the limit is lifted at the end of this
            // block, before the tree is listed again.
            QVERIFY(spec.run(r));
        }
        ro.reset();
        const auto after = list_tree(r.dir.path());
        const auto diff = diff_trees(before, after);
        // Under any fault: no entry added, removed or changed, the earlier file byte for byte, and
        // some report in a box, error log or warning log.
        if (fault != None) {
            QVERIFY2(diff.empty(), qPrintable(diff.describe()));
            QCOMPARE(offlinetest::read_bytes(r.dir.filePath(earlier)), kEarlier);
            const bool reported = !r.boxes.shown.isEmpty() ||
                                  !r.logs.texts(QString(), QStringLiteral("error")).isEmpty() ||
                                  !r.logs.texts(QString(), QStringLiteral("warning")).isEmpty();
            // An output folder that cannot be made ends the chart press before
            // any job, with the failure on the error output only.
            if (fault != FolderIsFile || job != QStringLiteral("chart"))
                QVERIFY2(reported, "the failed write went unreported");
            if (fault == DiskFull) {
                // The report gives the system's reason, as a full disk would.
                QStringList reports = r.logs.texts(QString(), QStringLiteral("error")) +
                                      r.logs.texts(QString(), QStringLiteral("warning"));
                for (const auto& box : r.boxes.shown)
                    reports << box.text;
                const QString all = reports.join(u'\n');
                // The reason must follow `: ` in the system's own words for a file too large,
                // converted from the local encoding, and no report may fall back to a generic
                // unknown-error text.
                QVERIFY2(all.contains(QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(EFBIG))),
                         qPrintable(all));
                QVERIFY2(!all.contains(QStringLiteral("Unknown error")), qPrintable(all));
            }
            return;
        }
        // Exactly one existing name changes, the seeded earlier output; any other changed entry
        // means an input or unrelated file was rewritten.
        QVERIFY2(diff.changed == QStringList{spec.earlier}, qPrintable(diff.describe()));
        QVERIFY2(r.boxes.shown.isEmpty(), qPrintable(r.boxes.shown.value(0).text));
        // Inputs stay, or move unchanged into the backup folder.
        for (const QString& gone : diff.removed) {
            // E.g. a removed `logs/LOC_0.log` must reappear as `logs/toCSV/backup/LOC_0.log` with
            // the same listing value, i.e. unchanged bytes.
            const QString to =
                QFileInfo(gone).dir().filePath(QStringLiteral("toCSV/backup/") + QFileInfo(gone).fileName());
            QVERIFY2(after.value(to) == before.value(gone), qPrintable(gone + QStringLiteral(" lost")));
        }
        testsupport::TreeListing added;
        for (const QString& name : diff.added)
            added.insert(name, after.value(name));
        // Whatever is added and matches none of the job's output wildcards is a stray entry and
        // fails the row.
        const auto stray = testsupport::without(added, spec.outputs);
        QVERIFY2(stray.isEmpty(), qPrintable(stray.keys().join(QStringLiteral(", "))));
        // Folders are skipped, and backup copies were already checked against their inputs above.
        for (const QString& name : diff.added + diff.changed)
            if (after.value(name) != "dir" && !name.contains(QStringLiteral("/backup/")))
                QVERIFY2(spec.whole(r, r.dir.filePath(name)), qPrintable(name + QStringLiteral(" is not whole")));
    }

    // A batch whose moves cannot land - the target folder unwritable, or no
    // room for the backup copies - loses no recording and leaves no partial
    // file: every file in the tree afterwards holds the bytes of a recording,
    // and every recording's bytes are still in the tree.
    void rename_that_cannot_land_data() {
        QTest::addColumn<int>("fault");
        QTest::newRow("read-only target folder") << int(ReadOnly);
        QTest::newRow("disk full") << int(DiskFull);
    }
    void rename_that_cannot_land() {
        QFETCH(int, fault);
        Rig r;
        // Four recordings named by date and time, each with distinct content.
        for (int i = 0; i < 4; ++i)
            QVERIFY(offlinetest::write_bytes(r.dir.filePath(QStringLiteral("rec/LOC_20251110_1428%1.log").arg(10 + i)),
                                             offlinetest::location_log(40, i)));
        QVERIFY(r.dir.mkpath(QStringLiteral("rec/rn/backup")));
        r.rename->lineE_rnPath->setText(r.dir.filePath(QStringLiteral("rec")));
        r.rename->lineE_rnTargetFolder->setText(QStringLiteral("rn"));
        r.rename->lineE_rnStartDeg->setText(QStringLiteral("0"));
        r.rename->lineE_rnEndDeg->setText(QStringLiteral("30"));
        r.rename->lineE_rnInvDeg->setText(QStringLiteral("10"));
        // Auto-generation may show its own boxes; they are cleared next so the count at the end
        // covers only the rename.
        r.rename->btn_rnAutoGen->click();
        r.boxes.shown.clear();
        QSet<QByteArray> recordings;
        const auto before = list_tree(r.dir.path());
        // The content values of every file before the rename; folders are skipped.
        for (const QByteArray& h : before)
            if (h != "dir")
                recordings.insert(h);

        std::unique_ptr<charttest::ReadOnlyDir> ro;
        if (fault == ReadOnly) {
            ro = std::make_unique<charttest::ReadOnlyDir>(r.dir.filePath(QStringLiteral("rec/rn")));
            if (ro->writable())
                QSKIP("cannot make a folder unwritable here (neither mode bits nor the immutable flag hold)");
        }
        {
            std::unique_ptr<offlinetest::FileSizeLimit> full;
            if (fault == DiskFull)
                full = std::make_unique<offlinetest::FileSizeLimit>(1000);
            // Called directly rather than through a button, so the checks below run only after it
            // returns.
            r.rename->do_rnRename();
        }
        ro.reset();
        const auto after = list_tree(r.dir.path());
        QSet<QByteArray> kept;
        // Every file afterwards must be one of the recordings; being a set, a recording found both
        // in place and in a backup copy counts once.
        for (auto it = after.cbegin(); it != after.cend(); ++it)
            if (it.value() != "dir") {
                QVERIFY2(recordings.contains(it.value()),
                         qPrintable(it.key() + QStringLiteral(" is not a whole recording")));
                kept.insert(it.value());
            }
        // Equal sets also prove none of the recordings vanished.
        QCOMPARE(kept, recordings);
        QCOMPARE(r.boxes.shown.size(), 4); // one "Rename Error" a file
        for (const auto& box : r.boxes.shown)
            QCOMPARE(box.title, QStringLiteral("Rename Error"));
    }
};

// With widgets linked, `QTEST_MAIN` builds a QApplication, which the loaded form and the override
// cursor need.
QTEST_MAIN(TestOfflineKept)
#include "test_offline_kept.moc"
