// The RF test view's live FIFO pipeline and its 50 ms chart tick.
#include "tests/support/pty_end.h"
#include "tests/support/sim_module.h"
#include "wavebench_fixture.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QCheckBox>
#include <QTest>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

using rftest::Fixture;
using testsupport::PtyEnd;

namespace {

// With peak 500 and noise 5 the SNR is 20·log10(500/5) = 40 dB. kAnt2 has peak 250, which gives
// 20·log10(50) ≈ 33.98 dB.
const QString kAnt1 = QStringLiteral("C1-Ant1 SNR: 40.00 dB (Peak:500.0 @Idx64, NoiseAvg:5.0)");
const QString kAnt2 = QStringLiteral("C1-Ant2 SNR: 33.98 dB (Peak:250.0 @Idx64, NoiseAvg:5.0)");

// Collects the y values of a series in point order, so whole series can be compared at once.
QList<double> ys(const QXYSeries* s) {
    QList<double> out;
    for (const QPointF& p : s->points())
        out << p.y();
    return out;
}

} // namespace

class TestWaveBenchLive : public QObject {
    Q_OBJECT
private slots:
    // The simulated module's stream, read from its pty, through the slot.
    void sim_stream_gives_its_snr() {
        Fixture f;
        // Start is clicked first so that the frames are counted; frame_before_start shows what
        // happens otherwise.
        f.w->_on_start_clicked();
        testsupport::SimModule sim;
        PtyEnd pty(sim.port());
        QVERIFY(pty.ok());
        // The command is sent the way the module receives it, ending in a carriage return.
        pty.send("rftest 10 10 -10 2 0 255\r");
        QElapsedTimer t;
        t.start();
        // Lines are handed to on_uart_line until three frames have completed or 15 s have passed.
        // A line that takes longer than 3 s fails the test.
        while (f.wb_logs().filter(QStringLiteral("Frame Complete!")).size() < 3 && t.elapsed() < 15000) {
            const auto l = pty.line(3000);
            QVERIFY2(l, "the stream stalled");
            f.w->on_uart_line(*l);
        }
        const QStringList info = f.wb_logs(QStringLiteral("info"));
        QVERIFY(info.contains(QStringLiteral("Frame Complete! No=0, Size=1024")));
        QVERIFY(info.contains(QStringLiteral("Frame Complete! No=2, Size=1024")));
        QCOMPARE(f.snr_lines(),
                 (QStringList{"[Frame 0] " + kAnt1, "[Frame 0] " + kAnt2, "[Frame 1] " + kAnt1, "[Frame 1] " + kAnt2,
                              "[Frame 2] " + kAnt1, "[Frame 2] " + kAnt2}));
        QCOMPARE(f.w->lab_snr_c1a1->text(), QStringLiteral("SNR-Rx1: 40.00 dB"));
        QCOMPARE(f.w->lab_snr_c1a2->text(), QStringLiteral("SNR-Rx2: 33.98 dB"));
        // Three frames are captured, and the last one is numbered 2.
        QCOMPARE(f.w->lab_capturedFrame->text(), QStringLiteral("Captured Frame = 3"));
        QCOMPARE(f.w->lab_frameNum->text(), QStringLiteral("Frame Number = 2"));
    }

    // The first frame after a Start: history at X = 1, labels, log lines.
    void first_frame_after_start() {
        Fixture f;
        f.w->_on_start_clicked();
        f.feed({QStringLiteral("OK rftest"), QStringLiteral("[FIFO] D 00000001")}); // ignored
        f.feed(rftest::sim_frame(300));
        // The log shows the frame number in hex: 300 is 0x12C.
        QVERIFY(f.log.contains(QStringLiteral("Frame Complete! No=12C, Size=1024"), QStringLiteral("info")));
        // The SNR log numbers frames by their order since Start, so frame 300 is logged as Frame
        // 0.
        QCOMPARE(f.snr_lines(), (QStringList{"[Frame 0] " + kAnt1, "[Frame 0] " + kAnt2}));
        QCOMPARE(f.w->lab_capturedFrame->text(), QStringLiteral("Captured Frame = 1"));
        QCOMPARE(f.w->lab_frameNum->text(), QStringLiteral("Frame Number = 300"));
        // The first frame after Start goes at X = 1. A peak of 500 over noise of 5 is a ratio of
        // 100, stored as 20·log10(100) = 40 dB.
        QCOMPARE(f.w->buffer_c1a1->points(), (QList<QPointF>{{1.0, 20 * std::log10(100.0)}}));
        QCOMPARE(f.w->buffer_c1a2_peak_value->points(), (QList<QPointF>{{1.0, 250.0}}));
        QCOMPARE(f.w->buffer_c1a1_noise_value->points(), (QList<QPointF>{{1.0, 5.0}}));
        QCOMPARE(f.w->buffer_fft_c1a1_mag->size(), 256);
        // Bin 64 holds real 300 and imaginary 400, a magnitude of 500, which is the peak reported
        // in kAnt1.
        QCOMPARE(f.w->buffer_fft_c1a1_real->points().at(64), QPointF(64, 300));
        QCOMPARE(f.w->buffer_fft_c1a1_imag->points().at(64), QPointF(64, 400));
        // A restart numbers the frames from 0 again.
        f.w->_on_start_clicked();
        f.feed(rftest::sim_frame(301));
        // After the second Start the history holds only the new frame.
        QCOMPARE(f.w->buffer_c1a1->size(), 1);
        QCOMPARE(f.snr_lines().last(), "[Frame 0] " + kAnt2);
    }

