/*
 * Moves a page's paper, orientation and size into the setup's fields and back. Show reads the page
 * and, for a custom paper, turns its pixel size into millimetres at the form's pixels per inch (96
 * when there is no form or it gives none), then hands over to PaperChanged, which overwrites the
 * size with the list's dimensions when it has them. Apply writes the fields back and, with
 * MatchStandard, first looks for a standard paper of the custom size.
 */
#include "PageSet/PageSetup.h"

#include <cmath>

namespace pressel {

namespace {

// Nearest integer, halves to even.
int RoundEven(double v) {
    // nearbyint rounds in the current rounding mode, half to even by default: 2.5 gives 2 and 3.5
    // gives 4.
    return static_cast<int>(std::nearbyint(v));
}

} // namespace

void TPageSetup::Show(const TKPPage &page) {
    Paper = page.PaperSize();
    Orientation = page.Orientation() == kpLandscape ? 1 : 0;
    if (Paper == kpCustomPaper) {
        const int ppi =
            page.Form() && page.Form()->PixelsPerInch() > 0 ? page.Form()->PixelsPerInch() : 96;
        // For example, 1123 pixels at 96 per inch: 1123 / 96 * 25.4 = 297.1, rounded to 297 mm,
        // then held within 10 ... 1000.
        HeightMm = ClampMm(RoundEven(static_cast<double>(page.Height()) / ppi * 25.4));
        WidthMm = ClampMm(RoundEven(static_cast<double>(page.Width()) / ppi * 25.4));
    }
    PaperChanged(papers_.PaperIndex(Paper));
}

void TPageSetup::PaperChanged(int listIndex) {
    // No selection gives paper code 0.
    Paper = listIndex < 0 ? 0 : papers_.PaperAt(listIndex);
    double h = 0, w = 0;
    if (papers_.GetDimensions(Paper, h, w)) {
        HeightMm = ClampMm(RoundEven(h * 25.4));
        WidthMm = ClampMm(RoundEven(w * 25.4));
    }
    // A custom paper is always portrait here, and its orientation cannot be chosen.
    if (Paper == kpCustomPaper) {
        Orientation = 0;
        OrientationEnabled = false;
    } else {
        OrientationEnabled = true;
    }
}

void TPageSetup::Apply(TKPPage &page) {
    int paper = Paper;
    if (MatchStandard && paper == kpCustomPaper)
        paper = papers_.FindPaper(HeightMm / 25.4, WidthMm / 25.4);
    page.SetPaperSize(static_cast<TkpPaperSize>(paper));
    if (paper == kpCustomPaper) {
        const int ppi =
            page.Form() && page.Form()->PixelsPerInch() > 0 ? page.Form()->PixelsPerInch() : 96;
        // The cast truncates: 297 mm at 96 per inch is 1122.5 pixels and becomes 1122.
        page.SetHeight(static_cast<int32_t>(HeightMm / 25.4 * ppi));
        page.SetWidth(static_cast<int32_t>(WidthMm / 25.4 * ppi));
    }
    page.SetOrientation(Orientation == 1 ? kpLandscape : kpPortrait);
}

} // namespace pressel
