#include "kpdesigner/DesignSurface.h"

#include <QElapsedTimer>

#include <ctime>

namespace pressel {

namespace {

double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

} // namespace

void TDesignSurface::paintEvent(QPaintEvent *event) {
    QElapsedTimer timer;
    timer.start();
    const double cpu = ThreadCpuMs();
    TKPDesigner::paintEvent(event);
    lastPaintMs_ = timer.nsecsElapsed() / 1e6;
    lastPaintCpuMs_ = ThreadCpuMs() - cpu;
    emit pagePainted();
}

} // namespace pressel
