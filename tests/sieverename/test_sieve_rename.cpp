// The rename analyzer on the hub's form: the angle list (configuration and
// Auto Gen), the preview, and batches over real folders. Every batch test
// lists the folders before and after, so a file the rule does not name
// cannot change unnoticed.
#include "analyzers/sieve_relabel.h"
#include "libs/dodaz/seams.h"
#include "libs/dodaz/ui_tools.h"
#include "tests/support/box_recorder.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_cwd.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

using testsupport::LogCapture;

namespace {

// Every file under root: relative path -> its content.
using Listing = QMap<QString, QByteArray>;

// Maps each file under root, hidden ones included and searched through every subfolder, to its
// bytes, keyed by its path relative to root. Comparing two such maps shows a file added, missing,
// moved or changed, so a batch can be checked against the whole expected result rather than one
// name at a time. Folders are not keys here, so an empty folder is only seen through folders().
Listing listing(const QString& root) {
    Listing out;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        QFile f(p);
        f.open(QIODevice::ReadOnly);
        out.insert(QDir(root).relativeFilePath(p), f.readAll());
    }
    return out;
}

// Sorted relative paths of every subfolder under root. Folders that hold no file never appear in
// listing(), so tests use this to show which target, backup, dep or app folders a batch made, or
// that it made none.
QStringList folders(const QString& root) {
    QStringList out;
    QDirIterator it(root, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    out.sort();
    return out;
}

// Sets up one form with one analyzer inside a temporary working folder. The form is loaded from
// ui/sieve.ui and Sieve_Rename is built on it, with the bare hub object as the second argument. rn
// is a raw pointer that Rig itself never deletes.
struct Rig {
    testsupport::TempCwd cwd;
    QObject hub;
    std::unique_ptr<QWidget> form;
    Sieve_Rename* rn = nullptr;
    QString recs; // the folder of recordings

    // The data folder is recs under the temporary folder and the target folder text is "rn". That
    // is why the tests expect renamed files under recs/rn and the old names under recs/rn/backup.
    Rig() : form(dodaz::ui_tools::load_form(QStringLiteral("ui/sieve.ui"))) {
        rn = new Sieve_Rename(form.get(), &hub);
        recs = cwd.path() + QStringLiteral("/recs");
        QDir().mkpath(recs);
        rn->lineE_rnPath->setText(recs);
        rn->lineE_rnTargetFolder->setText(QStringLiteral("rn"));
    }
    // Each recording holds its own name, so a moved file is recognisable.
    void record(const QStringList& names) const {
        // Each file is written under its own name in recs. Because content() at the end of this
        // namespace rebuilds the same bytes from a name, an expected listing can show which
        // original ended up at each new path.
        for (const QString& n : names) {
            QFile f(recs + u'/' + n);
            f.open(QIODevice::WriteOnly);
            f.write("content of " + n.toUtf8());
        }
    }
    // Replaces every entry in the angle list and then selects one. With an empty list, index 0
    // does not exist, so the combo box is left with no current item; passing -1 clears the
    // selection on purpose.
    void angles(const QStringList& items, int current) const {
        rn->comb_rnDegree->clear();
        rn->comb_rnDegree->addItems(items);
        rn->comb_rnDegree->setCurrentIndex(current);
    }
    // Every entry text in the angle list, in order. Tests use it to check that a refused load or
    // Auto Gen left the old list as it was.
    QStringList items() const {
        QStringList out;
        for (int i = 0; i < rn->comb_rnDegree->count(); ++i)
            out << rn->comb_rnDegree->itemText(i);
        return out;
    }
};

// The exact bytes that record() writes for a name, used on the value side of expected listings.
QByteArray content(const QString& name) {
    return "content of " + name.toUtf8();
}

// The separator between an old name and its new path in each line of the results box and the
// results log.
const QString kArrow = QStringLiteral(" \u2192 ");

} // namespace

// Exercises Sieve_Rename on the real form. Batches move files from the data folder into the target
// folder, keep backups, and step through the angle list. Auto Gen and Load Config fill that list,
// and the preview follows every control. Message boxes and the folder dialog go through
// dodaz::seams, so the tests can record them or answer them without showing a window.
class TestSieveRename : public QObject {
    Q_OBJECT

private slots:
    // ---- batch ----

    void four_recordings_take_the_series_from_the_current_angle() {
        Rig r;
        testsupport::Boxes boxes;
        LogCapture logs;
        // Made out of order: the batch takes them in the order they were recorded.
        r.record({"LOC_20251111_080000.log", "LOC_20251110_142901.log", "LOC_20251110_142855.log",
                  "LOC_20251110_143002.log"});
        // Index 2 is current, so the earliest recording takes "20" and the later ones wrap round
        // to "0", "10" and "20" again. Four files moved from index 2 in a three-entry list land
        // back on index 0, which is what the check further down expects.
        r.angles({"0", "10", "20"}, 2);
        r.rn->do_rnRename();

        const Listing after = listing(r.recs);
        // Each new name is the angle, an underscore, the last four digits of the eight-digit code,
        // an underscore and the six-digit code, with the extension kept. The file itself is moved
        // and a copy of the original stays under its old name.
        const Listing expected{
            {"rn/20_1110_142855.log", content("LOC_20251110_142855.log")},
            {"rn/0_1110_142901.log", content("LOC_20251110_142901.log")},
            {"rn/10_1110_143002.log", content("LOC_20251110_143002.log")},
            {"rn/20_1111_080000.log", content("LOC_20251111_080000.log")},
            // Byte-identical backups under the old names.
            {"rn/backup/LOC_20251110_142855.log", content("LOC_20251110_142855.log")},
            {"rn/backup/LOC_20251110_142901.log", content("LOC_20251110_142901.log")},
            {"rn/backup/LOC_20251110_143002.log", content("LOC_20251110_143002.log")},
            {"rn/backup/LOC_20251111_080000.log", content("LOC_20251111_080000.log")},
        };
        QCOMPARE(after, expected);
        // Only the target folder and its backup folder exist, because the dep and app box is not
        // ticked.
        QCOMPARE(folders(r.recs), (QStringList{"rn", "rn/backup"}));
        QCOMPARE(r.rn->comb_rnDegree->currentIndex(), 0);

        // The results box and the info log list the old name and the new path in batch order,
        // which follows the codes rather than the order record() used. Paths are relative to the
        // data folder.
        const QString results = QStringList{"LOC_20251110_142855.log" + kArrow + "rn/20_1110_142855.log",
                                            "LOC_20251110_142901.log" + kArrow + "rn/0_1110_142901.log",
                                            "LOC_20251110_143002.log" + kArrow + "rn/10_1110_143002.log",
                                            "LOC_20251111_080000.log" + kArrow + "rn/20_1111_080000.log"}
                                    .join('\n');
        QCOMPARE(boxes.shown.size(), 1);
        QCOMPARE(boxes.shown[0].title, QStringLiteral("Rename Results"));
        QCOMPARE(boxes.shown[0].icon, QMessageBox::Information);
        QCOMPARE(boxes.shown[0].text, results);
        QCOMPARE(logs.texts("sieve_RN", "info"), QStringList{"Rename Results:\n" + results});
        // The preview follows the new current angle.
        QCOMPARE(r.rn->lineE_rnPreview->text(), QStringLiteral("work_folder/rn/0_1110_142855.log"));
    }

