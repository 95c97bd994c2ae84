// The location-log analyzer's frame on the hub's form: construction and
// wiring, the pickers and the browse menu, and the window side of a job
// (titles, error box, finish report, wait cursor, button), driven by real
// step workers on their own threads.
#include "analyzers/sieve_jobStart.h"
#include "analyzers/sieve_trackSheet.h"
#include "libs/dodaz/seams.h"
#include "libs/dodaz/ui_tools.h"
#include "tests/support/box_recorder.h"
#include "tests/support/cursor_sentinel.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_cwd.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QToolButton>

#include <functional>
#include <memory>
#include <stdexcept>

using testsupport::LogCapture;
using JobState = Sieve_TrackSheet::JobState;

namespace {

// A space, an en dash and a space: the separator between the app name and the progress text in the
// window title.
const QString kDash = QStringLiteral(" \u2013 ");

// Builds the window title a running job shows. For example, title(33, "1/3 s1") gives "Sieve – 33%
// 1/3 s1".
QString title(int pct, const QString& text) {
    return QStringLiteral("Sieve") + kDash + QString::number(pct) + QStringLiteral("% ") + text;
}

// The analyzer on a freshly loaded form, with a parent standing in for the hub.
struct Rig {
    // Declared first, so it is built before the sheet reads the current folder and destroyed after
    // every other member.
    testsupport::TempCwd cwd;
    // Stands in for the hub as the sheet's QObject parent. The sheet is deleted through it, not
    // through the Rig.
    QObject hub;
    std::unique_ptr<QWidget> form;
    // Owned by hub through QObject parenting, which the construction test checks, so the Rig never
    // deletes it.
    Sieve_TrackSheet* sheet = nullptr;
    QStringList events; // window titles and viewer openings, in order
    // The default member initializer runs before the constructor body replaces open_in_viewer, so
    // this copy holds the handlers as they stood before the Rig changed them.
    dodaz::seams::Handlers saved = dodaz::seams::handlers();

    // Every title change is recorded into events. The viewer seam is faked so that a chart step
    // logs "open <path>" and reports success instead of opening anything.
    Rig() : form(dodaz::ui_tools::load_form(QStringLiteral("ui/sieve.ui"))) {
        sheet = new Sieve_TrackSheet(form.get(), &hub);
        QObject::connect(form.get(), &QWidget::windowTitleChanged, &hub, [this](const QString& t) { events << t; });
        dodaz::seams::handlers().open_in_viewer = [this](const QString& p) {
            events << QStringLiteral("open ") + p;
            return true;
        };
    }
    ~Rig() {
        form.reset(); // waits for any job thread still running
        // This runs after the form is reset, so any job still running sees the fakes until it
        // ends. Putting the old handlers back keeps one test's fakes from reaching the next.
        dodaz::seams::handlers() = saved;
    }

    // Starts a job the way each of the three jobs does.
    void start(QList<Step> steps, QPushButton* button, const QString& message, JobState& state,
               QPointer<StepsWorker>& worker, QPointer<QThread>& thread,
               void (Sieve_TrackSheet::*per_step)(const StepResult&) = &Sieve_TrackSheet::_on_parse_ready) {
        // Building a SieveJobStart disables the button and pushes the wait cursor, as
        // failed_start_undoes_the_screen_once checks. _start_job then takes it over together with
        // the steps.
        SieveJobStart s(button);
        sheet->_start_job(s, std::move(steps), button, per_step, message, state, worker, thread);
    }
    // The Log to CSV job. It uses the default per-step handler _on_parse_ready and the parse job's
    // state, worker and thread fields.
    void start_parse(QList<Step> steps) {
        start(std::move(steps), sheet->btn_logToCSV, QStringLiteral("Log to CSV: Done."), sheet->_parse_job,
              sheet->_parse_worker, sheet->_parse_thread);
    }
};

// The step's callable returns out as its result. With no out given, it returns an empty string.
Step ok_step(const QString& label, const QString& out = {}) {
    return Step([out] { return out; }, label);
}
// The exception text ends up in the "Worker Error" box and the error log, which failed_step
// checks.
Step failing_step(const QString& label, const QString& why) {
    return Step([why]() -> QVariant { throw std::runtime_error(why.toStdString()); }, label);
}
// A step that waits until the test lets it go (at most 10 s, so a failing
// test never leaves a thread blocked).
Step gated_step(const QString& label, std::shared_ptr<QSemaphore> gate) {
    // Returns "x" once the test releases the gate. If no release comes within 10000 ms, tryAcquire
    // gives up and the step returns an empty string.
    return Step([gate] { return gate->tryAcquire(1, 10000) ? QStringLiteral("x") : QString(); }, label);
}

using testsupport::CursorSentinel;

} // namespace

