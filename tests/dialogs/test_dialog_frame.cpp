// The command dialogs' shared frame without a main window: forms, close
// handling, the integer reader, and what one configured press emits, when,
// and what a failed press logs.
#include "dialog_rig.h"
#include "libs/dodaz/seams.h"
#include "libs/zazarude/app_logging.h"
#include "tests/support/box_recorder.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_cwd.h"
#include "tests/support/time_scale.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <limits>

using dialogtest::form_with_buttons;
using dialogtest::FormDir;
using dialogtest::make_dialog;
using testsupport::Boxes;
using testsupport::LogCapture;
using testsupport::TempCwd;

namespace {

// Builds the dialog only to see whether construction throws, and returns the exception's text, or
// "<constructed>" when it does not. The dialog returned by make_dialog is not kept, so a
// successful one is destroyed at once. form_errors compares this text with the expected error.
QString construction_error(const QString& cls) {
    try {
        make_dialog(cls);
        return QStringLiteral("<constructed>");
    } catch (const std::exception& e) {
        // Every std::exception lands here, including std::invalid_argument from make_dialog for an
        // unknown class name; its message is read as UTF-8.
        return QString::fromUtf8(e.what());
    }
}

// Whether each push button of the form is enabled, in form order.
QList<bool> enabled_states(const DialogFrame* d) {
    // press_failures takes this list before the first failed press and compares it after each one,
    // so a press that leaves a button disabled fails the test.
    QList<bool> out;
    for (const QPushButton* b : d->ui->findChildren<QPushButton*>())
        out << b->isEnabled();
    return out;
}

// Runs the event loop for at least ms milliseconds, in slices of at most 5 ms, so timers and
// queued signals can fire inside the wait. It never returns early, even when nothing is pending.
void settle(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Presses the dialog's configured button (the first one the table names).
void press(DialogFrame* d, const QString& button) {
    // findChild searches the whole tree under ui by object name. When the button is missing,
    // QVERIFY2 returns from this helper only; the calling test carries on, so later checks in that
    // test may add more failures.
    auto* b = d->ui->findChild<QPushButton*>(button);
    QVERIFY2(b, qPrintable(button));
    // click() emits the button's clicked signal before it returns, so the press handler has run by
    // the time press returns. That is why tests can count the reset right after the press.
    b->click();
}

} // namespace

// Qt Test runs these private slots in declaration order, and each *_data slot feeds its rows to
// the slot of the same name without the suffix. Every test makes its own dialog. FormDir's
// destructor restores HALVIX_UI_DIR when a test ends.
class TestDialogFrame : public QObject {
    Q_OBJECT

private slots:
    // ---- forms ----

