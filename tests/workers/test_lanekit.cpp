/*
 * Tests start_worker, which puts a worker on a new QThread parented to an owner, wires a
 * WorkerConnections list and tears both objects down once the job ends. Each test starts a job
 * with a Receiver or shared counters, waits with QTRY_* until the thread's QPointer is null or the
 * receiver has heard "finished", then checks event order, the thread each slot and step ran in,
 * and deletion order. Other cases cover cancelling, arguments refused before anything is made, bad
 * connection pairs, a subclass signal, and the owner or the event loop ending while a job is still
 * running.
 */
#include "workers/laneKit.h"

#include <QApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QSemaphore>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <memory>
#include <stdexcept>

namespace {

// The Receiver calls this on every event to prove that signals from the job thread are delivered
// in the GUI thread.
bool in_gui_thread() {
    return QThread::currentThread() == qApp->thread();
}

// A window's side of a job: records what reaches it and in which thread.
class Receiver : public QObject {
    Q_OBJECT
public:
    // One entry per signal in arrival order: "<percent> <text>", "step <label> <first output>",
    // "error" or "finished".
    QStringList events;
    QString error_text;
    // Starts true and turns false for good once any single note runs outside the GUI thread.
    bool all_in_gui = true;

public slots:
    void on_progress(int p, const QString& t) { note(QString::number(p) + " " + t); }
    // With no outputs, value(0) is an invalid QVariant whose string is empty, so the entry ends in
    // a space, as in "step s3 ".
    void on_step_done(const StepResult& r) { note("step " + r.label + " " + r.outputs.value(0).toString()); }
    void on_error(const QString& t) {
        error_text = t;
        note("error");
    }
    void on_finished() { note("finished"); }

public:
    void note(const QString& e) {
        all_in_gui = all_in_gui && in_gui_thread();
        events << e;
    }
    // The wait condition for tests that outlive the thread and must still see the job's end.
    bool done() const { return events.contains("finished"); }
};

// Pairs each of the four BaseWorker signals with its Receiver slot; add returns the list so the
// calls chain, and tests append more pairs to the result.
WorkerConnections all_four(Receiver* r) {
    return WorkerConnections()
        .add(&BaseWorker::progress, r, &Receiver::on_progress)
        .add(&BaseWorker::step_done, r, &Receiver::on_step_done)
        .add(&BaseWorker::error, r, &Receiver::on_error)
        .add(&BaseWorker::finished, r, &Receiver::on_finished);
}

// Steps that sleep a little, so a job is still running when the test acts.
QList<Step> slow_steps(int n, std::shared_ptr<std::atomic<int>> ran) {
    // The counter is atomic because steps bump it in the job thread while the test reads it in the
    // GUI thread; the shared_ptr keeps it alive for the step lambdas.
    QList<Step> steps;
    for (int i = 1; i <= n; ++i)
        steps << Step(
            [ran] {
                // At least 20 ms per step, so 100 steps take two seconds or more and the test can
                // act mid-job.
                QThread::msleep(20);
                ++*ran;
            },
            "s" + QString::number(i));
    return steps;
}

// A BaseWorker subclass with a signal BaseWorker lacks, for wiring a subclass signal and for the
// pair that names a signal the worker does not have.
class OtherWorker : public BaseWorker {
    Q_OBJECT
signals:
    void extra();
};

} // namespace

