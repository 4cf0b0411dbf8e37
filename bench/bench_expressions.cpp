// CalculateExpressions over a form of 1,000 fields of which 300 are computed from three
// other fields each.
#include "kpclasses/KPEngine.h"

#include <benchmark/benchmark.h>

using namespace pressel;

static void CalculateExpressions(benchmark::State &st) {
    TKPEngine e;
    e.SetWantExceptions(false);
    TKPPage *page = e.Pages(0);
    // Fields f0 to f999 hold i % 97 followed by .5, e.g. f100 holds 3.5.
    for (int i = 0; i < 1000; ++i) {
        TKPField *f = page->AddField();
        f->SetFieldNameRaw("f" + std::to_string(i));
        f->SetData(std::to_string(i % 97) + ".5");
    }
    // Fields 300 to 599 get <fi>*<fi+1>+<fi+2>, e.g. field 300 computes f0*f1+f2; for i = 298 and
    // 299 the inputs reach f300 and f301.
    for (int i = 0; i < 300; ++i) {
        int k = 300 + i;
        e.Fields(k)->SetExpression("<f" + std::to_string(i) + ">*<f" + std::to_string(i + 1) +
                                   ">+<f" + std::to_string(i + 2) + ">");
    }
    // The form is built once; each iteration recalculates the same expressions.
    for (auto _ : st)
        e.CalculateExpressions();
}
BENCHMARK(CalculateExpressions)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_MAIN();
