// The design surface on a page of 1,000 objects at 100%: one frame of a drag (the pointer
// moves, the outline is erased and redrawn over the cached page image, the handles are
// painted), a click that hit-tests them all, and selecting all objects and aligning them.
// Targets: a drag frame under 4 ms; a click under 0.2 ms; select all + align under 5 ms
// (plus one page rebuild, measured by bench_paint).
// The undo history on the same page: the undo of a one-object drag with the page image
// painted again under 20 ms, the undo of an align of all 1,000 objects under 50 ms, and
// the memory 100 steps on a form with a 5 MB scan background add (under 30 MB).
#include "QtCanvas.h"
#include "QtPlatform.h"
#include "kpclasses/KPEngine.h"
#include "kpclasses/UndoHistory.h"
#include "kpcontrols/KPDesignerLogic.h"

#include <cstring>
#include <fstream>
#include <string>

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

// One undo (and, untimed, its redo) of the step prepared; with the page image painted
// again afterwards as the design surface does.
void UndoStep(benchmark::State &state, bool align) {
    EnsureGuiApplication();
    Surface w;
    TUndoHistory history(w.engine);
    history.GetSelection = [&] { return w.s.SelectionPlace(); };
    history.SetSelection = [&](const TSelectionPlace &p) { w.s.ShowSelectionPlace(p); };
    history.BeforeRestore = [&] { w.s.ClearSelection(); };
    if (align) {
        w.s.SelectAll();
        w.s.AlignLeftEdges();
    } else {
        // A drag of the object 500 by the mouse.
        auto *o = static_cast<TKPObject *>(w.engine.Pages(0)->Child(500));
        TPoint at{w.s.PageToScreenX(o->Left() + 5), w.s.PageToScreenY(o->Top() + 3)};
        w.s.MouseMove(at.X, at.Y);
        w.s.DoClickObject(o, false);
        w.s.Press(at.X, at.Y, false);
        w.s.MouseMove(at.X + 40, at.Y + 30);
        w.s.Release(at.X + 40, at.Y + 30);
    }
    if (history.StepCount() != 1) {
        state.SkipWithError("the operation made no step");
        return;
    }
    TKPPage *page = w.engine.Pages(0);
    TQtRasterCanvas canvas(page->Width(), page->Height());
    for (auto _ : state) {
        history.Undo();
        w.engine.Pages(0)->PaintPage(canvas, {0, 0, page->Width(), page->Height()}, kpPaintDesign);
        state.PauseTiming();
        history.Redo();
        state.ResumeTiming();
    }
}
void BM_UndoDrag(benchmark::State &state) {
    UndoStep(state, false);
}
BENCHMARK(BM_UndoDrag)->Unit(benchmark::kMillisecond);
void BM_UndoAlign(benchmark::State &state) {
    UndoStep(state, true);
}
BENCHMARK(BM_UndoAlign)->Unit(benchmark::kMillisecond);

// The resident memory of the process, in bytes.
size_t ResidentBytes() {
    std::ifstream f("/proc/self/statm");
    size_t pages = 0, resident = 0;
    f >> pages >> resident;
    return resident * 4096;
}

// 100 steps (moves of an object) on a form whose page has a 5 MB scan background: the
// history's own count of its bytes and the growth of the process. Target: under 30 MB.
void BM_HistoryMemoryWithScan(benchmark::State &state) {
    for (auto _ : state) {
        TKPEngine engine;
        TKPPage *page = engine.Pages(0);
        const int w = 1200, h = 1456, stride = (w * 3 + 3) & ~3;
        std::string bmp(54, '\0');
        bmp.append(size_t(stride) * h, '\x7f'); // grey pixels
        auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&bmp[at], &v, 4); };
        bmp[0] = 'B', bmp[1] = 'M';
        put32(2, uint32_t(bmp.size()));
        put32(10, 54);
        put32(14, 40);
        put32(18, w);
        put32(22, h);
        put32(26, 1 | (24 << 16));
        page->Background()->SetGraphic("TBitmap", bmp);
        bmp.clear();
        bmp.shrink_to_fit();
        TKPFrame *f = page->AddFrame();
        TUndoHistory history(engine);
        const size_t before = ResidentBytes(), own = history.MemoryBytes();
        for (int i = 1; i <= 100; ++i)
            static_cast<TKPFrame *>(engine.Pages(0)->Child(0))->SetLeft(i);
        state.counters["steps"] = double(history.StepCount());
        state.counters["history_MB"] = double(history.MemoryBytes() - own) / (1 << 20);
        state.counters["rss_growth_MB"] = double(ResidentBytes() - before) / (1 << 20);
        benchmark::DoNotOptimize(f);
    }
}
BENCHMARK(BM_HistoryMemoryWithScan)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
