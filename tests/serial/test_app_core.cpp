// The core's window manager, widget lookup, status line and link state.
#include "libs/dodaz/AppCore.h"
#include "libs/zazarude/serialWorker.h"
#include "tests/support/fake_host.h"
#include "tests/support/log_capture.h"

#include <QCheckBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QVBoxLayout>

using dodaz::AppCore;

// A view with its own show, both signals and set_host.
class ViewWin : public QObject {
    Q_OBJECT
public:
    // Instance counters; init resets them before each test, so each test sees only the windows it
    // made.
    static inline int made = 0;
    static inline int deleted = 0;
    QWidget* ui = new QWidget;
    int shows = 0;
    // One entry per set_host call, so repeated opens show up as repeated hosts.
    QList<dodaz::Host*> hosts;
    ViewWin() { ++made; }
    ~ViewWin() override {
        ++deleted;
        delete ui;
    }
    void show() {
        ++shows;
        ui->show();
    }
    void set_host(dodaz::Host* h) { hosts << h; }
signals:
    void sig_send_cmd(const QString& cmd_code, const QString& param);
    void sig_send_reset();
};

// A window the core shows through its form; it declares only the reset.
class FormOnly : public QObject {
    Q_OBJECT
public:
    QWidget* ui = new QWidget;
    ~FormOnly() override { delete ui; }
signals:
    void sig_send_reset();
};

// A window whose form cannot be built.
class Broken : public QObject {
    Q_OBJECT
public:
    // Static, so it carries over between tests; failed_window_is_not_kept sets it explicitly each
    // time.
    static inline bool fail = true;
    QWidget* ui = nullptr;
    Broken() {
        if (fail)
            throw std::runtime_error("Load /x/broken.ui failed");
        ui = new QWidget;
    }
    ~Broken() override { delete ui; }
};

// Each test gets a new form, FakeHost, queue and core from init; cleanup destroys the core first
// so it can still reach the hub and form while deleting its windows.
class TestAppCore : public QObject {
    Q_OBJECT
    std::unique_ptr<QMainWindow> form;
    std::unique_ptr<testsupport::FakeHost> hub;
    std::shared_ptr<zazarude::serialWorker::TxQueue> txq;
    std::unique_ptr<AppCore> core;
    QPushButton *btn_connect, *btn_disconnect, *btn_mcuReset, *btn_waveBench, *btn_sieve;
    QCheckBox* chk_parse3D;

private slots:
    void init() {
        form = std::make_unique<QMainWindow>();
        auto* central = new QWidget;
        auto* lay = new QVBoxLayout(central);
        auto button = [&](const char* name) {
            auto* b = new QPushButton;
            b->setObjectName(QString::fromLatin1(name));
            lay->addWidget(b);
            return b;
        };
        btn_connect = button("btn_connect");
        btn_disconnect = button("btn_disconnect");
        btn_mcuReset = button("btn_mcuReset");
        btn_waveBench = button("btn_waveBench");
        btn_sieve = button("btn_sieve");
        chk_parse3D = new QCheckBox;
        chk_parse3D->setObjectName(QStringLiteral("chk_parse3D"));
        lay->addWidget(chk_parse3D);
        form->setCentralWidget(central);
        hub = std::make_unique<testsupport::FakeHost>();
        txq = std::make_shared<zazarude::serialWorker::TxQueue>();
        core = std::make_unique<AppCore>(hub.get(), form.get(), txq);
        // The fake host is pointed back at the core so the host's core() returns it.
        hub->core_ = core.get();
        ViewWin::made = ViewWin::deleted = 0;
    }
    void cleanup() {
        core.reset();
        hub.reset();
        form.reset();
    }

