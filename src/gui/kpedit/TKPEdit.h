// The one-line field editor: a masked line edit whose length limit counts bytes of the
// system code page, and which passes Tab, Enter and Escape to its display.
#pragma once
#include "kpedit/EditorKeys.h"

#include <QLineEdit>

namespace pressel {

class TKPEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TKPEdit(QWidget *parent = nullptr);
    // The field's edit mask text (empty: none).
    void SetEditMask(const std::string &mask);
    const std::string &EditMask() const { return editMask_; }
    // Maximum length in code page bytes; 0: no limit.
    void SetMaxlength(int bytes);
    int Maxlength() const { return maxBytes_; }
    // The text as the field takes it (masked positions resolved), in the system code page.
    std::string Value() const;

    TParentKeyHandler OnParentKey;
    TExitHandler OnExit;

protected:
    bool event(QEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
    std::string editMask_;
    int maxBytes_ = 0;
};

} // namespace pressel
