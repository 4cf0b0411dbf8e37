/*
 * Paints the rows of the inspector logic and turns the widgets' events into calls on it. Rows,
 * editor and drop-down decide nothing themselves: a click, key or text change is handed to logic_,
 * the logic calls OnChanged, and Sync refits the row area, repaints and moves the single editor
 * over the current row. Calls that can throw run through Guarded, which shows the error instead of
 * letting it leave the event handler. The drop-down is a popup frame holding a list; its keys and
 * its hiding are caught by the inspector's event filter.
 */
#include "inspector/TKorvanInspector.h"

#include "common/ErrorReport.h"
#include "common/DocText.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace pressel {

namespace {

// A static clock started on the first call, so ticks count milliseconds since then, offset by one.
int64_t NowMs() {
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed() + 1; // never 0, which means "no tick"
}

} // namespace

// The rows: painted in one widget, one line each, name left and value right.
class TOIRows : public QWidget {
public:
    // Has no parent at first; the scroll area takes it over in setWidget. Because it never takes
    // focus, keys stay with the editor or the inspector frame.
    explicit TOIRows(TKorvanInspector *inspector) : QWidget(nullptr), inspector_(inspector) {
        setObjectName(QStringLiteral("Lines"));
        // paintEvent fills the whole exposed rectangle first, so Qt need not erase the background.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *event) override {
        QPainter p(this);
        const QPalette &pal = palette();
        p.fillRect(event->rect(), pal.color(QPalette::Button));
        const auto &lines = inspector_->logic_.Lines();
        const int w = width(), h = TKorvanInspector::kLineHeight;
        // Only lines that meet the exposed rectangle are painted. With h 16 and a rectangle from y
        // 40 to 100, first is 2 and last is 6, or lines.size() - 1 if that is smaller. With no
        // lines, last is -1 and nothing is drawn.
        const int first = std::max(0, event->rect().top() / h);
        const int last =
            std::min<int>(static_cast<int>(lines.size()) - 1, event->rect().bottom() / h);
        QFont regular = font(), bold = font();
        bold.setBold(true);
        for (int i = first; i <= last; ++i) {
            const TOILine &l = lines[i];
            const int top = i * h;
            // A selected line highlights only its name half.
            if (l.Selected)
                p.fillRect(QRect(0, top, w / 2, h), pal.color(QPalette::Midlight));
            p.setPen(pal.color(QPalette::Dark));
            // The dark and light lines draw the divider at w / 2. Sync places the value editor
            // just right of it.
            p.drawLine(w / 2, top, w / 2, top + h - 1);
            p.setPen(pal.color(QPalette::Light));
            p.drawLine(w / 2 + 1, top, w / 2 + 1, top + h - 1);
            p.setPen(pal.color(QPalette::Midlight));
            p.drawLine(0, top + h - 1, w, top + h - 1);
            p.setFont(l.Bold ? bold : regular);
            p.setPen(Qt::black);
            const QRect name(4, top + 1, w / 2 - 1 - 4, h - 1);
            p.drawText(name, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                       QString::fromLatin1(l.PropName.c_str()));
            p.setFont(regular);
            p.setPen(QColor(0, 0, 128));
            const QRect value(w / 2 + 3, top + 1, w - (w / 2 + 3), h - 1);
            QString text = DocText(l.Value);
            // Line breaks show as spaces, so a multi-line value stays on its single row.
            text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), ' ');
            p.drawText(value, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        }
    }
    void mousePressEvent(QMouseEvent *event) override {
        // ClickRow turns the y coordinate into a row index. Other buttons are ignored.
        if (event->button() == Qt::LeftButton)
            inspector_->ClickRow(event->pos().y());
    }

private:
    TKorvanInspector *inspector_;
};

// ---- TOIEdit ----------------------------------------------------------------------------

TOIEdit::TOIEdit(TKorvanInspector *inspector, QWidget *parent)
    : QLineEdit(parent), inspector_(inspector) {
    setObjectName(QStringLiteral("Editor"));
    setFrame(false);
    button_ = new QToolButton(this);
    button_->setObjectName(QStringLiteral("Button"));
    button_->setCursor(Qt::ArrowCursor);
    button_->setFocusPolicy(Qt::NoFocus);
    button_->hide();
    // textEdited fires only for user edits, so Sync's setText does not feed back into the logic.
    connect(button_, &QToolButton::clicked, inspector, [inspector] { inspector->ButtonClicked(); });
    connect(this, &QLineEdit::textEdited, inspector,
            [inspector](const QString &t) { inspector->EditorTextEdited(t); });
}

