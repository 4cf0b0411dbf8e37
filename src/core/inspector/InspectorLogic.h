// The object inspector without a screen: the published properties common to a list of
// objects as rows, the one in-place editor's text, applying an edited text to every
// object, and the editor's keys. It knows nothing of forms: what to show, what to
// embolden and which custom editors exist come through its events. A widget paints the
// rows, places the editor and feeds keys and clicks in.
#pragma once
#include "korvanstream/TypeInfo.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pressel {

class TKorvanStream;

enum TOIEditorKind : uint8_t { ekText, ekPickList, ekCustomEdit, ekCustomOnly };

// One row of the inspector.
struct TOILine {
    const TPropInfo *Descriptor = nullptr; // the first object's descriptor
    std::string PropName, PropType;
    std::string Value; // the text shown (document code page)
    std::vector<std::string> Choices;
    TOIEditorKind EditorKind = ekText;
    int Index = -1;
    bool Selected = false;
    bool Bold = false;
    bool Masked = false; // shown as asterisks (a password)

    bool HasButton() const { return EditorKind != ekText; }
    bool ReadOnly() const { return EditorKind == ekCustomOnly; }
};

// What the owner decides about one property.
struct TPropFilter {
    bool Include = true;      // shown for one object
    bool MultiInclude = true; // shown for several objects
    bool CustomEditor = false;
    bool Masked = false;
};

// The keys the editor passes on.
enum TOIKey : uint8_t {
    okTab,
    okEnter,
    okEscape,
    okPageUp,
    okPageDown,
    okUp,
    okDown,
    okSpace,
    okButton // the custom editor button ($FFFF)
};

// The text a masked row shows for a value that is set.
extern const char *const kMaskedValue;

using TObjectList = std::vector<TKorvanStream *>;

class TKorvanInspectorLogic {
public:
    // Objects being inspected; filled by the owner before Rebuild (not owned).
    TObjectList ObjectList;
    bool Enabled = true;

    const std::vector<const TPropInfo *> &PropList() const { return propList_; }
    const std::vector<TOILine> &Lines() const { return lines_; }
    int LineIndex() const { return lineIndex_; }
    const TOILine *CurrentLine() const;
    int LineOf(const std::string &propName) const; // exact name, -1 when none

    // The in-place editor: shown over the current row's value with this text.
    bool EditorShown() const { return editorShown_; }
    std::string EditorText;
    bool EditorReadOnly() const;
    // Counts the times the editor was placed on a row (the widget then selects its text and
    // takes the focus).
    int Placements() const { return placements_; }

    // ---- events ----------------------------------------------------------------------
    std::function<void(const std::string &propName, const std::string &propType,
                       TPropFilter &filter)>
        OnFilterProperty;
    std::function<void(const std::string &propName, const std::string &propType, bool &bold)>
        OnMakeBold;
    std::function<void(const std::string &propName, const std::string &propType,
                       const TObjectList &objects, bool &handled)>
        OnInvokeCustomEditor;
    std::function<void(const std::string &propName, const std::string &propType)> OnValueChange;
    std::function<void()> OnEnterKey;
    // Bracket the writes of one apply (the engine's BeginUpdate and EndUpdate), so that
    // changing 100 objects reports one change.
    std::function<void()> OnBeginUpdate, OnEndUpdate;
    // Row changes from keys are posted so that they happen after the key was handled; the
    // widget queues the call. Unset: the row changes at once.
    std::function<void(int index)> OnPostSelectLine;
    // The widget opens the drop-down list of the current row.
    std::function<void()> OnOpenDropDown;
    // A warning box (the message of an unhandled custom editor request).
    std::function<void(const std::string &text)> OnWarning;
    // Rows, values or the editor changed: repaint.
    std::function<void()> OnChanged;

    // ---- operations ------------------------------------------------------------------
    void Rebuild();
    void RefreshValues();
    // Makes a row current (-1: none, the editor is removed); applies nothing.
    void SelectLine(int index);
    void SelectFirstLine();
    void EditCurrentLine();
    // Writes the editor text to the property of every object. Raises EKPError
    // "Line index -1 in ApplyChanges" without a current row and EConvertError when the
    // text does not fit the property; then no object is written and the row keeps its
    // value while the editor keeps the typed text.
    void ApplyChanges();
    void CancelChanges();
    // Raises the custom editor event for the row with exactly this name; no row, nothing.
    void InvokeEditor(const std::string &propName);

    // ---- input from the widget -------------------------------------------------------
    // A click on a row: with one object the current row's edit is applied first.
    void ClickLine(int index);
    // A key in the editor; returns true when the key is swallowed (Tab).
    bool EditorKey(TOIKey key, bool shift, bool alt, bool ctrl);
    // The row's button: opens the list, or the custom editor.
    void PressButton();
    // A double click on the editor: the next list entry, the custom editor, or nothing.
    void EditorDoubleClick();
    // A single click on the editor at nowMs (milliseconds of a steady clock); true when it
    // counts as a double click (100 to 500 ms after the editor was placed on the row).
    bool EditorClick(int64_t nowMs);
    void SetEditorShownTick(int64_t nowMs) { shownTick_ = nowMs; }
    // An entry chosen from the drop-down list: copied into the editor and applied.
    void ChooseFromList(const std::string &entry);
    // The control was resized: the editor goes, the row is no longer marked (the index
    // stays).
    void Resized();

private:
    void PlaceEditor();
    void RemoveEditor();
    void PostSelect(int index);
    void InvokeCustomEditor();
    std::string ReadValue(const TOILine &line) const;
    void Changed();

    std::vector<const TPropInfo *> propList_;
    std::vector<TOILine> lines_;
    int lineIndex_ = -1;
    bool editorShown_ = false;
    int64_t shownTick_ = 0;
    int placements_ = 0;
};

} // namespace pressel