    // Antenna count, start index and the magnitude chart's ranges.
    void frame_analysis_data() {
        QTest::addColumn<QString>("antennas");
        QTest::addColumn<QString>("start");
        QTest::addColumn<bool>("ant2_shown");
        QTest::addColumn<double>("peak_hist");
        QTest::addColumn<double>("x_lo");
        QTest::addColumn<double>("x_hi");
        // One antenna: the parser reads 512 bins of "antenna 1"; the search
        // covers the first half, whose peak is still bin 64.
        QTest::newRow("two antennas") << "2" << "0" << true << 64.0 << 0.0 << 255.0;
        QTest::newRow("one antenna") << "1" << "0" << false << 64.0 << 0.0 << 511.0;
        QTest::newRow("start index 10") << "2" << "10" << true << 74.0 << 10.0 << 265.0;
        QTest::newRow("negative start") << "2" << "-3" << true << 61.0 << -3.0 << 252.0;
        // At the ends of the 64-bit range the index and the start add as reals.
        const double top = 9223372036854775807.0, bottom = -9223372036854775808.0;
        QTest::newRow("largest start") << "2" << "9223372036854775807" << true << top + 64 << top << top + 255;
        QTest::newRow("smallest start") << "2" << "-9223372036854775808" << true << bottom + 64 << bottom
                                        << bottom + 255;
    }
    void frame_analysis() {
        QFETCH(QString, antennas);
        QFETCH(QString, start);
        QFETCH(bool, ant2_shown);
        QFETCH(double, peak_hist);
        QFETCH(double, x_lo);
        QFETCH(double, x_hi);
        Fixture f;
        f.w->lineE_antNum->setText(antennas);
        f.w->lineE_startIdx->setText(start);
        f.w->_on_start_clicked();
        // The label is overwritten first so the test can see that a one-antenna frame leaves it
        // alone.
        f.w->lab_snr_c1a2->setText(QStringLiteral("untouched"));
        f.feed(rftest::sim_frame(0));
        const QStringList snr = f.snr_lines();
        QCOMPARE(snr.first(), "[Frame 0] " + kAnt1); // the log gives the index within the search
        QCOMPARE(snr.size(), ant2_shown ? 2 : 1);
        QCOMPARE(f.w->buffer_c1a1_peak_idx->points(), (QList<QPointF>{{1.0, peak_hist}}));
        QCOMPARE(f.w->buffer_fft_c1a1_mag->points().first().x(), x_lo);
        QCOMPARE(f.w->chirp1Mag_axX->min(), x_lo);
        QCOMPARE(f.w->chirp1Mag_axX->max(), x_hi);
        // The peak of 500 gives a Y range of 0 to 550.
        QCOMPARE(f.w->chirp1Mag_axY->min(), 0.0);
        QCOMPARE(f.w->chirp1Mag_axY->max(), 550.0);
        // All four antenna-2 series follow the antenna count.
        for (auto* s : {f.w->series_chirp1Ant2_real, f.w->series_chirp1Ant2_imag, f.w->series_chirp1Ant2_mag,
                        f.w->series_c1a2_snr})
            QCOMPARE(s->isVisible(), ant2_shown);
        // The antenna-2 peak index series stays visible even with one antenna.
        QVERIFY(f.w->series_c1a2_peak_idx->isVisible());
        if (!ant2_shown) {
            QCOMPARE(f.w->lab_snr_c1a2->text(), QStringLiteral("untouched"));
            QVERIFY(f.w->buffer_c1a2->empty());
        }
        // The tick fits the magnitude chart to the same range.
        f.w->_on_update_chart_tick();
        QCOMPARE(f.w->chirp1Mag_axX->min(), x_lo);
        QCOMPARE(f.w->chirp1Mag_axX->max(), x_hi);
        QCOMPARE(f.w->chirp1Mag_axY->max(), 550.0);
    }

