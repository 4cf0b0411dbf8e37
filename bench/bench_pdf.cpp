// PDF export of a 100-page form with 50 objects and one picture on every page: the whole
// document built in memory (content streams, images, deflate, cross-reference table).
#include "canvas/Bitmap.h"
#include "kpPDF/KP6toPDFConverter.h"

#include <benchmark/benchmark.h>

using namespace pressel;

namespace {

// A 200 x 100 logo with soft gradients and some noise, different for every seed.
TPicture Logo(uint32_t seed) {
    TBitmap32 b(200, 100);
    // r starts from the seed and advances once per pixel, so each seed gives its own noise.
    uint32_t r = seed * 2654435761u + 1;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) {
            r = r * 1664525u + 1013904223u;
            // & binds tighter than |: the low byte is x + seed, the next y * 2, and the third (r
            // >> 28) + 128, which stays within 128 to 143. For x = 10, y = 5, seed 1 the low two
            // bytes are 11 and 10.
            uint32_t c =
                uint32_t(x + seed) & 0xFF | (uint32_t(y * 2) & 0xFF) << 8 | ((r >> 28) + 128) << 16;
            b.SetPixel(x, y, PixelFromColor(c));
        }
    TPicture p;
    p.SetGraphic("TBitmap", EncodeBmp(b, 24));
    return p;
}

// 100 pages of 10 frames, 10 lines, 15 texts, 14 fields and one picture each.
void BuildForm(TKPEngine &e, bool samePicture) {
    e.Form()->Engine()->SetWantExceptions(false);
    // The shared logo is built once and, when samePicture is set, assigned to every page;
    // otherwise each page gets Logo(p), 100 distinct images.
    TPicture shared = Logo(1);
    for (int p = 0; p < 100; ++p) {
        TKPPage *page = p == 0 ? e.Pages(0) : e.AddPage();
        for (int i = 0; i < 10; ++i) {
            TKPFrame *f = page->AddFrame();
            f->SetLeft(20 + i * 70);
            f->SetTop(40);
            f->SetWidth(60);
            f->SetHeight(30);
            // Frame types cycle 0, 1, 2, and the lines with i of 0, 4 and 8 are dash-dot.
            f->SetFrameType(TkpFrameType(i % 3));
            TKPLine *l = page->AddLine();
            l->SetX1(20);
            l->SetY1(100 + i * 20);
            l->SetX2(780);
            l->SetY2(100 + i * 20);
            l->SetPenStyle(i % 4 == 0 ? psDashDot : psSolid);
        }
        for (int i = 0; i < 15; ++i) {
            TKPText *t = page->AddText();
            t->SetLeft(30);
            t->SetTop(320 + i * 20);
            t->SetText("Label number " + std::to_string(i) + " (page " + std::to_string(p) + ")");
        }
        for (int i = 0; i < 14; ++i) {
            TKPField *f = page->AddField();
            f->SetLeft(300);
            f->SetTop(320 + i * 20);
            f->SetWidth(200);
            f->SetHeight(18);
            // p * 100 + i keeps every value distinct across the form: page 3, field 7 gives Value
            // 307.
            f->SetData("Value " + std::to_string(p * 100 + i));
        }
        TKPLogo *logo = page->AddLogo();
        logo->SetLeft(560);
        logo->SetTop(900);
        logo->SetWidth(200);
        logo->SetHeight(100);
        logo->SetPicture(samePicture ? shared : Logo(uint32_t(p)));
    }
}

void Export(benchmark::State &state, bool samePicture) {
    TKPEngine e;
    BuildForm(e, samePicture);
    size_t bytes = 0;
    for (auto _ : state) {
        // A new converter each iteration, so no state from an earlier export carries into the
        // next; the form is built once, outside the timing, and CreationDate gets the same
        // constant every time.
        TKP6toPDFConverter c;
        c.CreationDate = 45292.5;
        c.Convert(&e);
        bytes = c.SaveToString().size();
        benchmark::DoNotOptimize(bytes);
    }
    // Reports the size of the last export in units of 1024 bytes: 2,097,152 bytes show as 2048.
    state.counters["pdf_kB"] = double(bytes) / 1024;
}

} // namespace

static void BM_Pdf100PagesOwnPictures(benchmark::State &state) {
    Export(state, false);
}
BENCHMARK(BM_Pdf100PagesOwnPictures)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

static void BM_Pdf100PagesSameLogo(benchmark::State &state) {
    Export(state, true);
}
BENCHMARK(BM_Pdf100PagesSameLogo)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
