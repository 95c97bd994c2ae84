// File-name rules and the file helpers the analyzers share.
#include "libs/dodaz/qt_filePickers.h"
#include "libs/zazarude/fileMg.h"
#include "libs/zazarude/parseTools.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_cwd.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>

namespace fm = zazarude::fileMg;
using testsupport::TempCwd;

namespace {

// An unreadable or missing file gives "<missing>", so comparing it with expected content fails
// with a readable value instead of an empty array.
QByteArray content(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Runs fn and returns the what() text of a thrown std::exception. Exceptions of other types are
// not caught. "<no error>" marks a call that threw nothing, so a comparison with an expected
// message fails visibly.
QString error_of(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("<no error>");
}

} // namespace

class TestFileHelpers : public QObject {
    Q_OBJECT
private slots:
    // parseEVK_fileNameTime takes only the last path component and looks for a date part, an
    // underscore, and six time digits. The date part is an eight-digit date, cut to its last four
    // digits, or a four-digit code. It may be followed by "-digits". The first such pair in the
    // name is returned.
    void file_name_time_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("time"); // "" for none
        QTest::newRow("recorder log") << "LOC_20251110_142855.log"
                                      << "1110_142855";
        QTest::newRow("recorder log with -1") << "logs/LOC_20251110_142855-1.log"
                                              << "1110_142855";
        QTest::newRow("month and day only") << "30_dep_1110_142855_asmt_detout.csv"
                                            << "1110_142855";
        QTest::newRow("month-day code with -12") << "30_dep_1110_142855-12_enh.csv"
                                                 << "1110_142855";
        QTest::newRow("first pair wins") << "a_0101_000001_20240202_101010.csv"
                                         << "0101_000001";
        // "2025" is not taken as the date because "1110" after it has four digits, not six. The
        // four-digit code "1110" right before the time is used instead.
        QTest::newRow("four digits before a date") << "r_2025_1110_142855.csv"
                                                   << "1110_142855";
        QTest::newRow("folder names are not read") << "/d/LOC_20251110_142855/x.log"
                                                   << "";
        QTest::newRow("seven-digit date") << "LOC_2025111_142855.log"
                                          << "";
        QTest::newRow("five-digit time") << "LOC_20251110_14285.log"
                                         << "";
        QTest::newRow("letters after the dash") << "LOC_20251110_142855-x.log"
                                                << "";
        QTest::newRow("time only in the extension") << "LOC_20251110.142855"
                                                    << "";
    }
    void file_name_time() {
        QFETCH(QString, path);
        QFETCH(QString, time);
        const auto got = zazarude::parseTools::parseEVK_fileNameTime(path);
        // Both checks are needed. value_or alone could not tell "no match" from a match that
        // returns an empty string.
        QCOMPARE(got.value_or(QString()), time);
        QCOMPARE(got.has_value(), !time.isEmpty());
    }

