/*
 * Turns a QListWidget into a frameless pop-up list. Moving the mouse makes the entry under it
 * current. A left press on an entry reports its row through OnPick and then asks to close through
 * OnCloseUp, while Enter, Return and Escape only ask to close. Arrow and page keys are handled by
 * the list on press and reported through OnPick on release. Hiding the window also calls
 * OnCloseUp, so a handler that hides the list after a press hears OnCloseUp a second time.
 */
#include "kpedit/TKPListbox.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace pressel {

TKPListbox::TKPListbox(QWidget *parent) : QListWidget(parent) {
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    // Mouse tracking delivers move events with no button held, which the hot tracking in
    // mouseMoveEvent needs.
    setMouseTracking(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

void TKPListbox::mouseMoveEvent(QMouseEvent *e) {
    if (QListWidgetItem *item = itemAt(e->pos()))
        setCurrentItem(item); // hot tracking
    QListWidget::mouseMoveEvent(e);
}

void TKPListbox::mousePressEvent(QMouseEvent *e) {
    if (e->button() == Qt::LeftButton) {
        if (QListWidgetItem *item = itemAt(e->pos())) {
            setCurrentItem(item);
            if (OnPick)
                OnPick(row(item));
            if (OnCloseUp)
                OnCloseUp();
            return;
        }
        // Reached only when no item is under the press; a point outside rect() can arrive here
        // because a Qt::Popup window receives presses anywhere until it closes.
        if (!rect().contains(e->pos())) { // a press outside the pop-up
            if (OnCloseUp)
                OnCloseUp();
            return;
        }
    }
    QListWidget::mousePressEvent(e);
}

void TKPListbox::keyPressEvent(QKeyEvent *e) {
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        if (OnCloseUp)
            OnCloseUp();
        return;
    default:
        QListWidget::keyPressEvent(e);
    }
}

void TKPListbox::keyReleaseEvent(QKeyEvent *e) {
    switch (e->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // Reported on release rather than press: by then the base keyPressEvent has moved the
        // current row, so the new row goes out; -1 (empty list) is skipped.
        if (currentRow() >= 0 && OnPick)
            OnPick(currentRow());
        return;
    default:
        QListWidget::keyReleaseEvent(e);
    }
}

void TKPListbox::hideEvent(QHideEvent *e) {
    QListWidget::hideEvent(e);
    if (OnCloseUp)
        OnCloseUp(); // losing activation hides a pop-up
}

} // namespace pressel
