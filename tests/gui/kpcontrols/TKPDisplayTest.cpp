// The page display as a window: painting from the cached image, presses through real
// mouse events, zooming inside a scroll area.
#include "kpcontrols/TKPDisplay.h"
#include "common/ErrorReport.h"
#include "kpclasses/KPObject.h"

#include <QScrollArea>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <gtest/gtest.h>

namespace pressel {

// One 100 x 60 frame at (40, 40) on the first page. The press tests aim at it.
class DisplayWidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        page = engine.Pages(0); // Letter, 816 x 1056
        frame = static_cast<TKPFrame *>(page->AddObject(TKPFrame::StaticClass()));
        frame->SetLeft(40);
        frame->SetTop(40);
        frame->SetWidth(100);
        frame->SetHeight(60);
    }
    TKPEngine engine;
    TKPPage *page = nullptr;
    TKPFrame *frame = nullptr;
};

// In this test the page is centred at half scale in a 500 x 600 widget.
TEST_F(DisplayWidgetTest, PaintsThePageCentredAndReusesTheImage) {
    TKPDisplay display;
    display.SetFormEngine(&engine);
    display.SetCenter(true);
    display.SetScale(50); // 408 x 528
    display.resize(500, 600);
    display.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&display));
    QTest::qWait(20);
    // The page is centred at (500 - 408) / 2 = 46 and (600 - 528) / 2 = 36, so it ends at 46 + 408
    // = 454 and 36 + 528 = 564.
    EXPECT_EQ(display.PageRect(), (TRect{46, 36, 454, 564}));
    const QImage &image = display.PageImage();
    // The cached image covers the whole widget, including the grey strip around the page.
    ASSERT_EQ(image.size(), QSize(500, 600));
    EXPECT_EQ(image.pixelColor(10, 10), QColor(128, 128, 128)); // the strip
    EXPECT_EQ(image.pixelColor(250, 300), QColor(Qt::white));   // the page
    EXPECT_FALSE(display.Logic().ImageStale());
    // An unchanged cache key shows that the image was reused, not rebuilt.
    const qint64 key = image.cacheKey();
    display.update();
    QTest::qWait(20);
    EXPECT_EQ(display.PageImage().cacheKey(), key); // a plain repaint only copies
    // The low byte holds red, so 0x0000FF paints as (255, 0, 0).
    page->SetColor(0x0000FF);                       // a change rebuilds it
    QTest::qWait(20);
    EXPECT_EQ(display.PageImage().pixelColor(250, 300), QColor(255, 0, 0));
}

TEST_F(DisplayWidgetTest, PressesReportObjectsAndDoubleClicks) {
    TKPDisplay display;
    display.SetFormEngine(&engine);
    display.resize(900, 1100);
    display.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&display));
    QSignalSpy clicks(&display, &TKPDisplay::clickObject);
    QSignalSpy doubles(&display, &TKPDisplay::dblClickObject);
    // The display is unscaled and uncentred here, so (50, 50) lies inside the frame's 40–140 by
    // 40–100 box, while (500, 500) below lies outside it.
    QTest::mouseClick(&display, Qt::LeftButton, {}, QPoint(50, 50));
    ASSERT_EQ(clicks.size(), 1);
    EXPECT_EQ(clicks[0][0].value<TKPObject *>(), frame);
    QTest::mouseClick(&display, Qt::LeftButton, {}, QPoint(500, 500));
    ASSERT_EQ(clicks.size(), 2);
    EXPECT_EQ(clicks[1][0].value<TKPObject *>(), nullptr);
    // A right-button press reports nothing.
    QTest::mouseClick(&display, Qt::RightButton, {}, QPoint(50, 50));
    EXPECT_EQ(clicks.size(), 2);
    // Two presses 100 ms apart (by the events' time): the second is a double click.
    QTest::mousePress(&display, Qt::LeftButton, {}, QPoint(60, 60));
    EXPECT_EQ(clicks.size(), 3);
    QTest::mousePress(&display, Qt::LeftButton, {}, QPoint(60, 60), 100);
    QTest::mouseRelease(&display, Qt::LeftButton, {}, QPoint(60, 60));
    // The second press is reported only as a double click, and the release adds no click.
    EXPECT_EQ(clicks.size(), 3);
    ASSERT_EQ(doubles.size(), 1);
    EXPECT_EQ(doubles[0][0].value<TKPObject *>(), frame);
}

TEST_F(DisplayWidgetTest, FitWidthInAScrollArea) {
    QScrollArea box;
    box.resize(600, 500);
    // setWidget gives the scroll area ownership of the display, so it is not deleted here.
    auto *display = new TKPDisplay;
    box.setWidget(display);
    display->SetFormEngine(&engine);
    display->SetCenter(true);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    ASSERT_TRUE(display->ApplyZoom(&box, "PW"));
    const int b = 2 * box.frameWidth();
    const int v = display->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // The fitted width leaves out both frame edges and the vertical scroll bar's width.
    EXPECT_EQ(display->width(), 600 - b - v); // room for the vertical scroll bar
    EXPECT_TRUE(display->Stretch());
    EXPECT_NEAR(display->Scale(), 100.0 * display->height() / 1056, 0.01);
    ASSERT_TRUE(display->ApplyZoom(&box, 200));
    // At 200 % the 816 x 1056 page becomes 1632 x 2112, and stretching is turned off.
    EXPECT_EQ(display->size(), QSize(1632, 2112));
    EXPECT_FALSE(display->Stretch());
}

// The page gets a custom paper size of zero width. It is painted twice, through update and through
// repaint, yet the error must be reported only once.
TEST_F(DisplayWidgetTest, APageThatCannotBePaintedReportsOnce) {
    QStringList errors;
    SetErrorHandler([&](const QString &m) { errors << m; });
    page->SetPaperSize(kpCustomPaper);
    page->SetWidth(0);
    TKPDisplay display;
    display.SetFormEngine(&engine);
    display.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&display));
    display.update();
    QTest::qWait(20);
    display.repaint();
    // The handler is reset before errors goes out of scope, since the lambda captures it by
    // reference.
    SetErrorHandler(nullptr);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], "Page width is zero");
}

} // namespace pressel
