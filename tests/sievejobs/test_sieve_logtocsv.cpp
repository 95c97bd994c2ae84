// The log-to-CSV job: logs of a file or folder into tables, the logs into
// the backup folder, on a real step worker.
#include "sheet_rig.h"
#include "tests/chart/readonly_dir.h"
#include "tests/offline/file_size_limit.h"
#include "tests/support/box_recorder.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <cerrno>
#include <cstring>

using sheettest::Rig;
using sheettest::title;

namespace {

const QByteArray kLogA("# LOC\n[LOC2D] ap0 org fn=1 raw=1 (1,2,3,4) clst=0\n"
                       "[LOC2D] ap0 asmt fn=1 raw=1 (5,6,7,8) clst=0\n");
const QByteArray kLogB("[LOC2D] ap1 org fn=9 raw=1 (9,9,9,9) clst=1 (1,1,1)\n");

// A log of n frames, one location line of the kind each.
QByteArray many_frames(int n, const QByteArray& typ) {
    QByteArray log;
    for (int i = 0; i < n; ++i)
        log += "[LOC2D] ap0 " + typ + " fn=" + QByteArray::number(i) + " raw=1 (1,2,3,4) clst=0\n";
    return log;
}

} // namespace

class TestSieveLogToCsv : public QObject {
    Q_OBJECT
private slots:
    // Two logs: two tables, the progress titles, both logs in toCSV/backup.
    void two_logs_of_a_folder() {
        Rig r;
        r.cwd.write("logs/a.log", kLogA);
        r.cwd.write("logs/b.txt", kLogB);
        r.cwd.write("logs/skip.csv", "x");
        r.sheet->lineE_path->setText(r.path("logs"));
        QVERIFY(r.sheet->on_logToCSV());
        QVERIFY(!r.sheet->btn_logToCSV->isEnabled());
        QVERIFY(r.wait_finished());
        QCOMPARE(r.titles,
                 (QStringList{title(50, "1/2 parse a"), title(100, "2/2 parse b"), title(100, "All done"), "Sieve"}));
        QCOMPARE(r.files("logs/toCSV"), (QStringList{"a.csv", "b.csv"}));
        QCOMPARE(r.files("logs/toCSV/backup"), (QStringList{"a.log", "b.txt"}));
        QCOMPARE(r.files("logs"), QStringList{"skip.csv"});
        QCOMPARE(r.content("logs/toCSV/backup/a.log"), kLogA);
        QCOMPARE(r.logs.texts("sieve_LocCSV", "info").filter("parsed: "),
                 (QStringList{"parsed: " + r.path("logs/toCSV/a.csv"), "parsed: " + r.path("logs/toCSV/b.csv")}));
        QVERIFY(r.logs.texts("sieve_LocCSV", "info").filter("parsed(asmt)").isEmpty());
        QCOMPARE(r.finished->at(0).at(0).value<QObject*>(), static_cast<QObject*>(r.sheet->btn_logToCSV));
        QCOMPARE(r.finish_message(), QStringLiteral("Log to CSV: Done."));
        QVERIFY(r.sheet->btn_logToCSV->isEnabled());
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(r.logs.contains(QStringLiteral("parse asmt = False"), "debug"));
    }

    // With the box ticked a log with assessed rows gives its second table.
    void asmt_tables_when_ticked_data() {
        QTest::addColumn<QByteArray>("log");
        QTest::addColumn<QStringList>("tables");
        QTest::newRow("assessed rows") << kLogA << QStringList{"a.csv", "a_asmt.csv"};
        QTest::newRow("no assessed rows") << kLogB << QStringList{"a.csv"};
    }
    void asmt_tables_when_ticked() {
        QFETCH(QByteArray, log);
        QFETCH(QStringList, tables);
        Rig r;
        r.cwd.write("a.log", log);
        r.sheet->chk_parseASMT->setChecked(true);
        r.sheet->lineE_path->setText(r.path("a.log"));
        QVERIFY(r.sheet->on_logToCSV());
        QVERIFY(r.wait_finished());
        QCOMPARE(r.files("toCSV"), tables);
        QCOMPARE(r.logs.texts("sieve_LocCSV", "info").filter("parsed(asmt): ").size(), tables.size() - 1);
        QVERIFY(r.logs.contains(QStringLiteral("parse asmt = True"), "debug"));
    }

