// What painting would leave out without a word: barcodes whose text their symbology cannot
// encode and pictures that cannot be decoded draw nothing. Printing asks first, so the user
// hears of it; each problem is one line naming the page, the object and the reason.
#pragma once
#include "kpclasses/PaintMode.h"

#include <string>
#include <vector>

namespace pressel {

class TKPEngine;

std::vector<std::string> BarcodeProblems(TKPEngine &engine);
// Pictures of picture objects and page backgrounds (backgrounds only when the form prints
// them); decodes every picture once.
std::vector<std::string> PictureProblems(TKPEngine &engine);
// The same for painting in a mode: backgrounds when that mode paints them (print: the
// form's print option; the others: its show option).
std::vector<std::string> PictureProblems(TKPEngine &engine, TkpPaintMode mode);
// Every page background that cannot be decoded, painted or not.
std::vector<std::string> BackgroundProblems(TKPEngine &engine);

} // namespace pressel
