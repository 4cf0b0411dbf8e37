// Millimetres from the View menu, exact centimetre rulers, and the zoom by Ctrl+wheel and
// the zoom keys, on the real designer window.
#include "DesignerTestSupport.h"

#include "kpcontrols/ZoomSteps.h"
#include "kpdesigner/DesignSurface.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QSpontaneKeyEvent>
#include <QWheelEvent>
#include <QWindow>

using namespace pressel;
using namespace pressel::test;

namespace {

QScrollArea *ScrollBox(TfmKPDesigner *w) {
    return w->findChild<QScrollArea *>(QStringLiteral("ScrollBox"));
}

// The page point (form pixels, not truncated) under a point of the scroll box's view.
QPointF PagePointAt(TfmKPDesigner *w, QPoint inView) {
    TDesignSurface *d = w->Design();
    const QPoint onSurface = d->mapFrom(ScrollBox(w)->viewport(), inView);
    const TRect r = d->PageRect();
    return {(onSurface.x() - r.Left) / d->ZoomFactor(), (onSurface.y() - r.Top) / d->ZoomFactor()};
}

// Turns the wheel by notches over a point of the view: a spontaneous event goes to the
// window, as a mouse wheel's does (QTest's own way of sending input), and the window hands
// it to the widget under the pointer, whose parents get it when it ignores it.
void TurnWheel(TfmKPDesigner *w, QPoint inView, int notches, Qt::KeyboardModifiers mods) {
    QWidget *view = ScrollBox(w)->viewport();
    const QPointF local = view->mapTo(w, inView);
    const QPointF global = view->mapToGlobal(inView);
    QWheelEvent event(local, global, QPoint(), QPoint(0, notches * 120), Qt::NoButton, mods,
                      Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&event);
    qApp->notify(w->windowHandle(), &event);
    QCoreApplication::processEvents();
}

bool IsSilver(const QImage &image, int x, int y) {
    return image.pixel(x, y) == qRgb(192, 192, 192);
}

class DesignerUnitsZoomTest : public DesignerWindowTest {
protected:
    std::unique_ptr<TfmKPDesigner> ShownWindow() {
        auto w = MakeWindow();
        w->resize(900, 700);
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
        return w;
    }
};

} // namespace

TEST_F(DesignerUnitsZoomTest, MillimetresFromTheViewMenu) {
    auto w = ShownWindow();
    ClickMenuPath(w.get(), {"查看(&V)", "坐标(&C)", "坐标用毫米"});
    EXPECT_EQ(w->Engine()->RulerUnits(), kpMillimeters);
    EXPECT_TRUE(w->Action("vaMM")->isChecked());
    EXPECT_FALSE(w->Action("vaInches")->isChecked());

    // The pointer over the page: its position in millimetres.
    TDesignSurface *d = w->Design();
    const TRect r = d->PageRect();
    QTest::mouseMove(d, QPoint(r.Left + 378, r.Top + 189));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->StatusText(4).endsWith(" MM"); }));
    EXPECT_EQ(w->StatusText(4), "100.0, 50.0 MM");

    // The rulers at 100%: 10 mm lines on the pixel nearest to true size (the 20 cm line on
    // the 756th pixel), dotted 5 mm lines between them, nothing in between.
    QApplication::processEvents();
    d->repaint();
    const QImage &image = d->PageImage();
    ASSERT_FALSE(image.isNull());
    const int y = r.Top + 500; // between two horizontal lines
    for (int at : {38, 76, 113, 378, 756})
        EXPECT_TRUE(IsSilver(image, r.Left + at, y)) << at;
    for (int at : {37, 39, 112, 755, 757})
        EXPECT_FALSE(IsSilver(image, r.Left + at, y)) << at;
    int dotted = 0; // the 5 mm line at 19 pixels: some of its pixels are silver, not all
    for (int yy = r.Top + 400; yy < r.Top + 480; ++yy)
        dotted += IsSilver(image, r.Left + 19, yy) ? 1 : 0;
    EXPECT_GT(dotted, 10);
    EXPECT_LT(dotted, 70);

    // At 200% the position is still in form units.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(w.get(), Qt::Key_Equal, Qt::ControlModifier);
    ASSERT_EQ(d->Scale(), 200);
    const TRect r2 = d->PageRect();
    QTest::mouseMove(d, QPoint(r2.Left + 756, r2.Top + 378));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->StatusText(4) == "100.0, 50.0 MM"; }))
        << w->StatusText(4).toStdString();

    w.reset();
    EXPECT_EQ(ReadSettings().Value("units"), "MM");
    auto again = MakeWindow();
    EXPECT_TRUE(again->Action("vaMM")->isChecked());
    EXPECT_EQ(again->Engine()->RulerUnits(), kpMillimeters);
}

