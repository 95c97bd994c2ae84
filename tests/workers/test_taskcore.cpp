/*
 * Tests BaseWorker and StepsWorker by calling run() directly in the test thread, so every signal
 * reaches lambdas connected by run_job and is recorded in order before run() returns. Cases cover
 * progress percentages and texts, how a step's return value becomes StepResult outputs, how
 * exceptions from steps, build_steps or receivers become one error text with frames, cancelling
 * before and during a run, and registration of StepResult with the meta-type system.
 */
#include "workers/taskCore.h"

#include <QSet>
#include <QTest>

#include <cmath>
#include <optional>
#include <stdexcept>
#include <vector>

namespace testjobs {
// A job's own exception type in a named namespace, so the error text shows its qualified name
// "testjobs::DeviceError".
struct DeviceError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
} // namespace testjobs

namespace {

// Everything a worker said, in the order it said it.
struct Record {
    QStringList events;
    QList<StepResult> results;
    QString error_text;
};

// The lambdas capture r by reference and w.run() executes synchronously, so r holds the whole job
// by the time it is returned.
Record run_job(BaseWorker& w) {
    Record r;
    QObject::connect(&w, &BaseWorker::step_done, [&](const StepResult& s) {
        r.events << "step " + s.label;
        r.results << s;
    });
    QObject::connect(&w, &BaseWorker::progress,
                     [&](int p, const QString& t) { r.events << QString::number(p) + " " + t; });
    QObject::connect(&w, &BaseWorker::error, [&](const QString& t) {
        r.events << "error";
        r.error_text = t;
    });
    QObject::connect(&w, &BaseWorker::finished, [&] { r.events << "finished"; });
    w.run();
    return r;
}

// With ran null the steps do nothing; otherwise each one bumps the caller's counter.
QList<Step> numbered_steps(int n, int* ran = nullptr) {
    QList<Step> steps;
    for (int i = 1; i <= n; ++i)
        steps << Step(
            [ran] {
                if (ran)
                    ++*ran;
            },
            "s" + QString::number(i));
    return steps;
}

// build_steps throws, so the job fails before any step exists.
class FailingJob : public BaseWorker {
public:
    QList<Step> build_steps() override { throw std::logic_error("no job"); }
};

} // namespace

class TestTaskCore : public QObject {
    Q_OBJECT
private slots:
    void progress_reports_data() {
        QTest::addColumn<int>("n");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("empty job") << 0 << QStringList{"100 All done", "finished"};
        // One step jumps straight to 100, and the closing "100 All done" repeats it.
        QTest::newRow("one step") << 1 << QStringList{"step s1", "100 1/1 s1", "100 All done", "finished"};
        QTest::newRow("three steps") << 3 << QStringList{"step s1", "33 1/3 s1",  "step s2",      "66 2/3 s2",
                                                         "step s3", "100 3/3 s3", "100 All done", "finished"};
    }
    void progress_reports() {
        QFETCH(int, n);
        QFETCH(QStringList, events);
        StepsWorker w(numbered_steps(n));
        QCOMPARE(run_job(w).events, events);
    }

    void percentages_truncate_data() {
        QTest::addColumn<int>("n");
        QTest::addColumn<QList<int>>("percents");
        // k*100/7 truncated: 14, 28, 42, 57, 71, 85, 100, then 100 again for "All done".
        QTest::newRow("seven") << 7 << QList<int>{14, 28, 42, 57, 71, 85, 100, 100};
        // 100/200 = 0, 200/200 = 1, 300/200 = 1, 400/200 = 2.
        QTest::newRow("two hundred, first few") << 200 << QList<int>{0, 1, 1, 2};
        // 100/150 = 0, 200/150 = 1, 300/150 = 2, 400/150 = 2, 500/150 = 3.
        QTest::newRow("150, first few") << 150 << QList<int>{0, 1, 2, 2, 3};
    }
    void percentages_truncate() {
        QFETCH(int, n);
        QFETCH(QList<int>, percents);
        StepsWorker w(numbered_steps(n));
        QList<int> seen;
        QStringList texts;
        connect(&w, &BaseWorker::progress, [&](int p, const QString& t) {
            seen << p;
            texts << t;
        });
        w.run();
        // One progress per step plus the closing "All done".
        QCOMPARE(seen.size(), n + 1);
        QCOMPARE(seen.mid(0, percents.size()), percents);
        QCOMPARE(seen.at(n - 1), 100);
        QCOMPARE(texts.first(), QString("1/%1 s1").arg(n));
        QCOMPARE(texts.at(n - 1), QString("%1/%1 s%1").arg(n));
        QCOMPARE(texts.last(), QString("All done"));
    }