class TestLaneKit : public QObject {
    Q_OBJECT
private slots:
    void job_runs_and_cleans_up() {
        QObject owner;
        Receiver rec;
        // A heap list so the [=] lambdas can copy the pointer and append from the job thread; keep
        // frees it when the test ends.
        auto* step_threads = new QList<QThread*>; // written by the job, read after it
        std::unique_ptr<QList<QThread*>> keep(step_threads);
        auto* worker = new StepsWorker({
            Step(
                [=] {
                    step_threads->append(QThread::currentThread());
                    return "a";
                },
                "s1"),
            Step(
                [=] {
                    step_threads->append(QThread::currentThread());
                    // The empty item is dropped from the outputs, so value(0) is "b" and the event
                    // reads "step s2 b".
                    return QStringList{"", "b"};
                },
                "s2"),
            Step([=] { step_threads->append(QThread::currentThread()); }, "s3"),
        });
        QThread* worker_deleted_in = nullptr;
        QThread* thread_deleted_in = nullptr;
        QStringList deletions;
        connect(worker, &QObject::destroyed, [&] {
            worker_deleted_in = QThread::currentThread();
            deletions << "worker";
        });
        bool callable_in_gui = false;
        // A fifth pair with a bare functor and no receiver object; it must still run in the GUI
        // thread, after the receiver's on_finished.
        QThread* thread = start_worker(&owner, worker, all_four(&rec).add(&BaseWorker::finished, [&] {
            callable_in_gui = in_gui_thread();
            rec.note("callable");
        }));
        QVERIFY(thread);
        QCOMPARE(thread->parent(), &owner);
        QVERIFY(owner.children().contains(thread));
        // Kept to compare against later, when the QThread object itself is gone.
        const QThread* job_thread = thread;
        connect(thread, &QObject::destroyed, [&] {
            thread_deleted_in = QThread::currentThread();
            deletions << "thread";
        });
        QPointer<QThread> tp(thread);
        // Polls the event loop until the thread object is destroyed, which is the last step of
        // teardown.
        QTRY_VERIFY(tp.isNull());

        // Percent is index*100/3 truncated: 100/3 = 33, 200/3 = 66, 300/3 = 100; the closing "100
        // All done" comes before "finished".
        QCOMPARE(rec.events, (QStringList{"step s1 a", "33 1/3 s1", "step s2 b", "66 2/3 s2", "step s3 ", "100 3/3 s3",
                                          "100 All done", "finished", "callable"}));
        QVERIFY(rec.all_in_gui);
        QVERIFY(callable_in_gui);
        QCOMPARE(*step_threads, (QList<QThread*>{thread, thread, thread}));
        QVERIFY(!step_threads->contains(qApp->thread()));
        // The worker goes first and in the job thread, then the QThread itself in the GUI thread.
        QCOMPARE(deletions, (QStringList{"worker", "thread"}));
        QCOMPARE(worker_deleted_in, job_thread);
        QCOMPARE(thread_deleted_in, qApp->thread());
        // The destroyed thread has also left the owner's children.
        QVERIFY(owner.children().isEmpty());
    }

    void many_steps_arrive_in_order() {
        QObject owner;
        Receiver rec;
        QList<Step> steps;
        for (int i = 1; i <= 150; ++i)
            steps << Step([i] { return QString::number(i); }, "s" + QString::number(i));
        QPointer<QThread> tp = start_worker(&owner, new StepsWorker(steps), all_four(&rec));
        QTRY_VERIFY(rec.done());
        QCOMPARE(rec.events.size(), 2 * 150 + 2);
        for (int i = 1; i <= 150; ++i) {
            // Even positions hold step_done events and odd positions the progress that follows
            // each step.
            QCOMPARE(rec.events.at(2 * i - 2), QString("step s%1 %1").arg(i));
            QVERIFY2(rec.events.at(2 * i - 1).endsWith(QString(" %1/150 s%1").arg(i)),
                     qPrintable(rec.events.at(2 * i - 1)));
        }
        // 1*100/150 truncates to 0, so the first percent is 0, not 1.
        QCOMPARE(rec.events.at(1), QString("0 1/150 s1"));
        // Events 300 and 301 are the closing pair after the 150 step and progress pairs.
        QCOMPARE(rec.events.mid(300), (QStringList{"100 All done", "finished"}));
        QVERIFY(rec.all_in_gui);
        QTRY_VERIFY(tp.isNull());
    }

