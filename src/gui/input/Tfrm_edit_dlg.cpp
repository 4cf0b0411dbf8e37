/*
 * Edits one value of the data entry grid as plain text. The document's CR LF text is turned into
 * LF lines for QTextEdit each time the dialog is shown and back into CR LF when it closes, and
 * done() stores the result in ResultText for the caller to read.
 */
#include "input/Tfrm_edit_dlg.h"

#include "input/DataEntry.h"
#include "common/DocText.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace pressel {

// Only CR LF pairs become LF; a lone CR stays as it is.
QString MultiLineText(const std::string &document) {
    QString s = DocText(document);
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return s;
}

// Turning each CR LF into LF first keeps an existing pair from becoming CR CR LF; e.g. "a\r\nb\nc"
// gives "a\nb\nc", then "a\r\nb\r\nc".
std::string MultiLineDocument(const QString &text) {
    QString s = text;
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return DocString(s);
}

Tfrm_edit_dlg::Tfrm_edit_dlg(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frm_edit_dlg"));
    setWindowTitle(QStringLiteral("编辑文本"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    edit_ = new QTextEdit(this);
    edit_->setObjectName(QStringLiteral("RichEdit1"));
    // Pasted rich text comes in as plain text, so only plain text reaches the document.
    edit_->setAcceptRichText(false);
    // Tab moves the focus instead of inserting a tab character.
    edit_->setTabChangesFocus(true);
    layout->addWidget(edit_, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    ok_ = new QPushButton(QStringLiteral("确定"), this);
    ok_->setObjectName(QStringLiteral("btn_ok"));
    cancel_ = new QPushButton(QStringLiteral("取消"), this);
    cancel_->setObjectName(QStringLiteral("btn_cancel"));
    // Enter belongs to the text: a new line, not the OK button.
    ok_->setAutoDefault(false);
    cancel_->setAutoDefault(false);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    layout->addLayout(buttons);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    resize(420, 260);
}

void Tfrm_edit_dlg::showEvent(QShowEvent *event) {
    // The text is loaded on every show, so one dialog can serve any number of values: set
    // InitialText, then show it.
    edit_->setPlainText(MultiLineText(InitialText));
    edit_->moveCursor(QTextCursor::End);
    edit_->setFocus();
    QDialog::showEvent(event);
}

void Tfrm_edit_dlg::done(int result) {
    // done() is reached for OK, Cancel, Escape and closing the window alike, so ResultText is set
    // on every close; EditDialogResult gets the accepted flag together with the initial and the
    // edited text.
    ResultText = EditDialogResult(result == QDialog::Accepted, InitialText,
                                  MultiLineDocument(edit_->toPlainText()));
    QDialog::done(result);
}

} // namespace pressel
