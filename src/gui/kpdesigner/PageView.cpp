#include "kpdesigner/PageView.h"

#include "QtCanvas.h"

#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace pressel {

TPageView::TPageView(TKPEngine *engine, QWidget *parent) : QWidget(parent), engine_(engine) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    UpdateSize();
}

TKPPage *TPageView::Page() const {
    if (!engine_->Form() || pageIndex_ < 0 || pageIndex_ >= engine_->PageCount())
        return nullptr;
    return engine_->Pages(pageIndex_);
}

void TPageView::ShowPage(int index) {
    pageIndex_ = index;
    Invalidate();
}

void TPageView::SetScale(int percent) {
    scale_ = percent > 0 ? percent : 100;
    Invalidate();
}

int TPageView::FitWidthScale(int width) const {
    TKPPage *p = Page();
    return p && p->Width() > 0 ? std::max(1, width * 100 / p->Width()) : 100;
}

int TPageView::FitHeightScale(int height) const {
    TKPPage *p = Page();
    return p && p->Height() > 0 ? std::max(1, height * 100 / p->Height()) : 100;
}

void TPageView::Invalidate() {
    valid_ = false;
    UpdateSize();
    update();
}

void TPageView::UpdateSize() {
    TKPPage *p = Page();
    int w = p ? static_cast<int>(std::trunc(p->Width() * scale_ / 100.0)) : 0;
    int h = p ? static_cast<int>(std::trunc(p->Height() * scale_ / 100.0)) : 0;
    setFixedSize(std::max(w, 1), std::max(h, 1));
}

void TPageView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    TKPPage *p = Page();
    if (!valid_ && p) {
        QElapsedTimer timer;
        timer.start();
        cache_ = QImage(size(), QImage::Format_RGB32);
        cache_.fill(Qt::white);
        {
            QPainter ip(&cache_);
            TQtCanvas canvas(&ip);
            try {
                p->PaintPage(canvas, {0, 0, width(), height()}, kpPaintDesign);
            } catch (const std::exception &) {
                // A page that cannot be painted (no width) shows white.
            }
        }
        valid_ = true;
        lastPaintMs_ = timer.nsecsElapsed() / 1e6;
    }
    if (p)
        painter.drawImage(0, 0, cache_);
    else
        painter.fillRect(rect(), Qt::white);
    emit pagePainted();
}

void TPageView::mouseMoveEvent(QMouseEvent *event) {
    const double f = scale_ / 100.0;
    emit pointerMoved(static_cast<int>(event->position().x() / f),
                      static_cast<int>(event->position().y() / f));
}

} // namespace pressel
