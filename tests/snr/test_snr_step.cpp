// The SNR analyzer's per-recording step: the window of bins, the means over
// frames, the second antenna, invalid recordings and names, the angle rule.
#include "analyzers/sieve_noiseGain_step.h"
#include "tests/snr/snr_captures.h"
#include "tests/support/log_capture.h"

#include <QTemporaryDir>
#include <QTest>
#include <cmath>

using testsupport::LogCapture;

namespace {

SnrJobValues job(std::int64_t chirps = 2, std::int64_t ants = 2) {
    SnrJobValues j;
    j.chirp_num = chirps;
    j.ant_num = ants;
    return j;
}

// Converts an amplitude ratio to decibels as 20·log10, so db(100) is 40, the SNR a peak of 100
// gives over a noise of 1, and db(1) is 0.
double db(double ratio) {
    return 20 * std::log10(ratio);
}

} // namespace

class TestSnrStep : public QObject {
    Q_OBJECT
private slots:
    // Each row gives a window start s and end e, the antenna count, the expected ant1 SNR, peak
    // and noise, and whether ant2 should equal ant1. Going by the rows, s is inclusive and e
    // exclusive: 0..11 keeps bin 10, 0..10 loses it.
    void known_peak_data() {
        QTest::addColumn<qint64>("s");
        QTest::addColumn<qint64>("e");
        QTest::addColumn<qint64>("ants");
        QTest::addColumn<double>("snr");
        QTest::addColumn<double>("peak");
        QTest::addColumn<double>("noise");
        QTest::addColumn<bool>("ant2");
        // Peak 100 at bin 10 over ones: 40 dB.
        QTest::newRow("whole spectrum") << 0ll << 64ll << 2ll << 40.0 << 100.0 << 1.0 << true;
        QTest::newRow("window around the peak") << 5ll << 15ll << 2ll << 40.0 << 100.0 << 1.0 << true;
        // Bins 20..63 are all ones, so peak and noise are both 1 and the SNR is 20·log10(1/1) = 0
        // dB.
        QTest::newRow("window misses the peak") << 20ll << 64ll << 2ll << 0.0 << 1.0 << 1.0 << true;
        // Gives the same result as 0..64, so an end past the bin count is clamped to 64.
        QTest::newRow("end cut to the bins") << 0ll << 1000ll << 2ll << 40.0 << 100.0 << 1.0 << true;
        // A start equal to the bin count leaves an empty window: every ant1 value is 0, and ant2
        // is checked for zeros too.
        QTest::newRow("start past the bins") << 64ll << 100ll << 2ll << 0.0 << 0.0 << 0.0 << false;
        // With one antenna the ant2 result stays all zero, even though ant1 still finds the peak.
        QTest::newRow("one antenna") << 0ll << 64ll << 1ll << 40.0 << 100.0 << 1.0 << false;
        // Windows with an edge on the peak bin: one bin more or less at
        // either end changes peak, noise or SNR.
        QTest::newRow("start on the peak") << 10ll << 20ll << 2ll << 40.0 << 100.0 << 1.0 << true;
        QTest::newRow("start just past the peak") << 11ll << 20ll << 2ll << 0.0 << 1.0 << 1.0 << true;
        QTest::newRow("last bin is the peak") << 0ll << 11ll << 2ll << 40.0 << 100.0 << 1.0 << true;
        QTest::newRow("end cuts the peak off") << 0ll << 10ll << 2ll << 0.0 << 1.0 << 1.0 << true;
        // Nothing beside the peak: no noise bin, so no SNR.
        QTest::newRow("the peak bin alone") << 10ll << 11ll << 2ll << 0.0 << 100.0 << 0.0 << true;
    }
    // The name "m30_Lab_1200" also checks the name split: field 0 gives the degree (-30) and field
    // 1 the title. SNR goes through log10, so it is compared within 1e-9, while peak and noise are
    // compared exactly.
    void known_peak() {
        QFETCH(qint64, s);
        QFETCH(qint64, e);
        QFETCH(qint64, ants);
        QFETCH(double, snr);
        QFETCH(double, peak);
        QFETCH(double, noise);
        QFETCH(bool, ant2);
        QTemporaryDir dir;
        // One antenna means N = 256 / 2: chirp 1's first 128 words hold both
        // antennas' bins, so its peak is the same and its noise the same.
        const QString path = snrtest::write_capture(QDir(dir.path()), "m30_Lab_1200.fifo", snrtest::peak_frames(3));
        const auto r = snr_calc_file(path, "m30_Lab_1200", s, e, job(2, ants));
        QVERIFY(r);
        QCOMPARE(r->filename, QStringLiteral("m30_Lab_1200"));
        QCOMPARE(r->degree, std::int64_t(-30));
        QCOMPARE(r->title, QStringLiteral("Lab"));
        QVERIFY(std::abs(r->ant1.avg_snr - snr) < 1e-9);
        QCOMPARE(r->ant1.avg_peak, peak);
        QCOMPARE(r->ant1.avg_noise, noise);
        if (ant2) {
            QCOMPARE(r->ant2.avg_snr, r->ant1.avg_snr);
            QCOMPARE(r->ant2.avg_peak, r->ant1.avg_peak);
        } else {
            QCOMPARE(r->ant2.avg_snr, 0.0);
            QCOMPARE(r->ant2.avg_peak, 0.0);
            QCOMPARE(r->ant2.avg_noise, 0.0);
        }
    }

