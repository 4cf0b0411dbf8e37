// The drop-down list of the combo box editor: a borderless pop-up window with a thin
// frame that selects the entry under the mouse as it moves and tells its combo box what
// the user chose.
#pragma once
#include <QListWidget>

#include <functional>

namespace pressel {

class TKPListbox : public QListWidget {
    Q_OBJECT
public:
    explicit TKPListbox(QWidget *parent = nullptr);

    // The entry at row was taken (a press on it, or moving with the keys).
    std::function<void(int row)> OnPick;
    // The list wants to close (Enter, Escape, a press on an entry, losing activation).
    std::function<void()> OnCloseUp;

protected:
    void mouseMoveEvent(QMouseEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void hideEvent(QHideEvent *e) override;
};

} // namespace pressel
