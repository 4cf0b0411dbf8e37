// The benchmarks' batch job: 1,000 invoice records (three a page, a Code 128 barcode per
// record) from the invoice example, and one run of them through the core into a PDF.
#pragma once
#include "QtBatchBackends.h"
#include "SplitFile/BatchRun.h"
#include "SplitFile/LoopTimer.h"
#include "batchjob/BatchJob.h"
#include "kpclasses/FormFiles.h"
#include "kpclasses/KPEngine.h"
#include "text/CodePage.h"

#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace pressel::bench {

struct InvoiceJob {
    QTemporaryDir Dir;
    std::string Data, Form, Template;

    std::string Path(const char *name) const {
        return Dir.filePath(QString::fromUtf8(name)).toStdString();
    }
    // The form opened into engine; aborts when it cannot be.
    void Load(TKPEngine &engine) const {
        if (OpenFormFile(engine, Form, {}) != 0)
            std::abort();
    }
};

// Made once, in a temporary folder, with the records numbered NO0000 to NO0999.
inline InvoiceJob &TheInvoiceJob() {
    static InvoiceJob *job = [] {
        const std::string root = PRESSEL_SOURCE_DIR;
        auto *j = new InvoiceJob;
        j->Form = root + "/examples/invoice/invoice.kpt";
        j->Template = root + "/examples/invoice/invoice.sft";
        j->Data = j->Path("data.txt");
        std::ifstream in(root + "/examples/invoice/invoice.txt", std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        std::vector<std::string> lines = SplitTextLines(ss.str());
        std::ofstream out(j->Data, std::ios::binary);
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

// One run of the core alone (a batch job): the form filled and printed group by group into
// one PDF, with the calibration of the queue named (none when empty). Returns the groups
// printed (334).
inline size_t RunInvoiceBatch(const std::string &pdfName, const std::string &calibration = {}) {
    InvoiceJob &job = TheInvoiceJob();
    TKPEngine engine;
    job.Load(engine);
    TQtBatchBackends backends;
    TLoopTimer timer;
    TBatchJob batch(engine, backends, timer);
    batch.SetDestination(TBatchDestination::ToPdf(job.Path(pdfName.c_str()), calibration));
    TBatchRun &run = batch.Run();
    run.SetLogFolder(job.Path("logs"));
    run.OpenDataFile(job.Data);
    run.OpenTemplate(job.Template);
    run.SetInterval(0);
    batch.Start(false);
    timer.Drive(run);
    return run.LastResult().GroupsDone;
}

inline double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

} // namespace pressel::bench
