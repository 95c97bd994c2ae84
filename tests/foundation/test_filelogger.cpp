/*
 * Exercises FileLogger, a recorder that writes text records to timestamped files in a folder, with
 * optional # header lines and optional syncing to disk. The test program defines fdatasync and
 * fsync itself: these note each call in the probe namespace, can hold fdatasync at a gate or make
 * it fail, and then hand the call on to the next definition found with dlsym(RTLD_NEXT). init
 * resets the probe before every slot. Loggers are built under one QTemporaryDir shared by the
 * whole test object, and results are read back from disk, where records skips the # lines. Waits
 * go through testsupport::scaled_ms.
 */
#include "libs/zazarude/log_utils.h"
#include "tests/support/log_capture.h"
#include "tests/support/time_scale.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QSet>
#include <QTest>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <dlfcn.h>
#include <functional>
#include <future>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <vector>

using zazarude::log_utils::FileLogger;

// The recorder's fdatasync and fsync calls land here (the test program
// exports these symbols, so they take the place of the C library's for
// libzazarude). A test can hold syncs at a gate, make them fail, and see
// which thread ran them, how much of the file each one covered and which
// folders were synced.
namespace probe {
// Guards every probe field below; fdatasync holds it while waiting on cv.
std::mutex m;
std::condition_variable cv;
// While true, each fdatasync blocks for up to ten seconds until set_gate(false) is called.
bool gate_closed = false;
// Makes fdatasync report EIO without syncing.
bool fail = false;
// Set when a held sync gave up after ten seconds, so a test can tell that the gate was not
// released in time.
bool gate_timed_out = false;
// Thread of each fdatasync call, one entry per call; its size is the call count.
std::vector<std::thread::id> threads;
std::vector<off_t> covered; // file size when each sync began
QStringList folders;        // each folder synced, in order

// Called from init before each slot, so counts and flags start from zero and a closed gate from
// one test cannot hold the next.
void reset() {
    std::lock_guard lk(m);
    gate_closed = fail = gate_timed_out = false;
    threads.clear();
    covered.clear();
    folders.clear();
}
// Counts fdatasync calls only, because fsync never adds to threads.
int calls() {
    std::lock_guard lk(m);
    return int(threads.size());
}
// The flag changes under the lock and the waiters are woken afterwards; each one then rechecks
// gate_closed through its predicate.
void set_gate(bool closed) {
    {
        std::lock_guard lk(m);
        gate_closed = closed;
    }
    cv.notify_all();
}
} // namespace probe

// Records the calling thread and the file size, waits at the gate, then fails or passes the call
// on.
extern "C" int fdatasync(int fd) {
    using Real = int (*)(int);
    // Looked up on the first call only; RTLD_NEXT skips this definition and finds the next one in
    // load order.
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "fdatasync"));
    struct stat st {};
    ::fstat(fd, &st);
    bool fail = false;
    {
        std::unique_lock lk(probe::m);
        probe::threads.push_back(std::this_thread::get_id());
        probe::covered.push_back(st.st_size);
        // wait_for with a predicate returns false only when ten seconds pass with the gate still
        // closed; the sync then goes on, and the timeout is noted for the test.
        if (!probe::cv.wait_for(lk, std::chrono::seconds(10), [] { return !probe::gate_closed; }))
            probe::gate_timed_out = true;
        // fail is read under the lock after the wait, so a test can set it while a sync is held.
        fail = probe::fail;
    }
    if (fail) {
        errno = EIO;
        return -1;
    }
    // The real sync runs outside the lock, so other calls can enter the probe while it runs.
    return real(fd);
}

// fsync is only observed for folders; calls on plain files pass straight through without being
// counted.
extern "C" int fsync(int fd) {
    using Real = int (*)(int);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "fsync"));
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        // On Linux, /proc/self/fd/N is a symbolic link to the open folder's path.
        const QString folder = QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(fd)).symLinkTarget();
        std::lock_guard lk(probe::m);
        probe::folders << folder;
    }
    return real(fd);
}