    // extractFileNameInfo splits the name at underscores and returns the fields at the asked
    // positions, in that order. Empty fields are kept, so "m30__b_" has the fields "m30", "", "b",
    // "", and positions 1 and 3 are both empty. Any position outside the field count, negative
    // ones included, throws with the field count in the message.
    void name_fields_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QList<int>>("positions");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("error");
        QTest::newRow("three fields") << "30_roomA_run1" << QList<int>{0, 1, 2} << QStringList{"30", "roomA", "run1"}
                                      << "";
        QTest::newRow("empty fields kept") << "m30__b_" << QList<int>{1, 3} << QStringList{"", ""} << "";
        QTest::newRow("too few fields") << "30_roomA" << QList<int>{0, 1, 2} << QStringList{}
                                        << "name has 2 fields, position 2 asked";
        QTest::newRow("negative position")
            << "a_b" << QList<int>{-1} << QStringList{} << "name has 2 fields, position -1 asked";
    }
    void name_fields() {
        QFETCH(QString, name);
        QFETCH(QList<int>, positions);
        QFETCH(QStringList, fields);
        QFETCH(QString, error);
        if (error.isEmpty())
            QCOMPARE(fm::extractFileNameInfo(name, positions), fields);
        else
            QCOMPARE(error_of([&] { fm::extractFileNameInfo(name, positions); }), error);
    }

    // The name must start with the prefix and end with the suffix, with letter case compared
    // exactly.
    void matching_names_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("match");
        QTest::newRow("prefix and suffix") << "A_run2_asmt" << true;
        QTest::newRow("exactly both") << "A_asmt" << true;
        QTest::newRow("suffix missing") << "A_run2" << false;
        QTest::newRow("prefix missing") << "B_asmt" << false;
        QTest::newRow("case differs") << "a_asmt" << false;
    }
    void matching_names() {
        QFETCH(QString, name);
        QFETCH(bool, match);
        QCOMPARE(fm::is_matching_fileName(name, QStringLiteral("A"), QStringLiteral("_asmt")), match);
    }

    // Only a plain name makes a folder, inside the given one.
    void folder_names_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("plain");
        QTest::newRow("plain") << "toCSV" << true;
        QTest::newRow("dots inside") << "a..b" << true;
        // The empty name is refused as a folder name, although the collector below treats it
        // differently.
        QTest::newRow("empty") << "" << false;
        QTest::newRow("dot") << "." << false;
        QTest::newRow("dot dot") << ".." << false;
        QTest::newRow("slash") << "a/b" << false;
        QTest::newRow("backslash") << "a\\b" << false;
        QTest::newRow("absolute") << "/tmp/x" << false;
        QTest::newRow("NUL") << QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b")) << false;
    }
    // Each name goes through three paths: is_plain_folder_name, the file collector reading the
    // line edit, and generate_output_path. A plain name must succeed in the collector and leave
    // that folder in the working folder. A refused name must throw "not a folder name" and leave
    // no new entry in the working folder or in in/.
    void folder_names() {
        QFETCH(QString, name);
        QFETCH(bool, plain);
        TempCwd cwd;
        testsupport::LogCapture logs;
        cwd.write(QStringLiteral("in/x.log"), "x");
        QCOMPARE(fm::is_plain_folder_name(name), plain);
        QLineEdit le(cwd.path() + QStringLiteral("/in"));
        // The collector reads the input folder from the line edit. It gets no parent widget, and
        // its braced options carry the name under test and a ".log" filter.
        const auto got = dodaz::qt_filePickers::collect_files_from_lineEdit(nullptr, &le, {name, {".log"}});
        if (plain) {
            QVERIFY(got);
            // generate_output_path returns the name joined onto the given folder.
            QCOMPARE(fm::generate_output_path(cwd.path(), name), QDir(cwd.path()).filePath(name));
            QVERIFY(QFileInfo(QDir(cwd.path()).filePath(name)).isDir());
            return;
        }
        // An empty name means "the inputs' own folder" to the collector.
        if (!name.isEmpty()) {
            QVERIFY(!got);
            QVERIFY(
                logs.contains(QStringLiteral("[WARN] output folder name refused: ") + name, QStringLiteral("warning")));
        }
        QVERIFY(error_of([&] { fm::generate_output_path(cwd.path(), name); }).startsWith("not a folder name"));
        // The two listings show that a refused name such as "..", "a/b" or "/tmp/x" created
        // nothing either beside or inside the input folder.
        QCOMPARE(QDir(cwd.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"in"});
        QCOMPARE(QDir(cwd.path() + "/in").entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"x.log"});
    }

    // Using a regular file as the parent makes folder creation fail, and the error must start with
    // the expected prefix.
    void output_folder_that_cannot_be_made() {
        TempCwd cwd;
        const QString file = cwd.write(QStringLiteral("plain"), "x");
        QVERIFY(error_of([&] {
                    fm::generate_output_path(file, QStringLiteral("backup"));
                }).startsWith(QStringLiteral("cannot make the folder ")));
        // Making an existing folder again is no failure.
        const QString made = fm::generate_output_path(cwd.path(), QStringLiteral("backup"));
        // A second call on a folder that already exists returns the same path instead of throwing.
        QCOMPARE(fm::generate_output_path(cwd.path(), QStringLiteral("backup")), made);
    }

    // With a third path, move_file_force replaces existing files at both the destination and the
    // copy with the source's bytes, and the source is gone afterwards.
    void move_replaces_and_backs_up() {
        TempCwd cwd;
        const QString src = cwd.write(QStringLiteral("a.log"), "new");
        const QString dest = cwd.write(QStringLiteral("out/a.log"), "old");
        const QString copy = cwd.write(QStringLiteral("keep/a.log"), "older");
        fm::move_file_force(src, dest, copy);
        QVERIFY(!QFileInfo::exists(src));
        QCOMPARE(content(dest), QByteArray("new"));
        QCOMPARE(content(copy), QByteArray("new"));
    }

    // In the expected messages, %1 stands for the working folder. The second message ends with the
    // system's reason for the failed move.
    void move_failures_keep_the_source_data() {
        QTest::addColumn<QString>("src");
        QTest::addColumn<QString>("dest");
        QTest::addColumn<QString>("error");
        QTest::newRow("missing source") << "nope.log"
                                        << "out/nope.log"
                                        << "cannot move %1/nope.log: no such file";
        QTest::newRow("missing destination folder")
            << "a.log"
            << "nofolder/a.log"
            << "cannot move %1/a.log to %1/nofolder/a.log: No such file or directory";
    }
    void move_failures_keep_the_source() {
        QFETCH(QString, src);
        QFETCH(QString, dest);
        QFETCH(QString, error);
        TempCwd cwd;
        cwd.write(QStringLiteral("a.log"), "data");
        const QString s = cwd.path() + "/" + src;
        // QString::arg replaces every %1, so the working folder is filled in at both places of the
        // two-path message.
        QCOMPARE(error_of([&] { fm::move_file_force(s, cwd.path() + "/" + dest); }), error.arg(cwd.path()));
        // a.log must still hold "data" after either failure: an unrelated source in the first row,
        // and the actual source in the second.
        QCOMPARE(content(cwd.path() + "/a.log"), QByteArray("data"));
    }

    // fm::rmdir removes only an empty folder. A folder with contents is kept with its files, and a
    // warning is logged.
    void rmdir_removes_only_empty_folders() {
        TempCwd cwd;
        testsupport::LogCapture logs;
        QDir().mkpath(cwd.path() + "/empty");
        cwd.write(QStringLiteral("full/x"), "x");
        fm::rmdir(cwd.path() + "/empty");
        fm::rmdir(cwd.path() + "/full");
        QVERIFY(!QFileInfo::exists(cwd.path() + "/empty"));
        QVERIFY(QFileInfo::exists(cwd.path() + "/full/x"));
        QVERIFY(logs.contains(QStringLiteral("[WARN] folder not removed, it is not empty: ") + cwd.path() + "/full",
                              QStringLiteral("warning")));
    }

    // A backup never replaces a different recording of the same name; the
    // same recording backed up again replaces its copy.
    void backup_names_data() {
        // Each "existing" entry is a name under backup/ and the bytes it holds. A '/' in the name
        // makes a folder with a file inside. backup_destination keeps the source name or tries
        // name-1, name-2, … in turn. It takes the first that is free or already holds the same
        // bytes. A folder, or a file with other or extra bytes, counts as different.
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("existing"); // "name=content"
        QTest::addColumn<QString>("chosen");
        QTest::newRow("free") << "LOC_1.log" << QStringList{} << "LOC_1.log";
        QTest::newRow("same content") << "LOC_1.log" << QStringList{"LOC_1.log=rec"} << "LOC_1.log";
        QTest::newRow("different content") << "LOC_1.log" << QStringList{"LOC_1.log=other"} << "LOC_1-1.log";
        QTest::newRow("next free") << "LOC_1.log" << QStringList{"LOC_1.log=other", "LOC_1-1.log=else"}
                                   << "LOC_1-2.log";
        QTest::newRow("same content further on")
            << "LOC_1.log" << QStringList{"LOC_1.log=other", "LOC_1-1.log=rec"} << "LOC_1-1.log";
        QTest::newRow("a folder in the way") << "LOC_1.log" << QStringList{"LOC_1.log/x=x"} << "LOC_1-1.log";
        QTest::newRow("longer file") << "LOC_1.log" << QStringList{"LOC_1.log=rec+"} << "LOC_1-1.log";
        // The number goes before the last extension only; a leading dot
        // starts the name, not an extension.
        QTest::newRow("two dots") << "a.b.log" << QStringList{"a.b.log=other"} << "a.b-1.log";
        QTest::newRow("only a leading dot") << ".log" << QStringList{".log=other"} << ".log-1";
        QTest::newRow("only a leading dot, next free")
            << ".log" << QStringList{".log=other", ".log-1=else"} << ".log-2";
        QTest::newRow("no dot") << "LOC_1" << QStringList{"LOC_1=other"} << "LOC_1-1";
        // Markers in a name are plain characters of the backup's name.
        QTest::newRow("markers in the stem")
            << "a%1%2.log" << QStringList{"a%1%2.log=other", "a%1%2-1.log=else"} << "a%1%2-2.log";
        QTest::newRow("markers, no extension") << "fw%2" << QStringList{"fw%2=other"} << "fw%2-1";
    }
    void backup_names() {
        QFETCH(QString, source);
        QFETCH(QStringList, existing);
        QFETCH(QString, chosen);
        TempCwd cwd;
        testsupport::LogCapture logs;
        // The source always holds "rec", so an existing entry with content "rec" counts as the
        // same recording.
        const QString src = cwd.write(source, "rec");
        for (const QString& e : existing)
            cwd.write("backup/" + e.section('=', 0, 0), e.section('=', 1).toUtf8());
        // Makes sure backup/ exists for the "free" row, where no existing entry creates it.
        QDir().mkpath(cwd.path() + "/backup");
        const QString dest = fm::backup_destination(src, cwd.path() + "/backup");
        QCOMPARE(QFileInfo(dest).fileName(), chosen);
        fm::move_file_force(src, dest);
        QCOMPARE(content(dest), QByteArray("rec"));
        // Every existing file other than the chosen one must still hold its own bytes. Entries
        // with a '/' are skipped because they describe a folder's contents.
        for (const QString& e : existing)
            if (e.section('=', 0, 0) != chosen && !e.contains('/'))
                QCOMPARE(content(cwd.path() + "/backup/" + e.section('=', 0, 0)), e.section('=', 1).toUtf8());
        const bool renamed = chosen != source;
        // The three-argument arg fills %1 to %3 in one pass, so markers inside a name such as
        // "a%1%2.log" are not replaced again. The warning is expected exactly when the chosen name
        // differs from the source name.
        QCOMPARE(logs.contains(QStringLiteral("[WARN] %1 already holds another %2, backed up as %3")
                                   .arg(cwd.path() + "/backup", source, chosen),
                               QStringLiteral("warning")),
                 renamed);
    }
};

// QTEST_MAIN is used here so that a QApplication exists for the QLineEdit that folder_names
// builds.
QTEST_MAIN(TestFileHelpers)
#include "test_file_helpers.moc"