// Lets QTest::addColumn and QFETCH carry step lists and start functions as row data.
Q_DECLARE_METATYPE(QList<Step>)
using StartFn = std::function<void(QWidget*, SieveJobStart&)>;
Q_DECLARE_METATYPE(StartFn)

class TestSieveTrackFrame : public QObject {
    Q_OBJECT

private slots:
    // ---- construction ----

    void construction() {
        // Before any job runs, all three last-folder fields hold the working folder, no worker or
        // thread exists, and the sheet's widget pointers are the same objects a lookup by name
        // finds.
        Rig r;
        QCOMPARE(r.sheet->parent(), &r.hub);
        QCOMPARE(r.sheet->ui, r.form.get());
        const QString cwd = QDir::currentPath();
        QCOMPARE(r.sheet->_last_dir_parse, cwd);
        QCOMPARE(r.sheet->_last_dir_comp, cwd);
        QCOMPARE(r.sheet->_last_dir_chart, cwd);
        QVERIFY(!r.sheet->_parse_thread && !r.sheet->_comp_worker && !r.sheet->_chart_thread);
        QCOMPARE(r.sheet->btn_logToCSV, r.form->findChild<QPushButton*>("btn_logToCSV"));
        QCOMPARE(r.sheet->btn_browse, r.form->findChild<QToolButton*>("btn_browse"));
        QCOMPARE(r.sheet->chk_chartPlotShow, r.form->findChild<QCheckBox*>("chk_chartPlotShow"));
        QCOMPARE(r.sheet->lineE_idxEnd2, r.form->findChild<QLineEdit*>("lineE_idxEnd2"));
    }

    // The seven buttons the sheet connects on construction. One row removes each of them in turn.
    void missing_button_is_named_data() {
        QTest::addColumn<QString>("name");
        for (const char* n : {"btn_browse", "btn_logToCSV", "btn_compCSV", "btn_compPath", "btn_compBaseFile",
                              "btn_chartPlot", "btn_chartPath"})
            QTest::newRow(n) << QString::fromLatin1(n);
    }
    void missing_button_is_named() {
        QFETCH(QString, name);
        // Each row loads a fresh form, because it deletes a widget from it.
        std::unique_ptr<QWidget> form(dodaz::ui_tools::load_form(QStringLiteral("ui/sieve.ui")));
        delete form->findChild<QWidget*>(name);
        QObject hub;
        try {
            // Building the sheet must throw. If the constructor returns, QFAIL ends the row.
            new Sieve_TrackSheet(form.get(), &hub);
            QFAIL("constructed without a button it wires");
        } catch (const std::runtime_error& e) {
            // endsWith lets the message carry any prefix before the widget name.
            QVERIFY2(QString::fromUtf8(e.what()).endsWith(QStringLiteral("widget not found in form: ") + name),
                     e.what());
        }
    }

    // ---- jobs on the window ----

