// The page setup window's state and rules without the window: the chosen paper, the
// size in millimetres, the orientation and the "match a standard paper" choice, loaded
// from a page and applied to it.
#pragma once
#include "kpclasses/KPForm.h"
#include "kpclasses/Papers.h"

namespace pressel {

class TPageSetup {
public:
    explicit TPageSetup(const TStdPapers &papers) : papers_(papers) {}

    int Paper = kpA4;          // paper size code; kpCustomPaper for the custom size
    int HeightMm = 297;        // 10 ... 1000
    int WidthMm = 210;         // 10 ... 1000
    bool MatchStandard = true; // kept from one showing to the next
    int Orientation = 0;       // 0 portrait, 1 landscape
    bool OrientationEnabled = true;

    // Loads the page's paper, orientation and (custom paper) size, then runs PaperChanged.
    void Show(const TKPPage &page);
    // The paper list's position changed (-1: nothing selected).
    void PaperChanged(int listIndex);
    // OK: gives the page the chosen paper, size and orientation.
    void Apply(TKPPage &page);

    static int ClampMm(int mm) { return mm < 10 ? 10 : (mm > 1000 ? 1000 : mm); }

private:
    const TStdPapers &papers_;
};

} // namespace pressel
