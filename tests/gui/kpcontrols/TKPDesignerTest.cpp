// The design surface widget driven with real mouse and key events on the offscreen
// platform; the model is checked, and the pixels only where they are fixed: handle
// colours and the exclusive-or outline.
#include "kpcontrols/TKPDesigner.h"
#include "kpclasses/KPObject.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace pressel {

namespace {

// A letter page centred on a 900 x 1200 designer: the page starts at (42, 72).
class DesignerWidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        w.SetFormEngine(&engine);
        w.SetCenter(true);
        w.resize(900, 1200);
        w.show();
        page = engine.Pages(0);
        ASSERT_EQ(w.PageRect().Left, 42);
        ASSERT_EQ(w.PageRect().Top, 72);
    }
    TKPFrame *Frame(int32_t l, int32_t t, int32_t wd, int32_t h) {
        TKPFrame *f = page->AddFrame();
        f->SetLeft(l), f->SetTop(t), f->SetWidth(wd), f->SetHeight(h);
        return f;
    }
    // The control point of a page point.
    QPoint At(int32_t x, int32_t y) const { return {42 + x, 72 + y}; }
    // A press, moves in steps and a release, as a hand would make them.
    void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers m = {}) {
        QTest::mousePress(&w, Qt::LeftButton, m, from);
        for (int i = 1; i <= 4; ++i)
            QTest::mouseMove(&w, from + (to - from) * i / 4);
        QTest::mouseRelease(&w, Qt::LeftButton, m, to);
    }
    // A press with a chosen event time, for the double-click rule.
    void PressAt(QPoint p, ulong time) {
        QMouseEvent e(QEvent::MouseButtonPress, p, w.mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
        e.setTimestamp(time);
        QApplication::sendEvent(&w, &e);
    }
    QImage Shot() { return w.grab().toImage().convertToFormat(QImage::Format_RGB32); }
    std::vector<TKorvanStream *> Sel() { return w.Designer().Selection(); }

    TKPEngine engine;
    TKPDesigner w;
    TKPPage *page = nullptr;
};

TEST_F(DesignerWidgetTest, MouseSelectsMovesAndResizes) {
    TKPFrame *a = Frame(100, 100, 40, 20), *b = Frame(300, 100, 40, 20);
    int selectionChanges = 0;
    QObject::connect(&w, &TKPDesigner::selectionChange, [&] { ++selectionChanges; });

    QTest::mouseClick(&w, Qt::LeftButton, {}, At(10, 500)); // empty page area
    EXPECT_TRUE(w.Designer().PageSelected());
    QTest::mouseClick(&w, Qt::LeftButton, {}, At(120, 110));
    QTest::mouseClick(&w, Qt::LeftButton, Qt::ShiftModifier, At(320, 110));
    EXPECT_EQ(Sel(), (std::vector<TKorvanStream *>{a, b}));
    EXPECT_GE(selectionChanges, 3);

    Drag(At(320, 110), At(340, 120)); // a press on one of them moves both
    EXPECT_EQ(a->BoundsRect(), (TRect{120, 110, 160, 130}));
    EXPECT_EQ(b->BoundsRect(), (TRect{320, 110, 360, 130}));

    // Under the threshold: a click, nothing moves; on one of several it selects that alone.
    Drag(At(120, 120), At(123, 122));
    EXPECT_EQ(a->Left(), 120);
    EXPECT_EQ(Sel(), (std::vector<TKorvanStream *>{a}));
    Drag(At(160, 130), At(180, 150)); // handle 5
    EXPECT_EQ(a->BoundsRect(), (TRect{120, 110, 180, 150}));

    Drag(At(5, 400), At(400, 105)); // a band from empty page area
    EXPECT_EQ(Sel(), (std::vector<TKorvanStream *>{b, a}));

    QTest::mousePress(&w, Qt::RightButton, {}, At(10, 500));
    QTest::mouseRelease(&w, Qt::RightButton, {}, At(10, 500));
    EXPECT_EQ(w.Designer().SelectedObjectCount(), 2); // the right button changes nothing
}

