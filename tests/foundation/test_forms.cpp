/*
 * Tests the form helpers of dodaz::ui_tools and the dodaz::guarded wrapper. initTestCase points
 * HALVIX_UI_DIR at a temporary folder holding one good form, several broken files and a folder
 * named like a form; cleanupTestCase restores the previous value. The slots check how form names
 * are resolved in that folder, the exact texts of open and load failures, child lookup by name and
 * class, and what guarded writes to stderr when its function throws.
 */
#include "libs/dodaz/guarded.h"
#include "libs/dodaz/ui_tools.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <unistd.h>

using namespace dodaz::ui_tools;

namespace {

// A small form with a button and a label whose text is non-ASCII, used for the lookups and to
// check that the text survives loading.
const QByteArray kForm = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <class>Probe</class>
 <widget class="QWidget" name="Probe">
  <layout class="QVBoxLayout" name="lay">
   <item><widget class="QPushButton" name="btn_go"><property name="text"><string>Go</string></property></widget></item>
   <item><widget class="QLabel" name="lab_state"><property name="text"><string>状态</string></property></widget></item>
  </layout>
 </widget>
</ui>
)";

void write_file(const QString& path, const QByteArray& content) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write " + path.toStdString());
    f.write(content);
}

// Loads a form and returns its exception text, or <loaded> on success; the widget is deleted
// either way.
QString error_of(const QString& name) {
    try {
        std::unique_ptr<QWidget> w(load_form(name));
        return QStringLiteral("<loaded>");
    } catch (const std::runtime_error& e) {
        return QString::fromUtf8(e.what());
    }
}

// Everything written to stderr while fn runs.
template <class F>
QByteArray stderr_of(F&& fn) {
    QTemporaryFile sink;
    if (!sink.open())
        return "<no temp file>";
    // stderr is flushed before and after fn, so buffered text from outside fn neither enters the
    // capture nor is lost from it.
    std::fflush(stderr);
    // Saves descriptor 2, points it at the temporary file while fn runs, then restores it and
    // closes the saved copy.
    const int saved = ::dup(2);
    ::dup2(sink.handle(), 2);
    fn();
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    // Rewinds so readAll returns everything written.
    sink.seek(0);
    return sink.readAll();
}

} // namespace

