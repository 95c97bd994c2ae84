// Every output writer under a full disk: a write that runs out of room
// fails, says so, and leaves the earlier file of that name as it was - no
// shortened file is put in its place. The disk is made full for the writing
// process with a file size limit, which holds for root as well.
#include "libs/zazarude/chart.h"
#include "libs/zazarude/parseTools.h"
#include "libs/zazarude/table.h"
#include "tests/offline/file_size_limit.h"
#include "tests/offline/offline_inputs.h"
#include "tests/support/tree_listing.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

namespace {

const QByteArray kEarlier = "the earlier file, kept whole\n";

zazarude::Table table_of(int rows) {
    zazarude::Table t;
    std::vector<double> v;
    for (int i = 0; i < rows; ++i)
        v.push_back(i * 0.5);
    t.set_column(QStringLiteral("a"), v);
    t.set_column(QStringLiteral("b"), v);
    return t;
}

zazarude::chart::Figure scatter() {
    zazarude::chart::Description d;
    d.set_series(QStringLiteral("a"), {1, 2, 3}, {1, 4, 9});
    return zazarude::chart::plot_scatter(d, {4, 3});
}

// Writes `out` (and whatever else the writer needs) in `dir`.
using Writer = std::function<void(const QDir& dir, const QString& out)>;

} // namespace

class TestOfflineFull : public QObject {
    Q_OBJECT

private slots:
    void short_write_keeps_the_earlier_file_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Writer>("writer");
        // Small outputs sit in the file's write buffer until it is closed,
        // large ones are written at once: both ways must see the disk full.
        QTest::newRow("small CSV table") << "t.csv" << Writer([](const QDir&, const QString& out) {
            table_of(20).write_csv(out);
        });
        QTest::newRow("large CSV table") << "t.csv" << Writer([](const QDir&, const QString& out) {
            table_of(20000).write_csv(out);
        });
        QTest::newRow("PNG chart") << "c.png" << Writer([](const QDir&, const QString& out) {
            zazarude::chart::save_fig(scatter(), out, 50);
        });
        QTest::newRow("location table, small log") << "LOC.csv" << Writer([](const QDir& d, const QString& out) {
            zazarude::parseTools::parseFile_mcuLog_toCSV(d.filePath(QStringLiteral("in/LOC.log")), false, out, {});
        });
        QTest::newRow("location table, large log") << "LOC.csv" << Writer([](const QDir& d, const QString& out) {
            zazarude::parseTools::parseFile_mcuLog_toCSV(d.filePath(QStringLiteral("in/LOC_big.log")), false, out, {});
        });
    }
    void short_write_keeps_the_earlier_file() {
        QFETCH(QString, name);
        QFETCH(Writer, writer);
        QTemporaryDir tmp;
        const QDir d(tmp.path());
        QVERIFY(offlinetest::write_bytes(d.filePath(QStringLiteral("in/LOC.log")), offlinetest::location_log(20, 1)));
        QVERIFY(offlinetest::write_bytes(d.filePath(QStringLiteral("in/LOC_big.log")),
                                         offlinetest::location_log(20000, 1)));
        const QString out = d.filePath(name);
        QVERIFY(offlinetest::write_bytes(out, kEarlier));

        // Written in full first: the writer does make a file larger than the limit.
        writer(d, d.filePath(QStringLiteral("free_") + name));
        QVERIFY(QFileInfo(d.filePath(QStringLiteral("free_") + name)).size() > 2 * kEarlier.size());

        const auto before = testsupport::list_tree(d.path());
        bool failed = false;
        {
            offlinetest::FileSizeLimit full(kEarlier.size() + 8);
            QVERIFY(full.holds());
            try {
                writer(d, out);
            } catch (const std::exception&) {
                failed = true;
            }
        }
        QVERIFY2(failed, "a write that ran out of room was reported as done");
        const auto diff = testsupport::diff_trees(before, testsupport::list_tree(d.path()));
        QVERIFY2(diff.empty(), qPrintable(diff.describe()));
        QCOMPARE(offlinetest::read_bytes(out), kEarlier);
    }
};

QTEST_MAIN(TestOfflineFull)
#include "test_offline_full.moc"
