// The motion view's window: what construction builds and refuses, the LED,
// closing, and binding to the serial worker of the moment.
#include "libs/zazarude/log_utils.h"
#include "libs/zazarude/serialWorker.h"
#include "motion_fixture.h"
#include "tests/support/fake_host.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_cwd.h"
#include "tests/support/time_scale.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QThread>
#include <QtCharts/QChart>
#include <QtCharts/QLegend>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>

#include <cstdio>
#include <unistd.h>

using motiontest::make_lamp;
using zazarude::serialWorker::SerialWorker;

namespace {

// Exposes how many connections the worker's line signal has.
class CountingWorker : public SerialWorker {
public:
    // Given /dev/null as its device path and no parent, so it can be created freely inside a test.
    CountingWorker() : SerialWorker(QStringLiteral("/dev/null"), 115200, nullptr) {}
    // QObject::receivers is protected, so this subclass exposes it to count how many connections
    // line_arrived has.
    int line_receivers() const { return receivers(SIGNAL(line_arrived(QString))); }
};

// Builds a lamp and returns the text of any std::exception it throws, or an empty string if
// construction succeeds. The lamp is destroyed again when the try block ends.
QString construction_error() {
    try {
        StirLamp lamp;
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// Expected LED stylesheet for one colour and corner radius; the tests work out the radius from the
// LED height.
QString led_style(const char* colour, int radius) {
    return QStringLiteral("background-color:%1;border:1px solid #6b7280;border-radius:%2px;")
        .arg(QLatin1String(colour))
        .arg(radius);
}

} // namespace

class TestMotionWindow : public QObject {
    Q_OBJECT
private slots:
    // The temporary working directory lets the logs_DETOUT check look at a folder with no earlier
    // recordings in it.
    void initial_state() {
        testsupport::TempCwd cwd;
        auto lamp = make_lamp();
        QVERIFY(!lamp->ui->windowTitle().isEmpty());
        QVERIFY(lamp->ui->windowFlags() & Qt::Window);
        // The form must not be deleted on close: closing only hides it, and the same form is shown
        // again later.
        QVERIFY(!lamp->ui->testAttribute(Qt::WA_DeleteOnClose));
        // These defaults match the values shown in the settings file's "form defaults" box.
        QCOMPARE(lamp->max_pts(), 100);
        QCOMPARE(lamp->incOn(), 0.2);
        QCOMPARE(lamp->decOn(), 0.1);
        QCOMPARE(lamp->thOn(), 0.6);
        QCOMPARE(lamp->incOff(), 0.1);
        QCOMPARE(lamp->decOff(), 0.05);
        QCOMPARE(lamp->thOff(), 0.3);
        QCOMPARE(lamp->idx(), 0);
        QVERIFY(!lamp->pending_yy());
        QVERIFY(!lamp->chart_paused());
        QCOMPARE(lamp->btn_startStop->text(), QStringLiteral("Stop"));

        // Recording is off, and nothing claims otherwise.
        QVERIFY(!lamp->chk_logEnable->isChecked());
        QVERIFY(!lamp->det_logger->is_enabled());
        // With recording off, no DETOUT_* file is created at start-up.
        QCOMPARE(QDir(QStringLiteral("logs_DETOUT")).entryList({QStringLiteral("DETOUT_*")}, QDir::Files),
                 QStringList());

        // The LED starts in a known off state rather than an empty one.
        QCOMPARE(lamp->last_on(), std::optional<bool>(false));
        QCOMPARE(lamp->lab_ledState->text(), QStringLiteral("OFF"));
        // The corner radius is half the LED's height, which makes the lit area round.
        QCOMPARE(lamp->led->styleSheet(), led_style("#9CA3AF", lamp->led->height() / 2));
        // Off, the glow colour is fully transparent, yet the effect stays attached to the LED.
        QCOMPARE(lamp->glow()->color(), QColor(0, 0, 0, 0));
        QCOMPARE(lamp->led->graphicsEffect(), lamp->glow());
        QCOMPARE(lamp->lab_detDuty->styleSheet(), QStringLiteral("color: black; background: transparent;"));

        // Both sample axes start from 1 to 3 and show whole-number labels.
        for (QValueAxis* x : {lamp->axX, lamp->detDuty_axX}) {
            QCOMPARE(x->min(), 1.0);
            QCOMPARE(x->max(), 3.0);
            QCOMPARE(x->titleText(), QStringLiteral("Sample"));
            QCOMPARE(x->labelFormat(), QStringLiteral("%d"));
        }
        for (QValueAxis* y : {lamp->axY, lamp->detDuty_axY}) {
            QCOMPARE(y->min(), 0.0);
            QCOMPARE(y->max(), 1.2);
            QCOMPARE(y->labelFormat(), QStringLiteral("%.1f"));
            QCOMPARE(y->tickType(), QValueAxis::TicksDynamic);
            QCOMPARE(y->tickInterval(), 0.2);
        }
        QCOMPARE(lamp->axY->titleText(), QStringLiteral("Motion Result"));
        QCOMPARE(lamp->detDuty_axY->titleText(), QStringLiteral("Duty"));

        // The series order is fixed, and each series starts empty and is attached to both axes.
        const QList<QAbstractSeries*> motion = lamp->chart->series();
        QCOMPARE(motion,
                 (QList<QAbstractSeries*>{lamp->series_det, lamp->series_smoothing, lamp->line, lamp->lineLedOn}));
        QStringList names;
        for (QAbstractSeries* s : motion) {
            names << s->name();
            QCOMPARE(s->attachedAxes().size(), 2);
            QCOMPARE(static_cast<QXYSeries*>(s)->count(), 0);
        }
        QCOMPARE(names, (QStringList{"DETOUT", "Smooth", "", "LED ON/OFF"}));
        QCOMPARE(lamp->detDutyChart->series(), QList<QAbstractSeries*>{lamp->series_detDuty});
        QCOMPARE(lamp->series_detDuty->name(), QStringLiteral("DUTY"));
        QCOMPARE(lamp->series_detDuty->count(), 0);
        QVERIFY(lamp->chart->legend()->isVisible());
        QVERIFY(!lamp->detDutyChart->legend()->isVisible());

        // The chart hosts and the duty figures scroll together.
        auto* area = lamp->ui->findChild<QScrollArea*>();
        QVERIFY(area);
        // Each host must sit inside the scroll area's widget, so the charts and the duty panel
        // scroll as one.
        for (const char* host : {"plot_host", "duty_panel", "widget_detDuty"})
            QVERIFY2(area->widget()->isAncestorOf(lamp->ui->findChild<QWidget*>(QLatin1String(host))), host);
        QCOMPARE(lamp->plot_host->height(), 400);
        QCOMPARE(lamp->duty_panel->height(), 60);
    }

    void show_brings_the_form_up() {
        auto lamp = make_lamp();
        lamp->show();
        QVERIFY(lamp->ui->isVisible());
        QVERIFY(lamp->led->isVisible());
        QVERIFY(lamp->lab_ledState->isVisible());
        QVERIFY(lamp->lab_detDuty->isVisible());
        QVERIFY(lamp->lineE_length->isVisible());
    }

    // In the text column "-" renames the widget so that lookup fails; any other text replaces the
    // field's initial text. Construction applies the same 1 to 100000 whole-number rule to the
    // length as the field does.
    void construction_refused_data() {
        QTest::addColumn<QString>("widget");
        QTest::addColumn<QString>("text"); // "-": the widget loses its name
        QTest::addColumn<QString>("error");
        const QString len = QStringLiteral("stirLamp: lineE_length must be a whole number from 1 to 100000, not '%1'");
        QTest::newRow("length word") << "lineE_length"
                                     << "abc" << len.arg("abc");
        QTest::newRow("length negative") << "lineE_length"
                                         << "-5" << len.arg("-5");
        QTest::newRow("length zero") << "lineE_length"
                                     << "0" << len.arg("0");
        QTest::newRow("length beyond the window bound") << "lineE_length"
                                                        << "100001" << len.arg("100001");
        QTest::newRow("length fraction") << "lineE_length"
                                         << "2.5" << len.arg("2.5");
        QTest::newRow("incOn word") << "lineE_incOn"
                                    << "x"
                                    << "stirLamp: lineE_incOn is not a decimal number: 'x'";
        QTest::newRow("thOff empty") << "lineE_thOff"
                                     << ""
                                     << "stirLamp: lineE_thOff is not a decimal number: ''";
        QTest::newRow("no LED") << "frm_led"
                                << "-"
                                << "stirLamp.ui 需要 QFrame(objectName='frm_led')";
        QTest::newRow("no info button") << "btn_info"
                                        << "-"
                                        << "stirLamp: widget not found in form: btn_info";
        QTest::newRow("no log box") << "chk_logEnable"
                                    << "-"
                                    << "stirLamp: widget not found in form: chk_logEnable";
        QTest::newRow("no duty label") << "lab_detDuty"
                                       << "-"
                                       << "stirLamp: widget not found in form: lab_detDuty";
        QTest::newRow("no motion chart host") << "plot_host"
                                              << "-"
                                              << "chart host not found: plot_host";
    }
    // The form variant must be applied before construction_error builds the lamp, so the lamp
    // reads the edited form.
    void construction_refused() {
        QFETCH(QString, widget);
        QFETCH(QString, text);
        QFETCH(QString, error);
        motiontest::FormVariant form;
        QVERIFY(form.loaded());
        if (text == QLatin1String("-"))
            form.rename(widget);
        else
            form.text(widget, text);
        form.apply();
        QCOMPARE(construction_error(), error);
    }

    // HALVIX_UI_DIR is pointed at the variant's folder without applying a form, so no stirLamp.ui
    // exists there. The error must begin "Open UI failed: " and end with that full path in
    // parentheses.
    void unreadable_form_refused() {
        motiontest::FormVariant form;
        qputenv("HALVIX_UI_DIR", form.dir().toLocal8Bit()); // the folder holds no form
        const QString path = QDir(form.dir()).filePath(QStringLiteral("stirLamp.ui"));
        const QString missing = construction_error();
        QVERIFY2(missing.startsWith(QStringLiteral("Open UI failed: ")), qPrintable(missing));
        QVERIFY2(missing.endsWith(QStringLiteral(" (") + path + QLatin1Char(')')), qPrintable(missing));
    }

    // The state label is optional: with it gone, set_led and sampling both still work.
    void missing_led_label_is_accepted() {
        motiontest::FormVariant form;
        QVERIFY(form.loaded());
        form.rename(QStringLiteral("lab_ledState"));
        form.apply();
        auto lamp = make_lamp();
        QVERIFY(!lamp->lab_ledState);
        lamp->set_led(true);
        QCOMPARE(lamp->led->styleSheet(), led_style("#FFD700", lamp->led->height() / 2));
        motiontest::sample(*lamp, 1);
        QCOMPARE(lamp->idx(), 1);
    }

    // Radius is height / 2 in integer arithmetic, with a floor of 1: 25 gives 12, 1 gives 0 and is
    // raised to 1, and 0 gives 1.
    void led_radius_data() {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("radius");
        QTest::newRow("24") << 24 << 12;
        QTest::newRow("25") << 25 << 12;
        QTest::newRow("1") << 1 << 1;
        QTest::newRow("0") << 0 << 1;
    }
    // Lit, the LED is yellow with a glow of the same colour and the label reads "ON"; unlit, it is
    // grey, with a transparent glow and "OFF".
    void led_radius() {
        QFETCH(int, height);
        QFETCH(int, radius);
        auto lamp = make_lamp();
        lamp->led->setFixedHeight(height);
        QCOMPARE(lamp->led->height(), height);
        lamp->set_led(true);
        QCOMPARE(lamp->led->styleSheet(), led_style("#FFD700", radius));
        QCOMPARE(lamp->glow()->color(), QColor("#FFD700"));
        QCOMPARE(lamp->lab_ledState->text(), QStringLiteral("ON"));
        lamp->set_led(false);
        QCOMPARE(lamp->led->styleSheet(), led_style("#9CA3AF", radius));
        QCOMPARE(lamp->glow()->color(), QColor(0, 0, 0, 0));
        QCOMPARE(lamp->lab_ledState->text(), QStringLiteral("OFF"));
    }

    // Setting the state the LED already has rewrites neither the style nor the label, even though
    // the height has changed in between.
    void led_repeat_touches_nothing() {
        auto lamp = make_lamp();
        lamp->led->setFixedHeight(24);
        lamp->set_led(true);
        const QString lit = lamp->led->styleSheet();
        lamp->led->setFixedHeight(40);
        lamp->lab_ledState->setText(QStringLiteral("marker"));
        lamp->set_led(true);
        QCOMPARE(lamp->led->styleSheet(), lit);
        QCOMPARE(lamp->lab_ledState->text(), QStringLiteral("marker"));
        // The new height counts from the next change of state.
        lamp->set_led(false);
        // The new 40-pixel height gives a radius of 40 / 2 = 20.
        QCOMPARE(lamp->led->styleSheet(), led_style("#9CA3AF", 20));
        QCOMPARE(lamp->last_on(), std::optional<bool>(false));
    }

    // Closing is refused, so the form stays alive: it is hidden, one reset signal goes out, and
    // the flush timer keeps running. QTRY_COMPARE spins the event loop until the line has been
    // sampled.
    void closing_hides_and_resets() {
        auto lamp = std::make_unique<StirLamp>();
        testsupport::FakeHost host;
        connect(lamp.get(), &StirLamp::sig_send_reset, &host, &testsupport::FakeHost::on_request_reset);
        QSignalSpy resets(lamp.get(), &StirLamp::sig_send_reset);
        testsupport::LogCapture log;
        lamp->show();
        lamp->on_uart_line(QStringLiteral("[DETOUT] 1"));
        QTRY_COMPARE(lamp->idx(), 1);

        QVERIFY(!lamp->ui->close()); // the close is refused: the form stays alive
        QVERIFY(!lamp->ui->isVisible());
        QCOMPARE(resets.size(), 1);
        QCOMPARE(host.resets, 1);
        QCOMPARE(log.count(QStringLiteral("stirLamp close"), QStringLiteral("debug")), 1);
        QVERIFY(lamp->flush_timer()->isActive());

        // Hidden, it goes on sampling.
        lamp->on_uart_line(QStringLiteral("[DETOUT] 0"));
        QTRY_COMPARE(lamp->idx(), 2);

        lamp->show();
        QVERIFY(lamp->ui->isVisible());
        // Showing the form again keeps both earlier points, including the one taken while hidden.
        QCOMPARE(lamp->series_det->count(), 2);
        QVERIFY(!lamp->ui->close());
        QCOMPARE(resets.size(), 2);
        QCOMPARE(host.resets, 2);
    }

    // A receiver of the reset that fails does not undo the close, and the
    // failure is dropped rather than reported.
    void closing_ignores_a_failing_reset_receiver() {
        // stderr is sent to a temporary file with dup/dup2 so that anything printed about the
        // thrown exception can be caught. It is flushed before and after, so buffered output lands
        // on the right side of the swap.
        auto lamp = make_lamp();
        QObject receiver;
        connect(lamp.get(), &StirLamp::sig_send_reset, &receiver, [] { throw std::runtime_error("reset refused"); });
        lamp->show();
        QTemporaryFile sink;
        QVERIFY(sink.open());
        std::fflush(stderr);
        const int saved = ::dup(2);
        ::dup2(sink.handle(), 2);
        const bool closed = lamp->ui->close();
        std::fflush(stderr);
        ::dup2(saved, 2);
        ::close(saved);
        sink.seek(0);
        const QByteArray written = sink.readAll();
        QVERIFY(!closed);
        QVERIFY(!lamp->ui->isVisible());
        QVERIFY2(!written.contains("reset refused"), written.constData());
    }

    // The host is stored even without a worker; each call, including one with a null host, logs
    // the same warning.
    void set_host_without_worker() {
        auto lamp = make_lamp();
        testsupport::FakeHost host;
        testsupport::LogCapture log;
        lamp->set_host(&host);
        QCOMPARE(lamp->host, &host);
        QCOMPARE(log.texts(QStringLiteral("stirLamp")), QStringList{"stirLamp: host.worker not available yet"});
        QCOMPARE(log.texts({}, QStringLiteral("warning")), QStringList{"stirLamp: host.worker not available yet"});
        log.clear();
        lamp->set_host(nullptr);
        QCOMPARE(log.texts({}, QStringLiteral("warning")), QStringList{"stirLamp: host.worker not available yet"});
    }

    // Calling set_host again with the same worker adds no second connection, though the debug line
    // is logged on every call. A new worker gets its own connection, and the old one's connection
    // is kept.
    void set_host_binds_each_worker_once() {
        auto lamp = make_lamp();
        testsupport::FakeHost host;
        lamp->set_host(&host); // no link yet
        CountingWorker first;
        host.worker_ = &first;
        testsupport::LogCapture log;
        lamp->set_host(&host);
        lamp->set_host(&host); // the core opens the window again
        QCOMPARE(first.line_receivers(), 1);
        QCOMPARE(log.count(QStringLiteral("stirLamp: on_uart_line connected via set_host()"), QStringLiteral("debug")),
                 2);
        QCOMPARE(log.texts({}, QStringLiteral("warning")), QStringList());
        emit first.line_arrived(QStringLiteral("[DETOUT] 1"));
        // pending_yy holds the value parsed from the last line: "[DETOUT] 1" gives 1.
        QCOMPARE(lamp->pending_yy(), std::optional<int>(1));

        // A reconnect brings a new worker; the old binding stays while it lives.
        CountingWorker second;
        host.worker_ = &second;
        lamp->set_host(&host);
        QCOMPARE(second.line_receivers(), 1);
        QCOMPARE(first.line_receivers(), 1);
        emit second.line_arrived(QStringLiteral("[DETOUT] 0"));
        QCOMPARE(lamp->pending_yy(), std::optional<int>(0));
    }

    // The line is emitted inside the worker's thread, so it reaches the lamp through a queued
    // connection, and QTRY_COMPARE waits for the GUI thread to run it. The worker is freed by
    // deleteLater once the thread finishes.
    void lines_from_the_worker_thread_arrive_in_the_gui_thread() {
        auto lamp = make_lamp();
        testsupport::FakeHost host;
        QThread thread;
        auto* worker = new CountingWorker;
        worker->moveToThread(&thread);
        connect(&thread, &QThread::finished, worker, &QObject::deleteLater);
        host.worker_ = worker;
        lamp->set_host(&host);
        thread.start();
        QMetaObject::invokeMethod(worker, [worker] { emit worker->line_arrived(QStringLiteral("[DETOUT] 1")); });
        QTRY_COMPARE(lamp->pending_yy(), std::optional<int>(1));
        thread.quit();
        QVERIFY(thread.wait(testsupport::scaled_ms(5000)));
    }
};

QTEST_MAIN(TestMotionWindow)
#include "test_motion_window.moc"