    // Five frames of peaks 100..500: each frame gives one value per list.
    void means_over_frames() {
        QTemporaryDir dir;
        const QString path =
            snrtest::write_capture(QDir(dir.path()), "30_A_B.fifo", snrtest::peak_frames(5, 100, true));
        const auto r = snr_calc_file(path, "30_A_B", 0, 64, job());
        QVERIFY(r);
        QCOMPARE(r->degree, std::int64_t(30));
        QCOMPARE(r->ant1.avg_peak, 300.0);
        QCOMPARE(r->ant1.avg_noise, 1.0);
        const double want = (db(100) + db(200) + db(300) + db(400) + db(500)) / 5;
        QVERIFY(std::abs(r->ant1.avg_snr - want) < 1e-9);
    }

    // Bad frames are not evaluated; positions run over the valid frames only.
    void only_valid_frames() {
        QTemporaryDir dir;
        auto frames = snrtest::peak_frames(4, 100, true); // peaks 100, 200, 300, 400
        frames[1].fault = testsupport::FifoFault::Short;
        const QString path = snrtest::write_capture(QDir(dir.path()), "0_A_B.fifo", frames);
        const auto r = snr_calc_file(path, "0_A_B", 0, 64, job());
        QVERIFY(r);
        // The short frame 1 (peak 200) is dropped, so the mean is 800/3 ≈ 266.67, not 250.
        QCOMPARE(r->ant1.avg_peak, (100.0 + 300.0 + 400.0) / 3);
    }