    void titles_of_a_job_data() {
        // The percent shown for step i of n is i*100/n rounded down: 1/3 gives 33 and 2/3 gives
        // 66. Every job ends with "All done" at 100% and then the plain title, even one with no
        // steps.
        QTest::addColumn<QList<Step>>("steps");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("two steps") << QList<Step>{ok_step("parse LOC_1", "a.csv"), ok_step("parse LOC_2", "b.csv")}
                                   << QStringList{title(50, "1/2 parse LOC_1"), title(100, "2/2 parse LOC_2"),
                                                  title(100, "All done"), "Sieve"};
        QTest::newRow("no step") << QList<Step>{} << QStringList{title(100, "All done"), "Sieve"};
        QTest::newRow("three steps") << QList<Step>{ok_step("s1"), ok_step("s2"), ok_step("s3")}
                                     << QStringList{title(33, "1/3 s1"), title(66, "2/3 s2"), title(100, "3/3 s3"),
                                                    title(100, "All done"), "Sieve"};
    }
    void titles_of_a_job() {
        QFETCH(QList<Step>, steps);
        QFETCH(QStringList, expected);
        CursorSentinel cursor;
        LogCapture logs;
        Rig r;
        QSignalSpy finished(r.sheet, &Sieve_TrackSheet::sig_task_finished);
        r.start_parse(steps);
        // These checks run before the event loop turns, so start_parse must set the disabled
        // button, wait cursor, running flag, thread and worker right away.
        QVERIFY(!r.sheet->btn_logToCSV->isEnabled());
        QCOMPARE(CursorSentinel::top(), Qt::WaitCursor);
        QVERIFY(r.sheet->logToCSV_running());
        QVERIFY(r.sheet->_parse_thread && r.sheet->_parse_worker);
        // QTRY_COMPARE spins the event loop until the count matches or its timeout runs out.
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(r.events, expected);
        // The finish signal carries the job's button as a QObject* and the job's finish message.
        QCOMPARE(finished.at(0).at(0).value<QObject*>(), static_cast<QObject*>(r.sheet->btn_logToCSV));
        QCOMPARE(finished.at(0).at(1).toString(), QStringLiteral("Log to CSV: Done."));
        QVERIFY(r.sheet->btn_logToCSV->isEnabled());
        QVERIFY(CursorSentinel::clean());
        QVERIFY(!r.sheet->logToCSV_running());
        QVERIFY(!r.sheet->logToCSV_failed());
        QCOMPARE(logs.texts("sieve_LocCSV", "info").filter("Log to CSV: Done.").size(), 1);
        // Waits 50 ms to catch a second finish signal arriving late. The next check expects none.
        QTest::qWait(50);
        QCOMPARE(finished.count(), 1);
        // The worker and thread fields are QPointers, so they turn null once those objects are
        // deleted. Deletion is deferred, hence the QTRY.
        QTRY_VERIFY(!r.sheet->_parse_thread); // worker and thread are gone after the job
        QVERIFY(!r.sheet->_parse_worker);
    }

