// The preview window's rules without a window: the copy of the form, the page tabs with
// and without virtual pages, the caption, the options at the start and at the close, the
// close question, the export name, and the settings the designer keeps for it.
#include "kpclasses/KPObject.h"
#include "kpclasses/Print.h"
#include "preview/PreviewLogic.h"
#include "preview/PreviewSettings.h"
#include "text/CodePage.h"

#include <gtest/gtest.h>

using namespace pressel;

namespace {

const std::string kPreview = "\xD4\xA4\xC0\xC0"; // 预览 in code page 936

} // namespace

// Load makes a separate copy of the source's two pages and their objects, and SaveTo writes the
// copy's edits back into the source.
TEST(PreviewLogic, CopiesTheFormAndHandsItBackOnlyWhenSaved) {
    CodePage::SetSystem("936");
    TKPEngine source;
    source.AddPage();
    TKPText *text = source.Pages(0)->AddText();
    text->SetText("original");
    TKPPreviewLogic preview;
    preview.Load(source);
    ASSERT_EQ(preview.Engine().PageCount(), 2);
    auto *copy = static_cast<TKPText *>(preview.Engine().Pages(0)->Objects(0));
    ASSERT_NE(copy, text);
    copy->SetText("edited");
    EXPECT_EQ(text->Text(), "original"); // the edits stay on the copy
    EXPECT_EQ(preview.TabCaptions(), (std::vector<std::string>{"Page 1", "Page 2"}));
    // WindowCaption puts the fixed title bytes of kPreview before the page text, counting the
    // index from 1 and using the count as given.
    EXPECT_EQ(preview.WindowCaption(0, 2), kPreview + " - Page 1 of 2");
    EXPECT_EQ(preview.WindowCaption(1, 2), kPreview + " - Page 2 of 2");
    preview.SaveTo(source);
    ASSERT_EQ(source.PageCount(), 2);
    EXPECT_EQ(static_cast<TKPText *>(source.Pages(0)->Objects(0))->Text(), "edited");
    // The window's own engine as the window defines it; whether the page backgrounds print
    // is the source's choice (the designer's 打印背景).
    EXPECT_EQ(TKPPreviewLogic().Engine().PaintOptions(), 0xDF);
    EXPECT_EQ(preview.Engine().PrintJob(), "\xD4\xA4\xC0\xC0\xB4\xF2\xD3\xA1");
    EXPECT_FALSE(preview.Engine().WantExceptions());
    // The copy takes only the 0x80 bit from the source, because 0xDF & (options | 0x7F) is 0x5F
    // plus that bit. A source with bit 7 clear yields 0x5F, and one with it set yields 0xDF.
    for (TkpPaintOptions options : {0xFF & ~(1 << kpShowActiveBorder), int(kDefaultPaintOptions)}) {
        source.SetPaintOptions(static_cast<TkpPaintOptions>(options));
        preview.Load(source);
        EXPECT_EQ(preview.Engine().PaintOptions(), 0xDF & (options | 0x7F)) << options;
    }
}

