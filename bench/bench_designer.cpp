// The design surface on a page of 1,000 objects at 100%: one frame of a drag (the pointer
// moves, the outline is erased and redrawn over the cached page image, the handles are
// painted), a click that hit-tests them all, and selecting all objects and aligning them.
// Targets: a drag frame under 4 ms; a click under 0.2 ms; select all + align under 5 ms
// (plus one page rebuild, measured by bench_paint).
#include "QtPlatform.h"
#include "kpclasses/KPEngine.h"
#include "kpcontrols/KPDesignerLogic.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

using namespace pressel;

namespace {

void FillPage(TKPPage *page) {
    for (int i = 0; i < 1000; ++i) {
        int x = 10 + (i % 10) * 78, y = 10 + (i / 10) * 10;
        TKPObject *o = i % 3 == 0   ? static_cast<TKPObject *>(page->AddFrame())
                       : i % 3 == 1 ? static_cast<TKPObject *>(page->AddLine())
                                    : static_cast<TKPObject *>(page->AddField());
        o->SetAutosize(false);
        o->SetLeft(x);
        o->SetTop(y);
        o->SetWidth(70);
        o->SetHeight(9);
    }
}

struct Surface {
    TKPEngine engine;
    TKPDesignerLogic s;
    Surface() {
        engine.SetWantExceptions(false);
        engine.Pages(0)->SetPaperSize(kpA4);
        FillPage(engine.Pages(0));
        s.SetFormEngine(&engine);
        TKPPage *p = engine.Pages(0);
        s.SetBounds(p->Width(), p->Height());
    }
};

// What the widget's paintEvent does while dragging: copy the cached page image, draw
// the handles, then the outline figures: in exclusive-or mode over the page, dotted black
// on the grey around it.
void PaintFrame(QPainter &p, const QImage &page, TKPDesignerLogic &s) {
    p.drawImage(0, 0, page);
    for (const THandleSquare &h : s.PaintHandles()) {
        const TRect &r = h.Rect;
        p.fillRect(r.Left, r.Top, r.Width(), r.Height(),
                   QColor(h.Color & 0xFF, (h.Color >> 8) & 0xFF, (h.Color >> 16) & 0xFF));
    }
    const TRect pr = s.PageRect();
    const QRect pageRect(pr.Left, pr.Top, pr.Width(), pr.Height());
    auto figures = [&] {
        for (const TOutlineFigure &f : s.Outlines()) {
            const TRect &r = f.Rect;
            if (f.IsLine)
                p.drawLine(r.Left, r.Top, r.Right, r.Bottom);
            else
                p.drawRect(
                    QRect(QPoint(r.Left, r.Top), QPoint(r.Right - 1, r.Bottom - 1)).normalized());
        }
    };
    p.save();
    p.setBrush(Qt::NoBrush);
    p.setClipRegion(QRegion(pageRect));
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.setPen(QPen(Qt::white, 1, Qt::DotLine));
    figures();
    p.setClipRegion(QRegion(page.rect()) - QRegion(pageRect));
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setPen(QPen(Qt::black, 1, Qt::DotLine));
    figures();
    p.restore();
}

void BM_DragFrame(benchmark::State &state) {
    EnsureGuiApplication();
    Surface w;
    bool all = state.range(0) != 0;
    if (all)
        w.s.SelectAll();
    else
        w.s.DoClickObject(static_cast<TKPObject *>(w.engine.Pages(0)->Child(500)), false);
    TKPPage *page = w.engine.Pages(0);
    QImage cached(page->Width(), page->Height(), QImage::Format_RGB32);
    cached.fill(Qt::white);
    QImage screen(cached.size(), QImage::Format_RGB32);
    QPainter p(&screen);
    w.s.Press(400, 500, false);
    int step = 0;
    for (auto _ : state) {
        ++step;
        w.s.MouseMove(400 + 10 + step % 50, 500 + 10 + step % 30);
        PaintFrame(p, cached, w.s);
    }
    w.s.CancelDrag();
}
BENCHMARK(BM_DragFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A click on the bottom-most object: the hit test visits all 1,000 objects from the top,
// then the click selection and the press run. Target: under 0.2 ms.
struct TickHost : IDisplayHost {
    uint32_t now = 0;
    void Invalidate() override {}
    void ApplySize(int32_t, int32_t) override {}
    uint32_t TickCount() override { return now += 1000; } // never a double click
};

void BM_ClickHitTest(benchmark::State &state) {
    Surface w;
    TickHost host;
    w.s.SetHost(&host);
    TPoint p{w.s.PageToScreenX(20), w.s.PageToScreenY(15)};
    TKPObject *bottom = static_cast<TKPObject *>(w.engine.Pages(0)->Child(0));
    for (auto _ : state) {
        w.s.MouseDown(mbLeft, 0, p);
        w.s.Release(p.X, p.Y);
    }
    if (w.s.Selection().size() != 1 || w.s.Selection()[0] != bottom)
        state.SkipWithError("the click did not select the bottom object");
    w.s.SetHost(nullptr);
}
BENCHMARK(BM_ClickHitTest)->Unit(benchmark::kMicrosecond);

void BM_SelectAllAndAlign(benchmark::State &state) {
    Surface w;
    bool flip = false;
    for (auto _ : state) {
        w.s.ClearSelection();
        w.s.SelectAll();
        if ((flip = !flip))
            w.s.AlignLeftEdges();
        else
            w.s.AlignTopEdges();
    }
}
BENCHMARK(BM_SelectAllAndAlign)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
