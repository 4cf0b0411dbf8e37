// The page display on which the user fills in the form: a click on an active field lays
// its editor over it at the zoom; Tab and Enter move on in tab order; leaving the editor
// writes the value back and recomputes the expressions. The rules live in
// TKPActiveDisplayLogic; this widget owns the four editors and forwards their events.
#pragma once
#include "kpcontrols/KPActiveDisplayLogic.h"
#include "kpcontrols/TKPDisplay.h"

namespace pressel {

class TKPEdit;
class TKPCombobox;
class TKPCheckbox;
class TKPMemo;

class TKPActiveDisplay : public TKPDisplay, protected IFieldEditorHost {
    Q_OBJECT
public:
    explicit TKPActiveDisplay(QWidget *parent = nullptr);
    ~TKPActiveDisplay() override;

    TKPActiveDisplayLogic &ActiveLogic() { return *logic_; }
    // Opens the editor for the field (nullptr: only closes the open one).
    void ActivateField(TKPField *field);
    // Writes the open editor's value back and closes it.
    void DeactivateField();
    TKPField *ActiveField() const { return logic_->ActiveField(); }
    // The editor shown for ActiveField, or nullptr.
    QWidget *ActiveEditor() const;
    bool Edited() const { return logic_->Edited(); }

    TKPEdit *FieldEdit() const { return edit_; }
    TKPCombobox *FieldCombobox() const { return combo_; }
    TKPCheckbox *FieldCheckbox() const { return check_; }
    TKPMemo *FieldMemo() const { return memo_; }

signals:
    // An editor was prepared for a field, just before it is shown.
    void createControl(pressel::TKPField *field, QWidget *editor);
    // An editor's value was written back, just before the field and editor are let go.
    void destroyControl(pressel::TKPField *field, QWidget *editor);

protected:
    void changeEvent(QEvent *e) override;

    // IFieldEditorHost
    void PrepareEditor(const TFieldEditorSetup &setup) override;
    void ShowEditor(TKPEditorKind kind) override;
    void HideEditor(TKPEditorKind kind) override;
    std::string EditorText(TKPEditorKind kind) override;
    std::vector<std::string> MemoLines() override;
    bool EditorChecked() override;
    void SetEditorChecked(bool checked) override;
    void ClearEditor(TKPEditorKind kind) override;
    bool ComboDroppedDown() override;

private:
    QWidget *EditorOf(TKPEditorKind kind) const;
    // Runs a step of the rules from an event handler: errors go to the error box.
    template <class F> void Guarded(F f);
    TKPActiveDisplayLogic *logic_;
    TKPEdit *edit_;
    TKPCombobox *combo_;
    TKPCheckbox *check_;
    TKPMemo *memo_;
};

} // namespace pressel