TEST(PreviewLogic, VirtualPagesComeFromTheOwnersEvents) {
    TKPEngine source;
    source.Pages(0)->SetPageName("Front");
    source.AddPage()->SetPageName("Back");
    std::vector<int> asked;
    source.OnPreviewPageCount = [](TKPEngine *, int &count) { count = 3; };
    TKPPreviewLogic preview;
    preview.Load(source);
    // Without the page show event the tabs are the form's pages; the count may still change.
    EXPECT_EQ(preview.TabCaptions(), (std::vector<std::string>{"Front", "Back", "NEW"}));
    // The third tab has no form page of its own and is captioned NEW, while the tabs before it map
    // to the page with the same index.
    EXPECT_EQ(preview.PageOfTab(1), 1);
    EXPECT_EQ(preview.WindowCaption(1, 3), kPreview + " - Page 2 of 3");

    // The show handler records each virtual page it is asked for and starts with actual at 0; only
    // virtual page 2 is moved to the second form page.
    source.OnPreviewPageShow = [&asked](TKPEngine *, int virtualPage, int &actual) {
        asked.push_back(virtualPage);
        EXPECT_EQ(actual, 0);
        if (virtualPage == 2)
            actual = 1;
    };
    preview.Load(source);
    EXPECT_TRUE(preview.VirtualPages());
    EXPECT_EQ(preview.TabCaptions(), (std::vector<std::string>{"Page 1", "Page 2", "Page 3"}));
    EXPECT_EQ(preview.PageOfTab(1), 0); // a handler that leaves the page shows the first
    // The caption follows the virtual page last shown through PageOfTab, here 1, and not the index
    // passed in.
    EXPECT_EQ(preview.WindowCaption(0, 3), kPreview + " - Page 2 of 3"); // the virtual page
    EXPECT_EQ(preview.PageOfTab(2), 1);
    EXPECT_EQ(preview.CurrentVirtualPage(), 2);
    // Load itself asks for nothing; only the two PageOfTab calls reach the handler.
    EXPECT_EQ(asked, (std::vector<int>{1, 2}));
}

TEST(PreviewLogic, OptionsAtTheStartAndAsTheUserLeavesThem) {
    // The second argument is a screen value: at 640 the window opens maximized even though the
    // default options leave that bit off, and at 1024 it does not.
    TPreviewView v = PreviewViewFromOptions(kDefaultPreviewOptions, 1024);
    EXPECT_FALSE(v.Maximized);
    EXPECT_TRUE(v.Toolbar && v.ButtonCaptions && v.PageTabs && v.BottomTabs);
    EXPECT_TRUE(v.AllowClear && v.AllowOpen && v.AllowExport && v.AllowPrint);
    EXPECT_FALSE(v.SaveVisible);
    EXPECT_TRUE(PreviewViewFromOptions(kDefaultPreviewOptions, 640).Maximized);
    // With only the save-button bit set, every toolbar and permission flag is off and only the
    // save button shows.
    TPreviewView none = PreviewViewFromOptions(PreviewBit(kpSaveButton), 800);
    EXPECT_FALSE(none.Toolbar || none.AllowClear || none.AllowPrint);
    EXPECT_TRUE(none.SaveVisible);

    // The maximized bit is written only when the window was maximized and the screen value is
    // 1024. At 640 it is dropped even for a maximized window.
    struct Case {
        bool maximized;
        int screen;
        bool wantMaximized;
    } cases[] = {{true, 1024, true}, {true, 640, false}, {false, 1024, false}};
    for (const Case &c : cases) {
        TPreviewView left = v;
        left.ButtonCaptions = false;
        left.BottomTabs = false;
        TkpPreviewOptions o = PreviewOptionsFromView(
            kDefaultPreviewOptions | PreviewBit(kpMaximized), left, c.maximized, c.screen);
        EXPECT_EQ(HasPreviewOption(o, kpMaximized), c.wantMaximized) << c.screen;
        EXPECT_FALSE(HasPreviewOption(o, kpButtonCaptions));
        EXPECT_FALSE(HasPreviewOption(o, kpBottomTabs));
        EXPECT_TRUE(HasPreviewOption(o, kpToolbar));
        EXPECT_TRUE(HasPreviewOption(o, kpAllowExport)); // the others are kept
    }
}

TEST(PreviewLogic, CloseAsksOnlyWithSaveShownAndEdits) {
    int asked = 0;
    auto answer = [&asked](TPreviewAnswer a) {
        return [&asked, a] {
            ++asked;
            return a;
        };
    };
    // No question is asked unless both flags are true, and that outcome is pcCancel, so asked
    // stays 0.
    EXPECT_EQ(PreviewCloseDecision(false, true, answer(paYes)), pcCancel);
    EXPECT_EQ(PreviewCloseDecision(true, false, answer(paYes)), pcCancel);
    EXPECT_EQ(asked, 0);
    // Each of the three answers is asked once and maps Yes to pcSave, No to pcCancel and Cancel to
    // pcStay.
    EXPECT_EQ(PreviewCloseDecision(true, true, answer(paYes)), pcSave);
    EXPECT_EQ(PreviewCloseDecision(true, true, answer(paNo)), pcCancel);
    EXPECT_EQ(PreviewCloseDecision(true, true, answer(paCancel)), pcStay);
    EXPECT_EQ(asked, 3);
}