namespace {

// A failed open gives a marker text instead of empty bytes, so it never compares equal to an empty
// file.
QByteArray read_all(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return f.readAll();
}

// Drops # lines and empty pieces, including the empty piece after the final line end.
QList<QByteArray> records(const QString& path) {
    QList<QByteArray> out;
    for (const QByteArray& l : read_all(path).split('\n'))
        if (!l.startsWith('#') && !l.isEmpty())
            out << l;
    return out;
}

// Polls cond every 2 ms until it holds or the scaled deadline passes; returns false on timeout.
bool wait_until(const std::function<bool()>& cond, int ms = 5000) {
    QDeadlineTimer dl(testsupport::scaled_ms(ms));
    while (!cond()) {
        if (dl.hasExpired())
            return false;
        QThread::msleep(2);
    }
    return true;
}

// Builds a file name in the form prefix, yyyyMMdd_HHmmss, optional suffix, .log, for a given
// second.
QString name_for(const QDateTime& t, const QString& suffix = {}) {
    return QStringLiteral("LOC_") + t.toString(QStringLiteral("yyyyMMdd_HHmmss")) + suffix + QStringLiteral(".log");
}

} // namespace

class TestFileLogger : public QObject {
    Q_OBJECT

    QTemporaryDir tmp_;
    // Each slot passes its own subfolder name, so files from different slots do not mix.
    QString dir(const QString& sub) const { return QDir(tmp_.path()).filePath(sub); }

private slots:
    // Runs before every test slot.
    void init() { probe::reset(); }

    void name_and_folder() {
        const QString folder = dir("a/b/logs_LOC");
        QVERIFY(!QFileInfo::exists(folder));
        // Before enable, there is no current file.
        FileLogger log(QStringLiteral("LOC_"), folder);
        QVERIFY(!log.is_enabled());
        QVERIFY(log.current_path().isEmpty());
        const QDateTime before = QDateTime::currentDateTime().addMSecs(-1000);
        log.enable();
        const QDateTime after = QDateTime::currentDateTime().addMSecs(1000);
        QVERIFY(log.is_enabled());
        const QFileInfo fi(log.current_path());
        // Missing nested folders are made by enable.
        QCOMPARE(fi.absolutePath(), QFileInfo(folder).absoluteFilePath());
        const auto m = QRegularExpression(QStringLiteral("^LOC_(\\d{8}_\\d{6})\\.log$")).match(fi.fileName());
        QVERIFY2(m.hasMatch(), qPrintable(fi.fileName()));
        const QDateTime stamp = QDateTime::fromString(m.captured(1), QStringLiteral("yyyyMMdd_HHmmss"));
        // The name holds whole seconds only, so the lower bound drops its milliseconds.
        QVERIFY2(stamp >= before.addMSecs(-before.time().msec()) && stamp <= after, qPrintable(m.captured(1)));
    }

