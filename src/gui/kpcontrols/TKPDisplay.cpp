/*
 * Paints one page of the form held by the display logic and forwards size changes and presses to
 * it. The logic paints into a cached RGB32 image of its width and height; a paint rebuilds that
 * image when the logic reports it stale or its size no longer matches, copies it, then lets
 * derived classes draw overlays. A page too large to cache is painted straight into the exposed
 * area. The logic calls back through the host methods to repaint, resize the widget and read the
 * event time.
 */
#include "kpcontrols/TKPDisplay.h"

#include "common/ErrorReport.h"
#include "QtCanvas.h"
#include "kpclasses/KPObject.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

namespace pressel {

namespace {
QColor ToQColor(TColor c) {
    TColor rgb = ColorToRGB(c);
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}
} // namespace

TKPDisplay::TKPDisplay(QWidget *parent) : TKPDisplay(std::make_unique<TKPDisplayLogic>(), parent) {}

TKPDisplay::TKPDisplay(std::unique_ptr<TKPDisplayLogic> logic, QWidget *parent)
    : QWidget(parent), logic_(std::move(logic)) {
    setAttribute(Qt::WA_OpaquePaintEvent); // the page image covers every pixel
    // The logic and the widget both start at 100 by 100.
    logic_->SetBounds(100, 100);
    resize(100, 100);
    logic_->SetHost(this);
    logic_->OnClickObject = [this](TKPObject *o) { emit clickObject(o); };
    logic_->OnDblClickObject = [this](TKPObject *o) { emit dblClickObject(o); };
    logic_->OnClickButton = [this](TKPButton *b) { emit clickButton(b); };
    logic_->OnChangePage = [this] { emit changePage(); };
}

// logic_ is destroyed only after this body, so the host and engine are cleared first to keep it
// from calling back into a half-destroyed widget.
TKPDisplay::~TKPDisplay() {
    logic_->SetHost(nullptr);
    logic_->SetFormEngine(nullptr);
}

void TKPDisplay::Invalidate() {
    update();
}

// The flag keeps resizeEvent from reporting back to the logic the size it just asked for; each
// side is clamped to QWIDGETSIZE_MAX.
void TKPDisplay::ApplySize(int32_t w, int32_t h) {
    applyingSize_ = true;
    resize(std::min(w, QWIDGETSIZE_MAX), std::min(h, QWIDGETSIZE_MAX));
    applyingSize_ = false;
}

// The time of the last press, not a running clock; 0 before any press.
uint32_t TKPDisplay::TickCount() {
    return eventTick_;
}

// For example Shift+Ctrl gives ssShift | ssCtrl; other modifiers are dropped.
TShiftState TKPDisplay::ShiftOf(Qt::KeyboardModifiers m) {
    return TShiftState((m & Qt::ShiftModifier ? ssShift : 0) | (m & Qt::AltModifier ? ssAlt : 0) |
                       (m & Qt::ControlModifier ? ssCtrl : 0));
}

void TKPDisplay::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (applyingSize_)
        return;
    try {
        logic_->Resized(width(), height());
    } catch (const std::exception &e) {
        ReportError(this, e);
    }
}

void TKPDisplay::mousePressEvent(QMouseEvent *event) {
    QWidget::mousePressEvent(event);
    eventTick_ = uint32_t(event->timestamp());
    // Any button other than left and right counts as middle.
    TMouseButton button = event->button() == Qt::LeftButton    ? mbLeft
                          : event->button() == Qt::RightButton ? mbRight
                                                               : mbMiddle;
    try {
        logic_->MouseDown(button, ShiftOf(event->modifiers()),
                          {event->pos().x(), event->pos().y()});
    } catch (const std::exception &e) {
        ReportError(this, e);
    }
}

void TKPDisplay::RebuildImage(QPainter &direct, const QRect &exposed) {
    const int w = logic_->Width(), h = logic_->Height();
    try {
        if (DisplayImageFits(w, h)) {
            // The image is reallocated only when the size changed; otherwise it is painted over in
            // place.
            if (pageImage_.size() != QSize(w, h))
                pageImage_ = QImage(w, h, QImage::Format_RGB32);
            QPainter painter(&pageImage_);
            TQtCanvas canvas(&painter);
            logic_->PaintImage(canvas);
        } else {
            // Too large to cache: the exposed part is painted straight onto the control.
            pageImage_ = QImage();
            direct.save();
            direct.setClipRect(exposed);
            TQtCanvas canvas(&direct);
            logic_->PaintImage(canvas);
            direct.restore();
        }
        paintFailed_ = false;
    } catch (const std::exception &e) {
        // A failure leaves the image in the background color, and only the first of a run of
        // failures opens an error box; a successful paint starts a new run.
        if (!pageImage_.isNull())
            pageImage_.fill(ToQColor(logic_->Color()));
        if (!paintFailed_)
            ReportError(this, e);
        paintFailed_ = true;
    }
}

void TKPDisplay::paintEvent(QPaintEvent *event) {
    QPainter painter(this);
    if (logic_->ImageStale() || pageImage_.size() != QSize(logic_->Width(), logic_->Height()))
        RebuildImage(painter, event->rect());
    if (!pageImage_.isNull())
        painter.drawImage(0, 0, pageImage_);
    else if (paintFailed_)
        painter.fillRect(event->rect(), ToQColor(logic_->Color()));
    PaintOverlays(painter);
}

void TKPDisplay::PaintOverlays(QPainter &) {}

// A null box gives false. The frame counts on both sides, and the scroll bar extent serves for the
// vertical bar and the horizontal arrow alike.
bool TKPDisplay::ApplyZoom(QScrollArea *box, const QString &zoom) {
    if (!box)
        return false;
    TZoomBox b;
    b.Width = box->width();
    b.Height = box->height();
    b.Border = 2 * box->frameWidth();
    b.VScrollWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    b.HScrollArrow = b.VScrollWidth;
    const bool updates = updatesEnabled();
    // Updates stay off while the logic resizes, and are restored to their former state even when
    // it throws; the exception then goes on to the caller.
    setUpdatesEnabled(false);
    bool done = false;
    try {
        done = logic_->ApplyZoom(b, zoom.toStdString());
    } catch (...) {
        setUpdatesEnabled(updates);
        throw;
    }
    setUpdatesEnabled(updates);
    return done;
}

// The percentage goes in as text, so 150 becomes "150".
bool TKPDisplay::ApplyZoom(QScrollArea *box, int percent) {
    return ApplyZoom(box, QString::number(percent));
}

} // namespace pressel
