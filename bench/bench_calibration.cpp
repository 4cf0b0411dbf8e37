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
#include "QtPlatform.h"
#include "QtPrinter.h"
#include "SplitFile/BatchOutput.h"
#include "SplitFile/BatchRun.h"
#include "SplitFile/FormBatchTarget.h"
#include "SplitFile/LoopTimer.h"
#include "formats/StandardFormats.h"
#include "kpclasses/FormFiles.h"
#include "kpclasses/KPEngine.h"
#include "text/CodePage.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace pressel;

namespace {

const std::string kRoot = PRESSEL_SOURCE_DIR;

struct Job {
    QTemporaryDir dir;
    std::string data, form, templ;
};

Job &TheJob() {
    static Job *job = [] {
        auto *j = new Job;
        setenv("PRESSEL_HOME", j->dir.filePath(QStringLiteral("home")).toUtf8().constData(), 1);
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
        j->form = kRoot + "/examples/invoice/invoice.kpt";
        j->templ = kRoot + "/examples/invoice/invoice.sft";
        j->data = j->dir.filePath(QStringLiteral("data.txt")).toStdString();
        std::ifstream in(kRoot + "/examples/invoice/invoice.txt", std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        std::vector<std::string> lines = SplitTextLines(ss.str());
        std::ofstream out(j->data, std::ios::binary);
        for (int i = 0; i < 1000; ++i) {
            std::string line = lines[size_t(i) % lines.size()];
            char no[16];
            std::snprintf(no, sizeof no, "NO%04d", i);
            line.replace(0, 6, no);
            out << line << "\r\n";
        }
        return j;
    }();
    return *job;
}

// One run of the batch into a PDF with the calibration of the queue named (none when empty).
void RunBatch(benchmark::State &state, const std::string &calibration) {
    Job &job = TheJob();
    TKPEngine engine;
    if (OpenFormFile(engine, job.form, {}) != 0)
        std::abort();
    const std::string pdf = job.dir.filePath(QStringLiteral("out.pdf")).toStdString();
    auto printer = TQtPrinterBackend::ToPdf(pdf);
    printer->SetCalibrationName(calibration);
    TContinuingBackend continuing(*printer);
    TFormBatchTarget target(engine,
                            [&] { PrintRange(engine, continuing, 1, engine.PreviewPageCount()); });
    target.SetFinishOutput([&] { continuing.Finish(); });
    TLoopTimer timer;
    TBatchRun run(target, timer);
    run.SetLogFolder(job.dir.filePath(QStringLiteral("logs")).toStdString());
    std::filesystem::create_directories(run.LogFolder());
    run.OpenDataFile(job.data);
    run.OpenTemplate(job.templ);
    run.SetInterval(0);
    run.Start(false);
    timer.Drive(run);
    if (run.LastResult().GroupsDone != 334)
        state.SkipWithError("not every group was printed");
    if (PrintState().Calibration.IsZero() != calibration.empty())
        state.SkipWithError("the calibration was not applied as asked");
}

void RunToPdf(benchmark::State &state, const std::string &calibration) {
    for (auto _ : state)
        RunBatch(state, calibration);
    state.SetItemsProcessed(state.iterations() * 1000);
}

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The calibrated and the uncalibrated run side by side, in turns, so that a machine whose
// load drifts weighs on both alike: overhead_pct is the calibrated runs' extra CPU time.
void BM_CalibrationOverhead(benchmark::State &state) {
    double plain = 0, calibrated = 0;
    bool calibratedFirst = false;
    for (auto _ : state) {
        for (int k = 0; k < 2; ++k) {
            bool withCalibration = (k == 0) == calibratedFirst;
            double start = CpuSeconds();
            RunBatch(state, withCalibration ? "Laser" : "");
            (withCalibration ? calibrated : plain) += CpuSeconds() - start;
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
    TheJob();
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadCalibration("Laser"));
}
BENCHMARK(BM_JobCalibrationRead)->Unit(benchmark::kMicrosecond);

// What a job of a run pays for it: the file's state looked at, and read again only when it
// changed.
void BM_JobCalibration(benchmark::State &state) {
    Job &job = TheJob();
    auto printer =
        TQtPrinterBackend::ToPdf(job.dir.filePath(QStringLiteral("x.pdf")).toStdString());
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
