// Load and save times of a large form (10,000 objects of every kind over 20 pages) in
// the binary and the text form.
#include "korvanstream/MemoryStream.h"
#include "kpclasses/KPEngine.h"

#include <benchmark/benchmark.h>

using namespace pressel;

namespace {

// Built once, never freed and shared by every benchmark; 500 = 7 × 71 + 3, so each page holds 72
// texts, fields and frames and 71 lines, logos, buttons and barcodes.
TKPEngine &BigForm() {
    static TKPEngine *e = [] {
        auto *en = new TKPEngine;
        en->SetWantExceptions(false);
        for (int p = 0; p < 20; ++p) {
            TKPPage *page = p == 0 ? en->Pages(0) : en->AddPage();
            for (int i = 0; i < 500; ++i) {
                int k = i % 7;
                TKPObject *o;
                switch (k) {
                case 0:
                    o = page->AddText();
                    static_cast<TKPText *>(o)->SetText("text " + std::to_string(i));
                    break;
                case 1:
                    o = page->AddField();
                    static_cast<TKPField *>(o)->SetData("value");
                    break;
                case 2:
                    o = page->AddFrame();
                    break;
                case 3:
                    o = page->AddLine();
                    break;
                case 4:
                    o = page->AddLogo();
                    break;
                case 5:
                    o = page->AddButton();
                    break;
                default:
                    o = page->AddBarCode();
                    break;
                }
                // Left equals i, since i stays under 700; top wraps at 1000, e.g. i = 200 gives
                // 1400 % 1000 = 400.
                o->SetLeft(i % 700);
                o->SetTop((i * 7) % 1000);
            }
        }
        return en;
    }();
    return *e;
}

void BinarySave(benchmark::State &st) {
    TKPEngine &e = BigForm();
    for (auto _ : st) {
        // A new stream each iteration, so every save starts from an empty buffer and sizes do not
        // accumulate.
        TMemoryStream m;
        e.Form()->SaveToStream(m);
        benchmark::DoNotOptimize(m.Size());
    }
}

void BinaryLoad(benchmark::State &st) {
    TMemoryStream m;
    // Saved once before timing; Seek(0) rewinds so each load reads the same bytes from the start.
    BigForm().Form()->SaveToStream(m);
    TKPEngine target;
    for (auto _ : st) {
        m.Seek(0);
        target.Form()->LoadFromStream(m);
    }
    // Fixed at BigForm's 20 pages × 500 objects.
    st.counters["objects"] = 10000;
}

void TextSave(benchmark::State &st) {
    TKPEngine &e = BigForm();
    for (auto _ : st) {
        std::string text = e.Form()->SaveToText();
        benchmark::DoNotOptimize(text.size());
    }
}

void TextLoad(benchmark::State &st) {
    // The text is made once outside the loop, so only LoadFromText is timed.
    std::string text = BigForm().Form()->SaveToText();
    TKPEngine target;
    for (auto _ : st)
        target.Form()->LoadFromText(text);
}

// New objects copy their template through its stream: 700 objects, 100 of each kind.
void AddObjects(benchmark::State &st) {
    for (auto _ : st) {
        // A fresh engine each iteration, so every one adds the same 700 objects to an empty page,
        // and the engine's teardown falls inside the timing.
        TKPEngine e;
        e.SetWantExceptions(false);
        TKPPage *page = e.Pages(0);
        for (int i = 0; i < 100; ++i) {
            page->AddText();
            page->AddField();
            page->AddFrame();
            page->AddLine();
            page->AddLogo();
            page->AddButton();
            page->AddBarCode();
        }
        benchmark::DoNotOptimize(page->ObjectCount());
    }
}

} // namespace

// Five repetitions each, reported as aggregates only.
BENCHMARK(BinarySave)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BinaryLoad)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(TextSave)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(TextLoad)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(AddObjects)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_MAIN();