    void enable_refused_when_folder_cannot_exist() {
        // A plain file where the folder should be.
        const QString blocker = dir("blocker");
        QFile f(blocker);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        // The folder path runs through a plain file, so it can never be made.
        FileLogger log(QStringLiteral("LOC_"), blocker + QStringLiteral("/logs"));
        try {
            log.enable();
            QFAIL("enable succeeded without a folder");
        } catch (const std::runtime_error& e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(blocker), e.what());
        }
        QVERIFY(!log.is_enabled());
        // append_raw after a refused enable must neither throw nor write.
        log.append_raw(QStringLiteral("x")); // must be a quiet no-op
    }

    // Names already taken (by an earlier run, another recorder or another
    // process) are skipped and their files left exactly as they were.
    void existing_names_are_never_reused() {
        const QString folder = dir("taken");
        QVERIFY(QDir().mkpath(folder));
        const QDateTime now = QDateTime::currentDateTime();
        QStringList occupied;
        // Five seconds from now, each with the bare name and -1, so any enable within that span
        // finds both taken.
        for (int s = 0; s < 5; ++s)
            for (const QString& suffix : {QString(), QStringLiteral("-1")})
                occupied << QDir(folder).filePath(name_for(now.addSecs(s), suffix));
        for (const QString& p : occupied) {
            QFile f(p);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("keep me\n");
        }
        // The third argument is fsync and the fourth is the header, as record_readable_at_once and
        // header show; both are off here.
        FileLogger a(QStringLiteral("LOC_"), folder, false, false);
        FileLogger b(QStringLiteral("LOC_"), folder, false, false);
        a.enable();
        b.enable();
        // a gets the first free suffix, -2, because the bare name and -1 are both taken for its
        // second.
        QVERIFY2(a.current_path().endsWith(QStringLiteral("-2.log")), qPrintable(a.current_path()));
        QVERIFY(a.current_path() != b.current_path());
        QVERIFY(!occupied.contains(a.current_path()) && !occupied.contains(b.current_path()));
        a.append_raw(QStringLiteral("from a"));
        b.append_raw(QStringLiteral("from b"));
        for (const QString& p : occupied)
            QCOMPARE(read_all(p), QByteArray("keep me\n"));
        // Without a header, the file holds just the record and its line end.
        QCOMPARE(read_all(a.current_path()), QByteArray("from a\n"));
        QCOMPARE(read_all(b.current_path()), QByteArray("from b\n"));
    }

    void same_second_gives_distinct_files_data() {
        QTest::addColumn<QString>("prefix");
        QTest::newRow("plain") << QStringLiteral("LOC_");
        // The %1 and %2 in the prefix must stay literal in the file names.
        QTest::newRow("markers in the prefix") << QStringLiteral("R%1%2_");
    }
    void same_second_gives_distinct_files() {
        QFETCH(QString, prefix);
        // Each data row gets its own folder, named by its tag, so each row's six files are counted
        // on their own.
        const QString folder = dir("burst/" + QString::fromLatin1(QTest::currentDataTag()));
        std::vector<std::unique_ptr<FileLogger>> logs;
        QSet<QString> paths;
        // Six loggers enabled almost at once must each get a name of their own, through a numeric
        // suffix.
        for (int i = 0; i < 6; ++i) {
            logs.push_back(std::make_unique<FileLogger>(prefix, folder));
            logs.back()->enable();
            paths.insert(logs.back()->current_path());
        }
        QCOMPARE(paths.size(), 6);
        const QStringList names = QDir(folder).entryList(QDir::Files);
        QCOMPARE(names.size(), 6);
        // The prefix is escaped so that its characters match literally.
        const QRegularExpression form(QLatin1Char('^') + QRegularExpression::escape(prefix) +
                                      QStringLiteral("\\d{8}_\\d{6}(-\\d+)?\\.log$"));
        for (const QString& n : names)
            QVERIFY2(form.match(n).hasMatch(), qPrintable(n));
        // A new enable on the same recorder also starts a file of its own.
        const QString first = logs[0]->current_path();
        logs[0]->append_raw(QStringLiteral("one"));
        // Enabling again starts a new file; the first one keeps only its own record.
        logs[0]->enable();
        logs[0]->append_raw(QStringLiteral("two"));
        QVERIFY(logs[0]->current_path() != first);
        QCOMPARE(records(first), QList<QByteArray>{"one"});
        QCOMPARE(records(logs[0]->current_path()), QList<QByteArray>{"two"});
    }

    void header_data() {
        QTest::addColumn<bool>("header");
        QTest::newRow("with header") << true;
        QTest::newRow("without header") << false;
    }
    void header() {
        QFETCH(bool, header);
        FileLogger log(QStringLiteral("LOC_"), dir("hdr"), false, header);
        log.enable();
        log.append_raw(QStringLiteral("a,b"));
        log.close();
        const QList<QByteArray> lines = read_all(log.current_path()).split('\n');
        // split leaves an empty last piece only if the file ends with a line end.
        QCOMPARE(lines.last(), QByteArray()); // ends with a line end
        QCOMPARE(lines[lines.size() - 2], QByteArray("a,b"));
        // Everything before the record counts as header; with the header off, there must be none.
        const qsizetype comments = lines.size() - 2;
        if (header) {
            QVERIFY(comments >= 1);
            for (qsizetype i = 0; i < comments; ++i)
                QVERIFY2(lines[i].startsWith("# "), lines[i].constData());
        } else {
            QCOMPARE(comments, qsizetype(0));
        }
    }

    void line_ends_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("plain") << QStringLiteral("x=1") << QByteArray("x=1\n");
        // Text that already ends with LF or CRLF gets nothing added; any other text, even empty
        // text, gets one LF appended.
        QTest::newRow("ends with LF") << QStringLiteral("x=1\n") << QByteArray("x=1\n");
        QTest::newRow("ends with CRLF") << QStringLiteral("x=1\r\n") << QByteArray("x=1\r\n");
        QTest::newRow("inner LF kept") << QStringLiteral("a\nb") << QByteArray("a\nb\n");
        QTest::newRow("empty") << QString() << QByteArray("\n");
        QTest::newRow("utf-8") << QStringLiteral("距离 1.5") << QStringLiteral("距离 1.5\n").toUtf8();
    }
    void line_ends() {
        QFETCH(QString, text);
        QFETCH(QByteArray, stored);
        FileLogger log(QStringLiteral("T_"), dir("ends"), false, false);
        log.enable();
        log.append_raw(text);
        QCOMPARE(read_all(log.current_path()), stored);
    }

    // Each record is in the file when append_raw returns, for any reader:
    // another process, not only this one.
    void record_readable_at_once_data() {
        QTest::addColumn<bool>("fsync");
        QTest::newRow("plain") << false;
        QTest::newRow("fsync") << true;
    }
    void record_readable_at_once() {
        QFETCH(bool, fsync);
        FileLogger log(QStringLiteral("LOC_"), dir("live"), fsync, false);
        log.enable();
        QByteArray expected;
        for (int i = 0; i < 3; ++i) {
            const QString rec = QStringLiteral("$loc,%1,org,1,2").arg(i);
            log.append_raw(rec);
            expected += rec.toUtf8() + '\n';
            QProcess cat;
            // cat reads from another process, so the bytes must already be in the file, not only
            // in a buffer of this one.
            cat.start(QStringLiteral("cat"), {log.current_path()});
            QVERIFY(cat.waitForFinished(testsupport::scaled_ms(10000)));
            QCOMPARE(cat.readAllStandardOutput(), expected);
            // Checked after every record, not only at the end.
            QCOMPARE(read_all(log.current_path()), expected);
        }
    }

    void nothing_recorded_while_disabled() {
        const QString folder = dir("off");
        FileLogger log(QStringLiteral("LOC_"), folder, false, false);
        log.append_raw(QStringLiteral("before"));
        // log_if_DetChanged is ignored too while disabled; the folder is either absent or holds no
        // files.
        log.log_if_DetChanged(true);
        QVERIFY(!QFileInfo::exists(folder) || QDir(folder).entryList(QDir::Files).isEmpty());

        log.enable();
        log.append_raw(QStringLiteral("on"));
        // disable keeps current_path, so the file can still be read afterwards.
        log.disable();
        QVERIFY(!log.is_enabled());
        log.append_raw(QStringLiteral("off"));
        log.log_if_DetChanged(true);
        // Only the record written between enable and disable is in the file.
        QCOMPARE(read_all(log.current_path()), QByteArray("on\n"));

        log.enable();
        QVERIFY(log.is_enabled());
        // close also leaves the recorder disabled.
        log.close();
        QVERIFY(!log.is_enabled());
        log.append_raw(QStringLiteral("after close"));
        // The second enable made a new, empty file; the write after close adds nothing, and the
        // folder now holds two files.
        QCOMPARE(read_all(log.current_path()), QByteArray());
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 2);
    }

    void det_changes_only() {
        // With the header on, records skips the # lines, so only records are counted.
        FileLogger log(QStringLiteral("DETOUT_"), dir("det"), false, true);
        log.enable();
        // The first value is always written and after that only changes, so this sequence gives 1,
        // 0, 1.
        for (bool v : {true, true, false, false, false, true, true})
            log.log_if_DetChanged(v);
        const QList<QByteArray> recs = records(log.current_path());
        QCOMPARE(recs.size(), 3);
        // Each record is a local ISO timestamp with milliseconds, a comma, then 1 or 0.
        const QRegularExpression shape(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3},([01])$"));
        QStringList values;
        for (const QByteArray& r : recs) {
            const auto m = shape.match(QString::fromUtf8(r));
            QVERIFY2(m.hasMatch(), r.constData());
            values << m.captured(1);
        }
        QCOMPARE(values, (QStringList{"1", "0", "1"}));
        // The first 23 characters are the timestamp, which must lie within a minute of now.
        const QDateTime stamp = QDateTime::fromString(QString::fromUtf8(recs[0].left(23)), Qt::ISODateWithMs);
        QVERIFY(qAbs(stamp.msecsTo(QDateTime::currentDateTime())) < 60000);

        // Disabled: no record, and the remembered value does not move.
        log.disable();
        log.log_if_DetChanged(false);
        QCOMPARE(records(log.current_path()).size(), 3);

        // A new file always begins with the first value, even an unchanged one.
        log.enable();
        log.log_if_DetChanged(true);
        log.log_if_DetChanged(true);
        QCOMPARE(records(log.current_path()).size(), 1);
        QVERIFY(records(log.current_path())[0].endsWith(",1"));
    }

    // With fsync the calling thread never waits for the disk: records keep
    // going in while a sync is held, the syncs run on another thread, the
    // records of one held sync go down together in the next, and close
    // returns only once the whole file is durable.
    void fsync_group_commit_and_close() {
        FileLogger log(QStringLiteral("LOC_"), dir("durable"), true, false);
        log.enable();
        // The gate is closed before the first record, so its sync is held.
        probe::set_gate(true);
        log.append_raw(QStringLiteral("first"));
        // The first record starts one sync, which now waits at the gate.
        QVERIFY(wait_until([] { return probe::calls() == 1; }));
        for (int i = 0; i < 200; ++i)
            log.append_raw(QStringLiteral("rec %1").arg(i)); // would hang here if it waited for the sync
        // While a sync is held, no second one starts, however many records arrive.
        QCOMPARE(probe::calls(), 1);
        QCOMPARE(records(log.current_path()).size(), 201);

        // close runs on another thread because it blocks until the syncs are done.
        auto closing = std::async(std::launch::async, [&log] { log.close(); });
        // After 200 ms, close is still waiting on the held sync.
        QCOMPARE(closing.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
        probe::set_gate(false);
        QCOMPARE(closing.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        closing.get();

        std::lock_guard lk(probe::m);
        QVERIFY(!probe::gate_timed_out);
        // Two syncs in all, the held one and one for the rest, and neither ran on the test thread.
        QCOMPARE(int(probe::threads.size()), 2);
        for (const auto& id : probe::threads)
            QVERIFY(id != std::this_thread::get_id());
        // The last sync began with the file at its final size, so it covered every record.
        QCOMPARE(probe::covered.back(), off_t(QFileInfo(log.current_path()).size()));
    }

    // Each file's records and its name: a new file's folder is synced once,
    // or a power cut can take the whole file though its records went down.
    void fsync_every_file_made_durable() {
        FileLogger log(QStringLiteral("LOC_"), dir("durable2"), true, true);
        QStringList paths;
        for (int f = 0; f < 3; ++f) {
            // Each enable opens a new file, three in all, in the same folder.
            log.enable();
            paths << log.current_path();
            for (int i = 0; i < 50; ++i)
                log.append_raw(QStringLiteral("file %1 rec %2").arg(f).arg(i));
        }
        log.close();
        for (const QString& p : paths)
            QCOMPARE(records(p).size(), 50);
        std::lock_guard lk(probe::m);
        QVERIFY(!probe::covered.empty());
        // Closing waited for a sync that covered the whole last file.
        QCOMPARE(probe::covered.back(), off_t(QFileInfo(paths.last()).size()));
        // The folder is synced once for each new file, and is seen by its canonical path.
        QCOMPARE(probe::folders, QStringList(3, QFileInfo(dir("durable2")).canonicalFilePath()));
    }

    void fsync_failure_is_reported_not_fatal() {
        // LogCapture collects log messages, so the error report can be checked.
        testsupport::LogCapture logs;
        {
            std::lock_guard lk(probe::m);
            // Set before the logger exists, so every sync it makes fails.
            probe::fail = true;
        }
        FileLogger log(QStringLiteral("LOC_"), dir("failing"), true, false);
        log.enable();
        log.append_raw(QStringLiteral("a"));
        log.append_raw(QStringLiteral("b"));
        log.close(); // must return although every sync fails
        // The records stay in the file even though no sync succeeded.
        QCOMPARE(records(log.current_path()), (QList<QByteArray>{"a", "b"}));
        bool seen = false;
        // Among the captured error texts, one must name fdatasync and the file's path.
        for (const QString& t : logs.texts(QString(), QStringLiteral("error")))
            seen = seen || (t.contains(QStringLiteral("fdatasync")) && t.contains(log.current_path()));
        QVERIFY2(seen, qPrintable(logs.texts().join('\n')));
    }

    // One writer thread while the syncer runs: nothing lost, nothing torn.
    void writer_thread_with_syncer() {
        FileLogger log(QStringLiteral("LOC_"), dir("threads"), true, false);
        log.enable();
        std::thread writer([&log] {
            // Zero-padded numbers make every record the same length, and each must come back whole
            // and in order.
            for (int i = 0; i < 5000; ++i)
                log.append_raw(QStringLiteral("%1,abcdefghijklmnopqrstuvwxyz").arg(i, 5, 10, QLatin1Char('0')));
        });
        writer.join();
        log.close();
        const QList<QByteArray> recs = records(log.current_path());
        QCOMPARE(recs.size(), 5000);
        for (int i = 0; i < recs.size(); ++i)
            QCOMPARE(recs[i], QStringLiteral("%1,abcdefghijklmnopqrstuvwxyz").arg(i, 5, 10, QLatin1Char('0')).toUtf8());
    }
};

QTEST_GUILESS_MAIN(TestFileLogger)
#include "test_filelogger.moc"