    // Each row gives the recordings, the angle list starting at index 0, the three option boxes
    // and the place each file should end up. A file that should not move is listed under its own
    // name.
    void naming_rule_in_a_batch_data() {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("angles");
        QTest::addColumn<bool>("detout");
        QTest::addColumn<QString>("subtitle"); // ticked when not null
        QTest::addColumn<bool>("depApp");
        QTest::addColumn<QStringList>("renamed"); // relative to recs, in file order
        QTest::newRow("mirrored angle, log") << QStringList{"LOC_20251110_142855.log"} << QStringList{"m30"} << false
                                             << QString() << false << QStringList{"rn/m30_1110_142855.log"};
        // With detout ticked, "_detout" is added just before the extension of a table that ends in
        // "_asmt.csv".
        QTest::newRow("asmt csv at 30_dep with detout")
            << QStringList{"LOC_20251110_142855_asmt.csv"} << QStringList{"30_dep"} << true << QString() << false
            << QStringList{"rn/30_dep_1110_142855_asmt_detout.csv"};
        // The five files show when detout applies. It is added only for a lower-case ".csv" name
        // that does not end in "_enh". The .log, .fifo, upper-case .CSV and _enh.csv names keep
        // their endings.
        QTest::newRow("detout only on .csv without _enh")
            << QStringList{"A_20251110_100000.log", "B_20251110_100001.fifo", "C_20251110_100002_enh.csv",
                           "D_20251110_100003.CSV", "E_20251110_100004.csv"}
            << QStringList{"1", "2", "3", "4", "5"} << true << QString() << false
            << QStringList{"rn/1_1110_100000.log", "rn/2_1110_100001.fifo", "rn/3_1110_100002_enh.csv",
                           "rn/4_1110_100003.CSV", "rn/5_1110_100004_detout.csv"};
        // A sub-title that is ticked but empty still takes the place of the four-digit part, which
        // leaves two underscores in a row.
        QTest::newRow("empty sub-title") << QStringList{"LOC_20251110_142855.log"} << QStringList{"30"} << false
                                         << QString("") << false << QStringList{"rn/30__142855.log"};
        // The sub-title is trimmed before it goes into the name.
        QTest::newRow("sub-title, trimmed") << QStringList{"LOC_20251110_142855.log"} << QStringList{"30"} << false
                                            << QString("  roomA ") << false << QStringList{"rn/30_roomA_142855.log"};
        // A name without the date-time code gets zeros in both parts instead of being skipped.
        QTest::newRow("no date-time code") << QStringList{"plain.csv"} << QStringList{"30"} << false << QString()
                                           << false << QStringList{"rn/30_0000_000000.csv"};
        // With the box ticked, an angle that ends in "_dep" or "_app" sends its file to the dep or
        // app subfolder of the target. A plain angle stays in the target itself.
        QTest::newRow("dep and app folders")
            << QStringList{"L_20251110_100000.log", "L_20251110_100001.log", "L_20251110_100002.log"}
            << QStringList{"30_dep", "30_app", "30"} << false << QString() << true
            << QStringList{"rn/dep/30_dep_1110_100000.log", "rn/app/30_app_1110_100001.log", "rn/30_1110_100002.log"};
        QTest::newRow("dep angle without the box")
            << QStringList{"L_20251110_100000.log"} << QStringList{"30_dep"} << false << QString() << false
            << QStringList{"rn/30_dep_1110_100000.log"};
        // Two tables from one recording count as two files, so each takes the next angle in the
        // list.
        QTest::newRow("one recording's two tables take two angles")
            << QStringList{"LOC_20251110_142855.csv", "LOC_20251110_142855_enh.csv"} << QStringList{"10", "20"} << false
            << QString() << false << QStringList{"rn/10_1110_142855.csv", "rn/20_1110_142855_enh.csv"};
        // notes.txt matches no rule, so it stays where it is and gets no backup, because its
        // expected path equals its own name.
        QTest::newRow("other files stay")
            << QStringList{"LOC_20251110_142855.log", "notes.txt"} << QStringList{"5"} << false << QString() << false
            << QStringList{"rn/5_1110_142855.log", "notes.txt"};
    }
    // Sets the controls from one row, runs a batch and checks the whole data folder and every
    // folder that was made.
    void naming_rule_in_a_batch() {
        QFETCH(QStringList, files);
        QFETCH(QStringList, angles);
        QFETCH(bool, detout);
        QFETCH(QString, subtitle);
        QFETCH(bool, depApp);
        QFETCH(QStringList, renamed);
        Rig r;
        testsupport::Boxes boxes;
        r.record(files);
        r.angles(angles, 0);
        r.rn->chk_rnAddDetout->setChecked(detout);
        r.rn->chk_rnSubTitle->setChecked(!subtitle.isNull());
        // While the box is unticked, the field holds a slash. That text would be refused if it
        // were checked, so a passing row also shows that an unticked sub-title is ignored.
        r.rn->lineE_rnSubTitle->setText(subtitle.isNull() ? QStringLiteral("/ignored while unticked") : subtitle);
        r.rn->chk_rnToDepApp->setChecked(depApp);
        r.rn->do_rnRename();
        Listing expected;
        // Each file is expected at its new path with its own bytes, and a backup is expected only
        // when the file actually moved.
        for (qsizetype i = 0; i < files.size(); ++i) {
            expected.insert(renamed[i], content(files[i]));
            if (renamed[i] != files[i])
                expected.insert("rn/backup/" + files[i], content(files[i]));
        }
        QCOMPARE(listing(r.recs), expected);
        // The app and dep folders are expected only when their box is ticked. They are made even
        // when no angle of the batch sends a file there.
        QStringList made{"rn", "rn/backup"};
        if (depApp)
            made << "rn/app"
                 << "rn/dep";
        made.sort();
        QCOMPARE(folders(r.recs), made);
        QCOMPARE(boxes.shown.size(), 1);
        QCOMPARE(boxes.shown[0].title, QStringLiteral("Rename Results"));
    }