    // No progress title is shown for the failing step or any step after it. Only earlier steps
    // show one, followed by the reset to "Sieve".
    void failed_step_data() {
        QTest::addColumn<QList<Step>>("steps");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("first step fails")
            << QList<Step>{failing_step("parse LOC_1", "unreadable LOC_1"), ok_step("parse LOC_2")}
            << QStringList{"Sieve"};
        QTest::newRow("second step fails")
            << QList<Step>{ok_step("parse LOC_1"), failing_step("parse LOC_2", "unreadable LOC_2"), ok_step("parse 3")}
            << QStringList{title(33, "1/3 parse LOC_1"), "Sieve"};
    }
    void failed_step() {
        QFETCH(QList<Step>, steps);
        QFETCH(QStringList, expected);
        CursorSentinel cursor;
        LogCapture logs;
        Rig r;
        testsupport::NestedBoxes boxes(5000);
        QSignalSpy finished(r.sheet, &Sieve_TrackSheet::sig_task_finished);
        // What a later listener (the hub) sees at the finish report.
        int open_at_finish = -1;
        bool failed_at_finish = false;
        // Connected after the spy and with the hub as receiver, so it sees the state as the hub
        // would when the finish report arrives.
        connect(r.sheet, &Sieve_TrackSheet::sig_task_finished, &r.hub, [&] {
            open_at_finish = boxes.open_now;
            failed_at_finish = r.sheet->logToCSV_failed();
        });
        // The fake box stays open until the finish signal has been seen. This is how the test
        // proves the report arrives while the box is still open.
        boxes.close_when = [&](const dodaz::seams::MessageRequest&) { return finished.count() > 0; };
        // Another analyzer's report stands in the title until this job reports.
        const QString snr_title = QStringLiteral("SNR Analyzer") + kDash + QStringLiteral("50% 1/2 Calc: m30_Lab");
        // Another analyzer's title is set before the job, and events is then cleared, so only the
        // job's own titles are recorded. The final "Sieve" shows the job resets the title anyway.
        r.form->setWindowTitle(snr_title);
        r.events.clear();
        r.start_parse(steps);
        QTRY_COMPARE(finished.count(), 1);
        // The box closes only after the finish signal, so this wait comes second.
        QTRY_COMPARE(boxes.open_now, 0);
        // The report ends the job while the box is still open, as with a real modal box.
        QCOMPARE(open_at_finish, 1);
        QVERIFY(failed_at_finish);
        QCOMPARE(r.events, expected);
        QVERIFY(!r.events.contains(title(100, "All done")));
        QCOMPARE(boxes.shown.size(), 1);
        const auto& box = boxes.shown.first();
        QCOMPARE(box.title, QStringLiteral("Worker Error"));
        QCOMPARE(box.icon, QMessageBox::Critical);
        // PlainText makes the box show the exception text as given, with no rich-text markup.
        QCOMPARE(box.format, Qt::PlainText);
        QCOMPARE(box.parent, r.form.get());
        QVERIFY2(box.text.contains(QStringLiteral("unreadable LOC_")), qPrintable(box.text));
        // The report is logged before the box opens, the finish message after it.
        const QStringList lines = logs.texts("sieve_LocCSV");
        // The error log holds exactly one line, identical to the box text.
        QCOMPARE(logs.texts("sieve_LocCSV", "error"), QStringList{box.text});
        QCOMPARE(logs.count("Log to CSV: Done.", "info"), 1);
        QVERIFY(lines.indexOf(box.text) < lines.indexOf("Log to CSV: Done."));
        QVERIFY(r.sheet->btn_logToCSV->isEnabled());
        QVERIFY(CursorSentinel::clean());
        QVERIFY(r.sheet->logToCSV_failed());
        // A later job that succeeds is not counted as failed.
        r.start_parse({ok_step("parse again")});
        QVERIFY(!r.sheet->logToCSV_failed());
        QTRY_COMPARE(finished.count(), 2);
        QVERIFY(!r.sheet->logToCSV_failed());
    }

