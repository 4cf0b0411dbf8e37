// What painting would leave out without a word: barcodes whose text their symbology cannot
// encode and pictures that cannot be decoded draw nothing. Printing asks first, so the user
// hears of it; each problem is one line naming the page, the object and the reason.
#pragma once
#include <string>
#include <vector>

namespace pressel {

class TKPEngine;

std::vector<std::string> BarcodeProblems(TKPEngine &engine);
// Pictures of picture objects and page backgrounds (backgrounds only when the form prints
// them); decodes every picture once.
std::vector<std::string> PictureProblems(TKPEngine &engine);

} // namespace pressel
