// Closing the main window while the data analyzer converts logs ends the
// process cleanly: exit code 0, no thread destroyed while it runs, and every
// log either converted or still in place.
#include "tests/support/driver_process.h"
#include "tests/support/time_scale.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestSieveShutdown : public QObject {
    Q_OBJECT

private slots:
    void close_main_window_while_a_job_runs() {
        QTemporaryDir dir;
        QDir().mkpath(dir.filePath("logs"));
        // Enough logs that the job is still running when the window closes.
        QByteArray log;
        for (int fn = 0; fn < 2000; ++fn)
            log += "[LOC2D] ap0 org fn=" + QByteArray::number(fn) + " raw=1 (1,2,3,4) clst=1 (1,2,3)\n";
        const int n = 400;
        for (int i = 0; i < n; ++i) {
            QFile f(dir.filePath(QStringLiteral("logs/LOC_20251110_%1.log").arg(100000 + i)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(log);
        }
        QProcess p;
        testsupport::start_driver(p, QStringLiteral("sieve_shutdown_driver"), {dir.filePath("logs")}, dir.path());
        QVERIFY(p.waitForStarted(testsupport::scaled_ms(5000)));
        QVERIFY2(p.waitForFinished(testsupport::scaled_ms(60000)), "the tool did not end after its window closed");
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QVERIFY2(p.exitCode() == 0, qPrintable(err.right(2000)));
        QVERIFY2(err.contains(QStringLiteral("job running at close: 1")), qPrintable(err.right(2000)));
        QVERIFY2(!err.contains(QStringLiteral("QThread: Destroyed")), qPrintable(err.right(2000)));
        QVERIFY2(!err.contains(QStringLiteral("destroyed while thread is still running"), Qt::CaseInsensitive),
                 qPrintable(err.right(2000)));
        // Stopped between steps: no log is lost, none converted twice.
        const QStringList left = QDir(dir.filePath("logs")).entryList({"*.log"}, QDir::Files);
        const QStringList moved = QDir(dir.filePath("logs/toCSV/backup")).entryList({"*.log"}, QDir::Files);
        QCOMPARE(left.size() + moved.size(), n);
        QVERIFY2(!left.isEmpty(), "the job ended before the window closed");
        QCOMPARE(QDir(dir.filePath("logs/toCSV")).entryList({"*.csv"}, QDir::Files).size(), moved.size());
    }
};

QTEST_MAIN(TestSieveShutdown)
#include "test_sieve_shutdown.moc"
