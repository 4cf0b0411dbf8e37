/*
 * Measures each paint of the design surface in wall time and in this thread's processor time, and
 * turns the wheel with Ctrl held into whole zoom steps, keeping the remainder.
 */
#include "kpdesigner/DesignSurface.h"

#include <QElapsedTimer>
#include <QWheelEvent>

#include <ctime>

namespace pressel {

namespace {

double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    // For example 2 s and 500000 ns give 2000.5 ms.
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

void TDesignSurface::wheelEvent(QWheelEvent *event) {
    if (!(event->modifiers() & Qt::ControlModifier)) {
        // Without Ctrl the partial notch is dropped.
        wheelRest_ = 0;
        TKPDesigner::wheelEvent(event); // the scroll box scrolls
        return;
    }
    event->accept();
    wheelRest_ += event->angleDelta().y();
    // With 120 per notch, three turns of 40 give one step and rest 0; -130 gives -1 step and rest
    // -10, as the division truncates toward zero.
    const int steps = wheelRest_ / QWheelEvent::DefaultDeltasPerStep;
    wheelRest_ -= steps * QWheelEvent::DefaultDeltasPerStep;
    if (steps != 0)
        emit zoomWheel(steps, event->position().toPoint());
}

} // namespace pressel
