// A recording made by the RF test view, played here frame by frame, gives
// the same chirp-1 SNR lines as the live view logged.
#include "spectralab_fixture.h"
#include "views/waveBench.h"

#include <QTest>

using spectest::Fixture;

// Builds two runs for each data row: the live WaveBench view records eight frames, then SpectraLab
// replays that recording one frame per Run, and the C1-Ant SNR lines of both runs must be
// identical.
class TestSpectraLabReplay : public QObject {
    Q_OBJECT
private slots:
    // There are two rows, one with half and one with full FFT size, each with its own DC and
    // guard-cell text, so the replay is compared under both FFT sizes.
    void recording_gives_the_live_snr_data() {
        QTest::addColumn<bool>("full");
        QTest::addColumn<QString>("dc");
        QTest::addColumn<QString>("guard");
        QTest::newRow("half, dc 1, guard 2") << false << "1"
                                             << "2";
        QTest::newRow("full, dc 3, guard 0") << true << "3"
                                             << "0";
    }
    void recording_gives_the_live_snr() {
        QFETCH(bool, full);
        QFETCH(QString, dc);
        QFETCH(QString, guard);
        Fixture f;
        // The config is written into the fixture's working directory before WaveBench is
        // constructed, so it is already in place when the view starts.
        f.cwd.write(QStringLiteral("config_halvix.json"), R"({"waveBench": {"cmd": "rftest ", "value": "x"}})");
        constexpr int kCount = 8;
        QStringList live;
        {
            WaveBench wb;
            wb.chk_logRec->setChecked(true);
            wb.chk_fullFFTSize->setChecked(full);
            wb.lineE_removeDC->setText(dc);
            wb.lineE_guardCells->setText(guard);
            wb._on_start_clicked();
            // Eight frames are turned into UART lines by fifo_frame_lines and fed through
            // on_uart_line, as a live capture would arrive.
            for (const auto& fr : spectest::frames(kCount, 0x700, 128, spectest::moving_peak))
                for (const QString& line : testsupport::fifo_frame_lines(fr))
                    wb.on_uart_line(line);
            live = f.log.texts(QStringLiteral("waveBench"), QStringLiteral("info")).filter(QStringLiteral("] C1-Ant"));
            wb.chk_logRec->setChecked(false);
        }
        // Two C1-Ant lines per frame are expected, so eight frames give 16 lines.
        QCOMPARE(live.size(), 2 * kCount);
        const QStringList recs = QDir(f.cwd.path() + QStringLiteral("/logs_FIFO")).entryList(QDir::Files);
        // Exactly one recording file must exist, and it is the one replayed below.
        QCOMPARE(recs.size(), 1);

        f.w->lineE_path->setText(f.cwd.path() + QStringLiteral("/logs_FIFO/") + recs.first());
        f.w->chk_frameByFrame->setChecked(true);
        f.w->chk_fullFFTSize->setChecked(full);
        // The same dc and guard strings as the live run are passed, so the replayed SNR lines can
        // match the live ones text for text.
        f.fields(QStringLiteral("2"), QStringLiteral("2"), QStringLiteral("0"), dc, guard);
        // One Run per recorded frame, with frame-by-frame on, so the replay covers all kCount
        // frames.
        for (int i = 0; i < kCount; ++i)
            f.w->_on_run_clicked();
        // Both the order and the exact text of every filtered line must agree with the live log.
        QCOMPARE(f.snr_lines().filter(QStringLiteral("] C1-Ant")), live);
    }
};

QTEST_MAIN(TestSpectraLabReplay)
#include "test_spectralab_replay.moc"
