// The command dialogs' shared frame without a main window: forms, close
// handling, the integer reader, and what one configured press emits, when,
// and what a failed press logs.
#include "dialog_rig.h"
#include "libs/zazarude/app_logging.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_cwd.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <limits>

using dialogtest::form_with_buttons;
using dialogtest::FormDir;
using dialogtest::make_dialog;
using testsupport::LogCapture;
using testsupport::TempCwd;

namespace {

QString construction_error(const QString& cls) {
    try {
        make_dialog(cls);
        return QStringLiteral("<constructed>");
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
}

void settle(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Presses the dialog's configured button (the first one the table names).
void press(DialogFrame* d, const QString& button) {
    auto* b = d->ui->findChild<QPushButton*>(button);
    QVERIFY2(b, qPrintable(button));
    b->click();
}

} // namespace

class TestDialogFrame : public QObject {
    Q_OBJECT

private slots:
    // ---- forms ----

    void forms_data() {
        QTest::addColumn<QString>("cls");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("logger");
        QTest::newRow("ListenPass") << "ListenPass"
                                    << "RX only"
                                    << "listenPass"
                                    << "listenPass";
        QTest::newRow("ToneBurst") << "ToneBurst"
                                   << "CW mode"
                                   << "toneBurst"
                                   << "toneBurst";
    }
    void forms() {
        QFETCH(QString, cls);
        QFETCH(QString, title);
        QFETCH(QString, word);
        QFETCH(QString, logger);
        LogCapture logs;
        auto d = make_dialog(cls);
        QWidget* ui = d->ui;
        QVERIFY(ui);
        QCOMPARE(ui->windowTitle(), title);
        // A title and a close button, nothing else (Qt adds the system menu
        // that carries the close button).
        QCOMPARE(ui->windowFlags() & ~Qt::WindowSystemMenuHint,
                 Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
        QVERIFY(!ui->testAttribute(Qt::WA_DeleteOnClose));

        QSignalSpy resets(d.get(), &DialogFrame::sig_send_reset);
        QSignalSpy cmds(d.get(), &DialogFrame::sig_send_cmd);
        d->show();
        QVERIFY(ui->isVisible());
        QVERIFY2(ui->width() <= 1366 && ui->height() <= 768,
                 qPrintable(QStringLiteral("%1x%2").arg(ui->width()).arg(ui->height())));
        QVERIFY(ui->minimumSizeHint().width() <= 1366 && ui->minimumSizeHint().height() <= 768);

        // Closing hides: the same form, alive, shown again by the next show.
        QVERIFY(!ui->close());
        QVERIFY(!ui->isVisible());
        QCOMPARE(logs.count(word + QStringLiteral(" close"), QStringLiteral("debug")), 1);
        QCOMPARE(logs.texts(logger), QStringList{word + QStringLiteral(" close")});
        d->show();
        QVERIFY(ui->isVisible());
        QCOMPARE(d->ui, ui);
        settle(20);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(cmds.count(), 0);

        // Other events and other objects are not the filter's business.
        QEvent close(QEvent::Close);
        QVERIFY(!d->eventFilter(d.get(), &close));
        QEvent show(QEvent::Show);
        QVERIFY(!d->eventFilter(ui, &show));
    }

    void form_errors_data() {
        QTest::addColumn<QString>("cls");
        QTest::addColumn<QByteArray>("form"); // empty: no file at all
        QTest::addColumn<QString>("error");   // %1: the resolved path
        QTest::newRow("ListenPass, no file") << "ListenPass" << QByteArray() << "Open UI failed: %2 (%1)";
        QTest::newRow("ListenPass, not a form") << "ListenPass" << QByteArray("<<<") << "Load %1 failed";
        QTest::newRow("ToneBurst, not a form") << "ToneBurst" << QByteArray("garbage") << "Load %1 failed";
        QTest::newRow("ListenPass without btn_start") << "ListenPass" << form_with_buttons("QWidget", {"btn_go"})
                                                      << "listenPass: widget not found in form: btn_start";
        QTest::newRow("ToneBurst without btn_start") << "ToneBurst" << form_with_buttons("QWidget", {"btn_stop"})
                                                     << "toneBurst: widget not found in form: btn_start";
    }
    void form_errors() {
        QFETCH(QString, cls);
        QFETCH(QByteArray, form);
        QFETCH(QString, error);
        FormDir dir;
        QString word = cls;
        word[0] = word[0].toLower();
        const QString path = dir.path(word + QStringLiteral(".ui"));
        if (!form.isEmpty())
            dir.write(word + QStringLiteral(".ui"), form);
        const QString got = construction_error(cls);
        if (error.contains(QLatin1String("%2"))) {
            // Qt's reason sits between the fixed parts.
            QVERIFY2(got.startsWith(QStringLiteral("Open UI failed: ")), qPrintable(got));
            QVERIFY2(got.endsWith(QStringLiteral(" (") + path + QLatin1Char(')')), qPrintable(got));
        } else {
            QCOMPARE(got, error.contains(QLatin1String("%1")) ? error.arg(path) : error);
        }
    }

    // The CW dialog's fields and power box are optional: a form with only
    // its button sends the defaults.
    void tone_burst_without_fields() {
        FormDir dir;
        dir.write(QStringLiteral("toneBurst.ui"), form_with_buttons("QWidget", {"btn_start"}));
        ToneBurst d;
        QCOMPARE(d.combo_txPower, nullptr);
        QCOMPARE(d.lineE_freq, nullptr);
        QCOMPARE(d.field_value(), QStringLiteral("60500 0 5"));
    }

    // ---- the integer reader ----

    void to_int_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("def");
        QTest::addColumn<qint64>("want");
        QTest::newRow("blanks around") << " 42 " << qint64(0) << qint64(42);
        QTest::newRow("tab and newline") << "\t42\n" << qint64(0) << qint64(42);
        QTest::newRow("minus") << "-7" << qint64(0) << qint64(-7);
        QTest::newRow("plus") << "+5" << qint64(0) << qint64(5);
        QTest::newRow("leading zeros") << "007" << qint64(0) << qint64(7);
        QTest::newRow("zero") << "0" << qint64(9) << qint64(0);
        QTest::newRow("empty") << "" << qint64(0) << qint64(0);
        QTest::newRow("empty, default") << "" << qint64(60500) << qint64(60500);
        QTest::newRow("blanks only") << "   " << qint64(3) << qint64(3);
        QTest::newRow("fraction") << "4.5" << qint64(0) << qint64(0);
        QTest::newRow("fraction, default") << "60.5" << qint64(60500) << qint64(60500);
        QTest::newRow("inner blank") << "1 2" << qint64(0) << qint64(0);
        QTest::newRow("letters") << "abc" << qint64(5) << qint64(5);
        QTest::newRow("sign only") << "-" << qint64(5) << qint64(5);
        QTest::newRow("two signs") << "+-3" << qint64(5) << qint64(5);
        QTest::newRow("sign then blank") << "- 3" << qint64(5) << qint64(5);
        QTest::newRow("hex") << "0x10" << qint64(5) << qint64(5);
        QTest::newRow("exponent") << "1e3" << qint64(5) << qint64(5);
        QTest::newRow("largest") << "9223372036854775807" << qint64(0) << std::numeric_limits<qint64>::max();
        QTest::newRow("smallest") << "-9223372036854775808" << qint64(0) << std::numeric_limits<qint64>::min();
        QTest::newRow("beyond 64 bits") << "9223372036854775808" << qint64(11) << qint64(11);
        QTest::newRow("far beyond") << "-99999999999999999999999" << qint64(11) << qint64(11);
        QTest::newRow("full-width digits") << QStringLiteral("\uFF14\uFF12") << qint64(1) << qint64(1);
    }
    void to_int() {
        QFETCH(QString, text);
        QFETCH(qint64, def);
        QFETCH(qint64, want);
        QCOMPARE(DialogFrame::_to_int(text, def), want);
    }

    // ---- one press ----

    // The command comes 500 ms after the press, never before, with the
    // entry's texts (ListenPass) or the fields' value (ToneBurst).
    void press_emits_data() {
        QTest::addColumn<QString>("cls");
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QString>("cmd");
        QTest::addColumn<QString>("value");
        QTest::newRow("ListenPass, object")
            << "ListenPass" << QByteArray(R"({"listenPass": {"cmd": "rxonly\r", "value": "a  b "}})") << "rxonly\r"
            << "a  b ";
        QTest::newRow("ListenPass, pair") << "ListenPass" << QByteArray(R"({"listenPass": ["rx ", 3]})") << "rx "
                                          << "3";
        QTest::newRow("ListenPass, text") << "ListenPass" << QByteArray(R"({"listenPass": "rx"})") << "rx"
                                          << "";
        QTest::newRow("ToneBurst ignores the entry's value")
            << "ToneBurst" << QByteArray(R"({"toneBurst": {"cmd": "cw ", "value": "1 2 3"}})") << "cw "
            << "60500 0 5";
    }
    void press_emits() {
        QFETCH(QString, cls);
        QFETCH(QByteArray, config);
        QFETCH(QString, cmd);
        QFETCH(QString, value);
        TempCwd cwd;
        cwd.write(QStringLiteral("config_halvix.json"), config);
        auto d = make_dialog(cls);
        QSignalSpy resets(d.get(), &DialogFrame::sig_send_reset);
        QSignalSpy cmds(d.get(), &DialogFrame::sig_send_cmd);
        QElapsedTimer t;
        t.start();
        press(d.get(), QStringLiteral("btn_start"));
        QCOMPARE(resets.count(), 1);
        QCOMPARE(cmds.count(), 0);
        settle(400);
        QCOMPARE(cmds.count(), 0);
        QVERIFY(cmds.wait(2000));
        QVERIFY2(t.elapsed() >= 495, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(cmds.count(), 1);
        QCOMPARE(cmds[0][0].toString(), cmd);
        QCOMPARE(cmds[0][1].toString(), value);
        QCOMPARE(resets.count(), 1);
    }

    // The file is read at every press: an edit shows at the next one.
    void file_read_at_every_press() {
        TempCwd cwd;
        cwd.write(QStringLiteral("config_halvix.json"), R"({"listenPass": "one"})");
        ListenPass d;
        QSignalSpy cmds(&d, &DialogFrame::sig_send_cmd);
        d.btn_start->click();
        cwd.write(QStringLiteral("config_halvix.json"), R"({"listenPass": "two"})");
        d.btn_start->click();
        QVERIFY(QTest::qWaitFor([&] { return cmds.count() == 2; }, 3000));
        QCOMPARE(cmds[0][0].toString(), QStringLiteral("one"));
        QCOMPARE(cmds[1][0].toString(), QStringLiteral("two"));
    }

    // A failed press emits nothing, now or later, and writes exactly one
    // error line; the dialog stays usable. All failures of one dialog are
    // pressed in a row and share one wait for a late command.
    void press_failures_data() {
        QTest::addColumn<QString>("cls");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("head"); // the error line before the error's text
        QTest::newRow("ListenPass") << "ListenPass"
                                    << "btn_start"
                                    << "listenPass"
                                    << "Failed to execute listenPass: ";
        QTest::newRow("ToneBurst") << "ToneBurst"
                                   << "btn_start"
                                   << "toneBurst"
                                   << "Failed to execute toneBurst: ";
    }
    void press_failures() {
        QFETCH(QString, cls);
        QFETCH(QString, button);
        QFETCH(QString, key);
        QFETCH(QString, head);
        const QByteArray k = key.toUtf8();
        const QString missing = QStringLiteral("\"Configuration key '") + key + "' not found in config_halvix.json\"";
        const QString not_object = QStringLiteral("Failed to load config file, or invalid JSON format.");
        struct Case {
            const char* name;
            QByteArray config; // empty: no file
            QString error;     // the whole text, or its start when it ends in "..."
        };
        const QList<Case> cases{
            {"no file", {}, QStringLiteral("cannot open ./config_halvix.json...")},
            {"broken JSON", "{\"" + k + "\": ", QStringLiteral("invalid JSON in ./config_halvix.json...")},
            {"array", "[\"" + k + "\"]", not_object},
            {"number", "5", not_object},
            {"key missing", R"({"other": "x"})", missing},
            {"key in another case", "{\"" + k.toUpper() + "\": \"x\"}", missing},
            {"three texts", "{\"" + k + "\": [\"a\", \"b\", \"c\"]}",
             QStringLiteral("too many values to unpack (expected 2)")},
            {"one text", "{\"" + k + "\": [\"a\"]}", QStringLiteral("not enough values to unpack (expected 2, got 1)")},
            {"no texts", "{\"" + k + "\": []}", QStringLiteral("not enough values to unpack (expected 2, got 0)")},
            {"entry of no command kind", "{\"" + k + "\": true}",
             QStringLiteral("command entry of kind bool is not a command")},
        };
        TempCwd cwd;
        LogCapture logs;
        auto d = make_dialog(cls);
        QSignalSpy resets(d.get(), &DialogFrame::sig_send_reset);
        QSignalSpy cmds(d.get(), &DialogFrame::sig_send_cmd);
        for (const Case& c : cases) {
            QFile::remove(QStringLiteral("config_halvix.json"));
            if (!c.config.isEmpty())
                cwd.write(QStringLiteral("config_halvix.json"), c.config);
            logs.clear();
            press(d.get(), button);
            const QStringList errors = logs.texts({}, QStringLiteral("error"));
            QVERIFY2(errors.size() == 1, c.name);
            const QString want = head + c.error;
            if (want.endsWith(QLatin1String("...")))
                QVERIFY2(errors[0].startsWith(want.chopped(3)), qPrintable(errors[0]));
            else
                QCOMPARE(errors[0], want);
            for (const QString& t : logs.texts())
                QVERIFY2(!t.startsWith(QLatin1String("Action: ")), qPrintable(t));
            QVERIFY2(resets.isEmpty(), c.name);
        }
        settle(600);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(cmds.count(), 0);

        // Mended, the next press goes through.
        cwd.write(QStringLiteral("config_halvix.json"), "{\"" + k + "\": \"ok\"}");
        press(d.get(), button);
        QCOMPARE(resets.count(), 1);
        QVERIFY(cmds.wait(2000));
        QCOMPARE(cmds[0][0].toString(), QStringLiteral("ok"));
    }

    // The "Action:" line against the reset: ListenPass resets first, ToneBurst
    // writes first.
    void action_line_order_data() {
        QTest::addColumn<QString>("cls");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("reset_first");
        QTest::newRow("ListenPass") << "ListenPass"
                                    << "Action: listenPass | cmd=rxonly\r value=v" << true;
        QTest::newRow("ToneBurst") << "ToneBurst"
                                   << "Action: toneBurst | cmd=cw  value=61000 -10 10" << false;
    }
    void action_line_order() {
        QFETCH(QString, cls);
        QFETCH(QString, line);
        QFETCH(bool, reset_first);
        TempCwd cwd;
        cwd.write(QStringLiteral("config_halvix.json"),
                  R"({"listenPass": {"cmd": "rxonly\r", "value": "v"}, "toneBurst": {"cmd": "cw ", "value": ""}})");
        LogCapture logs;
        auto d = make_dialog(cls);
        if (auto* t = dynamic_cast<ToneBurst*>(d.get())) {
            t->lineE_freq->setText(QStringLiteral("61000"));
            t->combo_txPower->setCurrentIndex(1);
            t->lineE_sec->setText(QStringLiteral("10"));
        }
        connect(d.get(), &DialogFrame::sig_send_reset, this,
                [] { zazarude::app_logging::lazy_logger("probe").debug(QStringLiteral("reset")); });
        press(d.get(), QStringLiteral("btn_start"));
        const QStringList got = logs.texts();
        const qsizetype a = got.indexOf(line), r = got.indexOf(QStringLiteral("reset"));
        QVERIFY2(a >= 0 && r >= 0, qPrintable(got.join(QLatin1Char('|'))));
        QCOMPARE(r < a, reset_first);
        QCOMPARE(got.count(line), 1);
    }

    // Hiding the window right after a press cancels nothing.
    void close_after_press_still_sends() {
        TempCwd cwd;
        cwd.write(QStringLiteral("config_halvix.json"), R"({"listenPass": "rx"})");
        ListenPass d;
        d.show();
        QSignalSpy cmds(&d, &DialogFrame::sig_send_cmd);
        d.btn_start->click();
        settle(100);
        d.ui->close();
        QVERIFY(!d.ui->isVisible());
        QVERIFY(cmds.wait(2000));
        QCOMPARE(cmds.count(), 1);
    }
};

QTEST_MAIN(TestDialogFrame)
#include "test_dialog_frame.moc"
