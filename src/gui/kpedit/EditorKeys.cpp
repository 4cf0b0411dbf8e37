/*
 * Turns Qt key presses into the editor keys that a holding display handles, and converts document
 * text between the system code page and Qt's Unicode by way of UTF-8.
 */
#include "kpedit/EditorKeys.h"

#include "text/CodePage.h"

namespace pressel {

bool PassParentKey(QKeyEvent *event, const TParentKeyHandler &handler, bool enterToo) {
    if (!handler)
        return false;
    const Qt::KeyboardModifiers m = event->modifiers();
    // Only Shift and Ctrl reach the handler; Alt and any other modifier are dropped.
    TShiftState shift =
        TShiftState((m & Qt::ShiftModifier ? ssShift : 0) | (m & Qt::ControlModifier ? ssCtrl : 0));
    switch (event->key()) {
    case Qt::Key_Tab:
        return handler(ekTab, shift);
    case Qt::Key_Backtab:
        // Qt reports Shift+Tab as Backtab, so it is passed on as Tab with Shift always set.
        return handler(ekTab, TShiftState(shift | ssShift));
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // With enterToo false the handler is never called for Enter, which stays with the widget.
        return enterToo && handler(ekEnter, shift);
    case Qt::Key_Escape:
        return handler(ekEscape, shift);
    default:
        return false;
    }
}

QString FromDocument(const std::string &text) {
    return QString::fromStdString(CodePage::System().ToUtf8(text));
}

std::string ToDocument(const QString &text) {
    return CodePage::System().FromUtf8(text.toStdString());
}

int DocumentLength(const QString &text) {
    // Counted after conversion, so a character of two code page bytes counts 2.
    return int(ToDocument(text).size());
}

} // namespace pressel
