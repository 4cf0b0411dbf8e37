// Qt's own texts (the buttons of message boxes, the file, print, colour and font dialogs)
// in the user's language, from the translations Qt installs for it.
#pragma once
#include <QLocale>

namespace pressel {

// Loads Qt's translations for the locale's language into the application in place of the
// ones loaded before; false when Qt has none for it (Qt's own English texts then).
bool InstallQtTranslations(const QLocale &locale = QLocale::system());

} // namespace pressel
