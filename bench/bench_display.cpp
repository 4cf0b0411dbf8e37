// The page displays on a dense page (1,000 texts, fields, frames and lines over a
// background picture): rebuilding the cached page image of a shown display at 100% and
// 200% (targets: under 30 ms and under 80 ms), a plain repaint that only copies the
// image, and finding the object under a click (target: under 0.2 ms).
#include "BenchBitmaps.h"
#include "QtPlatform.h"
#include "kpclasses/KPObject.h"
#include "kpcontrols/TKPActiveDisplay.h"
#include "text/CodePage.h"

#include <QApplication>
#include <QWindow>
#include <benchmark/benchmark.h>

#include <cstdlib>

using namespace pressel;

namespace {

// Builds the application only when none exists, since BENCHMARK_MAIN below creates none; setenv
// with 0 keeps any value the caller already set, such as another Qt platform.
void EnsureApplication() {
    if (QApplication::instance())
        return;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QT_MAX_CACHED_GLYPH_SIZE", "512", 0);
    LoadFontRules();
    // Static because QApplication keeps references to argc and argv for its whole life, so locals
    // would dangle once this function returns.
    static int argc = 1;
    static char name[] = "bench_display";
    static char *argv[] = {name, nullptr};
    new QApplication(argc, argv); // lives until the process ends
    EnsureGuiApplication();
}

TKPEngine &DensePage() {
    // Built on first use and never freed, so every benchmark shares one page and only the first
    // one pays for building it.
    static TKPEngine *e = [] {
        EnsureApplication();
        CodePage::SetSystem("936");
        auto *en = new TKPEngine;
        en->SetWantExceptions(false);
        TKPPage *page = en->Pages(0);
        page->SetPaperSize(kpA4);
        TPicture bg;
        // Byte c of a row belongs to pixel c / 3, so a pixel's three bytes match, giving grey
        // stripes of 180, two pixels wide, every 40 along x + y; e.g. pixel 39 of row 1 gives (39
        // + 1) % 40 = 0, dark, and pixel 38 gives 39, light.
        bg.SetGraphic("TBitmap", bench::Bmp24(page->Width(), page->Height(), [](int c, int y) {
                          return ((c / 3 + y) % 40) < 2 ? 180 : 245;
                      }));
        page->SetBackground(bg);
        // Ten objects a row, 78 apart, rows 11 apart, each run of seven giving three texts, two
        // fields, a frame and a line; e.g. i = 523 lands at (244, 582) and, as 523 % 7 = 5, is a
        // frame.
        for (int i = 0; i < 1000; ++i) {
            int x = 10 + (i % 10) * 78, y = 10 + (i / 10) * 11;
            switch (i % 7) {
            case 0:
            case 1:
            case 2: {
                auto *t = page->AddText();
                // Odd numbers get a plain ASCII label, even ones a label that starts with
                // non-ASCII bytes.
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
                f->SetActive(i % 2 == 0);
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

// Shows the display and waits until its window can be painted.
void ShowExposed(QWidget &w) {
    w.show();
    // At most 1,000 rounds of up to 10 ms each; if the window never becomes exposed the loop
    // simply ends and the benchmark goes on.
    for (int i = 0; i < 1000 && !(w.windowHandle() && w.windowHandle()->isExposed()); ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// range(0) is the zoom in percent, 100 or 200 from the registrations below.
template <class Display> void Rebuild(benchmark::State &state) {
    TKPEngine &engine = DensePage();
    Display display;
    display.SetFormEngine(&engine);
    display.SetAutosize(true);
    display.SetScale(double(state.range(0)));
    ShowExposed(display);
    display.repaint(); // first paint: fonts, picture decoding
    // Each timed iteration is one RefreshDisplay plus one repaint, the rebuild of the cached page
    // image and its drawing.
    for (auto _ : state) {
        display.RefreshDisplay();
        display.repaint();
    }
    state.counters["objects"] = engine.Pages(0)->ObjectCount();
    state.counters["pixels"] = double(display.width()) * display.height();
}

void BM_DisplayRebuildView(benchmark::State &state) {
    Rebuild<TKPDisplay>(state);
}
void BM_DisplayRebuildActive(benchmark::State &state) {
    Rebuild<TKPActiveDisplay>(state);
}

// No RefreshDisplay in the loop, so each repaint finds the page image already built.
void BM_DisplayRepaintOnly(benchmark::State &state) {
    TKPDisplay display;
    display.SetFormEngine(&DensePage());
    display.SetAutosize(true);
    ShowExposed(display);
    display.repaint();
    for (auto _ : state)
        display.repaint();
}

// The display logic alone, with no widget; the point lies 2 units inside the first object's
// top-left corner.
void BM_DisplayClickFindsObject(benchmark::State &state) {
    TKPDisplayLogic display;
    display.SetFormEngine(&DensePage());
    display.SetScale(100);
    // The first object lies under everything else: every object is visited.
    TKPObject *first = DensePage().Pages(0)->Objects(0);
    TPoint at{first->Left() + 2, first->Top() + 2};
    for (auto _ : state)
        benchmark::DoNotOptimize(display.ObjectAtPoint(at));
}

} // namespace

// Each zoom runs five repetitions and only their aggregates (mean, median, spread) are reported.
BENCHMARK(BM_DisplayRebuildView)
    ->Arg(100)
    ->Arg(200)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_DisplayRebuildActive)
    ->Arg(100)
    ->Arg(200)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_DisplayRepaintOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DisplayClickFindsObject)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
