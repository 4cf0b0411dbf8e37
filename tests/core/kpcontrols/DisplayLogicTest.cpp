// The page display's rules without a window: engine and page, zoom, autosize and stretch,
// fitting into a scroll box, painting the page image and dispatching presses.
#include "../paint/PaintFixture.h"
#include "kpcontrols/KPDisplayLogic.h"

namespace pressel::test {

struct FakeHost : IDisplayHost {
    int invalidated = 0;
    std::vector<TSize> sizes;
    uint32_t tick = 10000;
    void Invalidate() override { ++invalidated; }
    void ApplySize(int32_t w, int32_t h) override { sizes.push_back({w, h}); }
    uint32_t TickCount() override { return tick; }
};

class DisplayLogicTest : public PaintTest {
protected:
    FakeHost host;
    TKPDisplayLogic display{&host};
};

TEST_F(DisplayLogicTest, AttachingAnEngineShowsPageZeroAndFollowsItsChanges) {
    EXPECT_EQ(display.PageIndex(), -1);
    display.SetFormEngine(&engine);
    EXPECT_EQ(display.PageIndex(), 0);
    EXPECT_EQ(display.CurrentPage(), page);
    EXPECT_TRUE(engine.HasDisplayListener(&display));
    int before = host.invalidated;
    page->SetColor(0x123456); // a change report reaches the display
    EXPECT_GT(host.invalidated, before);
    EXPECT_TRUE(display.ImageStale());
    display.SetFormEngine(nullptr);
    EXPECT_FALSE(engine.HasDisplayListener(&display));
    EXPECT_EQ(display.CurrentPage(), nullptr);
    EXPECT_EQ(display.PageCount(), 0);
}

// The designer and the batch window show one form side by side: each display follows the
// engine's changes, and one going away leaves the other attached.
TEST_F(DisplayLogicTest, SeveralDisplaysFollowOneEngineAndHeldChangesArriveOnceAtTheEnd) {
    FakeHost otherHost;
    auto other = std::make_unique<TKPDisplayLogic>(&otherHost);
    display.SetFormEngine(&engine);
    other->SetFormEngine(&engine);
    int before = host.invalidated, otherBefore = otherHost.invalidated;
    page->SetColor(0x123456);
    EXPECT_GT(host.invalidated, before);
    EXPECT_GT(otherHost.invalidated, otherBefore);

    other.reset();
    EXPECT_TRUE(engine.HasDisplayListener(&display));
    before = host.invalidated;
    page->SetColor(0x654321);
    EXPECT_GT(host.invalidated, before);

    // Held changes are noted only; the last release reports one change of the form.
    int reports = 0;
    TKorvanStream *reported = nullptr;
    engine.OnChange = [&](TKPEngine *, TKorvanStream *object, bool) {
        ++reports;
        reported = object;
    };
    engine.HoldChanges();
    engine.HoldChanges();
    before = host.invalidated;
    for (int i = 0; i < 5; ++i)
        page->SetColor(0x010101 * i);
    engine.ReleaseChanges();
    EXPECT_EQ(reports, 0);
    EXPECT_EQ(host.invalidated, before);
    engine.ReleaseChanges();
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(reported, engine.Form());
    EXPECT_GT(host.invalidated, before);
    engine.ReleaseChanges(); // one release too many changes nothing
    engine.HoldChanges();
    engine.ReleaseChanges(); // nothing changed while held: no report
    EXPECT_EQ(reports, 1);
    page->SetColor(0x111111);
    EXPECT_EQ(reports, 2);
}

TEST_F(DisplayLogicTest, DestroyingTheEngineDetachesIt) {
    auto other = std::make_unique<TKPEngine>();
    display.SetFormEngine(other.get());
    other.reset();
    EXPECT_EQ(display.FormEngine(), nullptr);
    EXPECT_EQ(display.CurrentPage(), nullptr);
}

TEST_F(DisplayLogicTest, PageIndexOutsideTheFormBecomesMinusOneAndEveryAssignmentReports) {
    engine.AddPage();
    display.SetFormEngine(&engine);
    int reports = 0;
    display.OnChangePage = [&] { ++reports; };
    struct {
        int in, out;
    } cases[] = {{1, 1}, {1, 1}, {2, -1}, {-1, -1}, {-2, -1}, {0, 0}};
    for (auto c : cases) {
        display.SetPageIndex(c.in);
        EXPECT_EQ(display.PageIndex(), c.out) << c.in;
    }
    EXPECT_EQ(reports, 6);
    TKPDisplayLogic alone;
    alone.SetPageIndex(0); // no engine: nothing shown
    EXPECT_EQ(alone.PageIndex(), -1);
}

TEST_F(DisplayLogicTest, ShowingAPageComputesTheExpressions) {
    auto *a = Add<TKPField>(0, 0, 10, 10);
    a->SetFieldName("A");
    a->SetFormat(kpInteger);
    a->SetAsString("4");
    auto *b = Add<TKPField>(0, 20, 10, 10);
    b->SetFieldName("B");
    b->SetExpression("<A>*3");
    display.SetFormEngine(&engine);
    EXPECT_EQ(b->AsFloat(), 12);
}

TEST_F(DisplayLogicTest, AutosizeAndStretchExcludeEachOtherAndSizeTheControl) {
    display.SetFormEngine(&engine);
    display.SetScale(50);
    display.SetAutosize(true);
    EXPECT_EQ(display.Width(), 408);
    EXPECT_EQ(display.Height(), 528);
    EXPECT_EQ(host.sizes.back(), (TSize{408, 528}));
    display.SetBounds(10, 10); // replaced by the page's size
    EXPECT_EQ(display.Width(), 408);
    display.SetStretch(true);
    EXPECT_FALSE(display.Autosize());
    display.SetBounds(1632, 1000); // min(2, 0.947) -> 94.696..
    EXPECT_DOUBLE_EQ(display.Scale(), 94.696);
    display.Resized(816, 2112);
    EXPECT_DOUBLE_EQ(display.Scale(), 100);
    display.SetAutosize(true);
    EXPECT_FALSE(display.Stretch());
}

TEST_F(DisplayLogicTest, ZoomsAtWhichThePageImageCannotExistAreRefused) {
    page->SetPaperSize(kpCustomPaper);
    page->SetWidth(12000);
    page->SetHeight(12000);
    display.SetFormEngine(&engine);
    display.SetAutosize(true);
    EXPECT_TRUE(display.SetScale(25));
    size_t sizes = host.sizes.size();
    EXPECT_FALSE(display.SetScale(800));
    EXPECT_DOUBLE_EQ(display.Scale(), 25);
    EXPECT_EQ(host.sizes.size(), sizes); // nothing was resized
    EXPECT_FALSE(display.ApplyZoom(TZoomBox{800, 600}, 900));
    EXPECT_DOUBLE_EQ(display.Scale(), 25);
    EXPECT_TRUE(display.SetScale(0)); // invalid scales still become 100
    EXPECT_DOUBLE_EQ(display.Scale(), 100);
}

TEST_F(DisplayLogicTest, ApplyZoomFitsThePageIntoTheBox) {
    display.SetFormEngine(&engine);
    display.SetCenter(true);
    const TZoomBox box{600, 500, 4, 17, 17};
    struct {
        const char *zoom;
        double scale;
        TSize size;
        bool stretch;
    } cases[] = {
        // Letter is taller than the box: the width leaves room for the scroll bar.
        {"PW", 70.928, {579, 749}, true},  {"PH", 46.969, {596, 496}, true},
        {"200", 200, {1632, 2112}, false}, {"50", 50, {579, 528}, false},
        {"abc", 50, {596, 496}, true}, // other text: Stretch on, fill the box
        {"0", 50, {596, 496}, true},
    };
    for (auto c : cases) {
        display.SetScale(50);
        display.SetBounds(596, 496);
        EXPECT_TRUE(display.ApplyZoom(box, c.zoom)) << c.zoom;
        EXPECT_NEAR(display.Scale(), c.scale, 1e-9) << c.zoom;
        EXPECT_EQ((TSize{display.Width(), display.Height()}), c.size) << c.zoom;
        EXPECT_EQ(display.Stretch(), c.stretch) << c.zoom;
        EXPECT_FALSE(display.Autosize()) << c.zoom;
    }
    TKPDisplayLogic noPage;
    EXPECT_FALSE(noPage.ApplyZoom(box, "PW"));
}

TEST_F(DisplayLogicTest, PaintImagePaintsThePageAndFillsTheStripsAround) {
    display.SetFormEngine(&engine);
    display.SetCenter(true);
    display.SetScale(50);
    display.SetBounds(500, 528); // page 408 x 528: centred horizontally only
    canvas.Calls.clear();
    display.PaintImage(canvas);
    EXPECT_EQ(display.PageRect(), (TRect{46, 0, 454, 528}));
    EXPECT_FALSE(display.ImageStale());
    auto fills = canvas.Of("FillRect");
    ASSERT_GE(fills.size(), 2u);
    // The last two fills are the left and right strips in grey; top and bottom lie on
    // the client edges and are not drawn.
    EXPECT_EQ(fills[fills.size() - 2].Rect, (TRect{0, 0, 46, 528}));
    EXPECT_EQ(fills.back().Rect, (TRect{454, 0, 500, 528}));
    EXPECT_EQ(fills.back().Brush.Color, TKPDisplayLogic::kDefaultColor);
    TKPDisplayLogic empty(&host);
    canvas.Calls.clear();
    empty.PaintImage(canvas);
    EXPECT_EQ(canvas.Ops(), "FillRect");
    EXPECT_EQ(canvas.Calls[0].Rect, (TRect{0, 0, 100, 100}));
}

TEST_F(DisplayLogicTest, PressesDispatchClicksButtonsAndDoubleClicks) {
    auto *frame = Add<TKPFrame>(10, 10, 50, 50);
    auto *button = Add<TKPButton>(100, 10, 50, 20);
    display.SetFormEngine(&engine);
    std::vector<std::string> seen;
    display.OnClickObject = [&](TKPObject *o) {
        seen.push_back(o == frame ? "click frame" : o ? "click other" : "click none");
    };
    display.OnDblClickObject = [&](TKPObject *o) {
        seen.push_back(o == frame ? "dbl frame" : "dbl other");
    };
    display.OnClickButton = [&](TKPButton *b) { seen.push_back(b == button ? "button" : "?"); };
    display.MouseDown(mbLeft, 0, {20, 20});
    host.tick += 100;
    display.MouseDown(mbLeft, 0, {20, 20});
    host.tick += 300;
    display.MouseDown(mbLeft, 0, {20, 20});
    host.tick += 1000;
    display.MouseDown(mbRight, 0, {20, 20}); // ignored
    display.MouseDown(mbLeft, ssShift, {110, 15});
    host.tick += 1000;
    display.MouseDown(mbLeft, 0, {500, 500});
    EXPECT_EQ(seen, (std::vector<std::string>{"click frame", "dbl frame", "dbl frame", "button",
                                              "click none"}));
    EXPECT_EQ(display.PressShift(), 0);
    display.OnClickButton = nullptr; // without a button handler a button is an object
    host.tick += 1000;
    display.MouseDown(mbLeft, 0, {110, 15});
    EXPECT_EQ(seen.back(), "click other");
}

} // namespace pressel::test