    // The second recording's new name is taken: by an earlier recording, or
    // by a link whose target is gone (which reads as no file at all).
    void an_existing_destination_is_left_alone_data() {
        // Each row fills the second file's destination in advance, either with a real file or with
        // a symbolic link to a path that does not exist.
        QTest::addColumn<bool>("dangling"); // false: an earlier recording
        QTest::newRow("an earlier recording") << false;
        QTest::newRow("a dangling link") << true;
    }
    void an_existing_destination_is_left_alone() {
        QFETCH(bool, dangling);
        Rig r;
        testsupport::Boxes boxes;
        LogCapture logs;
        r.record({"LOC_20251110_100000.log", "LOC_20251110_100001.log", "LOC_20251110_100002.log"});
        QDir().mkpath(r.recs + "/rn");
        // This is the name the second recording would get from angle "b", so its move must be
        // refused.
        const QString taken_path = r.recs + "/rn/b_1110_100001.log";
        if (dangling) {
            QVERIFY(QFile::link(r.recs + "/gone.log", taken_path));
        } else {
            QFile taken(taken_path);
            taken.open(QIODevice::WriteOnly);
            taken.write("an earlier recording");
            taken.close();
        }
        // Four angles for three files starting at index 0. The refused file still uses up "b", so
        // the third file takes "c".
        r.angles({"a", "b", "c", "d"}, 0);
        r.rn->do_rnRename();

        // The refused recording stays in the data folder under its old name. With a dangling link,
        // the taken name has no entry in the listing, so only a real earlier file is added below.
        Listing expected{
            {"LOC_20251110_100001.log", content("LOC_20251110_100001.log")},
            {"rn/a_1110_100000.log", content("LOC_20251110_100000.log")},
            // The refused file keeps its place in the series: the next file takes c.
            {"rn/c_1110_100002.log", content("LOC_20251110_100002.log")},
            // No backup of the refused file.
            {"rn/backup/LOC_20251110_100000.log", content("LOC_20251110_100000.log")},
            {"rn/backup/LOC_20251110_100002.log", content("LOC_20251110_100002.log")},
        };
        if (!dangling)
            expected.insert("rn/b_1110_100001.log", "an earlier recording");
        QCOMPARE(listing(r.recs), expected);
        // The link is still there, still pointing where it did.
        QCOMPARE(QFileInfo(taken_path).isSymLink(), dangling);
        if (dangling)
            QCOMPARE(QFileInfo(taken_path).symLinkTarget(), r.recs + "/gone.log");
        // The error names the full source and destination paths and ends in "destination exists".
        // The same text is shown in the error box and logged once at error level.
        const QString e1 = "Failed to move " + r.recs + "/LOC_20251110_100001.log -> " + r.recs +
                           "/rn/b_1110_100001.log: destination exists";
        // The error box appears during the batch, before the results box. The results list only
        // the two files that moved.
        QCOMPARE(boxes.shown.size(), 2);
        QCOMPARE(boxes.shown[0].title, QStringLiteral("Rename Error"));
        QCOMPARE(boxes.shown[0].icon, QMessageBox::Critical);
        QCOMPARE(boxes.shown[0].text, e1);
        QCOMPARE(boxes.shown[1].title, QStringLiteral("Rename Results"));
        QCOMPARE(boxes.shown[1].text, QStringList({"LOC_20251110_100000.log" + kArrow + "rn/a_1110_100000.log",
                                                   "LOC_20251110_100002.log" + kArrow + "rn/c_1110_100002.log"})
                                          .join('\n'));
        QCOMPARE(logs.texts("sieve_RN", "error"), QStringList{e1});
        // Advanced by the number of files, the refused one included.
        QCOMPARE(r.rn->comb_rnDegree->currentIndex(), 3);
    }

    // Both recordings have the same codes, so the order of the batch falls back to name order. '-'
    // sorts before '.', so the "-1" file moves first and takes the name, and the plain file is
    // then refused.
    void two_files_of_one_batch_never_share_a_name() {
        Rig r;
        testsupport::Boxes boxes;
        // Both give 30_1110_142855.log; the "-1" one comes first in name order.
        r.record({"LOC_20251110_142855.log", "LOC_20251110_142855-1.log"});
        r.angles({"30"}, 0);
        r.rn->do_rnRename();
        const Listing expected{
            {"LOC_20251110_142855.log", content("LOC_20251110_142855.log")},
            {"rn/30_1110_142855.log", content("LOC_20251110_142855-1.log")},
            {"rn/backup/LOC_20251110_142855-1.log", content("LOC_20251110_142855-1.log")},
        };
        QCOMPARE(listing(r.recs), expected);
        // One error box for the refused file and one results box for the file that moved.
        QCOMPARE(boxes.shown.size(), 2);
        QVERIFY(boxes.shown[0].text.endsWith(": destination exists"));
    }