    // A second log that cannot be converted stops the job there: the first
    // stays converted and moved, the second stays in place, and the job is
    // marked failed before its error box, inside which the finish report runs.
    // The box names the file that failed and, for a table, the system's reason.
    void failing_second_log_data() {
        QTest::addColumn<QString>("why");
        QTest::addColumn<QString>("report"); // what the box says, %1 the folder
        QTest::newRow("unreadable log") << "unreadable"
                                        << "cannot read %1/b.log";
        QTest::newRow("table cannot be written") << "unwritable"
                                                 << "cannot write %1/toCSV/b.csv";
        // Rows past the writer's buffer fail while the log is still read;
        // a small table fails when it is put in place.
        const QString too_large = QString::fromLocal8Bit(std::strerror(EFBIG));
        QTest::newRow("disk full while rows are written") << "full 40000 org"
                                                          << "cannot write %1/toCSV/b.csv: " + too_large;
        QTest::newRow("disk full at the end") << "full 2000 org"
                                              << "cannot write %1/toCSV/b.csv: " + too_large;
        QTest::newRow("disk full at the end of the asmt table") << "full 2000 asmt"
                                                                << "cannot write %1/toCSV/b_asmt.csv: " + too_large;
    }
    void failing_second_log() {
        QFETCH(QString, why);
        QFETCH(QString, report);
        Rig r;
        testsupport::NestedBoxes boxes(300);
        r.cwd.write("logs/a.log", kLogA);
        r.cwd.write("logs/c.log", kLogB);
        QByteArray log_b = kLogB;
        if (why == "unreadable")
            QVERIFY(QFile::link("/proc/self/mem", r.path("logs/b.log"))); // opens, but reading fails
        else if (why == "unwritable")
            QDir().mkpath(r.path("logs/toCSV/b.csv")); // a folder where the table goes
        else
            log_b = many_frames(why.section(' ', 1, 1).toInt(), why.section(' ', 2).toLatin1());
        r.sheet->chk_parseASMT->setChecked(why.endsWith("asmt"));
        if (why != "unreadable")
            r.cwd.write("logs/b.log", log_b);
        // A full disk as a write meets it: no table may grow past 64 KiB.
        std::unique_ptr<offlinetest::FileSizeLimit> full;
        if (why.startsWith("full")) {
            full = std::make_unique<offlinetest::FileSizeLimit>(64 * 1024);
            if (!full->holds())
                QSKIP("cannot limit the file size here");
        }
        bool failed_in_box = false, finished_in_box = false;
        boxes.close_when = [&](const dodaz::seams::MessageRequest&) {
            failed_in_box = r.sheet->logToCSV_failed();
            finished_in_box = r.finished->count() == 1;
            return finished_in_box;
        };
        r.sheet->lineE_path->setText(r.path("logs"));
        QVERIFY(r.sheet->on_logToCSV());
        QVERIFY(r.wait_finished());
        QTRY_COMPARE(boxes.shown.size(), 1);
        full.reset();
        QCOMPARE(boxes.shown[0].title, QStringLiteral("Worker Error"));
        const QString want = report.arg(r.path("logs"));
        QVERIFY2(boxes.shown[0].text.contains(want), qPrintable(boxes.shown[0].text));
        QVERIFY2(!boxes.shown[0].text.contains("Unknown error"), qPrintable(boxes.shown[0].text));
        QVERIFY(failed_in_box);
        QVERIFY(finished_in_box);
        QCOMPARE(r.finish_message(), QStringLiteral("Log to CSV: Done."));
        QCOMPARE(r.files("logs/toCSV/backup"), QStringList{"a.log"});
        QVERIFY(r.exists("logs/toCSV/a.csv"));
        QVERIFY(r.exists("logs/b.log") && r.exists("logs/c.log"));
        if (why != "unreadable")
            QCOMPARE(r.content("logs/b.log"), log_b);
        QVERIFY(!r.exists("logs/toCSV/c.csv"));
        if (why.startsWith("full")) {
            // No table cut short, no temporary file left.
            const QStringList tables = r.files("logs/toCSV");
            QVERIFY2(!tables.contains(report.section('/', -1).section(':', 0, 0)), qPrintable(tables.join(' ')));
            QCOMPARE(tables.filter(QRegularExpression("\\.csv$")), tables);
        }
        QVERIFY(r.sheet->btn_logToCSV->isEnabled());
    }

    // A different recording of the same name converted later keeps both
    // backups; the same recording again replaces its own copy.
    void backups_never_lose_a_recording() {
        Rig r;
        r.sheet->lineE_path->setText(r.path("logs/LOC_1.log"));
        const QList<QByteArray> runs{kLogA, kLogB, kLogB};
        for (int i = 0; i < runs.size(); ++i) {
            r.cwd.write("logs/LOC_1.log", runs[i]);
            QVERIFY(r.sheet->on_logToCSV());
            QVERIFY(r.wait_finished(i + 1));
        }
        QCOMPARE(r.files("logs/toCSV/backup"), (QStringList{"LOC_1-1.log", "LOC_1.log"}));
        QCOMPARE(r.content("logs/toCSV/backup/LOC_1.log"), kLogA);
        QCOMPARE(r.content("logs/toCSV/backup/LOC_1-1.log"), kLogB);
        QCOMPARE(r.logs.count(QStringLiteral("[WARN] %1 already holds another LOC_1.log, backed up as LOC_1-1.log")
                                  .arg(r.path("logs/toCSV/backup")),
                              "warning"),
                 2);
    }

