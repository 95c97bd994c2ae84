// Angles from x and z, frame spectra from FIFO words, SNR, moving averages and
// the DETOUT rising level.
#include "libs/zazarude/radarSP.h"
#include "libs/zazarude/table.h"
#include "tests/support/fifo_capture.h"

#include <QTest>
#include <bit>
#include <cmath>
#include <limits>

using namespace zazarude;
using testsupport::fifo_word;

namespace {

// Builds a FifoDict with one frame numbered 7; the declared size may differ from the number of
// words given, which the refusal tests rely on.
radarIO::FifoDict one_frame(std::vector<std::uint32_t> words, std::uint32_t size) {
    radarIO::FifoDict d;
    d.number = {7};
    d.ReadDataSize = {size};
    d.frameData = {std::move(words)};
    return d;
}

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

} // namespace

class TestSpectra : public QObject {
    Q_OBJECT
private slots:
    // Angles bit-equal to Python's math.degrees(math.atan2(x, z)), whose
    // values these literals are; each row's last bit differs when the
    // degrees come from two roundings (atan2 * 180 / pi).
    void angles_data() {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("z");
        QTest::addColumn<double>("want");
        QTest::addColumn<QByteArray>("text"); // as a table cell holds it
        QTest::newRow("1, 600") << 1.0 << 600.0 << 0.09549287743587175 << QByteArray("0.09549287743587175");
        QTest::newRow("-7, 845") << -7.0 << 845.0 << -0.4746287366582095 << QByteArray("-0.4746287366582095");
        QTest::newRow("120.5, 850") << 120.5 << 850.0 << 8.068752807247748 << QByteArray("8.068752807247748");
        QTest::newRow("-120.5, 850") << -120.5 << 850.0 << -8.068752807247748 << QByteArray("-8.068752807247748");
        QTest::newRow("35, 2") << 35.0 << 2.0 << 86.72951207681645 << QByteArray("86.72951207681645");
        QTest::newRow("10, 3") << 10.0 << 3.0 << 73.30075576600639 << QByteArray("73.30075576600639");
        // A negative z puts the point behind, so the angle lies near 180 degrees instead of near
        // 0.
        QTest::newRow("7, -845 (behind)") << 7.0 << -845.0 << 179.5253712633418 << QByteArray("179.5253712633418");
    }
    void angles() {
        QFETCH(double, x);
        QFETCH(double, z);
        QFETCH(double, want);
        QFETCH(QByteArray, text);
        // Python's math.degrees is the reference named above.
        const double got = radarSP::convert_xz2Angle(x, z);
        // QCOMPARE on doubles forgives the last bits; the bits themselves must match.
        QVERIFY2(std::bit_cast<quint64>(got) == std::bit_cast<quint64>(want),
                 qPrintable(QString::number(got, 'g', 17) + QStringLiteral(" != ") + QString::number(want, 'g', 17)));
        // write_csv_number returns a pointer just past the last character it wrote, so the
        // difference from the buffer's start is the cell's length, and that text must match
        // exactly.
        char cell[kCsvNumberMax];
        QCOMPARE(QByteArray(cell, int(write_csv_number(cell, got) - cell)), text);
    }

