// The designer's commands on the design surface: clipboard, delete and undelete, Find,
// selection, adding objects with their names, alignment, scaling, the key commands, and
// the surface's events.
#include "korvanstream/Component.h"
#include "kpclasses/KPObject.h"
#include "kpconvert/MetafileImport.h"
#include "kpdesigner/DesignerRules.h"
#include "kpdesigner/TfmKPDesigner.h"
#include "inspector/TdlKPInspector.h"

#include <QAction>
#include <QTabBar>

#include <cmath>

namespace pressel {

namespace {

// A whole number in the text, or fallback when it is not one.
int ToIntDef(const QString &text, int fallback) {
    // For example " 12 " gives 12, while "1.5" or an empty answer gives fallback.
    bool ok = false;
    int v = text.trimmed().toInt(&ok);
    return ok ? v : fallback;
}

} // namespace

void TfmKPDesigner::EditCut() {
    design_->Designer().CutSelection();
}
void TfmKPDesigner::EditCopy() {
    design_->Designer().CopySelection();
}
void TfmKPDesigner::EditPaste() {
    TKPDesignerLogic &d = design_->Designer();
    d.PasteSelection();
    // The pasted objects are the selection; a name the form already shows is given anew,
    // so that each name (and the data item it takes in a batch) stays with one object.
    std::vector<TKPObject *> pasted;
    // Only objects are collected; a selected page or form in the live selection is skipped.
    for (TKorvanStream *item : d.LiveSelection())
        if (auto *o = dynamic_cast<TKPObject *>(item))
            pasted.push_back(o);
    // The properties window is refreshed only when at least one pasted object was renamed.
    if (engine_->Form() && RenameTakenNames(*engine_->Form(), pasted) > 0)
        SelectionChanged();
}
void TfmKPDesigner::EditDelete() {
    // The history position before the delete is kept, so EditUndo can tell when an undo reaches
    // back past it.
    undeleteBefore_ = history_->Position();
    design_->Designer().DeleteSelection();
}
void TfmKPDesigner::EditUndo() {
    history_->Undo();
    // Undoing to this position or before it restores the deletion; positions after it keep the
    // undelete store.
    if (history_->Position() <= undeleteBefore_)
        design_->Designer().ForgetUndelete(); // the deleted objects are back
    UpdateTabs();
    UpdateStatus();
}
void TfmKPDesigner::EditRedo() {
    history_->Redo();
    UpdateTabs();
    UpdateStatus();
}
void TfmKPDesigner::EditUndelete() {
    design_->Designer().Undelete();
}
void TfmKPDesigner::EditCopyLinks() {
    design_->Designer().CopyFieldLinks();
}
void TfmKPDesigner::EditPasteLinks() {
    design_->Designer().PasteFieldLinks();
}
void TfmKPDesigner::EditSelectAll() {
    design_->Designer().SelectAll();
}
void TfmKPDesigner::EditSelectAllText() {
    design_->Designer().SelectAllText();
}
void TfmKPDesigner::EditSelectAllFields() {
    design_->Designer().SelectAllFields();
}
void TfmKPDesigner::ViewPageProp() {
    design_->Designer().SelectPage();
}
void TfmKPDesigner::ViewFormProp() {
    design_->Designer().SelectForm();
}
void TfmKPDesigner::ToolsInvert() {
    design_->Designer().InvertSelection();
}

void TfmKPDesigner::EditFind() {
    QString answer;
    if (!prompts_->InputText(this, QStringLiteral("Find fields or text..."),
                             QStringLiteral("Enter Search Text"), answer))
        return;
    TKPDesignerLogic &d = design_->Designer();
    // The old selection is dropped first, so only the matches on the current page stay selected. A
    // cancelled prompt leaves the selection unchanged.
    d.ClearSelection();
    if (TKPPage *page = design_->CurrentPage())
        for (TKPObject *o : FindObjects(*page, DocString(answer)))
            d.AddToSelection(o);
}

void TfmKPDesigner::EditPasteWord() {
    const std::string emf = IClipboard::Current()->GetMetafile();
    // An empty clipboard metafile throws, rather than importing nothing.
    if (emf.empty())
        throw std::runtime_error("The clipboard holds no metafile picture");
    ImportMetafile(*engine_, emf);
    design_->RefreshDisplay();
}

void TfmKPDesigner::EditSelectTag() {
    QString answer;
    if (!prompts_->InputText(this, QStringLiteral("Select by Tag Property"),
                             QStringLiteral("Enter Tag value"), answer))
        return;
    // An answer that is not a whole number selects by tag -1.
    design_->Designer().SelectByTag(ToIntDef(answer, -1));
}

void TfmKPDesigner::AddObject(const TClassInfo *cls) {
    // CancelAdd passes nullptr here, which ends adding.
    design_->SetAddClass(cls);
}

void TfmKPDesigner::CancelAdd() {
    design_->SetAddClass(nullptr);
}

// operation is any member of TKPDesignerLogic that takes no arguments; it is called on the
// surface's logic.
void TfmKPDesigner::AlignSelection(void (TKPDesignerLogic::*operation)()) {
    (design_->Designer().*operation)();
}

void TfmKPDesigner::ToolsScale() {
    // The prompt opens preset to 100 percent.
    QString answer = QStringLiteral("100");
    if (!prompts_->InputText(this, QStringLiteral("Scale Selection"),
                             QStringLiteral("Enter percentage"), answer))
        return;
    bool ok = false;
    const double percent = answer.trimmed().toDouble(&ok);
    // Text that does not parse is refused, and so is a value that parses but is not finite, such
    // as infinity.
    if (!ok || !std::isfinite(percent))
        throw std::runtime_error("'" + answer.toStdString() +
                                 "' is not a valid floating point value");
    design_->Designer().ScaleSelection(percent);
}

void TfmKPDesigner::ToolsOptimize() {
    design_->Designer().OptimizeForm();
    prompts_->Information(this, QStringLiteral("Form has been optimized."));
}

void TfmKPDesigner::KeyMove(int dx, int dy) {
    design_->Designer().MoveSelection(dx, dy);
}
void TfmKPDesigner::KeyResize(int dx, int dy) {
    design_->Designer().ResizeSelection(dx, dy);
}

void TfmKPDesigner::KeySelectPrevious() {
    // The key acts only when exactly one object is selected; with none or several it does nothing.
    if (design_->Designer().SelectedObjectCount() == 1)
        design_->Designer().SelectPreviousObject();
}

void TfmKPDesigner::KeySelectNext() {
    if (design_->Designer().SelectedObjectCount() == 1)
        design_->Designer().SelectNextObject();
}

void TfmKPDesigner::KeyEscape() {
    TKPDesignerLogic &d = design_->Designer();
    // Escape steps outward: from selected objects to their page, otherwise to the form.
    if (d.ObjectsSelected())
        d.SelectPage();
    else
        d.SelectForm();
}

void TfmKPDesigner::NameNewObject() {
    TKPDesignerLogic &d = design_->Designer();
    // Only a single selected object is named. An empty name from NewObjectName leaves its name as
    // it was.
    if (d.Selection().size() != 1)
        return;
    auto *o = dynamic_cast<TKPObject *>(d.Selection()[0]);
    if (!o || !engine_->Form())
        return;
    const std::string name = NewObjectName(*engine_->Form(), *o);
    if (!name.empty())
        SetShowNameOf(*o, name);
}

void TfmKPDesigner::CheckDuplicateName() {
    TKPDesignerLogic &d = design_->Designer();
    if (d.Selection().size() != 1)
        return;
    auto *o = dynamic_cast<TKPObject *>(d.Selection()[0]);
    if (!o || !engine_->Form() || !IsDuplicateName(*engine_->Form(), *o))
        return;
    // The user is told the name is taken, then the object gets a fresh name from NewObjectName.
    prompts_->Error(this, DocText(DuplicateNameMessage(ShowNameOf(*o))));
    SetShowNameOf(*o, NewObjectName(*engine_->Form(), *o));
}

void TfmKPDesigner::AfterAdd() {
    // A null AddClass means adding ended with this object.
    if (!design_->Designer().AddClass)
        Action("adaCancelAdd")->trigger(); // press the arrow button
    // The object is named before SelectionChanged, so the properties window shows the new name.
    NameNewObject();
    SelectionChanged();
}

void TfmKPDesigner::AfterDeletePage() {
    UpdateStatus();
    UpdateTabs();
    // After a page is deleted, the first tab and the first page are shown together.
    tabs_->setCurrentIndex(0);
    design_->SetPageIndex(0);
}

void TfmKPDesigner::SelectionChanged() {
    // Until ready_ is set, selection changes are ignored.
    if (!ready_)
        return;
    // The properties window shows the selection, titled by its class.
    const std::vector<TKorvanStream *> &sel = design_->Designer().LiveSelection();
    QString caption;
    // An empty selection leaves the caption empty.
    if (sel.size() == 1)
        caption = QString::fromStdString(sel.front()->ClassName());
    else if (sel.size() > 1)
        caption = QStringLiteral("(multiple selections)");
    inspector_->Show(sel, caption);
    UpdateStatus();
    // history_ may be null, so it is only told of the selection when present.
    if (history_)
        history_->NoteSelection();
}

} // namespace pressel
