// The designer's commands that open the property editors: the field tab order and the
// field link editors.
#include "inspector/TdlKPInspector.h"
#include "kpclasses/KPObject.h"
#include "kpdesigner/TfmKPDesigner.h"
#include "kpeditors/PropertyEditors.h"
#include "kpeditors/TdlKPEditors.h"
#include "kplinkedit/TdlLinkEditor.h"

namespace pressel {

TdlKPEditors *TfmKPDesigner::Editors() {
    // The prompts are set on each fetch, so prompts set after CreateEditors still reach the
    // dialog.
    editors_->SetPrompts(prompts_);
    return editors_;
}

void TfmKPDesigner::CreateEditors() {
    editors_ = new TdlKPEditors(this);
    // The registered editors reach the dialog through Editors() each time they need it, and read
    // settings_ by reference.
    RegisterPropertyEditors(
        inspector_->Editors(), [this] { return Editors(); },
        [this]() -> const TStringList & { return settings_; });
}

void TfmKPDesigner::ToolsTabOrder() {
    TdlKPEditors *editors = Editors();
    editors->Designer = &design_->Designer();
    editors->FillTabList(0);
    if (editors->Run(epTabOrder) == QDialog::Accepted)
        editors->ApplyTabOrder();
}

void TfmKPDesigner::ToolsLinkEditor() {
    const std::vector<TKorvanStream *> &selection = design_->Designer().Selection();
    // When the first selected item is a field, the FieldLink editor runs on every selected field
    // and skips the rest. Any other selection opens the link editor on the whole engine.
    if (!selection.empty() && dynamic_cast<TKPField *>(selection.front())) {
        std::vector<TKorvanStream *> fields;
        for (TKorvanStream *o : selection)
            if (dynamic_cast<TKPField *>(o))
                fields.push_back(o);
        inspector_->RunCustomEditor("FieldLink", "String", fields);
        return;
    }
    TdlLinkEditor editor(engine_.get(), prompts_, this);
    editor.ShowLinks();
}

} // namespace pressel
