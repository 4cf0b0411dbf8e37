/*
 * Records drawing calls into a TJobRecord and replays them onto a TQtCanvas. Each TRecordingCanvas
 * call appends a TCanvasOp to the last page of the record and tags it with an index into
 * record_.States. That shared list holds pen, brush, font, alignment, justification and character
 * spacing, and a new entry is stored only when one of these differs from the last one stored.
 * PlayBack walks a page's ops in order, restores each op's state on the canvas and then calls the
 * matching canvas method. Transform and new-canvas ops are handled without a state.
 */
#include "JobRecord.h"

#include <QTransform>

#include <algorithm>

namespace pressel {

// Only the last stored state is compared, so returning to an earlier state adds a new entry:
// drawing red, blue, then red stores three states. record_.Pages must hold a page, since the op
// goes to Pages.back().
TCanvasOp &TRecordingCanvas::Add(TOpKind kind) {
    // Compared in place: most operations draw in the state of the one before.
    const TCanvasState *last = state_ < 0 ? nullptr : &record_.States[size_t(state_)];
    if (!last || !(last->Pen == Pen && last->Brush == Brush && last->Align == align_ &&
                   last->JustExtra == justExtra_ && last->JustCount == justCount_ &&
                   last->CharExtra == charExtra_ && last->Font == Font)) {
        record_.States.push_back({Pen, Brush, Font, align_, justExtra_, justCount_, charExtra_});
        state_ = int(record_.States.size()) - 1;
    }
    TCanvasOp &op = record_.Pages.back().Ops.emplace_back();
    op.Kind = kind;
    op.State = state_;
    return op;
}

void TRecordingCanvas::FillRect(const TRect &r) {
    Add(TOpKind::FillRect).Rect = r;
}

void TRecordingCanvas::FillRects(const TRect *rects, int count) {
    // A count of zero or less records nothing. Polyline does the same, as do empty text and a null
    // shared bitmap.
    if (count > 0)
        Add(TOpKind::FillRects).Rects.assign(rects, rects + count);
}

void TRecordingCanvas::Rectangle(const TRect &r) {
    Add(TOpKind::Rectangle).Rect = r;
}

void TRecordingCanvas::RoundRect(const TRect &r, int32_t cw, int32_t ch) {
    TCanvasOp &op = Add(TOpKind::RoundRect);
    op.Rect = r;
    op.A = cw;
    op.B = ch;
}

void TRecordingCanvas::Ellipse(const TRect &r) {
    Add(TOpKind::Ellipse).Rect = r;
}

void TRecordingCanvas::Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    TCanvasOp &op = Add(TOpKind::Line);
    op.A = x1;
    op.B = y1;
    op.C = x2;
    op.D = y2;
}

void TRecordingCanvas::Polyline(const TPoint *points, int count) {
    if (count > 0)
        Add(TOpKind::Polyline).Points.assign(points, points + count);
}

void TRecordingCanvas::TextOut(int32_t x, int32_t y, std::string_view text) {
    if (text.empty())
        return;
    TCanvasOp &op = Add(TOpKind::TextOut);
    op.A = x;
    op.B = y;
    op.Text.assign(text);
}

void TRecordingCanvas::TextRect(const TRect &clip, int32_t x, int32_t y, std::string_view text) {
    if (text.empty())
        return;
    TCanvasOp &op = Add(TOpKind::TextRect);
    op.Rect = clip;
    op.A = x;
    op.B = y;
    op.Text.assign(text);
}

TSize TRecordingCanvas::TextExtent(std::string_view text) {
    // Measures with measure_ rather than recording anything. The current font and character
    // spacing are copied in first so the size matches what playback draws with the same state;
    // justification is not copied.
    measure_.Font = Font;
    measure_.SetTextCharacterExtra(charExtra_);
    return measure_.TextExtent(text);
}

