// The properties window's answers for the form model: which properties it hides, which it
// shows in bold, which have a custom editor, which is masked, and the kind of line editor
// each property gets. The rules name the properties they treat specially; every other
// property comes from the descriptor tables as it stands.
#pragma once
#include "inspector/InspectorLogic.h"

#include <string>

namespace pressel {

// The kinds of line editor, one registry entry each.
enum TPropEditorType : uint8_t {
    ptInteger,
    ptFloat,
    ptString,
    ptBoolean,
    ptEnumeration,
    ptSet,
    ptColor,
    ptFont,
    ptPicture,
    ptStringList,
    ptFieldLink,
    ptEditorTypeCount
};

// The line editor of a property by its name and type name (as the inspector reports them)
// and its kind.
TPropEditorType EditorTypeOf(const std::string &propName, const std::string &propType,
                             TTypeKind kind);
TPropEditorType EditorTypeOf(const TPropInfo &prop);

// Include, MultiInclude and Masked by the rules; CustomEditor when the rules give the
// property one (the caller still checks that such an editor exists).
void FilterProperty(const std::string &propName, const std::string &propType, TPropFilter &filter);
bool MakeBold(const std::string &propName);
// True for the properties the rules give a custom editor.
bool WantsCustomEditor(const std::string &propName, const std::string &propType);

// The font of an object as the font editor edits it, read and written by name.
struct TFontValues {
    std::string Name; // document code page
    int32_t Size = 0; // points
    int32_t Color = 0;
    int64_t Style = 0; // bits of fsBold, fsItalic, fsUnderline, fsStrikeOut
    int64_t Charset = 0;
};
class TKorvanStream;
TFontValues ReadFontValues(TKorvanStream &object);
// Sets the five font properties of every object that has them.
void WriteFontValues(const TObjectList &objects, const TFontValues &font);

} // namespace pressel
