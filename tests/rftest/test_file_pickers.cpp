// The file and folder pickers and the collector of files to process.
#include "libs/dodaz/qt_filePickers.h"
#include "libs/dodaz/seams.h"
#include "tests/support/temp_cwd.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>

using namespace dodaz::qt_filePickers;

class TestFilePickers : public QObject {
    Q_OBJECT
private slots:
    // Rows that name nothing usable: empty text, blanks only, and a file or folder that does not
    // exist.
    void nothing_for_nothing_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("blanks") << "  ";
        QTest::newRow("missing file") << "nope.log";
        QTest::newRow("missing folder") << "nope/";
    }
    void nothing_for_nothing() {
        QFETCH(QString, text);
        testsupport::TempCwd cwd;
        QLineEdit le(text);
        // Besides returning no result, the call may create nothing. The temp working folder must
        // stay empty, so no output folder is made for a bad input.
        QVERIFY(!collect_files_from_lineEdit(nullptr, &le, {QStringLiteral("out"), {QStringLiteral(".log")}}));
        QVERIFY(QDir(cwd.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    }

    // A named file is taken whatever its extension; the output folder goes beside it.
    void named_file() {
        testsupport::TempCwd cwd;
        // The name has two dots and an extension outside the filter. Only the last extension is
        // dropped from the base name.
        const QString p = cwd.write(QStringLiteral("in/notes.v2.txt"), "x");
        QLineEdit le(p);
        const auto r = collect_files_from_lineEdit(nullptr, &le, {QStringLiteral("out"), {QStringLiteral(".log")}});
        QVERIFY(r);
        QCOMPARE(r->file_paths, QStringList{p});
        QCOMPARE(r->base_names, QStringList{QStringLiteral("notes.v2")});
        // The output folder is created next to the file, inside the file's own folder.
        QCOMPARE(r->out_dir, QDir(cwd.path()).filePath(QStringLiteral("in/out")));
        QVERIFY(QFileInfo(r->out_dir).isDir());
    }

    // Direct files only, by extension without regard to case, in name order.
    void folder_by_filter() {
        testsupport::TempCwd cwd;
        // Of these, d.txt and e.log.bak fail the extension test and sub/f.log is not a direct
        // file. The rest match .log or .fifo regardless of case.
        for (const char* n : {"b.log", "a.FIFO", "C.Log", "d.txt", "e.log.bak", "sub/f.log", "a.b.fifo"})
            cwd.write(QStringLiteral("rec/") + QLatin1String(n), "x");
        QLineEdit le(QStringLiteral("rec"));
        const auto r = collect_files_from_lineEdit(
            nullptr, &le, {QStringLiteral("fifo_process"), {QStringLiteral(".log"), QStringLiteral(".fifo")}});
        QVERIFY(r);
        // Name order is case-sensitive, so upper-case C sorts before the lower-case names. Base
        // names drop only the last extension, so a.b.fifo gives a.b.
        QCOMPARE(r->base_names, (QStringList{"C", "a", "a.b", "b"}));
        const QString rec = QDir(cwd.path()).filePath(QStringLiteral("rec"));
        QCOMPARE(r->file_paths, (QStringList{rec + "/C.Log", rec + "/a.FIFO", rec + "/a.b.fifo", rec + "/b.log"}));
        QCOMPARE(r->out_dir, rec + "/fifo_process");
        QVERIFY(QFileInfo(r->out_dir).isDir());
        // The output folder is not an input the next time either.
        QCOMPARE(collect_files_from_lineEdit(nullptr, &le, {QStringLiteral("fifo_process"), {QStringLiteral(".log")}})
                     ->base_names,
                 (QStringList{"C", "b"}));
    }

    void folder_without_matches() {
        testsupport::TempCwd cwd;
        // The folder holds only a .txt file, so nothing matches. A result is still returned and
        // the output folder is still made.
        cwd.write(QStringLiteral("rec/a.txt"), "x");
        QLineEdit le(QStringLiteral("rec"));
        const auto r = collect_files_from_lineEdit(nullptr, &le, {QStringLiteral("out"), {QStringLiteral(".log")}});
        QVERIFY(r);
        QVERIFY(r->file_paths.isEmpty() && r->base_names.isEmpty());
        QVERIFY(QFileInfo(QDir(cwd.path()).filePath(QStringLiteral("rec/out"))).isDir());
    }

    // Date-code order: time within a day, MMdd-only codes before full dates,
    // equal codes by name, names without a code last.
    void folder_by_datecode() {
        testsupport::TempCwd cwd;
        // The names include ones with a yyyyMMdd_HHmmss code, one with an MMdd_HHmmss code, one
        // with a seven-digit date, and two with no code at all.
        for (const char* n : {"LOC_20251110_142855.log", "zz_20251110_142855-1.log", "LOC_20251110_090000.log",
                              "x_1231_235959.log", "20241231_000000_a.log", "nocode.log", "LOC_2025111_142855.log",
                              "LOC_20251109_235959.log", "aa_nocode.log"})
            cwd.write(QStringLiteral("rec/") + QLatin1String(n), "x");
        QLineEdit le(QStringLiteral("rec"));
        // The third field turns on date-code ordering.
        CollectOptions o{QStringLiteral("out"), {QStringLiteral(".log")}, true};
        const auto r = collect_files_from_lineEdit(nullptr, &le, o);
        QVERIFY(r);
        // The seven-digit LOC_2025111_142855 counts as having no code and sorts by name with
        // aa_nocode and nocode at the end. The two equal 20251110_142855 codes fall back to name
        // order, LOC before zz.
        QCOMPARE(r->base_names, (QStringList{"x_1231_235959", "20241231_000000_a", "LOC_20251109_235959",
                                             "LOC_20251110_090000", "LOC_20251110_142855", "zz_20251110_142855-1",
                                             "LOC_2025111_142855", "aa_nocode", "nocode"}));
    }

    void pickers_remember_their_folder() {
        testsupport::TempCwd cwd;
        // The dialog handlers are global, so a copy is kept in order to restore them at the end.
        auto saved = dodaz::seams::handlers();
        QString opened_in, answer;
        // Both dialogs are replaced by lambdas that record the folder they were opened in and
        // return answer. An empty answer stands for a cancelled dialog.
        dodaz::seams::handlers().open_file = [&](QWidget*, const QString&, const QString& d, const QString&) {
            opened_in = d;
            return answer;
        };
        dodaz::seams::handlers().open_folder = [&](QWidget*, const QString&, const QString& d) {
            opened_in = d;
            return answer;
        };
        QLineEdit le;
        QString last;
        // last holds the remembered folder and starts out empty.
        PickOptions o{&le, QStringLiteral("Select File"), QStringLiteral("Log (*.log)"), &last};
        answer = QStringLiteral("/data/caps/x.log");
        QCOMPARE(pick_file_path(nullptr, o), std::optional<QString>(answer));
        QCOMPARE(opened_in, QDir::currentPath()); // nothing remembered yet
        QCOMPARE(le.text(), answer);
        // Picking a file writes its path into the line edit and remembers the file's parent
        // folder.
        QCOMPARE(last, QStringLiteral("/data/caps"));
        answer = QStringLiteral("/data/other");
        // The folder dialog opens where the file pick left off. A picked folder is remembered as
        // itself and also written into the line edit.
        QCOMPARE(pick_folder_path(nullptr, o), std::optional<QString>(answer));
        QCOMPARE(opened_in, QStringLiteral("/data/caps"));
        QCOMPARE(last, answer);
        answer.clear();
        // A cancelled pick returns no value and leaves both the line edit and the remembered
        // folder unchanged.
        QVERIFY(!pick_file_path(nullptr, o));
        QCOMPARE(le.text(), QStringLiteral("/data/other"));
        QCOMPARE(last, QStringLiteral("/data/other"));
        dodaz::seams::handlers() = saved;
    }
};

QTEST_MAIN(TestFilePickers)
#include "test_file_pickers.moc"
