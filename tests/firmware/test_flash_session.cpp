// Updates run by the protocol half against the simulated loader over a
// pseudo-terminal, through the real serial worker and core.
#include "flash_rig.h"
#include "tests/support/log_capture.h"

#include <QTest>

using namespace flashtest;
namespace fp = flashprotocol;

namespace {

// Collects the labels of the steps that completed, in the order they ran.
QStringList labels_of(const QList<StepResult>& steps) {
    QStringList out;
    for (const auto& s : steps)
        out << s.label;
    return out;
}

// Takes the last line of the first error after trimming, which holds the exception type and
// message, for example "std::runtime_error: No ACK for block 3"; with no errors it gives an empty
// string.
QString last_error_line(const JobReport& r) {
    return r.errors.isEmpty() ? QString() : r.errors.first().trimmed().split(QLatin1Char('\n')).last();
}

} // namespace

class TestFlashSession : public QObject {
    Q_OBJECT

private slots:
    void update_writes_the_image_data() {
        QTest::addColumn<QByteArray>("image");
        QTest::addColumn<quint64>("start");
        QTest::newRow("4097 zero bytes at 0x8000") << QByteArray(4097, '\0') << quint64(0x8000);
        // Every byte value, so also the loader's codes and the line ends.
        QTest::newRow("bytes that look like codes") << counting(3 * 2048 - 100, 0x0A) << quint64(0);
        // Exactly 2048 bytes gives one block and no padding, at a start address above 16 bits.
        QTest::newRow("one part exactly") << counting(2048, 0x11) << quint64(0x08000000);
    }
    void update_writes_the_image() {
        QFETCH(QByteArray, image);
        QFETCH(quint64, start);
        testsupport::LogCapture logs;
        FlashRig rig;
        // The simulated module must be in its loader before the run, or nothing answers the
        // handshake.
        QVERIFY(rig.enter_loader());
        const auto parts = flashimage::split_parts(image);
        const qsizetype n = parts.size();
        const JobReport r = rig.run(start, parts);

        QCOMPARE(r.finished, 1);
        QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join(QString())));
        // The flashed image is polled for, since the report can arrive before the simulator has it
        // all.
        QVERIFY(wait_for([&] { return rig.flashed() == joined(parts); }));
        QCOMPARE(rig.wire(), update_wire(start, parts));
        // 2 handshake bytes, 2 start bytes, 2054 bytes for each block and 2 finish bytes: for 4097
        // zero bytes, n = 3 and the total is 6168.
        QCOMPARE(rig.wire().size(), 2 + 2 + 2054 * n + 2);

        QList<StepResult> want{StepResult("Handshake", {"Handshake OK"}),
                               StepResult("Start Command", {"Start signal OK"})};
        for (qsizetype k = 1; k <= n; ++k)
            want.append(StepResult(QStringLiteral("Send block %1/%2").arg(k).arg(n),
                                   {QStringLiteral("Sent block %1/%2").arg(k).arg(n)}));
        want.append(StepResult("Finish", {"FW Update Finished"}));
        QCOMPARE(r.steps, want);
        // There is one progress entry for each of the n + 3 steps, plus the closing "All done".
        QCOMPARE(r.progress.size(), n + 4);
        QCOMPARE(r.progress.last(), (QPair<int, QString>{100, "All done"}));
        // Percent is the step number times 100, divided by n + 3 in integers: for n = 3, 200 / 6
        // gives 33.
        QCOMPARE(r.progress[1],
                 (QPair<int, QString>{int(2 * 100 / (n + 3)), QStringLiteral("2/%1 Start Command").arg(n + 3)}));

        const QStringList info = logs.texts(QStringLiteral("flashLoader"), QStringLiteral("info"));
        QCOMPARE(info, (QStringList{"Sent A55A (Handshake)", "Sent 5A01 (Start Download)", "Sent 5A02 (Finish)"}));
        const QStringList debug = logs.texts(QStringLiteral("flashLoader"), QStringLiteral("debug"));
        for (qsizetype k = 1; k <= n; ++k) {
            const auto f = fp::block_frame(fp::block_address(start, k - 1), parts[k - 1]);
            const QString text =
                QStringLiteral("Sent block %1/%2, checksum=%3")
                    .arg(k)
                    .arg(n)
                    .arg(QString::number(f.checksum, 16).rightJustified(2, QLatin1Char('0')).toUpper());
            QVERIFY2(debug.contains(text), qPrintable(text));
        }
    }

    // The first frame left unanswered ends the job: nothing after it is sent.
    void loader_stops_after_block_2() {
        FlashRig rig({QStringLiteral("--fwupd-stop-after=2")});
        QVERIFY(rig.enter_loader());
        const auto parts = flashimage::split_parts(counting(5 * 2048));
        const JobReport r = rig.run(0x8000, parts);
        QCOMPARE(r.finished, 1);
        QCOMPARE(r.errors.size(), 1);
        QCOMPARE(last_error_line(r), QStringLiteral("std::runtime_error: No ACK for block 3"));
        QCOMPARE(labels_of(r.steps), (QStringList{"Handshake", "Start Command", "Send block 1/5", "Send block 2/5"}));
        for (const auto& p : r.progress)
            QVERIFY(p.second != QStringLiteral("All done"));
        // Block 3 went out and then nothing more: no block 4, no finish frame.
        QTest::qWait(300);
        // On the wire are the handshake, the start frame and three blocks; block 3 got no answer,
        // so nothing follows it.
        QCOMPARE(rig.wire(), update_wire(0x8000, parts).left(4 + 3 * 2054));
        QVERIFY(rig.flashed().isEmpty());
        // The job waits out the 2 s time-out for block 3 before it fails.
        QVERIFY2(r.took_ms >= 1900, qPrintable(QString::number(r.took_ms)));
    }

    // A stray acknowledgement heard before the update cannot answer the
    // handshake: the step clears the flag before it sends.
    void acknowledgement_before_the_handshake_does_not_count() {
        FlashRig rig;
        rig.sim.say(QStringLiteral("AC4B"));
        // The stray acknowledgement must have set the flag, so the test really shows that the
        // handshake step clears it.
        QVERIFY(wait_for([&] { return rig.session.ack_ok(); }));
        // The module is not in its loader, so nothing answers the handshake.
        const JobReport r = rig.run(0, flashimage::split_parts(counting(100)));
        QCOMPARE(last_error_line(r), QStringLiteral("std::runtime_error: No ACK after A55A"));
        QVERIFY(r.steps.isEmpty());
        // Only the handshake frame went out, because the failed first step ends the job.
        QCOMPARE(rig.sim.received(), fp::handshake_frame());
    }

    // An answer 2.5 s after its frame is too late: the step fails at 2 s.
    void late_acknowledgement_fails_its_step() {
        FlashRig rig({QStringLiteral("--fwupd-ack-delay=2500")});
        QVERIFY(rig.enter_loader());
        const JobReport r = rig.run(0, flashimage::split_parts(counting(100)));
        QCOMPARE(last_error_line(r), QStringLiteral("std::runtime_error: No ACK after A55A"));
        QVERIFY2(r.took_ms >= 1950 && r.took_ms < 3000, qPrintable(QString::number(r.took_ms)));
        // Waiting past the 2.5 s answer shows it sends nothing more and restarts nothing.
        QTest::qWait(700); // the late answer comes and changes nothing
        QCOMPARE(rig.wire(), fp::handshake_frame());
    }

    // Each step lasts until the first 50 ms look after its answer arrived.
    void step_length_follows_the_looks_data() {
        QTest::addColumn<int>("delay_ms");
        QTest::addColumn<double>("step_ms");
        // Looks come every 50 ms, so an answer at 0 or 30 ms is found at 50 ms, and one at 70 ms
        // only at 100 ms.
        QTest::newRow("answer at once") << 0 << 50.0;
        QTest::newRow("answer after 30 ms") << 30 << 50.0;
        QTest::newRow("answer after 70 ms") << 70 << 100.0;
    }
    void step_length_follows_the_looks() {
        QFETCH(int, delay_ms);
        QFETCH(double, step_ms);
        FlashRig rig({QStringLiteral("--fwupd-ack-delay=%1").arg(delay_ms)});
        QVERIFY(rig.enter_loader());
        const auto parts = flashimage::split_parts(counting(2 * 2048));
        const JobReport r = rig.run(0, parts);
        QVERIFY(r.errors.isEmpty());
        // Byte offsets where each frame begins: handshake, start, block 1, block 2, finish.
        const QList<qsizetype> frame_starts{0, 2, 4, 4 + 2054, 4 + 2 * 2054};
        for (qsizetype i = 1; i < frame_starts.size(); ++i) {
            const double gap = rig.arrival_ms(frame_starts[i]) - rig.arrival_ms(frame_starts[i - 1]);
            // Gaps may come out up to 10 ms short or 80 ms long, to absorb timer and scheduling
            // jitter.
            QVERIFY2(gap >= step_ms - 10 && gap < step_ms + 80,
                     qPrintable(QStringLiteral("frame %1: %2 ms").arg(i).arg(gap)));
        }
    }
};

QTEST_MAIN(TestFlashSession)
#include "test_flash_session.moc"
