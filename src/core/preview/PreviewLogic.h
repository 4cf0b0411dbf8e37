// The preview window without its window: the engine of its own that holds the copy of
// the form, the page tabs (the form's pages or the owner's virtual pages), the caption,
// which commands the options allow, the options recorded when it closes, the close
// question's outcome and the export file name.
#pragma once
#include "kpclasses/KPEngine.h"
#include "kpdesigner/DesignerSettings.h"

#include <string>
#include <vector>

namespace pressel {

constexpr TkpPreviewOptions PreviewBit(TkpPreviewOption o) {
    return static_cast<TkpPreviewOptions>(1u << o);
}
constexpr bool HasPreviewOption(TkpPreviewOptions options, TkpPreviewOption o) {
    return (options & PreviewBit(o)) != 0;
}
// Every option but the Save button: a window that no Preview has set up yet.
constexpr TkpPreviewOptions kWindowPreviewOptions = 511;

// The view the options ask for when the window starts, and the view the user leaves.
struct TPreviewView {
    bool Maximized = false;
    bool Toolbar = true;
    bool ButtonCaptions = true;
    bool PageTabs = true;
    bool BottomTabs = true;
    bool AllowClear = true;
    bool AllowOpen = true;
    bool AllowExport = true;
    bool AllowPrint = true;
    bool SaveVisible = false;
};
// The view at the start: maximised with kpMaximized or on a screen exactly 640 pixels wide.
TPreviewView PreviewViewFromOptions(TkpPreviewOptions options, int screenWidth);
// The options as the user leaves the window: kpMaximized only when maximised on a screen
// wider than 640 pixels; the four view toggles from the view; the others as they were.
TkpPreviewOptions PreviewOptionsFromView(TkpPreviewOptions options, const TPreviewView &view,
                                         bool maximized, int screenWidth);

// What closing the window does.
enum TPreviewClose { pcSave, pcCancel, pcStay };
enum TPreviewAnswer { paYes, paNo, paCancel };
// With Save shown and the display edited the question is asked (Yes saves, No discards,
// Cancel stays); otherwise the window closes without saving. ask is called only then.
template <class Ask> TPreviewClose PreviewCloseDecision(bool saveVisible, bool edited, Ask ask) {
    if (!saveVisible || !edited)
        return pcCancel;
    switch (ask()) {
    case paYes:
        return pcSave;
    case paNo:
        return pcCancel;
    default:
        return pcStay;
    }
}

// The filter text of the export dialog.
extern const char *const kPreviewExportFilter;
// A name without extension gets the chosen export filter's extension.
std::string PreviewExportFileName(const std::string &fileName, int filterIndex);

class TKPPreviewLogic {
public:
    // The window's own engine as the window defines it: every paint option but the active
    // border, caption "预览", print job "预览打印", zoom "PW", no exceptions for name clashes,
    // only stored fields in data files.
    TKPPreviewLogic();
    TKPPreviewLogic(const TKPPreviewLogic &) = delete;
    TKPPreviewLogic &operator=(const TKPPreviewLogic &) = delete;

    TKPEngine &Engine() { return engine_; }

    std::string CaptionText; // in the system code page
    std::string ZoomCode = "PW";
    TkpPreviewOptions Options = kWindowPreviewOptions;
    bool Ready = false;

    // Takes the source engine's page events and copies its form.
    void Load(TKPEngine &source);
    // Copies the (edited) form back into the source engine.
    void SaveTo(TKPEngine &source);

    // Virtual pages: the page show event is assigned.
    bool VirtualPages() const { return static_cast<bool>(engine_.OnPreviewPageShow); }
    // The number of tabs: the form's pages passed through the page count event.
    int PageCount();
    // The caption of every tab: "Page n" with virtual pages, else the page's name.
    std::vector<std::string> TabCaptions();
    // The form page that tab i shows (with virtual pages asked from the page show event,
    // and i remembered as the current virtual page).
    int PageOfTab(int tab);
    int CurrentVirtualPage() const { return currentVirtualPage_; }
    // "CAPTION - Page n of m": n is the current virtual page with virtual pages, else the
    // display's page (displayPage, from 0), m the number of tabs.
    std::string WindowCaption(int displayPage, int tabCount) const;
    // Empties the data of every field of the copy.
    void ClearData() { engine_.ClearData(); }

private:
    TKPEngine engine_;
    int currentVirtualPage_ = 0;
};

} // namespace pressel
