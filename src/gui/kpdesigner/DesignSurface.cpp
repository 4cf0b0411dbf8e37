#include "kpdesigner/DesignSurface.h"

#include <QElapsedTimer>

namespace pressel {

void TDesignSurface::paintEvent(QPaintEvent *event) {
    QElapsedTimer timer;
    timer.start();
    TKPDesigner::paintEvent(event);
    lastPaintMs_ = timer.nsecsElapsed() / 1e6;
    emit pagePainted();
}

} // namespace pressel
