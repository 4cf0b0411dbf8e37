// The designer's actions: the command groups register their rows (DesignerCommandGroups.cpp),
// the common builder makes the actions, and the one enabling pass runs from the window's
// state.
#include "kpdesigner/DesignerCommandGroups.h"
#include "kpdesigner/TfmKPDesigner.h"

#include <QAction>
#include <QKeySequence>

namespace pressel {

void TfmKPDesigner::CreateActions() {
    TActionTable table;
    RegisterDesignerCommands(table, *this);
    actions_.Build(this, std::move(table), [this](const TActionRow &row) { RunAction(row); });
    Action("eaRedo")->setShortcuts(
        {QKeySequence(QStringLiteral("Ctrl+Shift+Z")), QKeySequence(QStringLiteral("Ctrl+Y"))});
}

QAction *TfmKPDesigner::Action(const QString &name) const {
    return actions_.Action(name);
}

TActionNeeds TfmKPDesigner::ActionState() const {
    TActionNeeds met = anNothing;
    if (design_)
        met |= anDesign;
    if (engine_->Form() && engine_->PageCount() > 0)
        met |= anPage;
    if (design_ && design_->Designer().CanUndelete())
        met |= anUndelete;
    if (designerKeys_)
        met |= anSurfaceKeys;
    if (history_ && history_->CanUndo())
        met |= anUndo;
    if (history_ && history_->CanRedo())
        met |= anRedo;
    return met;
}

void TfmKPDesigner::UpdateActions() {
    actions_.Update(ActionState());
    // Undo and redo are named after their step.
    if (history_) {
        Action("eaUndo")->setText(history_->CanUndo()
                                      ? QStringLiteral("撤销 ") +
                                            QString::fromStdString(history_->UndoName())
                                      : QStringLiteral("撤销"));
        Action("eaRedo")->setText(history_->CanRedo()
                                      ? QStringLiteral("重做 ") +
                                            QString::fromStdString(history_->RedoName())
                                      : QStringLiteral("重做"));
    }
}

} // namespace pressel
