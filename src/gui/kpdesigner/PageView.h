// The page the designer shows: one page of the engine's form painted in design mode at a
// scale, from cached images that a change of the form renews. While the program is idle
// the other pages are painted ahead, so that a page tab shows its page at once.
#pragma once
#include "kpclasses/KPEngine.h"

#include <QImage>
#include <QWidget>

#include <vector>

namespace pressel {

class TPageView : public QWidget {
    Q_OBJECT
public:
    explicit TPageView(TKPEngine *engine, QWidget *parent = nullptr);

    int PageIndex() const { return pageIndex_; }
    TKPPage *Page() const;
    void ShowPage(int index);
    int Scale() const { return scale_; }
    // Percent of the page's size; the widget takes the scaled page's size.
    void SetScale(int percent);
    // The scale that fits the page's width or height into the given size.
    int FitWidthScale(int width) const;
    int FitHeightScale(int height) const;
    // Drops the cached picture; the next paint makes it anew.
    void Invalidate();
    // How long the last repaint of the page picture took, in milliseconds.
    double LastPaintMs() const { return lastPaintMs_; }

signals:
    void pointerMoved(int formX, int formY);
    // The page was painted on screen (after a renewed or a cached picture).
    void pagePainted();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void UpdateSize();
    QImage Render(TKPPage *page) const;
    void PaintAheadLater();
    void PaintAhead();

    TKPEngine *engine_;
    int pageIndex_ = 0;
    int scale_ = 100;
    std::vector<QImage> cache_; // by page index; a null image is not painted yet
    bool aheadPending_ = false;
    double lastPaintMs_ = 0;
};

} // namespace pressel