bool TOIEdit::event(QEvent *event) {
    // The editor wants Tab and Shift+Tab instead of moving the focus.
    if (event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            keyPressEvent(k);
            return true;
        }
    }
    return QLineEdit::event(event);
}

void TOIEdit::keyPressEvent(QKeyEvent *event) {
    const Qt::KeyboardModifiers m = event->modifiers();
    const bool shift = m & Qt::ShiftModifier, alt = m & Qt::AltModifier,
               ctrl = m & Qt::ControlModifier;
    TOIKey key;
    switch (event->key()) {
    case Qt::Key_Tab:
        key = okTab;
        break;
    case Qt::Key_Backtab:
        // Backtab arrives for Shift+Tab. It is reported as Tab with shift forced on in the call
        // below.
        key = okTab;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        key = okEnter;
        break;
    case Qt::Key_Escape:
        key = okEscape;
        break;
    case Qt::Key_PageUp:
        key = okPageUp;
        break;
    case Qt::Key_PageDown:
        key = okPageDown;
        break;
    case Qt::Key_Up:
        key = okUp;
        break;
    case Qt::Key_Down:
        key = okDown;
        break;
    case Qt::Key_Space:
        // Space on a read-only value goes to the logic; on an editable value it types a space.
        if (isReadOnly()) {
            inspector_->EditorKey(okSpace, shift, alt, ctrl);
            event->accept();
            return;
        }
        QLineEdit::keyPressEvent(event);
        return;
    // Keys not listed keep the line edit's own handling.
    default:
        QLineEdit::keyPressEvent(event);
        return;
    }
    inspector_->EditorKey(key, shift || event->key() == Qt::Key_Backtab, alt, ctrl);
    event->accept();
}

void TOIEdit::mousePressEvent(QMouseEvent *event) {
    QLineEdit::mousePressEvent(event);
    // The line edit handles the press first, then the inspector is told.
    if (event->button() == Qt::LeftButton)
        inspector_->EditorClicked();
}

void TOIEdit::mouseDoubleClickEvent(QMouseEvent *event) {
    const TOILine *l = inspector_->Logic().CurrentLine();
    // On a row with a button, a double-click goes to the logic; otherwise the line edit handles it
    // as usual.
    if (l && l->HasButton())
        inspector_->EditorDoubleClicked();
    else
        QLineEdit::mouseDoubleClickEvent(event);
}

void TOIEdit::resizeEvent(QResizeEvent *event) {
    QLineEdit::resizeEvent(event);
    const int b = height();
    // The button is a square as tall as the editor, at its right end.
    button_->setGeometry(width() - b, 0, b, b);
    // The text never runs under the button.
    setTextMargins(2, 1, button_->isVisible() ? b + 2 : 2, 0);
}

// ---- TKorvanInspector -------------------------------------------------------------------

TKorvanInspector::TKorvanInspector(QWidget *parent) : QFrame(parent) {
    setObjectName(QStringLiteral("ObjectInspector"));
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setFocusPolicy(Qt::StrongFocus);
    resize(225, 225);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // One scroll step moves exactly one row.
    scroll_->verticalScrollBar()->setSingleStep(kLineHeight);
    scroll_->verticalScrollBar()->setTracking(true);
    scroll_->setWidgetResizable(true);
    scroll_->setFocusPolicy(Qt::NoFocus);
    rows_ = new TOIRows(this);
    // The rows start at height 0; Sync fixes the height to the line count times kLineHeight. The
    // fixed height keeps the resizable scroll area from stretching the rows vertically.
    rows_->setFixedHeight(0);
    scroll_->setWidget(rows_);
    layout->addWidget(scroll_);
    // The editor is a child of the rows, so it scrolls with them and its geometry is in row
    // coordinates.
    editor_ = new TOIEdit(this, rows_);
    editor_->hide();

    // As a Qt::Popup, the frame closes on a click outside it. Its Hide event is caught in
    // eventFilter.
    dropDownForm_ = new QFrame(this, Qt::Popup);
    dropDownForm_->setObjectName(QStringLiteral("DropDownForm"));
    auto *dl = new QVBoxLayout(dropDownForm_);
    dl->setContentsMargins(0, 0, 0, 0);
    dropDownList_ = new QListWidget(dropDownForm_);
    dropDownList_->setObjectName(QStringLiteral("DropDownList"));
    dropDownList_->setFrameStyle(QFrame::Box | QFrame::Plain);
    dl->addWidget(dropDownList_);
    dropDownList_->installEventFilter(this);
    dropDownForm_->installEventFilter(this);
    connect(dropDownList_, &QListWidget::itemClicked, this, [this] { ChooseListEntry(); });
    reopenGuard_ = new QTimer(this);
    reopenGuard_->setSingleShot(true);
    // For 100 ms after the list hides, OpenDropDown refuses to open it.
    reopenGuard_->setInterval(100);

    logic_.OnChanged = [this] { Sync(); };
    logic_.OnOpenDropDown = [this] { OpenDropDown(); };
    // Selection requests are posted as queued calls, so the logic changes the line only after the
    // current event has finished.
    logic_.OnPostSelectLine = [this](int index) {
        QMetaObject::invokeMethod(
            this, [this, index] { Guarded([&] { logic_.SelectLine(index); }); },
            Qt::QueuedConnection);
    };
}

