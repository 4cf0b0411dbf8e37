// Printing a 1,000-page form (each page 8 texts, 4 fields, a barcode and 6 lines) into a
// PDF file through the print pipeline. Targets: at least 300 pages per second, and a peak
// memory that does not grow with the page count (compare the 100- and 1,000-page runs).
#include "QtPlatform.h"
#include "QtPrinter.h"
#include "kpclasses/KPEngine.h"
#include "text/CodePage.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

using namespace pressel;

namespace {

// Each object is attached with AddChild before its properties are set. Odd texts convert their
// text and font name from UTF-8 into the system code page, which Form1000 sets before calling
// this.
void FillPage(TKPPage *page, int n) {
    const CodePage &cp = CodePage::System();
    for (int i = 0; i < 8; ++i) {
        auto *t = new TKPText;
        page->AddChild(t);
        t->SetText(i % 2 ? cp.FromUtf8("收件人地址") : "Consignee " + std::to_string(i));
        t->SetLeft(40 + (i % 2) * 300);
        t->SetTop(40 + (i / 2) * 60);
        t->SetFontName(i % 2 ? cp.FromUtf8("宋体") : "Arial");
        t->SetFontHeight(-16);
    }
    for (int i = 0; i < 4; ++i) {
        auto *f = new TKPField;
        page->AddChild(f);
        // Names and data include n: page 2, field 3 is f2_3 with INV-100011, and the barcode of
        // page 5 reads 1000005.
        f->SetFieldName("f" + std::to_string(n) + "_" + std::to_string(i));
        f->SetLeft(40 + i * 170);
        f->SetTop(300);
        f->SetWidth(160);
        f->SetData("INV-" + std::to_string(100000 + n * 4 + i));
    }
    auto *b = new TKPBarCode;
    page->AddChild(b);
    b->SetLeft(40);
    b->SetTop(360);
    b->SetText(std::to_string(1000000 + n));
    for (int i = 0; i < 6; ++i) {
        auto *l = new TKPLine;
        page->AddChild(l);
        l->SetX1(20);
        l->SetY1(30 + i * 100);
        l->SetX2(760);
        l->SetY2(30 + i * 100);
    }
}

// Built once on the first call and shared by both arguments; the engine is never freed.
TKPEngine &Form1000() {
    static TKPEngine *e = [] {
        EnsureGuiApplication();
        CodePage::SetSystem("936");
        auto *en = new TKPEngine;
        en->NewForm();
        for (int n = 0; n < 1000; ++n) {
            TKPPage *page = n == 0 ? en->Pages(0) : en->AddPage();
            page->SetPaperSize(kpA4);
            FillPage(page, n);
        }
        return en;
    }();
    return *e;
}

// ru_maxrss is the process's peak in kilobytes on Linux, so dividing by 1024 gives megabytes.
double PeakRssMb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;
}

void BM_PrintToPdf(benchmark::State &state) {
    TKPEngine &engine = Form1000();
    int pages = int(state.range(0));
    std::string out = (std::filesystem::temp_directory_path() / "pressel-bench-print.pdf").string();
    // Form1000 has already run, so the form itself is counted in before. ru_maxrss is a
    // process-wide high-water mark, so rss_growth_mb only shows printing pushing past any earlier
    // peak, including one left by the 100-page run.
    double before = PeakRssMb();
    for (auto _ : state) {
        auto printer = TQtPrinterBackend::ToPdf(out);
        PrintRange(engine, *printer, 1, pages);
    }
    // kIsRate divides total pages by the measured time, and UseRealTime makes that wall time: 3
    // iterations of 100 pages in 1 s give 300.
    state.counters["pages_per_s"] =
        benchmark::Counter(double(pages) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["peak_rss_mb"] = PeakRssMb();
    state.counters["rss_growth_mb"] = PeakRssMb() - before;
    std::error_code ec;
    state.counters["pdf_kb"] = std::filesystem::file_size(out, ec) / 1024.0;
    std::filesystem::remove(out, ec);
}
BENCHMARK(BM_PrintToPdf)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