class TestForms : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Holds the earlier value, so cleanupTestCase can put it back.
    QByteArray previous_ui_dir_;

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        previous_ui_dir_ = qgetenv("HALVIX_UI_DIR");
        qputenv("HALVIX_UI_DIR", QFile::encodeName(dir_.path()));
        write_file(dir_.filePath("probe.ui"), kForm);
        write_file(dir_.filePath("empty.ui"), "");
        write_file(dir_.filePath("garbage.ui"), "\x01\x02 this is not a form <<<");
        write_file(dir_.filePath("no_widget.ui"), "<?xml version=\"1.0\"?>\n<ui version=\"4.0\"><class>X</class></ui>\n");
        write_file(dir_.filePath("unknown_class.ui"),
                   "<ui version=\"4.0\"><widget class=\"NoSuchWidgetClass\" name=\"x\"/></ui>\n");
        // A folder with a .ui name, which must fail at open just like a missing file.
        QVERIFY(QDir(dir_.path()).mkdir("folder.ui"));
    }
    void cleanupTestCase() { qputenv("HALVIX_UI_DIR", previous_ui_dir_); }

    void resolves_in_ui_dir_data() {
        QTest::addColumn<QString>("name");
        // A ui/ prefix, a bare name and an absolute path must all resolve to the same file in
        // HALVIX_UI_DIR.
        QTest::newRow("with ui/") << "ui/probe.ui";
        QTest::newRow("bare") << "probe.ui";
        QTest::newRow("absolute") << dir_.filePath("probe.ui");
    }
    void resolves_in_ui_dir() {
        QFETCH(QString, name);
        QCOMPARE(resolve_form_path(name), dir_.filePath("probe.ui"));
        std::unique_ptr<QWidget> w(load_form(name));
        QVERIFY(w);
        QCOMPARE(w->objectName(), QStringLiteral("Probe"));
    }

    void open_failure_text_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing") << "ui/missing.ui";
        QTest::newRow("folder") << "ui/folder.ui";
    }
    void open_failure_text() {
        QFETCH(QString, name);
        // mid(3) drops the ui/ prefix to get the name inside the folder.
        const QString path = dir_.filePath(name.mid(3));
        const QString err = error_of(name);
        QVERIFY2(err.startsWith(QStringLiteral("Open UI failed: ")), qPrintable(err));
        QVERIFY2(err.endsWith(QStringLiteral(" (") + path + QLatin1Char(')')), qPrintable(err));
        // Qt's own reason sits between the two, never empty.
        QVERIFY2(err.size() > QStringLiteral("Open UI failed:  ()").size() + path.size(), qPrintable(err));
    }

    void load_failure_text_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("empty") << "empty.ui";
        QTest::newRow("garbage") << "garbage.ui";
        QTest::newRow("no widget") << "no_widget.ui";
        QTest::newRow("unknown class") << "unknown_class.ui";
    }
    void load_failure_text() {
        QFETCH(QString, file);
        const QString path = dir_.filePath(file);
        // Any file that opens but cannot be built fails with exactly this text, with no reason
        // added.
        QCOMPARE(error_of(QStringLiteral("ui/") + file), QStringLiteral("Load %1 failed").arg(path));
    }

    void finds_children() {
        std::unique_ptr<QWidget> w(load_form(QStringLiteral("ui/probe.ui")));
        // find_child_safe returns null for a wrong class, a missing name or a null parent instead
        // of throwing.
        QVERIFY(find_child_safe<QPushButton>(w.get(), "btn_go"));
        QCOMPARE(find_child_safe<QLabel>(w.get(), "lab_state")->text(), QStringLiteral("状态"));
        QVERIFY(find_child_safe<QWidget>(w.get(), "btn_go")); // a base class matches
        QCOMPARE(find_child_safe<QLabel>(w.get(), "btn_go"), nullptr); // wrong class
        QCOMPARE(find_child_safe<QPushButton>(w.get(), "btn_none"), nullptr);
        QCOMPARE(find_child_safe<QPushButton>(nullptr, "btn_go"), nullptr);

        // require_child throws a runtime_error naming the missing child instead of returning null.
        QCOMPARE(require_child<QPushButton>(w.get(), "btn_go")->objectName(), QStringLiteral("btn_go"));
        try {
            require_child<QLabel>(w.get(), "lab_missing");
            QFAIL("a missing widget was returned");
        } catch (const std::runtime_error& e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains("lab_missing"), e.what());
        }
    }

    void guarded_reports_and_returns() {
        int steps = 0;
        const QByteArray std_err = stderr_of([&] {
            // guarded catches the exception, writes a report to stderr and returns normally.
            dodaz::guarded("on_probe", [&] {
                ++steps; // done before the throw: stays done
                throw std::runtime_error("port vanished");
                ++steps;
            });
        });
        // The second increment is never reached, so steps stays at one.
        QCOMPARE(steps, 1);
        QVERIFY2(std_err.contains("on_probe"), std_err.constData());
        QVERIFY2(std_err.contains("std::runtime_error"), std_err.constData());
        QVERIFY2(std_err.contains("port vanished"), std_err.constData());
        // The report is a single line.
        QCOMPARE(std_err.count('\n'), 1);

        // An exception that is not a std::exception, here an int, is reported as unknown.
        const QByteArray other = stderr_of([] { dodaz::guarded("on_odd", [] { throw 42; }); });
        QVERIFY2(other.contains("on_odd") && other.contains("unknown"), other.constData());

        bool ran = false;
        const QByteArray quiet = stderr_of([&] { dodaz::guarded("on_fine", [&] { ran = true; }); });
        QVERIFY(ran);
        // Nothing is written when the function returns normally.
        QCOMPARE(quiet, QByteArray());
    }
};

// Widgets need the QApplication that QTEST_MAIN creates when Qt Widgets is linked.
QTEST_MAIN(TestForms)
#include "test_forms.moc"
