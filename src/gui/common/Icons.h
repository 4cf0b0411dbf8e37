// The pictures of the windows' actions and buttons, by name ("open", "print", "align-left"):
// the name a row of an action table gives in its Icon field.
#pragma once
#include <QIcon>

#include <string_view>

class QWidget;

namespace pressel {

// The picture of that name in owner's style; a null icon for a name without one.
QIcon ActionIcon(const QWidget *owner, std::string_view name);

} // namespace pressel
