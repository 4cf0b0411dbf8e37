/*
 * Drives a property inspector grid without drawing it. Rebuild turns the published properties
 * shared by every object in ObjectList into TOILine rows. SelectLine and the key and click
 * handlers move one current line (lineIndex_) and its editor, and ApplyChanges parses EditorText
 * into every object. The host supplies the rest through the On... events: filtering and bolding
 * rows, running custom editors, deferring selection and redrawing on OnChanged. Rows keep
 * descriptors taken from the first object's class, so they belong to the ObjectList of the last
 * Rebuild.
 */
#include "inspector/InspectorLogic.h"

#include "base/Errors.h"
#include "inspector/PropertyText.h"
#include "korvanstream/Component.h"
#include "text/CodePage.h"

#include <algorithm>
#include <unordered_set>

namespace pressel {

// Shown instead of a masked property's text when it has any; an empty value stays empty.
const char *const kMaskedValue = "********";

namespace {

// The published property of that name, letter case ignored, or nullptr.
const TPropInfo *FindPropNoCase(const TPersistent *o, const std::string &name) {
    for (const TPropInfo &p : o->Props())
        if (SameTextIgnoreCase(p.Name, name))
            return &p;
    return nullptr;
}

bool MayBeRow(TTypeKind k) {
    return k != tkMethod;
}

// Ends an update bracket also when a write raises.
struct UpdateBracket {
    // This is a reference to the caller's function, so the bracket must end before that function
    // object does; an empty function is skipped.
    const std::function<void()> &end;
    ~UpdateBracket() {
        if (end)
            end();
    }
};

} // namespace

const TOILine *TKorvanInspectorLogic::CurrentLine() const {
    return lineIndex_ >= 0 && lineIndex_ < static_cast<int>(lines_.size()) ? &lines_[lineIndex_]
                                                                           : nullptr;
}

int TKorvanInspectorLogic::LineOf(const std::string &propName) const {
    for (const TOILine &l : lines_)
        if (l.PropName == propName)
            return l.Index;
    return -1;
}

bool TKorvanInspectorLogic::EditorReadOnly() const {
    const TOILine *l = CurrentLine();
    return l && l->ReadOnly();
}

void TKorvanInspectorLogic::Changed() {
    if (OnChanged)
        OnChanged();
}

// Reads from the first object only, so with several objects its value stands for all of them. Sets
// and classes are never masked.
std::string TKorvanInspectorLogic::ReadValue(const TOILine &line) const {
    if (ObjectList.empty() || !line.Descriptor)
        return {};
    std::string v = PropValueText(ObjectList.front(), *line.Descriptor);
    if (line.Masked && line.Descriptor->Kind != tkSet && line.Descriptor->Kind != tkClass)
        return v.empty() ? v : kMaskedValue;
    return v;
}

// Deselecting first clears the old row's flag and hides the editor while lines_ still holds that
// row; every row is then rebuilt, so the selection is lost.
void TKorvanInspectorLogic::Rebuild() {
    SelectLine(-1);
    lineIndex_ = -1;
    propList_.clear();
    lines_.clear();
    if (!ObjectList.empty()) {
        for (const TPropInfo &p : ObjectList.front()->Props())
            propList_.push_back(&p);
        // A property stays when every further object has one of that name; with several
        // objects the name never shows. Objects of a class already seen change nothing.
        if (ObjectList.size() > 1)
            std::erase_if(propList_,
                          [](const TPropInfo *p) { return SameTextIgnoreCase(p->Name, "Name"); });
        std::unordered_set<const TClassInfo *> seen{&ObjectList.front()->ClassType()};
        for (size_t i = 1; i < ObjectList.size(); ++i) {
            const TKorvanStream *o = ObjectList[i];
            if (!seen.insert(&o->ClassType()).second)
                continue;
            std::erase_if(propList_,
                          [o](const TPropInfo *p) { return !FindPropNoCase(o, p->Name); });
        }
        // Sorted by name in byte order, so upper case comes first and Zoom sorts before alpha;
        // stable_sort keeps equal names in the first object's order.
        std::stable_sort(propList_.begin(), propList_.end(),
                         [](const TPropInfo *a, const TPropInfo *b) { return a->Name < b->Name; });
    }
    const bool single = ObjectList.size() == 1;
    for (const TPropInfo *p : propList_) {
        if (!MayBeRow(p->Kind))
            continue;
        TOILine line;
        line.Descriptor = p;
        line.PropName = p->Name;
        line.PropType = PropTypeName(*p);
        TPropFilter filter;
        if (OnFilterProperty)
            OnFilterProperty(line.PropName, line.PropType, filter);
        bool bold = false;
        if (OnMakeBold)
            OnMakeBold(line.PropName, line.PropType, bold);
        // One object is filtered by Include, several by MultiInclude. A skipped property takes no
        // Index, so Index stays equal to the row's place in lines_.
        if (single ? !filter.Include : !filter.MultiInclude)
            continue;
        line.Index = static_cast<int>(lines_.size());
        line.Bold = bold;
        // Masked is set before ReadValue below, which depends on it.
        line.Masked = filter.Masked;
        line.EditorKind = filter.CustomEditor ? ekCustomEdit : ekText;
        // Sets and classes are not read but show their type in brackets; with a custom editor they
        // get ekCustomOnly instead of ekCustomEdit.
        if (p->Kind == tkSet || p->Kind == tkClass) {
            line.Value = "(" + line.PropType + ")";
            if (filter.CustomEditor)
                line.EditorKind = ekCustomOnly;
        } else {
            line.Value = ReadValue(line);
            // Enumerations always get a pick list of their values, even with a custom editor.
            if (p->Kind == tkEnumeration) {
                line.EditorKind = ekPickList;
                line.Choices = EnumChoices(*p);
            }
        }
        lines_.push_back(std::move(line));
    }
    Changed();
}

// Values beginning with '(' are left as they are, which keeps the bracketed type of set and class
// rows.
void TKorvanInspectorLogic::RefreshValues() {
    for (TOILine &l : lines_)
        if (l.Value.empty() || l.Value[0] != '(')
            l.Value = ReadValue(l);
    // The editor text follows the new value only while the editor is shown, and any typed text is
    // discarded.
    if (editorShown_)
        if (const TOILine *l = CurrentLine())
            EditorText = l->Value;
    Changed();
}

void TKorvanInspectorLogic::RemoveEditor() {
    editorShown_ = false;
}

// Needs a valid lineIndex_. Zeroing shownTick_ makes EditorClick report no click until a positive
// tick is recorded.
void TKorvanInspectorLogic::PlaceEditor() {
    const TOILine &l = lines_[lineIndex_];
    EditorText = l.Value;
    editorShown_ = true;
    shownTick_ = 0;
    ++placements_;
}

// The old row's flag is cleared and the editor hidden before the index is checked, so an index out
// of range, such as -1, leaves no row selected.
void TKorvanInspectorLogic::SelectLine(int index) {
    if (TOILine *old = lineIndex_ >= 0 && lineIndex_ < static_cast<int>(lines_.size())
                           ? &lines_[lineIndex_]
                           : nullptr)
        old->Selected = false;
    RemoveEditor();
    if (index < 0 || index >= static_cast<int>(lines_.size())) {
        lineIndex_ = -1;
        Changed();
        return;
    }
    lineIndex_ = index;
    lines_[index].Selected = true;
    PlaceEditor();
    Changed();
}

void TKorvanInspectorLogic::SelectFirstLine() {
    SelectLine(-1);
    if (Enabled && !lines_.empty())
        SelectLine(0);
}

// Deselecting and then selecting the same line places the editor anew with the line's current
// value; with no current line, or when disabled, SelectFirstLine decides.
void TKorvanInspectorLogic::EditCurrentLine() {
    const int i = lineIndex_;
    SelectLine(-1);
    if (i < 0 || !Enabled)
        SelectFirstLine();
    else
        SelectLine(i);
}

// Leaving a line whose editor is shown commits its text first, but only for a single object; with
// several objects the typed text is dropped.
void TKorvanInspectorLogic::ClickLine(int index) {
    if (lineIndex_ >= 0 && lineIndex_ != index && editorShown_ && ObjectList.size() == 1)
        ApplyChanges();
    SelectLine(index);
}

void TKorvanInspectorLogic::ApplyChanges() {
    if (!CurrentLine())
        throw EKPError("Line index " + std::to_string(lineIndex_) + " in ApplyChanges");
    TOILine &line = lines_[lineIndex_];
    const bool several = ObjectList.size() > 1;
    // With several objects, unchanged text is still written, so all of them take the value shown
    // in the row, which came from the first object.
    if (EditorText == line.Value && !several)
        return;
    if (IsTextWritable(*line.Descriptor) && !line.ReadOnly()) {
        // Every object's value is read from the text before any is written, so a text
        // that does not fit changes nothing.
        std::vector<std::pair<const TPropInfo *, TPropValue>> writes;
        writes.reserve(ObjectList.size());
        const TPropInfo *lastProp = nullptr;
        TPropValue lastValue;
        for (TKorvanStream *o : ObjectList) {
            // Objects of the first object's class reuse the row's descriptor; others are looked up
            // by name.
            const TPropInfo *p = &o->ClassType() == &ObjectList.front()->ClassType()
                                     ? line.Descriptor
                                     : FindPropNoCase(o, line.PropName);
            if (!p || !IsTextWritable(*p)) {
                writes.emplace_back(nullptr, TPropValue{});
                continue;
            }
            // The text is parsed again only when the property's type or kind differs from the
            // previous object's, so three objects of one class parse it once.
            if (!lastProp || p->Type != lastProp->Type || p->Kind != lastProp->Kind)
                lastValue = ParsePropValue(*p, EditorText);
            writes.emplace_back(p, lastValue);
            lastProp = p;
        }
        // A masked row keeps its value; RefreshValues below reads it again and masks it.
        if (!line.Masked)
            line.Value = EditorText;
        if (OnBeginUpdate)
            OnBeginUpdate();
        {
            // Declared after OnBeginUpdate ran, so OnEndUpdate runs once when the block ends, also
            // when SetPropValue throws.
            UpdateBracket bracket{OnEndUpdate};
            for (size_t i = 0; i < ObjectList.size(); ++i)
                if (writes[i].first)
                    SetPropValue(ObjectList[i], *writes[i].first, writes[i].second);
        }
    } else if (!line.Masked) {
        line.Value = EditorText;
    }
    RefreshValues();
    if (OnValueChange)
        OnValueChange(line.PropName, line.PropType);
}

void TKorvanInspectorLogic::CancelChanges() {
    if (const TOILine *l = CurrentLine())
        EditorText = l->Value;
    Changed();
}

// Runs the custom editor for a row found by name; whether the editor handled the call is ignored,
// and nothing is refreshed.
void TKorvanInspectorLogic::InvokeEditor(const std::string &propName) {
    if (!OnInvokeCustomEditor)
        return;
    const int i = LineOf(propName);
    if (i < 0)
        return;
    bool handled = false;
    OnInvokeCustomEditor(lines_[i].PropName, lines_[i].PropType, ObjectList, handled);
}

void TKorvanInspectorLogic::PostSelect(int index) {
    if (OnPostSelectLine)
        OnPostSelectLine(index);
    else
        SelectLine(index);
}

void TKorvanInspectorLogic::InvokeCustomEditor() {
    const TOILine *l = CurrentLine();
    if (!l)
        return;
    // Name and type are copied before the event, which may rebuild lines_ and leave l dangling.
    const std::string name = l->PropName, type = l->PropType;
    bool handled = false;
    if (OnInvokeCustomEditor)
        OnInvokeCustomEditor(name, type, ObjectList, handled);
    if (!handled) {
        if (OnWarning)
            OnWarning("There is no editor for this property");
        return;
    }
    // The editor may have changed any value; the event may also have rebuilt the rows.
    RefreshValues();
}

void TKorvanInspectorLogic::PressButton() {
    const TOILine *l = CurrentLine();
    if (!l || !l->HasButton())
        return;
    if (l->EditorKind == ekPickList) {
        if (OnOpenDropDown)
            OnOpenDropDown();
    } else {
        InvokeCustomEditor();
    }
}

// Returns true when the key is used up: Tab and Shift+Tab always, Enter, and Space on a read-only
// row. Keys that move the line first commit the current line, only for a single object, and then
// move through PostSelect.
bool TKorvanInspectorLogic::EditorKey(TOIKey key, bool shift, bool alt, bool ctrl) {
    const TOILine *l = CurrentLine();
    const bool single = ObjectList.size() == 1;
    const int last = static_cast<int>(lines_.size()) - 1;
    auto applyIfSingle = [&] {
        if (single && l)
            ApplyChanges();
    };
    switch (key) {
    case okUp:
    case okTab:
        if (key == okUp && alt)
            break;
        if (key == okTab && !shift) {
            applyIfSingle();
            if (lineIndex_ < last)
                PostSelect(lineIndex_ + 1);
            return true;
        }
        applyIfSingle();
        if (lineIndex_ > 0)
            PostSelect(lineIndex_ - 1);
        return key == okTab;
    case okDown:
        if (alt) {
            PressButton();
            break;
        }
        applyIfSingle();
        if (lineIndex_ < last)
            PostSelect(lineIndex_ + 1);
        break;
    case okPageUp:
        applyIfSingle();
        if (last >= 0)
            PostSelect(0);
        break;
    case okPageDown:
        applyIfSingle();
        if (last >= 0)
            PostSelect(last);
        break;
    case okEscape:
        CancelChanges();
        break;
    case okEnter:
        // Ctrl+Enter presses the button first; then the line is committed and the host is told of
        // the Enter.
        if (ctrl)
            PressButton();
        if (CurrentLine())
            ApplyChanges();
        if (OnEnterKey)
            OnEnterKey();
        return true;
    case okSpace:
        // Space on a read-only row acts as a double-click, cycling a pick list or opening the
        // editor.
        if (EditorReadOnly()) {
            EditorDoubleClick();
            return true;
        }
        break;
    case okButton:
        InvokeCustomEditor();
        break;
    }
    return false;
}

// A pick list moves to the choice after the one matching EditorText, wrapping round, and text
// matching no choice takes the first. With choices a, b, c and text c the result is a, committed
// through ChooseFromList.
void TKorvanInspectorLogic::EditorDoubleClick() {
    const TOILine *l = CurrentLine();
    if (!l || !l->HasButton())
        return;
    if (l->EditorKind != ekPickList) {
        PressButton();
        return;
    }
    if (l->Choices.empty())
        return;
    size_t next = 0;
    for (size_t i = 0; i < l->Choices.size(); ++i)
        if (l->Choices[i] == EditorText) {
            next = (i + 1) % l->Choices.size();
            break;
        }
    ChooseFromList(l->Choices[next]);
}

// A click counts only between 100 and 500 ms after shownTick_, both ends excluded, and only once:
// shown at 1000 and clicked at 1300 gives d 300 and true, and a second click then gives false.
bool TKorvanInspectorLogic::EditorClick(int64_t nowMs) {
    if (shownTick_ <= 0)
        return false;
    const int64_t d = nowMs - shownTick_;
    if (d <= 100 || d >= 500)
        return false;
    shownTick_ = 0;
    return true;
}

// Goes through the Enter key, so the choice is committed and OnEnterKey runs as it does for typed
// text.
void TKorvanInspectorLogic::ChooseFromList(const std::string &entry) {
    if (!CurrentLine())
        return;
    EditorText = entry;
    EditorKey(okEnter, false, false, false);
}

// Hides the editor and clears the row's flag but keeps lineIndex_, so CurrentLine still returns
// that row.
void TKorvanInspectorLogic::Resized() {
    if (TOILine *l = lineIndex_ >= 0 && lineIndex_ < static_cast<int>(lines_.size())
                         ? &lines_[lineIndex_]
                         : nullptr)
        l->Selected = false;
    RemoveEditor();
    Changed();
}

} // namespace pressel
