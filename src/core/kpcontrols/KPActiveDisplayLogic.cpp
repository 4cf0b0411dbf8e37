/*
 * Turns a field into an editor setup, opens one editor at a time over the field and, on closing,
 * writes the editor's value back into the field and recomputes the engine's expressions.
 * ActivateField closes the open editor before anything else, so page changes, zoom changes,
 * resizes and disabling commit by calling ActivateField(nullptr). The active field, its page and
 * the editor kind are set together on opening and reset together on closing. The page is kept so a
 * close can tell whether the field still exists before touching it. Keys and focus notices from
 * the window arrive through EditorKey, EditorExit and CheckboxChanged.
 */
#include "kpcontrols/KPActiveDisplayLogic.h"

#include "kpParser/FieldValues.h"
#include "kpclasses/KPObject.h"
#include "kpclasses/Paint.h"

namespace pressel {

TKPEditorKind EditorKindFor(TkpFieldformat format) {
    switch (format) {
    case kpCheckbox:
        return ekCheckbox;
    case kpCombobox:
    case kpCombolist:
        return ekCombobox;
    case kpMemo:
        return ekMemo;
    default:
        return ekEdit;
    }
}

// The position uses the display's page rectangle and zoom; width and height are scaled on their
// own and added to the scaled corner.
TFieldEditorSetup EditorSetupFor(const TKPField &field, const TDisplayGeometry &g,
                                 TkpPaintOptions options) {
    TFieldEditorSetup s;
    s.Kind = EditorKindFor(field.Format());
    const double f = g.ZoomFactor;
    s.Bounds.Left = DeviceCoord(g.PageRect.Left, f, field.Left());
    s.Bounds.Top = DeviceCoord(g.PageRect.Top, f, field.Top());
    int32_t w = ScaleTrunc(f, field.Width()), h = ScaleTrunc(f, field.Height());
    // A check box editor is made square by taking the scaled height as its width.
    if (s.Kind == ekCheckbox)
        w = h;
    s.Bounds.Right = DeviceCoord(s.Bounds.Left, 1, w);
    s.Bounds.Bottom = DeviceCoord(s.Bounds.Top, 1, h);
    s.Hint = field.Hint();
    s.HelpContext = field.HelpContext();
    s.FontName = field.FontName();
    s.FontStyle = field.FontStyle();
    s.FontHeight = ScaleTrunc(f, field.FontHeight());
    // Without a form the colour falls back to a fixed constant.
    s.Color = field.Form() ? field.Form()->ActiveColor() : TColor(0x0080FFFF);
    s.Border = HasOption(options, kpShowActiveBorder);
    s.MaxLength = field.Maxlength();
    // Only the plain edit takes the mask; a memo, combo or check box ignores it.
    if (s.Kind == ekEdit)
        s.EditMask = field.EditMask();
    s.Text = field.Data();
    if (s.Kind == ekCombobox) {
        SplitLines(field.ComboItems(), s.Items);
        s.ReadOnly = field.Format() == kpCombolist;
    }
    if (s.Kind == ekCheckbox)
        s.Checked = field.AsBoolean();
    return s;
}

TKPField *TabOrderNeighbour(const TKPPage &page, int32_t t, bool backwards) {
    // One pass tracks both the best candidate past t and the wrap-around extreme; strict
    // comparisons keep the first field on the page for equal orders. Example: orders 1, 3, 5 and t
    // = 5 forward: nothing lies above 5, so the wrap choice 1 is returned; backwards from 1 gives
    // 5.
    TKPField *best = nullptr, *wrap = nullptr;
    for (int i = 0; i < page.ChildCount(); ++i) {
        auto *f = dynamic_cast<TKPField *>(page.Child(i));
        if (!f || !f->Visible() || !f->Active())
            continue;
        const int32_t o = f->TabOrder();
        // Excluding t itself means a page whose only eligible field is the active one gives
        // nullptr.
        if (o < 0 || o == t || o >= 32767)
            continue;
        if (!backwards) {
            if (o > t && (!best || o < best->TabOrder()))
                best = f;
            if (!wrap || o < wrap->TabOrder())
                wrap = f;
        } else {
            if (o < t && (!best || o > best->TabOrder()))
                best = f;
            if (!wrap || o > wrap->TabOrder())
                wrap = f;
        }
    }
    return best ? best : wrap;
}

TKPActiveDisplayLogic::TKPActiveDisplayLogic(IDisplayHost *host, IFieldEditorHost *editors)
    : TKPDisplayLogic(host), editors_(editors) {}

void TKPActiveDisplayLogic::SetEnabled(bool enabled) {
    // The editor is closed before enabled_ is cleared, because ActivateField does nothing on a
    // disabled display.
    if (!enabled)
        ActivateField(nullptr);
    enabled_ = enabled;
}

void TKPActiveDisplayLogic::ActivateField(TKPField *field) {
    if (!enabled_)
        return;
    // Closing first commits the previous field's value before the new setup is built.
    DeactivateField();
    if (!field || !editors_)
        return;
    activeField_ = field;
    // The page is recorded so DeactivateField can later check that the field still exists.
    activePage_ = field->Page();
    TFieldEditorSetup setup =
        EditorSetupFor(*field, Geometry(), FormEngine() ? FormEngine()->PaintOptions() : 0);
    activeEditor_ = setup.Kind;
    editors_->PrepareEditor(setup);
    // The handler runs after the editor is prepared and before it is shown.
    if (OnCreateControl)
        OnCreateControl(field, activeEditor_);
    editors_->ShowEditor(activeEditor_);
    // Set whenever an editor opens; nothing here clears it.
    edited_ = true;
}

namespace {
bool OnPage(const TKPPage *page, const TKPField *field) {
    if (page)
        for (int i = 0; i < page->ChildCount(); ++i)
            if (page->Child(i) == field)
                return true;
    return false;
}
} // namespace

bool TKPActiveDisplayLogic::ActiveFieldStillThere() const {
    // Compares pointers only: the field and its page may be gone.
    if (TKPEngine *engine = FormEngine())
        for (int i = 0; i < engine->PageCount(); ++i)
            if (engine->Pages(i) == activePage_)
                return OnPage(activePage_, activeField_);
    return false;
}

void TKPActiveDisplayLogic::WriteBack() {
    TKPField *field = activeField_;
    const TKPEditorKind kind = activeEditor_;
    switch (field->Format()) {
    case kpPercent:
        // When the percent text yields no data, the field keeps its old value.
        if (auto data = FieldPercentEditorData(editors_->EditorText(kind), field->DisplayFormat(),
                                               field->ShowZero()))
            field->SetData(*data);
        break;
    case kpCheckbox:
        field->SetAsBoolean(editors_->EditorChecked());
        break;
    case kpMemo: {
        // Every line is kept, blank ones included.
        std::string text;
        const std::vector<std::string> lines = editors_->MemoLines();
        for (size_t i = 0; i < lines.size(); ++i)
            text += (i ? "\r\n" : "") + lines[i];
        field->SetAsString(text);
        break;
    }
    default:
        field->SetAsString(editors_->EditorText(kind));
        break;
    }
    editors_->ClearEditor(kind);
}

void TKPActiveDisplayLogic::DeactivateField() {
    if (closing_ || !activeField_ || activeEditor_ == ekNone || !editors_)
        return;
    // closing_ makes any DeactivateField reached during this close return at once, and makes
    // CheckboxChanged ignore the check mark being cleared.
    closing_ = true;
    // The destructor resets the active state on every exit, including an exception from WriteBack,
    // the handler or CalculateExpressions, so the display is idle before the error propagates.
    struct Reset {
        TKPActiveDisplayLogic *d;
        ~Reset() {
            d->activeField_ = nullptr;
            d->activePage_ = nullptr;
            d->activeEditor_ = ekNone;
            d->closing_ = false;
        }
    } reset{this};
    editors_->HideEditor(activeEditor_);
    // A field that left the page while it was edited (a new form, a deleted page) takes
    // nothing back.
    if (!ActiveFieldStillThere()) {
        editors_->ClearEditor(activeEditor_);
        return;
    }
    WriteBack();
    // The handler still sees the field, since the reset runs only when the function leaves.
    if (OnDestroyControl)
        OnDestroyControl(activeField_, activeEditor_);
    if (FormEngine())
        FormEngine()->CalculateExpressions();
}

bool TKPActiveDisplayLogic::EditorKey(TKPEditorKind from, TEditorKey key, TShiftState shift) {
    if (from == ekNone || from != activeEditor_ || !activeField_)
        return false;
    switch (key) {
    case ekEnter:
        // Enter inside a memo is left to the memo, for a new line.
        if (from == ekMemo)
            return false;
        [[fallthrough]];
    case ekTab: {
        TKPPage *page = CurrentPage();
        // The neighbour is chosen from the active field's tab order before ActivateField closes
        // that field. If the field is not on the current page, or there is no neighbour, the
        // editor just closes.
        TKPField *next =
            page && OnPage(page, activeField_)
                ? TabOrderNeighbour(*page, activeField_->TabOrder(), (shift & ssShift) != 0)
                : nullptr;
        ActivateField(next);
        return true;
    }
    case ekEscape:
        ActivateField(nullptr);
        return true;
    }
    return false;
}

void TKPActiveDisplayLogic::EditorExit(TKPEditorKind from) {
    // A late notice from an editor that was already closed leaves the open one alone.
    if (from != activeEditor_)
        return;
    // While the combo's list is dropped down, the focus loss is not a leave, so the editor stays
    // open.
    if (from == ekCombobox && editors_ && editors_->ComboDroppedDown())
        return;
    ActivateField(nullptr);
}

void TKPActiveDisplayLogic::CheckboxChanged(bool checked) {
    // Ignored while closing, so clearing the editor during a close cannot write an unchecked state
    // into the field.
    if (activeField_ && activeEditor_ == ekCheckbox && !closing_)
        activeField_->SetAsBoolean(checked);
}

void TKPActiveDisplayLogic::SetPageIndex(int index) {
    TKPDisplayLogic::SetPageIndex(index);
    // The base switches the page first; an open editor is then closed, committing its value.
    if (activeField_)
        ActivateField(nullptr);
}

void TKPActiveDisplayLogic::DoClickObject(TKPObject *object) {
    if (!FormEngine())
        return;
    if (auto *field = dynamic_cast<TKPField *>(object)) {
        // An inactive field takes no click and is not passed to the base either.
        if (!field->Active())
            return;
        ActivateField(field);
        // The check is needed because ActivateField opens nothing when the display is disabled or
        // has no editors. A click on a check box both opens and toggles it, flipping the editor
        // and the field together.
        if (field->Format() == kpCheckbox && activeField_ == field && editors_) {
            const bool checked = !editors_->EditorChecked();
            editors_->SetEditorChecked(checked);
            field->SetAsBoolean(checked);
        }
        return;
    }
    TKPDisplayLogic::DoClickObject(object);
}

void TKPActiveDisplayLogic::DoResize() {
    // The editor is closed before the layout changes, so it never stays at the old page position.
    ActivateField(nullptr);
    TKPDisplayLogic::DoResize();
}

} // namespace pressel
