// The pictures of the designer's toolbar buttons.
#pragma once
#include <QIcon>
#include <QString>

namespace pressel {

// The picture of the action of that name; a null icon for an action without one.
QIcon DesignerIcon(const QString &actionName);

} // namespace pressel
