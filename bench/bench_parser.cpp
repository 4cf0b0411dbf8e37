// Parse throughput: 100,000 parses of a 40-character expression per run; the median of
// the repetitions is the figure to read.
#include <benchmark/benchmark.h>

#include "kpParser/MathParser.h"

namespace {

void BM_Parse40(benchmark::State &state) {
    pressel::TMathParser p;
    p.ParseString = "(12.5+3.75)*2-SQRT(16)/4+7 MOD 3+2^3*.25"; // 40 characters
    for (auto _ : state) {
        p.Parse();
        benchmark::DoNotOptimize(p.ParseValue);
    }
    if (p.ParseFailed)
        state.SkipWithError("the expression did not evaluate");
}
BENCHMARK(BM_Parse40)->Iterations(100000)->Repetitions(9)->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
