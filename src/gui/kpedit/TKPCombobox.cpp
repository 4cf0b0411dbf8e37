/*
 * Implements the combo box editor on top of QLineEdit. A child tool button at the right opens and
 * closes a separately owned TKPListbox, placed under or above the edit in screen coordinates. The
 * list reports a picked row through OnPick, which Take turns into the text and item index, and it
 * reports its closing through OnCloseUp. Up and Down step through the entries while the list is
 * closed, and the validator limits the text to maxBytes_ code page bytes.
 */
#include "kpedit/TKPCombobox.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QValidator>

namespace pressel {

namespace {
class TComboLengthValidator : public QValidator {
public:
    // Keeps a pointer to the editor's limit, so a later SetMaxlength takes effect with the same
    // validator; a limit of 0 accepts any length.
    TComboLengthValidator(const int *max, QObject *parent) : QValidator(parent), max_(max) {}
    State validate(QString &input, int &) const override {
        return *max_ > 0 && DocumentLength(input) > *max_ ? Invalid : Acceptable;
    }

private:
    const int *max_;
};
} // namespace

TKPCombobox::TKPCombobox(QWidget *parent)
    : QLineEdit(parent), button_(new QToolButton(this)), list_(std::make_unique<TKPListbox>()) {
    resize(145, height());
    setValidator(new TComboLengthValidator(&maxBytes_, this));
    // Being checkable, the button shows pressed while the list is down.
    button_->setCheckable(true);
    button_->setArrowType(Qt::DownArrow);
    button_->setCursor(Qt::ArrowCursor);
    button_->setFocusPolicy(Qt::NoFocus);
    button_->setAutoRaise(false);
    connect(button_, &QToolButton::clicked, this, [this] {
        if (droppedDown_)
            CloseUp();
        else
            DropDown();
    });
    list_->hide();
    list_->OnPick = [this](int row) { Take(row); };
    list_->OnCloseUp = [this] { CloseUp(); };
    LayoutButton();
}

TKPCombobox::~TKPCombobox() {
    // The list's callbacks are cleared first, so the list cannot call back into this editor while
    // it is being destroyed.
    list_->OnCloseUp = nullptr;
    list_->OnPick = nullptr;
}

void TKPCombobox::SetItems(const QStringList &items) {
    items_ = items;
    // New items drop the choice, but the text stays as it was.
    itemIndex_ = -1;
}

void TKPCombobox::SetItemindex(int index) {
    itemIndex_ = index >= 0 && index < items_.size() ? index : -1;
}

void TKPCombobox::Take(int row) {
    if (row < 0 || row >= items_.size())
        return;
    itemIndex_ = row;
    setText(items_[row]);
}

void TKPCombobox::LayoutButton() {
    const int h = height();
    // The button is about three quarters of the height wide; for example, a height of 21 gives 21
    // - 5 = 16 pixels.
    const int w = h - h / 4;
    button_->setGeometry(width() - w, 0, w, h);
    // The text stops before the button.
    setTextMargins(0, 0, w + 2, 0);
}

void TKPCombobox::resizeEvent(QResizeEvent *e) {
    QLineEdit::resizeEvent(e);
    LayoutButton();
}

void TKPCombobox::DropDown() {
    if (droppedDown_)
        return;
    droppedDown_ = true;
    button_->setChecked(true);
    list_->clear();
    list_->addItems(items_);
    list_->setFont(font());
    // Shows between 1 and dropDownCount_ rows; for example, 3 items with a count of 8 give 3 rows,
    // and an empty list still gets one row.
    const int rows = std::max(1, std::min(int(items_.size()), dropDownCount_));
    const int rowHeight =
        list_->sizeHintForRow(0) > 0 ? list_->sizeHintForRow(0) : fontMetrics().height();
    const int listHeight = rows * rowHeight + 2 * list_->frameWidth();
    const int c = hasFrame() ? 2 : 0;
    QPoint at = mapToGlobal(QPoint(0, 0));
    // The list starts at the edit's left edge, moved out by 2 pixels when the edit has a frame.
    QRect r(at.x() - c, at.y() + height() - c, width(), listHeight);
    // If the list would run past the bottom of the screen's available area, it opens above the
    // edit instead.
    if (QScreen *s = screen(); s && r.bottom() > s->availableGeometry().bottom())
        r.moveTop(at.y() - listHeight - 1);
    list_->setGeometry(r);
    const int match = items_.indexOf(text());
    list_->setCurrentRow(match);
    // The entry equal to the text becomes current; with no match, nothing is selected.
    if (match < 0)
        list_->clearSelection();
    list_->show();
    // The list takes the focus, so this edit loses it and raises OnExit.
    list_->setFocus(Qt::PopupFocusReason);
}

void TKPCombobox::CloseUp() {
    // closing_ stops re-entry: hiding the list or moving the focus can lead to OnCloseUp being
    // called again while this runs.
    if (!droppedDown_ || closing_)
        return;
    closing_ = true;
    droppedDown_ = false;
    button_->setChecked(false);
    list_->hide();
    if (isVisible() && isEnabled())
        setFocus(Qt::OtherFocusReason);
    selectAll();
    closing_ = false;
}

void TKPCombobox::Step(int delta) {
    if (items_.isEmpty())
        return;
    if (itemIndex_ < 0) {
        // The first step selects the entry equal to the text (else the first entry).
        Take(std::max(0, int(items_.indexOf(text()))));
        return;
    }
    // Later steps move from the chosen entry and stop at the ends; for example, Up at index 0
    // stays at 0.
    Take(std::clamp(itemIndex_ + delta, 0, int(items_.size()) - 1));
}

bool TKPCombobox::event(QEvent *e) {
    // While the list is down, Tab, Enter and Escape are not passed to the display.
    if (e->type() == QEvent::KeyPress && !droppedDown_ &&
        PassParentKey(static_cast<QKeyEvent *>(e), OnParentKey, true))
        return true;
    return QLineEdit::event(e);
}

void TKPCombobox::keyPressEvent(QKeyEvent *e) {
    if (e->key() == Qt::Key_Down && (e->modifiers() & Qt::AltModifier)) {
        droppedDown_ ? CloseUp() : DropDown();
        return;
    }
    if (e->key() == Qt::Key_Down) {
        Step(+1);
        return;
    }
    if (e->key() == Qt::Key_Up) {
        Step(-1);
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void TKPCombobox::mouseDoubleClickEvent(QMouseEvent *) {
    Step(+1);
}

void TKPCombobox::focusInEvent(QFocusEvent *e) {
    QLineEdit::focusInEvent(e);
    // Selecting is put off to the next pass of the event loop, so it runs after the focus event
    // and any mouse press that caused it.
    QTimer::singleShot(0, this, [this] { selectAll(); });
}

void TKPCombobox::focusOutEvent(QFocusEvent *e) {
    QLineEdit::focusOutEvent(e);
    if (OnExit)
        OnExit(); // the display ignores it while the list is down
}

} // namespace pressel
