// The text edit dialog of the data entry window: one value edited as multi-line text.
// OK gives the edited text; Cancel, or closing the dialog any other way, the initial one.
#pragma once
#include <QDialog>

#include <string>

class QPushButton;
class QTextEdit;

namespace pressel {

class Tfrm_edit_dlg : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_edit_dlg(QWidget *parent = nullptr);

    // Set before showing (system code page, lines separated by CR LF).
    std::string InitialText;
    // Read after the dialog closed.
    std::string ResultText;

    QTextEdit *RichEdit() const { return edit_; }
    QPushButton *OkButton() const { return ok_; }
    QPushButton *CancelButton() const { return cancel_; }

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QTextEdit *edit_;
    QPushButton *ok_;
    QPushButton *cancel_;
};

// A document text with CR LF line breaks for a text edit, and back.
QString MultiLineText(const std::string &document);
std::string MultiLineDocument(const QString &text);

} // namespace pressel
