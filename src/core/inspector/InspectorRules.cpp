/*
 * Answers the inspector's questions about a property from fixed lists of names. FilterProperty
 * hides names for one or for several objects, flags custom editors and masks "Password". MakeBold
 * checks one list. EditorTypeOf picks the line editor by name first, then by type name, then by
 * kind. ReadFontValues and WriteFontValues move the five font properties by name through an
 * object's property list, which each function rebuilds first so that the by-name lookups can find
 * them.
 */
#include "inspector/InspectorRules.h"

#include "korvanstream/Component.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace pressel {

namespace {

// A linear search over at most 26 names; the comparison is exact and case-sensitive.
template <size_t N> bool In(const std::array<std::string_view, N> &names, std::string_view n) {
    return std::find(names.begin(), names.end(), n) != names.end();
}

// Every name here is also in kHiddenMulti, so these properties are hidden whether one object or
// several are selected.
constexpr std::array<std::string_view, 4> kHidden = {"Name", "FontCharset", "TabOrder",
                                                     "FontHeight"};
// A name belongs to one object: ShowName and FieldName are never written to several.
constexpr std::array<std::string_view, 6> kHiddenMulti = {"Name",     "FieldName",   "ShowName",
                                                          "TabOrder", "FontCharset", "FontHeight"};
constexpr std::array<std::string_view, 2> kFontProps = {"FontName", "FontStyle"};
constexpr std::array<std::string_view, 5> kStringListProps = {"ShowName", "Text", "Data",
                                                              "ComboItems", "Expression"};
// Only these exact names are shown in bold; letter case counts.
constexpr std::array<std::string_view, 26> kBold = {
    "Active",    "Alignment",   "Autosize", "Background",     "Caption",   "Data",
    "Format",    "FontName",    "FontSize", "FieldLink",      "FieldName", "FormName",
    "FrameType", "Orientation", "PageName", "PrinterStretch", "TabOrder",  "Stretch",
    "Store",     "ShowName",    "Text",     "Transparent",    "X1",        "X2",
    "Y1",        "Y2"};

} // namespace

// The order of the checks decides overlaps. A name in kFontProps wins over its type, so "FontName"
// of type String gives ptFont, not ptString. The colour and picture type names win over the
// string-list names. Only when no name or type rule matches does the kind choose: an enumeration
// whose type is "Boolean" gets ptBoolean, tkChar shares ptInteger, and every other kind falls to
// ptString.
TPropEditorType EditorTypeOf(const std::string &propName, const std::string &propType,
                             TTypeKind kind) {
    if (In(kFontProps, propName))
        return ptFont;
    if (propType == "TColor")
        return ptColor;
    if (propType == "TPicture")
        return ptPicture;
    if (In(kStringListProps, propName))
        return ptStringList;
    if (propName == "FieldLink")
        return ptFieldLink;
    switch (kind) {
    case tkEnumeration:
        return propType == "Boolean" ? ptBoolean : ptEnumeration;
    case tkSet:
        return ptSet;
    case tkFloat:
        return ptFloat;
    case tkInteger:
    case tkChar:
        return ptInteger;
    default:
        return ptString;
    }
}

TPropEditorType EditorTypeOf(const TPropInfo &prop) {
    // A property without a type descriptor passes an empty type name, so only the name rules and
    // the kind apply.
    return EditorTypeOf(prop.Name, prop.Type ? prop.Type->Name : std::string(), prop.Kind);
}

// Matches the first five checks of EditorTypeOf, so these are exactly the properties whose editor
// type is font, colour, picture, string list or field link.
bool WantsCustomEditor(const std::string &propName, const std::string &propType) {
    return propType == "TColor" || propType == "TPicture" || In(kFontProps, propName) ||
           In(kStringListProps, propName) || propName == "FieldLink";
}

// Only ever moves fields toward hiding, custom editing or masking. A field no rule touches keeps
// whatever the caller put in, so the caller's defaults must already be set.
void FilterProperty(const std::string &propName, const std::string &propType, TPropFilter &filter) {
    if (In(kHidden, propName))
        filter.Include = false;
    if (In(kHiddenMulti, propName))
        filter.MultiInclude = false;
    if (WantsCustomEditor(propName, propType))
        filter.CustomEditor = true;
    if (propName == "Password")
        filter.Masked = true;
}

bool MakeBold(const std::string &propName) {
    return In(kBold, propName);
}

TFontValues ReadFontValues(TKorvanStream &o) {
    // The by-name getters search the object's own property list, which is empty or stale until it
    // is rebuilt. A property the object lacks reads as empty text or 0.
    o.BuildPropList();
    TFontValues f;
    f.Name = o.GetStrByName("FontName");
    // Size and Color are narrowed to 32 bits, while Style and Charset keep the full 64-bit
    // ordinal.
    f.Size = static_cast<int32_t>(o.GetOrdByName("FontSize"));
    f.Color = static_cast<int32_t>(o.GetOrdByName("FontColor"));
    f.Style = o.GetOrdByName("FontStyle");
    f.Charset = o.GetOrdByName("FontCharset");
    return f;
}

void WriteFontValues(const TObjectList &objects, const TFontValues &f) {
    for (TKorvanStream *o : objects) {
        // The list is rebuilt for each object, since the objects may be of different classes. A
        // missing name or a property without a setter is skipped silently, so objects without font
        // properties are left unchanged.
        o->BuildPropList();
        o->SetStrByName("FontName", f.Name);
        o->SetOrdByName("FontSize", f.Size);
        o->SetOrdByName("FontColor", f.Color);
        o->SetOrdByName("FontStyle", f.Style);
        o->SetOrdByName("FontCharset", f.Charset);
    }
}

} // namespace pressel
