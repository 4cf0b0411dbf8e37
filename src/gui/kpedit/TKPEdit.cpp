/*
 * Implements the plain edit field: a byte-length validator, an optional edit mask turned into a Qt
 * input mask, and the same parent-key and exit routing as the other editors.
 */
#include "kpedit/TKPEdit.h"

#include "kpcontrols/EditMask.h"
#include "text/CodePage.h"

#include <QValidator>

namespace pressel {

namespace {
// Refuses text longer than the limit in code page bytes.
class TByteLengthValidator : public QValidator {
public:
    TByteLengthValidator(const int *max, QObject *parent) : QValidator(parent), max_(max) {}
    State validate(QString &input, int &) const override {
        return *max_ > 0 && DocumentLength(input) > *max_ ? Invalid : Acceptable;
    }

private:
    const int *max_;
};
} // namespace

TKPEdit::TKPEdit(QWidget *parent) : QLineEdit(parent) {
    // The validator reads maxBytes_ through a pointer, so SetMaxlength needs no new validator; 0
    // means no limit.
    setValidator(new TByteLengthValidator(&maxBytes_, this));
}

void TKPEdit::SetEditMask(const std::string &mask) {
    editMask_ = mask;
    setInputMask(QString::fromStdString(ToInputMask(mask)));
}

void TKPEdit::SetMaxlength(int bytes) {
    maxBytes_ = bytes > 0 ? bytes : 0;
}

std::string TKPEdit::Value() const {
    // Without a mask, or when the conversion gave no Qt mask, the text is the value. Otherwise the
    // displayed text, mask characters included, goes through MaskedEditValue and then into code
    // page bytes.
    if (editMask_.empty() || inputMask().isEmpty())
        return ToDocument(text());
    return CodePage::System().FromUtf8(MaskedEditValue(editMask_, displayText().toStdString()));
}

bool TKPEdit::event(QEvent *e) {
    if (e->type() == QEvent::KeyPress &&
        PassParentKey(static_cast<QKeyEvent *>(e), OnParentKey, true))
        return true;
    return QLineEdit::event(e);
}

void TKPEdit::focusOutEvent(QFocusEvent *e) {
    QLineEdit::focusOutEvent(e);
    // A focus loss to a pop-up, such as the context menu, is not reported as leaving the field.
    if (e->reason() != Qt::PopupFocusReason && OnExit)
        OnExit();
}

} // namespace pressel
