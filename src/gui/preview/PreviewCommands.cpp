// The preview window's file commands: clear, open, export, print, save and close, and
// the about box.
#include "kpclasses/FormFiles.h"
#include "kpclasses/Print.h"
#include "kpcontrols/TKPActiveDisplay.h"
#include "kpdesigner/DesignerRules.h"
#include "common/DocText.h"
#include "preview/TdlKPPreview.h"

#include <QAction>
#include <QFileInfo>
#include <QTabBar>

namespace pressel {

void TdlKPPreview::FileClear() {
    CommitEditor();
    if (!prompts_->WarningYesNo(this, QStringLiteral("Clear all field data?")))
        return;
    logic_.ClearData();
    display_->RefreshDisplay();
}

void TdlKPPreview::FileOpen() {
    CommitEditor();
    const QString name =
        prompts_->OpenFileName(this, QStringLiteral("Open..."), QString::fromLatin1(kOpenFilter));
    auto after = [this] {
        tabSelected_ = false; // the new form starts on its first page
        ApplyZoom();
        UpdateTabs();
        UpdateCaption();
    };
    if (!name.isEmpty()) {
        const std::string file = FileNameBytes(QFileInfo(name).absoluteFilePath());
        try {
            // An extension the loader does not handle leaves an empty form.
            LoadFormFile(logic_.Engine(), file);
        } catch (const std::exception &e) {
            after();
            throw std::runtime_error(FileErrorMessage(file, e.what()));
        }
    }
    after();
}

void TdlKPPreview::FileExport() {
    CommitEditor();
    int filterIndex = 1;
    const QString chosen =
        prompts_->SaveFileName(this, QStringLiteral("Save/Export..."),
                               QString::fromLatin1(kPreviewExportFilter), QString(), filterIndex);
    if (chosen.isEmpty())
        return;
    const std::string name =
        PreviewExportFileName(FileNameBytes(QFileInfo(chosen).absoluteFilePath()), filterIndex);
    try {
        SaveFormFile(logic_.Engine(), name);
    } catch (const std::exception &e) {
        throw std::runtime_error(FileErrorMessage(name, e.what()));
    }
    UpdateCaption();
}

void TdlKPPreview::FilePrint() {
    CommitEditor();
    if (!logic_.VirtualPages()) {
        logic_.Engine().PrintDialog(1, tabs_->count());
        return;
    }
    // The owner may fill the form anew for every virtual page it prints: the display lets
    // go of the engine meanwhile and shows the current virtual page again afterwards.
    display_->SetFormEngine(nullptr);
    auto reattach = [this] {
        display_->SetFormEngine(&logic_.Engine());
        ShowTab(tabs_->currentIndex() < 0 ? 0 : tabs_->currentIndex());
    };
    try {
        logic_.Engine().PrintDialog(1, tabs_->count());
    } catch (...) {
        reattach();
        throw;
    }
    reattach();
}

void TdlKPPreview::FileSave() {
    CommitEditor();
    done(QDialog::Accepted);
}

void TdlKPPreview::FileClose() {
    CommitEditor();
    const bool saveVisible = Action(QStringLiteral("faSave"))->isVisible();
    switch (PreviewCloseDecision(saveVisible, display_->Edited(), [this] {
        switch (prompts_->WarningYesNoCancel(this, QStringLiteral("Save changes?"))) {
        case TDesignerPrompts::Yes:
            return paYes;
        case TDesignerPrompts::No:
            return paNo;
        default:
            return paCancel;
        }
    })) {
    case pcSave:
        FileSave();
        break;
    case pcCancel:
        done(QDialog::Rejected);
        break;
    case pcStay:
        break;
    }
}

void TdlKPPreview::reject() {
    // The close box and Escape close as the Close command does.
    Guard([this] { FileClose(); });
}

void TdlKPPreview::HelpAbout() {
    prompts_->Information(this, DocText(logic_.CaptionText));
}

} // namespace pressel