TEST_F(DesignerUnitsZoomTest, CtrlWheelZoomsAboutThePointer) {
    auto w = ShownWindow();
    ASSERT_EQ(w->Design()->Scale(), 100);
    QScrollBar *vbar = ScrollBox(w.get())->verticalScrollBar();

    // Without Ctrl the wheel scrolls and the zoom stays.
    const QPoint at(300, 200);
    TurnWheel(w.get(), at, -1, Qt::NoModifier);
    EXPECT_EQ(w->Design()->Scale(), 100);
    EXPECT_GT(vbar->value(), 0);

    struct Step {
        int notches;
        double scale;
        bool menuChecked; // a zoom choice holds the check mark
    } steps[] = {{1, 125, false}, {2, 200, true}, {1, 300, false}, {-2, 150, true}};
    for (const Step &s : steps) {
        SCOPED_TRACE(s.scale);
        const QPointF before = PagePointAt(w.get(), at);
        TurnWheel(w.get(), at, s.notches, Qt::ControlModifier);
        EXPECT_EQ(w->Design()->Scale(), s.scale);
        const QPointF after = PagePointAt(w.get(), at);
        EXPECT_NEAR(after.x(), before.x(), 1.0);
        EXPECT_NEAR(after.y(), before.y(), 1.0);
        EXPECT_EQ(w->Action("za200")->isChecked(), s.scale == 200);
        EXPECT_EQ(w->Action("za150")->isChecked(), s.scale == 150);
        EXPECT_EQ(w->Action("za100")->isChecked(), false);
        EXPECT_EQ(s.menuChecked,
                  w->Action("za200")->isChecked() || w->Action("za150")->isChecked());
    }
    // A zoom no menu choice names is kept in the settings.
    TurnWheel(w.get(), at, -1, Qt::ControlModifier);
    EXPECT_EQ(w->Design()->Scale(), 125);
    w.reset();
    EXPECT_EQ(ReadSettings().Value("zoom"), "125");
    auto again = ShownWindow();
    EXPECT_EQ(again->Design()->Scale(), 125);
}

TEST_F(DesignerUnitsZoomTest, ZoomKeysStepBetween25And400) {
    auto w = ShownWindow();
    QWidget *view = ScrollBox(w.get())->viewport();
    const QPoint middle(view->width() / 2, view->height() / 2);
    QTest::keyClick(w.get(), Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_EQ(w->Design()->Scale(), 125);
    const QPointF centre = PagePointAt(w.get(), middle);
    QTest::keyClick(w.get(), Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_EQ(w->Design()->Scale(), 150);
    EXPECT_NEAR(PagePointAt(w.get(), middle).x(), centre.x(), 1.0);
    EXPECT_NEAR(PagePointAt(w.get(), middle).y(), centre.y(), 1.0);
    for (int i = 0; i < 6; ++i)
        QTest::keyClick(w.get(), Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_EQ(w->Design()->Scale(), 400);
    QTest::keyClick(w.get(), Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(w->Design()->Scale(), 100);
    EXPECT_TRUE(w->Action("za100")->isChecked());
    for (int i = 0; i < 8; ++i)
        QTest::keyClick(w.get(), Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(w->Design()->Scale(), 25);
    QTest::keyClick(w.get(), Qt::Key_Plus, Qt::ControlModifier); // the keypad's plus
    EXPECT_EQ(w->Design()->Scale(), 33);
    // Fit width, then a step in goes to the next level above the fitted zoom.
    w->Action("zaPW")->trigger();
    const double fitted = w->Design()->Scale();
    QTest::keyClick(w.get(), Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_EQ(w->Design()->Scale(), StepZoomLevel(fitted, 1));
    EXPECT_FALSE(w->Action("zaPW")->isChecked());
}