    // With an empty connection list the job still runs every step and both objects are still
    // deleted.
    void empty_mapping_still_runs_and_cleans_up() {
        QObject owner;
        auto ran = std::make_shared<std::atomic<int>>(0);
        QPointer<StepsWorker> worker = new StepsWorker(slow_steps(3, ran));
        QPointer<QThread> tp = start_worker(&owner, worker, WorkerConnections());
        QTRY_VERIFY(tp.isNull());
        QVERIFY(worker.isNull());
        QCOMPARE(ran->load(), 3);
    }

    void empty_job() {
        QObject owner;
        Receiver rec;
        QPointer<StepsWorker> worker = new StepsWorker({});
        QPointer<QThread> tp = start_worker(&owner, worker, all_four(&rec));
        QTRY_VERIFY(tp.isNull());
        QVERIFY(worker.isNull());
        // An empty step list still sends the closing progress and finished.
        QCOMPARE(rec.events, (QStringList{"100 All done", "finished"}));
    }

    void failure_reaches_the_caller() {
        QObject owner;
        Receiver rec;
        int third_ran = 0;
        auto* worker = new StepsWorker({Step([] { return "ok"; }, "s1"),
                                        Step([]() -> QVariant { throw std::runtime_error("boom"); }, "s2"),
                                        Step([&] { ++third_ran; }, "s3")});
        QPointer<QThread> tp = start_worker(&owner, worker, all_four(&rec));
        QTRY_VERIFY(tp.isNull());
        // The failing step sends neither step_done nor progress; error comes before finished, and
        // finished is still sent.
        QCOMPARE(rec.events, (QStringList{"step s1 ok", "33 1/3 s1", "error", "finished"}));
        // The error text ends with the step frame, index over total and label, then the exception
        // type and message.
        QVERIFY2(rec.error_text.endsWith("  in step 2/3 's2'\nstd::runtime_error: boom\n"), qPrintable(rec.error_text));
        QCOMPARE(third_ran, 0);
    }

    void cancel_before_start() {
        QObject owner;
        Receiver rec;
        auto ran = std::make_shared<std::atomic<int>>(0);
        auto* worker = new StepsWorker(slow_steps(3, ran));
        worker->cancel();
        QPointer<QThread> tp = start_worker(&owner, worker, all_four(&rec));
        QTRY_VERIFY(tp.isNull());
        // Cancelled before start: no step runs, yet the closing progress and finished are sent as
        // on success.
        QCOMPARE(rec.events, (QStringList{"100 All done", "finished"}));
        QCOMPARE(ran->load(), 0);
    }

    void cancel_while_a_step_runs() {
        QObject owner;
        Receiver rec;
        // entered tells the test that step 2 has begun; go holds step 2 until the test has called
        // cancel.
        QSemaphore entered, go;
        int third_ran = 0;
        auto* worker = new StepsWorker({Step([] {}, "s1"),
                                        Step(
                                            [&] {
                                                entered.release();
                                                go.acquire();
                                            },
                                            "s2"),
                                        Step([&] { ++third_ran; }, "s3")});
        QPointer<QThread> tp = start_worker(&owner, worker, all_four(&rec));
        // Waits up to 10 s for step 2 to start before cancelling.
        QVERIFY(entered.tryAcquire(1, 10000));
        worker->cancel(); // still alive: its thread is held in step 2
        go.release();
        QTRY_VERIFY(tp.isNull());
        // Step 2 still completes and reports, s3 is skipped, and the closing pair follows.
        QCOMPARE(rec.events,
                 (QStringList{"step s1 ", "33 1/3 s1", "step s2 ", "66 2/3 s2", "100 All done", "finished"}));
        QCOMPARE(third_ran, 0);
    }