    // 2 chirps x 2 antennas x 3 bins, plus one word past C*A*N that is ignored.
    void fft_layout() {
        // The word for chirp c, antenna a and bin k holds real part c*100 + a*10 + k and its
        // negation as imaginary part: chirp 2, antenna 1, bin 2 gives 212 and -212.
        std::vector<std::uint32_t> w;
        for (int c = 1; c <= 2; ++c)
            for (int a = 1; a <= 2; ++a)
                for (int k = 0; k < 3; ++k)
                    w.push_back(fifo_word(std::int16_t(c * 100 + a * 10 + k), std::int16_t(-(c * 100 + a * 10 + k))));
        w.push_back(0xDEADBEEF);
        // 13 words over 2 chirps x 2 antennas give 13 / 4 = 3 bins each by integer division, so
        // the 13th word, 0xDEADBEEF, is left out.
        const auto d = one_frame(w, 13); // N = 13 / 4 = 3
        const auto s = radarSP::fftData_parser(d, 0, 2, 2);
        QCOMPARE(s.size(), size_t(4));
        for (int c = 1; c <= 2; ++c)
            for (int a = 1; a <= 2; ++a) {
                // The layout is chirp first, then antenna, then bin, as the word order built
                // above.
                const auto it = s.find(QStringLiteral("chirp%1_ant%2").arg(c).arg(a));
                QVERIFY(it != s.end());
                QCOMPARE(it->second.size(), size_t(1));
                const auto& row = it->second[0];
                QCOMPARE(row.size(), size_t(3));
                for (int k = 0; k < 3; ++k) {
                    const double v = c * 100 + a * 10 + k;
                    QCOMPARE(row[size_t(k)], std::complex<double>(v, -v));
                }
            }
        // One chirp of one antenna takes the first N = 13 words.
        const auto one = radarSP::fftData_parser(d, 0, 1, 1);
        QCOMPARE(one.size(), size_t(1));
        QCOMPARE(one.at("chirp1_ant1")[0].size(), size_t(13));
    }

    void fft_word_halves_are_signed() {
        // The upper 16 bits are the real part and the lower 16 the imaginary part, each as a
        // signed 16-bit number: 0x80007FFF gives -32768 and 32767.
        const auto d = one_frame({0x80007FFF, 0xFFFF0001, 0x00008000, 0x7FFFFFFF}, 4);
        const auto row = radarSP::fftData_parser(d, 0, 1, 1).at("chirp1_ant1")[0];
        QCOMPARE(row[0], std::complex<double>(-32768, 32767));
        QCOMPARE(row[1], std::complex<double>(-1, 1));
        QCOMPARE(row[2], std::complex<double>(0, -32768));
        QCOMPARE(row[3], std::complex<double>(32767, -1));
    }

