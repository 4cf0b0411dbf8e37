// Enumerations and type descriptors of the form document classes; the colours and the pen,
// brush and font styles are the drawing vocabulary of canvas/.
#pragma once
#include "canvas/DrawingTypes.h"
#include "korvanstream/TypeInfo.h"

#include <cstdint>

namespace pressel {

// Each enum's values run 0, 1, 2 in declaration order and must match the Names list of its
// descriptor in KPTypes.cpp index for index. The uint8_t base keeps every value to one byte.
enum TkpFrameType : uint8_t { kpSquare, kpRound, kpEllipse };
enum TkpAlignment : uint8_t { kpLeft, kpRight, kpCentered, kpJustified };
enum TkpFieldformat : uint8_t {
    kpText,
    kpInteger,
    kpFloat,
    kpPercent,
    kpDate,
    kpCheckbox,
    kpCombobox,
    kpCombolist,
    kpMemo
};
enum TkpPaperSize : uint8_t {
    kpLetter,
    kpLegal,
    kpCSheet,
    kpDSheet,
    kpESheet,
    kpTabloid,
    kpLedger,
    kpStatement,
    kpExecutive,
    kpA3,
    kpA4,
    kpA5,
    kpB4,
    kpB5,
    kpFolio,
    kpQuarto,
    kp10_14,
    kp11_17,
    kpEnv9,
    kpEnv10,
    kpEnv11,
    kpEnv12,
    kpEnv14,
    kpEnvDL,
    kpEnvC5,
    kpEnvC3,
    kpEnvC4,
    kpEnvC6,
    kpEnvC65,
    kpEnvB4,
    kpEnvB5,
    kpEnvB6,
    kpEnvItaly,
    kpEnvMonarch,
    kpEnvPersonal,
    kpUSStdFanfold,
    kpGermanStdFanfold,
    kpGermanLegalFanfold,
    kpCustomPaper
};
enum TkpOrientation : uint8_t { kpPortrait, kpLandscape };
enum TkpBackgroundAlign : uint8_t { kpNormal, kpTile, kpStretch };
enum TkpRulerUnits : uint8_t { kpInches, kpCentimeters, kpPixels, kpMillimeters };
// These values are bit positions, not masks: kpPrintShading is 6, so its bit is 1 << 6 = 64.
enum TkpPaintOption : uint8_t {
    kpShowRulers,
    kpShowMargins,
    kpShowForm,
    kpShowFields,
    kpShowBackground,
    kpShowActiveBorder,
    kpPrintShading,
    kpPrintBackground
};
// With ten positions, 0 to 9, these need the 16-bit TkpPreviewOptions.
enum TkpPreviewOption : uint8_t {
    kpToolbar,
    kpButtonCaptions,
    kpPageTabs,
    kpBottomTabs,
    kpMaximized,
    kpAllowClear,
    kpAllowOpen,
    kpAllowExport,
    kpAllowPrint,
    kpSaveButton
};
using TkpPaintOptions = uint8_t;
using TkpPreviewOptions = uint16_t;

// 92 = 4 + 8 + 16 + 64, which sets bits 2, 3, 4 and 6.
constexpr TkpPaintOptions kDefaultPaintOptions = 92; // form, fields, background, shading
// A set of TkpPreviewOption bits, one bit per position, held in 16 bits.
constexpr TkpPreviewOptions kDefaultPreviewOptions = 495;

namespace types {
// These are defined in KPTypes.cpp. Because they are constants in another translation unit, static
// initialisers in other files must not read them.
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
