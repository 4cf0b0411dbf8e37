// The multi-line field editor: Enter breaks the line, Tab and Escape go to the display,
// F9 puts the current date and time in front as a new first line; the length limit
// counts bytes of the system code page.
#pragma once
#include "kpedit/EditorKeys.h"

#include <QPlainTextEdit>

#include <vector>

namespace pressel {

class TKPMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TKPMemo(QWidget *parent = nullptr);
    void SetMaxlength(int bytes) { maxBytes_ = bytes > 0 ? bytes : 0; }
    int Maxlength() const { return maxBytes_; }
    // Lines in the system code page; the text given is CR LF (or LF) separated.
    std::vector<std::string> Lines() const;
    void SetLines(const std::string &text);
    // The display format the F9 date and time are written with.
    void SetDateFormat(const std::string &pattern) { dateFormat_ = pattern; }
    // Puts the line in front as a new first line and the caret at its end.
    void InsertFirstLine(const QString &line);

    TParentKeyHandler OnParentKey;
    TExitHandler OnExit;

protected:
    bool event(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
    void Limit();
    int maxBytes_ = 0;
    std::string dateFormat_;
    QString lastGood_;
    bool limiting_ = false;
};

} // namespace pressel