    // Folders already stand at both destination names, so neither move can happen. The listing of
    // files before and after is the same. No results box is shown and no info line is logged when
    // nothing moved.
    void every_move_fails() {
        Rig r;
        testsupport::Boxes boxes;
        LogCapture logs;
        r.record({"L_20251110_100000.log", "L_20251110_100001.log"});
        QDir().mkpath(r.recs + "/rn/x_1110_100000.log"); // a folder in the way counts too
        QDir().mkpath(r.recs + "/rn/x_1110_100001.log");
        r.angles({"x"}, 0);
        const Listing before = listing(r.recs);
        r.rn->do_rnRename();
        QCOMPARE(listing(r.recs), before);
        QCOMPARE(boxes.shown.size(), 2); // two error boxes, no results box
        QCOMPARE(boxes.shown[1].title, QStringLiteral("Rename Error"));
        QVERIFY(logs.texts("sieve_RN", "info").isEmpty());
        // The list has a single angle, so its index is 0 wherever the batch would have advanced
        // it.
        QCOMPARE(r.rn->comb_rnDegree->currentIndex(), 0);
    }

    // A target made only of spaces trims to empty. The files are then renamed inside the data
    // folder, and the backup folder is made there too.
    void an_empty_target_renames_in_place() {
        Rig r;
        testsupport::Boxes boxes;
        r.record({"LOC_20251110_142855.log"});
        r.angles({"30"}, 0);
        r.rn->lineE_rnTargetFolder->setText(QStringLiteral("  "));
        r.rn->do_rnRename();
        const Listing expected{
            {"30_1110_142855.log", content("LOC_20251110_142855.log")},
            {"backup/LOC_20251110_142855.log", content("LOC_20251110_142855.log")},
        };
        QCOMPARE(listing(r.recs), expected);
        // Shown relative to the folder that holds the target folder.
        QCOMPARE(boxes.shown.value(0).text, "recs/LOC_20251110_142855.log" + kArrow + "recs/30_1110_142855.log");
    }

