// The designer's commands that open the preview and the data entry window.
#include "input/Tfrm_input.h"
#include "kpdesigner/TfmKPDesigner.h"
#include "preview/PreviewLogic.h"
#include "preview/PreviewSettings.h"

namespace pressel {

void TfmKPDesigner::FilePreview() {
    ReadPreviewSettings(settings_, *engine_);
    // A Save in the preview replaces every object of the form.
    if (HasPreviewOption(engine_->PreviewOptions(), kpSaveButton))
        design_->Designer().ClearSelection();
    bool saved = false;
    try {
        saved = engine_->Preview();
    } catch (...) {
        WritePreviewSettings(settings_, *engine_);
        throw;
    }
    WritePreviewSettings(settings_, *engine_);
    if (saved) {
        UpdateTabs();
        ApplyZoom();
        UpdateStatus();
    }
}

void TfmKPDesigner::FileInput() {
    input_->SetPrompts(prompts_);
    input_->show();
    input_->raise();
    input_->activateWindow();
}

} // namespace pressel
