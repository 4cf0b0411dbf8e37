// The questions a window asks the user, behind one interface so that tests
// answer them: message boxes, file dialogs, input boxes and modal windows.
#pragma once
#include <QDialog>
#include <QString>

class QWidget;

namespace pressel {

class TDesignerPrompts {
public:
    enum Answer { Yes, No, Cancel };
    virtual ~TDesignerPrompts() = default;
    // Yes / No / Cancel confirmation.
    virtual Answer Confirm(QWidget *parent, const QString &text) = 0;
    virtual void Error(QWidget *parent, const QString &text) = 0;
    virtual void Information(QWidget *parent, const QString &text) = 0;
    // Empty when cancelled. filter is "Name|*.a;*.b|Name|*.c" text.
    virtual QString OpenFileName(QWidget *parent, const QString &title, const QString &filter) = 0;
    // filterIndex: in and out, counted from 1. Asks before overwriting.
    virtual QString SaveFileName(QWidget *parent, const QString &title, const QString &filter,
                                 const QString &preset, int &filterIndex) = 0;
    // False when cancelled.
    virtual bool InputText(QWidget *parent, const QString &title, const QString &prompt,
                           QString &value) = 0;
    // A warning with Yes and No; true for Yes.
    virtual bool WarningYesNo(QWidget *parent, const QString &text) = 0;
    // A warning with Yes, No and Cancel.
    virtual Answer WarningYesNoCancel(QWidget *parent, const QString &text) {
        return Confirm(parent, text);
    }
    // A confirmation with Yes and No only; true for Yes.
    virtual bool ConfirmYesNo(QWidget *parent, const QString &text) {
        return Confirm(parent, text) == Yes;
    }
    // A warning with an OK button.
    virtual void Warning(QWidget *parent, const QString &text) { Error(parent, text); }
    // As InputText, with the answer hidden while typed.
    virtual bool InputPassword(QWidget *parent, const QString &title, const QString &prompt,
                               QString &value) {
        return InputText(parent, title, prompt, value);
    }
    // Runs a modal window; returns its result code.
    virtual int Exec(QDialog *dialog) = 0;
};

// The real boxes and dialogs of Qt.
class TQtDesignerPrompts : public TDesignerPrompts {
public:
    Answer Confirm(QWidget *parent, const QString &text) override;
    void Error(QWidget *parent, const QString &text) override;
    void Information(QWidget *parent, const QString &text) override;
    QString OpenFileName(QWidget *parent, const QString &title, const QString &filter) override;
    QString SaveFileName(QWidget *parent, const QString &title, const QString &filter,
                         const QString &preset, int &filterIndex) override;
    bool InputText(QWidget *parent, const QString &title, const QString &prompt,
                   QString &value) override;
    bool InputPassword(QWidget *parent, const QString &title, const QString &prompt,
                       QString &value) override;
    bool WarningYesNo(QWidget *parent, const QString &text) override;
    Answer WarningYesNoCancel(QWidget *parent, const QString &text) override;
    bool ConfirmYesNo(QWidget *parent, const QString &text) override;
    void Warning(QWidget *parent, const QString &text) override;
    int Exec(QDialog *dialog) override { return dialog->exec(); }
};

// "A|*.x|B|*.y" as Qt's filter list "A (*.x)" style entries: the name, then the patterns.
QStringList QtFilters(const QString &filter);

} // namespace pressel
