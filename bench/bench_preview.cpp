// The preview window on a 50-page form (every page 40 texts, 30 fields, 10 frames and
// lines; with the argument 1 also a scanned background picture on every page): from the
// Preview's start to the first page painted (the copy of the form included; target under
// 300 ms), and a page tab switch up to the new page painted (target under 50 ms).
#include "BenchBitmaps.h"
#include "QtPlatform.h"
#include "formats/StandardFormats.h"
#include "kpclasses/KPObject.h"
#include "kpcontrols/TKPActiveDisplay.h"
#include "preview/TdlKPPreview.h"
#include "text/CodePage.h"

#include <QApplication>
#include <QTabBar>
#include <QWindow>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

using namespace pressel;

namespace {

// The same one-time QApplication setup as the other GUI benchmarks, plus registration of the
// standard formats; setenv with 0 keeps values already in the environment, and argc and argv are
// static because QApplication keeps using them.
void EnsureApplication() {
    if (QApplication::instance())
        return;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QT_MAX_CACHED_GLYPH_SIZE", "512", 0);
    LoadFontRules();
    static int argc = 1;
    static char name[] = "bench_preview";
    static char *argv[] = {name, nullptr};
    new QApplication(argc, argv); // lives until the process ends
    EnsureGuiApplication();
    RegisterStandardFormats();
}

std::unique_ptr<TKPEngine> MakeForm(bool backgrounds) {
    EnsureApplication();
    CodePage::SetSystem("936");
    auto e = std::make_unique<TKPEngine>();
    e->SetWantExceptions(false);
    e->SetPreviewZoom("PW");
    TPicture bg;
    for (int p = 0; p < 50; ++p) {
        TKPPage *page = p == 0 ? e->Pages(0) : e->AddPage();
        page->SetPaperSize(kpA4);
        if (backgrounds) {
            // The background picture is built only for page 0, and that same TPicture is then
            // assigned to all 50 pages.
            if (p == 0)
                bg.SetGraphic("TBitmap",
                              bench::Bmp24(page->Width(), page->Height(), [](int c, int y) {
                                  return ((c / 3 + y) % 40) < 2 ? 180 : 245;
                              }));
            page->SetBackground(bg);
        }
        // Four columns 180 apart and 20 rows 50 apart. i % 8 of 0 to 3 adds a text, 4 to 6 a field
        // 20 below the row top, 7 a frame placed 4 units up and left of the cell; per page that is
        // 40 texts, 30 fields and 10 frames.
        for (int i = 0; i < 80; ++i) {
            const int x = 20 + (i % 4) * 180, y = 20 + (i / 4) * 50;
            if (i % 8 < 4) {
                TKPText *t = page->AddText();
                t->SetShowName("Text" + std::to_string(i));
                t->SetText("\xD6\xD0\xCE\xC4 " + std::to_string(p * 100 + i));
                t->SetLeft(x);
                t->SetTop(y);
            } else if (i % 8 < 7) {
                TKPField *f = page->AddField();
                // Field names carry page and index, for example F3_12, so none repeat across the
                // form.
                f->SetFieldName("F" + std::to_string(p) + "_" + std::to_string(i));
                f->SetData(std::to_string(i * 37) + ".50");
                f->SetAutosize(false);
                f->SetActive(true);
                f->SetLeft(x);
                f->SetTop(y + 20);
                f->SetWidth(150);
                f->SetHeight(20);
            } else {
                TKPFrame *f = page->AddFrame();
                f->SetLeft(x - 4);
                f->SetTop(y - 4);
                f->SetWidth(170);
                f->SetHeight(46);
            }
        }
    }
    return e;
}

// One lazily built engine per argument value, kept until the process exits; the plain and scanned
// forms never share state.
TKPEngine &Form(bool backgrounds) {
    static std::unique_ptr<TKPEngine> plain, scanned;
    std::unique_ptr<TKPEngine> &slot = backgrounds ? scanned : plain;
    if (!slot)
        slot = MakeForm(backgrounds);
    return *slot;
}

// Shows the widget and runs event processing, at most 1000 rounds, until its native window is
// exposed, so the repaint that follows draws on screen.
void ShowExposed(QWidget &w) {
    w.show();
    for (int i = 0; i < 1000 && !(w.windowHandle() && w.windowHandle()->isExposed()); ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Set up as the engine's Preview operation does, shown, the first page painted.
void BM_PreviewFirstPage(benchmark::State &state) {
    TKPEngine &source = Form(state.range(0) != 0);
    for (auto _ : state) {
        auto w = std::make_unique<TdlKPPreview>();
        w->SetCaptionText(source.PreviewCaption());
        w->SetZoomCode(source.PreviewZoom());
        w->SetOptions(source.PreviewOptions());
        w->Prepare(source);
        ShowExposed(*w);
        w->ActiveDisplay()->repaint();
        // Destroying the window and flushing the events that follow are kept out of the timing.
        state.PauseTiming();
        w.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["pages"] = source.PageCount();
}

void BM_PreviewPageSwitch(benchmark::State &state) {
    TKPEngine &source = Form(state.range(0) != 0);
    TdlKPPreview w;
    w.SetZoomCode("PW");
    w.Prepare(source);
    ShowExposed(w);
    w.ActiveDisplay()->repaint();
    int tab = 0;
    for (auto _ : state) {
        // With 50 tabs, stepping by 7 never lands on the current tab, and since 7 and 50 share no
        // factor it visits every page before repeating: 7, 14, ..., 49, 6, 13.
        tab = (tab + 7) % w.Tabs()->count();
        w.Tabs()->setCurrentIndex(tab);
        w.ActiveDisplay()->repaint();
    }
}

} // namespace

// A fixed ten iterations for the start-up case, each building a complete window.
BENCHMARK(BM_PreviewFirstPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_PreviewPageSwitch)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK_MAIN();
