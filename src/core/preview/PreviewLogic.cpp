/*
 * Holds the preview window's own engine and the settings around it. Load copies a source engine
 * in, along with its page handlers and its print-background bit, and SaveTo copies it back. Tab
 * captions, tab-to-page mapping and the window caption depend on whether virtual pages are in use.
 * The free functions translate between option bits and the view's flags.
 */
#include "preview/PreviewLogic.h"

#include "kpclasses/KPForm.h"
#include "kpdesigner/DesignerRules.h"
#include "text/CodePage.h"

namespace pressel {

// Descriptions and patterns alternate, separated by '|'. Their order decides which extension each
// filter index selects.
const char *const kPreviewExportFilter =
    "Rich Text (*.rtf)|*.rtf|Enhanced Metafile (*.emf)|*.emf|Windows Metafile (*.wmf)|*.wmf|"
    "Korvan Form Binary (*.kpb)|*.kpb|Korvan Form Text (*.kpt)|*.kpt|Korvan Form XML  "
    "(*.kpx)|*.kpx|Korvan Form Data (*.kpd)|*.kpd|XML (*.xml)|*.xml|BMP (*.bmp)|*.bmp|JPG "
    "(*.jpg)|*.jpg|GIF (*.gif)|*.gif|PDF (*.pdf)|*.pdf|All Files (*.*)|*.*";

TPreviewView PreviewViewFromOptions(TkpPreviewOptions o, int screenWidth) {
    TPreviewView v;
    // A screen exactly 640 wide always opens maximized, whatever the option says.
    v.Maximized = HasPreviewOption(o, kpMaximized) || screenWidth == 640;
    v.Toolbar = HasPreviewOption(o, kpToolbar);
    v.ButtonCaptions = HasPreviewOption(o, kpButtonCaptions);
    v.PageTabs = HasPreviewOption(o, kpPageTabs);
    v.BottomTabs = HasPreviewOption(o, kpBottomTabs);
    v.AllowClear = HasPreviewOption(o, kpAllowClear);
    v.AllowOpen = HasPreviewOption(o, kpAllowOpen);
    v.AllowExport = HasPreviewOption(o, kpAllowExport);
    v.AllowPrint = HasPreviewOption(o, kpAllowPrint);
    v.SaveVisible = HasPreviewOption(o, kpSaveButton);
    return v;
}

TkpPreviewOptions PreviewOptionsFromView(TkpPreviewOptions options, const TPreviewView &view,
                                         bool maximized, int screenWidth) {
    auto set = [&options](TkpPreviewOption o, bool on) {
        // Sets or clears the option's bit and leaves every other bit as it came in.
        options = static_cast<TkpPreviewOptions>(on ? (options | PreviewBit(o))
                                                    : (options & ~PreviewBit(o)));
    };
    set(kpMaximized, maximized && screenWidth > 640);
    set(kpToolbar, view.Toolbar);
    set(kpButtonCaptions, view.ButtonCaptions);
    set(kpPageTabs, view.PageTabs);
    set(kpBottomTabs, view.BottomTabs);
    return options;
}

std::string PreviewExportFileName(const std::string &fileName, int filterIndex) {
    return WithFilterExtension(fileName, kPreviewExportFilter, filterIndex);
}

TKPPreviewLogic::TKPPreviewLogic() {
    // Turns on all eight low paint-option bits except the active-border one.
    engine_.SetPaintOptions(static_cast<TkpPaintOptions>(0xFF & ~(1u << kpShowActiveBorder)));
    CaptionText = "\xD4\xA4\xC0\xC0"; // 预览 in code page 936
    engine_.SetPreviewCaption(CaptionText);
    // The print job name is converted from UTF-8 to the system code page.
    engine_.SetPrintJob(CodePage::System().FromUtf8("预览打印"));
    engine_.SetPreviewZoom("PW");
    engine_.SetWantExceptions(false);
    engine_.SetStoreAllFields(false);
}

void TKPPreviewLogic::Load(TKPEngine &source) {
    // Copying the handlers makes page counting and page showing answer as they do for the source.
    engine_.OnPreviewPageCount = source.OnPreviewPageCount;
    engine_.OnPreviewPageShow = source.OnPreviewPageShow;
    currentVirtualPage_ = 0;
    // The preview prints as its source would: with the page backgrounds or without.
    const TkpPaintOptions background = 1u << kpPrintBackground;
    // The preview engine keeps its own paint options except the print-background bit, which it
    // takes from the source.
    engine_.SetPaintOptions(static_cast<TkpPaintOptions>((engine_.PaintOptions() & ~background) |
                                                         (source.PaintOptions() & background)));
    engine_.Assign(&source);
}

void TKPPreviewLogic::SaveTo(TKPEngine &source) {
    source.Assign(&engine_);
}

int TKPPreviewLogic::PageCount() {
    return engine_.PreviewPageCount();
}

std::vector<std::string> TKPPreviewLogic::TabCaptions() {
    const int n = PageCount();
    std::vector<std::string> captions;
    // Guards against a negative page count.
    captions.reserve(n > 0 ? n : 0);
    const bool virtualPages = VirtualPages();
    const int formPages = engine_.PageCount();
    for (int i = 0; i < n; ++i) {
        if (virtualPages)
            captions.push_back("Page " + std::to_string(i + 1));
        else if (i < formPages)
            captions.push_back(engine_.Pages(i)->PageName());
        else
            captions.push_back("NEW"); // more tabs than pages: the tab keeps its first caption
    }
    return captions;
}

int TKPPreviewLogic::PageOfTab(int tab) {
    if (!VirtualPages())
        return tab;
    int actual = 0;
    // Asks the handler which real page shows this virtual tab. The tab is remembered for
    // WindowCaption.
    engine_.OnPreviewPageShow(&engine_, tab, actual);
    currentVirtualPage_ = tab;
    return actual;
}

std::string TKPPreviewLogic::WindowCaption(int displayPage, int tabCount) const {
    // Page numbers are shown 1-based: page 0 of 3 tabs gives "… - Page 1 of 3".
    const int current = VirtualPages() ? currentVirtualPage_ : displayPage;
    return CaptionText + " - Page " + std::to_string(current + 1) + " of " +
           std::to_string(tabCount);
}

} // namespace pressel
