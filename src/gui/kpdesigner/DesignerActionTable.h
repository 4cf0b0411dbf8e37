// One row of the designer's action table (see DesignerActions.cpp).
#pragma once
#include "kpdesigner/TfmKPDesigner.h"

#include <functional>

namespace pressel {

enum TActionCategory { acFile, acEdit, acView, acZoom, acAdd, acTools, acAlign, acHelp, acKeys };
enum TActionNeeds { naAlways, naDesign, naWindow };

struct TfmKPDesigner::ActionRow {
    const char *Name;
    const char *Caption; // UTF-8
    const char *Key;     // QKeySequence text, "" for none
    TActionCategory Category;
    int Tag;
    bool Hidden;
    TActionNeeds Needs;
    std::function<void(TfmKPDesigner *)> Handler;
};

} // namespace pressel
