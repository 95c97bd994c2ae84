// The parameter set dialog without a main window: its button states, the
// rows it makes of "./knobBoard.txt" and when it emits them, and its words.
#include "dialog_rig.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_cwd.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using testsupport::LogCapture;
using testsupport::TempCwd;

namespace {

const QByteArray kConfig = R"({"knobBoard": {"cmd": "param\r", "value": ""}})";
const QByteArray kRows = "#gain 3\nlonely\nrangeMax 6000\nfovDeg -60 60\n";

void settle(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Enabled states of Init, Set, Save and Clear as "1"/"0"; Exit must always be enabled.
QString states(const KnobBoard& d) {
    QString s;
    for (const QPushButton* b : {d.btn_init, d.btn_set, d.btn_save, d.btn_clear})
        s += b->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    return d.btn_exit->isEnabled() ? s : s + QStringLiteral(" exit disabled");
}

// Every emission with its time since start() and the button states it met.
struct Sent {
    double t_ms;
    QString cmd, value, states;
};

class Recorder {
public:
    explicit Recorder(KnobBoard& d) : d_(d) {
        QObject::connect(&d, &DialogFrame::sig_send_cmd, &d, [this](const QString& c, const QString& v) {
            sent.append({double(clock.nsecsElapsed()) / 1e6, c, v, states(d_)});
        });
        QObject::connect(&d, &DialogFrame::sig_send_reset, &d, [this] { ++resets; });
        clock.start();
    }
    // The values of the emissions with an empty command (rows and words).
    QStringList rows() const {
        QStringList out;
        for (const Sent& s : sent)
            if (s.cmd.isEmpty())
                out << s.value;
        return out;
    }
    // When the row or word `value` went out; -1 when it did not.
    double time_of(const QString& value) const {
        for (const Sent& s : sent)
            if (s.cmd.isEmpty() && s.value == value)
                return s.t_ms;
        return -1.0;
    }
    QList<Sent> sent;
    int resets = 0;
    QElapsedTimer clock;

private:
    KnobBoard& d_;
};

QPushButton* button(KnobBoard& d, const QString& name) {
    for (QPushButton* b : {d.btn_init, d.btn_set, d.btn_save, d.btn_clear, d.btn_exit})
        if (b->objectName() == QStringLiteral("btn_") + name)
            return b;
    return nullptr;
}

} // namespace

class TestKnobBoard : public QObject {
    Q_OBJECT

private slots:
    // Presses as the operator makes them (a disabled button does nothing):
    // the states they leave and everything emitted.
    void states_data() {
        QTest::addColumn<QStringList>("presses");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("resets");
        QTest::addColumn<QStringList>("sent"); // "cmd|value", in emission order
        const QString p = QStringLiteral("param\r|");
        QTest::newRow("built") << QStringList{} << "1000" << 0 << QStringList{};
        QTest::newRow("init") << QStringList{"init"} << "1111" << 1 << QStringList{p};
        QTest::newRow("init twice") << QStringList{"init", "init"} << "1111" << 2 << QStringList{p, p};
        QTest::newRow("init, set") << QStringList{"init", "set"} << "0111" << 1
                                   << QStringList{"|rangeMax 6000", "|fovDeg -60 60", p};
        QTest::newRow("init, set, save") << QStringList{"init", "set", "save"} << "1000" << 1
                                         << QStringList{"|rangeMax 6000", "|save", "|fovDeg -60 60", p};
        QTest::newRow("init, clear") << QStringList{"init", "clear"} << "1000" << 1 << QStringList{"|clear", p};
        QTest::newRow("init, set, exit") << QStringList{"init", "set", "exit"} << "1000" << 1
                                         << QStringList{"|rangeMax 6000", "|exit", "|fovDeg -60 60", p};
        QTest::newRow("exit in idle") << QStringList{"exit"} << "1000" << 0 << QStringList{"|exit"};
        QTest::newRow("set, save, clear in idle")
            << QStringList{"set", "save", "clear"} << "1000" << 0 << QStringList{};
        QTest::newRow("init in rows scheduled")
            << QStringList{"init", "set", "init"} << "0111" << 1 << QStringList{"|rangeMax 6000", "|fovDeg -60 60", p};
        QTest::newRow("set again") << QStringList{"init", "set", "set"} << "0111" << 1
                                   << QStringList{"|rangeMax 6000", "|rangeMax 6000", "|fovDeg -60 60",
                                                  "|fovDeg -60 60", p};
    }
    void states() {
        QFETCH(QStringList, presses);
        QFETCH(QString, after);
        QFETCH(int, resets);
        QFETCH(QStringList, sent);
        TempCwd cwd;
        cwd.write(QStringLiteral("config_halvix.json"), kConfig);
        cwd.write(QStringLiteral("knobBoard.txt"), kRows);
        KnobBoard d;
        Recorder rec(d);
        for (const QString& p : presses)
            button(d, p)->click();
        QCOMPARE(::states(d), after);
        settle(700);
        QCOMPARE(::states(d), after);
        QCOMPARE(rec.resets, resets);
        QStringList got;
        for (const Sent& s : rec.sent)
            got << s.cmd + QLatin1Char('|') + s.value;
        QCOMPARE(got, sent);
        // A word goes out after the press has set the buttons to Idle.
        for (const Sent& s : rec.sent)
            if (s.value == QLatin1String("save") || s.value == QLatin1String("clear") ||
                s.value == QLatin1String("exit"))
                QCOMPARE(s.states, QStringLiteral("1000"));
    }

