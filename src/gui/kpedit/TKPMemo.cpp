/*
 * Keeps a plain text editor within a byte limit by remembering the last accepted text in lastGood_
 * and putting it back whenever an edit makes DocumentLength exceed maxBytes_. While the text is
 * being replaced, limiting_ makes the textChanged handler return at once. Lines and SetLines
 * convert between the widget's text and system code page strings, one string per text block. Key
 * presses go to PassParentKey first, F9 becomes a date line at the top, and losing focus calls
 * OnExit unless a pop-up took it.
 */
#include "kpedit/TKPMemo.h"

#include "kpPDF/PdfText.h"
#include "text/DateTimeFormat.h"
#include "text/LocaleSettings.h"

#include <QTextBlock>

namespace pressel {

TKPMemo::TKPMemo(QWidget *parent) : QPlainTextEdit(parent) {
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    connect(this, &QPlainTextEdit::textChanged, this, &TKPMemo::Limit);
}

void TKPMemo::Limit() {
    if (limiting_)
        return;
    const QString now = toPlainText();
    if (maxBytes_ > 0 && DocumentLength(now) > maxBytes_) {
        // The edit went past the limit: the text before it comes back.
        limiting_ = true;
        // The caret is clamped to the restored text: a caret at 12 over a 10-character lastGood_
        // lands at 10.
        const int pos = std::min(textCursor().position(), int(lastGood_.size()));
        setPlainText(lastGood_);
        QTextCursor c = textCursor();
        c.setPosition(std::max(0, std::min(pos, int(lastGood_.size()))));
        setTextCursor(c);
        limiting_ = false;
        return;
    }
    lastGood_ = now;
}

std::vector<std::string> TKPMemo::Lines() const {
    std::vector<std::string> lines;
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next())
        lines.push_back(ToDocument(b.text()));
    // An empty document still has one empty block; it is reported as no lines at all.
    if (lines.size() == 1 && lines[0].empty())
        lines.clear();
    return lines;
}

void TKPMemo::SetLines(const std::string &text) {
    QString t = FromDocument(text);
    // CR LF is replaced first, then lone CR, so each break becomes one LF; doing lone CR first
    // would turn every CR LF into two breaks.
    t.replace("\r\n", "\n");
    t.replace('\r', '\n');
    // setPlainText fires textChanged; with limiting_ set, Limit does not compare against the old
    // lastGood_, so loaded text is kept even past the limit and becomes the new lastGood_.
    limiting_ = true;
    setPlainText(t);
    limiting_ = false;
    lastGood_ = toPlainText();
}

void TKPMemo::InsertFirstLine(const QString &line) {
    QTextCursor c(document());
    c.movePosition(QTextCursor::Start);
    // insertText fires textChanged with limiting_ clear, so a date line that pushes the text over
    // the limit is undone by Limit.
    c.insertText(line + "\n");
    c.movePosition(QTextCursor::Start);
    c.movePosition(QTextCursor::EndOfBlock);
    setTextCursor(c);
}

bool TKPMemo::event(QEvent *e) {
    if (e->type() == QEvent::KeyPress &&
        PassParentKey(static_cast<QKeyEvent *>(e), OnParentKey, false))
        return true;
    return QPlainTextEdit::event(e);
}

void TKPMemo::keyPressEvent(QKeyEvent *e) {
    if (e->key() == Qt::Key_F9 && !isReadOnly()) {
        InsertFirstLine(
            FromDocument(FormatDateTime(dateFormat_, NowDateTime(), TLocaleSettings::Current())));
        return;
    }
    QPlainTextEdit::keyPressEvent(e);
}

void TKPMemo::focusOutEvent(QFocusEvent *e) {
    QPlainTextEdit::focusOutEvent(e);
    // PopupFocusReason is excluded so a menu or pop-up taking focus does not end the edit.
    if (e->reason() != Qt::PopupFocusReason && OnExit)
        OnExit();
}

} // namespace pressel
