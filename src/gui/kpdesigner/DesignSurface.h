// The design surface as the designer window holds it: reports when the page has been
// painted on screen and how long its picture took, for the program's own timer.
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

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double lastPaintMs_ = 0;
    double lastPaintCpuMs_ = 0;
};

} // namespace pressel
