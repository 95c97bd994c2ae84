// Closing the main window while an offline job runs ends the process
// cleanly: exit code 0, no thread destroyed while it runs, the inputs as
// they were, and no output but whole files at the names the job gives.
#include "libs/zazarude/parseTools.h"
#include "tests/offline/offline_inputs.h"
#include "tests/support/driver_process.h"
#include "tests/support/sim_module.h"
#include "tests/support/time_scale.h"
#include "tests/support/tree_listing.h"

#include <QCoreApplication>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <functional>
#include <unistd.h>

namespace {

// Writes a job's inputs under <folder>/in.
using Inputs = std::function<bool(const QDir&)>;

struct Job {
    Inputs inputs;
    // Wildcards of the outputs the job may leave (relative to the folder);
    // each one found must pass `whole`.
    QStringList outputs;
    std::function<bool(const QString& path, const testsupport::TreeListing& before)> whole;
    bool needs_module = false;
    // Where an input may go instead of staying (its bytes unchanged), given
    // its relative path; empty: it must stay.
    std::function<QStringList(const QString& input)> moved_to;
    // Titles of the message boxes the job may show on its way.
    QStringList boxes;
};

bool log_inputs(const QDir& d) {
    for (int i = 0; i < 40; ++i)
        if (!offlinetest::write_bytes(d.filePath(QStringLiteral("in/logs/LOC_%1.log").arg(i, 2, 10, QLatin1Char('0'))),
                                      offlinetest::location_log(4000, i)))
            return false;
    return true;
}

// Recorded logs named by their date and time, converted before a rename.
bool dated_log_inputs(const QDir& d) {
    for (int i = 0; i < 40; ++i)
        if (!offlinetest::write_bytes(d.filePath(QStringLiteral("in/rec/LOC_20251110_%1.log").arg(120000 + i * 3)),
                                      offlinetest::location_log(4000, i)))
            return false;
    return true;
}

// A table is whole when it is what a fresh conversion of its log gives.
bool converted_whole(const QString& csv, const testsupport::TreeListing&) {
    const QFileInfo fi(csv);
    QString base = fi.completeBaseName();
    const bool asmt = base.endsWith(QStringLiteral("_asmt"));
    if (asmt)
        base.chop(5);
    const QDir out = fi.dir();
    QString log = out.filePath(QStringLiteral("backup/") + base + QStringLiteral(".log"));
    if (!QFileInfo::exists(log))
        log = QFileInfo(out.absolutePath()).dir().filePath(base + QStringLiteral(".log"));
    QTemporaryDir ref;
    const QString org_ref = ref.filePath(QStringLiteral("o.csv")), asmt_ref = ref.filePath(QStringLiteral("a.csv"));
    try {
        zazarude::parseTools::parseFile_mcuLog_toCSV(log, true, org_ref, asmt_ref);
    } catch (const std::exception&) {
        return false;
    }
    return offlinetest::read_bytes(csv) == offlinetest::read_bytes(asmt ? asmt_ref : org_ref);
}

bool table_inputs(const QDir& d) {
    for (int i = 0; i < 6; ++i)
        if (!offlinetest::write_bytes(d.filePath(QStringLiteral("in/tables/%1.csv").arg(QChar('A' + i))),
                                      offlinetest::location_table(3000, i)))
            return false;
    return true;
}

bool chart_inputs(const QDir& d) {
    for (int a = -60; a <= 60; a += 10)
        if (!offlinetest::write_bytes(d.filePath(QStringLiteral("in/charts/%1_roomA_run1.csv")
                                                     .arg(a < 0 ? QStringLiteral("m%1").arg(-a) : QString::number(a))),
                                      offlinetest::location_table(2000, a)))
            return false;
    return true;
}

// Recordings named by their date and time, to be renamed one after another.
bool rename_inputs(const QDir& d) {
    for (int i = 0; i < 600; ++i)
        if (!offlinetest::write_bytes(d.filePath(QStringLiteral("in/rec/LOC_20251110_%1.log").arg(100000 + i * 7)),
                                      QByteArray("[LOC2D] ap0 org fn=") + QByteArray::number(i) +
                                          " raw=1 (1,2,3,4) clst=0\n"))
            return false;
    return true;
}

// A renamed recording holds the bytes of one of the inputs.
bool same_as_an_input(const QString& path, const testsupport::TreeListing& before) {
    return before.values().contains(testsupport::content_hash(path));
}

// A table of a converted log, or a recording renamed: whole when it is a
// fresh conversion of its log, or holds the bytes of an input.
bool converted_or_renamed_whole(const QString& path, const testsupport::TreeListing& before) {
    return path.endsWith(QStringLiteral(".csv")) ? converted_whole(path, before) : same_as_an_input(path, before);
}

// Recordings of one angle each: hard links to one capture (copies where
// links cannot be made), enough that the job runs for a while.
bool snr_inputs(const QDir& d) {
    const QString first = d.filePath(QStringLiteral("in/rec/m300_T_1.fifo"));
    if (!offlinetest::write_capture(first, 60))
        return false;
    for (int a = -299; a < 300; ++a) {
        const QString to = d.filePath(
            QStringLiteral("in/rec/%1_T_1.fifo").arg(a < 0 ? QStringLiteral("m%1").arg(-a) : QString::number(a)));
        if (::link(QFile::encodeName(first).constData(), QFile::encodeName(to).constData()) != 0 &&
            !QFile::copy(first, to))
            return false;
    }
    return true;
}

bool png_whole(const QString& path, const testsupport::TreeListing&) {
    QImageReader r(path);
    const QImage img = r.read();
    return !img.isNull() && r.error() == QImageReader::UnknownError;
}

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
        {QStringLiteral("fft_play"), {fft_inputs, {}, nullptr, false, nullptr}},
        {QStringLiteral("firmware"), {firmware_inputs, {}, nullptr, true, nullptr}},
        {QStringLiteral("convert_then_rename"),
         {dated_log_inputs,
          {QStringLiteral("in/rec/toCSV"), QStringLiteral("in/rec/toCSV/*.csv"), QStringLiteral("in/rec/toCSV/backup"),
           QStringLiteral("in/rec/toCSV/backup/*.log"), QStringLiteral("in/rec/rn"), QStringLiteral("in/rec/rn/*"),
           QStringLiteral("in/rec/rn/backup/*")},
          converted_or_renamed_whole,
          false,
          [](const QString& in) {
              return QStringList{QStringLiteral("in/rec/toCSV/backup/") + QFileInfo(in).fileName(),
                                 QStringLiteral("in/rec/rn/backup/") + QFileInfo(in).fileName()};
          },
          {QStringLiteral("Rename Results")}}},
        {QStringLiteral("chart"),
         {chart_inputs,
          {QStringLiteral("in/charts/toRangeBearing"), QStringLiteral("in/charts/toRangeBearing/*.png"),
           QStringLiteral("in/charts/toFoV"), QStringLiteral("in/charts/toFoV/*.png")},
          png_whole,
          false,
          nullptr}},
        {QStringLiteral("rename"),
         {rename_inputs,
          {QStringLiteral("in/rec/rn"), QStringLiteral("in/rec/rn/*.log"), QStringLiteral("in/rec/rn/backup"),
           QStringLiteral("in/rec/rn/backup/*.log")},
          same_as_an_input,
          false,
          [](const QString& in) { return QStringList{QStringLiteral("in/rec/rn/backup/") + QFileInfo(in).fileName()}; },
          {QStringLiteral("Rename Results")}}},
        {QStringLiteral("log_to_csv"),
         {log_inputs,
          {QStringLiteral("in/logs/toCSV"), QStringLiteral("in/logs/toCSV/*.csv"),
           QStringLiteral("in/logs/toCSV/backup"), QStringLiteral("in/logs/toCSV/backup/*.log")},
          converted_whole,
          false,
          [](const QString& in) {
              return QStringList{QStringLiteral("in/logs/toCSV/backup/") + QFileInfo(in).fileName()};
          }}},
        {QStringLiteral("compare"),
         {table_inputs,
          {QStringLiteral("in/tables/compareCSV"), QStringLiteral("in/tables/compareCSV/*.png")},
          png_whole,
          false,
          nullptr}},
        {QStringLiteral("snr"),
         {snr_inputs,
          {QStringLiteral("in/rec/snr_rxPower"), QStringLiteral("in/rec/snr_rxPower/*.png")},
          png_whole,
          false,
          nullptr}},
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
        testsupport::start_driver(p, QStringLiteral("offline_driver"),
                                  sim ? QStringList{job, dir.path(), sim->port()} : QStringList{job, dir.path()},
                                  dir.path());
        QVERIFY(p.waitForStarted(testsupport::scaled_ms(5000)));
        QVERIFY2(p.waitForFinished(testsupport::scaled_ms(45000)), "the tool did not end after its window closed");
        const QString err = QString::fromUtf8(p.readAllStandardError());
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QVERIFY2(p.exitCode() == 0, qPrintable(err.right(2000)));
        QVERIFY2(out.contains(QStringLiteral("closed while running")), qPrintable(out + err.right(2000)));
        for (const QString& line : out.split(QLatin1Char('\n')))
            if (line.startsWith(QStringLiteral("box: ")))
                QVERIFY2(spec.boxes.contains(line.section(QStringLiteral(": "), 1, 1)), qPrintable(line));
        QVERIFY2(!err.contains(QStringLiteral("QThread: Destroyed")), qPrintable(err.right(2000)));
        QVERIFY2(!err.contains(QStringLiteral("destroyed while thread is still running"), Qt::CaseInsensitive),
                 qPrintable(err.right(2000)));