    // Antenna 2 comes back with the first frame that carries it.
    void antenna_two_shown_again() {
        Fixture f;
        f.w->lineE_antNum->setText(QStringLiteral("1"));
        f.w->_on_start_clicked();
        // With one antenna, the frame hides antenna 2's SNR series.
        f.feed(rftest::sim_frame(0));
        QVERIFY(!f.w->series_c1a2_snr->isVisible());
        f.w->lineE_antNum->setText(QStringLiteral("2"));
        // After a Start with two antennas, the next frame shows the series again and updates its
        // label.
        f.w->_on_start_clicked();
        f.feed(rftest::sim_frame(1));
        QVERIFY(f.w->series_c1a2_snr->isVisible());
        QCOMPARE(f.w->lab_snr_c1a2->text(), QStringLiteral("SNR-Rx2: 33.98 dB"));
    }

    // A peak in the second half is found only by the full search.
    void half_or_full_search_data() {
        QTest::addColumn<bool>("full");
        QTest::addColumn<QString>("line");
        QTest::newRow("first half") << false << "[Frame 0] C1-Ant1 SNR: 35.56 dB (Peak:300.0 @Idx20, NoiseAvg:5.0)";
        QTest::newRow("whole spectrum") << true << "[Frame 0] C1-Ant1 SNR: 36.71 dB (Peak:500.0 @Idx100, NoiseAvg:7.3)";
    }
    void half_or_full_search() {
        QFETCH(bool, full);
        QFETCH(QString, line);
        Fixture f;
        // One antenna, one chirp, no DC removal and no guard cells, so the peak and noise come
        // straight from the bins.
        f.w->lineE_antNum->setText(QStringLiteral("1"));
        f.w->lineE_chirpNum->setText(QStringLiteral("1"));
        f.w->lineE_removeDC->setText(QStringLiteral("0"));
        f.w->lineE_guardCells->setText(QStringLiteral("0"));
        f.w->chk_fullFFTSize->setChecked(full);
        f.w->_on_start_clicked();
        // 129 bins: the first half is the first 64.
        const auto words = testsupport::fifo_spectrum_words(1, 1, 129, [](int, int, int k) {
            return k == 100 ? std::complex<int>(300, 400) : k == 20 ? std::complex<int>(180, 240) : std::complex<int>(3, 4);
        });
        // The frame is numbered 0 and has no fault injected.
        f.feed(testsupport::fifo_frame_lines({0, words, testsupport::FifoFault::None}));
        QCOMPARE(f.snr_lines(), QStringList{line});
    }

