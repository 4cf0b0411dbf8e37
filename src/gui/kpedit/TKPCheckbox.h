// The check box editor: an owner-drawn square (width always equal to height) with a
// black X when checked, an optional sunken 3-D frame and a focus rectangle; a click or
// the space bar toggles it and raises OnChange.
#pragma once
#include "kpedit/EditorKeys.h"

#include <QColor>
#include <QWidget>

namespace pressel {

class TKPCheckbox : public QWidget {
    Q_OBJECT
public:
    explicit TKPCheckbox(QWidget *parent = nullptr);
    bool Checked() const { return checked_; }
    // Sets the state without raising OnChange.
    void SetChecked(bool checked);
    bool ShowFocus() const { return showFocus_; }
    void SetShowFocus(bool v);
    bool Ctl3D() const { return ctl3D_; }
    void SetCtl3D(bool v);
    QColor Color() const { return color_; }
    void SetColor(const QColor &c);
    // Toggles, takes the focus and raises OnChange (what a click does).
    void Click();

    std::function<void()> OnChange;
    TParentKeyHandler OnParentKey;
    TExitHandler OnExit;

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool event(QEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    bool checked_ = false, showFocus_ = true, ctl3D_ = true;
    QColor color_;
};

} // namespace pressel