    // Each row has one bad name part. The text of the warning shows the part after trimming, with
    // a backslash doubled and a NUL written as an escape.
    void unsafe_names_are_refused_before_anything_is_made_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QStringList>("angles");
        QTest::addColumn<QString>("subtitle"); // ticked when not null
        QTest::addColumn<QString>("text");
        QTest::newRow("target climbs out")
            << "../escape" << QStringList{"30"} << QString() << "Invalid target folder name: '../escape'";
        QTest::newRow("target is ..") << ".." << QStringList{"30"} << QString() << "Invalid target folder name: '..'";
        // The spaces are trimmed before the check, so this is refused as ".".
        QTest::newRow("target is .") << " . " << QStringList{"30"} << QString() << "Invalid target folder name: '.'";
        QTest::newRow("target with backslash")
            << "a\\b" << QStringList{"30"} << QString() << "Invalid target folder name: 'a\\\\b'";
        QTest::newRow("target absolute") << "/tmp/x" << QStringList{"30"} << QString()
                                         << "Invalid target folder name: '/tmp/x'";
        // Every angle in the list is checked, not only the current one, so a bad entry at index 1
        // blocks a batch that starts at index 0.
        QTest::newRow("angle with slash, not current")
            << "rn" << QStringList{"30", "a/b"} << QString() << "Invalid degree text: 'a/b'";
        QTest::newRow("angle with NUL") << "rn" << QStringList{QString("3") + QChar(0) + "0"} << QString()
                                        << "Invalid degree text: '3\\x000'";
        QTest::newRow("sub-title with slash")
            << "rn" << QStringList{"30"} << QString("x/y") << "Invalid sub-title: 'x/y'";
    }

    // Takes both snapshots of the whole temporary folder, not only recs. That way a target such as
    // "../escape", which would be made outside the data folder, is caught as well.
    void unsafe_names_are_refused_before_anything_is_made() {
        QFETCH(QString, target);
        QFETCH(QStringList, angles);
        QFETCH(QString, subtitle);
        QFETCH(QString, text);
        Rig r;
        testsupport::Boxes boxes;
        r.record({"LOC_20251110_142855.log"});
        r.angles(angles, 0);
        r.rn->lineE_rnTargetFolder->setText(target);
        r.rn->chk_rnSubTitle->setChecked(!subtitle.isNull());
        r.rn->lineE_rnSubTitle->setText(subtitle);
        const Listing before = listing(r.cwd.path());
        const QStringList dirs_before = folders(r.cwd.path());
        r.rn->do_rnRename();
        QCOMPARE(listing(r.cwd.path()), before);
        QCOMPARE(folders(r.cwd.path()), dirs_before);
        QVERIFY(!QFileInfo::exists(r.cwd.path() + "/escape"));
        QCOMPARE(boxes.shown.size(), 1);
        QCOMPARE(boxes.shown[0].title, QStringLiteral("Rename Error"));
        // A refused name gives a Warning box. A refused move, as in the tests above, gives a
        // Critical one.
        QCOMPARE(boxes.shown[0].icon, QMessageBox::Warning);
        QCOMPARE(boxes.shown[0].text, text);
        QCOMPARE(r.rn->comb_rnDegree->currentIndex(), 0);
    }

    // The slash in the sub-title is not checked while its box is unticked, so the batch runs and
    // uses the date-time code.
    void a_sub_title_with_a_slash_counts_only_when_used() {
        Rig r;
        testsupport::Boxes boxes;
        r.record({"LOC_20251110_142855.log"});
        r.angles({"30"}, 0);
        r.rn->chk_rnSubTitle->setChecked(false);
        r.rn->lineE_rnSubTitle->setText("x/y");
        r.rn->do_rnRename();
        QVERIFY(QFileInfo::exists(r.recs + "/rn/30_1110_142855.log"));
    }

    // An empty list with no current item stops the batch with a warning box that points to the
    // config file. No file is moved.
    void empty_angle_list_and_no_current_item() {
        Rig r;
        testsupport::Boxes boxes;
        LogCapture logs;
        r.record({"LOC_20251110_142855.log"});
        r.angles({}, -1);
        r.rn->chk_rnToDepApp->setChecked(true);
        r.rn->do_rnRename();
        QCOMPARE(boxes.shown.size(), 1);
        QCOMPARE(boxes.shown[0].title, QStringLiteral("No Degree & Prefix"));
        QCOMPARE(boxes.shown[0].icon, QMessageBox::Warning);
        QCOMPARE(boxes.shown[0].text, QStringLiteral("Please set 'rnDegree' in ./config_halvix.json and load it with "
                                                     "the Load Config button."));
        // The folders are made before the list is looked at; nothing moves.
        QCOMPARE(folders(r.recs), (QStringList{"rn", "rn/app", "rn/backup", "rn/dep"}));
        QCOMPARE(listing(r.recs).keys(), QStringList{"LOC_20251110_142855.log"});

        // A list that has entries but no current item is refused differently: only a warning is
        // logged, and the box count stays at one.
        r.angles({"10", "20"}, 0);
        r.rn->comb_rnDegree->setCurrentIndex(-1);
        r.rn->do_rnRename();
        QCOMPARE(boxes.shown.size(), 1);
        QCOMPARE(logs.texts("sieve_RN", "warning"), QStringList{"no select degree"});
        QCOMPARE(listing(r.recs).keys(), QStringList{"LOC_20251110_142855.log"});
    }

    // A data folder that does not exist ends the batch without a box and without making any
    // folder. Only recs remains in the temporary folder.
    void nothing_collected_is_silent() {
        Rig r;
        testsupport::Boxes boxes;
        r.angles({"10"}, 0);
        r.rn->lineE_rnPath->setText(r.cwd.path() + "/missing");
        r.rn->do_rnRename();
        QVERIFY(boxes.shown.isEmpty());
        QCOMPARE(folders(r.cwd.path()), QStringList{"recs"});
    }

    // Opens an error box in the middle of a batch and, from inside that box, clicks Load Config
    // and Auto Gen and asks for another batch. All three must be refused while busy() holds.
    void requests_during_a_batch_are_ignored() {
        Rig r;
        testsupport::NestedBoxes boxes(100);
        LogCapture logs;
        // The config file and the Auto Gen fields would each replace the list if they ran. The
        // list is still {"a", "b"} afterwards, so both requests were refused.
        r.cwd.write("config_halvix.json", R"({"rnDegree": ["m90", "90"]})");
        r.record({"L_20251110_100000.log", "L_20251110_100001.log"});
        QDir().mkpath(r.recs + "/rn/a_1110_100000.log"); // the first move fails and opens its box
        r.angles({"a", "b"}, 0);
        r.rn->lineE_rnStartDeg->setText("0");
        r.rn->lineE_rnEndDeg->setText("10");
        r.rn->lineE_rnInvDeg->setText("5");
        bool asked = false;
        bool busy_then = false;
        // Acts only at the first Rename Error box. It records busy() at that point and makes the
        // three requests, then lets every box close.
        boxes.close_when = [&](const dodaz::seams::MessageRequest& m) {
            if (m.title == QStringLiteral("Rename Error") && !asked) {
                asked = true;
                busy_then = r.rn->busy();
                r.rn->btn_rnLoadCfg->click();
                r.rn->btn_rnAutoGen->click();
                r.rn->do_rnRename();
            }
            return true;
        };
        r.rn->do_rnRename();
        QVERIFY(asked);
        QVERIFY(busy_then);
        QVERIFY(!r.rn->busy());
        // One "rename busy" warning for each of the three requests made inside the box.
        QCOMPARE(logs.count("rename busy", "warning"), 3);
        QCOMPARE(r.items(), (QStringList{"a", "b"}));
        // The first recording stays where it is because a folder blocks its name. The second still
        // takes "b".
        const Listing expected{
            {"L_20251110_100000.log", content("L_20251110_100000.log")},
            {"rn/b_1110_100001.log", content("L_20251110_100001.log")},
            {"rn/backup/L_20251110_100001.log", content("L_20251110_100001.log")},
        };
        QCOMPARE(listing(r.recs), expected);
        QCOMPARE(boxes.shown.size(), 2); // the error and the results; the ignored requests opened none
    }

    // A request waiting in the event queue when the batch begins is delivered during the batch and
    // refused. It does not run after the batch.
    void a_request_queued_before_a_move_is_ignored_while_the_batch_runs() {
        Rig r;
        testsupport::Boxes boxes;
        LogCapture logs;
        r.record({"L_20251110_100000.log", "L_20251110_100001.log"});
        r.angles({"a", "b"}, 0);
        // Delivered by the batch's event processing after its first move.
        QTimer::singleShot(0, r.rn, [&] { r.rn->do_rnRename(); });
        r.rn->do_rnRename();
        QCOMPARE(logs.count("rename busy", "warning"), 1);
        QCOMPARE(listing(r.recs).keys(),
                 (QStringList{"rn/a_1110_100000.log", "rn/b_1110_100001.log", "rn/backup/L_20251110_100000.log",
                              "rn/backup/L_20251110_100001.log"}));
        // Lets any queued event run after the batch. There is still only the one results box, so
        // the refused request left nothing behind.
        QTest::qWait(20);
        QCOMPARE(boxes.shown.size(), 1);
    }

    // ---- angle list ----

    void auto_gen_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("interval");
        QTest::addColumn<bool>("mirror");
        QTest::addColumn<QStringList>("items"); // empty: refused with the box below
        QTest::addColumn<QString>("box");       // title / text
        // With mirror ticked, "m" plus each non-zero value is added after the whole forward
        // series.
        QTest::newRow("0..90 by 30, mirrored")
            << "0"
            << "90"
            << "30" << true << QStringList{"0", "30", "60", "90", "m30", "m60", "m90"} << "";
        QTest::newRow("0..90 by 30") << "0"
                                     << "90"
                                     << "30" << false << QStringList{"0", "30", "60", "90"} << "";
        // The series stops at the last value that does not pass the end: 0, 10 and 20 for an end
        // of 25.
        QTest::newRow("end not reached") << "0"
                                         << "25"
                                         << "10" << false << QStringList{"0", "10", "20"} << "";
        QTest::newRow("start equals end, mirrored") << "5"
                                                    << "5"
                                                    << "1" << true << QStringList{"5", "m5"} << "";
        // Zero has no mirrored entry.
        QTest::newRow("zero alone, mirrored") << "0"
                                              << "0"
                                              << "7" << true << QStringList{"0"} << "";
        // Negative values are mirrored as well, keeping their sign after the "m".
        QTest::newRow("-20..20 mirrored")
            << "-20"
            << "20"
            << "10" << true << QStringList{"-20", "-10", "0", "10", "20", "m-20", "m-10", "m10", "m20"} << "";
        QTest::newRow("-30..0 by 30") << "-30"
                                      << "0"
                                      << "30" << false << QStringList{"-30", "0"} << "";
        // Spaces and tabs around each field are trimmed before parsing.
        QTest::newRow("white space") << " 10 "
                                     << "\t20"
                                     << "10 " << false << QStringList{"10", "20"} << "";
        // From 1 to 10000 in steps of 1 gives exactly 10000 values, which is still accepted. The
        // "<10000>" marker makes the test check the count and the last entry instead of comparing
        // the whole list.
        QTest::newRow("exactly the limit") << "1"
                                           << "10000"
                                           << "1" << false << QStringList{"<10000>"} << "";
        // Rows up to "two minus signs" each show which of the two input messages a bad field
        // gives. A plus sign, a fraction, an empty field and a negative interval all give the
        // "must be Integers" message.
        QTest::newRow("plus sign") << "+10"
                                   << "20"
                                   << "5" << false << QStringList{}
                                   << "Invalid Input / Start, End, and Interval must be Integers.";
        QTest::newRow("fraction") << "1.5"
                                  << "20"
                                  << "5" << false << QStringList{}
                                  << "Invalid Input / Start, End, and Interval must be Integers.";
        QTest::newRow("empty") << ""
                               << "20"
                               << "5" << false << QStringList{}
                               << "Invalid Input / Start, End, and Interval must be Integers.";
        QTest::newRow("negative interval")
            << "0"
            << "20"
            << "-5" << false << QStringList{} << "Invalid Input / Start, End, and Interval must be Integers.";
        // These two rows give the number-format message instead.
        QTest::newRow("two minus signs") << "--5"
                                         << "20"
                                         << "5" << false << QStringList{}
                                         << "Invalid Input / Please check your number format.";
        QTest::newRow("beyond 64 bits") << "0"
                                        << "99999999999999999999"
                                        << "5" << false << QStringList{}
                                        << "Invalid Input / Please check your number format.";
        // An interval of zero is refused with its own message, however it is written.
        QTest::newRow("interval 0") << "0"
                                    << "20"
                                    << "0" << false << QStringList{} << "Invalid Interval / Interval must be > 0.";
        QTest::newRow("interval 00") << "0"
                                     << "20"
                                     << "00" << false << QStringList{} << "Invalid Interval / Interval must be > 0.";
        QTest::newRow("start above end") << "90"
                                         << "0"
                                         << "10" << false << QStringList{}
                                         << "Invalid Range / Start degree cannot be larger than End degree.";
        // From 0 to 10000 in steps of 1 would give 10001 values, one past the limit.
        QTest::newRow("one past the limit")
            << "0"
            << "10000"
            << "1" << false << QStringList{} << "Invalid Range / More than 10000 degrees; use a larger Interval.";
        QTest::newRow("the whole 64-bit range")
            << "-9223372036854775808"
            << "9223372036854775807"
            << "1" << false << QStringList{} << "Invalid Range / More than 10000 degrees; use a larger Interval.";
        // Steps of the largest 64-bit value from the smallest one give -9223372036854775808, then
        // -1, then 9223372036854775806. The next step would pass the end, and so the series stops
        // there.
        QTest::newRow("64-bit ends, huge interval")
            << "-9223372036854775808"
            << "9223372036854775807"
            << "9223372036854775807" << false << QStringList{"-9223372036854775808", "-1", "9223372036854775806"} << "";
    }
    // Starts each row from an older list with index 1, keeping its preview. A refused input must
    // leave the list, the index and the preview unchanged.
    void auto_gen() {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, interval);
        QFETCH(bool, mirror);
        QFETCH(QStringList, items);
        QFETCH(QString, box);
        Rig r;
        testsupport::Boxes boxes;
        LogCapture logs;
        r.angles({"old", "list"}, 1);
        const QString preview = r.rn->lineE_rnPreview->text();
        r.rn->lineE_rnStartDeg->setText(start);
        r.rn->lineE_rnEndDeg->setText(end);
        r.rn->lineE_rnInvDeg->setText(interval);
        r.rn->chk_rnReverseDeg->setChecked(mirror);
        r.rn->btn_rnAutoGen->click();
        if (items.isEmpty()) {
            QCOMPARE(boxes.shown.size(), 1);
            QCOMPARE(boxes.shown[0].icon, QMessageBox::Warning);
            QCOMPARE(boxes.shown[0].title + " / " + boxes.shown[0].text, box);
            QCOMPARE(r.items(), (QStringList{"old", "list"}));
            QCOMPARE(r.rn->comb_rnDegree->currentIndex(), 1);
            QCOMPARE(r.rn->lineE_rnPreview->text(), preview);
            return;
        }
        QVERIFY(boxes.shown.isEmpty());
        // The row at the limit is checked by count and last entry only.
        if (items == QStringList{"<10000>"}) {
            QCOMPARE(r.rn->comb_rnDegree->count(), 10000);
            QCOMPARE(r.items().last(), QStringLiteral("10000"));
            return;
        }
        QCOMPARE(r.items(), items);
        QCOMPARE(r.rn->comb_rnDegree->currentIndex(), 0);
        QStringList quoted;
        for (const QString& i : items)
            quoted << "'" + i + "'";
        // An accepted list is logged once, with each entry in single quotes.
        QCOMPARE(logs.texts("sieve_RN", "info"), QStringList{"Auto Gen Degree: [" + quoted.join(", ") + "]"});
        // The preview takes the first entry, because the new list is selected at index 0.
        QCOMPARE(r.rn->lineE_rnPreview->text(), "work_folder/rn/" + items.first() + "_1110_142855.log");
    }

    // Connects after the list is set, so only changes caused by Auto Gen are counted. Filling five
    // entries must change the preview text once, not once for each entry.
    void a_fill_refreshes_the_preview_once() {
        Rig r;
        testsupport::Boxes boxes;
        int refreshed = 0;
        r.rn->lineE_rnTargetFolder->setText("rn");
        r.angles({"x"}, 0);
        connect(r.rn->lineE_rnPreview, &QLineEdit::textChanged, &r.hub, [&] { ++refreshed; });
        r.rn->lineE_rnStartDeg->setText("0");
        r.rn->lineE_rnEndDeg->setText("50");
        r.rn->lineE_rnInvDeg->setText("10");
        r.rn->btn_rnAutoGen->click();
        QCOMPARE(refreshed, 1);
        QCOMPARE(r.rn->lineE_rnPreview->text(), QStringLiteral("work_folder/rn/0_1110_142855.log"));
    }

    // Each row gives the file content, the list that should result and the start of any error
    // line.
    void load_config_data() {
        QTest::addColumn<QByteArray>("config"); // empty: no file
        QTest::addColumn<QStringList>("items"); // empty: refused, the list stays
        QTest::addColumn<QString>("error");     // the start of the error line, when one is logged
        // Entries are taken as they are, so the leading space and the duplicate "m30" are kept.
        QTest::newRow("texts with endings and doubles")
            << QByteArray(R"({"rnDegree": ["m30", "0_dep", "30_app", " 5", "m30"]})")
            << QStringList{"m30", "0_dep", "30_app", " 5", "m30"} << "";
        // A missing key, an empty list, null, false or an empty object is refused with the Config
        // Error box but logs no error line.
        QTest::newRow("no entry") << QByteArray(R"({"other": 1})") << QStringList{} << "";
        QTest::newRow("empty list") << QByteArray(R"({"rnDegree": []})") << QStringList{} << "";
        QTest::newRow("null") << QByteArray(R"({"rnDegree": null})") << QStringList{} << "";
        QTest::newRow("false") << QByteArray(R"({"rnDegree": false})") << QStringList{} << "";
        QTest::newRow("empty object") << QByteArray(R"({"rnDegree": {}})") << QStringList{} << "";
        // A value that is present but wrong, a top-level array and a missing file each log one
        // error line that starts with the failed load, as well as showing the box.
        QTest::newRow("a single text") << QByteArray(R"({"rnDegree": "30"})") << QStringList{}
                                       << "Failed to load rnDegree from config_halvix.json: 'rnDegree' is not a list "
                                          "of texts";
        QTest::newRow("numbers") << QByteArray(R"({"rnDegree": [10, 20]})") << QStringList{}
                                 << "Failed to load rnDegree from config_halvix.json: 'rnDegree' is not a list of "
                                    "texts";
        QTest::newRow("not an object") << QByteArray(R"(["30"])") << QStringList{}
                                       << "Failed to load rnDegree from config_halvix.json: Failed to load config "
                                          "file, or invalid JSON format.";
        QTest::newRow("no file") << QByteArray() << QStringList{}
                                 << "Failed to load rnDegree from config_halvix.json: cannot open";
    }
    // Starts from an older list with index 1. A refused load must keep both. An accepted one
    // replaces the list, selects index 0 and logs the entries at debug level.
    void load_config() {
        QFETCH(QByteArray, config);
        QFETCH(QStringList, items);
        QFETCH(QString, error);
        Rig r;
        testsupport::Boxes boxes;
        LogCapture logs;
        // An empty config row means no file is written at all.
        if (!config.isEmpty())
            r.cwd.write("config_halvix.json", config);
        r.angles({"old", "list"}, 1);
        r.rn->btn_rnLoadCfg->click();
        const QStringList errors = logs.texts("sieve_RN", "error");
        if (error.isEmpty())
            QVERIFY(errors.isEmpty());
        else
            QVERIFY2(errors.size() == 1 && errors[0].startsWith(error), qPrintable(errors.join('|')));
        if (items.isEmpty()) {
            QCOMPARE(boxes.shown.size(), 1);
            QCOMPARE(boxes.shown[0].title, QStringLiteral("Config Error"));
            QCOMPARE(boxes.shown[0].icon, QMessageBox::Warning);
            QCOMPARE(boxes.shown[0].text, QStringLiteral("Please set 'rnDegree' in ./config_halvix.json"));
            QCOMPARE(r.items(), (QStringList{"old", "list"}));
            QCOMPARE(r.rn->comb_rnDegree->currentIndex(), 1);
            return;
        }
        QVERIFY(boxes.shown.isEmpty());
        QCOMPARE(r.items(), items);
        QCOMPARE(r.rn->comb_rnDegree->currentIndex(), 0);
        QCOMPARE(logs.texts("sieve_RN", "debug"),
                 QStringList{"comb_rnDegree set to: ['m30', '0_dep', '30_app', ' 5', 'm30']"});
        // A second load replaces the first.
        r.cwd.write("config_halvix.json", R"({"rnDegree": ["1", "2"]})");
        r.rn->comb_rnDegree->setCurrentIndex(2);
        r.rn->btn_rnLoadCfg->click();
        QCOMPARE(r.items(), (QStringList{"1", "2"}));
        QCOMPARE(r.rn->comb_rnDegree->currentIndex(), 0);
    }

    // ---- preview and controls ----

    void preview_data() {
        // The preview always shows the same fixed sample log name, turned into its new path under
        // a work_folder placeholder.
        QTest::addColumn<QString>("angle");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("subtitle"); // ticked when not null
        QTest::addColumn<bool>("detout");
        QTest::addColumn<bool>("depApp");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << "30"
                               << "rn" << QString() << false << false << "work_folder/rn/30_1110_142855.log";
        // In the preview, a ticked detout is shown on the .log sample.
        QTest::newRow("detout on the log sample")
            << "30"
            << "rn" << QString() << true << false << "work_folder/rn/30_1110_142855_detout.log";
        QTest::newRow("dep folder") << "30_dep"
                                    << "rn" << QString() << false << true
                                    << "work_folder/rn/dep/30_dep_1110_142855.log";
        QTest::newRow("app folder") << "m30_app"
                                    << "rn" << QString() << false << true
                                    << "work_folder/rn/app/m30_app_1110_142855.log";
        QTest::newRow("dep without the box")
            << "30_dep"
            << "rn" << QString() << false << false << "work_folder/rn/30_dep_1110_142855.log";
        // A blank target and an empty list show bracketed placeholders instead of the missing
        // parts.
        QTest::newRow("no target, no angle")
            << ""
            << "  " << QString() << false << false << "work_folder/[TargetFolder]/[Degree]_1110_142855.log";
        // The angle and the target are both trimmed in the preview.
        QTest::newRow("angle trimmed") << " 30 "
                                       << " rn " << QString() << false << false << "work_folder/rn/30_1110_142855.log";
        QTest::newRow("empty sub-title") << "30"
                                         << "rn" << QString("") << false << false << "work_folder/rn/30__142855.log";
        QTest::newRow("sub-title") << "30"
                                   << "rn" << QString(" roomA ") << false << false
                                   << "work_folder/rn/30_roomA_142855.log";
    }
    // Sets every control from one row, then reads the preview. Every change in this sequence must
    // already have refreshed it, because nothing else triggers a refresh here.
    void preview() {
        QFETCH(QString, angle);
        QFETCH(QString, target);
        QFETCH(QString, subtitle);
        QFETCH(bool, detout);
        QFETCH(bool, depApp);
        QFETCH(QString, shown);
        Rig r;
        r.angles(angle.isEmpty() ? QStringList{} : QStringList{angle}, 0);
        r.rn->lineE_rnTargetFolder->setText(target);
        r.rn->lineE_rnSubTitle->setText(subtitle.isNull() ? QStringLiteral("unused") : subtitle);
        r.rn->chk_rnSubTitle->setChecked(!subtitle.isNull());
        r.rn->chk_rnAddDetout->setChecked(detout);
        r.rn->chk_rnToDepApp->setChecked(depApp);
        QCOMPARE(r.rn->lineE_rnPreview->text(), shown);
        // The fixed half of the preview does not change with any control.
        QCOMPARE(r.rn->lineE_rnPreviewFix->text(), QStringLiteral("work_folder/LOC_20251110_142855.log  move to"));
    }

    // The sub-title box is ticked before the analyzer is built, so the constructor has to read its
    // state: the field starts enabled and the preview starts with the sub-title in use.
    void construction_shows_a_preview_and_sets_the_sub_title_field() {
        std::unique_ptr<QWidget> form(dodaz::ui_tools::load_form(QStringLiteral("ui/sieve.ui")));
        form->findChild<QCheckBox*>("chk_rnSubTitle")->setChecked(true);
        QObject hub;
        auto* rn = new Sieve_Rename(form.get(), &hub);
        QVERIFY(rn->lineE_rnSubTitle->isEnabled());
        QCOMPARE(rn->lineE_rnPreviewFix->text(), QStringLiteral("work_folder/LOC_20251110_142855.log  move to"));
        QCOMPARE(rn->lineE_rnPreview->text(), QStringLiteral("work_folder/rn/[Degree]__142855.log"));
        // The folder dialog starts in the current working folder until a folder is picked.
        QCOMPARE(rn->_last_dir_rn, QDir::currentPath());
        // Unticking disables the field and keeps its text.
        rn->lineE_rnSubTitle->setText("roomA");
        rn->chk_rnSubTitle->setChecked(false);
        QVERIFY(!rn->lineE_rnSubTitle->isEnabled());
        QCOMPARE(rn->lineE_rnSubTitle->text(), QStringLiteral("roomA"));
        QCOMPARE(rn->lineE_rnPreview->text(), QStringLiteral("work_folder/rn/[Degree]_1110_142855.log"));
    }

    // The form has lost one widget. Construction must then throw a runtime_error that names that
    // widget, instead of building an analyzer with a missing control.
    void a_missing_widget_is_named() {
        std::unique_ptr<QWidget> form(dodaz::ui_tools::load_form(QStringLiteral("ui/sieve.ui")));
        delete form->findChild<QWidget*>("chk_rnReverseDeg");
        QObject hub;
        try {
            new Sieve_Rename(form.get(), &hub);
            QFAIL("constructed without a widget");
        } catch (const std::runtime_error& e) {
            QCOMPARE(QString::fromUtf8(e.what()),
                     QStringLiteral("Sieve_Rename: widget not found in form: chk_rnReverseDeg"));
        }
    }

    // Replaces the folder dialog through dodaz::seams and restores the saved handlers after each
    // click. Picking a folder fills the path field and becomes the next start folder. An empty
    // answer leaves the path as it was.
    void data_folder_picker() {
        Rig r;
        QStringList asked;
        QString answer = r.cwd.path() + "/picked";
        dodaz::seams::Handlers saved = dodaz::seams::handlers();
        dodaz::seams::handlers().open_folder = [&](QWidget* p, const QString& t, const QString& d) {
            asked = {t, d, p == r.form.get() ? "form" : "other"};
            return answer;
        };
        const QString preview = r.rn->lineE_rnPreview->text();
        r.rn->btn_rnPath->click();
        dodaz::seams::handlers() = saved;
        // The dialog gets its title, starts in the current working folder and is given the form as
        // its parent.
        QCOMPARE(asked, (QStringList{"Select Data Folder", QDir::currentPath(), "form"}));
        QCOMPARE(r.rn->lineE_rnPath->text(), answer);
        QCOMPARE(r.rn->_last_dir_rn, answer);
        // Changing the data folder does not change the preview, which uses a fixed sample name.
        QCOMPARE(r.rn->lineE_rnPreview->text(), preview);
        dodaz::seams::handlers().open_folder = [&](QWidget*, const QString& t, const QString& d) {
            asked = {t, d};
            return QString();
        };
        r.rn->btn_rnPath->click();
        dodaz::seams::handlers() = saved;
        // The second dialog starts in the folder picked the first time.
        QCOMPARE(asked.value(1), answer);
        QCOMPARE(r.rn->lineE_rnPath->text(), answer);
    }
};

// QTEST_MAIN provides main for this test class. Because the Q_OBJECT class is declared in this
// .cpp file, the moc output is included at the end.
QTEST_MAIN(TestSieveRename)
#include "test_sieve_rename.moc"
