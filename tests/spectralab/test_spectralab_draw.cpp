// The FFT file analyzer's drawing of one frame: spectra on the charts, the
// axis rules, the SNR lines, the difference to the frame three places back,
// and what one antenna or one chirp hides.
#include "spectralab_fixture.h"

#include <QTest>
#include <cmath>

using spectest::Fixture;
using spectest::range;
using testsupport::FifoFrame;
using Range = std::pair<double, double>;

namespace {

// A window with a capture loaded and the SNR set to guard 0, remove-DC 0,
// the first half of each spectrum.
struct Drawn : Fixture {
    void load(const std::vector<FifoFrame>& fr, std::int64_t chirps = 2, std::int64_t ants = 2) {
        w->_load_data(write_capture(QStringLiteral("d.dat"), fr));
        QVERIFY(w->fifo_dict);
        w->chirpNum = chirps;
        w->antNum = ants;
        w->snr_guardCells = 0;
        w->snr_removeDC = 0;
        w->snr_dc_at_end = false;
        w->is_full_search = false;
    }
    void draw(std::int64_t i) {
        log.clear();
        w->_process_and_draw_frame(i);
    }
};

bool fuzzy(const Range& a, const Range& b) {
    return std::abs(a.first - b.first) < 1e-9 && std::abs(a.second - b.second) < 1e-9;
}

} // namespace

class TestSpectraLabDraw : public QObject {
    Q_OBJECT
private slots:
    // The difference to frame 0 is (40, 0) at bin 20 and (1, 0) elsewhere,
    // for every chirp and antenna.
    void background_difference_line() {
        Drawn f;
        f.load(spectest::frames(4, 100, 64, [](int i, int, int, int k) {
            if (i == 0)
                return std::complex<int>(10, 5);
            return std::complex<int>(k == 20 ? 50 : 11, 5);
        }));
        f.draw(3);
        const QStringList lines = f.snr_lines();
        QCOMPARE(lines.size(), 4);
        QVERIFY(lines.at(0).startsWith(QStringLiteral("[Frame 3] C1-Ant1 SNR: ")));
        QVERIFY(lines.at(1).startsWith(QStringLiteral("[Frame 3] C1-Ant2 SNR: ")));
        QCOMPARE(lines.at(2), QStringLiteral("[Frame 3] C1-BGNR SNR: 32.04 dB (Peak:40.0 @Idx20, NoiseAvg:1.0)"));
        QCOMPARE(lines.at(3), QStringLiteral("[Frame 3] C2-BGNR SNR: 32.04 dB (Peak:40.0 @Idx20, NoiseAvg:1.0)"));
        for (const QLineSeries* s : {f.w->series_chirp1_diff, f.w->series_chirp2_diff}) {
            const QList<QPointF> pts = s->points();
            QCOMPARE(pts.size(), 64);
            for (int k = 0; k < 64; ++k)
                QCOMPARE(pts.at(k), QPointF(k, k == 20 ? 40.0 : 1.0));
        }
        QVERIFY(fuzzy(range(f.w->chirp1Diff_axY), {1 - 3.9, 40 + 3.9}));
        QCOMPARE(range(f.w->chirp1Diff_axX), Range(0, 64));
        QVERIFY(fuzzy(range(f.w->chirp2Diff_axY), {1 - 3.9, 40 + 3.9}));
        QCOMPARE(f.w->lab_currentFrameIdx->text(), QStringLiteral("Current Frame=3"));
    }

    // The mean over antennas of the modulus of the complex difference.
    void difference_is_the_mean_complex_modulus() {
        Drawn f;
        f.load(spectest::frames(4, 0, 16, [](int i, int, int a, int) {
            if (a == 2)
                return std::complex<int>(9, 9); // no change on antenna 2
            return i == 3 ? std::complex<int>(0, 5) : std::complex<int>(5, 0);
        }));
        f.draw(3);
        const double expected = std::sqrt(50.0) / 2;
        for (double v : spectest::ys(f.w->series_chirp1_diff))
            QVERIFY(std::abs(v - expected) < 1e-9);
        QVERIFY(fuzzy(range(f.w->chirp1Diff_axY), {expected - 1, expected + 1}));
    }