    void refused_before_anything_is_made_data() {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("message");
        // Row 0 passes a null worker; row 1 passes a worker already parented to another object.
        QTest::newRow("no worker") << 0 << "start_worker: no worker";
        QTest::newRow("worker with a parent")
            << 1 << "start_worker: the worker has a parent and cannot move to its thread";
    }
    void refused_before_anything_is_made() {
        QFETCH(int, which);
        QFETCH(QString, message);
        QObject owner;
        QObject other;
        StepsWorker* worker = which == 0 ? nullptr : new StepsWorker({}, &other);
        try {
            start_worker(&owner, worker, WorkerConnections());
            QFAIL("not refused");
        } catch (const std::invalid_argument& e) {
            QCOMPARE(QString(e.what()), message);
        }
        // Nothing was parented to the owner, so the refusal happened before a thread was made, and
        // the worker stayed in the GUI thread.
        QVERIFY(owner.children().isEmpty());
        if (worker)
            QCOMPARE(worker->thread(), qApp->thread());
    }

    void bad_pair_leaves_the_thread_unstarted_data() {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("message");
        // Connections are counted from 1, so "connection 2" is the second pair added below, the
        // bad one.
        QTest::newRow("no receiver") << 0 << "start_worker: connection 2 has no receiver";
        QTest::newRow("signal of another worker class")
            << 1 << "start_worker: connection 2 names a signal the worker does not have";
    }
    void bad_pair_leaves_the_thread_unstarted() {
        QFETCH(int, which);
        QFETCH(QString, message);
        QObject owner;
        Receiver rec;
        Receiver* nobody = nullptr;
        auto ran = std::make_shared<std::atomic<int>>(0);
        auto* worker = new StepsWorker(slow_steps(1, ran));
        WorkerConnections pairs;
        pairs.add(&BaseWorker::progress, &rec, &Receiver::on_progress);
        if (which == 0)
            pairs.add(&BaseWorker::finished, nobody, &Receiver::on_finished);
        else
            pairs.add(&OtherWorker::extra, &rec, &Receiver::on_finished);
        try {
            start_worker(&owner, worker, pairs);
            QFAIL("not refused");
        } catch (const std::invalid_argument& e) {
            QCOMPARE(QString(e.what()), message);
        }
        // Unlike the refused cases, a thread was made under the owner, but it was never started.
        QCOMPARE(owner.children().size(), 1);
        auto* thread = qobject_cast<QThread*>(owner.children().first());
        QVERIFY(thread);
        QVERIFY(!thread->isRunning());
        // 50 ms is longer than the 20 ms step, so a started job would have bumped the counter by
        // now.
        QTest::qWait(50);
        QCOMPARE(ran->load(), 0);
        QVERIFY(rec.events.isEmpty());
        delete worker; // never started, so it stays the caller's
    }

    void subclass_signal_and_functors_are_wired() {
        QObject owner;
        Receiver rec;
        // A local subclass whose only step emits the extra signal from the job thread.
        struct Job : OtherWorker {
            QList<Step> build_steps() override {
                return {Step([this] { emit extra(); }, "s")};
            }
        };
        // A functor with no context, a functor with the receiver as context, and a member slot,
        // mixed in one list.
        const auto pairs =
            WorkerConnections()
                .add(&OtherWorker::extra, [&] { rec.note("extra"); })
                .add(&BaseWorker::progress, &rec, [&rec](int, const QString& t) { rec.note("functor " + t); })
                .add(&BaseWorker::finished, &rec, &Receiver::on_finished);
        QCOMPARE(pairs.size(), std::size_t(3));
        QPointer<QThread> tp = start_worker(&owner, new Job, pairs);
        QTRY_VERIFY(tp.isNull());
        // The progress functor sees only the text, so its events drop the percent.
        QCOMPARE(rec.events, (QStringList{"extra", "functor 1/1 s", "functor All done", "finished"}));
        QVERIFY(rec.all_in_gui);
    }

