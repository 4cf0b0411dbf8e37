// The object inspector control: the rows of TKorvanInspectorLogic painted in a scrolling
// area, one in-place editor (a line edit with a drop-down or "..." button) over the
// current row's value, and the drop-down list. Events go to the logic; what it decides
// is painted.
#pragma once
#include "inspector/InspectorLogic.h"

#include <QFrame>
#include <QLineEdit>

class QListWidget;
class QScrollArea;
class QTimer;
class QToolButton;

namespace pressel {

class TKorvanInspector;

// The in-place editor: wants Tab, passes its keys to the inspector.
class TOIEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TOIEdit(TKorvanInspector *inspector, QWidget *parent);
    QToolButton *Button() const { return button_; }

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    TKorvanInspector *inspector_;
    QToolButton *button_;
};

class TKorvanInspector : public QFrame {
    Q_OBJECT
public:
    static constexpr int kLineHeight = 16;

    explicit TKorvanInspector(QWidget *parent = nullptr);
    ~TKorvanInspector() override;

    TKorvanInspectorLogic &Logic() { return logic_; }
    TObjectList &ObjectList() { return logic_.ObjectList; }

    void Rebuild();
    void RefreshValues();
    void SelectLine(int index);
    void SelectFirstLine();
    void EditCurrentLine();
    void ApplyChanges();
    void CancelChanges();
    void InvokeEditor(const std::string &propName);

    TOIEdit *Editor() const { return editor_; }
    QWidget *Rows() const { return rows_; }
    QWidget *DropDownForm() const { return dropDownForm_; }
    QListWidget *DropDownList() const { return dropDownList_; }
    QScrollArea *ScrollArea() const { return scroll_; }
    // A row's rectangle in the coordinates of Rows().
    QRect LineRect(int index) const;

    // Input from the parts (run with errors reported in the application's error box).
    void ClickRow(int y);
    void EditorKey(TOIKey key, bool shift, bool alt, bool ctrl, bool *swallowed = nullptr);
    void EditorTextEdited(const QString &text);
    void EditorClicked();
    void EditorDoubleClicked();
    void ButtonClicked();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class TOIRows;
    void Sync();
    void OpenDropDown();
    void CloseDropDown(bool focusEditor);
    void ChooseListEntry();
    template <class F> void Guarded(F f);

    TKorvanInspectorLogic logic_;
    QScrollArea *scroll_ = nullptr;
    QWidget *rows_ = nullptr;
    TOIEdit *editor_ = nullptr;
    QFrame *dropDownForm_ = nullptr;
    QListWidget *dropDownList_ = nullptr;
    QTimer *reopenGuard_ = nullptr;
    int placedLine_ = -1;
    bool syncing_ = false;
};

} // namespace pressel
