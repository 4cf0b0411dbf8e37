// The batch printing window's timed run into a PDF: 1,000 invoice records (three a page,
// a Code 128 barcode per record) through the window, shown, with its timer at 0 ms,
// beside the same run driven by the core alone. Targets: the window's run under 2 s of
// processor time, and within 20% of the core's (BM_WindowOverCore's ratio under 1.2).
//   build/bench/bench_batch_window [--benchmark_repetitions=5]
#include "InvoiceBatch.h"
#include "QtPlatform.h"
#include "formats/StandardFormats.h"
#include "split/Tfrm_split.h"

#include <QAction>
#include <QApplication>
#include <QSpinBox>
#include <benchmark/benchmark.h>

using namespace pressel;

namespace {

using bench::InvoiceJob;
using bench::ProcessCpuSeconds;
using bench::TheInvoiceJob;

struct SilentPrompts : TQtDesignerPrompts {
    void Information(QWidget *, const QString &) override {}
    void Error(QWidget *, const QString &text) override {
        std::fprintf(stderr, "error: %s\n", text.toUtf8().constData());
    }
    int Exec(QDialog *) override { return QDialog::Rejected; }
};

// One run of the core alone: the form filled and printed group by group into one PDF.
size_t CoreRun() {
    return bench::RunInvoiceBatch("core.pdf");
}

// The same run through the window, shown, started by its action, its timer at 0 ms.
size_t WindowRun() {
    InvoiceJob &job = TheInvoiceJob();
    TKPEngine engine;
    job.Load(engine);
    SilentPrompts prompts;
    Tfrm_split window(&engine);
    window.SetPrompts(&prompts);
    window.Run().SetLogFolder(job.Path("logs"));
    window.Run().OpenDataFile(job.Data);
    window.Run().OpenTemplate(job.Template);
    window.SpinEdit_interval->setMinimum(0);
    window.SpinEdit_interval->setValue(0);
    window.SetPdfOutput(QString::fromStdString(job.Path("window.pdf")));
    window.ShowWindow();
    window.Action(QStringLiteral("paStart"))->trigger();
    while (window.Run().Running())
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    return window.Run().LastResult().GroupsDone;
}

void BM_CoreRunToPdf(benchmark::State &state) {
    for (auto _ : state)
        if (CoreRun() != 334)
            state.SkipWithError("not every group was printed");
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_CoreRunToPdf)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_WindowRunToPdf(benchmark::State &state) {
    for (auto _ : state)
        if (WindowRun() != 334)
            state.SkipWithError("not every group was printed");
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_WindowRunToPdf)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Both runs side by side in each iteration (their order alternating), so that the load of
// a shared machine touches both alike: the counters give each run's processor time and
// the window's over the core's (target: ratio under 1.2).
void BM_WindowOverCore(benchmark::State &state) {
    double core = 0, window = 0;
    int n = 0;
    for (auto _ : state) {
        for (int k = 0; k < 2; ++k) {
            const bool coreFirst = (n + k) % 2 == 0;
            double t0 = ProcessCpuSeconds();
            const size_t first = coreFirst ? CoreRun() : WindowRun();
            double t1 = ProcessCpuSeconds();
            const size_t second = coreFirst ? WindowRun() : CoreRun();
            double t2 = ProcessCpuSeconds();
            if (first != 334 || second != 334)
                state.SkipWithError("not every group was printed");
            core += coreFirst ? t1 - t0 : t2 - t1;
            window += coreFirst ? t2 - t1 : t1 - t0;
        }
        ++n;
    }
    state.counters["core_ms"] = core * 1000 / (2 * n);
    state.counters["window_ms"] = window * 1000 / (2 * n);
    state.counters["ratio"] = core > 0 ? window / core : 0;
}
BENCHMARK(BM_WindowOverCore)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(1);

// The fixed part of the window's run: the window made, filled and shown with the form
// painted, before and after the run, without printing anything.
void BM_WindowOpenOnly(benchmark::State &state) {
    InvoiceJob &job = TheInvoiceJob();
    for (auto _ : state) {
        TKPEngine engine;
        job.Load(engine);
        SilentPrompts prompts;
        Tfrm_split window(&engine);
        window.SetPrompts(&prompts);
        window.Run().OpenDataFile(job.Data);
        window.Run().OpenTemplate(job.Template);
        window.ShowWindow();
        for (int i = 0; i < 2; ++i) {
            window.Run().Last(); // the form shown again, as at a run's end
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        }
    }
}
BENCHMARK(BM_WindowOpenOnly)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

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
    benchmark::Shutdown();
    return 0;
}
