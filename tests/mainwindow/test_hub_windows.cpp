// Every window the main window opens fits a 1366 x 768 laptop screen when it
// is first shown: its frame leaves room for a title bar, it can be no larger
// than that, and every control sits wholly inside the window (charts may
// scroll inside it, controls may not be cut off).
#include "hub_rig.h"
#include "libs/dodaz/seams.h"
#include "tests/support/box_recorder.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QSet>
#include <QTest>

using hubtest::HubRig;

namespace {

// The screen every window must fit: check_fits compares frame width with 1366, and frame height
// plus any missing title-bar room with 768.
const QSize kScreen(1366, 768);
// Room a window manager's title bar takes above a frameless client area.
constexpr int kTitleBar = 40;

// Collects the shown top-level windows, menus left out, so window_fits can subtract the set taken
// before a click from the set after it and keep only what the click opened.
QSet<QWidget*> visible_windows() {
    QSet<QWidget*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->isWindow() && !w->inherits("QMenu"))
            out.insert(w);
    return out;
}

// True when an ancestor strictly between the widget and the window is a scroll area; such a
// control may lie outside its viewport because it scrolls, so cut_off_control skips it.
bool in_scroll_area(const QWidget* w, const QWidget* window) {
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        if (qobject_cast<const QAbstractScrollArea*>(p))
            return true;
    return false;
}

// The first control that is not wholly inside each of its parents, or empty.
QString cut_off_control(QWidget* window) {
    // Only buttons, line edits, combo boxes and spin boxes count as controls; hidden ones and
    // those under a scroll area are passed over.
    for (QWidget* c : window->findChildren<QWidget*>()) {
        const bool control = qobject_cast<QAbstractButton*>(c) || qobject_cast<QLineEdit*>(c) ||
                             qobject_cast<QComboBox*>(c) || qobject_cast<QAbstractSpinBox*>(c);
        if (!control || !c->isVisibleTo(window) || in_scroll_area(c, window))
            continue;
        // Maps the control's rectangle into each ancestor in turn up to the window; e.g. a 100x20
        // button at x 1300 in a 1280-wide panel ends at 1400, outside 1280, and is reported with
        // both sizes. The walk stops at the window itself.
        for (QWidget* p = c->parentWidget(); p; p = p->parentWidget()) {
            const QRect r(c->mapTo(p, QPoint(0, 0)), c->size());
            if (!p->rect().contains(r))
                return QStringLiteral("%1 (%2) at %3,%4 %5x%6 outside %7 %8x%9")
                    .arg(c->objectName(), QLatin1String(c->metaObject()->className()))
                    .arg(r.x())
                    .arg(r.y())
                    .arg(r.width())
                    .arg(r.height())
                    .arg(p->objectName())
                    .arg(p->width())
                    .arg(p->height());
            if (p == window)
                break;
        }
    }
    return {};
}

void check_fits(QWidget* window) {
    const QString name = window->windowTitle();
    const QRect frame = window->frameGeometry();
    // Room still needed for a title bar: if the frame is 8 pixels taller than the client area, 32
    // more are added to the frame height; a frame already 40 or more taller adds 0.
    const int title = std::max(0, kTitleBar - (frame.height() - window->height()));
    QVERIFY2(frame.width() <= kScreen.width() && frame.height() + title <= kScreen.height(),
             qPrintable(QStringLiteral("%1: frame %2x%3").arg(name).arg(frame.width()).arg(frame.height())));
    // The operator can make it no larger than the screen either.
    const QSize least = window->minimumSize().expandedTo(window->minimumSizeHint());
    QVERIFY2(least.width() <= kScreen.width() && least.height() + title <= kScreen.height(),
             qPrintable(QStringLiteral("%1: at least %2x%3").arg(name).arg(least.width()).arg(least.height())));
    const QString cut = cut_off_control(window);
    QVERIFY2(cut.isEmpty(), qPrintable(name + QStringLiteral(": ") + cut));
}

} // namespace

class TestHubWindows : public QObject {
    Q_OBJECT
private slots:
    // Waits until the main window is shown, so its frame geometry is measured as it appears on
    // screen.
    void main_window_fits() {
        HubRig rig;
        QVERIFY(hubtest::wait_for([&] { return rig.hub->ui->isVisible(); }));
        check_fits(rig.hub->ui);
    }

    void window_fits_data() {
        // Each row is the object name of a hub button, looked up with findChild in window_fits.
        QTest::addColumn<QString>("button");
        for (const char* b : {"btn_planeFix", "btn_rangeBearing", "btn_rangeBearingAudit", "btn_stirLamp",
                              "btn_binTally", "btn_waveBench", "btn_knobBoard", "btn_toneBurst", "btn_listenPass",
                              "btn_chatterDial", "btn_powerWalker", "btn_flashLoader", "btn_sieve", "btn_spectraLab"})
            QTest::newRow(b) << QString::fromLatin1(b);
    }
    void window_fits() {
        QFETCH(QString, button);
        testsupport::Boxes boxes;
        // File and folder pickers and menus are replaced with handlers that return an empty path
        // or no action, so no real picker or menu is shown while a window opens.
        dodaz::seams::handlers().open_file = [](QWidget*, const QString&, const QString&, const QString&) {
            return QString();
        };
        dodaz::seams::handlers().open_folder = [](QWidget*, const QString&, const QString&) { return QString(); };
        dodaz::seams::handlers().menu = [](QMenu*, const QPoint&) -> QAction* { return nullptr; };
        testsupport::SimModule sim;
        HubRig rig;
        // The link is brought up first; the button must then be enabled before it is clicked.
        QVERIFY(rig.link_up(sim));
        auto* btn = rig.hub->ui->findChild<QPushButton*>(button);
        QVERIFY(btn);
        QVERIFY(btn->isEnabled());

        const QSet<QWidget*> before = visible_windows();
        btn->click();
        // The opened windows are taken after a 100 ms settle; an empty difference fails the row,
        // and every window the click opened is checked.
        hubtest::settle(100);
        const QSet<QWidget*> opened = visible_windows() - before;
        QVERIFY2(!opened.isEmpty(), "the button opened no window");
        for (QWidget* w : opened)
            check_fits(w);
    }
};

QTEST_MAIN(TestHubWindows)
#include "test_hub_windows.moc"
