// Closing the main window while the module streams and while a background
// job runs ends the process cleanly: exit code 0 and no thread destroyed
// while it runs.
#include "tests/support/driver_process.h"
#include "tests/support/sim_module.h"
#include "tests/support/time_scale.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestShutdown : public QObject {
    Q_OBJECT

private slots:
    void close_main_window_data() {
        QTest::addColumn<QString>("mode");
        QTest::newRow("while streaming") << QStringLiteral("streaming");
        QTest::newRow("while a job runs") << QStringLiteral("job");
        QTest::newRow("both") << QStringLiteral("both");
    }
    void close_main_window() {
        QFETCH(QString, mode);
        testsupport::SimModule sim;
        QTemporaryDir dir;
        QProcess p;
        testsupport::start_driver(p, QStringLiteral("shutdown_driver"), {sim.port(), mode}, dir.path());
        QVERIFY(p.waitForStarted(testsupport::scaled_ms(5000)));
        QVERIFY2(p.waitForFinished(testsupport::scaled_ms(30000)), "the tool did not end after its window closed");
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QVERIFY2(p.exitCode() == 0, qPrintable(err.right(2000)));
        QVERIFY2(!err.contains(QStringLiteral("QThread: Destroyed")), qPrintable(err.right(2000)));
        QVERIFY2(!err.contains(QStringLiteral("destroyed while thread is still running"), Qt::CaseInsensitive),
                 qPrintable(err.right(2000)));
        // It really streamed: the location recording holds lines.
        if (mode != QLatin1String("job"))
            QVERIFY(QDir(dir.filePath(QStringLiteral("logs_LOC"))).entryList(QDir::Files).size() == 1);
    }
};

QTEST_MAIN(TestShutdown)
#include "test_shutdown.moc"