    void owner_destroyed_while_running_data() {
        QTest::addColumn<bool>("widget");
        QTest::newRow("plain object") << false;
        QTest::newRow("form widget") << true;
    }
    void owner_destroyed_while_running() {
        QFETCH(bool, widget);
        // Any warning fails the test, such as Qt's warning about destroying a thread that is still
        // running.
        QTest::failOnWarning(QRegularExpression(".*"));
        std::unique_ptr<QObject> owner(widget ? new QWidget : new QObject);
        Receiver rec;
        auto ran = std::make_shared<std::atomic<int>>(0);
        bool callable_ran = false;
        QPointer<StepsWorker> worker = new StepsWorker(slow_steps(100, ran));
        QPointer<QThread> tp =
            start_worker(owner.get(), worker, all_four(&rec).add(&BaseWorker::finished, [&] { callable_ran = true; }));
        // The first event shows the job is under way before the owner goes.
        QTRY_VERIFY(!rec.events.isEmpty());
        owner.reset(); // must stop the job and wait, not destroy a running thread
        // Checked straight after reset with no event-loop turn, so teardown happens inside the
        // owner's destruction.
        QVERIFY(tp.isNull());
        QVERIFY(worker.isNull());
        // The counter below 100 shows the job was stopped early instead of run to the end.
        QVERIFY2(ran->load() < 100, qPrintable(QString::number(ran->load())));
        // The job ended as after a cancel; the receiver, which lives on, hears it.
        QTRY_VERIFY(rec.done());
        QCOMPARE(rec.events.mid(rec.events.size() - 2), (QStringList{"100 All done", "finished"}));
        // Gives any queued finished delivery time to reach the functor before checking that it
        // never ran.
        QTest::qWait(20);
        QVERIFY(!callable_ran); // it went with the owner
    }

    void owner_destroyed_after_the_job_ended_unheard() {
        QTest::failOnWarning(QRegularExpression(".*"));
        auto owner = std::make_unique<QObject>();
        Receiver rec;
        QSemaphore over;
        auto* worker = new StepsWorker({Step([] { return "a"; }, "s1")});
        // over is released in the job thread as soon as finished is emitted there, before the
        // queued copies reach the GUI thread.
        connect(worker, &BaseWorker::finished, [&] { over.release(); }); // direct, in the job's thread
        QPointer<QThread> tp = start_worker(owner.get(), worker, all_four(&rec));
        // The job is over but its queued end, and the thread's quit with it,
        // have not reached this thread yet.
        QVERIFY(over.tryAcquire(1, 10000));
        // The owner goes while the job's queued end is still pending in this thread.
        owner.reset();
        QVERIFY(tp.isNull());
        QTRY_VERIFY(rec.done());
        // The receiver outlives the owner and still hears the whole job in order.
        QCOMPARE(rec.events, (QStringList{"step s1 a", "100 1/1 s1", "100 All done", "finished"}));
    }

    void event_loop_end_while_running() {
        QTest::failOnWarning(QRegularExpression(".*"));
        QObject owner;
        Receiver rec;
        auto ran = std::make_shared<std::atomic<int>>(0);
        QPointer<QThread> tp = start_worker(&owner, new StepsWorker(slow_steps(100, ran)), all_four(&rec));
        // Quits after 60 ms, about three 20 ms steps into the 100-step job.
        QTimer::singleShot(60, qApp, &QCoreApplication::quit);
        qApp->exec();
        // After exec returns, the thread object still exists but has stopped running, with steps
        // left undone.
        QVERIFY(!tp.isNull() && tp->isFinished());
        QVERIFY2(ran->load() < 100, qPrintable(QString::number(ran->load())));
        // Deletion follows only once the test turns the event loop again.
        QTRY_VERIFY(tp.isNull());
    }
};

// QTEST_MAIN makes a QApplication, which the QWidget owner in owner_destroyed_while_running needs.
QTEST_MAIN(TestLaneKit)
#include "test_lanekit.moc"
