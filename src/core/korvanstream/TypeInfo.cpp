/*
 * Implements name lookups on type descriptors and defines the shared descriptors that property
 * tables point at. Enumerations map names to ordinals by position in Names. Integer types with an
 * Idents table map between values and names in both directions. All name matching ignores case
 * through SameTextIgnoreCase.
 */
#include "korvanstream/TypeInfo.h"

#include "text/CodePage.h"

namespace pressel {

// Linear scan where the ordinal is the position in Names, and the first match wins; for Boolean,
// "true" matches "True" and yields 1.
int TTypeInfo::EnumIndex(const std::string &name) const {
    for (size_t i = 0; i < Names.size(); ++i)
        if (SameTextIgnoreCase(Names[i], name))
            return static_cast<int>(i);
    return -1;
}

// Returns false and leaves v untouched when the type has no table or no entry matches, so callers
// must not read v on failure; for Color, "clwhite" matches "clWhite" and sets v to 0xFFFFFF.
bool TTypeInfo::IdentToInt(const std::string &name, int32_t &v) const {
    if (!Idents)
        return false;
    for (const auto &e : *Idents)
        if (SameTextIgnoreCase(e.Name, name)) {
            v = e.Value;
            return true;
        }
    return false;
}

// Matches the value exactly and returns the first entry in table order. The returned pointer is a
// string literal from a static table, so it stays valid for the whole program.
const char *TTypeInfo::IntToIdent(int32_t v) const {
    if (!Idents)
        return nullptr;
    for (const auto &e : *Idents)
        if (e.Value == v)
            return e.Name;
    return nullptr;
}

namespace {

// Color reaches this table through its Idents pointer. Entries written with int32_t(...) casts are
// stored as negative signed values, and IntToIdent compares against that signed form.
const std::vector<TIdentEntry> kColors = {
    {0x000000, "clBlack"},
    {0x000080, "clMaroon"},
    {0x008000, "clGreen"},
    {0x008080, "clOlive"},
    {0x800000, "clNavy"},
    {0x800080, "clPurple"},
    {0x808000, "clTeal"},
    {0x808080, "clGray"},
    {0xC0C0C0, "clSilver"},
    {0x0000FF, "clRed"},
    {0x00FF00, "clLime"},
    {0x00FFFF, "clYellow"},
    {0xFF0000, "clBlue"},
    {0xFF00FF, "clFuchsia"},
    {0xFFFF00, "clAqua"},
    {0xFFFFFF, "clWhite"},
    {int32_t(0x80000000), "clScrollBar"},
    {int32_t(0x80000001), "clBackground"},
    {int32_t(0x80000002), "clActiveCaption"},
    {int32_t(0x80000003), "clInactiveCaption"},
    {int32_t(0x80000004), "clMenu"},
    {int32_t(0x80000005), "clWindow"},
    {int32_t(0x80000006), "clWindowFrame"},
    {int32_t(0x80000007), "clMenuText"},
    {int32_t(0x80000008), "clWindowText"},
    {int32_t(0x80000009), "clCaptionText"},
    {int32_t(0x8000000A), "clActiveBorder"},
    {int32_t(0x8000000B), "clInactiveBorder"},
    {int32_t(0x8000000C), "clAppWorkSpace"},
    {int32_t(0x8000000D), "clHighlight"},
    {int32_t(0x8000000E), "clHighlightText"},
    {int32_t(0x8000000F), "clBtnFace"},
    {int32_t(0x80000010), "clBtnShadow"},
    {int32_t(0x80000011), "clGrayText"},
    {int32_t(0x80000012), "clBtnText"},
    {int32_t(0x80000013), "clInactiveCaptionText"},
    {int32_t(0x80000014), "clBtnHighlight"},
    {int32_t(0x80000015), "cl3DDkShadow"},
    {int32_t(0x80000016), "cl3DLight"},
    {int32_t(0x80000017), "clInfoText"},
    {int32_t(0x80000018), "clInfoBk"},
    {0x1FFFFFFF, "clNone"},
};

const std::vector<TIdentEntry> kCharsets = {
    {0, "ANSI_CHARSET"},     {1, "DEFAULT_CHARSET"},      {2, "SYMBOL_CHARSET"},
    {77, "MAC_CHARSET"},     {128, "SHIFTJIS_CHARSET"},   {129, "HANGEUL_CHARSET"},
    {130, "JOHAB_CHARSET"},  {134, "GB2312_CHARSET"},     {136, "CHINESEBIG5_CHARSET"},
    {161, "GREEK_CHARSET"},  {162, "TURKISH_CHARSET"},    {177, "HEBREW_CHARSET"},
    {178, "ARABIC_CHARSET"}, {186, "BALTIC_CHARSET"},     {204, "RUSSIAN_CHARSET"},
    {222, "THAI_CHARSET"},   {238, "EASTEUROPE_CHARSET"}, {255, "OEM_CHARSET"},
};

// Every enumeration built here gets otUByte and the default ftExtended. Ordinals follow the order
// of the names list, so reordering a list changes the ordinals mapped to each name.
TTypeInfo MakeEnum(const char *name, std::vector<std::string> names) {
    TTypeInfo t;
    t.Name = name;
    t.Kind = tkEnumeration;
    t.OrdType = otUByte;
    t.Names = std::move(names);
    return t;
}

} // namespace

namespace types {
// Aggregate order is Name, Kind, OrdType, FloatType, Names, ElemType, Idents. This is why Color
// and FontCharset pass {} and nullptr to reach Idents.
const TTypeInfo Integer{"Integer", tkInteger, otSLong};
const TTypeInfo Byte{"Byte", tkInteger, otUByte};
const TTypeInfo Boolean = MakeEnum("Boolean", {"False", "True"});
const TTypeInfo Color{"TColor", tkInteger, otSLong, ftExtended, {}, nullptr, &kColors};
const TTypeInfo FontCharset{"TFontCharset", tkInteger, otUByte, ftExtended, {},
                            nullptr,        &kCharsets};
const TTypeInfo String{"String", tkLString};
const TTypeInfo Single{"Single", tkFloat, otSLong, ftSingle};
const TTypeInfo Double{"Double", tkFloat, otSLong, ftDouble};
const TTypeInfo Picture{"TPicture", tkClass};
const TTypeInfo Method{"TMethod", tkMethod};
const TTypeInfo PenStyle = MakeEnum("TPenStyle", {"psSolid", "psDash", "psDot", "psDashDot",
                                                  "psDashDotDot", "psClear", "psInsideFrame"});
const TTypeInfo BrushStyle =
    MakeEnum("TBrushStyle", {"bsSolid", "bsClear", "bsHorizontal", "bsVertical", "bsFDiagonal",
                             "bsBDiagonal", "bsCross", "bsDiagCross"});
const TTypeInfo FontStyle =
    MakeEnum("TFontStyle", {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"});
// ElemType points at FontStyle, so set members are named by FontStyle's ordinals 0 to 3.
const TTypeInfo FontStyles{"TFontStyles", tkSet, otUByte, ftExtended, {}, &FontStyle};
} // namespace types

} // namespace pressel
