/*
 * Hosts the four field editors (line edit, combo box, checkbox, memo) for the active-display
 * logic, which drives them through the editor-host calls by kind: prepare, show, hide, read and
 * clear, with this widget mapping each kind to its widget. In the other direction, editor key
 * presses, exits and checkbox changes are forwarded into the logic, each wrapped so an exception
 * becomes an error report. The logic's create and destroy notifications are re-emitted as signals
 * carrying the editor widget.
 */
#include "kpcontrols/TKPActiveDisplay.h"

#include "common/ErrorReport.h"
#include "QtCanvas.h"
#include "kpclasses/KPObject.h"
#include "kpedit/TKPCheckbox.h"
#include "kpedit/TKPCombobox.h"
#include "kpedit/TKPEdit.h"
#include "kpedit/TKPMemo.h"

#include <QEvent>

namespace pressel {

namespace {
// ColorToRGB puts red in the low byte, green in the next and blue in the third; for example
// 0x0080FF gives red 255, green 128, blue 0.
QColor ToQColor(TColor c) {
    TColor rgb = ColorToRGB(c);
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

// Besides hiding it, the editor is moved far outside the widget, so it cannot cover the page until
// PrepareEditor gives it bounds again.
void Park(QWidget *w) {
    w->hide();
    w->move(-32767, -32767);
}
} // namespace

// Only std::exception is caught and reported with this widget as parent; other exception types
// leave the event handler.
template <class F> void TKPActiveDisplay::Guarded(F f) {
    try {
        f();
    } catch (const std::exception &e) {
        ReportError(this, e);
    }
}

// The static_cast is sound because this constructor itself hands a TKPActiveDisplayLogic to the
// base; logic_ is declared before the editors, so it is set when they are made.
TKPActiveDisplay::TKPActiveDisplay(QWidget *parent)
    : TKPDisplay(std::make_unique<TKPActiveDisplayLogic>(), parent),
      logic_(static_cast<TKPActiveDisplayLogic *>(&Logic())), edit_(new TKPEdit(this)),
      combo_(new TKPCombobox(this)), check_(new TKPCheckbox(this)), memo_(new TKPMemo(this)) {
    // From here on the logic can call back into PrepareEditor, ShowEditor and the other host
    // methods.
    logic_->SetEditorHost(this);
    // All four start parked, so none is seen until the logic prepares and shows one.
    for (QWidget *w : {static_cast<QWidget *>(edit_), static_cast<QWidget *>(combo_),
                       static_cast<QWidget *>(check_), static_cast<QWidget *>(memo_)})
        Park(w);
    // Builds a key handler per editor kind that returns whether the logic consumed the key; when
    // the logic throws, the result stays false.
    auto keys = [this](TKPEditorKind kind) {
        return [this, kind](TEditorKey key, TShiftState shift) {
            bool used = false;
            Guarded([&] { used = logic_->EditorKey(kind, key, shift); });
            return used;
        };
    };
    auto exit = [this](TKPEditorKind kind) {
        return [this, kind] { Guarded([&] { logic_->EditorExit(kind); }); };
    };
    edit_->OnParentKey = keys(ekEdit);
    edit_->OnExit = exit(ekEdit);
    combo_->OnParentKey = keys(ekCombobox);
    combo_->OnExit = exit(ekCombobox);
    check_->OnParentKey = keys(ekCheckbox);
    check_->OnExit = exit(ekCheckbox);
    memo_->OnParentKey = keys(ekMemo);
    memo_->OnExit = exit(ekMemo);
    // The checkbox reports its new state at once, not only on exit.
    check_->OnChange = [this] { Guarded([&] { logic_->CheckboxChanged(check_->Checked()); }); };
    // The editor passed is the widget for the kind, or nullptr for a kind EditorOf does not know.
    logic_->OnCreateControl = [this](TKPField *f, TKPEditorKind k) {
        emit createControl(f, EditorOf(k));
    };
    logic_->OnDestroyControl = [this](TKPField *f, TKPEditorKind k) {
        emit destroyControl(f, EditorOf(k));
    };
}

// The open editor's value is written back first; errors go to a box with no parent, since this
// widget is going away.
TKPActiveDisplay::~TKPActiveDisplay() {
    // What is still being edited is kept; then the editors go with the widget.
    try {
        logic_->DeactivateField();
    } catch (const std::exception &e) {
        ReportError(nullptr, e);
    }
    // With the exit handlers and the host cleared, editors that lose focus while Qt deletes them
    // afterwards cannot reach the logic, and the logic cannot call into this widget.
    edit_->OnExit = nullptr;
    combo_->OnExit = nullptr;
    check_->OnExit = nullptr;
    memo_->OnExit = nullptr;
    logic_->SetEditorHost(nullptr);
}

void TKPActiveDisplay::ActivateField(TKPField *field) {
    logic_->ActivateField(field);
}

void TKPActiveDisplay::DeactivateField() {
    logic_->DeactivateField();
}

// Unknown kinds give nullptr, which every caller here checks before use.
QWidget *TKPActiveDisplay::EditorOf(TKPEditorKind kind) const {
    switch (kind) {
    case ekEdit:
        return edit_;
    case ekCombobox:
        return combo_;
    case ekCheckbox:
        return check_;
    case ekMemo:
        return memo_;
    default:
        return nullptr;
    }
}

QWidget *TKPActiveDisplay::ActiveEditor() const {
    return EditorOf(logic_->ActiveEditor());
}

void TKPActiveDisplay::changeEvent(QEvent *e) {
    TKPDisplay::changeEvent(e);
    if (e->type() == QEvent::EnabledChange)
        Guarded([&] { logic_->SetEnabled(isEnabled()); });
}

// An unknown kind changes nothing; otherwise bounds, hint, font and color apply to any editor,
// then each kind gets its own settings.
void TKPActiveDisplay::PrepareEditor(const TFieldEditorSetup &s) {
    QWidget *w = EditorOf(s.Kind);
    if (!w)
        return;
    w->setGeometry(s.Bounds.Left, s.Bounds.Top, s.Bounds.Width(), s.Bounds.Height());
    w->setToolTip(FromDocument(s.Hint));
    TCanvasFont font;
    font.Name = s.FontName;
    font.Height = s.FontHeight;
    font.Style = s.FontStyle;
    QPalette pal = w->palette();
    // The color goes to both the Base and the Window roles, so it shows whether the editor paints
    // an input area or a plain background.
    pal.setColor(QPalette::Base, ToQColor(s.Color));
    pal.setColor(QPalette::Window, ToQColor(s.Color));
    w->setPalette(pal);
    w->setFont(TQtCanvas::MakeFont(font, 0));
    switch (s.Kind) {
    case ekEdit:
        edit_->setFrame(s.Border);
        edit_->SetEditMask(s.EditMask);
        edit_->SetMaxlength(s.MaxLength);
        edit_->setText(FromDocument(s.Text));
        break;
    case ekCheckbox:
        check_->SetColor(ToQColor(s.Color));
        check_->SetCtl3D(s.Border);
        check_->SetChecked(s.Checked);
        break;
    case ekCombobox: {
        QStringList items;
        for (const std::string &i : s.Items)
            items << FromDocument(i);
        combo_->SetItems(items);
        combo_->setFrame(s.Border);
        combo_->SetMaxlength(s.MaxLength);
        combo_->setText(FromDocument(s.Text));
        combo_->setReadOnly(s.ReadOnly);
        break;
    }
    case ekMemo:
        memo_->setFrameStyle(s.Border ? QFrame::StyledPanel | QFrame::Sunken : QFrame::NoFrame);
        memo_->SetMaxlength(s.MaxLength);
        // With no active field the memo gets an empty date format.
        memo_->SetDateFormat(logic_->ActiveField() ? logic_->ActiveField()->DisplayFormat()
                                                   : std::string());
        memo_->SetLines(s.Text);
        break;
    default:
        break;
    }
}

// Raised above its siblings and focused, so it lies over the page and receives the keys.
void TKPActiveDisplay::ShowEditor(TKPEditorKind kind) {
    if (QWidget *w = EditorOf(kind)) {
        w->show();
        w->raise();
        w->setFocus(Qt::OtherFocusReason);
    }
}

void TKPActiveDisplay::HideEditor(TKPEditorKind kind) {
    // The combo's list is closed before it is parked.
    if (kind == ekCombobox)
        combo_->CloseUp();
    if (QWidget *w = EditorOf(kind))
        Park(w);
}

// Only the line edit and the combo give text; the memo is read through MemoLines and the checkbox
// through EditorChecked, so they give an empty string here.
std::string TKPActiveDisplay::EditorText(TKPEditorKind kind) {
    switch (kind) {
    case ekEdit:
        return edit_->Value();
    case ekCombobox:
        return combo_->Value();
    default:
        return {};
    }
}

std::vector<std::string> TKPActiveDisplay::MemoLines() {
    return memo_->Lines();
}

bool TKPActiveDisplay::EditorChecked() {
    return check_->Checked();
}

void TKPActiveDisplay::SetEditorChecked(bool checked) {
    check_->SetChecked(checked);
}

void TKPActiveDisplay::ClearEditor(TKPEditorKind kind) {
    switch (kind) {
    case ekEdit:
        edit_->clear();
        break;
    case ekCombobox:
        combo_->clear();
        break;
    case ekCheckbox:
        check_->SetChecked(false);
        break;
    case ekMemo:
        memo_->SetLines({});
        break;
    default:
        break;
    }
}

bool TKPActiveDisplay::ComboDroppedDown() {
    return combo_->DroppedDown();
}

} // namespace pressel