    // The lookup needs both the name and the class: a check box is found as a QAbstractButton
    // through inheritance, but a push button is not found as a QCheckBox, and the error names the
    // class and the name.
    void w_finds_by_class_and_name() {
        QCOMPARE(core->w<QPushButton>(QStringLiteral("btn_mcuReset")), btn_mcuReset);
        QCOMPARE(core->w<QAbstractButton>(QStringLiteral("chk_parse3D")), chk_parse3D);
        try {
            core->w<QCheckBox>(QStringLiteral("btn_mcuReset"));
            QFAIL("a push button passed for a check box");
        } catch (const std::runtime_error& e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("main window has no QCheckBox named btn_mcuReset"));
        }
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, core->w<QPushButton>(QStringLiteral("btn_none")));
    }

    void status_shows_and_logs() {
        testsupport::LogCapture logs;
        core->status(QStringLiteral("Ready"));
        QCOMPARE(form->statusBar()->currentMessage(), QStringLiteral("Ready"));
        QVERIFY(logs.contains(QStringLiteral("Ready"), QStringLiteral("debug")));
    }

    void connection_state_data() {
        QTest::addColumn<bool>("up");
        QTest::newRow("down") << false;
        QTest::newRow("up") << true;
    }
    void connection_state() {
        QFETCH(bool, up);
        // The link starts down, so registering the controls disables them at once.
        core->init_feature_buttons({btn_mcuReset, chk_parse3D, btn_waveBench, btn_sieve});
        // Registered controls take the link's state (down) at once.
        QVERIFY(!btn_mcuReset->isEnabled());
        QVERIFY(!chk_parse3D->isEnabled());
        core->apply_connection_state(up, btn_connect, btn_disconnect);
        QCOMPARE(btn_connect->isEnabled(), !up);
        QCOMPARE(btn_disconnect->isEnabled(), up);
        QCOMPARE(btn_mcuReset->isEnabled(), up);
        QCOMPARE(chk_parse3D->isEnabled(), up);
        // Registered too, yet it stays enabled in both states, unlike btn_mcuReset and
        // chk_parse3D.
        QVERIFY(btn_waveBench->isEnabled()); // replay and analyzers need no module
        QVERIFY(btn_sieve->isEnabled());
        QCOMPARE(core->link_up(), up);
        core->apply_connection_state(!up, btn_connect, btn_disconnect);
        QCOMPARE(btn_connect->isEnabled(), up);
        QCOMPARE(btn_mcuReset->isEnabled(), !up);
        QVERIFY(btn_waveBench->isEnabled());
    }

    // Going down empties the queue: a new link starts with nothing of the last.
    void going_down_empties_the_queue() {
        core->apply_connection_state(true, btn_connect, btn_disconnect);
        core->send_bytes("abc");
        core->send_keystrokes(QStringLiteral("x"), 5);
        // The bytes and the keystroke job are queued as two separate items.
        QCOMPARE(int(txq->take_all().size()), 2);
        core->send_bytes("left over");
        // Queued only while the link was up, then removed when it goes down.
        core->apply_connection_state(false, btn_connect, btn_disconnect);
        QVERIFY(txq->empty());
        core->send_bytes("while down");
        QVERIFY(txq->empty());
    }

    // Three opens yield one window: made stays 1 while show and set_host run on every open.
    void open_dialog_creates_once_and_shows_each_time() {
        ViewWin* first = core->open_dialog<ViewWin>(QStringLiteral("ViewWin"), true, true);
        QVERIFY(first->ui->isVisible());
        first->ui->hide();
        QVERIFY(!core->is_dialog_visible(QStringLiteral("ViewWin")));
        ViewWin* again = core->open_dialog<ViewWin>(QStringLiteral("ViewWin"), true, true);
        core->open_dialog<ViewWin>(QStringLiteral("ViewWin"));
        QCOMPARE(again, first);
        QCOMPARE(ViewWin::made, 1);
        QCOMPARE(first->shows, 3);
        QCOMPARE(first->hosts, (QList<dodaz::Host*>{hub.get(), hub.get(), hub.get()}));
        QVERIFY(core->has_dialog(QStringLiteral("ViewWin")));
        QVERIFY(core->is_dialog_visible(QStringLiteral("ViewWin")));
        QCOMPARE(core->get_dialog(QStringLiteral("ViewWin")), first);
        QCOMPARE(core->get_dialog_as<ViewWin>(QStringLiteral("ViewWin")), first);
        QCOMPARE(core->get_dialog_as<FormOnly>(QStringLiteral("ViewWin")), nullptr);
        // Resetting the core deletes its windows, which the deleted counter shows.
        core.reset(); // the core deletes what it made
        QCOMPARE(ViewWin::deleted, 1);
    }

    void open_dialog_connects_once_as_asked_data() {
        // Each entry is a bit mask for one open: {0, 2, 3} connects nothing, then the reset, then
        // the command, and each signal still ends up connected only once.
        QTest::addColumn<QList<int>>("opens"); // per open: bit 0 connect_cmd, bit 1 connect_reset
        QTest::addColumn<int>("cmds");
        QTest::addColumn<int>("resets");
        QTest::newRow("both, three opens") << QList<int>{3, 3, 3} << 1 << 1;
        QTest::newRow("never asked") << QList<int>{0, 0} << 0 << 0;
        QTest::newRow("cmd only") << QList<int>{1} << 1 << 0;
        QTest::newRow("reset later") << QList<int>{0, 2, 3} << 1 << 1;
    }
    void open_dialog_connects_once_as_asked() {
        QFETCH(QList<int>, opens);
        QFETCH(int, cmds);
        QFETCH(int, resets);
        ViewWin* v = nullptr;
        for (int o : opens)
            v = core->open_dialog<ViewWin>(QStringLiteral("ViewWin"), o & 1, o & 2);
        emit v->sig_send_cmd(QStringLiteral("det "), QStringLiteral("loc2d"));
        emit v->sig_send_reset();
        QCOMPARE(hub->commands.size(), cmds);
        if (cmds)
            QCOMPARE(hub->commands[0], (QPair<QString, QString>{"det ", "loc2d"}));
        QCOMPARE(hub->resets, resets);
    }

    // A window without show() is shown through its form; a signal it does
    // not declare is not connected, and nothing fails for it.
    void form_only_window() {
        // FormOnly declares no sig_send_cmd, so asking for the command connection leaves the
        // commands list empty.
        FormOnly* f = core->open_dialog<FormOnly>(QStringLiteral("FormOnly"), true, true);
        QVERIFY(f->ui->isVisible());
        QVERIFY(core->is_dialog_visible(QStringLiteral("FormOnly")));
        emit f->sig_send_reset();
        QCOMPARE(hub->resets, 1);
        QVERIFY(hub->commands.isEmpty());
    }

    void close_children_closes_every_form() {
        auto* v = core->open_dialog<ViewWin>(QStringLiteral("ViewWin"));
        auto* f = core->open_dialog<FormOnly>(QStringLiteral("FormOnly"));
        core->close_children();
        QVERIFY(!v->ui->isVisible());
        QVERIFY(!f->ui->isVisible());
        // close_children hides the windows but keeps them under their keys.
        QVERIFY(core->has_dialog(QStringLiteral("ViewWin"))); // kept, only hidden
        QVERIFY(!core->is_dialog_visible(QStringLiteral("FormOnly")));
    }

    void unknown_keys() {
        QVERIFY(!core->has_dialog(QStringLiteral("PlaneFix")));
        QVERIFY(!core->is_dialog_visible(QStringLiteral("PlaneFix")));
        QCOMPARE(core->get_dialog(QStringLiteral("PlaneFix")), nullptr);
        // With no windows open this call is expected to return without throwing.
        core->close_children();
    }

    // A window whose construction fails is not kept; the next open tries again.
    void failed_window_is_not_kept() {
        Broken::fail = true;
        // The throw from the constructor reaches the caller, and the key stays unregistered.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, core->open_dialog<Broken>(QStringLiteral("Broken")));
        QVERIFY(!core->has_dialog(QStringLiteral("Broken")));
        Broken::fail = false;
        QVERIFY(core->open_dialog<Broken>(QStringLiteral("Broken")));
        QVERIFY(core->is_dialog_visible(QStringLiteral("Broken")));
    }

    // A key holding a window of another class is an error, not a bad cast.
    void key_of_another_class() {
        // Key "X" now holds a FormOnly, so asking for a ViewWin under it throws.
        core->open_dialog<FormOnly>(QStringLiteral("X"));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, core->open_dialog<ViewWin>(QStringLiteral("X")));
    }
};

QTEST_MAIN(TestAppCore)
#include "test_app_core.moc"
