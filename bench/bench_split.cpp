// Cutting a fixed-width GBK data file: 100,000 records read from bytes, grouped and cut into
// items by byte positions, as a batch run does for every group.
#include "SplitFile/DataConvert.h"
#include "SplitFile/DataLines.h"
#include "SplitFile/SplitCut.h"
#include "text/CodePage.h"
#include "text/DataEncoding.h"

#include <benchmark/benchmark.h>

using namespace pressel;

namespace {

constexpr int kLines = 100000;

// Fixed-width records: 8-byte number, 12-byte GBK name, 6-byte code, 20-byte GBK address.
std::string MakeData() {
    CodePage gbk("936");
    const std::string names[] = {gbk.FromUtf8("张三    "), gbk.FromUtf8("李四光  "),
                                 gbk.FromUtf8("欧阳明月")};
    const std::string street = gbk.FromUtf8("北京市海淀区中关村  ");
    std::string data;
    char num[16];
    for (int i = 0; i < kLines; ++i) {
        std::snprintf(num, sizeof num, "%08d", i);
        data += num;
        data += names[i % 3] + "    "; // 8 bytes of name + 4 blanks = 12
        std::snprintf(num, sizeof num, "%06d", (i * 7919) % 1000000);
        data += num;
        data += street;
        data += "\r\n";
    }
    return data;
}

void BM_CutFixedWidthGbkFile(benchmark::State &state) {
    CodePage::SetSystem("936");
    const std::string bytes = MakeData();
    TSplitRule rule;
    rule.Starts = {"0", "8", "20", "26"};
    rule.Lengths = {"8", "12", "6", "20"};
    rule.MinLineLength = 46;
    size_t items = 0;
    for (auto _ : state) {
        TDataLines lines = TDataLines::FromBytes(bytes);
        for (size_t i = 0; i < lines.Count(); ++i) {
            std::string text = BuildGroupText(lines, i, 1, rule.SplitSeparator);
            auto cut = SplitGroup(rule, text);
            items += cut ? cut->size() : 0;
        }
    }
    if (items != size_t(4) * kLines * size_t(state.iterations()))
        state.SkipWithError("records were rejected");
    state.counters["lines/s"] =
        benchmark::Counter(double(kLines) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CutFixedWidthGbkFile)->Unit(benchmark::kMillisecond);

void BM_CutSeparatedGbkFile(benchmark::State &state) {
    CodePage::SetSystem("936");
    CodePage gbk("936");
    std::string data;
    for (int i = 0; i < kLines; ++i)
        data += std::to_string(i) + "||" + gbk.FromUtf8("张三||北京市海淀区||") +
                std::to_string(i * 7) + "\r\n";
    TSplitRule rule;
    rule.SplitType = "stSeparator";
    rule.SplitSeparator = "||";
    rule.MinItemNumber = 4;
    size_t items = 0;
    for (auto _ : state) {
        TDataLines lines = TDataLines::FromBytes(data);
        for (size_t i = 0; i < lines.Count(); ++i) {
            auto cut = SplitGroup(rule, BuildGroupText(lines, i, 1, rule.SplitSeparator));
            items += cut ? cut->size() : 0;
        }
    }
    benchmark::DoNotOptimize(items);
    state.counters["lines/s"] =
        benchmark::Counter(double(kLines) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CutSeparatedGbkFile)->Unit(benchmark::kMillisecond);

// The same records in UTF-8: found from their bytes and converted into GBK record by
// record before they are cut, as a batch run over UTF-8 data does. Compared with the GBK
// run above, the difference is what reading data in another encoding costs.
void BM_CutSeparatedUtf8File(benchmark::State &state) {
    CodePage::SetSystem("936");
    std::string data;
    for (int i = 0; i < kLines; ++i)
        data += std::to_string(i) + "||张三||北京市海淀区||" + std::to_string(i * 7) + "\r\n";
    TSplitRule rule;
    rule.SplitType = "stSeparator";
    rule.SplitSeparator = "||";
    rule.MinItemNumber = 4;
    size_t items = 0;
    for (auto _ : state) {
        TDataLines lines = TDataLines::FromBytes(data);
        TDataConverter converter(ResolveDataEncoding({}, DataSample(lines)));
        std::string failure;
        for (size_t i = 0; i < lines.Count(); ++i) {
            auto text =
                BuildConvertedGroupText(lines, i, 1, rule.SplitSeparator, &converter, failure);
            auto cut = text ? SplitGroup(rule, *text) : std::nullopt;
            items += cut ? cut->size() : 0;
        }
    }
    if (items != size_t(4) * kLines * size_t(state.iterations()))
        state.SkipWithError("records were rejected");
    state.counters["lines/s"] =
        benchmark::Counter(double(kLines) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CutSeparatedUtf8File)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
