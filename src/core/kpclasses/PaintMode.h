// What a page paint is for: it decides which aids, objects and texts are drawn.
#pragma once
#include <cstdint>

namespace pressel {

enum TkpPaintMode : uint8_t {
    kpPaintView,        // plain display, image and RTF export
    kpPaintDesign,      // the design surface
    kpPaintActive,      // a display with live field editors
    kpPaintPrint,       // paper
    kpPaintPrintDesign, // paper with the design aids
};

class TCanvas;

} // namespace pressel