        // Inputs untouched; anything new is an output the job names, whole.
        const auto after = testsupport::without(testsupport::list_tree(dir.path()), kLauncherFiles);
        const auto diff = testsupport::diff_trees(before, after);
        QVERIFY2(diff.changed.isEmpty(), qPrintable(diff.describe()));
        QStringList moved;
        for (const QString& gone : diff.removed) {
            const QStringList candidates = spec.moved_to ? spec.moved_to(gone) : QStringList();
            const auto to = std::find_if(candidates.cbegin(), candidates.cend(),
                                         [&](const QString& c) { return after.value(c) == before.value(gone); });
            QVERIFY2(to != candidates.cend(), qPrintable(gone + QStringLiteral(" lost: ") + diff.describe()));
            moved << *to;
        }
        testsupport::TreeListing added;
        for (const QString& name : diff.added)
            if (!moved.contains(name))
                added.insert(name, after.value(name));
        const auto stray = testsupport::without(added, spec.outputs);
        QVERIFY2(stray.isEmpty(), qPrintable(QStringLiteral("not an output of the job: ") + stray.keys().join(", ")));
        for (auto it = added.cbegin(); it != added.cend(); ++it)
            if (const QString name = it.key(); it.value() != "dir")
                QVERIFY2(spec.whole && spec.whole(dir.filePath(name), before),
                         qPrintable(name + QStringLiteral(" is not whole")));
    }
};

QTEST_MAIN(TestOfflineShutdown)
#include "test_offline_shutdown.moc"
