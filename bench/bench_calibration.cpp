// What a queue's calibration costs a batch: 1,000 invoice records (three a page, a Code 128
// barcode per record) into one PDF, uncalibrated, with a calibration of offset and scale (as
// calibrate --measured gives), with a skew besides, and with an offset alone; and what one job pays
// for the calibration (a read of the file, and the look at an unchanged file that spares it).
// Target: the calibrated runs within 2% of the uncalibrated one, in CPU time (a skew is drawn by
// the device and costs more). The machine's noise is best met with many interleaved repetitions,
// compared by their medians, and by the paired runs of BM_CalibrationOverhead:
//   build/bench/bench_calibration --benchmark_filter=Batch --benchmark_repetitions=9
//       --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
//   build/bench/bench_calibration --benchmark_filter=Overhead --benchmark_repetitions=5
#include "InvoiceBatch.h"
#include "QtPlatform.h"
#include "QtPrinter.h"
#include "formats/StandardFormats.h"
#include "kpclasses/Calibration.h"
#include "kpclasses/Print.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstdlib>

using namespace pressel;

namespace {

// The invoice job, with the calibrations the runs use saved in its own settings folder.
void Prepare() {
    static bool done = [] {
        bench::InvoiceJob &job = bench::TheInvoiceJob();
        setenv("PRESSEL_HOME", job.Path("home").c_str(), 1);
        TCalibration c;
        c.OffsetX = 1.5;
        c.OffsetY = -1.2;
        c.ScaleX = 0.35;
        c.ScaleY = -0.2;
        SaveCalibration("Laser", c); // what calibrate --measured gives
        c.Skew = 0.15;
        SaveCalibration("Skewed", c);
        TCalibration offset;
        offset.OffsetX = 1.5;
        offset.OffsetY = -1.2;
        SaveCalibration("Offset", offset);
        return true;
    }();
    (void)done;
}

// One run of the batch into a PDF with the calibration of the queue named (none when empty).
void RunBatch(benchmark::State &state, const std::string &calibration) {
    Prepare();
    if (bench::RunInvoiceBatch("out.pdf", calibration) != 334)
        state.SkipWithError("not every group was printed");
    if (PrintState().Calibration.IsZero() != calibration.empty())
        state.SkipWithError("the calibration was not applied as asked");
}

void RunToPdf(benchmark::State &state, const std::string &calibration) {
    for (auto _ : state)
        RunBatch(state, calibration);
    state.SetItemsProcessed(state.iterations() * 1000);
}

// The calibrated and the uncalibrated run side by side, in turns, so that a machine whose
// load drifts weighs on both alike: overhead_pct is the calibrated runs' extra CPU time.
void BM_CalibrationOverhead(benchmark::State &state) {
    double plain = 0, calibrated = 0;
    bool calibratedFirst = false;
    for (auto _ : state) {
        for (int k = 0; k < 2; ++k) {
            bool withCalibration = (k == 0) == calibratedFirst;
            double start = bench::ProcessCpuSeconds();
            RunBatch(state, withCalibration ? "Laser" : "");
            (withCalibration ? calibrated : plain) += bench::ProcessCpuSeconds() - start;
        }
        calibratedFirst = !calibratedFirst;
    }
    state.counters["overhead_pct"] = plain > 0 ? 100 * (calibrated - plain) / plain : 0;
}
BENCHMARK(BM_CalibrationOverhead)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4)
    ->MeasureProcessCPUTime();

void BM_BatchUncalibrated(benchmark::State &state) {
    RunToPdf(state, "");
}
BENCHMARK(BM_BatchUncalibrated)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_BatchCalibrated(benchmark::State &state) {
    RunToPdf(state, "Laser");
}
BENCHMARK(BM_BatchCalibrated)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// A paper feed that turns the sheet: the only correction the device has to draw.
void BM_BatchSkewed(benchmark::State &state) {
    RunToPdf(state, "Skewed");
}
BENCHMARK(BM_BatchSkewed)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The common case: a printer that only lands off by a little.
void BM_BatchOffsetOnly(benchmark::State &state) {
    RunToPdf(state, "Offset");
}
BENCHMARK(BM_BatchOffsetOnly)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The part a job adds: reading the queue's calibration file.
void BM_JobCalibrationRead(benchmark::State &state) {
    Prepare();
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadCalibration("Laser"));
}
BENCHMARK(BM_JobCalibrationRead)->Unit(benchmark::kMicrosecond);

// What a job of a run pays for it: the file's state looked at, and read again only when it
// changed.
void BM_JobCalibration(benchmark::State &state) {
    Prepare();
    auto printer = TQtPrinterBackend::ToPdf(bench::TheInvoiceJob().Path("x.pdf"));
    printer->SetCalibrationName("Laser");
    for (auto _ : state)
        benchmark::DoNotOptimize(JobCalibration(*printer));
}
BENCHMARK(BM_JobCalibration)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QT_MAX_CACHED_GLYPH_SIZE", "512", 0);
    LoadFontRules();
    QApplication app(argc, argv);
    EnsureGuiApplication();
    RegisterStandardFormats();
    CodePage::SetSystem("936");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
