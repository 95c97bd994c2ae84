// The RF test view in the whole tool: Start puts the reset and the RF test
// command on the wire with its timing, the module's FIFO frames come back
// through the serial worker into SNR log lines and labels, the recorder keeps
// every FIFO line, a close resets the module once, and the recording replays
// to the same SNR lines. Bad fields or a bad configuration send nothing; a
// long capture lets events run while it is read.
#include "libs/dodaz/AppCore.h"
#include "tests/e2e_views/hub_rig.h"
#include "tests/support/fifo_capture.h"
#include "views/waveBench.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QWidget>

using e2e::HubRig;

// Registers std::optional<QByteArray> as a Qt meta-type so it can be a QTest data column. An empty
// optional then stands for no configuration file at all, which is a different case from a file
// with bad content.
Q_DECLARE_METATYPE(std::optional<QByteArray>)

namespace {

// Keeps only the waveBench info texts that contain "] C1-Ant", the per-antenna SNR lines such as
// "[Frame 3] C1-Ant1 SNR: ...", in the order they were logged.
QStringList snr_lines(const testsupport::LogCapture& log) {
    return log.texts(QStringLiteral("waveBench"), QStringLiteral("info")).filter(QStringLiteral("] C1-Ant"));
}

// An unreadable file gives an empty list. The split drops empty lines and '#' header lines are
// left out, so what remains can be compared one-to-one with the tapped "[FIFO] " lines.
QStringList data_lines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList out;
    for (const QString& l : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (!l.startsWith(QLatin1Char('#')))
            out << l;
    return out;
}

} // namespace

