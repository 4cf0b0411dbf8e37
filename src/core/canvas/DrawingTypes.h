// The drawing vocabulary: colours, pen and brush styles and font styles, as the canvas
// takes them and the document model stores them.
#pragma once
#include <cstdint>

namespace pressel {

// 0x00BBGGRR for RGB, 0x80000000 + index for system colours, clNone for no colour.
using TColor = int32_t;
constexpr TColor clBlack = 0x000000;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clNone = 0x1FFFFFFF;

enum TPenStyle : uint8_t {
    psSolid,
    psDash,
    psDot,
    psDashDot,
    psDashDotDot,
    psClear,
    psInsideFrame
};
enum TBrushStyle : uint8_t {
    bsSolid,
    bsClear,
    bsHorizontal,
    bsVertical,
    bsFDiagonal,
    bsBDiagonal,
    bsCross,
    bsDiagCross
};
// Font style set: bit n = value n.
enum TFontStyle : uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = uint8_t;

} // namespace pressel
