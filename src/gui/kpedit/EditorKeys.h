// What the field editors share: the keys they pass to the display that holds them
// (Tab, Enter, Escape) and the notice that they lost the focus.
#pragma once
#include "kpcontrols/KPActiveDisplayLogic.h"

#include <QKeyEvent>
#include <QString>

#include <functional>
#include <string>

namespace pressel {

using TParentKeyHandler = std::function<bool(TEditorKey key, TShiftState shift)>;
using TExitHandler = std::function<void()>;

// Offers a key press to the handler: Tab and Shift+Tab, Escape and (when enterToo)
// Enter. True when the handler used it.
bool PassParentKey(QKeyEvent *event, const TParentKeyHandler &handler, bool enterToo);

// Document texts (system code page) to and from the widgets' Unicode.
QString FromDocument(const std::string &text);
std::string ToDocument(const QString &text);
// Byte length of the text in the system code page (a double-byte character counts 2).
int DocumentLength(const QString &text);

} // namespace pressel
