// Lines handed from the serial worker's thread to a consumer that is slower
// than the link: every line arrives, in order, and the lines queued between
// the threads stay bounded because the worker stops reading the port.
#include "libs/zazarude/serialWorker.h"
#include "tests/faults/live_rig.h"
#include "tests/support/sim_module.h"
#include "tests/support/time_scale.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <memory>

using zazarude::serialWorker::SerialWorker;
using zazarude::serialWorker::TxQueue;

namespace {

// Line n of the module's flood, as it writes it.
QByteArray flood_line(qint64 n, int len) {
    QByteArray s = QByteArray::number(n).rightJustified(10, '0') + ':';
    if (s.size() < len)
        s.append(len - s.size(), char('a' + n % 26));
    return s;
}

// A consumer in the GUI thread that takes its time over every line, and may
// stall the whole thread once.
class SlowConsumer : public QObject {
    Q_OBJECT
public:
    int len = 80;
    int per_line_us = 0;
    qint64 stall_at = -1;
    int stall_ms = 0;
    qint64 count = 0;
    qint64 first_wrong = -1;
    qint64 bytes = 0;
    qint64 max_lines_in_flight = 0;
    qint64 max_bytes_in_flight = 0;
    qint64 rss_after_stall = 0;
    std::shared_ptr<std::atomic<qint64>> emitted_lines = std::make_shared<std::atomic<qint64>>(0);
    std::shared_ptr<std::atomic<qint64>> emitted_bytes = std::make_shared<std::atomic<qint64>>(0);

public slots:
    void on_line(const QString& s) {
        if (first_wrong < 0 && s.toLatin1() != flood_line(count, len))
            first_wrong = count;
        ++count;
        bytes += s.size();
        max_lines_in_flight = std::max(max_lines_in_flight, emitted_lines->load() - count);
        max_bytes_in_flight = std::max(max_bytes_in_flight, emitted_bytes->load() - bytes);
        if (count == stall_at) {
            QThread::msleep(stall_ms);
            rss_after_stall = faults::rss_kib();
        }
        if (per_line_us)
            QThread::usleep(per_line_us);
    }
};

} // namespace

class TestBackpressure : public QObject {
    Q_OBJECT

private slots:
    void slow_consumer_gets_every_line_data() {
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("len");
        QTest::addColumn<int>("per_line_us");
        QTest::addColumn<int>("stall_at");
        QTest::addColumn<int>("stall_ms");
        QTest::newRow("steadily slow") << 60000 << 80 << 15 << -1 << 0;
        QTest::newRow("stalled for 2 s") << 200000 << 80 << 0 << 1000 << 2000;
        QTest::newRow("long lines, stalled") << 400 << 200000 << 0 << 10 << 1500;
    }
    void slow_consumer_gets_every_line() {
        QFETCH(int, lines);
        QFETCH(int, len);
        QFETCH(int, per_line_us);
        QFETCH(int, stall_at);
        QFETCH(int, stall_ms);

        testsupport::SimModule sim;
        SlowConsumer c;
        c.len = len;
        c.per_line_us = per_line_us;
        c.stall_at = stall_at;
        c.stall_ms = stall_ms;

        auto txq = std::make_shared<TxQueue>();
        QThread thread;
        auto* worker = new SerialWorker(sim.port(), 115200, txq);
        worker->moveToThread(&thread);
        connect(&thread, &QThread::started, worker, &SerialWorker::start);
        connect(&thread, &QThread::finished, worker, &QObject::deleteLater);
        connect(worker, &SerialWorker::line_arrived, &c, &SlowConsumer::on_line);
        auto el = c.emitted_lines;
        auto eb = c.emitted_bytes;
        connect(
            worker, &SerialWorker::line_arrived, worker,
            [el, eb](const QString& s) {
                el->fetch_add(1);
                eb->fetch_add(s.size());
            },
            Qt::DirectConnection);
        bool up = false;
        connect(worker, &SerialWorker::connected, &c, [&](bool u) { up = u; });
        thread.start();
        QTRY_VERIFY_WITH_TIMEOUT(up, testsupport::scaled_ms(5000));

        const qint64 rss_before = faults::rss_kib();
        // The module floods at full speed from the moment it reads this.
        txq->push("flood " + QByteArray::number(lines) + ' ' + QByteArray::number(len) + '\r');

        QElapsedTimer t;
        t.start();
        while (c.count < lines && t.elapsed() < 50000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

        worker->stop();
        thread.quit();
        QVERIFY(thread.wait(testsupport::scaled_ms(5000)));

        QCOMPARE(c.count, qint64(lines));
        QCOMPARE(c.first_wrong, qint64(-1));
        // Bounded by the pacing: the markers allowed out, and one port read of
        // the shortest lines.
        const qint64 line_bound = (SerialWorker::kMaxMarkers + 2) * SerialWorker::kAckLines + 16 * 1024 / 2;
        // A marker closes on the line that crosses kAckBytes, so one may carry a line more.
        const qint64 byte_bound = (SerialWorker::kMaxMarkers + 2) * (SerialWorker::kAckBytes + len) + 16 * 1024;
        qInfo("most lines in flight %lld (bound %lld), most bytes %lld (bound %lld), rss %lld -> %lld KiB",
              c.max_lines_in_flight, line_bound, c.max_bytes_in_flight, byte_bound, rss_before, c.rss_after_stall);
        QVERIFY(c.max_lines_in_flight <= line_bound);
        QVERIFY(c.max_bytes_in_flight <= byte_bound);
        if (stall_at >= 0) // a stalled GUI thread costs no more than the bound (generously)
            QVERIFY(c.rss_after_stall - rss_before < 64 * 1024);
    }

};

QTEST_MAIN(TestBackpressure)
#include "test_backpressure.moc"
