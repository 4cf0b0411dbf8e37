// Painting a dense page (1,000 texts, fields, frames and lines over a background picture)
// into a QImage at 100% and at 600 dpi. Targets: under 10 ms and under 150 ms (median).
#include "QtCanvas.h"
#include "QtPlatform.h"
#include "kpclasses/KPEngine.h"
#include "text/CodePage.h"

#include "BenchBitmaps.h"

#include <benchmark/benchmark.h>

#include <cstring>

using namespace pressel;

namespace {

// A 24-bit BMP of a pale scan-like pattern.
std::string Background(int w, int h) {
    // Gives 180 where (c / 3 + y) % 40 is 0 or 1 and 245 elsewhere, so thin darker diagonal
    // stripes: c = 0, y = 1 gives 180, while c = 3, y = 1 gives 245.
    return bench::Bmp24(w, h, [](int c, int y) { return ((c / 3 + y) % 40) < 2 ? 180 : 245; });
}

// Built on the first call and kept for the whole process; the engine is never freed. SetSystem
// runs before any text is set.
TKPEngine &DensePage() {
    static TKPEngine *e = [] {
        EnsureGuiApplication();
        CodePage::SetSystem("936");
        auto *en = new TKPEngine;
        en->SetWantExceptions(false);
        TKPPage *page = en->Pages(0);
        page->SetPaperSize(kpA4);
        TPicture bg;
        bg.SetGraphic("TBitmap", Background(page->Width(), page->Height()));
        page->SetBackground(bg);
        // Ten objects per row 78 apart, rows 11 apart. i % 7 picks the kind: 0 to 2 texts, 3 and 4
        // fields, 5 frames, 6 lines, which over 1000 objects gives 429 texts, 286 fields, 143
        // frames and 142 lines.
        for (int i = 0; i < 1000; ++i) {
            int x = 10 + (i % 10) * 78, y = 10 + (i / 10) * 11;
            switch (i % 7) {
            case 0:
            case 1:
            case 2: {
                auto *t = page->AddText();
                t->SetText(i % 2 ? "Text " + std::to_string(i)
                                 : "\xD6\xD0\xCE\xC4 " + std::to_string(i));
                t->SetLeft(x);
                t->SetTop(y);
                break;
            }
            case 3:
            case 4: {
                auto *f = page->AddField();
                f->SetData(std::to_string(i * 37) + ".50");
                f->SetAutosize(false);
                f->SetLeft(x);
                f->SetTop(y);
                f->SetWidth(70);
                f->SetHeight(11);
                f->SetAlignment(kpRight);
                break;
            }
            case 5: {
                auto *f = page->AddFrame();
                f->SetLeft(x);
                f->SetTop(y);
                f->SetWidth(74);
                f->SetHeight(10);
                break;
            }
            default: {
                auto *l = page->AddLine();
                l->SetX1(x);
                l->SetY1(y + 10);
                l->SetX2(x + 74);
                l->SetY2(y + 10);
                break;
            }
            }
        }
        return en;
    }();
    return *e;
}

void Paint(benchmark::State &state, double scale) {
    TKPPage *page = DensePage().Pages(0);
    // 600 / 96 is 6.25, so a page 794 units wide would give a 4962-pixel canvas, int() dropping
    // the fraction.
    int w = int(page->Width() * scale), h = int(page->Height() * scale);
    TQtRasterCanvas canvas(w, h);
    // The untimed first paint pays for font loading and background decoding, so the loop measures
    // repeat paints into the same canvas.
    page->PaintPage(canvas, {0, 0, w, h}, kpPaintView); // first paint: fonts, decoding
    for (auto _ : state)
        page->PaintPage(canvas, {0, 0, w, h}, kpPaintView);
    state.counters["objects"] = page->ObjectCount();
}

void BM_PaintPage100(benchmark::State &state) {
    Paint(state, 1.0);
}
void BM_PaintPage600dpi(benchmark::State &state) {
    Paint(state, 600.0 / 96);
}

} // namespace

// Five repetitions with only aggregates reported give the median that the targets are stated
// against.
BENCHMARK(BM_PaintPage100)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_PaintPage600dpi)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_MAIN();
