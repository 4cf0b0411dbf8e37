// The page display as a window: shows one page of an engine's form at a zoom from a
// cached page image, and reports which object a press hits. The rules live in
// TKPDisplayLogic; this widget turns Qt events into its calls and paints. The active
// display and the design surface derive from it and hand in logic of their own.
#pragma once
#include "kpcontrols/KPDisplayLogic.h"

#include <QImage>
#include <QWidget>

#include <memory>

class QScrollArea;

namespace pressel {

class TKPDisplay : public QWidget, protected IDisplayHost {
    Q_OBJECT
public:
    explicit TKPDisplay(QWidget *parent = nullptr);
    ~TKPDisplay() override;

    TKPDisplayLogic &Logic() { return *logic_; }
    const TKPDisplayLogic &Logic() const { return *logic_; }

    TKPEngine *FormEngine() const { return logic_->FormEngine(); }
    void SetFormEngine(TKPEngine *engine) { logic_->SetFormEngine(engine); }
    int PageIndex() const { return logic_->PageIndex(); }
    void SetPageIndex(int index) { logic_->SetPageIndex(index); }
    double Scale() const { return logic_->Scale(); }
    // False when the page image could not hold the page at that zoom (nothing changes).
    bool SetScale(double x) { return logic_->SetScale(x); }
    bool Autosize() const { return logic_->Autosize(); }
    void SetAutosize(bool v) { logic_->SetAutosize(v); }
    bool Center() const { return logic_->Center(); }
    void SetCenter(bool v) { logic_->SetCenter(v); }
    bool Stretch() const { return logic_->Stretch(); }
    void SetStretch(bool v) { logic_->SetStretch(v); }
    TColor Color() const { return logic_->Color(); }
    void SetColor(TColor c) { logic_->SetColor(c); }
    double ZoomFactor() const { return logic_->ZoomFactor(); }
    TKPPage *CurrentPage() const { return logic_->CurrentPage(); }
    int PageCount() const { return logic_->PageCount(); }
    TRect PageRect() const { return logic_->PageRect(); }
    TDisplayGeometry Geometry() const { return logic_->Geometry(); }
    void RefreshDisplay() { logic_->RefreshDisplay(); }
    // Sizes the display inside its scroll box: "PW", "PH" or a whole percentage.
    bool ApplyZoom(QScrollArea *box, const QString &zoom);
    bool ApplyZoom(QScrollArea *box, int percent);

    // The cached picture of the client area (empty while none could be made).
    const QImage &PageImage() const { return pageImage_; }

signals:
    void clickObject(pressel::TKPObject *object);
    void dblClickObject(pressel::TKPObject *object);
    void clickButton(pressel::TKPButton *button);
    void changePage();

protected:
    // For the derived displays: their own logic (its host is set to this widget).
    TKPDisplay(std::unique_ptr<TKPDisplayLogic> logic, QWidget *parent);

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    // Drawn over the copied page image on every paint (handles, outlines, bands).
    virtual void PaintOverlays(QPainter &painter);

    // IDisplayHost
    void Invalidate() override;
    void ApplySize(int32_t w, int32_t h) override;
    uint32_t TickCount() override;

    static TShiftState ShiftOf(Qt::KeyboardModifiers m);
    // The time of the event being handled (input events carry one).
    uint32_t eventTick_ = 0;

private:
    void RebuildImage(QPainter &direct, const QRect &exposed);
    std::unique_ptr<TKPDisplayLogic> logic_;
    QImage pageImage_;
    bool applyingSize_ = false;
    bool paintFailed_ = false;
};

} // namespace pressel
