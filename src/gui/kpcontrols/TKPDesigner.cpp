#include "kpcontrols/TKPDesigner.h"

#include "common/ErrorReport.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

namespace pressel {

namespace {
Qt::CursorShape ShapeOf(TDesignCursor c) {
    switch (c) {
    case dcSizeNWSE:
        return Qt::SizeFDiagCursor;
    case dcSizeNS:
        return Qt::SizeVerCursor;
    case dcSizeNESW:
        return Qt::SizeBDiagCursor;
    case dcSizeWE:
        return Qt::SizeHorCursor;
    case dcSizeAll:
        return Qt::SizeAllCursor;
    case dcDrag:
        return Qt::DragMoveCursor;
    case dcMultiDrag:
        return Qt::DragCopyCursor;
    case dcHandPoint:
        return Qt::PointingHandCursor;
    default:
        return Qt::ArrowCursor;
    }
}
// The border of (left, top, right, bottom) on the pixels left … right − 1 and top …
// bottom − 1, in any corner order: the rectangle's own pixels, as the handles count them.
void DrawOutlineRect(QPainter &p, const TRect &r) {
    const int l = std::min(r.Left, r.Right), t = std::min(r.Top, r.Bottom);
    const int w = std::abs(r.Right - r.Left), h = std::abs(r.Bottom - r.Top);
    if (w <= 1 || h <= 1)
        p.drawLine(l, t, l + std::max(w - 1, 0), t + std::max(h - 1, 0));
    else
        p.drawRect(QRect(l, t, w - 1, h - 1)); // a 1-pixel pen covers width + 1 pixels
}
} // namespace

TKPDesigner::TKPDesigner(QWidget *parent)
    : TKPDisplay(std::make_unique<TKPDesignerLogic>(), parent) {
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    TKPDesignerLogic &d = Designer();
    // The cancel-drag message posted by a double click: a queued call, run after the
    // press that started the abandoned drag has been handled.
    d.OnPostCancelDrag = [this] {
        QMetaObject::invokeMethod(
            this,
            [this] {
                Designer().CancelDrag();
                ShowCursor();
            },
            Qt::QueuedConnection);
    };
    d.OnAfterAdd = [this] { emit afterAdd(); };
    d.OnAfterDelPage = [this] { emit afterDelPage(); };
    d.OnXYChange = [this] { emit xyChange(); };
    d.OnSelectionChange = [this] { emit selectionChange(); };
}

TKPDesigner::~TKPDesigner() {
    TKPDesignerLogic &d = Designer();
    d.OnPostCancelDrag = nullptr;
    d.OnAfterAdd = d.OnAfterDelPage = d.OnXYChange = d.OnSelectionChange = nullptr;
}

template <class F> void TKPDesigner::Guarded(F f) {
    try {
        f();
    } catch (const std::exception &e) {
        ReportError(this, e);
    }
    ShowCursor();
}

void TKPDesigner::SetAddClass(const TClassInfo *cls) {
    Designer().SetAddClass(cls);
    ShowCursor();
}

void TKPDesigner::ShowCursor() {
    setCursor(ShapeOf(Designer().Cursor));
}

void TKPDesigner::mousePressEvent(QMouseEvent *event) {
    TKPDisplay::mousePressEvent(event); // hit test, click selection, then the press
    ShowCursor();
}

void TKPDesigner::mouseMoveEvent(QMouseEvent *event) {
    QWidget::mouseMoveEvent(event);
    Guarded([&] { Designer().MouseMove(event->pos().x(), event->pos().y()); });
}

void TKPDesigner::mouseReleaseEvent(QMouseEvent *event) {
    QWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        Guarded([&] { Designer().Release(event->pos().x(), event->pos().y()); });
}

// The designer's key commands: Ctrl+arrow moves the selection by 1, Shift+Ctrl+arrow by
// 8, Shift+Up and Shift+Down change the height by 1; Left and Up select the previous
// object, Right and Down the next one.
void TKPDesigner::keyPressEvent(QKeyEvent *event) {
    int dx = 0, dy = 0;
    switch (event->key()) {
    case Qt::Key_Left:
        dx = -1;
        break;
    case Qt::Key_Right:
        dx = 1;
        break;
    case Qt::Key_Up:
        dy = -1;
        break;
    case Qt::Key_Down:
        dy = 1;
        break;
    default:
        TKPDisplay::keyPressEvent(event);
        return;
    }
    const Qt::KeyboardModifiers m =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    TKPDesignerLogic &d = Designer();
    Guarded([&] {
        if (m == Qt::ControlModifier)
            d.MoveSelection(dx, dy);
        else if (m == (Qt::ControlModifier | Qt::ShiftModifier))
            d.MoveSelection(8 * dx, 8 * dy);
        else if (m == Qt::ShiftModifier && dy != 0)
            d.ResizeSelection(0, dy);
        else if (m == Qt::NoModifier && (dx < 0 || dy < 0))
            d.SelectPreviousObject();
        else if (m == Qt::NoModifier)
            d.SelectNextObject();
    });
    event->accept();
}

void TKPDesigner::PaintOverlays(QPainter &p) {
    TKPDesignerLogic &d = Designer();
    p.save();
    for (const THandleSquare &h : d.PaintHandles()) {
        const TRect &r = h.Rect;
        p.fillRect(QRect(r.Left, r.Top, r.Width(), r.Height()),
                   QColor(h.Color & 0xFF, (h.Color >> 8) & 0xFF, (h.Color >> 16) & 0xFF));
    }
    // Outlines and bands: a white dotted pen in exclusive-or mode with a clear brush, so
    // a figure drawn twice is gone; the state says which figures stand. White in
    // exclusive-or mode vanishes on the control's mid grey around the page, so there the
    // figure is dotted black.
    const TRect pr = d.PageRect();
    const QRect page(pr.Left, pr.Top, pr.Width(), pr.Height());
    const QRegion around = QRegion(rect()) - QRegion(page);
    auto figures = [&] {
        for (const TOutlineFigure &f : d.Outlines()) {
            const TRect &r = f.Rect;
            if (f.IsLine)
                p.drawLine(r.Left, r.Top, r.Right, r.Bottom);
            else
                DrawOutlineRect(p, r);
        }
    };
    p.setBrush(Qt::NoBrush);
    p.setClipRegion(QRegion(page));
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.setPen(QPen(Qt::white, 1, Qt::DotLine));
    figures();
    p.setClipRegion(around);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setPen(QPen(Qt::black, 1, Qt::DotLine));
    figures();
    p.restore();
}

} // namespace pressel
