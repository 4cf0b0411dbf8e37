/*
 * Shows one page of the engine's form as a fixed-size widget scaled by a percent, painting it in
 * design mode into a per-page image cache. paintEvent renders the shown page only when its cached
 * image is null, then schedules PaintAhead through a zero timer, which renders one other missing
 * page per turn of the event loop until none is left. Invalidate drops every image and SetScale
 * calls it. A change in page count also resets the cache on the next paint. Mouse moves are
 * reported in unscaled form coordinates.
 */
#include "kpdesigner/PageView.h"

#include "QtCanvas.h"

#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <cmath>

namespace pressel {

// Mouse tracking makes mouseMoveEvent fire without a pressed button. The opaque-paint flag is kept
// because paintEvent covers the whole widget itself.
TPageView::TPageView(TKPEngine *engine, QWidget *parent) : QWidget(parent), engine_(engine) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    UpdateSize();
}

TKPPage *TPageView::Page() const {
    // Null when there is no form or the index is outside the engine's pages, so callers need not
    // check the index.
    if (!engine_->Form() || pageIndex_ < 0 || pageIndex_ >= engine_->PageCount())
        return nullptr;
    return engine_->Pages(pageIndex_);
}

void TPageView::ShowPage(int index) {
    pageIndex_ = index;
    UpdateSize();
    update();
}

void TPageView::SetScale(int percent) {
    // A zero or negative percent falls back to 100. An unchanged scale returns without dropping
    // the cache.
    percent = percent > 0 ? percent : 100;
    if (percent == scale_)
        return;
    scale_ = percent;
    Invalidate();
}

int TPageView::FitWidthScale(int width) const {
    TKPPage *p = Page();
    // Example: a room 800 wide and a page 1000 wide give 800*100/1000 = 80. The result is at least
    // 1, and it is 100 when there is no page or its width is 0.
    return p && p->Width() > 0 ? std::max(1, width * 100 / p->Width()) : 100;
}

int TPageView::FitHeightScale(int height) const {
    TKPPage *p = Page();
    return p && p->Height() > 0 ? std::max(1, height * 100 / p->Height()) : 100;
}

void TPageView::Invalidate() {
    cache_.clear();
    UpdateSize();
    update();
}

void TPageView::UpdateSize() {
    TKPPage *p = Page();
    // The size is truncated, not rounded: a width of 595 at 150% gives 892.5, so 892 pixels.
    int w = p ? static_cast<int>(std::trunc(p->Width() * scale_ / 100.0)) : 0;
    int h = p ? static_cast<int>(std::trunc(p->Height() * scale_ / 100.0)) : 0;
    // The widget keeps at least 1 by 1 pixels, even when there is no page.
    setFixedSize(std::max(w, 1), std::max(h, 1));
}

QImage TPageView::Render(TKPPage *page) const {
    const int w = static_cast<int>(std::trunc(page->Width() * scale_ / 100.0));
    const int h = static_cast<int>(std::trunc(page->Height() * scale_ / 100.0));
    // Same truncated size as UpdateSize, so the image matches the widget exactly.
    QImage image(std::max(w, 1), std::max(h, 1), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter ip(&image);
    TQtCanvas canvas(&ip);
    try {
        // Only std::exception is caught. The page keeps whatever was painted before the throw, on
        // the white fill.
        page->PaintPage(canvas, {0, 0, w, h}, kpPaintDesign);
    } catch (const std::exception &) {
        // A page that cannot be painted (no width) shows white.
    }
    return image;
}

void TPageView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    TKPPage *p = Page();
    if (!p) {
        painter.fillRect(rect(), Qt::white);
        emit pagePainted();
        return;
    }
    // When the page count changed, all images are discarded, because the indexes no longer match
    // the pages.
    if (cache_.size() != static_cast<size_t>(engine_->PageCount()))
        cache_.assign(engine_->PageCount(), QImage());
    QImage &image = cache_[pageIndex_];
    if (image.isNull()) {
        QElapsedTimer timer;
        timer.start();
        image = Render(p);
        // Nanoseconds are divided by a million to give milliseconds. A paint from the cache
        // reports 0.
        lastPaintMs_ = timer.nsecsElapsed() / 1e6;
    } else {
        lastPaintMs_ = 0;
    }
    painter.drawImage(0, 0, image);
    emit pagePainted();
    PaintAheadLater();
}

void TPageView::PaintAheadLater() {
    if (aheadPending_)
        return;
    // One pending timer at a time: aheadPending_ stays set until PaintAhead runs.
    for (const QImage &image : cache_) {
        if (image.isNull()) {
            aheadPending_ = true;
            // A zero timer runs when the events waiting now have been handled.
            QTimer::singleShot(0, this, &TPageView::PaintAhead);
            return;
        }
    }
}

void TPageView::PaintAhead() {
    // Cleared first so the PaintAheadLater call at the end can schedule the next turn.
    aheadPending_ = false;
    if (cache_.size() != static_cast<size_t>(engine_->PageCount()))
        return; // the form changed: the next paint starts afresh
    for (size_t i = 0; i < cache_.size(); ++i) {
        // The shown page is skipped because paintEvent renders it.
        if (cache_[i].isNull() && static_cast<int>(i) != pageIndex_) {
            cache_[i] = Render(engine_->Pages(static_cast<int>(i)));
            break; // one page at a time, so that input is not held up
        }
    }
    PaintAheadLater();
}

void TPageView::mouseMoveEvent(QMouseEvent *event) {
    const double f = scale_ / 100.0;
    // Widget pixels are divided by the scale factor. At 200%, x = 300 reports form x 150.
    emit pointerMoved(static_cast<int>(event->position().x() / f),
                      static_cast<int>(event->position().y() / f));
}

} // namespace pressel
