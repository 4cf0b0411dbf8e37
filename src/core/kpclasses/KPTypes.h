// Enumerations, colors and type descriptors shared by the form document classes.
#pragma once
#include "korvanstream/TypeInfo.h"

#include <cstdint>

namespace pressel {

using TColor = int32_t;
constexpr TColor clBlack = 0x000000;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clNone = 0x1FFFFFFF;

enum TkpFrameType : uint8_t { kpSquare, kpRound, kpEllipse };
enum TkpAlignment : uint8_t { kpLeft, kpRight, kpCentered, kpJustified };
enum TkpFieldformat : uint8_t { kpText, kpInteger, kpFloat, kpPercent, kpDate, kpCheckbox,
                                kpCombobox, kpCombolist, kpMemo };
enum TkpPaperSize : uint8_t {
    kpLetter, kpLegal, kpCSheet, kpDSheet, kpESheet, kpTabloid, kpLedger, kpStatement,
    kpExecutive, kpA3, kpA4, kpA5, kpB4, kpB5, kpFolio, kpQuarto, kp10_14, kp11_17, kpEnv9,
    kpEnv10, kpEnv11, kpEnv12, kpEnv14, kpEnvDL, kpEnvC5, kpEnvC3, kpEnvC4, kpEnvC6, kpEnvC65,
    kpEnvB4, kpEnvB5, kpEnvB6, kpEnvItaly, kpEnvMonarch, kpEnvPersonal, kpUSStdFanfold,
    kpGermanStdFanfold, kpGermanLegalFanfold, kpCustomPaper
};
enum TkpOrientation : uint8_t { kpPortrait, kpLandscape };
enum TkpBackgroundAlign : uint8_t { kpNormal, kpTile, kpStretch };
enum TkpRulerUnits : uint8_t { kpInches, kpCentimeters, kpPixels };
enum TkpPaintOption : uint8_t { kpShowRulers, kpShowMargins, kpShowForm, kpShowFields,
                                kpShowBackground, kpShowActiveBorder, kpPrintShading,
                                kpPrintBackground };
enum TkpPreviewOption : uint8_t { kpToolbar, kpButtonCaptions, kpPageTabs, kpBottomTabs,
                                  kpMaximized, kpAllowClear, kpAllowOpen, kpAllowExport,
                                  kpAllowPrint, kpSaveButton };
enum TPenStyle : uint8_t { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear,
                           psInsideFrame };
enum TBrushStyle : uint8_t { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal,
                             bsBDiagonal, bsCross, bsDiagCross };
// Font style set: bit n = value n.
enum TFontStyle : uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = uint8_t;
using TkpPaintOptions = uint8_t;
using TkpPreviewOptions = uint16_t;

constexpr TkpPaintOptions kDefaultPaintOptions = 92;    // form, fields, background, shading
constexpr TkpPreviewOptions kDefaultPreviewOptions = 495;

namespace types {
extern const TTypeInfo FrameType;
extern const TTypeInfo Alignment;
extern const TTypeInfo FieldFormat;
extern const TTypeInfo PaperSize;
extern const TTypeInfo Orientation;
extern const TTypeInfo BackgroundAlign;
extern const TTypeInfo RulerUnits;
extern const TTypeInfo PaintOption;
extern const TTypeInfo PaintOptions;
extern const TTypeInfo PreviewOption;
extern const TTypeInfo PreviewOptions;
extern const TTypeInfo BarcodeStyle;
} // namespace types

} // namespace pressel