    void return_value_rules_data() {
        QTest::addColumn<QVariant>("out");
        QTest::addColumn<QVariantList>("outputs");
        const QVariantList none;
        // A single text is kept as one output even when empty or null, unlike empty items inside a
        // list.
        QTest::newRow("text") << QVariant("a.csv") << QVariantList{"a.csv"};
        QTest::newRow("empty text") << QVariant(QString("")) << QVariantList{QString("")};
        QTest::newRow("null text") << QVariant(QString()) << QVariantList{QString()};
        QTest::newRow("list drops the empty items")
            << QVariant(QVariantList{"a", "", QVariant(), 0, "b"}) << QVariantList{"a", "b"};
        // Every item here counts as empty and is dropped, leaving no outputs.
        QTest::newRow("every kind of empty item")
            << QVariant(QVariantList{false, 0, 0.0, -0.0, 0u, qint64(0), QString(), QByteArray(), QVariantList{},
                                     QVariantMap{}, QStringList{}, QVariant::fromValue(nullptr),
                                     QVariant::fromValue<QObject*>(nullptr), QVariant::fromValue(QSet<int>{})})
            << none;
        // None of these count as empty: nonzero numbers, true, containers with content, bytes with
        // content and a single space.
        const QVariantList kept{true, 1, -1, 0.5, QVariantList{0}, QVariantMap{{"k", 1}}, QByteArray("x"), " "};
        QTest::newRow("items kept as they are") << QVariant(kept) << kept;
        QTest::newRow("string list") << QVariant(QStringList{"p1", "", "p2"}) << QVariantList{"p1", "p2"};
        // Sequences other than QVariantList are filtered by the same rule, here dropping the
        // zeros.
        QTest::newRow("int list") << QVariant::fromValue(QList<int>{0, 3, 0, 4}) << QVariantList{3, 4};
        QTest::newRow("std vector") << QVariant::fromValue(std::vector<QString>{"x", "", "y"})
                                    << QVariantList{"x", "y"};
        // A StepResult inside a list is kept as an item, not unpacked.
        QTest::newRow("result item kept") << QVariant(QVariantList{QVariant::fromValue(StepResult("r", {}))})
                                          << QVariantList{QVariant::fromValue(StepResult("r", {}))};
        // Values that are neither text nor a list give no outputs at all.
        QTest::newRow("nothing") << QVariant() << none;
        QTest::newRow("number") << QVariant(5) << none;
        QTest::newRow("true") << QVariant(true) << none;
        QTest::newRow("map") << QVariant(QVariantMap{{"a", 1}}) << none;
        QTest::newRow("set") << QVariant::fromValue(QSet<QString>{"a"}) << none;
        QTest::newRow("bytes") << QVariant(QByteArray("abc")) << none;
    }
    void return_value_rules() {
        QFETCH(QVariant, out);
        QFETCH(QVariantList, outputs);
        StepsWorker w({Step([out] { return out; }, "s")});
        const Record r = run_job(w);
        QCOMPARE(r.results.size(), 1);
        QCOMPARE(r.results.first().label, QString("s"));
        QCOMPARE(r.results.first().outputs, outputs);
    }

    // NaN is unequal to zero and is kept as an output.
    void nan_is_not_empty() {
        StepsWorker w({Step([] { return QVariantList{std::nan("")}; }, "s")});
        const Record r = run_job(w);
        QCOMPARE(r.results.first().outputs.size(), 1);
    }

    // Plain C++ return types: void gives nothing, a C string is text, an empty optional gives
    // nothing, an optional holding "" gives one empty text, and an int gives nothing.
    void typed_returns() {
        StepsWorker w({
            Step([] {}, "void"),
            Step([] { return "x"; }, "c string"),
            Step(
                [] {
                    return QStringList{"a", ""};
                },
                "string list"),
            Step([] { return std::optional<QString>(); }, "no text"),
            Step([] { return std::optional<QString>(""); }, "empty text"),
            Step([] { return 7; }, "number"),
        });
        const Record r = run_job(w);
        QCOMPARE(r.results, (QList<StepResult>{
                                StepResult("void", {}),
                                StepResult("c string", {"x"}),
                                StepResult("string list", {"a"}),
                                StepResult("no text", {}),
                                StepResult("empty text", {""}),
                                StepResult("number", {}),
                            }));
    }

    // A returned StepResult is passed on whole, its empty item included, while the progress text
    // still uses the step's own label.
    void own_result_keeps_its_label() {
        StepsWorker w({Step([] { return StepResult("other", {"x", ""}); }, "mine")});
        const Record r = run_job(w);
        QCOMPARE(r.results.first(), StepResult("other", {"x", ""}));
        QCOMPARE(r.events.at(1), QString("100 1/1 mine"));
    }

