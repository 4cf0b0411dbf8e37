// The properties window: a tool window with a title panel and the object inspector, which
// it answers for the form model (hidden and bold properties, the masked password, the
// custom editors of the line editor registry).
#pragma once
#include "inspector/LineEditors.h"
#include "inspector/TKorvanInspector.h"

#include <QWidget>

class QLabel;

namespace pressel {

class TKPEngine;
class TDesignerPrompts;

class TdlKPInspector : public QWidget {
    Q_OBJECT
public:
    explicit TdlKPInspector(QWidget *parent = nullptr);

    TKorvanInspector *ObjectInspector() const { return inspector_; }
    QLabel *ObjPan() const { return objPan_; }
    // The custom editors by kind of property; a kind without one shows no "..." button.
    TLineEditorRegistry &Editors() { return editors_; }
    // Writes of one edit are bracketed by the engine's BeginUpdate and EndUpdate.
    void SetEngine(TKPEngine *engine) { engine_ = engine; }
    // Message boxes and modal dialogs (not owned).
    void SetPrompts(TDesignerPrompts *prompts) { prompts_ = prompts; }

    // The owner's side: the objects to show and the caption of the title panel.
    void Show(const TObjectList &objects, const QString &caption);
    void SetCaption(const QString &caption);

    // Runs the custom editor of a property on objects, as the "..." button does; false when
    // no editor handles it. The inspector re-reads its values afterwards.
    bool RunCustomEditor(const std::string &propName, const std::string &propType,
                         const TObjectList &objects);

    // A value was applied (the designer checks for duplicate names after ShowName).
    std::function<void(const std::string &propName, const std::string &propType)> OnValueChange;

private:
    TKorvanInspector *inspector_ = nullptr;
    QLabel *objPan_ = nullptr;
    TLineEditorRegistry editors_;
    TKPEngine *engine_ = nullptr;
    TDesignerPrompts *prompts_ = nullptr;
};

} // namespace pressel
