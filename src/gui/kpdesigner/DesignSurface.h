// The design surface as the designer window holds it: reports when the page has been
// painted on screen and how long its picture took, for the program's own timer, and turns
// the wheel with Ctrl held into zoom steps.
#pragma once
#include "kpcontrols/TKPDesigner.h"

namespace pressel {

class TDesignSurface : public TKPDesigner {
    Q_OBJECT
public:
    using TKPDesigner::TKPDesigner;
    // Milliseconds the last paint took (the page picture renewed or only copied).
    double LastPaintMs() const { return lastPaintMs_; }
    // The processor time of the last paint, in milliseconds (the wall time stretches when
    // other programs hold the processor).
    double LastPaintCpuMs() const { return lastPaintCpuMs_; }

signals:
    void pagePainted();
    // The wheel turned with Ctrl held: whole notches in (> 0) or out, at a point of the
    // surface.
    void zoomWheel(int steps, QPoint at);

protected:
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    int wheelRest_ = 0; // eighths of a degree short of a whole notch (fine-step wheels)
    double lastPaintMs_ = 0;
    double lastPaintCpuMs_ = 0;
};

} // namespace pressel
