// The FFT file analyzer's window: its form, its two chart tabs with eight
// charts and fourteen series, its timer and the state it starts in, and the
// errors of a form that is missing, empty or incomplete.
#include "spectralab_fixture.h"

#include "libs/dodaz/ui_tools.h"

#include <QFile>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLegend>

using spectest::Fixture;

namespace {

// The form with `edit` applied, in a folder that HALVIX_UI_DIR points at
// while the object lives.
struct EditedForm {
    // The temporary folder is deleted with the object, so the edited form never outlives the test.
    QTemporaryDir dir;
    // The value in force before the object is captured here, at construction, and put back by the
    // destructor.
    QByteArray saved = qgetenv("HALVIX_UI_DIR");
    // With write false the folder stays empty, so the loader looks for a form that is not there;
    // form_errors uses this for its "missing" case.
    explicit EditedForm(const std::function<QByteArray(QByteArray)>& edit, bool write = true) {
        // The shipped form is read before HALVIX_UI_DIR is changed below, so the edit starts from
        // the real form and not from an earlier copy.
        QFile in(dodaz::ui_tools::resolve_form_path(QStringLiteral("ui/spectraLab.ui")));
        if (!in.open(QIODevice::ReadOnly))
            qFatal("the shipped form is not readable");
        const QByteArray text = edit(in.readAll());
        if (write) {
            QFile out(dir.filePath(QStringLiteral("spectraLab.ui")));
            if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size())
                qFatal("cannot write the edited form");
        }
        // The variable is set only after the edited text is written, so later SpectraLab
        // constructions load the form from this folder.
        qputenv("HALVIX_UI_DIR", dir.path().toLocal8Bit());
    }
    ~EditedForm() { qputenv("HALVIX_UI_DIR", saved); }
    // This gives the expected path even when nothing was written, which the error-message checks
    // compare against.
    QString path() const { return dir.filePath(QStringLiteral("spectraLab.ui")); }
};

// Cuts from the opening tag through the first "</widget>" after it, so it suits only a widget with
// no child widgets.
QByteArray drop_widget(QByteArray form, const char* cls, const char* name) {
    const QByteArray open = QByteArray("<widget class=\"") + cls + "\" name=\"" + name + "\">";
    const qsizetype at = form.indexOf(open);
    if (at < 0)
        qFatal("widget %s not in the form", name);
    const qsizetype end = form.indexOf("</widget>", at);
    // 9 is the length of "</widget>": with the tag at 100 and the close at 180, bytes 100 to 188
    // are removed.
    return form.remove(at, end + 9 - at);
}

// Returns the what() text of an exception thrown while a SpectraLab is built and destroyed, or an
// empty string if none is thrown.
QString construction_error() {
    try {
        SpectraLab w;
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// The tab that holds w, or -1.
int tab_of(const QTabWidget* tabs, const QWidget* w) {
    // The first page that contains w, at any depth, decides the answer.
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->widget(i)->isAncestorOf(w))
            return i;
    return -1;
}

} // namespace

class TestSpectraLabWindow : public QObject {
    Q_OBJECT
private slots:
    // Each of the fourteen members must be set, be of the listed class and lie inside the loaded
    // form.
    void form_holds_the_fourteen_controls() {
        Fixture f;
        const auto* w = f.w.get();
        const QList<QPair<QObject*, const char*>> widgets = {
            {w->btn_browse, "QToolButton"},       {w->btn_run, "QPushButton"},       {w->btn_save, "QPushButton"},
            {w->lineE_path, "QLineEdit"},         {w->lineE_chirpNum, "QLineEdit"},  {w->lineE_antNum, "QLineEdit"},
            {w->lineE_nextFrameIdx, "QLineEdit"}, {w->lineE_removeDC, "QLineEdit"},  {w->lineE_guardCells, "QLineEdit"},
            {w->chk_frameByFrame, "QCheckBox"},   {w->chk_fullFFTSize, "QCheckBox"}, {w->chk_dcAtEnd, "QCheckBox"},
            {w->lab_totalFrame, "QLabel"},        {w->lab_currentFrameIdx, "QLabel"}};
        for (const auto& [obj, cls] : widgets) {
            QVERIFY(obj);
            QCOMPARE(obj->metaObject()->className(), cls);
            // The widget is checked as a descendant of ui, not only as a member pointer, so a
            // stray widget created outside the form would fail.
            QVERIFY(w->ui->isAncestorOf(qobject_cast<QWidget*>(obj)));
        }
        // The form must open as its own titled top-level window that is not deleted when closed.
        QVERIFY(!w->ui->windowTitle().isEmpty());
        QVERIFY(w->ui->windowFlags() & Qt::Window);
        QVERIFY(!w->ui->testAttribute(Qt::WA_DeleteOnClose));
    }

