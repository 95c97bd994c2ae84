// Closing the main window while an offline job runs ends the process
// cleanly: exit code 0, no thread destroyed while it runs, the inputs as
// they were, and no output but whole files at the names the job gives.
#include "tests/offline/offline_inputs.h"
#include "tests/support/sim_module.h"
#include "tests/support/tree_listing.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

namespace {

// Writes a job's inputs under <folder>/in.
using Inputs = std::function<bool(const QDir&)>;

struct Job {
    Inputs inputs;
    // Wildcards of the outputs the job may leave (relative to the folder);
    // each one found must pass `whole`.
    QStringList outputs;
    std::function<bool(const QString& path)> whole;
    bool needs_module = false;
};

bool fft_inputs(const QDir& d) {
    return offlinetest::write_capture(d.filePath(QStringLiteral("in/capture.dat")), 400);
}

// 100 parts: the update runs for several seconds, one look of the loader a part.
bool firmware_inputs(const QDir& d) {
    QByteArray image(100 * 2048, '\0');
    for (qsizetype i = 0; i < image.size(); ++i)
        image[i] = char(i * 13 + (i >> 8));
    return offlinetest::write_bytes(d.filePath(QStringLiteral("in/firmware.bin")), image);
}

QMap<QString, Job> jobs() {
    return {
        {QStringLiteral("fft_play"), {fft_inputs, {}, nullptr}},
        {QStringLiteral("firmware"), {firmware_inputs, {}, nullptr, true}},
    };
}

// Entries the launcher itself may leave in its working folder (its log).
const QStringList kLauncherFiles{QStringLiteral("logs"), QStringLiteral("logs/*")};

} // namespace

class TestOfflineShutdown : public QObject {
    Q_OBJECT

private slots:
    void close_while_job_runs_data() {
        QTest::addColumn<QString>("job");
        for (const QString& name : jobs().keys())
            QTest::newRow(qPrintable(name)) << name;
    }
    void close_while_job_runs() {
        QFETCH(QString, job);
        const Job spec = jobs().value(job);
        QTemporaryDir tmp;
        const QDir dir(tmp.path());
        QVERIFY(spec.inputs(dir));
        const auto before = testsupport::list_tree(dir.path());

        // The loader writes what it flashed outside the folder under test.
        QTemporaryDir module_side;
        std::unique_ptr<testsupport::SimModule> sim;
        if (spec.needs_module)
            sim = std::make_unique<testsupport::SimModule>(
                QStringList{QStringLiteral("--fwupd-image=") + module_side.filePath(QStringLiteral("flashed.bin"))});

        QProcess p;
        p.setWorkingDirectory(dir.path());
        p.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/offline_driver"));
        p.setArguments(sim ? QStringList{job, dir.path(), sim->port()} : QStringList{job, dir.path()});
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HALVIX_LOG_LEVEL"), QStringLiteral("warn"));
        p.setProcessEnvironment(env);
        p.start();
        QVERIFY(p.waitForStarted(5000));
        QVERIFY2(p.waitForFinished(45000), "the tool did not end after its window closed");
        const QString err = QString::fromUtf8(p.readAllStandardError());
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QVERIFY2(p.exitCode() == 0, qPrintable(err.right(2000)));
        QVERIFY2(out.contains(QStringLiteral("closed while running")), qPrintable(out + err.right(2000)));
        QVERIFY2(!out.contains(QStringLiteral("box: ")), qPrintable(out));
        QVERIFY2(!err.contains(QStringLiteral("QThread: Destroyed")), qPrintable(err.right(2000)));
        QVERIFY2(!err.contains(QStringLiteral("destroyed while thread is still running"), Qt::CaseInsensitive),
                 qPrintable(err.right(2000)));

        // Inputs untouched; anything new is an output the job names, whole.
        const auto after = testsupport::without(testsupport::list_tree(dir.path()), kLauncherFiles);
        const auto diff = testsupport::diff_trees(before, after);
        QVERIFY2(diff.removed.isEmpty() && diff.changed.isEmpty(), qPrintable(diff.describe()));
        const auto unnamed = testsupport::without(after, spec.outputs);
        const auto stray = testsupport::diff_trees(before, unnamed);
        QVERIFY2(stray.empty(), qPrintable(QStringLiteral("not an output of the job: ") + stray.describe()));
        for (const QString& name : diff.added)
            if (after.value(name) != "dir")
                QVERIFY2(spec.whole && spec.whole(dir.filePath(name)),
                         qPrintable(name + QStringLiteral(" is not whole")));
    }
};

QTEST_MAIN(TestOfflineShutdown)
#include "test_offline_shutdown.moc"
