// A print queue's job as the canvas operations that drew it: the printer backend records
// each job, then writes it as a PDF document with what the run prepared once (TPdfJobWriter:
// font programs, shaped texts), or plays it back onto Qt's PDF writer when it holds
// something only that writer draws.
#pragma once
#include "QtCanvas.h"
#include "canvas/Canvas.h"
#include "kpclasses/Calibration.h"

#include <QPageLayout>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pressel {

// The canvas state an operation is drawn with.
struct TCanvasState {
    TCanvasPen Pen;
    TCanvasBrush Brush;
    TCanvasFont Font;
    uint32_t Align = 0;
    int32_t JustExtra = 0, JustCount = 0, CharExtra = 0;
    bool operator==(const TCanvasState &) const = default;
};

enum class TOpKind : uint8_t {
    FillRect,
    FillRects,
    Rectangle,
    RoundRect,
    Ellipse,
    Line,
    Polyline,
    TextOut,
    TextRect,
    StretchDraw,
    StretchDrawShared,
    SetClip,
    ResetClip,
    Transform, // the page's device transformation
    NewCanvas, // the canvas was made anew (its cached drawing state dropped)
};

struct TCanvasOp {
    TOpKind Kind = TOpKind::NewCanvas;
    int State = 0;                      // index into TJobRecord::States
    TRect Rect;                         // rectangle, clip, or a text's clip box
    int32_t A = 0, B = 0, C = 0, D = 0; // a line's ends, a text's position, corners
    std::vector<TPoint> Points;
    std::vector<TRect> Rects;
    std::string Text;
    std::shared_ptr<const TBitmap32> Bitmap;
    TAffine Transform;
};

struct TJobPage {
    QPageLayout Layout;
    std::vector<TCanvasOp> Ops;
};

struct TJobRecord {
    std::vector<TCanvasState> States;
    std::vector<TJobPage> Pages;
};

// Records what is drawn on it into the last page of a job record. Texts are measured by
// `measure`, a canvas over a painter of the printer's resolution, as the printer's canvas
// measures them.
class TRecordingCanvas : public TCanvas {
public:
    TRecordingCanvas(TJobRecord &record, TQtCanvas &measure, int ppi)
        : record_(record), measure_(measure), ppi_(ppi) {}

    int PixelsPerInch() const override { return ppi_; }
    TDotGrid DotGrid() const override { return grid_; }
    void SetDotGrid(const TDotGrid &grid) { grid_ = grid; }

    void FillRect(const TRect &r) override;
    void FillRects(const TRect *rects, int count) override;
    void Rectangle(const TRect &r) override;
    void RoundRect(const TRect &r, int32_t cw, int32_t ch) override;
    void Ellipse(const TRect &r) override;
    void Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override;
    void Polyline(const TPoint *points, int count) override;
    void TextOut(int32_t x, int32_t y, std::string_view text) override;
    void TextRect(const TRect &clip, int32_t x, int32_t y, std::string_view text) override;
    TSize TextExtent(std::string_view text) override;
    void SetTextJustification(int32_t extra, int32_t breakCount) override;
    void SetTextCharacterExtra(int32_t extra) override { charExtra_ = extra; }
    void SetTextAlign(uint32_t flags) override { align_ = flags; }
    void StretchDraw(const TRect &r, const TBitmap32 &bitmap) override;
    void StretchDrawShared(const TRect &r, const std::shared_ptr<const TBitmap32> &bitmap) override;
    void SetClipRect(const TRect &r) override;
    void ResetClip() override;
    // The record's states were let go: the next operation records its state anew.
    void ForgetStates() { state_ = -1; }

private:
    TCanvasOp &Add(TOpKind kind);

    TJobRecord &record_;
    TQtCanvas &measure_;
    int ppi_;
    TDotGrid grid_;
    uint32_t align_ = 0;
    int32_t justExtra_ = 0, justCount_ = 0, charExtra_ = 0;
    int state_ = -1; // this canvas's last state in the record
};

// Draws a recorded page onto a canvas over painter; `renew` makes the canvas anew where the
// recording canvas was.
void PlayBack(const TJobRecord &record, const TJobPage &page, TQtCanvas *&canvas, QPainter &painter,
              const std::function<void()> &renew);

} // namespace pressel
