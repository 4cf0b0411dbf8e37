// The line editors of the object inspector, one entry per kind of property (integer,
// float, string, Boolean, enumeration, set, colour, font, picture, string list, field
// link). Plain text and drop-down lists need no entry; a kind with a custom editor (the
// "..." button) has a callback here. A kind without one shows no button.
#pragma once
#include "inspector/InspectorLogic.h"
#include "inspector/InspectorRules.h"

#include <array>
#include <functional>
#include <string>

class QWidget;

namespace pressel {

class TDesignerPrompts;

// What a custom editor is asked to edit.
struct TCustomEditorRequest {
    QWidget *Parent = nullptr;           // the properties window
    std::string PropName, PropType;      // as the inspector reports them ("Text", "String")
    TObjectList Objects;                 // the objects shown; the first one gives the start value
    TDesignerPrompts *Prompts = nullptr; // run modal dialogs through Prompts->Exec (tests)
};

// Opens the editor and, when the user confirms, sets the property of every object. Returns
// true when it changed the objects. The inspector re-reads its values afterwards.
using TCustomEditor = std::function<bool(const TCustomEditorRequest &request)>;

class TLineEditorRegistry {
public:
    // Sets (or replaces) the custom editor of a kind; an empty editor removes it.
    void Register(TPropEditorType type, TCustomEditor editor);
    bool Has(TPropEditorType type) const;
    // nullptr when the kind has no custom editor.
    const TCustomEditor *Find(TPropEditorType type) const;

private:
    std::array<TCustomEditor, ptEditorTypeCount> editors_;
};

// The editors of this folder: the colour dialog (ptColor) and the font dialog (ptFont).
void RegisterStandardEditors(TLineEditorRegistry &registry);

} // namespace pressel