    // Each content must give no usable frame: text with no frame lines, a header and data line
    // that don't make a valid frame, and an empty file.
    void invalid_recordings_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("no frame") << QByteArray("# nothing here\nhello\n");
        QTest::newRow("only a bad frame") << QByteArray("[FIFO] H 00000001 4\n[FIFO] D 00010000\n");
        QTest::newRow("empty") << QByteArray();
    }
    // A missing file gives the same warning as a bad one. The warning names the name argument, not
    // the path's file name, so "missing.fifo" is still logged as m30_Lab_1200. A second capture
    // counts that warning on its own.
    void invalid_recordings() {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        QFile f(dir.filePath("m30_Lab_1200.fifo"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        LogCapture logs;
        QVERIFY(!snr_calc_file(f.fileName(), "m30_Lab_1200", 0, 64, job()));
        QCOMPARE(logs.texts("sieve_SNR", "warning"), QStringList{"Invalid file: m30_Lab_1200"});
        LogCapture again;
        QVERIFY(!snr_calc_file(dir.filePath("missing.fifo"), "m30_Lab_1200", 0, 64, job()));
        QCOMPARE(again.texts("sieve_SNR", "warning"), QStringList{"Invalid file: m30_Lab_1200"});
    }

    // The recording is read before its name is split: one without valid
    // frames is only an invalid file, whatever its name; a valid one whose
    // name has fewer than three fields fails.
    void short_names_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("frames");
        QTest::addColumn<QString>("failure"); // null: no failure
        QTest::newRow("two fields, no frame") << "m30_Lab" << false << QString();
        QTest::newRow("one field, no frame") << "30" << false << QString();
        QTest::newRow("empty, no frame") << "" << false << QString();
        QTest::newRow("two fields") << "m30_Lab" << true << "name has 2 fields, position 2 asked";
        QTest::newRow("one field") << "30" << true << "name has 1 fields, position 1 asked";
        QTest::newRow("empty") << "" << true << "name has 1 fields, position 1 asked";
    }
    // The capture is only written when frames is true; otherwise the path does not exist. failed
    // stays a null QString when nothing is thrown, which matches the null failure column. A throw
    // skips the invalid-file warning, so the warning is expected only on the rows without frames.
    void short_names() {
        QFETCH(QString, name);
        QFETCH(bool, frames);
        QFETCH(QString, failure);
        QTemporaryDir dir;
        const QString path = dir.filePath("capture.fifo");
        if (frames)
            snrtest::write_capture(QDir(dir.path()), "capture.fifo", snrtest::peak_frames(1));
        LogCapture logs;
        QString failed;
        try {
            QVERIFY(!snr_calc_file(path, name, 0, 64, job()));
        } catch (const std::out_of_range& e) {
            failed = QString::fromUtf8(e.what());
        }
        QCOMPARE(failed, failure);
        QCOMPARE(logs.texts("sieve_SNR", "warning"), frames ? QStringList{} : QStringList{"Invalid file: " + name});
    }

    // Zero chirps, zero antennas, or 300 one-antenna spectra in a frame are each expected to throw
    // out of snr_calc_file rather than return nothing.
    void failures_let_out_data() {
        QTest::addColumn<qint64>("chirps");
        QTest::addColumn<qint64>("ants");
        QTest::newRow("no chirp") << 0ll << 2ll;
        QTest::newRow("no antenna") << 2ll << 0ll;
        QTest::newRow("more spectra than words") << 300ll << 1ll;
    }
    void failures_let_out() {
        QFETCH(qint64, chirps);
        QFETCH(qint64, ants);
        QTemporaryDir dir;
        const QString path = snrtest::write_capture(QDir(dir.path()), "0_A_B.fifo", snrtest::peak_frames(1));
        QVERIFY_THROWS_EXCEPTION(std::exception, snr_calc_file(path, "0_A_B", 0, 64, job(chirps, ants)));
    }

    // Traced rule: a leading lowercase "m" negates the integer after it ("m30" to -30, "m-30" to
    // 30). Otherwise a signed whole number with blanks around it is read as is. Anything else
    // gives 0: "M30", "30.5", "deg30", a lone "m", "", a value past 64 bits, and "m" on the lowest
    // int64, whose negation would not fit.
    void degrees_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<qint64>("degree");
        QTest::newRow("m30") << "m30" << -30ll;
        QTest::newRow("30") << "30" << 30ll;
        QTest::newRow("-30") << "-30" << -30ll;
        QTest::newRow("m") << "m" << 0ll;
        QTest::newRow("deg30") << "deg30" << 0ll;
        QTest::newRow("blanks") << " 30 " << 30ll;
        QTest::newRow("m-30") << "m-30" << 30ll;
        QTest::newRow("+5") << "+5" << 5ll;
        QTest::newRow("M30") << "M30" << 0ll;
        QTest::newRow("30.5") << "30.5" << 0ll;
        QTest::newRow("beyond 64 bits") << "99999999999999999999" << 0ll;
        QTest::newRow("m of the lowest") << "m-9223372036854775808" << 0ll;
        QTest::newRow("empty") << "" << 0ll;
    }
    void degrees() {
        QFETCH(QString, field);
        QFETCH(qint64, degree);
        QCOMPARE(degree_from_field(field), std::int64_t(degree));
    }

    // The step hands back a list of one record, or nothing.
    void step_values() {
        QTemporaryDir dir;
        const QString path = snrtest::write_capture(QDir(dir.path()), "m30_Lab_1200.fifo", snrtest::peak_frames(1));
        const QVariant good = make_snr_calc_step(path, "m30_Lab_1200", 0, 64, job())();
        QCOMPARE(good.toList().size(), 1);
        QCOMPARE(good.toList().front().value<SnrSummary>().degree, std::int64_t(-30));
        LogCapture logs;
        QVERIFY(!make_snr_calc_step(dir.filePath("missing.fifo"), "m30_Lab_1200", 0, 64, job())().isValid());
        // get_avg returns 0.0 for an empty list instead of dividing by zero; {1, 2, 6} gives 9/3 =
        // 3.
        QCOMPARE(get_avg({}), 0.0);
        QCOMPARE(get_avg({1, 2, 6}), 3.0);
    }
};

// The tests build no widgets, so they run under the GUI-less test main.
QTEST_GUILESS_MAIN(TestSnrStep)
#include "test_snr_step.moc"