TKorvanInspector::~TKorvanInspector() {
    // Each callback captures this, so all three are cleared before the members and child widgets
    // are destroyed.
    logic_.OnChanged = nullptr;
    logic_.OnOpenDropDown = nullptr;
    logic_.OnPostSelectLine = nullptr;
}

// Only std::exception is caught and reported; anything else passes on.
template <class F> void TKorvanInspector::Guarded(F f) {
    try {
        f();
    } catch (const std::exception &e) {
        ReportError(this, e);
    }
}

QRect TKorvanInspector::LineRect(int index) const {
    return QRect(0, index * kLineHeight, rows_->width(), kLineHeight);
}

void TKorvanInspector::Rebuild() {
    // The scroll bar stays hidden while the rows are made.
    scroll_->verticalScrollBar()->setUpdatesEnabled(false);
    logic_.Rebuild();
    scroll_->verticalScrollBar()->setUpdatesEnabled(true);
}

void TKorvanInspector::RefreshValues() {
    logic_.RefreshValues();
}
void TKorvanInspector::SelectLine(int index) {
    logic_.SelectLine(index);
}
void TKorvanInspector::SelectFirstLine() {
    logic_.SelectFirstLine();
}
void TKorvanInspector::EditCurrentLine() {
    logic_.EditCurrentLine();
}
void TKorvanInspector::ApplyChanges() {
    logic_.ApplyChanges();
}
void TKorvanInspector::CancelChanges() {
    logic_.CancelChanges();
}
void TKorvanInspector::InvokeEditor(const std::string &propName) {
    logic_.InvokeEditor(propName);
}

void TKorvanInspector::Sync() {
    // The flag stops a Sync triggered through OnChanged while this one is still placing the
    // editor.
    if (syncing_)
        return;
    syncing_ = true;
    const int n = static_cast<int>(logic_.Lines().size());
    // The height is set only when it changes, which avoids relayouting the scroll area on every
    // sync.
    if (rows_->height() != n * kLineHeight)
        rows_->setFixedHeight(n * kLineHeight);
    rows_->update();
    const TOILine *line = logic_.CurrentLine();
    if (logic_.EditorShown() && line) {
        const int w = rows_->width();
        const QRect r = LineRect(line->Index);
        editor_->setGeometry(w / 2 + 1, r.top(), w / 2 - 1, kLineHeight - 1);
        const QString text = DocText(logic_.EditorText);
        // Placements() changes when the logic places the editor anew, and only then is the editor
        // fully set up: mode, button, choices, focus and scrolling. While the user types,
        // EditorText already matches the editor, so no setText runs and the cursor stays put.
        if (placedLine_ != logic_.Placements()) {
            placedLine_ = logic_.Placements();
            editor_->setReadOnly(line->ReadOnly());
            editor_->setEchoMode(line->Masked ? QLineEdit::Password : QLineEdit::Normal);
            QToolButton *b = editor_->Button();
            if (line->EditorKind == ekPickList) {
                b->setText(QString());
                b->setArrowType(Qt::DownArrow);
            } else {
                b->setArrowType(Qt::NoArrow);
                b->setText(QStringLiteral("..."));
            }
            b->setVisible(line->HasButton());
            dropDownList_->clear();
            for (const std::string &c : line->Choices)
                dropDownList_->addItem(DocText(c));
            editor_->setText(text);
            editor_->show();
            // The resize event is sent after show, so resizeEvent sees the button's new visibility
            // and sets the right text margin. The button counts as not visible while the editor is
            // hidden.
            QResizeEvent re(editor_->size(), editor_->size());
            QApplication::sendEvent(editor_, &re);
            if (!line->ReadOnly())
                editor_->selectAll();
            editor_->setFocus();
            // The logic receives the tick at which the editor appeared, for its EditorClick check.
            logic_.SetEditorShownTick(NowMs());
            // Both edges of the row are scrolled into view.
            scroll_->ensureVisible(0, r.top(), 0, 0);
            scroll_->ensureVisible(0, r.bottom(), 0, 0);
        } else if (editor_->text() != text) {
            editor_->setText(text);
        }
    } else if (editor_->isVisible()) {
        // Focus moves back to the frame only if the editor had it.
        const bool hadFocus = editor_->hasFocus();
        editor_->hide();
        placedLine_ = -1;
        if (hadFocus)
            setFocus();
    }
    syncing_ = false;
}