class TestE2eRfTest : public QObject {
    Q_OBJECT

private slots:
    void start_streams_records_and_replays() {
        HubRig rig;
        QVERIFY(rig.connect_link());
        e2e::LineTap tap;
        tap.attach(rig.hub->worker());
        rig.hub->btn_waveBench->click();
        auto* wb = rig.view<WaveBench>(QStringLiteral("WaveBench"));
        QVERIFY(wb && wb->ui->isVisible());
        // Recording is switched on before Start so the recorder is open when the first FIFO line
        // arrives.
        wb->chk_logRec->setChecked(true);

        // The form's defaults: window 10, interval 100, TX -10, RX 2, bins 0 to 255.
        wb->btn_start->click();
        // The command ends with the end bin "255" and a carriage return, so waiting for that
        // suffix means the whole command is on the wire before its timeline is checked.
        QVERIFY(rig.sim->wait_until([](const QByteArray& b) { return b.endsWith("255\r"); }, 4000));
        // Everything after this depends on the stream having started, so a failed timeline check
        // ends the test here instead of piling up follow-on failures.
        e2e::check_command_timeline(e2e::wire(*rig.sim), "rftest ", "10 100 -10 2 0 255", 500);
        if (QTest::currentTestFailed())
            return;

        // Frames come back: SNR 40.00 dB on antenna 1 and 33.98 dB on antenna 2.
        QVERIFY(e2e::wait_for([&] { return snr_lines(rig.log).size() >= 12; }, 8000));
        // One label is polled until it shows its final value, so the direct comparisons that
        // follow do not race the label updates.
        QVERIFY(e2e::wait_for([&] { return wb->lab_snrAvg_c1a2->text() == QLatin1String("SNR-Rx2: 33.98 dB"); }, 2000));
        // The expected values agree with 20·log10(peak/noise): 500/5 gives 40.00 dB and 250/5
        // gives 33.98 dB.
        QCOMPARE(wb->lab_snr_c1a1->text(), QStringLiteral("SNR-Rx1: 40.00 dB"));
        QCOMPARE(wb->lab_snr_c1a2->text(), QStringLiteral("SNR-Rx2: 33.98 dB"));
        QCOMPARE(wb->lab_snrAvg_c1a1->text(), QStringLiteral("SNR-Rx1: 40.00 dB"));
        QCOMPARE(wb->lab_nfAvg_c1a1->text(), QStringLiteral("NF-Rx1: 5.0"));
        QCOMPARE(wb->lab_pkAvg_c1a1->text(), QStringLiteral("PK-Rx1: 500.0"));
        QCOMPARE(wb->lab_pkAvg_c1a2->text(), QStringLiteral("PK-Rx2: 250.0"));

        // Closing resets the module once; the stream stops.
        wb->ui->close();
        QVERIFY(!wb->ui->isVisible());
        // The RESET line from the module, seen by the worker tap, shows that the close reached the
        // module.
        QVERIFY(e2e::wait_for([&] { return tap.lines.contains(QStringLiteral("RESET")); }, 3000));
        e2e::settle(300);
        // The extra 300 ms of events give a second reset time to appear. The wire must hold
        // exactly one 0x1a before the command and one after it, so the close sent a single reset.
        QCOMPARE(rig.wire_bytes(), QByteArray("\x1arftest 10 100 -10 2 0 255\r\x1a"));
        wb->chk_logRec->setChecked(false);
        // Recording is turned off before the file is read, and the stop is confirmed in the log.
        QVERIFY(rig.log.contains(QStringLiteral("Stop recording FIFO data"), QStringLiteral("info")));

        // Every frame seen, in order, each with its two SNR lines.
        const QStringList live = snr_lines(rig.log);
        // Half the count is rounded down, so an odd count such as 13 gives 6 frames, and 12 ≠ 13
        // fails on a frame that logged only one antenna.
        const qsizetype frames = live.size() / 2;
        QCOMPARE(live.size(), 2 * frames);
        static const QRegularExpression ant1(
            QStringLiteral(R"(^\[Frame (\d+)\] C1-Ant1 SNR: 40\.00 dB \(Peak:500\.0 @Idx64, NoiseAvg:5\.0\)$)"));
        static const QRegularExpression ant2(
            QStringLiteral(R"(^\[Frame (\d+)\] C1-Ant2 SNR: 33\.98 dB \(Peak:250\.0 @Idx64, NoiseAvg:5\.0\)$)"));
        // Entry 2i must be antenna 1 and entry 2i+1 antenna 2 of frame i. Frame numbers therefore
        // start at 0, with no gap and no repeat.
        for (qsizetype i = 0; i < frames; ++i) {
            const auto m1 = ant1.match(live[2 * i]);
            const auto m2 = ant2.match(live[2 * i + 1]);
            QVERIFY2(m1.hasMatch(), qPrintable(live[2 * i]));
            QVERIFY2(m2.hasMatch(), qPrintable(live[2 * i + 1]));
            QCOMPARE(m1.captured(1).toLongLong(), qint64(i));
            QCOMPARE(m2.captured(1).toLongLong(), qint64(i));
        }
        const QStringList fifo = tap.starting(QStringLiteral("[FIFO] "));
        // The tapped lines that begin "[FIFO] H " must number exactly the frames that produced SNR
        // lines.
        QCOMPARE(fifo.filter(QRegularExpression(QStringLiteral("^\\[FIFO\\] H "))).size(), frames);
        QCOMPARE(wb->lab_capturedFrame->text(), QStringLiteral("Captured Frame = %1").arg(frames));
        // Frames are numbered from 0, so the last frame number is one less than the count.
        QCOMPARE(wb->lab_frameNum->text(), QStringLiteral("Frame Number = %1").arg(frames - 1));

        // The recording holds every FIFO line received, as received.
        const QStringList files =
            QDir(QStringLiteral("logs_FIFO")).entryList({QStringLiteral("fifo_*.log")}, QDir::Files);
        // One Start-to-stop session must leave exactly one recording file.
        QCOMPARE(files.size(), 1);
        const QString recording = QDir(QStringLiteral("logs_FIFO")).absoluteFilePath(files.first());
        // The recording must match the tapped FIFO lines in content and order, prefix included.
        QCOMPARE(data_lines(recording), fifo);

        // Replayed, it gives the same SNR lines and raises no box.
        rig.log.clear();
        wb->lineE_path->setText(recording);
        wb->btn_processFile->click();
        // The replay has finished when the click returns, so its SNR lines are already in the log.
        QCOMPARE(snr_lines(rig.log), live);
        QVERIFY(rig.boxes.shown.isEmpty());
        QCOMPARE(wb->lab_capturedFrame->text(), QStringLiteral("Captured Frame = %1").arg(frames));
        // The count is still the two 0x1a bytes from Start and close.
        QCOMPARE(rig.wire_bytes().count('\x1a'), 2); // a replay says nothing to the module
    }

