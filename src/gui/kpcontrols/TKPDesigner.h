// The design surface as a window: the page display in design mode with the selection's
// handles, the drag outline and the rubber band drawn over the cached page image. The
// rules live in TKPDesignerLogic (Designer()); this widget turns mouse and key events
// into its calls, paints what it reports and shows its cursor.
#pragma once
#include "kpcontrols/KPDesignerLogic.h"
#include "kpcontrols/TKPDisplay.h"

namespace pressel {

class TKPDesigner : public TKPDisplay {
    Q_OBJECT
public:
    explicit TKPDesigner(QWidget *parent = nullptr);
    ~TKPDesigner() override;

    // The selection and every editing operation of the design surface.
    TKPDesignerLogic &Designer() { return static_cast<TKPDesignerLogic &>(Logic()); }
    const TKPDesignerLogic &Designer() const {
        return static_cast<const TKPDesignerLogic &>(Logic());
    }
    // Add mode: the next click places an object of cls (nullptr leaves add mode).
    void SetAddClass(const TClassInfo *cls);

signals:
    void afterAdd();
    void afterDelPage();
    void xyChange();
    void selectionChange();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void PaintOverlays(QPainter &painter) override;

private:
    void ShowCursor();
    template <class F> void Guarded(F f);
};

} // namespace pressel
