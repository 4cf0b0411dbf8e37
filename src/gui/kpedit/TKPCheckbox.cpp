/*
 * Implements the owner-drawn check box editor. The setters store a property and repaint, Click
 * toggles and notifies, and the event overrides route the mouse, the space bar, Tab/Enter/Escape
 * and focus changes. Painting reads the stored state each time, so a state change only needs
 * update().
 */
#include "kpedit/TKPCheckbox.h"

#include <QPainter>
#include <QPalette>

namespace pressel {

TKPCheckbox::TKPCheckbox(QWidget *parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    // The fill starts as the palette's base colour, the background of an edit field.
    color_ = palette().color(QPalette::Base);
    resize(13, 13);
}

void TKPCheckbox::SetChecked(bool checked) {
    if (checked_ == checked)
        return;
    checked_ = checked;
    update();
}

void TKPCheckbox::SetShowFocus(bool v) {
    showFocus_ = v;
    update();
}

void TKPCheckbox::SetCtl3D(bool v) {
    ctl3D_ = v;
    update();
}

void TKPCheckbox::SetColor(const QColor &c) {
    color_ = c;
    update();
}

void TKPCheckbox::Click() {
    // Unlike SetChecked, this toggles with no change test and always raises OnChange.
    checked_ = !checked_;
    setFocus(Qt::MouseFocusReason);
    update();
    if (OnChange)
        OnChange();
}

void TKPCheckbox::resizeEvent(QResizeEvent *e) {
    QWidget::resizeEvent(e);
    // Keeps it square: the width always follows the height, and the resize re-enters this handler
    // once with equal sides.
    if (width() != height())
        resize(height(), height());
}

void TKPCheckbox::paintEvent(QPaintEvent *) {
    QPainter p(this);
    const int w = width(), h = height();
    p.fillRect(rect(), color_);
    QRect inner = rect();
    if (ctl3D_) {
        const QPalette &pal = palette();
        auto frame = [&](const QRect &r, const QColor &topLeft, const QColor &bottomRight) {
            p.setPen(topLeft);
            p.drawLine(r.left(), r.bottom(), r.left(), r.top());
            p.drawLine(r.left(), r.top(), r.right(), r.top());
            p.setPen(bottomRight);
            p.drawLine(r.right(), r.top(), r.right(), r.bottom());
            p.drawLine(r.right(), r.bottom(), r.left(), r.bottom());
        };
        // Two nested one-pixel frames, dark over light outside and black over button colour
        // inside, give the sunken look; the X is then drawn two pixels further in.
        frame(rect(), pal.color(QPalette::Dark), pal.color(QPalette::Light));
        frame(rect().adjusted(1, 1, -1, -1), Qt::black, pal.color(QPalette::Button));
        inner = rect().adjusted(2, 2, -2, -2);
    }
    if (checked_) {
        // Each diagonal three pixels thick, inside the rectangle shrunk by one pixel.
        const QRect x = inner.adjusted(1, 1, -1, -1);
        p.setPen(Qt::black);
        // For d = -1, 0 and 1 each diagonal is drawn three times, the outer two offset one pixel
        // to either side and shortened at the far end, so the thick line stays inside the
        // rectangle.
        for (int d = -1; d <= 1; ++d) {
            p.drawLine(x.left() + std::max(d, 0), x.top() + std::max(-d, 0),
                       x.right() - std::max(-d, 0), x.bottom() - std::max(d, 0));
            p.drawLine(x.left() + std::max(d, 0), x.bottom() - std::max(-d, 0),
                       x.right() - std::max(-d, 0), x.top() + std::max(d, 0));
        }
    }
    // The dotted rectangle is drawn only when the box is at least 3 by 3 pixels.
    if (hasFocus() && showFocus_ && w > 2 && h > 2) {
        QPen pen(Qt::black, 1, Qt::DotLine);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(rect().adjusted(1, 1, -2, -2));
    }
}

void TKPCheckbox::mousePressEvent(QMouseEvent *e) {
    if (e->button() == Qt::LeftButton)
        Click();
    else
        QWidget::mousePressEvent(e);
}

void TKPCheckbox::keyPressEvent(QKeyEvent *e) {
    // Auto-repeat is ignored, so holding the space bar toggles only once.
    if (e->key() == Qt::Key_Space && !e->isAutoRepeat()) {
        Click();
        return;
    }
    QWidget::keyPressEvent(e);
}

bool TKPCheckbox::event(QEvent *e) {
    // Checked in event(), ahead of Qt's own focus handling, so Tab and Backtab reach the handler
    // first; Enter is offered too.
    if (e->type() == QEvent::KeyPress &&
        PassParentKey(static_cast<QKeyEvent *>(e), OnParentKey, true))
        return true;
    return QWidget::event(e);
}

void TKPCheckbox::focusInEvent(QFocusEvent *e) {
    QWidget::focusInEvent(e);
    update();
}

void TKPCheckbox::focusOutEvent(QFocusEvent *e) {
    QWidget::focusOutEvent(e);
    update();
    // A focus loss to a pop-up, such as a context menu, does not count as leaving the editor.
    if (e->reason() != Qt::PopupFocusReason && OnExit)
        OnExit();
}

} // namespace pressel