    // Each row either puts one bad value in a field with a valid configuration, expecting an
    // "Error" box, or keeps the fields and supplies a bad or missing configuration, expecting no
    // box and one logged error starting with the given text.
    void bad_input_sends_nothing_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<QByteArray>>("config");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("error");
        const auto sample = std::optional<QByteArray>(e2e::sample_config());
        const QString invalid = QStringLiteral("Invalid Parameter Input");
        QTest::newRow("interval not whole") << "lineE_interval"
                                            << "1.5" << sample << invalid << QString();
        QTest::newRow("end index empty") << "lineE_endIdx"
                                         << "" << sample << invalid << QString();
        QTest::newRow("chirps hex") << "lineE_chirpNum"
                                    << "0x10" << sample << invalid << QString();
        QTest::newRow("no waveBench entry")
            << QString() << QString()
            << std::optional<QByteArray>(R"({"motionDet": {"cmd": "det ", "value": "motion"}})") << QString()
            << "Failed to execute waveBench: \"Configuration key 'waveBench' not found in config_halvix.json\"";
        QTest::newRow("configuration not an object")
            << QString() << QString() << std::optional<QByteArray>("[1, 2]") << QString()
            << "Failed to execute waveBench: Failed to load config file, or invalid JSON format.";
        // An empty optional means no configuration file is written. Only the message prefix is
        // checked for this row.
        QTest::newRow("no configuration file")
            << QString() << QString() << std::optional<QByteArray>() << QString() << "Failed to execute waveBench: ";
    }
    void bad_input_sends_nothing() {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(std::optional<QByteArray>, config);
        QFETCH(QString, box);
        QFETCH(QString, error);
        HubRig rig({}, config);
        QVERIFY(rig.connect_link());
        rig.hub->btn_waveBench->click();
        auto* wb = rig.view<WaveBench>(QStringLiteral("WaveBench"));
        QVERIFY(wb);
        // The field is looked up by object name. An empty name means the row tests only the
        // configuration.
        if (!field.isEmpty())
            wb->ui->findChild<QLineEdit*>(field)->setText(text);
        wb->btn_start->click();
        e2e::settle(900); // past the command's 500 ms and its typing
        // Nothing reached the wire, not even the reset that Start would send first.
        QCOMPARE(rig.wire_bytes(), QByteArray());
        if (!box.isEmpty()) {
            QCOMPARE(rig.boxes.shown.size(), 1);
            QCOMPARE(rig.boxes.shown.first().title, QStringLiteral("Error"));
            QCOMPARE(rig.boxes.shown.first().text, box);
        } else {
            QVERIFY(rig.boxes.shown.isEmpty());
            const QStringList errors = rig.log.texts(QStringLiteral("waveBench"), QStringLiteral("error"));
            QCOMPARE(errors.size(), 1);
            // A prefix match lets the no-file row accept whatever follows "Failed to execute
            // waveBench: ".
            QVERIFY2(errors.first().startsWith(error), qPrintable(errors.first()));
        }
    }

    // A capture of several MB: events run while it is read, and a Start
    // pressed meanwhile is refused.
    void long_capture_lets_events_run_while_read() {
        HubRig rig;
        QVERIFY(rig.hub->btn_waveBench->isEnabled()); // replays need no module
        rig.hub->btn_waveBench->click();
        auto* wb = rig.view<WaveBench>(QStringLiteral("WaveBench"));
        QVERIFY(wb);
        constexpr int kFrames = 700; // about 6.9 MB
        std::vector<testsupport::FifoFrame> frames;
        // Each frame gets its own frame number i and the same spectrum. Bin 64 holds (300/a,
        // 400/a), magnitude 500 for a = 1 and 250 for a = 2, and every other bin holds (3,4),
        // magnitude 5. This reproduces the live stream's peaks, @Idx64 and noise.
        for (int i = 0; i < kFrames; ++i)
            frames.push_back({std::uint32_t(i),
                              testsupport::fifo_spectrum_words(2, 2, 256,
                                                               [](int, int a, int k) {
                                                                   return k == 64 ? std::complex<int>(300 / a, 400 / a)
                                                                                  : std::complex<int>(3, 4);
                                                               }),
                              testsupport::FifoFault::None});
        const QString path = rig.cwd.path() + QStringLiteral("/long.fifo");
        QVERIFY(testsupport::write_fifo_capture(path, testsupport::fifo_capture_lines(frames)));
        wb->lineE_path->setText(path);

        QString first_seen;
        bool replaying_then = false;
        // A zero-delay timer fires only when the event loop runs. Finding first_seen set therefore
        // proves that the replay processed events while reading, and the Start pressed at that
        // moment must be refused.
        QTimer::singleShot(0, wb, [&] {
            first_seen = wb->lab_capturedFrame->text();
            replaying_then = wb->replaying();
            wb->btn_start->click();
        });
        wb->btn_processFile->click();
        // The label still reads 0 because the timer ran before any frame was replayed.
        QCOMPARE(first_seen, QStringLiteral("Captured Frame = 0")); // still reading: no frame replayed yet
        QVERIFY(replaying_then);
        QVERIFY(rig.log.contains(QStringLiteral("waveBench: a replay is running, Start refused"),
                                 QStringLiteral("warning")));
        // Once the click returns, all 700 frames have been replayed, two SNR lines each.
        QCOMPARE(wb->lab_capturedFrame->text(), QStringLiteral("Captured Frame = %1").arg(kFrames));
        QCOMPARE(snr_lines(rig.log).size(), 2 * kFrames);
        QVERIFY(!wb->replaying());
    }
};

QTEST_MAIN(TestE2eRfTest)
#include "test_e2e_rftest.moc"
