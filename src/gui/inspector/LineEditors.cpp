/*
 * Keeps at most one custom editor per property kind, in a fixed array indexed by the kind, and
 * supplies the colour and font editors. Both editors take the same path: they return false on an
 * empty object list, open a modal dialog seeded from the first object, and on OK write the result
 * to every object. A cancelled dialog also returns false.
 */
#include "inspector/LineEditors.h"

#include "canvas/Canvas.h"
#include "inspector/FontEditDialog.h"
#include "inspector/PropertyText.h"
#include "korvanstream/Component.h"
#include "common/Prompts.h"

#include <QColorDialog>

namespace pressel {

void TLineEditorRegistry::Register(TPropEditorType type, TCustomEditor editor) {
    // Kinds at or past ptEditorTypeCount are ignored, so the array is never indexed out of range.
    if (type < ptEditorTypeCount)
        editors_[type] = std::move(editor);
}

bool TLineEditorRegistry::Has(TPropEditorType type) const {
    return Find(type) != nullptr;
}

const TCustomEditor *TLineEditorRegistry::Find(TPropEditorType type) const {
    // Gives null both for an out-of-range kind and for a slot holding an empty function.
    return type < ptEditorTypeCount && editors_[type] ? &editors_[type] : nullptr;
}

namespace {

int RunDialog(const TCustomEditorRequest &r, QDialog &dialog) {
    // With a prompts object set, the dialog runs through its Exec, so a test can answer it without
    // a user; otherwise it runs modally.
    return r.Prompts ? r.Prompts->Exec(&dialog) : dialog.exec();
}

QColor ToQColor(TColor c) {
    const TColor rgb = ColorToRGB(c);
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

TColor FromQColor(const QColor &c) {
    // Packs red into the low byte, the inverse of ToQColor. For example, QColor(255, 0, 0) gives
    // 0x0000FF.
    return TColor(c.red() | (c.green() << 8) | (c.blue() << 16));
}

// The colour dialog starts with the first object's value; OK sets every object's property.
bool EditColor(const TCustomEditorRequest &r) {
    if (r.Objects.empty())
        return false;
    TKorvanStream *first = r.Objects.front();
    // The property list is built before reading by name, and again on each object before writing.
    first->BuildPropList();
    QColorDialog dialog(r.Parent);
    dialog.setObjectName(QStringLiteral("ColorDialog"));
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    dialog.setCurrentColor(ToQColor(static_cast<TColor>(first->GetOrdByName(r.PropName))));
    if (RunDialog(r, dialog) != QDialog::Accepted)
        return false;
    const TColor chosen = FromQColor(dialog.currentColor());
    for (TKorvanStream *o : r.Objects) {
        o->BuildPropList();
        o->SetOrdByName(r.PropName, chosen);
    }
    return true;
}

// The font dialog starts with the first object's font; OK gives every object the font.
bool EditFont(const TCustomEditorRequest &r) {
    if (r.Objects.empty())
        return false;
    TFontEditDialog dialog(ReadFontValues(*r.Objects.front()), r.Parent);
    if (RunDialog(r, dialog) != QDialog::Accepted)
        return false;
    WriteFontValues(r.Objects, dialog.Values());
    return true;
}

} // namespace

void RegisterStandardEditors(TLineEditorRegistry &registry) {
    registry.Register(ptColor, EditColor);
    registry.Register(ptFont, EditFont);
}

} // namespace pressel