    // The size after showing, frame included, and the minimum size hint must both fit 1366x768.
    void window_fits_a_small_screen() {
        Fixture f;
        f.w->ui->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.w->ui));
        const QSize s = f.w->ui->frameGeometry().size();
        QVERIFY2(s.width() <= 1366 && s.height() <= 768,
                 qPrintable(QStringLiteral("%1x%2").arg(s.width()).arg(s.height())));
        const QSize min = f.w->ui->minimumSizeHint();
        QVERIFY(min.width() <= 1366 && min.height() <= 768);
    }

    // The timer is a child of the window, repeats every 100 ms and is stopped at start; no file is
    // loaded, both frame counters are 0 and the chirp, antenna and bgnr values start at 2, 2 and
    // 3.
    void timer_and_initial_state() {
        Fixture f;
        QVERIFY(f.w->play_timer);
        QCOMPARE(f.w->play_timer->parent(), f.w.get());
        QCOMPARE(f.w->play_timer->interval(), 100);
        QVERIFY(!f.w->play_timer->isSingleShot());
        QVERIFY(!f.w->play_timer->isActive());
        QVERIFY(!f.w->fifo_dict);
        QCOMPARE(f.w->current_frame_idx, 0);
        QCOMPARE(f.w->total_frames, 0);
        QCOMPARE(f.w->chirpNum, 2);
        QCOMPARE(f.w->antNum, 2);
        QCOMPARE(f.w->bgnr_interval, 3);
        QVERIFY(f.logs().isEmpty()); // the constructor logs nothing
    }

    // The six magnitude and real/imag hosts must sit on the first tab and the two diff hosts on
    // the second.
    void two_tabs_of_charts() {
        Fixture f;
        const QTabWidget* tabs = f.w->chart_hosts;
        QVERIFY(tabs);
        QCOMPARE(tabs->count(), 2);
        QCOMPARE(tabs->tabText(0), QStringLiteral("FFT Mag R/I"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("DIFF"));
        const QList<QPair<const char*, int>> hosts = {
            {"widget_chirp1Mag", 0},  {"widget_chirp1Ant1", 0}, {"widget_chirp1Ant2", 0}, {"widget_chirp2Mag", 0},
            {"widget_chirp2Ant1", 0}, {"widget_chirp2Ant2", 0}, {"widget_chirp1Diff", 1}, {"widget_chirp2Diff", 1}};
        for (const auto& [name, tab] : hosts) {
            // Hosts are found by object name, so renaming a widget in the form fails here.
            const QWidget* host = f.w->ui->findChild<QWidget*>(QLatin1String(name));
            QVERIFY2(host, name);
            QCOMPARE(tab_of(tabs, host), tab);
        }
    }

    // Each row names a host widget, its Y-axis title and, in chart order, each series as
    // "name|#rrggbb".
    void charts_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("y_title");
        QTest::addColumn<QStringList>("series"); // name|colour per series, in order
        QTest::newRow("chirp1 mag") << "widget_chirp1Mag"
                                    << "Chirp1 Magnitude" << QStringList{"ant1|#3b82f6", "ant2|#880000"};
        QTest::newRow("chirp1 ant1") << "widget_chirp1Ant1"
                                     << "Chirp1 Ant1" << QStringList{"real|#3b82f6", "imag|#ffd700"};
        QTest::newRow("chirp1 ant2") << "widget_chirp1Ant2"
                                     << "Chirp1 Ant2" << QStringList{"real|#3b82f6", "imag|#ffd700"};
        QTest::newRow("chirp2 mag") << "widget_chirp2Mag"
                                    << "Chirp2 Magnitude" << QStringList{"ant1|#3b82f6", "ant2|#880000"};
        QTest::newRow("chirp2 ant1") << "widget_chirp2Ant1"
                                     << "Chirp2 Ant1" << QStringList{"real|#3b82f6", "imag|#ffd700"};
        QTest::newRow("chirp2 ant2") << "widget_chirp2Ant2"
                                     << "Chirp2 Ant2" << QStringList{"real|#3b82f6", "imag|#ffd700"};
        QTest::newRow("chirp1 diff") << "widget_chirp1Diff"
                                     << "Chirp1 Diff (dB)" << QStringList{"Diff Mag|#32cd32"};
        QTest::newRow("chirp2 diff") << "widget_chirp2Diff"
                                     << "Chirp2 Diff (dB)" << QStringList{"Diff Mag|#32cd32"};
    }
    void charts() {
        QFETCH(QString, host);
        QFETCH(QString, y_title);
        QFETCH(QStringList, series);
        Fixture f;
        const auto* w = f.w.get();
        // An unknown host makes value() return null axes, so the QVERIFY after it fails instead of
        // the test crashing.
        const QMap<QString, QPair<QValueAxis*, QValueAxis*>> axes = {
            {"widget_chirp1Mag", {w->chirp1Mag_axX, w->chirp1Mag_axY}},
            {"widget_chirp1Ant1", {w->chirp1Ant1_axX, w->chirp1Ant1_axY}},
            {"widget_chirp1Ant2", {w->chirp1Ant2_axX, w->chirp1Ant2_axY}},
            {"widget_chirp2Mag", {w->chirp2Mag_axX, w->chirp2Mag_axY}},
            {"widget_chirp2Ant1", {w->chirp2Ant1_axX, w->chirp2Ant1_axY}},
            {"widget_chirp2Ant2", {w->chirp2Ant2_axX, w->chirp2Ant2_axY}},
            {"widget_chirp1Diff", {w->chirp1Diff_axX, w->chirp1Diff_axY}},
            {"widget_chirp2Diff", {w->chirp2Diff_axX, w->chirp2Diff_axY}}};
        const QMap<QString, QList<QLineSeries*>> members = {
            {"widget_chirp1Mag", {w->series_chirp1Ant1_mag, w->series_chirp1Ant2_mag}},
            {"widget_chirp1Ant1", {w->series_chirp1Ant1_real, w->series_chirp1Ant1_imag}},
            {"widget_chirp1Ant2", {w->series_chirp1Ant2_real, w->series_chirp1Ant2_imag}},
            {"widget_chirp2Mag", {w->series_chirp2Ant1_mag, w->series_chirp2Ant2_mag}},
            {"widget_chirp2Ant1", {w->series_chirp2Ant1_real, w->series_chirp2Ant1_imag}},
            {"widget_chirp2Ant2", {w->series_chirp2Ant2_real, w->series_chirp2Ant2_imag}},
            {"widget_chirp1Diff", {w->series_chirp1_diff}},
            {"widget_chirp2Diff", {w->series_chirp2_diff}}};
        const auto [axX, axY] = axes.value(host);
        QVERIFY(axX && axY);
        QCOMPARE(axY->titleText(), y_title);
        QVERIFY(axX->titleText().isEmpty());

        const QList<QLineSeries*> ss = members.value(host);
        QCOMPARE(ss.size(), series.size());
        // The chart is taken from the first series; the check that follows then shows that every
        // listed series sits on this same chart.
        QChart* chart = ss.first()->chart();
        QVERIFY(chart);
        QCOMPARE(chart->series().size(), series.size()); // nothing else on the chart
        QVERIFY(chart->legend()->isVisible());
        // The first view of the chart's scene is taken as its chart view and must be antialiased
        // and placed inside the host widget.
        const auto* view = qobject_cast<QChartView*>(chart->scene()->views().value(0));
        QVERIFY(view);
        QVERIFY(view->renderHints() & QPainter::Antialiasing);
        QVERIFY(w->ui->findChild<QWidget*>(host)->isAncestorOf(view));
        for (int i = 0; i < ss.size(); ++i) {
            const QStringList nc = series.at(i).split(QLatin1Char('|'));
            QLineSeries* s = ss.at(i);
            // The position in chart->series() must follow the listed order.
            QCOMPARE(chart->series().at(i), s); // built in the listed order
            QCOMPARE(s->name(), nc.at(0));
            // QColor::name() gives lowercase #rrggbb, which is the form used in the data rows.
            QCOMPARE(s->pen().color().name(), nc.at(1));
            QCOMPARE(s->pen().widthF(), 2.0);
            QCOMPARE(s->attachedAxes().size(), 2);
            QVERIFY(s->attachedAxes().contains(axX));
            QVERIFY(s->attachedAxes().contains(axY));
            // Every series starts with no points before any file is run.
            QCOMPARE(s->count(), 0);
        }
    }

    // Kinds: 0 means no form file, 1 means a form that holds no widgets, 2 means the form without
    // btn_run.
    void form_errors_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("missing") << 0;
        QTest::newRow("loads to nothing") << 1;
        QTest::newRow("no run button") << 2;
    }
    void form_errors() {
        QFETCH(int, kind);
        // Kind 1 replaces the whole form with an empty ui element, kind 2 removes btn_run, and
        // kind 0 keeps the text but it is never written.
        const auto edit = [kind](QByteArray form) {
            if (kind == 1)
                return QByteArray("<?xml version=\"1.0\"?><ui version=\"4.0\"></ui>");
            if (kind == 2)
                return drop_widget(form, "QPushButton", "btn_run");
            return form;
        };
        // write is false only for kind 0, which leaves the folder without a spectraLab.ui.
        EditedForm form(edit, kind != 0);
        const QString err = construction_error();
        switch (kind) {
        case 0:
            QVERIFY2(err.startsWith(QStringLiteral("Open UI failed: ")), qPrintable(err));
            // The open error must end with the form path in parentheses.
            QVERIFY2(err.endsWith(QStringLiteral(" (") + form.path() + QStringLiteral(")")), qPrintable(err));
            break;
        case 1:
            QCOMPARE(err, QStringLiteral("Load ") + form.path() + QStringLiteral(" failed"));
            break;
        default:
            // For a missing widget only the widget's name is required in the message; its wording
            // is not fixed.
            QVERIFY2(err.contains(QStringLiteral("btn_run")), qPrintable(err));
        }
    }

    // A missing field is noticed only when Run reads it: the fields before it
    // are taken, nothing is drawn.
    void missing_field_fails_at_run() {
        // The temporary working directory and the log capture are set up before the window, so Run
        // writes and logs into them.
        testsupport::TempCwd cwd;
        testsupport::LogCapture log;
        // lineE_removeDC is removed from the form, yet the constructor still succeeds and leaves
        // that member null.
        EditedForm form([](QByteArray f) { return drop_widget(f, "QLineEdit", "lineE_removeDC"); });
        SpectraLab w;
        QVERIFY(!w.lineE_removeDC);
        const QString path = cwd.path() + QStringLiteral("/c.dat");
        // Five frames are written, which is why total_frames must be 5 after Run.
        QVERIFY(testsupport::write_fifo_capture(
            path, testsupport::fifo_capture_lines(spectest::frames(5, 1, 16, spectest::moving_peak))));
        w.lineE_path->setText(path);
        w.lineE_chirpNum->setText(QStringLiteral("1"));
        w.lineE_nextFrameIdx->setText(QStringLiteral("2"));
        // Run takes the path, chirp count and next frame index; it then stops at the missing
        // field, before logging "Processing" or drawing anything.
        w._on_run_clicked();
        QCOMPARE(w.total_frames, 5);
        QCOMPARE(w.chirpNum, 1);
        QCOMPARE(w.current_frame_idx, 2);
        QVERIFY(!log.texts(QStringLiteral("spectraLab")).filter(QStringLiteral("Processing")).size());
        QCOMPARE(w.series_chirp1Ant1_mag->count(), 0);
    }
};

// QTEST_MAIN creates the application the widgets and charts need and runs every private slot as a
// test.
QTEST_MAIN(TestSpectraLabWindow)
#include "test_spectralab_window.moc"