    void fft_refused_data() {
        QTest::addColumn<qint64>("frame");
        QTest::addColumn<qint64>("chirps");
        QTest::addColumn<qint64>("antennas");
        QTest::addColumn<int>("kind"); // 0 invalid_argument, 1 out_of_range
        // Bad counts throw invalid_argument: none, negative, a product above the frame size, or a
        // product that overflows.
        QTest::newRow("no chirps") << qint64(0) << qint64(0) << qint64(2) << 0;
        QTest::newRow("negative antennas") << qint64(0) << qint64(2) << qint64(-1) << 0;
        // 3 chirps x 2 antennas make 6, more than frame 0's declared size of 5.
        QTest::newRow("product over size") << qint64(0) << qint64(3) << qint64(2) << 0;
        // The product of two maximum qint64 values overflows; the test requires it to be refused
        // rather than wrapped.
        QTest::newRow("huge counts") << qint64(0) << std::numeric_limits<qint64>::max()
                                     << std::numeric_limits<qint64>::max() << 0;
        // Bad frame indexes, and frames whose words are missing or fewer than their declared size,
        // throw out_of_range.
        QTest::newRow("frame below 0") << qint64(-1) << qint64(1) << qint64(1) << 1;
        QTest::newRow("frame past the end") << qint64(2) << qint64(1) << qint64(1) << 1;
        // Frame 1 declares 4 words but holds none.
        QTest::newRow("released data") << qint64(1) << qint64(1) << qint64(1) << 1;
        QTest::newRow("data short of its size") << qint64(0) << qint64(1) << qint64(1) << 1;
    }
    void fft_refused() {
        QFETCH(qint64, frame);
        QFETCH(qint64, chirps);
        QFETCH(qint64, antennas);
        QFETCH(int, kind);
        radarIO::FifoDict d;
        d.number = {1, 2};
        d.ReadDataSize = {5, 4};
        d.frameData = {{1, 2, 3, 4}, {}}; // frame 0 claims 5 words but holds 4; frame 1 released
        // Every row except one gets frame 0's fifth word, so only that row sees frame 0 short of
        // its size.
        if (QByteArray(QTest::currentDataTag()) != "data short of its size")
            d.frameData[0].push_back(5);
        if (kind == 0)
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, radarSP::fftData_parser(d, frame, chirps, antennas));
        else
            QVERIFY_THROWS_EXCEPTION(std::out_of_range, radarSP::fftData_parser(d, frame, chirps, antennas));
    }

    void snr_data() {
        QTest::addColumn<QList<double>>("mags");
        QTest::addColumn<qint64>("guard");
        QTest::addColumn<qint64>("dc");
        QTest::addColumn<bool>("at_end");
        // want lists the SNR in dB, the peak value, the noise level and the peak index.
        QTest::addColumn<QList<double>>("want"); // snr, peak, noise, peak index
        QList<double> ones(64, 1.0);
        // 63 ones and a peak of 100 give noise 1 and 20 * log10(100) = 40 dB.
        ones[20] = 100.0;
        QTest::newRow("64 ones, peak 100") << ones << qint64(0) << qint64(0) << false << QList<double>{40.0, 100, 1, 20};
        const QList<double> shoulders{1, 1, 1, 1, 10, 100, 10, 1, 1, 1};
        // With no guard, the noise is the mean of the 9 other bins: seven ones plus 10 and 10 make
        // 27 / 9 = 3, so the SNR is 20 * log10(100 / 3).
        QTest::newRow("shoulders in the noise")
            << shoulders << qint64(0) << qint64(0) << false
            << QList<double>{20 * std::log10(100 / 3.0), 100, 3.0, 5};
        QTest::newRow("one guard cell leaves the shoulders out")
            << shoulders << qint64(1) << qint64(0) << false << QList<double>{40.0, 100, 1, 5};
        QTest::newRow("negative guard counts as 0")
            << shoulders << qint64(-3) << qint64(0) << false
            << QList<double>{20 * std::log10(100 / 3.0), 100, 3.0, 5};
        // At the first bin, the guard removes only bin 1 (10); the noise is the mean of the two
        // ones.
        QTest::newRow("guard at the first bin") << QList<double>{100, 10, 1, 1} << qint64(1) << qint64(0) << false
                                                << QList<double>{40.0, 100, 1, 0};
        const QList<double> dc_start{1000, 1, 1, 100, 1, 1};
        QTest::newRow("DC kept") << dc_start << qint64(0) << qint64(0) << false
                                 << QList<double>{20 * std::log10(1000 / 20.8), 1000, 20.8, 0};
        QTest::newRow("DC removed at the start, index counted in mags")
            << dc_start << qint64(0) << qint64(1) << false << QList<double>{40.0, 100, 1, 3};
        QTest::newRow("DC at the end ignored when removing at the start")
            << QList<double>{1, 1, 100, 1, 1000} << qint64(0) << qint64(1) << false
            << QList<double>{20 * std::log10(1000 / 34.0), 1000, 34.0, 4};
        QTest::newRow("DC removed at the end") << QList<double>{1, 1, 100, 1, 1000} << qint64(0) << qint64(1) << true
                                               << QList<double>{40.0, 100, 1, 2};
        QTest::newRow("negative DC counts as 0") << dc_start << qint64(0) << qint64(-2) << false
                                                 << QList<double>{20 * std::log10(1000 / 20.8), 1000, 20.8, 0};
        QTest::newRow("ties give the lowest index") << QList<double>{3, 7, 7, 1} << qint64(0) << qint64(0) << false
                                                    << QList<double>{20 * std::log10(7 / (11.0 / 3)), 7, 11.0 / 3, 1};
        // The guard cell on each side of 50 removes the NaN and the 5, leaving no noise bins, so
        // SNR and noise are both 0.
        QTest::newRow("a NaN bin is never the peak")
            << QList<double>{kNan, 50, 5} << qint64(1) << qint64(0) << false << QList<double>{0, 50, 0, 1};
        // A guard of the largest qint64 must not overflow; with no noise bins left the result is 0
        // dB.
        QTest::newRow("huge guard") << QList<double>{1, 9, 1} << std::numeric_limits<qint64>::max() << qint64(0)
                                    << false << QList<double>{0, 9, 0, 1};
        QTest::newRow("guard covers all: peak still reported")
            << QList<double>{2, 9, 3} << qint64(5) << qint64(0) << false << QList<double>{0, 9, 0, 1};
        QTest::newRow("single bin") << QList<double>{5} << qint64(0) << qint64(0) << false
                                    << QList<double>{0, 5, 0, 0};
        QTest::newRow("all zeros") << QList<double>(8, 0.0) << qint64(0) << qint64(0) << false
                                   << QList<double>{0, 0, 0, 0};
        // Zero noise gives an SNR of 0, not infinity.
        QTest::newRow("zero noise") << QList<double>{0, 0, 4, 0} << qint64(0) << qint64(0) << false
                                    << QList<double>{0, 4, 0, 2};
        QTest::newRow("empty") << QList<double>{} << qint64(0) << qint64(0) << false << QList<double>{0, 0, 0, 0};
        QTest::newRow("DC removes everything") << QList<double>{1, 2, 3} << qint64(0) << qint64(3) << false
                                               << QList<double>{0, 0, 0, 0};
        // A DC count of the largest qint64 removed at the end must not overflow and removes every
        // bin.
        QTest::newRow("DC removes everything at the end")
            << QList<double>{1, 2, 3} << qint64(0) << std::numeric_limits<qint64>::max() << true
            << QList<double>{0, 0, 0, 0};
    }
    void snr() {
        QFETCH(QList<double>, mags);
        QFETCH(qint64, guard);
        QFETCH(qint64, dc);
        QFETCH(bool, at_end);
        QFETCH(QList<double>, want);
        // The QList is passed to calculate_snr directly.
        const auto r = radarSP::calculate_snr(mags, guard, dc, at_end);
        QVERIFY2(std::abs(r.snr - want[0]) < 1e-9, qPrintable(QString::number(r.snr, 'g', 17)));
        QCOMPARE(r.peak, want[1]);
        QVERIFY2(std::abs(r.noise - want[2]) < 1e-12, qPrintable(QString::number(r.noise, 'g', 17)));
        QCOMPARE(r.peak_idx, qint64(want[3]));
    }

    void snr_of_parsed_frame() {
        // Magnitude-5 bins and a 3-4-5 peak of 500: exactly 40 dB.
        const auto w = testsupport::fifo_spectrum_words(1, 1, 32, [](int, int, int k) {
            // Odd bins (3, 4) and even bins (-4, 3) both have magnitude 5; bin 9, (300, -400), has
            // magnitude 500, so the SNR is 20 * log10(100) = 40 dB.
            return k == 9 ? std::complex<int>(300, -400) : std::complex<int>(k % 2 ? 3 : -4, k % 2 ? 4 : 3);
        });
        // A size of 32 with one chirp and one antenna gives 32 bins.
        const auto row = radarSP::fftData_parser(one_frame(w, 32), 0, 1, 1).at("chirp1_ant1")[0];
        std::vector<double> mags;
        for (const auto& v : row)
            mags.push_back(std::abs(v));
        const auto r = radarSP::calculate_snr(mags);
        QVERIFY(std::abs(r.snr - 40.0) < 1e-9);
        QCOMPARE(r.peak_idx, qint64(9));
    }

    void moving_average_data() {
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<qint64>("window");
        QTest::addColumn<double>("want");
        // The mean of the last three values: (3 + 4 + 5) / 3 = 4.
        QTest::newRow("last three") << QList<double>{1, 2, 3, 4, 5} << qint64(3) << 4.0;
        QTest::newRow("window of one") << QList<double>{1, 2, 9} << qint64(1) << 9.0;
        // Fewer values than the window: the mean of all of them, (2 + 4) / 2 = 3.
        QTest::newRow("fewer than the window") << QList<double>{2, 4} << qint64(10) << 3.0;
        QTest::newRow("huge window") << QList<double>{2, 4} << std::numeric_limits<qint64>::max() << 3.0;
        // Empty input, a zero window and a negative window all give 0.
        QTest::newRow("empty") << QList<double>{} << qint64(5) << 0.0;
        QTest::newRow("window 0") << QList<double>{1, 2} << qint64(0) << 0.0;
        QTest::newRow("negative window") << QList<double>{1, 2} << qint64(-4) << 0.0;
    }
    void moving_average() {
        QFETCH(QList<double>, values);
        QFETCH(qint64, window);
        QFETCH(double, want);
        QCOMPARE(radarSP::calculate_moving_average(values, window), want);
    }

    void rising_level_data() {
        QTest::addColumn<QList<double>>("ranges");
        QTest::addColumn<QList<double>>("flags");
        QTest::addColumn<double>("want"); // NaN: "no rising edge"
        // The rise is the first flag of 1 after a 0, or at frame 0; its range is returned, here 3.
        QTest::newRow("rise in the middle") << QList<double>{1, 2, 3, 4} << QList<double>{0, 0, 1, 1} << 3.0;
        QTest::newRow("frame 0 raised") << QList<double>{5, 6} << QList<double>{1, 0} << 5.0;
        // The rise at index 1 has a NaN range and is skipped; the next rise, at index 3, gives 4.
        QTest::newRow("rise without a range skipped")
            << QList<double>{1, kNan, 3, 4, 5} << QList<double>{0, 1, 0, 1, 1} << 4.0;
        // The infinite range at frame 0 is skipped; index 2 rises from 0 and gives 3.
        QTest::newRow("infinite range skipped") << QList<double>{kInf, 2, 3} << QList<double>{1, 0, 1} << 3.0;
        // The only rise, at frame 0, has a NaN range, and the later ones follow a 1, so there is
        // no rising edge.
        QTest::newRow("a run of ones after 1 is no rise")
            << QList<double>{kNan, 2, 3} << QList<double>{1, 1, 1} << kNan;
        QTest::newRow("never raised") << QList<double>{1, 2} << QList<double>{0, 0} << kNan;
        QTest::newRow("empty") << QList<double>{} << QList<double>{} << kNan;
    }
    void rising_level() {
        QFETCH(QList<double>, ranges);
        QFETCH(QList<double>, flags);
        QFETCH(double, want);
        // The spans view the lists' storage without copying.
        const std::span<const double> r(ranges.constData(), size_t(ranges.size()));
        const std::span<const double> f(flags.constData(), size_t(flags.size()));
        // A NaN in want means the call must throw runtime_error with exactly "no rising edge"; a
        // normal return fails the test.
        if (std::isnan(want)) {
            try {
                radarSP::searchDetoutRisingLevel(r, f);
                QFAIL("found a rising edge");
            } catch (const std::runtime_error& e) {
                QCOMPARE(QByteArray(e.what()), QByteArray("no rising edge"));
            }
            return;
        }
        // Both halves of the returned pair must equal the expected range.
        QCOMPARE(radarSP::searchDetoutRisingLevel(r, f), std::make_pair(want, want));
    }

    void rising_level_lengths_differ() {
        const std::vector<double> r{1, 2, 3}, f{0, 1};
        // Three ranges against two flags must be refused with invalid_argument.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, radarSP::searchDetoutRisingLevel(r, f));
    }
};

QTEST_GUILESS_MAIN(TestSpectra)
#include "test_spectra.moc"