    void failures_data() {
        QTest::addColumn<int>("which");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QString>("frame");
        QTest::addColumn<QString>("last_line");
        const QStringList after_first{"step s1", "33 1/3 s1", "error", "finished"};
        QTest::newRow("second step throws") << 0 << after_first << "  in step 2/3 's2'\n"
                                            << "std::runtime_error: boom\n";
        QTest::newRow("own error kind") << 1 << after_first << "  in step 2/3 's2'\n"
                                        << "testjobs::DeviceError: no ack\n";
        QTest::newRow("step without callable") << 2 << after_first << "  in step 2/3 's2'\n"
                                               << "std::invalid_argument: the step has no callable\n";
        // A thrown int has no message, so the text ends with an empty line and then the type
        // "int".
        QTest::newRow("not an exception class") << 3 << after_first << "  in step 2/3 's2'\n"
                                                << "\nint\n";
        // The throwing receiver is connected before run_job's, so it runs first and the recording
        // lambda never sees s1's progress.
        QTest::newRow("throwing receiver") << 4 << QStringList{"step s1", "error", "finished"} << "  in step 1/3 's1'\n"
                                           << "std::runtime_error: receiver\n";
    }
    void failures() {
        QFETCH(int, which);
        QFETCH(QStringList, events);
        QFETCH(QString, frame);
        QFETCH(QString, last_line);
        int third_ran = 0;
        // A Step with only a label; row 2 keeps it, so running it fails with "the step has no
        // callable".
        Step second;
        second.label = "s2";
        if (which == 0)
            second = Step([]() -> QVariant { throw std::runtime_error("boom"); }, "s2");
        else if (which == 1)
            second = Step([]() -> QVariant { throw testjobs::DeviceError("no ack"); }, "s2");
        else if (which == 3)
            second = Step([]() -> QVariant { throw 42; }, "s2");
        StepsWorker w({Step([] { return "ok"; }, "s1"), second, Step([&] { ++third_ran; }, "s3")});
        if (which == 4) // a directly connected receiver that fails
            connect(&w, &BaseWorker::progress, [](int, const QString&) { throw std::runtime_error("receiver"); });
        const Record r = run_job(w);
        QCOMPARE(r.events, events);
        QCOMPARE(third_ran, 0);
        // Every error text starts with the same heading and the run frame, before the step or
        // build_steps frame.
        QVERIFY2(r.error_text.startsWith("Traceback (most recent call last):\n  in StepsWorker::run\n"),
                 qPrintable(r.error_text));
        QVERIFY2(r.error_text.contains(frame), qPrintable(r.error_text));
        QVERIFY2(r.error_text.endsWith(last_line), qPrintable(r.error_text));
    }

    void failing_build_steps() {
        FailingJob w;
        const Record r = run_job(w);
        QCOMPARE(r.events, (QStringList{"error", "finished"}));
        // A failure in build_steps gets its own frame and still ends with finished.
        QVERIFY2(r.error_text.endsWith("  in build_steps\nstd::logic_error: no job\n"), qPrintable(r.error_text));
    }

    void receiver_failing_on_finished_stays_inside() {
        StepsWorker w(numbered_steps(1));
        int finished = 0;
        // The finished receiver throws after the job is over; run() must swallow it, and finished
        // is sent only once.
        connect(&w, &BaseWorker::finished, [&] {
            ++finished;
            throw std::runtime_error("late");
        });
        w.run(); // must return normally
        QCOMPARE(finished, 1);
    }

    void cancel_before_run() {
        int ran = 0;
        StepsWorker w(numbered_steps(3, &ran));
        // A fresh worker is not cancelled.
        QVERIFY(!w.cancelled());
        w.cancel();
        QCOMPARE(run_job(w).events, (QStringList{"100 All done", "finished"}));
        QCOMPARE(ran, 0);
    }

    void cancel_during_step() {
        int third_ran = 0;
        // self is set after w is built, because the step needs w's address to cancel its own job.
        StepsWorker* self = nullptr;
        StepsWorker w({Step([] {}, "s1"), Step([&] { self->cancel(); }, "s2"), Step([&] { ++third_ran; }, "s3")});
        self = &w;
        QCOMPARE(run_job(w).events,
                 (QStringList{"step s1", "33 1/3 s1", "step s2", "66 2/3 s2", "100 All done", "finished"}));
        QCOMPARE(third_ran, 0);
        QVERIFY(w.cancelled());
    }

    void base_worker_has_an_empty_job() {
        // A plain BaseWorker has no steps and ends like an empty StepsWorker.
        BaseWorker w;
        QCOMPARE(run_job(w).events, (QStringList{"100 All done", "finished"}));
    }

    void result_is_a_registered_type() {
        // StepResult must be registered under its plain name and round-trip through a QVariant.
        const QMetaType t = QMetaType::fromName("StepResult");
        QVERIFY(t.isValid());
        QCOMPARE(t, QMetaType::fromType<StepResult>());
        const QVariant v = QVariant::fromValue(StepResult("l", {"o"}));
        QCOMPARE(v.value<StepResult>(), StepResult("l", {"o"}));
    }
};

// Only QCoreApplication is made; these tests need no widgets.
QTEST_GUILESS_MAIN(TestTaskCore)
#include "test_taskcore.moc"