    // Before any Start the counts are unknown: the frame is logged, nothing drawn.
    void frame_before_start() {
        Fixture f;
        f.feed(rftest::sim_frame(5));
        QVERIFY(f.log.contains(QStringLiteral("Frame Complete! No=5, Size=1024"), QStringLiteral("info")));
        QVERIFY(f.snr_lines().isEmpty());
        QCOMPARE(f.w->lab_capturedFrame->text(), QStringLiteral("Captured Frame = 0"));
        QVERIFY(f.w->buffer_fft_c1a1_mag->empty());
        // The failure ends that frame's handling, and is a failure, not silence.
        QStringList next = rftest::sim_frame(6);
        const QString last = next.takeLast();
        f.feed(next);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, f.w->handle_uart_line(last));
        // A Start makes the next frame count.
        f.w->_on_start_clicked();
        f.feed(rftest::sim_frame(7));
        QCOMPARE(f.w->lab_capturedFrame->text(), QStringLiteral("Captured Frame = 1"));
    }

    // Only the tick draws; it shows the latest requireFrame points and the averages.
    void tick_draws_windows_and_averages() {
        Fixture f;
        // With no data, the averages read 0.
        f.w->_on_update_chart_tick();
        QCOMPARE(f.w->lab_snrAvg_c1a1->text(), QStringLiteral("SNR-Rx1: 0.00 dB"));
        QCOMPARE(f.w->lab_nfAvg_c1a2->text(), QStringLiteral("NF-Rx2: 0.0"));
        QCOMPARE(f.w->lab_pkAvg_c1a1->text(), QStringLiteral("PK-Rx1: 0.0"));
        QVERIFY(f.w->series_c1a1_snr->points().isEmpty());

        f.w->_on_start_clicked();
        // Frames alone fill the buffers; the series change only on a tick.
        for (std::uint32_t i = 0; i < 25; ++i)
            f.feed(rftest::sim_frame(i));
        QVERIFY2(f.w->series_c1a1_snr->points().isEmpty(), "frames must not draw by themselves");
        f.w->_on_update_chart_tick();
        const QList<QPointF> shown = f.w->series_c1a1_snr->points();
        // The window is 10 of the 25 frames, at X 16..25.
        QCOMPARE(shown.size(), 10);
        QCOMPARE(shown.first().x(), 16.0);
        QCOMPARE(shown.last().x(), 25.0);
        QCOMPARE(f.w->chirp1SNR_axX->min(), 16.0);
        QCOMPARE(f.w->chirp1SNR_axX->max(), 25.0);
        QCOMPARE(f.w->chirp1SNR_axY->tickCount(), 5);
        QCOMPARE(f.w->chirp1NoiseValue_axY->tickCount(), 8);
        // A flat SNR of 40 dB is shown over at least 4 dB.
        QVERIFY(f.w->chirp1SNR_axY->max() - f.w->chirp1SNR_axY->min() >= 4.0);
        // The Y axis covers both antennas' SNR values, 33.98 and 40.
        QVERIFY(f.w->chirp1SNR_axY->min() < 33.98 && f.w->chirp1SNR_axY->max() > 40.0);
        QCOMPARE(f.w->series_chirp1Ant1_mag->points().size(), 256);
        // Antenna 2's peak value series shows the window's ten points, each 250.
        QCOMPARE(ys(f.w->series_c1a2_peak_value), QList<double>(10, 250.0));
        QCOMPARE(f.w->lab_snrAvg_c1a1->text(), QStringLiteral("SNR-Rx1: 40.00 dB"));
        QCOMPARE(f.w->lab_snrAvg_c1a2->text(), QStringLiteral("SNR-Rx2: 33.98 dB"));
        QCOMPARE(f.w->lab_nfAvg_c1a1->text(), QStringLiteral("NF-Rx1: 5.0"));
        QCOMPARE(f.w->lab_pkAvg_c1a1->text(), QStringLiteral("PK-Rx1: 500.0"));
        QCOMPARE(f.w->lab_pkAvg_c1a2->text(), QStringLiteral("PK-Rx2: 250.0"));

        // The timer alone keeps the charts following.
        f.feed(rftest::sim_frame(25));
        // QTRY_COMPARE only polls, so the 50 ms timer has to run the tick by itself for the 26th
        // frame to appear.
        QTRY_COMPARE(f.w->series_c1a1_snr->points().last().x(), 26.0);
    }

    // A window below 1 draws one point; the averages of such a window are 0.
    void window_below_one() {
        Fixture f;
        // A window of 0 is entered before Start.
        f.w->lineE_requireFrame->setText(QStringLiteral("0"));
        f.w->_on_start_clicked();
        for (std::uint32_t i = 0; i < 3; ++i)
            f.feed(rftest::sim_frame(i));
        f.w->_on_update_chart_tick();
        QCOMPARE(f.w->series_c1a1_snr->points().size(), 1);
        // The one point shown is the newest, frame 3 at X = 3.
        QCOMPARE(f.w->series_c1a1_snr->points().first().x(), 3.0);
        // The single point still gets an X range of non-zero width.
        QVERIFY(f.w->chirp1SNR_axX->max() > f.w->chirp1SNR_axX->min());
        QCOMPARE(f.w->lab_snrAvg_c1a1->text(), QStringLiteral("SNR-Rx1: 0.00 dB"));
        QCOMPARE(f.w->lab_pkAvg_c1a1->text(), QStringLiteral("PK-Rx1: 0.0"));
    }

    // Every history stays bounded however long the run.
    void histories_are_bounded() {
        Fixture f;
        f.w->_on_start_clicked();
        // Pushes 30000 points past the bound.
        const std::int64_t n = WaveBench::MAX_WINDOW + 30000;
        for (std::int64_t i = 0; i < n; ++i)
            f.w->buffer_c1a1->add_point(double(i + 1), double(i));
        QCOMPARE(f.w->buffer_c1a1->size(), WaveBench::MAX_WINDOW);
        // The oldest 30000 points are dropped, so the front y is 30000 and the back y is n-1.
        QCOMPARE(f.w->buffer_c1a1->history().front(), 30000.0);
        QCOMPARE(f.w->buffer_c1a1->history().back(), double(n - 1));
        // A window far beyond the bound still shows only MAX_WINDOW points.
        f.w->requireFrame = 10000000;
        f.w->_on_update_chart_tick();
        QCOMPARE(f.w->series_c1a1_snr->points().size(), WaveBench::MAX_WINDOW);
    }
};

QTEST_MAIN(TestWaveBenchLive)
#include "test_wavebench_live.moc"