void TRecordingCanvas::SetTextJustification(int32_t extra, int32_t breakCount) {
    // A break count of zero or less clears both values: (5, -1) is stored as (0, 0).
    justExtra_ = breakCount > 0 ? extra : 0;
    justCount_ = std::max(breakCount, 0);
}

void TRecordingCanvas::StretchDraw(const TRect &r, const TBitmap32 &bitmap) {
    // The bitmap may change once the call returns: the record keeps a copy.
    TCanvasOp &op = Add(TOpKind::StretchDraw);
    op.Rect = r;
    op.Bitmap = std::make_shared<const TBitmap32>(bitmap);
}

// Keeps the caller's pointer, so the bitmap is shared rather than copied.
void TRecordingCanvas::StretchDrawShared(const TRect &r,
                                         const std::shared_ptr<const TBitmap32> &bitmap) {
    if (!bitmap)
        return;
    TCanvasOp &op = Add(TOpKind::StretchDrawShared);
    op.Rect = r;
    op.Bitmap = bitmap;
}

void TRecordingCanvas::SetClipRect(const TRect &r) {
    Add(TOpKind::SetClip).Rect = r;
}

void TRecordingCanvas::ResetClip() {
    Add(TOpKind::ResetClip);
}

// The canvas is passed as a pointer reference because renew() may replace it; *canvas is read
// again for each op after a NewCanvas op.
void PlayBack(const TJobRecord &record, const TJobPage &page, TQtCanvas *&canvas, QPainter &painter,
              const std::function<void()> &renew) {
    for (const TCanvasOp &op : page.Ops) {
        if (op.Kind == TOpKind::Transform) {
            const TAffine &t = op.Transform;
            // QTransform takes m11, m12, m21, m22, dx, dy, so a point maps to x' = A·x + B·y + C
            // and y' = D·x + E·y + F.
            painter.setWorldTransform(QTransform(t.A, t.D, t.B, t.E, t.C, t.F));
            continue;
        }
        if (op.Kind == TOpKind::NewCanvas) {
            renew();
            continue;
        }
        TQtCanvas &c = *canvas;
        // The full state is set before every op, even when it matches the one before.
        const TCanvasState &s = record.States[size_t(op.State)];
        c.Pen = s.Pen;
        c.Brush = s.Brush;
        c.Font = s.Font;
        c.SetTextAlign(s.Align);
        c.SetTextJustification(s.JustExtra, s.JustCount);
        c.SetTextCharacterExtra(s.CharExtra);
        switch (op.Kind) {
        case TOpKind::FillRect:
            c.FillRect(op.Rect);
            break;
        case TOpKind::FillRects:
            c.FillRects(op.Rects.data(), int(op.Rects.size()));
            break;
        case TOpKind::Rectangle:
            c.Rectangle(op.Rect);
            break;
        case TOpKind::RoundRect:
            c.RoundRect(op.Rect, op.A, op.B);
            break;
        case TOpKind::Ellipse:
            c.Ellipse(op.Rect);
            break;
        case TOpKind::Line:
            c.Line(op.A, op.B, op.C, op.D);
            break;
        case TOpKind::Polyline:
            c.Polyline(op.Points.data(), int(op.Points.size()));
            break;
        case TOpKind::TextOut:
            c.TextOut(op.A, op.B, op.Text);
            break;
        case TOpKind::TextRect:
            c.TextRect(op.Rect, op.A, op.B, op.Text);
            break;
        case TOpKind::StretchDraw:
            c.StretchDraw(op.Rect, *op.Bitmap);
            break;
        case TOpKind::StretchDrawShared:
            c.StretchDrawShared(op.Rect, op.Bitmap);
            break;
        case TOpKind::SetClip:
            c.SetClipRect(op.Rect);
            break;
        case TOpKind::ResetClip:
            c.ResetClip();
            break;
        // Transform and NewCanvas never reach here; any other kind draws nothing.
        default:
            break;
        }
    }
}

} // namespace pressel