    void first_frames_have_no_difference() {
        Drawn f;
        f.load(spectest::frames(5, 0, 16, spectest::moving_peak));
        for (int i = 0; i < 3; ++i) {
            f.draw(i);
            QCOMPARE(f.snr_lines().size(), 2); // the two chirp-1 antennas only
            QCOMPARE(f.w->series_chirp1_diff->count(), 0);
            QCOMPARE(f.w->series_chirp2_diff->count(), 0);
        }
        f.draw(3);
        QCOMPARE(f.snr_lines().size(), 4);
        QCOMPARE(f.w->series_chirp1_diff->count(), 16);
        // Back at frame 1 the difference charts keep what frame 3 left.
        const QList<double> kept = spectest::ys(f.w->series_chirp1_diff);
        f.draw(1);
        QCOMPARE(spectest::ys(f.w->series_chirp1_diff), kept);
    }

    void axis_rules_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("axis");
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("hi");
        // Real and imaginary parts all 7: a flat curve gets 1 either side.
        QTest::newRow("equal real/imag values") << 0 << "chirp1Ant1_axY" << 6.0 << 8.0;
        QTest::newRow("equal values, chirp 2") << 0 << "chirp2Ant2_axY" << 6.0 << 8.0;
        QTest::newRow("real/imag X") << 0 << "chirp1Ant2_axX" << 0.0 << 32.0;
        // Real parts -10 .. 30, imaginary 0: a tenth of the span either side.
        QTest::newRow("spread real/imag") << 1 << "chirp1Ant1_axY" << -14.0 << 34.0;
        // An all-zero frame: magnitudes at or below 1e-6 give 0 .. 1.
        QTest::newRow("zero magnitudes") << 2 << "chirp1Mag_axY" << 0.0 << 1.0;
        QTest::newRow("zero magnitudes, chirp 2") << 2 << "chirp2Mag_axY" << 0.0 << 1.0;
        QTest::newRow("zero real/imag") << 2 << "chirp1Ant1_axY" << -1.0 << 1.0;
        // The largest magnitude of either antenna, plus a tenth; from 0.
        QTest::newRow("magnitudes") << 1 << "chirp1Mag_axY" << 0.0 << 55.0;
        QTest::newRow("magnitude X") << 1 << "chirp2Mag_axX" << 0.0 << 32.0;
        // Frame 3 equal to frame 0: an all-zero difference gets -1 .. 1.
        QTest::newRow("identical frames") << 0 << "chirp1Diff_axY" << -1.0 << 1.0;
        QTest::newRow("identical frames, chirp 2") << 0 << "chirp2Diff_axY" << -1.0 << 1.0;
        QTest::newRow("difference X") << 0 << "chirp2Diff_axX" << 0.0 << 32.0;
    }
    void axis_rules() {
        QFETCH(int, kind);
        QFETCH(QString, axis);
        QFETCH(double, lo);
        QFETCH(double, hi);
        Drawn f;
        f.load(spectest::frames(4, 0, 32, [kind](int, int, int a, int k) {
            switch (kind) {
            case 0:
                return std::complex<int>(7, 7);
            case 1:
                return std::complex<int>(k == 3 ? (a == 2 ? 50 : 30) : -10, 0);
            default:
                return std::complex<int>(0, 0);
            }
        }));
        f.draw(3);
        const QMap<QString, QValueAxis*> axes = {
            {"chirp1Ant1_axY", f.w->chirp1Ant1_axY}, {"chirp2Ant2_axY", f.w->chirp2Ant2_axY},
            {"chirp1Ant2_axX", f.w->chirp1Ant2_axX}, {"chirp1Mag_axY", f.w->chirp1Mag_axY},
            {"chirp2Mag_axY", f.w->chirp2Mag_axY},   {"chirp2Mag_axX", f.w->chirp2Mag_axX},
            {"chirp1Diff_axY", f.w->chirp1Diff_axY}, {"chirp2Diff_axY", f.w->chirp2Diff_axY},
            {"chirp2Diff_axX", f.w->chirp2Diff_axX}};
        QVERIFY(axes.contains(axis));
        const Range got = range(axes.value(axis));
        QVERIFY2(fuzzy(got, {lo, hi}), qPrintable(QStringLiteral("%1 .. %2").arg(got.first).arg(got.second)));
    }

    void auto_scale_y_data() {
        QTest::addColumn<QList<QList<double>>>("data");
        QTest::addColumn<bool>("touched");
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("hi");
        QTest::newRow("no arrays") << QList<QList<double>>{} << false << 0.0 << 0.0;
        QTest::newRow("empty arrays") << QList<QList<double>>{{}, {}} << false << 0.0 << 0.0;
        QTest::newRow("one value") << QList<QList<double>>{{-3.5}} << true << -4.5 << -2.5;
        QTest::newRow("joined arrays") << QList<QList<double>>{{0, 10}, {-10}} << true << -12.0 << 12.0;
    }
    void auto_scale_y() {
        QFETCH(QList<QList<double>>, data);
        QFETCH(bool, touched);
        QFETCH(double, lo);
        QFETCH(double, hi);
        Fixture f;
        QValueAxis axis;
        axis.setRange(100, 200);
        std::vector<std::vector<double>> held;
        std::vector<std::span<const double>> list;
        for (const auto& d : data)
            held.emplace_back(d.begin(), d.end());
        for (const auto& h : held)
            list.emplace_back(h);
        f.w->_auto_scale_y(&axis, list);
        QCOMPARE(range(&axis), touched ? Range(lo, hi) : Range(100, 200));
    }

    // With one antenna the antenna-2 series are hidden on every frame and
    // the axes and the difference follow antenna 1 alone.
    void one_antenna() {
        Drawn f;
        // Recorded with one antenna per chirp: the peak of 100 at bin 4 over a floor of i.
        f.load(spectest::frames(
            5, 0, 16, [](int i, int, int, int k) { return std::complex<int>(k == 4 ? 100 : i, 0); }, 2, 1));
        f.draw(3);
        QList<QLineSeries*> ant2 = {f.w->series_chirp1Ant2_real, f.w->series_chirp1Ant2_imag,
                                    f.w->series_chirp1Ant2_mag,  f.w->series_chirp2Ant2_real,
                                    f.w->series_chirp2Ant2_imag, f.w->series_chirp2Ant2_mag};
        for (auto* s : ant2)
            QVERIFY(s->isVisible());
        f.w->antNum = 1;
        for (int i : {4, 3}) {
            f.draw(i);
            for (auto* s : ant2)
                QVERIFY(!s->isVisible());
            QCOMPARE(f.snr_lines().filter(QStringLiteral("C1-Ant")).size(), 1);
            QVERIFY(fuzzy(range(f.w->chirp1Mag_axY), {0, 110}));
            QVERIFY(fuzzy(range(f.w->chirp2Mag_axY), {0, 110}));
            QCOMPARE(range(f.w->chirp1Mag_axX), Range(0, 16));
            // Frame i minus frame i - 3 is 3 off the peak and 0 on it.
            const QList<double> d = spectest::ys(f.w->series_chirp1_diff);
            QCOMPARE(d.size(), 16);
            QCOMPARE(d.at(0), 3.0);
            QCOMPARE(d.at(4), 0.0);
        }
        f.w->antNum = 2;
        f.draw(4);
        for (auto* s : ant2)
            QVERIFY(s->isVisible()); // shown again by the next frame that draws them
    }

    // With one chirp the chirp-2 antenna series are hidden; its magnitude
    // axes and difference chart keep what an earlier frame left.
    void one_chirp() {
        Drawn f;
        f.load(spectest::frames(6, 0, 16, spectest::moving_peak));
        f.draw(4);
        const Range magX = range(f.w->chirp2Mag_axX), magY = range(f.w->chirp2Mag_axY);
        const Range diffY = range(f.w->chirp2Diff_axY);
        const QList<double> diff = spectest::ys(f.w->series_chirp2_diff);
        QVERIFY(!diff.isEmpty());

        f.w->chirpNum = 1;
        f.draw(5);
        for (auto* s : {f.w->series_chirp2Ant1_real, f.w->series_chirp2Ant1_imag, f.w->series_chirp2Ant1_mag,
                        f.w->series_chirp2Ant2_real, f.w->series_chirp2Ant2_imag, f.w->series_chirp2Ant2_mag})
            QVERIFY(!s->isVisible());
        QVERIFY(f.w->series_chirp2_diff->isVisible());
        QCOMPARE(range(f.w->chirp2Mag_axX), magX);
        QCOMPARE(range(f.w->chirp2Mag_axY), magY);
        QCOMPARE(range(f.w->chirp2Diff_axY), diffY);
        QCOMPARE(spectest::ys(f.w->series_chirp2_diff), diff);
        QVERIFY(f.snr_lines().filter(QStringLiteral("C2-BGNR")).isEmpty());
        QCOMPARE(f.snr_lines().filter(QStringLiteral("C1-BGNR")).size(), 1);
        QCOMPARE(f.w->lab_currentFrameIdx->text(), QStringLiteral("Current Frame=5"));
    }

    void snr_reads_half_the_spectrum_data() {
        QTest::addColumn<int>("bins");
        QTest::addColumn<int>("peak");
        QTest::addColumn<bool>("full");
        QTest::addColumn<int>("idx");
        // The floor rises with the bin, so without the peak the last bin read is the largest.
        QTest::newRow("7 bins, half") << 7 << 5 << false << 2;
        QTest::newRow("7 bins, full") << 7 << 5 << true << 5;
        QTest::newRow("256 bins, peak in the first half") << 256 << 127 << false << 127;
        QTest::newRow("256 bins, peak past the half") << 256 << 128 << false << 127;
        QTest::newRow("256 bins, full") << 256 << 128 << true << 128;
    }
    void snr_reads_half_the_spectrum() {
        QFETCH(int, bins);
        QFETCH(int, peak);
        QFETCH(bool, full);
        QFETCH(int, idx);
        Drawn f;
        f.load(spectest::frames(
            1, 0, bins, [peak](int, int, int, int k) { return std::complex<int>(k == peak ? 30000 : k + 1, 0); }));
        f.w->is_full_search = full;
        f.draw(0);
        const QStringList lines = f.snr_lines();
        QCOMPARE(lines.size(), 2);
        for (const QString& l : lines)
            QVERIFY2(l.contains(QStringLiteral(" @Idx%1, ").arg(idx)), qPrintable(l));
    }

    // The SNR parameters reach the calculation: guard cells widen the gap
    // around the peak, remove-DC drops the first bins (the last with dc-at-end).
    void snr_parameters() {
        Drawn f;
        f.load(spectest::frames(1, 0, 16, [](int, int, int, int k) {
            return std::complex<int>(k == 0 ? 1000 : k == 7 ? 16 : k == 3 ? 100 : 4, 0);
        }));
        f.w->is_full_search = true;
        f.w->snr_removeDC = 1;
        f.draw(0);
        QVERIFY2(f.snr_lines().at(0).contains(QStringLiteral("(Peak:100.0 @Idx3, NoiseAvg:")),
                 qPrintable(f.snr_lines().at(0)));
        f.w->snr_dc_at_end = true;
        f.draw(0);
        QVERIFY2(f.snr_lines().at(0).contains(QStringLiteral("(Peak:1000.0 @Idx0, ")), qPrintable(f.snr_lines().at(0)));
        f.w->snr_dc_at_end = false;
        f.w->snr_guardCells = 4; // bins 0 .. 7 left out: only the floor of 4 remains
        f.draw(0);
        QVERIFY2(f.snr_lines().at(0).contains(QStringLiteral("NoiseAvg:4.0)")), qPrintable(f.snr_lines().at(0)));
    }

    // Frames of different sizes cannot be subtracted: a clear error, the
    // spectra drawn before it stay, the label is not written.
    void frames_of_different_sizes() {
        Drawn f;
        auto fr = spectest::frames(4, 0, 32, spectest::moving_peak);
        fr[3] = spectest::frames(1, 3, 16, spectest::moving_peak).front();
        f.load(fr);
        f.draw(2);
        QString error;
        try {
            f.draw(3);
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        QVERIFY2(error.contains(QStringLiteral("chirp1_ant1 of frame 3 has 16 bins but the reference frame 0 has 32")),
                 qPrintable(error));
        QCOMPARE(f.w->series_chirp2Ant2_mag->count(), 16);
        QCOMPARE(f.w->lab_currentFrameIdx->text(), QStringLiteral("Current Frame=2"));
        QCOMPARE(f.w->series_chirp1_diff->count(), 0);
    }

    // An index outside the capture is refused by the parser, nothing drawn.
    void frame_outside_the_capture() {
        Drawn f;
        f.load(spectest::frames(2, 0, 16, spectest::moving_peak));
        for (std::int64_t i : {std::int64_t(-1), std::int64_t(2)}) {
            bool threw = false;
            try {
                f.draw(i);
            } catch (const std::exception&) {
                threw = true;
            }
            QVERIFY(threw);
            QCOMPARE(f.w->series_chirp1Ant1_mag->count(), 0);
        }
    }
};

QTEST_MAIN(TestSpectraLabDraw)
#include "test_spectralab_draw.moc"