TEST_F(DesignerWidgetTest, KeysNudgeResizeAndStep) {
    TKPFrame *a = Frame(100, 100, 40, 20), *b = Frame(300, 100, 40, 20);
    QTest::mouseClick(&w, Qt::LeftButton, {}, At(120, 110));
    QTest::keyClick(&w, Qt::Key_Right, Qt::ControlModifier);
    QTest::keyClick(&w, Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(&w, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(a->BoundsRect(), (TRect{101, 108, 141, 127}));
    QTest::keyClick(&w, Qt::Key_Down);
    EXPECT_EQ(Sel(), (std::vector<TKorvanStream *>{b}));
    QTest::keyClick(&w, Qt::Key_Left);
    EXPECT_EQ(Sel(), (std::vector<TKorvanStream *>{a}));
}

TEST_F(DesignerWidgetTest, AddModePlacesAnObjectWhereClicked) {
    int added = 0;
    QObject::connect(&w, &TKPDesigner::afterAdd, [&] { ++added; });
    w.SetAddClass(&TKPFrame::StaticClass());
    EXPECT_EQ(w.cursor().shape(), Qt::DragMoveCursor);
    QTest::mouseMove(&w, At(200, 300));
    QTest::mouseClick(&w, Qt::LeftButton, {}, At(200, 300));
    ASSERT_EQ(page->ChildCount(), 1);
    EXPECT_EQ(static_cast<TKPObject *>(page->Child(0))->Left(), 200);
    EXPECT_EQ(static_cast<TKPObject *>(page->Child(0))->Top(), 300);
    EXPECT_EQ(added, 1);
    EXPECT_EQ(w.Designer().AddClass, nullptr);
    EXPECT_EQ(w.cursor().shape(), Qt::ArrowCursor);
}

TEST_F(DesignerWidgetTest, DoubleClickAbandonsTheDrag) {
    TKPFrame *a = Frame(100, 100, 40, 20);
    TKPObject *dbl = nullptr;
    QObject::connect(&w, &TKPDisplay::dblClickObject, [&](TKPObject *o) { dbl = o; });
    PressAt(At(120, 110), 100000);
    QTest::mouseRelease(&w, Qt::LeftButton, {}, At(120, 110));
    PressAt(At(120, 110), 100200); // 200 ms later: a double click
    EXPECT_EQ(dbl, a);
    QCoreApplication::processEvents(); // the queued cancel arrives
    for (int i = 1; i <= 4; ++i)
        QTest::mouseMove(&w, At(120 + 10 * i, 110 + 5 * i));
    QTest::mouseRelease(&w, Qt::LeftButton, {}, At(160, 130));
    EXPECT_EQ(a->BoundsRect(), (TRect{100, 100, 140, 120}));
}

TEST_F(DesignerWidgetTest, HandleColoursAndTheOutline) {
    Frame(100, 100, 40, 20);
    Frame(300, 100, 40, 20);
    QTest::mouseClick(&w, Qt::LeftButton, {}, At(120, 110));
    QImage one = Shot();
    EXPECT_EQ(QColor(one.pixel(At(100, 100) + QPoint(1, 1))), QColor(0, 0, 255));
    EXPECT_EQ(QColor(one.pixel(At(120, 100))), QColor(0, 0, 255)); // a middle handle
    QTest::mouseClick(&w, Qt::LeftButton, Qt::ShiftModifier, At(320, 110));
    QImage two = Shot();
    EXPECT_EQ(QColor(two.pixel(At(100, 100) + QPoint(1, 1))), QColor(0, 128, 128));
    EXPECT_EQ(QColor(two.pixel(At(340, 120))), QColor(0, 128, 128));
    EXPECT_NE(QColor(two.pixel(At(120, 100))), QColor(0, 128, 128)); // no middle handles

    QTest::mouseClick(&w, Qt::LeftButton, {}, At(120, 110)); // selects that one alone
    const QImage &cached = w.PageImage();
    auto rowDiffers = [&](const QImage &img, int y, int x0, int x1) {
        int n = 0;
        for (int x = x0; x <= x1; ++x)
            n += img.pixel(x, y) != cached.pixel(x, y);
        return n;
    };
    QTest::mousePress(&w, Qt::LeftButton, {}, At(120, 110));
    QTest::mouseMove(&w, At(125, 110));
    QTest::mouseMove(&w, At(130, 120)); // outline at page (110, 110)-(150, 130)
    QImage first = Shot();
    // (Left of its right-middle handle at page x 140.)
    EXPECT_GT(rowDiffers(first, 72 + 110, 42 + 112, 42 + 135), 5);
    QTest::mouseMove(&w, At(140, 140)); // drawn again elsewhere: the old one is gone
    QImage second = Shot();
    EXPECT_EQ(rowDiffers(second, 72 + 110, 42 + 112, 42 + 135), 0);
    EXPECT_GT(rowDiffers(second, 72 + 130, 42 + 122, 42 + 158), 5);
    QTest::mouseRelease(&w, Qt::LeftButton, {}, At(140, 140));
    EXPECT_TRUE(w.Designer().Outlines().empty());

    // A band begun on the grey around the page shows there too (white in exclusive-or
    // mode would be lost on mid grey).
    QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mousePress(&w, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(&w, QPoint(30, 30));
    QTest::mouseMove(&w, QPoint(80, 100));
    QImage band = Shot();
    int black = 0;
    for (int x = 12; x < 40; ++x)
        black += QColor(band.pixel(x, 10)) == QColor(Qt::black);
    EXPECT_GT(black, 5);
    EXPECT_GT(rowDiffers(band, 99, 44, 78), 5);  // on the page: the exclusive-or dots
    EXPECT_EQ(rowDiffers(band, 100, 44, 78), 0); // the band's bottom row is 99
    QTest::mouseRelease(&w, Qt::LeftButton, {}, QPoint(80, 100));
    EXPECT_EQ(rowDiffers(Shot(), 10, 12, 40), 0);
}

} // namespace

} // namespace pressel