TEST(PreviewLogic, ExportNamesTakeTheFiltersExtension) {
    // The number picks the export filter's extension, and a name that already has an extension
    // keeps it whatever the filter.
    EXPECT_EQ(PreviewExportFileName("/tmp/out", 12), "/tmp/out.pdf");
    EXPECT_EQ(PreviewExportFileName("/tmp/out", 1), "/tmp/out.rtf");
    EXPECT_EQ(PreviewExportFileName("/tmp/out", 5), "/tmp/out.kpt");
    EXPECT_EQ(PreviewExportFileName("/tmp/out.kpb", 12), "/tmp/out.kpb");
}

TEST(PreviewLogic, EnginePreviewRunsTheInstalledWindow) {
    TKPEngine engine;
    // PreviewHandler returns a shared slot. With nothing in it, Preview throws EKPError, and the
    // slot is emptied again at the end so that later tests find it empty.
    PreviewHandler() = nullptr;
    EXPECT_THROW(engine.Preview(), EKPError);
    TKPEngine *seen = nullptr;
    PreviewHandler() = [&seen](TKPEngine &e) {
        seen = &e;
        return true;
    };
    EXPECT_TRUE(engine.Preview());
    EXPECT_EQ(seen, &engine);
    PreviewHandler() = nullptr;
}

TEST(PreviewSettings, ReadIntoTheEngineAndWrittenBackInOrder) {
    TKPEngine engine;
    TStringList settings;
    // The zoom line is not a preview key and is ignored, and the lower-case key pvmaximize with Y
    // turns the maximized bit on.
    settings.Lines = {"zoom=100", "pvToolbar=n", "pvPageTabs=N", "pvmaximize=Y", "pvZoom=75"};
    engine.SetPreviewOptions(kDefaultPreviewOptions | PreviewBit(kpSaveButton));
    ReadPreviewSettings(settings, engine);
    const TkpPreviewOptions o = engine.PreviewOptions();
    EXPECT_TRUE(HasPreviewOption(o, kpToolbar)); // only the exact "N" turns a toggle off
    EXPECT_FALSE(HasPreviewOption(o, kpPageTabs));
    EXPECT_TRUE(HasPreviewOption(o, kpMaximized));
    EXPECT_TRUE(HasPreviewOption(o, kpSaveButton)); // options without a setting are kept
    EXPECT_EQ(engine.PreviewZoom(), "75");

    TStringList none;
    engine.SetPreviewZoom("PW");
    // With no lines at all, the toggles read go back to maximize off and page tabs on, while the
    // zoom stays.
    ReadPreviewSettings(none, engine);
    EXPECT_FALSE(HasPreviewOption(engine.PreviewOptions(), kpMaximized));
    EXPECT_TRUE(HasPreviewOption(engine.PreviewOptions(), kpPageTabs));
    EXPECT_EQ(engine.PreviewZoom(), "PW"); // an absent pvZoom keeps the zoom

    engine.SetPreviewOptions(kDefaultPreviewOptions & ~PreviewBit(kpBottomTabs));
    engine.SetPreviewZoom("PH");
    TStringList out;
    out.Lines = {"zoom=100", "pvToolbar=n"};
    // Existing lines keep their place and a known key is rewritten where it stands. The keys
    // missing from the list follow in a fixed order, written as Y for on and N for off.
    WritePreviewSettings(out, engine);
    EXPECT_EQ(out.Lines, (std::vector<std::string>{"zoom=100", "pvToolbar=Y", "pvmaximize=N",
                                                   "pvButtonCaptions=Y", "pvPageTabs=Y",
                                                   "pvBottomTabs=N", "pvZoom=PH"}));
}