    void forms_data() {
        // cls picks the class through make_dialog. title is the expected window title. word starts
        // the close line in the log, and logger is the name of the logger that line must come
        // from.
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
        QTest::newRow("KnobBoard") << "KnobBoard"
                                   << "Parameters"
                                   << "knobBoard"
                                   << "knobBoard";
        QTest::newRow("ChatterDial") << "ChatterDial"
                                     << "Log level"
                                     << "chatterDial"
                                     << "chatterDial";
        // This is the only row where the logger name ("bringUp") differs from the word in the log
        // line ("powerWalker").
        QTest::newRow("PowerWalker") << "PowerWalker"
                                     << "Bring-up"
                                     << "powerWalker"
                                     << "bringUp";
    }
    void forms() {
        QFETCH(QString, cls);
        QFETCH(QString, title);
        QFETCH(QString, word);
        QFETCH(QString, logger);
        // Both log checks below are exact. The close line must appear exactly once at debug level,
        // and it must be the only line under this dialog's logger.
        LogCapture logs;
        auto d = make_dialog(cls);
        QWidget* ui = d->ui;
        QVERIFY(ui);
        QCOMPARE(ui->windowTitle(), title);
        // A title and a close button, nothing else (Qt adds the system menu
        // that carries the close button).
        QCOMPARE(ui->windowFlags() & ~Qt::WindowSystemMenuHint,
                 Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
        // The form must survive being closed, because the same widget is shown again below and
        // compared with d->ui.
        QVERIFY(!ui->testAttribute(Qt::WA_DeleteOnClose));

        // The spies are attached before show, so showing, closing and showing again are checked
        // (after settle) to emit neither a reset nor a command.
        QSignalSpy resets(d.get(), &DialogFrame::sig_send_reset);
        QSignalSpy cmds(d.get(), &DialogFrame::sig_send_cmd);
        d->show();
        QVERIFY(ui->isVisible());
        // The form must fit a 1366x768 screen, both at its shown size and at its minimum size
        // hint.
        QVERIFY2(ui->width() <= 1366 && ui->height() <= 768,
                 qPrintable(QStringLiteral("%1x%2").arg(ui->width()).arg(ui->height())));
        QVERIFY(ui->minimumSizeHint().width() <= 1366 && ui->minimumSizeHint().height() <= 768);

        // Closing hides: the same form, alive, shown again by the next show.
        QVERIFY(!ui->close());
        // close() returned false, so the close event was refused. The widget is nevertheless no
        // longer visible, which means it was hidden instead of being closed.
        QVERIFY(!ui->isVisible());
        // Exactly one debug line reading "<word> close", for example "listenPass close" in the
        // ListenPass row.
        QCOMPARE(logs.count(word + QStringLiteral(" close"), QStringLiteral("debug")), 1);
        QCOMPARE(logs.texts(logger), QStringList{word + QStringLiteral(" close")});
        d->show();
        QVERIFY(ui->isVisible());
        QCOMPARE(d->ui, ui);
        // Gives any timer started by show or close 20 ms to fire before the signal counts are
        // checked.
        settle(20);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(cmds.count(), 0);

        // Other events and other objects are not the filter's business.
        QEvent close(QEvent::Close);
        // The filter is called directly. A false return means Qt would deliver the event normally.
        // A Close on the DialogFrame itself, rather than on ui, must pass through, so the filter
        // keys on the watched object and not only on the event type.
        QVERIFY(!d->eventFilter(d.get(), &close));
        QEvent show(QEvent::Show);
        QVERIFY(!d->eventFilter(ui, &show));
    }

    void form_errors_data() {
        QTest::addColumn<QString>("cls");
        QTest::addColumn<QByteArray>("form"); // empty: no file at all
        QTest::addColumn<QString>("error");   // %1: the resolved path
        // Rows whose error holds %2 are matched by their fixed start and end in form_errors. All
        // other rows are matched exactly, after %1 is replaced by the resolved path where it
        // appears.
        QTest::newRow("ListenPass, no file") << "ListenPass" << QByteArray() << "Open UI failed: %2 (%1)";
        QTest::newRow("ListenPass, not a form") << "ListenPass" << QByteArray("<<<") << "Load %1 failed";
        QTest::newRow("ToneBurst, not a form") << "ToneBurst" << QByteArray("garbage") << "Load %1 failed";
        // form_with_buttons gives a form that loads, with a QWidget root holding only the named
        // push buttons. The error therefore comes from the one required name the form leaves out.
        QTest::newRow("ListenPass without btn_start") << "ListenPass" << form_with_buttons("QWidget", {"btn_go"})
                                                      << "listenPass: widget not found in form: btn_start";
        QTest::newRow("ToneBurst without btn_start") << "ToneBurst" << form_with_buttons("QWidget", {"btn_stop"})
                                                     << "toneBurst: widget not found in form: btn_start";
        QTest::newRow("PowerWalker, no file") << "PowerWalker" << QByteArray() << "Open UI failed: %2 (%1)";
        // The two KnobBoard rows each leave out a different button, so each required name is
        // checked, not only the first one looked up.
        QTest::newRow("KnobBoard without btn_exit")
            << "KnobBoard" << form_with_buttons("QWidget", {"btn_init", "btn_set", "btn_save", "btn_clear"})
            << "knobBoard: widget not found in form: btn_exit";
        QTest::newRow("KnobBoard without btn_set")
            << "KnobBoard" << form_with_buttons("QWidget", {"btn_init", "btn_save", "btn_clear", "btn_exit"})
            << "knobBoard: widget not found in form: btn_set";
        QTest::newRow("ChatterDial without btn_debug")
            << "ChatterDial" << form_with_buttons("QWidget", {"btn_error", "btn_normal"})
            << "chatterDial: widget not found in form: btn_debug";
        // The error names btn_checkPoint5. An extra btn_checkPoint3 in the form does not stand in
        // for it.
        QTest::newRow("PowerWalker with check point 3, not 5")
            << "PowerWalker" << form_with_buttons("QWidget", {"btn_checkPoint1", "btn_checkPoint2", "btn_checkPoint3"})
            << "powerWalker: widget not found in form: btn_checkPoint5";
    }
    void form_errors() {
        QFETCH(QString, cls);
        QFETCH(QByteArray, form);
        QFETCH(QString, error);
        // HALVIX_UI_DIR now points at a fresh empty folder. The "no file" rows find nothing there,
        // and the other rows find only the form written below.
        FormDir dir;
        // The form's file name is the class name with its first letter lowered. For example,
        // "ListenPass" becomes "listenPass.ui" and "PowerWalker" becomes "powerWalker.ui".
        QString word = cls;
        word[0] = word[0].toLower();
        // The path is built even when no file is written, because the expected error text embeds
        // the path the loader resolved.
        const QString path = dir.path(word + QStringLiteral(".ui"));
        if (!form.isEmpty())
            dir.write(word + QStringLiteral(".ui"), form);
        const QString got = construction_error(cls);
        if (error.contains(QLatin1String("%2"))) {
            // Qt's reason sits between the fixed parts.
            QVERIFY2(got.startsWith(QStringLiteral("Open UI failed: ")), qPrintable(got));
            QVERIFY2(got.endsWith(QStringLiteral(" (") + path + QLatin1Char(')')), qPrintable(got));
        } else {
            // arg() is called only when %1 is present, since QString::arg with no placeholder
            // warns. For example, "Load %1 failed" becomes "Load <folder>/listenPass.ui failed".
            QCOMPARE(got, error.contains(QLatin1String("%1")) ? error.arg(path) : error);
        }
    }

    // The CW dialog's fields and power box are optional: a form with only
    // its button sends the defaults.
    void tone_burst_without_fields() {
        FormDir dir;
        dir.write(QStringLiteral("toneBurst.ui"), form_with_buttons("QWidget", {"btn_start"}));
        ToneBurst d;
        // Unlike a missing button, a missing field does not stop construction. Its pointer stays
        // null, and field_value uses the defaults for frequency, power and seconds.
        QCOMPARE(d.combo_txPower, nullptr);
        QCOMPARE(d.lineE_freq, nullptr);
        QCOMPARE(d.field_value(), QStringLiteral("60500 0 5"));
    }

    // ---- the integer reader ----

    void to_int_data() {
        // Each row gives the text, the default and the expected result. Outer whitespace is
        // trimmed first. Any text that is not an optionally signed decimal integer within qint64
        // gives back the default.
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("def");
        QTest::addColumn<qint64>("want");
        QTest::newRow("blanks around") << " 42 " << qint64(0) << qint64(42);
        QTest::newRow("tab and newline") << "\t42\n" << qint64(0) << qint64(42);
        QTest::newRow("minus") << "-7" << qint64(0) << qint64(-7);
        QTest::newRow("plus") << "+5" << qint64(0) << qint64(5);
        QTest::newRow("leading zeros") << "007" << qint64(0) << qint64(7);
        // The default here is 9, so a result of 0 proves the text was parsed and not defaulted.
        QTest::newRow("zero") << "0" << qint64(9) << qint64(0);
        QTest::newRow("empty") << "" << qint64(0) << qint64(0);
        QTest::newRow("empty, default") << "" << qint64(60500) << qint64(60500);
        QTest::newRow("blanks only") << "   " << qint64(3) << qint64(3);
        // With default 0, this row cannot tell a rejected text from a truncated one. The next row
        // can: "60.5" gives 60500, the default, not 60.
        QTest::newRow("fraction") << "4.5" << qint64(0) << qint64(0);
        QTest::newRow("fraction, default") << "60.5" << qint64(60500) << qint64(60500);
        QTest::newRow("inner blank") << "1 2" << qint64(0) << qint64(0);
        QTest::newRow("letters") << "abc" << qint64(5) << qint64(5);
        QTest::newRow("sign only") << "-" << qint64(5) << qint64(5);
        QTest::newRow("two signs") << "+-3" << qint64(5) << qint64(5);
        QTest::newRow("sign then blank") << "- 3" << qint64(5) << qint64(5);
        QTest::newRow("hex") << "0x10" << qint64(5) << qint64(5);
        QTest::newRow("exponent") << "1e3" << qint64(5) << qint64(5);
        // Both ends of qint64 are accepted. One past the maximum, and anything further out,
        // returns the default 11 instead of wrapping or clamping.
        QTest::newRow("largest") << "9223372036854775807" << qint64(0) << std::numeric_limits<qint64>::max();
        QTest::newRow("smallest") << "-9223372036854775808" << qint64(0) << std::numeric_limits<qint64>::min();
        QTest::newRow("beyond 64 bits") << "9223372036854775808" << qint64(11) << qint64(11);
        QTest::newRow("far beyond") << "-99999999999999999999999" << qint64(11) << qint64(11);
        // Digits outside ASCII are rejected, so the default 1 comes back.
        QTest::newRow("full-width digits") << QStringLiteral("\uFF14\uFF12") << qint64(1) << qint64(1);
    }
    void to_int() {
        QFETCH(QString, text);
        QFETCH(qint64, def);
        QFETCH(qint64, want);
        // _to_int is static and is called here without any dialog.
        QCOMPARE(DialogFrame::_to_int(text, def), want);
    }

    // ---- one press ----

    // The command comes 500 ms after the press, never before, with the
    // entry's texts, the fields' value (ToneBurst) or no value (KnobBoard Init).
    void press_emits_data() {
        // config is the whole of config_halvix.json. The rows show the entry shapes read: an
        // object with cmd and value, a two-element array, or a plain string.
        QTest::addColumn<QString>("cls");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QString>("cmd");
        QTest::addColumn<QString>("value");
        // The value keeps its inner and trailing blanks ("a  b "), and the command keeps its
        // carriage return.
        QTest::newRow("ListenPass, object")
            << "ListenPass"
            << "btn_start" << QByteArray(R"({"listenPass": {"cmd": "rxonly\r", "value": "a  b "}})") << "rxonly\r"
            << "a  b ";
        // In the pair form the value may be a number: 3 arrives at the signal as the text "3".
        QTest::newRow("ListenPass, pair") << "ListenPass"
                                          << "btn_start" << QByteArray(R"({"listenPass": ["rx ", 3]})") << "rx "
                                          << "3";
        // A plain string entry is the command alone, so the signal carries an empty value.
        QTest::newRow("ListenPass, text") << "ListenPass"
                                          << "btn_start" << QByteArray(R"({"listenPass": "rx"})") << "rx"
                                          << "";
        // ToneBurst sends its fields' defaults, "60500 0 5", in place of the entry's "1 2 3".
        QTest::newRow("ToneBurst ignores the entry's value")
            << "ToneBurst"
            << "btn_start" << QByteArray(R"({"toneBurst": {"cmd": "cw ", "value": "1 2 3"}})") << "cw "
            << "60500 0 5";
        // The Init button sends the command with an empty value, whatever the entry says.
        QTest::newRow("KnobBoard Init sends no value")
            << "KnobBoard"
            << "btn_init" << QByteArray(R"({"knobBoard": {"cmd": "param\r", "value": "x y"}})") << "param\r"
            << "";
        // The ChatterDial buttons each read their own key (sysLogError, sysLogNormal,
        // sysLogDebug), not one key named after the class.
        QTest::newRow("ChatterDial, error") << "ChatterDial"
                                            << "btn_error" << QByteArray(R"({"sysLogError": ["log ", "0"]})") << "log "
                                            << "0";
        QTest::newRow("ChatterDial, normal")
            << "ChatterDial"
            << "btn_normal" << QByteArray(R"({"sysLogNormal": ["log ", "1"]})") << "log "
            << "1";
        QTest::newRow("ChatterDial, debug") << "ChatterDial"
                                            << "btn_debug" << QByteArray(R"({"sysLogDebug": ["log ", "2"]})") << "log "
                                            << "2";
        // Each PowerWalker check point reads its own key, bringUpCP<n>.
        QTest::newRow("PowerWalker, 1") << "PowerWalker"
                                        << "btn_checkPoint1"
                                        << QByteArray(R"({"bringUpCP1": {"cmd": "cp ", "value": "1"}})") << "cp "
                                        << "1";
        QTest::newRow("PowerWalker, 2") << "PowerWalker"
                                        << "btn_checkPoint2"
                                        << QByteArray(R"({"bringUpCP2": {"cmd": "cp ", "value": "2"}})") << "cp "
                                        << "2";
        QTest::newRow("PowerWalker, 5") << "PowerWalker"
                                        << "btn_checkPoint5"
                                        << QByteArray(R"({"bringUpCP5": {"cmd": "cp ", "value": "5"}})") << "cp "
                                        << "5";
    }
    void press_emits() {
        QFETCH(QString, cls);
        QFETCH(QString, button);
        QFETCH(QByteArray, config);
        QFETCH(QString, cmd);
        QFETCH(QString, value);
        // The failure texts below name ./config_halvix.json, so the dialog reads the file relative
        // to the working directory. The file is written there.
        TempCwd cwd;
        cwd.write(QStringLiteral("config_halvix.json"), config);
        Boxes boxes;
        auto d = make_dialog(cls);
        QSignalSpy resets(d.get(), &DialogFrame::sig_send_reset);
        QSignalSpy cmds(d.get(), &DialogFrame::sig_send_cmd);
        // The timer starts just before the press, so t.elapsed() measures from the press itself.
        QElapsedTimer t;
        t.start();
        press(d.get(), button);
        // The reset is emitted inside click(), while the command is still pending.
        QCOMPARE(resets.count(), 1);
        QCOMPARE(cmds.count(), 0);
        // Still no command after 400 ms. The following wait then allows up to a scaled 2000 ms for
        // it to arrive.
        settle(400);
        QCOMPARE(cmds.count(), 0);
        QVERIFY(cmds.wait(testsupport::scaled_ms(2000)));
        // The check accepts the command down to 5 ms under the nominal 500.
        QVERIFY2(t.elapsed() >= 495, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(cmds.count(), 1);
        QCOMPARE(cmds[0][0].toString(), cmd);
        QCOMPARE(cmds[0][1].toString(), value);
        // The delayed command does not emit a second reset.
        QCOMPARE(resets.count(), 1);
        // Only the bring-up dialog tells the operator anything, once per press.
        if (cls == QLatin1String("PowerWalker")) {
            // Exactly one information box per press. It is parented to the form and offers only
            // Ok.
            QCOMPARE(boxes.shown.size(), 1);
            const auto& box = boxes.shown[0];
            QCOMPARE(box.icon, QMessageBox::Information);
            QCOMPARE(box.title, QStringLiteral("System Message"));
            QCOMPARE(box.text, QStringLiteral("Please reset system by HW key"));
            QCOMPARE(box.parent, d->ui);
            QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        } else {
            QCOMPARE(boxes.shown.size(), 0);
        }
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
        // The first command carries "one" even though the file already said "two" when that
        // command was sent, about 500 ms after the first press. The file is therefore read when
        // the button is pressed, not when the command goes out.
        QCOMPARE(cmds[0][0].toString(), QStringLiteral("one"));
        QCOMPARE(cmds[1][0].toString(), QStringLiteral("two"));
    }

    // A failed press emits nothing, now or later, and writes exactly one
    // error line; the dialog stays usable. All failures of one dialog are
    // pressed in a row and share one wait for a late command.
    void press_failures_data() {
        // key is the config key the button reads. head is the start of the error line. For
        // KnobBoard the head says "knobBoard init" while the key is plain knobBoard.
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
        QTest::newRow("KnobBoard") << "KnobBoard"
                                   << "btn_init"
                                   << "knobBoard"
                                   << "Failed to execute knobBoard init: ";
        QTest::newRow("ChatterDial") << "ChatterDial"
                                     << "btn_normal"
                                     << "sysLogNormal"
                                     << "Failed to execute sysLogNormal: ";
        QTest::newRow("PowerWalker") << "PowerWalker"
                                     << "btn_checkPoint2"
                                     << "bringUpCP2"
                                     << "Failed to execute bringUpCP2: ";
    }
    void press_failures() {
        QFETCH(QString, cls);
        QFETCH(QString, button);
        QFETCH(QString, key);
        QFETCH(QString, head);
        const QByteArray k = key.toUtf8();
        // The expected text includes the double quotes that surround the message.
        const QString missing = QStringLiteral("\"Configuration key '") + key + "' not found in config_halvix.json\"";
        // A top-level array or number is reported with this same text.
        const QString not_object = QStringLiteral("Failed to load config file, or invalid JSON format.");
        // An error ending in "..." is matched by its start only, because the text after it is not
        // fixed here.
        struct Case {
            const char* name;
            QByteArray config; // empty: no file
            QString error;     // the whole text, or its start when it ends in "..."
        };
        // The cases cover: no file, cut-off JSON, a non-object top level, a missing key, the key
        // in upper case (the lookup is case-sensitive), arrays of three, one or zero texts where
        // two are needed, and a bool entry.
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
        // A single dialog takes every failed press in turn, so each case also checks that the
        // previous failure left the dialog usable.
        TempCwd cwd;
        LogCapture logs;
        Boxes boxes;
        auto d = make_dialog(cls);
        const bool shows_box = cls == QLatin1String("PowerWalker");
        QSignalSpy resets(d.get(), &DialogFrame::sig_send_reset);
        QSignalSpy cmds(d.get(), &DialogFrame::sig_send_cmd);
        const QList<bool> states = enabled_states(d.get());
        for (const Case& c : cases) {
            // The file is removed before each case, so the "no file" case really has none and the
            // others start from scratch.
            QFile::remove(QStringLiteral("config_halvix.json"));
            if (!c.config.isEmpty())
                cwd.write(QStringLiteral("config_halvix.json"), c.config);
            // Logs and boxes are cleared so each case sees only what its own press produced.
            logs.clear();
            boxes.shown.clear();
            press(d.get(), button);
            QCOMPARE(enabled_states(d.get()), states);
            // The bring-up dialog shows the error, plain, under the key.
            QCOMPARE(boxes.shown.size(), shows_box ? 1 : 0);
            if (shows_box) {
                const auto& box = boxes.shown[0];
                QCOMPARE(box.icon, QMessageBox::Warning);
                QCOMPARE(box.title, QStringLiteral("Config Error"));
                QCOMPARE(box.format, Qt::PlainText);
                QCOMPARE(box.parent, d->ui);
                // The box text is the key line, a newline, then the error. For the missing key in
                // the PowerWalker row this gives: Failed to execute bringUpCP2:\n"Configuration
                // key 'bringUpCP2' not found in config_halvix.json".
                const QString first = QStringLiteral("Failed to execute ") + key + QStringLiteral(":\n");
                if (c.error.endsWith(QLatin1String("...")))
                    QVERIFY2(box.text.startsWith(first + c.error.chopped(3)), qPrintable(box.text));
                else
                    QCOMPARE(box.text, first + c.error);
            }
            // This counts error-level lines from any logger, and exactly one is required.
            const QStringList errors = logs.texts({}, QStringLiteral("error"));
            QVERIFY2(errors.size() == 1, c.name);
            // For example, the KnobBoard row with three texts expects "Failed to execute knobBoard
            // init: too many values to unpack (expected 2)".
            const QString want = head + c.error;
            if (want.endsWith(QLatin1String("...")))
                QVERIFY2(errors[0].startsWith(want.chopped(3)), qPrintable(errors[0]));
            else
                QCOMPARE(errors[0], want);
            // A failed press must log no "Action:" line, and (checked next) must emit no reset.
            for (const QString& t : logs.texts())
                QVERIFY2(!t.startsWith(QLatin1String("Action: ")), qPrintable(t));
            QVERIFY2(resets.isEmpty(), c.name);
        }
        // The 600 ms wait runs past the 500 ms delay from the last failed press, so a command
        // scheduled by any of them would show up here.
        settle(600);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(cmds.count(), 0);

        // Mended, the next press goes through.
        cwd.write(QStringLiteral("config_halvix.json"), "{\"" + k + "\": \"ok\"}");
        // After the config is mended, the press emits its reset at once and the command "ok"
        // later. The PowerWalker row shows its information box again.
        boxes.shown.clear();
        press(d.get(), button);
        QCOMPARE(resets.count(), 1);
        QCOMPARE(boxes.shown.size(), shows_box ? 1 : 0);
        QVERIFY(cmds.wait(testsupport::scaled_ms(2000)));
        QCOMPARE(cmds[0][0].toString(), QStringLiteral("ok"));
    }

    // The "Action:" line against the reset emission; the bring-up box comes
    // after both.
    void action_line_order_data() {
        // reset_first is true when the reset signal is logged before the Action line. ToneBurst
        // and PowerWalker log the Action line first.
        QTest::addColumn<QString>("cls");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("reset_first");
        QTest::newRow("ListenPass") << "ListenPass"
                                    << "btn_start"
                                    << "Action: listenPass | cmd=rxonly\r value=v" << true;
        QTest::newRow("ToneBurst") << "ToneBurst"
                                   << "btn_start"
                                   << "Action: toneBurst | cmd=cw  value=61000 -10 10" << false;
        QTest::newRow("KnobBoard") << "KnobBoard"
                                   << "btn_init"
                                   << "Action: knobBoard Init | cmd=param\r" << true;
        QTest::newRow("ChatterDial") << "ChatterDial"
                                     << "btn_debug"
                                     << "Action: sysLogDebug | cmd=log  value=2" << true;
        QTest::newRow("PowerWalker") << "PowerWalker"
                                     << "btn_checkPoint5"
                                     << "Action: bringUpCP5 | cmd=cp  value=5" << false;
    }
    void action_line_order() {
        QFETCH(QString, cls);
        QFETCH(QString, button);
        QFETCH(QString, line);
        QFETCH(bool, reset_first);
        TempCwd cwd;
        // One file holds every dialog's key. toneBurst's empty value does not matter, because that
        // dialog sends its fields.
        cwd.write(QStringLiteral("config_halvix.json"), R"({"listenPass": {"cmd": "rxonly\r", "value": "v"},
            "toneBurst": {"cmd": "cw ", "value": ""}, "knobBoard": {"cmd": "param\r", "value": "v"},
            "sysLogDebug": {"cmd": "log ", "value": "2"}, "bringUpCP5": {"cmd": "cp ", "value": "5"}})");
        LogCapture logs;
        Boxes boxes;
        // The reset and the box are logged through this probe logger, so they land in the same
        // capture as the dialog's own lines and give a single ordered list.
        auto& probe = zazarude::app_logging::lazy_logger("probe");
        // The message handler is replaced, so no box is actually shown. The handler logs "box
        // <title>" and answers Ok.
        dodaz::seams::handlers().message = [&probe](const dodaz::seams::MessageRequest& r) {
            probe.debug(QStringLiteral("box ") + r.title);
            return QMessageBox::Ok;
        };
        auto d = make_dialog(cls);
        // Only ToneBurst has fields. Combo index 1 is the power that shows up as -10 in the
        // expected line.
        if (auto* t = dynamic_cast<ToneBurst*>(d.get())) {
            t->lineE_freq->setText(QStringLiteral("61000"));
            t->combo_txPower->setCurrentIndex(1);
            t->lineE_sec->setText(QStringLiteral("10"));
        }
        // The connection is direct within one thread, so "reset" is logged at the moment of
        // emission, between the dialog's own lines.
        connect(d.get(), &DialogFrame::sig_send_reset, this, [&probe] { probe.debug(QStringLiteral("reset")); });
        press(d.get(), button);
        const QStringList got = logs.texts();
        // indexOf gives -1 for a missing line, so both lines are first checked to be present.
        const qsizetype a = got.indexOf(line), r = got.indexOf(QStringLiteral("reset"));
        QVERIFY2(a >= 0 && r >= 0, qPrintable(got.join(QLatin1Char('|'))));
        QCOMPARE(r < a, reset_first);
        // One "Action:" line a press, the dialog's own where it has one.
        QCOMPARE(got.filter(QRegularExpression(QStringLiteral("^Action: "))), QStringList{line});
        // PowerWalker's box must come after both the Action line and the reset. The other dialogs
        // never log it.
        const qsizetype box = got.indexOf(QStringLiteral("box System Message"));
        if (cls == QLatin1String("PowerWalker"))
            QVERIFY2(box > a && box > r, qPrintable(got.join(QLatin1Char('|'))));
        else
            QCOMPARE(box, -1);
    }

    // exec: a dialog form runs modally until it is hidden or done, and gives
    // its result; any other form is shown and 0 comes back at once.
    void exec_forms_data() {
        // For each of the two classes that have exec, there are three rows. A QWidget root makes
        // exec return 0 at once. A QDialog root returns 7 when ended by done(7), and 0 when
        // closed.
        QTest::addColumn<QString>("cls");
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("end"); // how the modal run ends: "done" or "close"
        QTest::addColumn<int>("result");
        for (const char* c : {"ChatterDial", "PowerWalker"}) {
            QTest::addRow("%s, widget", c) << c << "QWidget"
                                           << "" << 0;
            QTest::addRow("%s, dialog done", c) << c << "QDialog"
                                                << "done" << 7;
            QTest::addRow("%s, dialog closed", c) << c << "QDialog"
                                                  << "close" << 0;
        }
    }
    void exec_forms() {
        QFETCH(QString, cls);
        QFETCH(QString, root);
        QFETCH(QString, end);
        QFETCH(int, result);
        FormDir dir;
        const bool chatter = cls == QLatin1String("ChatterDial");
        const QStringList buttons = chatter ? QStringList{"btn_error", "btn_normal", "btn_debug"}
                                            : QStringList{"btn_checkPoint1", "btn_checkPoint2", "btn_checkPoint5"};
        dir.write(chatter ? QStringLiteral("chatterDial.ui") : QStringLiteral("powerWalker.ui"),
                  form_with_buttons(root, buttons));
        auto d = make_dialog(cls);
        bool seen_modal = false;
        // The timer is due 50 ms after it is set. For a QDialog root it fires inside exec's modal
        // loop, where it records whether the form is the active modal widget. For a QWidget root
        // it fires during settle, and since end is empty it takes the close branch.
        QTimer::singleShot(50, d.get(), [&] {
            seen_modal = d->ui->isVisible() && QApplication::activeModalWidget() == d->ui;
            if (end == QLatin1String("done"))
                qobject_cast<QDialog*>(d->ui)->done(7);
            else
                d->ui->close();
        });
        QElapsedTimer t;
        t.start();
        // exec is called on the concrete class, so each pointer is cast to the class the row
        // names.
        const int got =
            chatter ? static_cast<ChatterDial*>(d.get())->exec() : static_cast<PowerWalker*>(d.get())->exec();
        QCOMPARE(got, result);
        if (end.isEmpty()) {
            // With a QWidget root, exec returns within 40 ms, before the timer is due, and leaves
            // the form shown.
            QVERIFY2(t.elapsed() < 40, qPrintable(QString::number(t.elapsed())));
            QVERIFY(d->ui->isVisible());
            settle(80); // the timer closes it: hidden, as any close
            QVERIFY(!d->ui->isVisible());
        } else {
            // At least 45 ms means exec blocked until the timer ended the modal run.
            QVERIFY(t.elapsed() >= 45);
            QVERIFY(seen_modal);
            QVERIFY(!d->ui->isVisible());
        }
    }

    // A second press 100 ms after the first: its own reset at once and its
    // own command 500 ms after it, both commands in press order.
    void two_presses_100ms_apart_data() {
        // ToneBurst's second value shows that each press reads the fields anew. The frequency
        // changes to 62000 and power index 1 gives -10, while seconds stay at the default 5.
        QTest::addColumn<QString>("cls");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QStringList>("sent"); // "cmd|value" in order
        QTest::newRow("ListenPass") << "ListenPass"
                                    << "btn_start"
                                    << "btn_start" << QStringList{"rx|", "rx|"};
        QTest::newRow("ToneBurst, fields changed between")
            << "ToneBurst"
            << "btn_start"
            << "btn_start" << QStringList{"cw |61000 0 5", "cw |62000 -10 5"};
        QTest::newRow("KnobBoard Init") << "KnobBoard"
                                        << "btn_init"
                                        << "btn_init" << QStringList{"param|", "param|"};
        QTest::newRow("ChatterDial, error then debug") << "ChatterDial"
                                                       << "btn_error"
                                                       << "btn_debug" << QStringList{"log |0", "log |2"};
        QTest::newRow("PowerWalker, 1 then 2") << "PowerWalker"
                                               << "btn_checkPoint1"
                                               << "btn_checkPoint2" << QStringList{"cp |1", "cp |2"};
    }
    void two_presses_100ms_apart() {
        QFETCH(QString, cls);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QStringList, sent);
        TempCwd cwd;
        // The file holds every key the rows press. ChatterDial needs only error and debug, and
        // PowerWalker only CP1 and CP2.
        cwd.write(QStringLiteral("config_halvix.json"), R"({"listenPass": "rx", "toneBurst": "cw ",
            "knobBoard": "param", "sysLogError": ["log ", "0"], "sysLogDebug": ["log ", "2"],
            "bringUpCP1": ["cp ", "1"], "bringUpCP2": ["cp ", "2"]})");
        Boxes boxes;
        auto d = make_dialog(cls);
        // Non-null only in the ToneBurst row. The other dialogs have no fields to change between
        // presses.
        auto* tone = dynamic_cast<ToneBurst*>(d.get());
        if (tone)
            tone->lineE_freq->setText(QStringLiteral("61000"));
        QElapsedTimer t;
        QList<double> reset_at, cmd_at;
        QStringList got;
        // Times are taken from nanoseconds and turned into fractional milliseconds, so the 98 and
        // 495 bounds below are not blurred by whole-ms rounding.
        connect(d.get(), &DialogFrame::sig_send_reset, this, [&] { reset_at << double(t.nsecsElapsed()) / 1e6; });
        connect(d.get(), &DialogFrame::sig_send_cmd, this, [&](const QString& c, const QString& v) {
            cmd_at << double(t.nsecsElapsed()) / 1e6;
            got << c + QLatin1Char('|') + v;
        });
        t.start();
        press(d.get(), first);
        // About 100 ms pass between the presses, well inside the first press's 500 ms delay.
        settle(100);
        if (tone) {
            tone->lineE_freq->setText(QStringLiteral("62000"));
            tone->combo_txPower->setCurrentIndex(1);
        }
        press(d.get(), second);
        // The test waits for both commands, then settles 50 ms more. Since got is compared
        // exactly, a third command would fail the check.
        QVERIFY(QTest::qWaitFor([&] { return got.size() == 2; }, 3000));
        settle(50);
        QCOMPARE(got, sent);
        QCOMPARE(reset_at.size(), 2);
        // The second reset comes at the second press, about 100 ms after the first. It is not
        // deferred until the first command has gone out.
        QVERIFY2(reset_at[1] - reset_at[0] >= 98, qPrintable(QString::number(reset_at[1] - reset_at[0])));
        // Each command comes at least 495 ms after its own reset. The second press neither cancels
        // the first command nor moves its time.
        QVERIFY2(cmd_at[0] - reset_at[0] >= 495 && cmd_at[1] - reset_at[1] >= 495,
                 qPrintable(QStringLiteral("%1 %2").arg(cmd_at[0] - reset_at[0]).arg(cmd_at[1] - reset_at[1])));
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
        // The form is closed 100 ms after the press, long before the 500 ms delay. The command
        // still arrives, exactly once.
        d.ui->close();
        QVERIFY(!d.ui->isVisible());
        QVERIFY(cmds.wait(testsupport::scaled_ms(2000)));
        QCOMPARE(cmds.count(), 1);
    }
};

// QTEST_MAIN creates the application object and runs every test slot. The moc include that follows
// provides the meta-object for the Q_OBJECT class defined in this .cpp file.
QTEST_MAIN(TestDialogFrame)
#include "test_dialog_frame.moc"