    // What Set makes of the file: the rows sent, k x 250 ms after the press,
    // the comment keys skipped, the warnings, and the states it leaves.
    void set_rows_data() {
        QTest::addColumn<QByteArray>("file"); // null: no file
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("skipped");
        QTest::addColumn<QStringList>("warnings");
        QTest::addColumn<QString>("after");
        const QString invalid = QStringLiteral("[WARN] knobBoard.txt data invalid");
        const QString not_ascii = QStringLiteral("[WARN] knobBoard.txt row skipped (not printable ASCII): ");
        QTest::newRow("comment, one field, two rows") << kRows << QStringList{"rangeMax 6000", "fovDeg -60 60"}
                                                      << QStringList{"#gain"} << QStringList{} << "0111";
        QTest::newRow("key and three values")
            << QByteArray("k a b c") << QStringList{"k a b c"} << QStringList{} << QStringList{} << "0111";
        QTest::newRow("blanks, tabs, CRLF") << QByteArray("  k \t a   b  \r\n\r\nm\t1\r\n")
                                            << QStringList{"k a b", "m 1"} << QStringList{} << QStringList{} << "0111";
        QTest::newRow("comments and one-field rows only")
            << QByteArray("#a 1\n#b 2 3\nsolo\n#c\n  #d   4\n") << QStringList{} << QStringList{"#a", "#b", "#d"}
            << QStringList{} << "0111";
        QTest::newRow("one-field comment")
            << QByteArray("#only\nk v\n") << QStringList{"k v"} << QStringList{} << QStringList{} << "0111";
        QTest::newRow("byte order mark, comment first")
            << QByteArray("\xEF\xBB\xBF#gain 3\nk v\n") << QStringList{"k v"} << QStringList{"#gain"} << QStringList{}
            << "0111";
        QTest::newRow("reset byte in a value")
            << QByteArray("bad a\x1a"
                          "b\nk v\n")
            << QStringList{"k v"} << QStringList{} << QStringList{not_ascii + "['bad', 'a\\x1ab']"} << "0111";
        QTest::newRow("other control and DEL")
            << QByteArray("x \x01\ny 1\x7f\nk v\n") << QStringList{"k v"} << QStringList{}
            << QStringList{not_ascii + "['x', '\\x01']", not_ascii + "['y', '1\\x7f']"} << "0111";
        QTest::newRow("not ASCII") << QByteArray("gain 5\xC2\xB5\nk v\n") << QStringList{"k v"} << QStringList{}
                                   << QStringList{not_ascii + QStringLiteral("['gain', '5\u00B5']")} << "0111";
        QTest::newRow("comment not ASCII") << QByteArray("#\xE5\xA4\x87 x\nk v\n") << QStringList{"k v"}
                                           << QStringList{QStringLiteral("#\u5907")} << QStringList{} << "0111";
        // Rows due two seconds and more after the press keep their 250 ms
        // turns as exactly as the first ones.
        QByteArray many;
        QStringList many_rows;
        for (int i = 0; i < 14; ++i) {
            many += QByteArray("r") + QByteArray::number(i) + " " + QByteArray::number(i * 10) + "\n";
            many_rows << QStringLiteral("r%1 %2").arg(i).arg(i * 10);
        }
        QTest::newRow("fourteen rows, the last 3.25 s after the press")
            << many << many_rows << QStringList{} << QStringList{} << "0111";
        QTest::newRow("empty file") << QByteArray("") << QStringList{} << QStringList{} << QStringList{invalid}
                                    << "1111";
        QTest::newRow("no file") << QByteArray() << QStringList{} << QStringList{} << QStringList{invalid} << "1111";
    }
    void set_rows() {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, skipped);
        QFETCH(QStringList, warnings);
        QFETCH(QString, after);
        TempCwd cwd;
        cwd.write(QStringLiteral("config_halvix.json"), kConfig);
        if (!file.isNull())
            cwd.write(QStringLiteral("knobBoard.txt"), file);
        KnobBoard d;
        d.btn_init->click(); // Init sent
        LogCapture logs;
        Recorder rec(d);
        d.btn_set->click();
        QCOMPARE(::states(d), after);
        // Nothing goes out within the press: the first row waits for the event loop.
        QCOMPARE(rec.rows(), QStringList{});
        settle(250 * int(rows.size()) + 150);
        QCOMPARE(rec.rows(), rows);
        qsizetype k = 0;
        for (const Sent& s : rec.sent) {
            if (!s.cmd.isEmpty())
                continue; // Init's command
            QVERIFY2(s.t_ms >= 250.0 * double(k) - 2 && s.t_ms < 250.0 * double(k) + 150,
                     qPrintable(QStringLiteral("row %1 at %2 ms").arg(k).arg(s.t_ms)));
            ++k;
        }
        QStringList skips;
        for (const QString& t : logs.texts(QStringLiteral("knobBoard"), QStringLiteral("debug")))
            if (t.startsWith(QLatin1String("Skip commented key: ")))
                skips << t.mid(20);
        QCOMPARE(skips, skipped);
        QCOMPARE(logs.texts(QStringLiteral("knobBoard"), QStringLiteral("warning")), warnings);
        QStringList sends;
        for (const QString& r : rows)
            sends << QStringLiteral("Send: ") + r;
        QCOMPARE(logs.texts(QStringLiteral("knobBoard"), QStringLiteral("debug")).filter(QStringLiteral("Send: ")),
                 sends);
        QCOMPARE(rec.resets, 0);
    }

