// The custom editors of the properties window that run the property editors window: the
// strings page for multi-line texts, the picture page for pictures, and the field link
// list or tree. Each writes its result to every object when the window closes with OK.
#pragma once
#include "text/StringList.h"

#include <string>
#include <vector>

namespace pressel {

class TdlKPEditors;
class TKorvanStream;

// Whether the property is one of those (then the properties window shows its button).
bool HasPropertyEditor(const std::string &propName, const std::string &propType);

// Runs the editor for the property on the objects (the first one gives the starting value).
// False when the property has no editor here. settings: the designer's settings
// ("linktree=Y" chooses the link tree).
bool RunPropertyEditor(TdlKPEditors &editors, const std::string &propName,
                       const std::string &propType, const std::vector<TKorvanStream *> &objects,
                       const TStringList &settings);

} // namespace pressel