    // Logs that cannot be moved out of their folder: their tables are written
    // and reported, each failed move is a warning naming the backup folder,
    // and the job goes on with the next log without an error box.
    void failed_moves_keep_the_logs() {
        Rig r;
        testsupport::Boxes boxes;
        r.cwd.write("logs/a.log", kLogA);
        r.cwd.write("logs/b.log", kLogB);
        QDir().mkpath(r.path("logs/toCSV/backup"));
        charttest::ReadOnlyDir locked(r.path("logs"));
        if (locked.writable())
            QSKIP("cannot make a folder read-only here");
        r.sheet->lineE_path->setText(r.path("logs"));
        QVERIFY(r.sheet->on_logToCSV());
        QVERIFY(r.wait_finished());
        QCOMPARE(r.files("logs/toCSV"), (QStringList{"a.csv", "b.csv"}));
        QCOMPARE(r.files("logs/toCSV/backup"), QStringList{});
        QVERIFY(r.exists("logs/a.log") && r.exists("logs/b.log"));
        const QStringList warnings =
            r.logs.texts("sieve_LocCSV", "warning").filter("[WARN] Failed to Move log file to ");
        QCOMPARE(warnings.size(), 2);
        for (const QString& w : warnings)
            QVERIFY2(w.startsWith("[WARN] Failed to Move log file to " + r.path("logs/toCSV/backup") + ": "),
                     qPrintable(w));
        QCOMPARE(r.logs.texts("sieve_LocCSV", "info").filter("parsed: ").size(), 2);
        QVERIFY(boxes.shown.isEmpty());
        QCOMPARE(r.finish_message(), QStringLiteral("Log to CSV: Done."));
        QVERIFY(!r.sheet->logToCSV_failed());
    }

    // A ".log" and a ".txt" of the same name: the later one's table replaces
    // the earlier one's, and both logs are kept under their own names.
    void same_name_log_and_text() {
        Rig r;
        r.cwd.write("logs/a.log", kLogA);
        r.cwd.write("logs/a.txt", kLogB);
        r.sheet->lineE_path->setText(r.path("logs"));
        QVERIFY(r.sheet->on_logToCSV());
        QVERIFY(r.wait_finished());
        QCOMPARE(r.titles,
                 (QStringList{title(50, "1/2 parse a"), title(100, "2/2 parse a"), title(100, "All done"), "Sieve"}));
        QCOMPARE(r.files("logs/toCSV"), QStringList{"a.csv"});
        QVERIFY(r.content("logs/toCSV/a.csv").contains("\n9,"));
        QCOMPARE(r.files("logs/toCSV/backup"), (QStringList{"a.log", "a.txt"}));
        QCOMPARE(r.content("logs/toCSV/backup/a.txt"), kLogB);
    }

    // One job at a time: a request while one runs is refused.
    void request_while_running_is_refused() {
        Rig r;
        r.cwd.write("logs/a.log", kLogA);
        r.sheet->lineE_path->setText(r.path("logs"));
        QVERIFY(r.sheet->on_logToCSV());
        QVERIFY(r.sheet->logToCSV_running());
        QVERIFY(!r.sheet->on_logToCSV());
        QVERIFY(r.logs.contains(QStringLiteral("[WARN] Log to CSV already running, request ignored."), "warning"));
        QVERIFY(r.wait_finished());
        QTest::qWait(100);
        QCOMPARE(r.finished->count(), 1);
        QVERIFY(!QApplication::overrideCursor());
    }

    // Nothing to collect: no job and no report; an empty folder: a job of no
    // step whose report follows at once, its backup folder made.
    void nothing_or_no_logs() {
        Rig r;
        r.sheet->lineE_path->setText(r.path("missing"));
        QVERIFY(!r.sheet->on_logToCSV());
        QDir().mkpath(r.path("empty"));
        r.sheet->lineE_path->setText(r.path("empty"));
        // A slot with its result, as the hub may reach it by name.
        bool started = false;
        QVERIFY(QMetaObject::invokeMethod(r.sheet, "on_logToCSV", Qt::DirectConnection, Q_RETURN_ARG(bool, started)));
        QVERIFY(started);
        QVERIFY(r.wait_finished());
        QVERIFY(QFileInfo(r.path("empty/toCSV/backup")).isDir());
        QCOMPARE(r.titles, (QStringList{title(100, "All done"), "Sieve"}));
    }
};

QTEST_MAIN(TestSieveLogToCsv)
#include "test_sieve_logtocsv.moc"
