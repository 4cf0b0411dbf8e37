// The active display without its window: which editor serves a field, where and how it
// is laid over the field, opening and closing it (writing the typed value back through
// the field's value rules and recomputing the expressions), and the keys that move
// between fields in tab order. The window supplies the editors through IFieldEditorHost.
#pragma once
#include "kpcontrols/KPDisplayLogic.h"

#include <string>
#include <vector>

namespace pressel {

class TKPField;

enum TKPEditorKind : uint8_t { ekNone, ekEdit, ekCombobox, ekCheckbox, ekMemo };
// FieldEdit for text, integer, float, percent and date; FieldCheckbox; FieldCombobox for
// combo box and combo list; FieldMemo.
TKPEditorKind EditorKindFor(TkpFieldformat format);

// Everything an editor takes from its field when it opens (texts in the system code page).
struct TFieldEditorSetup {
    TKPEditorKind Kind = ekNone;
    TRect Bounds; // control pixels; square for the check box
    std::string Hint;
    int32_t HelpContext = 0;
    std::string FontName;
    TFontStyles FontStyle = 0;
    int32_t FontHeight = 0; // trunc(zoom * field FontHeight)
    TColor Color = 0;       // the form's ActiveColor
    bool Border = false;    // kpShowActiveBorder: sunken 3-D border (3-D look for check boxes)
    int32_t MaxLength = 0;
    std::string EditMask;
    std::string Text;               // Data; memo: CR LF separated lines
    std::vector<std::string> Items; // combo: ComboItems, one entry a line
    bool ReadOnly = false;          // combo list
    bool Checked = false;           // check box: AsBoolean
};
TFieldEditorSetup EditorSetupFor(const TKPField &field, const TDisplayGeometry &geometry,
                                 TkpPaintOptions options);

// The editors of the window.
class IFieldEditorHost {
public:
    virtual ~IFieldEditorHost() = default;
    // Prepares the editor of setup.Kind (placed, styled, filled) without showing it.
    virtual void PrepareEditor(const TFieldEditorSetup &setup) = 0;
    virtual void ShowEditor(TKPEditorKind kind) = 0; // shows and focuses it
    virtual void HideEditor(TKPEditorKind kind) = 0;
    virtual std::string EditorText(TKPEditorKind kind) = 0;
    virtual std::vector<std::string> MemoLines() = 0;
    virtual bool EditorChecked() = 0;
    virtual void SetEditorChecked(bool checked) = 0;
    // Empties the editor: text cleared, check mark off, memo emptied.
    virtual void ClearEditor(TKPEditorKind kind) = 0;
    virtual bool ComboDroppedDown() = 0;
};

// Keys an editor passes on to the display.
enum TEditorKey : uint8_t { ekTab, ekEnter, ekEscape };

// The next (or previous) field in tab order from a tab order t: among the page's fields
// that are visible, active and have a tab order >= 0 other than t, the smallest order
// above t (else the smallest overall); backwards the largest below t (else the largest).
// Orders of 32767 and more are never chosen; ties go to the first on the page.
TKPField *TabOrderNeighbour(const TKPPage &page, int32_t t, bool backwards);

using TKPFieldEditorEvent = std::function<void(TKPField *field, TKPEditorKind editor)>;

class TKPActiveDisplayLogic : public TKPDisplayLogic {
public:
    explicit TKPActiveDisplayLogic(IDisplayHost *host = nullptr,
                                   IFieldEditorHost *editors = nullptr);
    void SetEditorHost(IFieldEditorHost *editors) { editors_ = editors; }

    TKPField *ActiveField() const { return activeField_; }
    TKPEditorKind ActiveEditor() const { return activeEditor_; }
    bool Edited() const { return edited_; }
    bool Enabled() const { return enabled_; }
    // A disabled display opens no editor; disabling it closes the open one.
    void SetEnabled(bool enabled);

    // Opens the editor for the field; with nullptr only closes the open one.
    virtual void ActivateField(TKPField *field);
    // Writes the editor's value into the active field, hides the editor and recomputes
    // the expressions. Errors propagate after the display has become idle.
    virtual void DeactivateField();

    // A key an editor passed on; true when it was used.
    bool EditorKey(TKPEditorKind from, TEditorKey key, TShiftState shift);
    // An editor lost the focus: leaving commits (unless the combo's list took the focus).
    void EditorExit(TKPEditorKind from);
    // The check box editor was toggled: the field takes the state at once.
    void CheckboxChanged(bool checked);

    void SetPageIndex(int index) override;
    void DoClickObject(TKPObject *object) override;
    TkpPaintMode PaintMode() const override { return kpPaintActive; }

    TKPFieldEditorEvent OnCreateControl;
    TKPFieldEditorEvent OnDestroyControl;

protected:
    void DoResize() override;
    // An editor never stays at the size of another zoom.
    void ZoomChanged() override { ActivateField(nullptr); }

private:
    void WriteBack();
    bool ActiveFieldStillThere() const;
    IFieldEditorHost *editors_ = nullptr;
    TKPField *activeField_ = nullptr;
    TKPPage *activePage_ = nullptr; // the page the field was opened on
    TKPEditorKind activeEditor_ = ekNone;
    bool closing_ = false;
    bool edited_ = false;
    bool enabled_ = true;
};

} // namespace pressel