void TKorvanInspector::ClickRow(int y) {
    // y is in row coordinates: y 37 gives row 2. A click below the last row is ignored.
    const int index = y / kLineHeight;
    if (index < 0 || index >= static_cast<int>(logic_.Lines().size()))
        return;
    Guarded([&] { logic_.ClickLine(index); });
}

void TKorvanInspector::EditorKey(TOIKey key, bool shift, bool alt, bool ctrl, bool *swallowed) {
    Guarded([&] {
        const bool s = logic_.EditorKey(key, shift, alt, ctrl);
        // When given, swallowed receives whether the logic consumed the key.
        if (swallowed)
            *swallowed = s;
    });
}

void TKorvanInspector::EditorTextEdited(const QString &text) {
    // Every user edit is mirrored into EditorText at once. Sync compares the editor against this
    // value.
    logic_.EditorText = DocString(text);
}

void TKorvanInspector::EditorClicked() {
    // When the logic reports the click as a double-click, handling it is posted to run after this
    // press event.
    if (logic_.EditorClick(NowMs()))
        QMetaObject::invokeMethod(
            this, [this] { EditorDoubleClicked(); }, Qt::QueuedConnection);
}

void TKorvanInspector::EditorDoubleClicked() {
    Guarded([&] { logic_.EditorDoubleClick(); });
}

void TKorvanInspector::ButtonClicked() {
    Guarded([&] { logic_.PressButton(); });
}

void TKorvanInspector::OpenDropDown() {
    // The list does not open when it is empty or was just closed.
    if (reopenGuard_->isActive() || dropDownList_->count() == 0)
        return;
    const int n = dropDownList_->count();
    const int rowH = std::max(13, dropDownList_->sizeHintForRow(0));
    // At most 8 rows are shown, plus 2 pixels of frame. For example, 3 entries of 13 pixels give
    // 41, and 10 entries give 8 * 13 + 2 = 106.
    const int h = (n > 7 ? 8 * rowH : n * rowH) + 2;
    QPoint at = editor_->mapToGlobal(QPoint(0, editor_->height()));
    // If the list would run past the screen's usable bottom, it opens above the editor instead.
    if (QScreen *screen = editor_->screen())
        if (at.y() + h > screen->availableGeometry().bottom())
            at = editor_->mapToGlobal(QPoint(0, -h));
    dropDownForm_->setGeometry(at.x(), at.y(), editor_->width(), h);
    const auto found = dropDownList_->findItems(editor_->text(), Qt::MatchExactly);
    // The entry equal to the editor's text is made current; if none matches, no entry is.
    dropDownList_->setCurrentItem(found.isEmpty() ? nullptr : found.first());
    dropDownForm_->show();
    dropDownList_->setFocus();
}

void TKorvanInspector::CloseDropDown(bool focusEditor) {
    dropDownForm_->hide();
    if (focusEditor && editor_->isVisible())
        editor_->setFocus();
}

void TKorvanInspector::ChooseListEntry() {
    QListWidgetItem *item = dropDownList_->currentItem();
    if (!item)
        return;
    // The text is copied before the popup hides and before the logic can refill the list.
    const std::string entry = DocString(item->text());
    CloseDropDown(true);
    Guarded([&] { logic_.ChooseFromList(entry); });
}

void TKorvanInspector::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter on the frame itself selects the first line.
        Guarded([&] { logic_.SelectFirstLine(); });
        event->accept();
        return;
    }
    QFrame::keyPressEvent(event);
}

void TKorvanInspector::resizeEvent(QResizeEvent *event) {
    QFrame::resizeEvent(event);
    // The logic is told of a resize only while the editor is shown.
    if (logic_.EditorShown())
        logic_.Resized();
}

bool TKorvanInspector::eventFilter(QObject *watched, QEvent *event) {
    if (watched == dropDownForm_ && event->type() == QEvent::Hide) {
        // The click that closed the list must not open it again.
        reopenGuard_->start();
    } else if (watched == dropDownList_ && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        // Enter and Escape in the list are consumed here; other keys reach the list.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            ChooseListEntry();
            return true;
        }
        if (k->key() == Qt::Key_Escape) {
            CloseDropDown(true);
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace pressel
