/*
 * Makes the batch job's printer back ends over TQtPrinterBackend: PDF files or spooler queues, and
 * pacing for queue printers. WritesPdf and Pacing look through a dynamic_cast, so any other kind
 * of back end counts as not writing PDF and gets no pacing.
 */
#include "QtBatchBackends.h"

#include "QtPrinter.h"
#include "QueuePacing.h"

namespace pressel {

std::unique_ptr<TPrinterBackend>
TQtBatchBackends::PdfPrinter(const std::string &path, const std::string &calibration, bool claim) {
    auto printer = TQtPrinterBackend::ToPdf(path);
    printer->SetCalibrationName(calibration);
    if (claim)
        printer->Claim();
    return printer;
}

std::unique_ptr<TPrinterBackend> TQtBatchBackends::QueuePrinter(const std::string &queue) {
    return TQtPrinterBackend::ToPrinter(queue);
}

bool TQtBatchBackends::WritesPdf(TPrinterBackend &printer) {
    auto *qt = dynamic_cast<TQtPrinterBackend *>(&printer);
    return qt && qt->IsPdf();
}

std::unique_ptr<IBatchPacing>
TQtBatchBackends::Pacing(TPrinterBackend &printer, int maxJobs,
                         std::function<bool(const std::string &)> full) {
    auto *qt = dynamic_cast<TQtPrinterBackend *>(&printer);
    // A PDF file has no spooler queue to watch, so it gets no pacing (nullptr).
    if (!qt || qt->IsPdf())
        return nullptr;
    // The default printer is named once the spooler was asked for it.
    if (qt->PrinterName().empty())
        qt->HasDeviceMode();
    return std::make_unique<TQueuePacing>(*qt, qt->PrinterName(), maxJobs, std::move(full), Wait);
}

int TQtBatchBackends::StopWaitMilliseconds() {
    return TQueuePacing::StopWaitMilliseconds();
}

} // namespace pressel
