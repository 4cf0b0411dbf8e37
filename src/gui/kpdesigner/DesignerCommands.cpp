// The designer's commands beyond the file menu that work on the engine and its form.
#include "korvanstream/Component.h"
#include "kpclasses/KPObject.h"
#include "kpdesigner/DesignSurface.h"
#include "kpdesigner/DesignerRules.h"
#include "kpdesigner/TfmKPDesigner.h"
#include "help/Tfrm_help.h"
#include "text/CodePage.h"

#include <QMenu>
#include <QScrollArea>
#include <QTabBar>

namespace pressel {

// Does nothing when no page is current.
void TfmKPDesigner::EditCopyPage() {
    if (TKPPage *p = design_->CurrentPage())
        p->CopyToClipboard();
}

void TfmKPDesigner::EditCopyForm() {
    engine_->CopyForm();
}

void TfmKPDesigner::EditPastePage() {
    // AddPage makes a new last page current, so the clipboard's objects land on an empty page of
    // their own.
    AddPage();
    TKPPage *page = design_->CurrentPage();
    page->PasteFromClipboard();
    // Every object now on the new page came from the clipboard, so all of them are checked against
    // the names the form already shows.
    std::vector<TKPObject *> pasted;
    for (int i = 0; i < page->ObjectCount(); ++i)
        pasted.push_back(page->Objects(i));
    RenameTakenNames(*engine_->Form(), pasted);
    UpdateTabs();
    ViewRefresh();
    ApplyZoom();
}

void TfmKPDesigner::EditPasteForm() {
    // A form with more than one page, or with objects on the current page, is first offered to
    // FileNew. If FileNew leaves the objects (the user cancelled, or chose to save), the return
    // below keeps the form and pastes nothing.
    if (engine_->PageCount() > 1 || PageHasObjects())
        FileNew();
    if (PageHasObjects())
        return;
    engine_->PasteForm();
    {
        // The old tabs are removed with the tab bar's signals blocked, so no removal reports a tab
        // change to the window. UpdateTabs below builds them again for the pasted form.
        QSignalBlocker block(tabs_);
        while (tabs_->count() > 0)
            tabs_->removeTab(0);
    }
    design_->SetPageIndex(0);
    ApplyZoom();
    UpdateStatus();
    UpdateTabs();
    ViewRefresh();
    // The pasted form becomes the unmodified state, so closing right after the paste asks no
    // question.
    TakeSnapshot();
    UpdateStatus();
}

void TfmKPDesigner::EditCopyFieldList() {
    std::string text;
    // Pages are taken in order and fields in each page's order. Every name ends with CRLF, so an
    // empty form puts empty text on the clipboard.
    for (int p = 0; p < engine_->PageCount(); ++p) {
        TKPPage *page = engine_->Pages(p);
        for (int i = 0; i < page->FieldCount(); ++i)
            text += page->Fields(i)->FieldName() + "\r\n";
    }
    IClipboard::Current()->SetText(text);
}

void TfmKPDesigner::ViewChangePPI() {
    TKPForm *form = engine_->Form();
    QString value = QString::number(form->PixelsPerInch());
    if (prompts_->InputText(this, QStringLiteral("Change PixelsPerInch"),
                            QStringLiteral("Enter new value"), value)) {
        bool ok = false;
        int ppi = value.trimmed().toInt(&ok);
        // Text that is not a whole number keeps the current value; the refresh below runs even
        // when the prompt was cancelled.
        form->SetPixelsPerInch(ok ? ppi : form->PixelsPerInch());
    }
    ViewRefresh();
    ApplyZoom();
    UpdateStatus();
}

void TfmKPDesigner::AddPage() {
    engine_->AddPage();
    UpdateStatus();
    UpdateTabs();
    const int last = engine_->PageCount() - 1;
    // Setting an index that is already current reports no change, so ShowTab below shows the page
    // in that case.
    tabs_->setCurrentIndex(last); // shows the page
    if (design_->PageIndex() != last)
        ShowTab(last);
    ApplyZoom();
}

void TfmKPDesigner::ToolsClearFields() {
    engine_->ClearData();
    prompts_->Information(this, QStringLiteral("Field data has been cleared."));
}

void TfmKPDesigner::ToolsResetStorage() {
    engine_->StoreActiveFields();
    prompts_->Information(
        this, QStringLiteral("Field store properties reset.  Only active fields will be stored."));
}

void TfmKPDesigner::ToolsSavePermDefaults() {
    // These are the defaults FileNew reads back from defaults.dat for every new form.
    TStringList lines = SaveDefaultObjects(*engine_->Form());
    SaveSettingsFile(lines, ProgramFile("defaults.dat"));
    prompts_->Information(this, QStringLiteral("Defaults have been saved."));
}

void TfmKPDesigner::KeyAdd() {
    // The add-object menu opens at the scroll box's top left corner, in screen coordinates.
    popNew_->popup(scrollBox_->mapToGlobal(QPoint(0, 0)));
}

void TfmKPDesigner::HelpContents() {
    ShowHelp(this);
}

void TfmKPDesigner::HelpHomePage() {
    ShowHelpTopic(QStringLiteral("about"));
}

void TfmKPDesigner::HelpAboutPressel() {
    prompts_->Information(this, QStringLiteral("Pressel\nVersion 1.0\n\nOverlay printing of "
                                               "forms on pre-printed paper."));
}

void TfmKPDesigner::HelpAbout() {
    prompts_->Information(this, QStringLiteral("Pressel forms designer\nVersion 1.0\n\nLays out "
                                               "text, barcode and field objects over the "
                                               "scanned image of a paper form."));
}

} // namespace pressel
