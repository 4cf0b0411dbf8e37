/*
 * Builds the runtime type descriptors that name each enumeration's values and each option set of
 * the form classes. Enum fills a descriptor whose Names entry i names enumerator value i, so each
 * list must keep the order of its enum in KPTypes.h. Appending a name leaves existing values
 * alone, while inserting one shifts every later value. Set describes a bit set over an element
 * enumeration together with the storage width of the whole set. All descriptors are
 * namespace-scope constants built during static initialisation of this file.
 */
#include "kpclasses/KPTypes.h"

namespace pressel::types {

namespace {
// Every enumeration described here is stored as an unsigned byte, which holds at most 256 names;
// the longest list, the paper sizes, has 39.
TTypeInfo Enum(const char *name, std::vector<std::string> names) {
    TTypeInfo t;
    t.Name = name;
    t.Kind = tkEnumeration;
    t.OrdType = otUByte;
    t.Names = std::move(names);
    return t;
}
// elem is kept only as a pointer, so the element descriptor must outlive the set; here both are
// namespace-scope constants. ord is the storage width of the whole set, not of one element.
TTypeInfo Set(const char *name, const TTypeInfo *elem, TOrdType ord) {
    TTypeInfo t;
    t.Name = name;
    t.Kind = tkSet;
    t.OrdType = ord;
    t.ElemType = elem;
    return t;
}
} // namespace

// The names are spelled exactly like the enumerators in KPTypes.h, in the same order.
const TTypeInfo FrameType = Enum("TkpFrameType", {"kpSquare", "kpRound", "kpEllipse"});
const TTypeInfo Alignment =
    Enum("TkpAlignment", {"kpLeft", "kpRight", "kpCentered", "kpJustified"});
// The descriptor name TkpFieldformat keeps the lower-case f of the C++ enum name.
const TTypeInfo FieldFormat =
    Enum("TkpFieldformat", {"kpText", "kpInteger", "kpFloat", "kpPercent", "kpDate", "kpCheckbox",
                            "kpCombobox", "kpCombolist", "kpMemo"});
// There are 39 names, from kpLetter at 0 to kpCustomPaper at 38, matching TkpPaperSize.
const TTypeInfo PaperSize = Enum("TkpPaperSize", {"kpLetter",
                                                  "kpLegal",
                                                  "kpCSheet",
                                                  "kpDSheet",
                                                  "kpESheet",
                                                  "kpTabloid",
                                                  "kpLedger",
                                                  "kpStatement",
                                                  "kpExecutive",
                                                  "kpA3",
                                                  "kpA4",
                                                  "kpA5",
                                                  "kpB4",
                                                  "kpB5",
                                                  "kpFolio",
                                                  "kpQuarto",
                                                  "kp10_14",
                                                  "kp11_17",
                                                  "kpEnv9",
                                                  "kpEnv10",
                                                  "kpEnv11",
                                                  "kpEnv12",
                                                  "kpEnv14",
                                                  "kpEnvDL",
                                                  "kpEnvC5",
                                                  "kpEnvC3",
                                                  "kpEnvC4",
                                                  "kpEnvC6",
                                                  "kpEnvC65",
                                                  "kpEnvB4",
                                                  "kpEnvB5",
                                                  "kpEnvB6",
                                                  "kpEnvItaly",
                                                  "kpEnvMonarch",
                                                  "kpEnvPersonal",
                                                  "kpUSStdFanfold",
                                                  "kpGermanStdFanfold",
                                                  "kpGermanLegalFanfold",
                                                  "kpCustomPaper"});
// kpPortrait is 0 and kpLandscape is 1.
const TTypeInfo Orientation = Enum("TkpOrientation", {"kpPortrait", "kpLandscape"});
const TTypeInfo BackgroundAlign = Enum("TkpBackgroundAlign", {"kpNormal", "kpTile", "kpStretch"});
const TTypeInfo RulerUnits =
    Enum("TkpRulerUnits", {"kpInches", "kpCentimeters", "kpPixels", "kpMillimeters"});
const TTypeInfo PaintOption =
    Enum("TkpPaintOption",
         {"kpShowRulers", "kpShowMargins", "kpShowForm", "kpShowFields", "kpShowBackground",
          "kpShowActiveBorder", "kpPrintShading", "kpPrintBackground"});
// Eight options fit the otUByte width, with option i at bit 1 << i, as HasOption reads it. Taking
// &PaintOption needs only its address, not its initialised value, so initialisation order does not
// matter here.
const TTypeInfo PaintOptions = Set("TkpPaintOptions", &PaintOption, otUByte);
const TTypeInfo PreviewOption =
    Enum("TkpPreviewOption",
         {"kpToolbar", "kpButtonCaptions", "kpPageTabs", "kpBottomTabs", "kpMaximized",
          "kpAllowClear", "kpAllowOpen", "kpAllowExport", "kpAllowPrint", "kpSaveButton"});
// Ten options exceed a byte, so this set uses otUWord, matching the uint16_t TkpPreviewOptions
// alias in the header.
const TTypeInfo PreviewOptions = Set("TkpPreviewOptions", &PreviewOption, otUWord);
// The two-dimensional styles follow the linear ones so that no stored value changes.
const TTypeInfo BarcodeStyle =
    Enum("TBarcodeStyle",
         {"bsCode39", "bsCode128A", "bsCode128B", "bsCode128C", "bsCode25Interleaved", "bsCodabar",
          "bsEAN8", "bsEAN13", "bsUPCA", "bsUPCE", "bsQRCode", "bsDataMatrix", "bsPDF417"});

} // namespace pressel::types
