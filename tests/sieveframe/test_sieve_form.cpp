// The analyzer hub's form: every widget each analyzer looks up is there with
// the class it is looked up by, the window fits a small screen, and the
// fields start with values a first press can work with.
#include "libs/dodaz/ui_tools.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <memory>

// Every slot reads the one form built in initTestCase, and Qt Test runs the slots in declaration
// order, so a slot that changes a widget's state changes it for every slot after it.
class TestSieveForm : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> form;

    // Returns null when no child of class T carries that name, so a renamed widget and a widget of
    // another class both show up as a null pointer.
    template <class T> T* child(const char* name) { return form->findChild<T*>(QLatin1String(name)); }

private slots:
    // Runs once, before the first test. The unique_ptr takes the widget that load_form hands back
    // and deletes it when the test object goes away.
    void initTestCase() { form.reset(dodaz::ui_tools::load_form(QStringLiteral("ui/sieve.ui"))); }

    // Each row's tag is the object name, and the cls column holds the exact class name expected
    // for it. every_widget_with_its_class reads the tag back as the name to search for.
    void every_widget_with_its_class_data() {
        // The class goes in as text so that the check compares the metaObject's class name and not
        // a cast.
        QTest::addColumn<QString>("cls");
        // Location-log analyzer
        for (const char* n : {"lineE_path", "lineE_compPath", "lineE_compBaseFile", "lineE_idxStart", "lineE_idxEnd",
                              "lineE_chartPath", "lineE_idxStart2", "lineE_idxEnd2"})
            QTest::newRow(n) << "QLineEdit";
        for (const char* n : {"btn_browse", "btn_compPath", "btn_compBaseFile", "btn_chartPath"})
            QTest::newRow(n) << "QToolButton";
        for (const char* n : {"btn_logToCSV", "btn_compCSV", "btn_chartPlot"})
            QTest::newRow(n) << "QPushButton";
        for (const char* n : {"chk_parseASMT", "chk_compBaseNameOnly", "chk_compPlotShow", "chk_rangeBearing",
                              "chk_fov", "chk_appDet", "chk_ap0", "chk_ap1", "chk_chartPlotShow", "chk_invX"})
            QTest::newRow(n) << "QCheckBox";
        // Hub
        QTest::newRow("btn_rnRename") << "QPushButton";
        // The hub's own widgets sit on the same form as the analyzers' widgets, so their names
        // share one namespace.
        QTest::newRow("chk_logToCSV_beforeRename") << "QCheckBox";
        // SNR analyzer
        QTest::newRow("btn_snr_browse") << "QToolButton";
        QTest::newRow("btn_snr_start") << "QPushButton";
        // These are all QLineEdit. The analyzer reads its numbers from the text, so defaults_data
        // also checks what several of them start with.
        for (const char* n : {"lineE_snrPath", "lineE_chirpNum", "lineE_antNum", "lineE_snr_startOffset",
                              "lineE_removeDC", "lineE_guardCells", "lineE_snr_startIdx", "lineE_snr_endIdx"})
            QTest::newRow(n) << "QLineEdit";
        for (const char* n : {"chk_dcAtEnd", "chk_snr_showPlot"})
            QTest::newRow(n) << "QCheckBox";
        // Rename analyzer
        for (const char* n : {"lineE_rnPath", "lineE_rnTargetFolder", "lineE_rnSubTitle", "lineE_rnStartDeg",
                              "lineE_rnEndDeg", "lineE_rnInvDeg", "lineE_rnPreview", "lineE_rnPreviewFix"})
            QTest::newRow(n) << "QLineEdit";
        QTest::newRow("comb_rnDegree") << "QComboBox";
        for (const char* n : {"btn_rnLoadCfg", "btn_rnAutoGen"})
            QTest::newRow(n) << "QPushButton";
        QTest::newRow("btn_rnPath") << "QToolButton";
        for (const char* n : {"chk_rnAddDetout", "chk_rnSubTitle", "chk_rnToDepApp", "chk_rnReverseDeg"})
            QTest::newRow(n) << "QCheckBox";
    }
    // Runs once for each row of every_widget_with_its_class_data.
    void every_widget_with_its_class() {
        QFETCH(QString, cls);
        const QString name = QString::fromLatin1(QTest::currentDataTag());
        // findChildren searches the whole tree, so a second widget with the same name anywhere in
        // a nested page or group makes the count 2.
        const QList<QWidget*> named = form->findChildren<QWidget*>(name);
        QCOMPARE(named.size(), 1); // one widget of that name, so no lookup finds a stray twin
        // className() is the most derived class, so a QToolButton where a QPushButton is expected
        // fails here, even though both would pass a lookup as QAbstractButton.
        QCOMPARE(QString::fromLatin1(named.first()->metaObject()->className()), cls);
    }

    // The limits fit a 1366 by 768 screen. For example, a form 708 pixels high passes and one 709
    // pixels high fails.
    void window_title_and_size() {
        QCOMPARE(form->windowTitle(), QStringLiteral("Sieve"));
        QVERIFY(form->width() <= 1366);
        QVERIFY(form->height() <= 768 - 60); // room for a title bar and a panel
        // The form is shown and exposed before minimumSizeHint is read, so the hint comes from the
        // laid-out window. It is hidden again at the end, so later slots see a hidden form.
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // The sections scroll rather than push the window past the screen.
        QVERIFY(form->minimumSizeHint().height() <= 768 - 60);
        QVERIFY(form->minimumSizeHint().width() <= 1366);
        form->hide();
    }

    // Each row's tag names a QLineEdit, and text is its exact starting text. A value such as " 2"
    // or "02" fails the string compare.
    void defaults_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("lineE_chirpNum") << "2";
        QTest::newRow("lineE_antNum") << "2";
        QTest::newRow("lineE_snr_startOffset") << "0";
        QTest::newRow("lineE_snr_startIdx") << "0";
        // The SNR range runs from 0 to 256 at the start, so a first press covers a non-empty index
        // range.
        QTest::newRow("lineE_snr_endIdx") << "256";
        QTest::newRow("lineE_guardCells") << "0";
        QTest::newRow("lineE_removeDC") << "0";
        QTest::newRow("lineE_idxStart") << "0";
        QTest::newRow("lineE_idxEnd") << "0";
        QTest::newRow("lineE_idxStart2") << "0";
        QTest::newRow("lineE_idxEnd2") << "0";
    }
    // Runs once for each row of defaults_data.
    void defaults() {
        QFETCH(QString, text);
        auto* e = child<QLineEdit>(QTest::currentDataTag());
        // Stops the row before text() is called on a missing widget, or on a widget that is not a
        // QLineEdit.
        QVERIFY(e);
        QCOMPARE(e->text(), text);
    }

    // At least one AP box and at least one of the three chart-kind boxes must start ticked.
    void chart_defaults_draw_something() {
        // A first chart press needs a chart kind and an AP.
        QVERIFY(child<QCheckBox>("chk_ap0")->isChecked() || child<QCheckBox>("chk_ap1")->isChecked());
        QVERIFY(child<QCheckBox>("chk_rangeBearing")->isChecked() || child<QCheckBox>("chk_fov")->isChecked() ||
                child<QCheckBox>("chk_appDet")->isChecked());
        // Nothing that records or opens windows by itself.
        QVERIFY(!child<QCheckBox>("chk_chartPlotShow")->isChecked());
        QVERIFY(!child<QCheckBox>("chk_compPlotShow")->isChecked());
        QVERIFY(!child<QCheckBox>("chk_snr_showPlot")->isChecked());
        QVERIFY(!child<QCheckBox>("chk_logToCSV_beforeRename")->isChecked());
        // The two preview fields are outputs of the rename analyzer, so the user cannot type into
        // them.
        QVERIFY(child<QLineEdit>("lineE_rnPreview")->isReadOnly());
        QVERIFY(child<QLineEdit>("lineE_rnPreviewFix")->isReadOnly());
    }
};

// QTEST_MAIN builds the QApplication that the widgets need and runs the private slots in order.
// The moc include is there because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestSieveForm)
#include "test_sieve_form.moc"
