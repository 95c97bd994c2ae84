// The FFT histogram view in the whole tool: opened from the main window, fed
// by the module's "det fft" stream of shuffled pieces through the serial
// worker, drawing whole frames and growing its histories; a close resets the
// module once and the stream stops.
#include "tests/e2e_views/hub_rig.h"
#include "views/binTally.h"

#include <QBarSet>
#include <QLabel>
#include <QScatterSeries>
#include <QTest>
#include <QWidget>

using e2e::HubRig;

namespace {

// The module's bins: 10 + (7k mod 5), the peak bin 120 + (frame mod 10).
double plain_bin(int k) {
    return 10 + (k * 7) % 5;
}

QList<QPointF> points(const QScatterSeries* s) {
    return s->points();
}

} // namespace

class TestE2eFftHist : public QObject {
    Q_OBJECT

private slots:
    void stream_draws_whole_frames_data() {
        QTest::addColumn<int>("piece");
        QTest::addColumn<int>("peak");
        QTest::newRow("pieces of 16, peak at bin 16") << 16 << 16;
        QTest::newRow("uneven pieces of 7, peak at bin 0") << 7 << 0;
        QTest::newRow("one piece, peak at the last bin") << 64 << 63;
    }
    void stream_draws_whole_frames() {
        QFETCH(int, piece);
        QFETCH(int, peak);
        HubRig rig({QStringLiteral("--rate"), QStringLiteral("20"), QStringLiteral("--fft-len"), QStringLiteral("64"),
                    QStringLiteral("--fft-piece"), QString::number(piece), QStringLiteral("--fft-peak=%1").arg(peak)});
        QVERIFY(rig.connect_link());
        rig.hub->btn_binTally->click();
        auto* bt = rig.view<BinTally>(QStringLiteral("BinTally"));
        QVERIFY(bt && bt->ui->isVisible());
        e2e::settle(100);
        QVERIFY(rig.wire_bytes().isEmpty());

        rig.hub->send_cmd(QStringLiteral("det fft\r"), QString());
        QVERIFY(e2e::wait_for([&] { return bt->series_peak->count() >= 4; }, 5000));

        // The bars hold one whole frame of the module's.
        QCOMPARE(bt->bar_set->count(), 64);
        for (int k = 0; k < 64; ++k) {
            const double v = bt->bar_set->at(k);
            if (k == peak)
                QVERIFY2(v >= 120 && v <= 129, qPrintable(QString::number(v)));
            else
                QVERIFY2(v == plain_bin(k), qPrintable(QStringLiteral("bin %1 is %2").arg(k).arg(v)));
        }
        QCOMPARE(bt->lab_peakIdx->text(), QStringLiteral("Peak Index=%1").arg(peak));
        for (const QPointF& p : points(bt->series_peakIdx))
            QCOMPARE(p.y(), double(peak));
        for (const QPointF& p : points(bt->series_peak))
            QVERIFY2(p.y() >= 120 && p.y() <= 129, qPrintable(QString::number(p.y())));
        // The focus bins (10 and 20) are never a row's peak.
        for (const QPointF& p : points(bt->series_idx1))
            QCOMPARE(p.y(), plain_bin(10));
        for (const QPointF& p : points(bt->series_idx2))
            QCOMPARE(p.y(), plain_bin(20));

        // The histories grow with the stream, one point per frame, in order.
        const qsizetype before = bt->series_peak->count();
        QVERIFY(e2e::wait_for([&] { return bt->series_peak->count() >= before + 4; }, 5000));
        const QList<QPointF> hist = points(bt->series_peak);
        for (qsizetype i = 1; i < hist.size(); ++i)
            QVERIFY(hist[i].x() > hist[i - 1].x());
        QCOMPARE(bt->series_peakIdx->count(), bt->series_peak->count());

        // Closing hides the view and resets the module once; the stream stops.
        bt->ui->close();
        QVERIFY(!bt->ui->isVisible());
        QVERIFY(rig.sim->wait_until([](const QByteArray& b) { return b.endsWith('\x1a'); }, 2000));
        e2e::settle(300);
        QCOMPARE(rig.wire_bytes(), QByteArray("det fft\r\x1a"));
        const qsizetype stopped = bt->series_peak->count();
        e2e::settle(300);
        QCOMPARE(bt->series_peak->count(), stopped);
    }
};

QTEST_MAIN(TestE2eFftHist)
#include "test_e2e_ffthist.moc"