    // Save while rows are pending: the word at once, the rows still at their
    // times, Idle shown.
    void save_while_rows_pending() {
        TempCwd cwd;
        cwd.write(QStringLiteral("config_halvix.json"), kConfig);
        cwd.write(QStringLiteral("knobBoard.txt"), "a 1\nb 2\nc 3\n");
        KnobBoard d;
        d.btn_init->click();
        Recorder rec(d);
        d.btn_set->click();
        settle(100);
        d.btn_save->click();
        QCOMPARE(::states(d), QStringLiteral("1000"));
        settle(700);
        QCOMPARE(rec.rows(), (QStringList{"a 1", "save", "b 2", "c 3"}));
        // By value: Init's own command goes out in the same stretch, timed
        // from a press made before the clock started.
        const double save_ms = rec.time_of(QStringLiteral("save"));
        const double last_row_ms = rec.time_of(QStringLiteral("c 3"));
        QVERIFY2(save_ms < 200, qPrintable(QString::number(save_ms)));
        QVERIFY2(last_row_ms >= 498, qPrintable(QString::number(last_row_ms)));
    }

    // A second Set re-reads the file; both series go out, interleaved.
    void set_twice_interleaves() {
        TempCwd cwd;
        cwd.write(QStringLiteral("config_halvix.json"), kConfig);
        cwd.write(QStringLiteral("knobBoard.txt"), "a 1\nb 2\n");
        KnobBoard d;
        d.btn_init->click();
        Recorder rec(d);
        d.btn_set->click();
        settle(100);
        cwd.write(QStringLiteral("knobBoard.txt"), "x 1\ny 2\n");
        d.btn_set->click();
        settle(500);
        QCOMPARE(rec.rows(), (QStringList{"a 1", "x 1", "b 2", "y 2"}));
    }

    // Hiding the window cancels no pending row.
    void close_while_rows_pending() {
        TempCwd cwd;
        cwd.write(QStringLiteral("config_halvix.json"), kConfig);
        cwd.write(QStringLiteral("knobBoard.txt"), "a 1\nb 2\nc 3\n");
        LogCapture logs;
        KnobBoard d;
        d.show();
        d.btn_init->click();
        Recorder rec(d);
        d.btn_set->click();
        settle(20);
        d.ui->close();
        QVERIFY(!d.ui->isVisible());
        settle(650);
        QCOMPARE(rec.rows(), (QStringList{"a 1", "b 2", "c 3"}));
        QCOMPARE(logs.count(QStringLiteral("knobBoard close"), QStringLiteral("debug")), 1);
        QCOMPARE(rec.resets, 0);
        // The states survive hiding and showing again.
        d.show();
        QCOMPARE(::states(d), QStringLiteral("0111"));
    }
};

QTEST_MAIN(TestKnobBoard)
#include "test_knobBoard.moc"