    // Compare and chart run as two jobs, each held by its own gate. Each job has its own button,
    // and the Log to CSV button is never touched.
    void two_jobs_keep_the_cursor_until_both_ended() {
        CursorSentinel cursor;
        Rig r;
        QSignalSpy finished(r.sheet, &Sieve_TrackSheet::sig_task_finished);
        auto gate_a = std::make_shared<QSemaphore>();
        auto gate_b = std::make_shared<QSemaphore>();
        // Compare steps go through _on_comp_ready, and chart steps through on_chart_ready.
        r.start({gated_step("Angle compare A", gate_a)}, r.sheet->btn_compCSV, "Compare: All done.", r.sheet->_comp_job,
                r.sheet->_comp_worker, r.sheet->_comp_thread, &Sieve_TrackSheet::_on_comp_ready);
        r.start({gated_step("plotChart distanceAngle B", gate_b)}, r.sheet->btn_chartPlot, "Draw Charts Done. steps=1",
                r.sheet->_chart_job, r.sheet->_chart_worker, r.sheet->_chart_thread, &Sieve_TrackSheet::on_chart_ready);
        QVERIFY(!r.sheet->btn_compCSV->isEnabled());
        QVERIFY(!r.sheet->btn_chartPlot->isEnabled());
        QVERIFY(r.sheet->btn_logToCSV->isEnabled());

        gate_a->release();
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).value<QObject*>(), static_cast<QObject*>(r.sheet->btn_compCSV));
        QCOMPARE(finished.at(0).at(1).toString(), QStringLiteral("Compare: All done."));
        QVERIFY(r.sheet->btn_compCSV->isEnabled());
        QVERIFY(!r.sheet->btn_chartPlot->isEnabled());
        // Job A has finished, but B still runs, so the wait cursor stays. The title is back to
        // plain "Sieve" because B's only step has not ended yet.
        QCOMPARE(CursorSentinel::top(), Qt::WaitCursor);
        QCOMPARE(r.form->windowTitle(), QStringLiteral("Sieve"));

        gate_b->release();
        QTRY_COMPARE(finished.count(), 2);
        QCOMPARE(finished.at(1).at(0).value<QObject*>(), static_cast<QObject*>(r.sheet->btn_chartPlot));
        QCOMPARE(finished.at(1).at(1).toString(), QStringLiteral("Draw Charts Done. steps=1"));
        QVERIFY(r.sheet->btn_chartPlot->isEnabled());
        QVERIFY(CursorSentinel::clean());
    }

    // A listener on the hub must see the sheet's own finish work already done: the button enabled,
    // the cursor no longer the wait cursor, and the title reset.
    void the_analyzer_ends_a_job_before_later_listeners() {
        CursorSentinel cursor;
        Rig r;
        QObject* button = nullptr;
        bool enabled = false;
        // BlankCursor and the null button are start values the checks below reject, so a listener
        // that never ran fails the test.
        Qt::CursorShape shape = Qt::BlankCursor;
        QString seen_title;
        connect(r.sheet, &Sieve_TrackSheet::sig_task_finished, &r.hub, [&](QObject* b, const QString&) {
            button = b;
            enabled = r.sheet->btn_logToCSV->isEnabled();
            shape = CursorSentinel::top();
            seen_title = r.form->windowTitle();
        });
        r.start_parse({ok_step("parse x")});
        QTRY_VERIFY(button);
        QCOMPARE(button, static_cast<QObject*>(r.sheet->btn_logToCSV));
        QVERIFY(enabled);
        QCOMPARE(shape, Qt::PointingHandCursor);
        QCOMPARE(seen_title, QStringLiteral("Sieve"));
    }

    // Each row makes the start throw: the step builder throws, a connection has a null receiver,
    // or the owner object lives in another thread.
    void failed_start_undoes_the_screen_once_data() {
        QTest::addColumn<StartFn>("start");
        QTest::newRow("building the steps throws")
            << StartFn([](QWidget*, SieveJobStart&) { throw std::runtime_error("no steps"); });
        QTest::newRow("a signal cannot be wired") << StartFn([](QWidget* ui, SieveJobStart& s) {
            Sieve_TrackSheet* nobody = nullptr;
            s.launch(ui, {ok_step("a")},
                     WorkerConnections().add(&BaseWorker::progress, nobody, &Sieve_TrackSheet::on_task_progress));
        });
        QTest::newRow("the owner lives in another thread") << StartFn([](QWidget*, SieveJobStart& s) {
            // The thread is never started. Only the owner's thread affinity matters to launch.
            QThread other;
            QObject owner;
            owner.moveToThread(&other);
            s.launch(&owner, {ok_step("a")}, {});
        });
    }
    // The SieveJobStart lives inside the try, so its destructor runs during stack unwinding. The
    // checks after the catch show the button and cursor were restored exactly once.
    void failed_start_undoes_the_screen_once() {
        QFETCH(StartFn, start);
        CursorSentinel cursor;
        Rig r;
        QSignalSpy finished(r.sheet, &Sieve_TrackSheet::sig_task_finished);
        bool thrown = false;
        try {
            SieveJobStart s(r.sheet->btn_compCSV);
            QVERIFY(!r.sheet->btn_compCSV->isEnabled());
            QCOMPARE(CursorSentinel::top(), Qt::WaitCursor);
            start(r.form.get(), s);
        } catch (const std::exception&) {
            thrown = true;
        }
        QVERIFY(thrown);
        QVERIFY(r.sheet->btn_compCSV->isEnabled());
        QVERIFY(CursorSentinel::clean());
        // The 50 ms wait shows that no deferred finish signal and no title change follow a failed
        // start.
        QTest::qWait(50);
        QCOMPARE(finished.count(), 0);
        QVERIFY(r.events.isEmpty());
    }

    // ---- chart steps ----

    void chart_step_done_data() {
        // A viewer opens only for a "plotChart" step with the box ticked and a non-empty first
        // output, and only that first output is opened. Debug lines log the label and each
        // non-empty output with its index, as the "empty first output" row shows.
        QTest::addColumn<QString>("label");
        QTest::addColumn<QStringList>("outputs");
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<QStringList>("opened");
        QTest::addColumn<QStringList>("debug");
        const QString png = QStringLiteral("/data/toFoV/room_ap0_fov_raw0XZ.png");
        QTest::newRow("chart, box ticked")
            << "plotChart FoV Raw room" << QStringList{png} << true << QStringList{"open " + png}
            << QStringList{"label: plotChart FoV Raw room", "output0: " + png};
        QTest::newRow("chart, box unticked") << "plotChart FoV Raw room" << QStringList{png} << false << QStringList{}
                                             << QStringList{"label: plotChart FoV Raw room", "output0: " + png};
        QTest::newRow("other step, box ticked") << "parse LOC_1" << QStringList{png} << true << QStringList{}
                                                << QStringList{"label: parse LOC_1", "output0: " + png};
        QTest::newRow("chart without output") << "plotChart appDet x" << QStringList{} << true << QStringList{}
                                              << QStringList{"label: plotChart appDet x"};
        QTest::newRow("two outputs") << "plotChart distanceAngle 30" << QStringList{"a.png", "b.png"} << true
                                     << QStringList{"open a.png"}
                                     << QStringList{"label: plotChart distanceAngle 30", "output0: a.png",
                                                    "output1: b.png"};
        QTest::newRow("empty first output") << "plotChart x" << QStringList{"", "b.png"} << true << QStringList{}
                                            << QStringList{"label: plotChart x", "output1: b.png"};
        QTest::newRow("no label") << "" << QStringList{"a.png"} << true << QStringList{}
                                  << QStringList{"label: ", "output0: a.png"};
    }
    void chart_step_done() {
        QFETCH(QString, label);
        QFETCH(QStringList, outputs);
        QFETCH(bool, ticked);
        QFETCH(QStringList, opened);
        QFETCH(QStringList, debug);
        LogCapture logs;
        Rig r;
        r.sheet->chk_chartPlotShow->setChecked(ticked);
        // StepResult takes the outputs as variants, so the strings are wrapped one by one.
        QVariantList outs;
        for (const QString& o : outputs)
            outs << o;
        // The slot is called directly on the test thread, with no job or worker.
        r.sheet->on_chart_ready(StepResult(label, outs));
        QCOMPARE(r.events, opened);
        QCOMPARE(logs.texts("sieve_LocCSV", "debug"), debug);
    }

    // A chart's "open" entry comes before its step's progress title. The per-step handler runs
    // before the title for that step is set.
    void chart_job_opens_each_chart_as_its_step_ends() {
        CursorSentinel cursor;
        Rig r;
        r.sheet->chk_chartPlotShow->setChecked(true);
        QSignalSpy finished(r.sheet, &Sieve_TrackSheet::sig_task_finished);
        r.start({ok_step("plotChart distanceAngle a", "a.png"), ok_step("plotChart FoV b", "b.png")},
                r.sheet->btn_chartPlot, "Draw Charts Done. steps=2", r.sheet->_chart_job, r.sheet->_chart_worker,
                r.sheet->_chart_thread, &Sieve_TrackSheet::on_chart_ready);
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(r.events, (QStringList{"open a.png", title(50, "1/2 plotChart distanceAngle a"), "open b.png",
                                        title(100, "2/2 plotChart FoV b"), title(100, "All done"), "Sieve"}));
    }

    // ---- pickers ----

    void browse_menu() {
        Rig r;
        QStringList texts;
        QPoint at;
        QObject* menu_parent = nullptr;
        int pick = 0;
        // The fake menu records its entries, position and parent, then returns the action at index
        // pick. A negative pick returns null, as when the menu is closed with no choice.
        dodaz::seams::handlers().menu = [&](QMenu* m, const QPoint& pos) -> QAction* {
            texts.clear();
            for (QAction* a : m->actions())
                texts << a->text();
            at = pos;
            menu_parent = m->parent();
            return pick < 0 ? nullptr : m->actions().at(pick);
        };
        QStringList asked;
        QString answer;
        // The fake file picker records title, start folder, filter, and whether it was parented on
        // the form, then returns answer.
        dodaz::seams::handlers().open_file = [&](QWidget* p, const QString& t, const QString& d, const QString& f) {
            asked = {t, d, f, p == r.form.get() ? "form" : "other"};
            return answer;
        };
        dodaz::seams::handlers().open_folder = [&](QWidget* p, const QString& t, const QString& d) {
            asked = {t, d, p == r.form.get() ? "form" : "other"};
            return answer;
        };
        const QString cwd = QDir::currentPath();
        const QString logs = r.cwd.path() + "/logs";
        const QString other = r.cwd.path() + "/more";
        QDir().mkpath(logs);
        QDir().mkpath(other);
        r.form->show();

        // "Open file…": .log/.txt first, starts in the working folder.
        answer = logs + "/LOC_20251110_142855.log";
        r.sheet->btn_browse->click();
        QCOMPARE(texts, (QStringList{QStringLiteral("Open file\u2026"), QStringLiteral("Open folder\u2026")}));
        // The menu opens at the button's bottom-left corner in global coordinates.
        QCOMPARE(at, r.sheet->btn_browse->mapToGlobal(r.sheet->btn_browse->rect().bottomLeft()));
        QCOMPARE(menu_parent, static_cast<QObject*>(r.form.get()));
        QCOMPARE(asked, (QStringList{"Select Parse File", cwd, "Log/Text (*.log *.txt);;All files (*)", "form"}));
        QCOMPARE(r.sheet->lineE_path->text(), answer);
        // The remembered folder becomes the folder holding the chosen file, not the file itself.
        QCOMPARE(r.sheet->_last_dir_parse, logs);

        // "Open folder…" starts where the file picker left off.
        pick = 1;
        answer = other;
        r.sheet->btn_browse->click();
        QCOMPARE(asked, (QStringList{"Select Parse Folder", logs, "form"}));
        QCOMPARE(r.sheet->lineE_path->text(), other);
        // After a folder is picked, the remembered folder is that folder itself.
        QCOMPARE(r.sheet->_last_dir_parse, other);

        // A cancelled picker changes nothing.
        pick = 0;
        // An empty answer stands for a cancelled picker. The picker still opens in other, but the
        // field and the remembered folder keep their values.
        answer.clear();
        r.sheet->btn_browse->click();
        QCOMPARE(asked.value(1), other);
        QCOMPARE(r.sheet->lineE_path->text(), other);
        QCOMPARE(r.sheet->_last_dir_parse, other);

        // Closing the menu without a choice runs no picker.
        pick = -1;
        asked.clear();
        r.sheet->btn_browse->click();
        QVERIFY(asked.isEmpty());
        QCOMPARE(r.sheet->lineE_path->text(), other);
        // The other pickers keep their own folders.
        QCOMPARE(r.sheet->_last_dir_comp, cwd);
        QCOMPARE(r.sheet->_last_dir_chart, cwd);
    }

    void pickers_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("title");
        // The folder fake below puts an empty string in the filter slot, so both pickers yield
        // four-entry lists that one expected row can be compared against.
        QTest::addColumn<QString>("filter"); // empty: a folder picker
        QTest::addColumn<QString>("edit");
        QTest::newRow("compare folder") << "btn_compPath"
                                        << "Select Compare Folder"
                                        << ""
                                        << "lineE_compPath";
        QTest::newRow("compare base file") << "btn_compBaseFile"
                                           << "Select Compare File"
                                           << "CSV (*.csv);;All files (*)"
                                           << "lineE_compBaseFile";
        QTest::newRow("chart folder") << "btn_chartPath"
                                      << "Select Data Folder"
                                      << ""
                                      << "lineE_chartPath";
    }
    void pickers() {
        QFETCH(QString, button);
        QFETCH(QString, title);
        QFETCH(QString, filter);
        QFETCH(QString, edit);
        Rig r;
        QStringList asked;
        QString answer;
        dodaz::seams::handlers().open_file = [&](QWidget* p, const QString& t, const QString& d, const QString& f) {
            asked = {t, d, f, p == r.form.get() ? "form" : "other"};
            return answer;
        };
        dodaz::seams::handlers().open_folder = [&](QWidget* p, const QString& t, const QString& d) {
            asked = {t, d, "", p == r.form.get() ? "form" : "other"};
            return answer;
        };
        auto* btn = r.form->findChild<QToolButton*>(button);
        auto* line = r.form->findChild<QLineEdit*>(edit);
        const QString cwd = QDir::currentPath();
        const QString dir = r.cwd.path() + "/tables";
        QDir().mkpath(dir);
        // The folder picker answers dir and the file picker answers dir/A.csv. Either way the
        // remembered folder becomes dir.
        answer = filter.isEmpty() ? dir : dir + "/A.csv";
        btn->click();
        QCOMPARE(asked, (QStringList{title, cwd, filter, "form"}));
        QCOMPARE(line->text(), answer);
        // The next press starts where this one left off; a cancel keeps the text.
        answer.clear();
        btn->click();
        QCOMPARE(asked.value(1), dir);
        QCOMPARE(line->text(), filter.isEmpty() ? dir : dir + "/A.csv");
        QCOMPARE(r.sheet->_last_dir_parse, cwd);
        // The btn_comp rows move only _last_dir_comp, and the chart row moves only
        // _last_dir_chart.
        const bool compare = button.startsWith("btn_comp");
        QCOMPARE(r.sheet->_last_dir_comp, compare ? dir : cwd);
        QCOMPARE(r.sheet->_last_dir_chart, compare ? cwd : dir);
    }

    // The compare folder and compare file pickers share _last_dir_comp. After a folder is picked,
    // the file picker starts there. The file picker's empty answer is a cancel.
    void compare_pickers_share_their_folder() {
        Rig r;
        QString started_in;
        const QString dir = r.cwd.path() + "/cmp";
        QDir().mkpath(dir);
        dodaz::seams::handlers().open_folder = [&](QWidget*, const QString&, const QString&) { return dir; };
        dodaz::seams::handlers().open_file = [&](QWidget*, const QString&, const QString& d, const QString&) {
            started_in = d;
            return QString();
        };
        r.sheet->btn_compPath->click();
        r.sheet->btn_compBaseFile->click();
        QCOMPARE(started_in, dir);
    }
};

// Builds the QApplication the form needs and runs the private slots in declaration order.
QTEST_MAIN(TestSieveTrackFrame)
#include "test_sieve_trackframe.moc"
