// Exporting a 100-page form (50 objects and one picture on every page) to RTF: every
// page recorded as a metafile, converted to the fallback metafile and written as
// hexadecimal. Reported: the median of five runs.
#include "QtPlatform.h"
#include "kpRTF/RtfWriter.h"
#include "kpclasses/KPEngine.h"
#include "text/CodePage.h"

#include "BenchBitmaps.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <unistd.h>

using namespace pressel;

namespace {

// A 24-bit BMP of a scan-like pattern (a logo or stamp on the page).
std::string Picture(int w, int h) {
    // (c * 7 + y * 3) % 256 keeps every byte within 0 to 255: c = 10, y = 4 gives 82.
    return bench::Bmp24(w, h, [](int c, int y) { return (c * 7 + y * 3) % 256; });
}

// Built once on the first call and never freed; the one picture made before the page loop is
// assigned to the logo of all 100 pages.
TKPEngine &HundredPages() {
    static TKPEngine *e = [] {
        EnsureGuiApplication();
        CodePage::SetSystem("936");
        auto *en = new TKPEngine;
        en->SetWantExceptions(false);
        TPicture pic;
        pic.SetGraphic("TBitmap", Picture(160, 80));
        for (int p = 0; p < 100; ++p) {
            TKPPage *page = p == 0 ? en->Pages(0) : en->AddPage();
            page->SetPaperSize(kpA4);
            auto *logo = page->AddLogo();
            logo->SetPicture(pic);
            logo->SetLeft(600);
            logo->SetTop(20);
            // Fifty objects per page in 5 columns 150 apart and 10 rows 60 apart. i % 4 picks
            // text, field, frame or line, giving 13 texts, 13 fields, 12 frames and 12 lines.
            for (int i = 0; i < 50; ++i) {
                int x = 20 + (i % 5) * 150, y = 120 + (i / 5) * 60;
                switch (i % 4) {
                case 0: {
                    auto *t = page->AddText();
                    t->SetText("\xD6\xD0\xCE\xC4 label " + std::to_string(i));
                    t->SetLeft(x);
                    t->SetTop(y);
                    break;
                }
                case 1: {
                    auto *f = page->AddField();
                    // p * 1000 + i makes every amount distinct across the form: page 3, object 13
                    // gives 3013.50.
                    f->SetData(std::to_string(p * 1000 + i) + ".50");
                    f->SetAutosize(false);
                    f->SetLeft(x);
                    f->SetTop(y);
                    f->SetWidth(120);
                    f->SetHeight(18);
                    f->SetAlignment(kpRight);
                    break;
                }
                case 2: {
                    auto *f = page->AddFrame();
                    f->SetLeft(x);
                    f->SetTop(y);
                    f->SetWidth(140);
                    f->SetHeight(40);
                    break;
                }
                default: {
                    auto *l = page->AddLine();
                    l->SetX1(x);
                    l->SetY1(y + 45);
                    l->SetX2(x + 140);
                    l->SetY2(y + 45);
                    break;
                }
                }
            }
        }
        return en;
    }();
    return *e;
}

void BM_ExportRtf100Pages(benchmark::State &state) {
    TKPEngine &engine = HundredPages();
    // The process id in the name keeps parallel runs from writing the same file.
    std::string file = (std::filesystem::temp_directory_path() /
                        ("pressel-bench-" + std::to_string(getpid()) + ".rtf"))
                           .string();
    for (auto _ : state)
        ExportRtf(engine, file);
    // Size of the last file in decimal megabytes (1e6 bytes), read before the file is removed.
    state.counters["MB"] = double(std::filesystem::file_size(file)) / 1e6;
    std::filesystem::remove(file);
}

} // namespace

// With Iterations(1) and Repetitions(5), each repetition is one export, and the median of the five
// is the figure reported.
BENCHMARK(BM_ExportRtf100Pages)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_MAIN();
