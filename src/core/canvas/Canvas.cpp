/*
 * Resolves colours to RGB, converts point sizes to font heights, and holds the process-wide canvas
 * factory pointer that Install sets and Current reads.
 */
#include "canvas/Canvas.h"

namespace pressel {

namespace {
constexpr TColor Rgb(int r, int g, int b) {
    return r | (g << 8) | (b << 16);
}

// The standard colour scheme, by system colour index.
constexpr TColor kSystemColors[] = {
    Rgb(200, 200, 200), Rgb(0, 0, 0),       Rgb(153, 180, 209), Rgb(191, 205, 219),
    Rgb(240, 240, 240), Rgb(255, 255, 255), Rgb(100, 100, 100), Rgb(0, 0, 0),
    Rgb(0, 0, 0),       Rgb(0, 0, 0),       Rgb(180, 180, 180), Rgb(244, 247, 252),
    Rgb(171, 171, 171), Rgb(51, 153, 255),  Rgb(255, 255, 255), Rgb(240, 240, 240),
    Rgb(160, 160, 160), Rgb(109, 109, 109), Rgb(0, 0, 0),       Rgb(67, 78, 84),
    Rgb(255, 255, 255), Rgb(105, 105, 105), Rgb(227, 227, 227), Rgb(0, 0, 0),
    Rgb(255, 255, 225), Rgb(0, 0, 0),       Rgb(0, 102, 204),   Rgb(185, 209, 234),
    Rgb(215, 228, 242), Rgb(51, 153, 255),  Rgb(240, 240, 240),
};

// A function-local static is initialised on its first call, so Install and Current work even when
// called from other static initialisers.
TCanvasFactory *&FactorySlot() {
    static TCanvasFactory *factory = nullptr;
    return factory;
}
} // namespace

int32_t FontHeightForPoints(int points, int pixelsPerInch) {
    long long n = static_cast<long long>(points) * (pixelsPerInch > 0 ? pixelsPerInch : 96);
    // Rounds half up to whole pixels and negates the result, giving an em height. For 10 points at
    // 96 ppi, 960 / 72 is 13.3 and (960 + 36) / 72 gives 13, so the result is -13. A resolution of
    // 0 or less counts as 96.
    return -static_cast<int32_t>((n + 36) / 72);
}

TColor ColorToRGB(TColor color) {
    if (color == clNone)
        return clNone;
    uint32_t c = static_cast<uint32_t>(color);
    if (c & 0x80000000u) {
        // The low byte is the index; an index past the table resolves to black.
        uint32_t index = c & 0xFFu;
        if (index < sizeof kSystemColors / sizeof kSystemColors[0])
            return kSystemColors[index];
        return 0;
    }
    // Clearing the top byte keeps only 0x00BBGGRR.
    return static_cast<TColor>(c & 0x00FFFFFFu);
}

TCanvasFactory *TCanvasFactory::Current() {
    return FactorySlot();
}
void TCanvasFactory::Install(TCanvasFactory *factory) {
    FactorySlot() = factory;
}

} // namespace pressel
