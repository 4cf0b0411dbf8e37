// The custom editors of the properties window that run the property editors window: the
// strings page for multi-line texts, the picture page for pictures, and the field link
// list or tree. Each writes its result to every object when the window closes with OK.
#pragma once
#include "text/StringList.h"

#include <functional>
#include <string>
#include <vector>

namespace pressel {

class TdlKPEditors;
class TKorvanStream;
class TLineEditorRegistry;

// The editors below, by the property's name and type.
enum TPropertyPage { ppNone, ppStrings, ppPicture, ppFieldLink };
TPropertyPage PropertyPageOf(const std::string &propName, const std::string &propType);

// Runs the editor for the property on the objects (the first one gives the starting value).
// True when the objects were written. settings: the designer's settings ("linktree=Y"
// chooses the link tree).
bool RunPropertyEditor(TdlKPEditors &editors, const std::string &propName,
                       const std::string &propType, const std::vector<TKorvanStream *> &objects,
                       const TStringList &settings);

// Puts the strings, picture and field link editors into the inspector's registry. editors
// gives the window to run (made once by the caller), settings the designer's settings.
void RegisterPropertyEditors(TLineEditorRegistry &registry, std::function<TdlKPEditors *()> editors,
                             std::function<const TStringList &()> settings);

} // namespace pressel
