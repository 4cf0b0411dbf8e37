// The combo box editor: a line edit with a drop-down button at its right and a pop-up
// list (TKPListbox). The button and Alt+Down open and close the list; Down and Up in
// the edit step through the entries; a combo list field is read-only, so its text can
// only be chosen.
#pragma once
#include "kpedit/EditorKeys.h"
#include "kpedit/TKPListbox.h"

#include <QLineEdit>
#include <QStringList>

#include <memory>

class QToolButton;

namespace pressel {

class TKPCombobox : public QLineEdit {
    Q_OBJECT
public:
    explicit TKPCombobox(QWidget *parent = nullptr);
    ~TKPCombobox() override;

    QStringList Items() const { return items_; }
    void SetItems(const QStringList &items);
    int Itemindex() const { return itemIndex_; }
    void SetItemindex(int index);
    int DropDownCount() const { return dropDownCount_; }
    void SetDropDownCount(int n) { dropDownCount_ = n > 0 ? n : 1; }
    bool DroppedDown() const { return droppedDown_; }
    void DropDown();
    void CloseUp();
    // Maximum length in code page bytes; 0: no limit.
    void SetMaxlength(int bytes) { maxBytes_ = bytes > 0 ? bytes : 0; }
    std::string Value() const { return ToDocument(text()); }
    TKPListbox *Listbox() const { return list_.get(); }
    QToolButton *Button() const { return button_; }

    TParentKeyHandler OnParentKey;
    TExitHandler OnExit;

protected:
    bool event(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void Step(int delta);
    void Take(int row);
    void LayoutButton();
    QStringList items_;
    int itemIndex_ = -1;
    int dropDownCount_ = 8;
    int maxBytes_ = 0;
    bool droppedDown_ = false;
    bool closing_ = false;
    QToolButton *button_;
    std::unique_ptr<TKPListbox> list_;
};

} // namespace pressel
