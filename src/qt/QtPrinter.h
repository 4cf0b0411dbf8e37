// The printer backend over Qt Print Support: QPrinter draws every job into a PDF
// document, which is then moved to the output file or handed to a CUPS print queue.
#pragma once
#include "kpclasses/Print.h"
#include "text/OutputFile.h"

#include <QMarginsF>
#include <QPageLayout>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pressel {

// The page layout of a device mode: the paper of its paper code (a free size in tenths
// of a millimetre for DMPAPER_USER, always upright since its width and length already
// describe the sheet), the orientation, and margins in points.
QPageLayout PageLayoutFor(const TPrinterDeviceMode &mode, const QMarginsF &margins = {});

// The media a print queue is asked for (a PWG media name): a standard paper upright, the
// queue turning a landscape page onto it; a free size as designed, width by length (the
// self-describing "custom_210x94.9mm_210x94.9mm" for a wide slip), exchanged only for a
// landscape page. Empty when there is no such media.
std::string MediaFor(const TPrinterDeviceMode &mode);

// The print queues of the CUPS spooler, its default queue, and why the list is empty when
// the spooler cannot be reached (an empty Problem: it was asked).
struct TPrintQueues {
    std::vector<std::string> Names;
    std::string Default;
    std::string Problem;
};
TPrintQueues PrintQueues();

class TPdfJobWriter;
struct TJobRecord;
struct TJobPage;

class TQtPrinterBackend : public TPrinterBackend {
public:
    // Prints into the PDF file at path; the file appears only when a job ends well, and
    // then completely (a symbolic link is written through, a FIFO or device directly).
    static std::unique_ptr<TQtPrinterBackend> ToPdf(const std::string &path);
    // Prints on a CUPS queue (the default queue when name is empty). Its jobs are recorded
    // (SetRecordedJobs) unless PRESSEL_PDF_JOBS is "qt".
    static std::unique_ptr<TQtPrinterBackend> ToPrinter(const std::string &name);
    ~TQtPrinterBackend() override;

    // Unprintable margins, in points, that a PDF output pretends to have (none by default).
    void SetPdfMargins(const QMarginsF &points) { margins_ = points; }
    // Claims the PDF file now (TOutputFile: a second writer is refused), so that a run
    // is refused before it starts; BeginDoc claims it otherwise. Raises EFileError.
    void Claim();
    // The printer resolution a PDF output is made for (600 dots per inch by default):
    // barcodes are drawn in its dots, so the PDF prints them exactly on such printers. A
    // queue's jobs are made for the queue's own resolution. Values below 1 are ignored.
    void SetPdfDotsPerInch(int dpi);
    // Dots per inch of the printer the jobs are made for.
    int DotsPerInch() const { return dotsPerInch_; }
    // Whether the jobs go into a PDF file rather than to a print queue.
    bool IsPdf() const { return toPdf_; }
    // Jobs handed to the spooler or files written so far.
    int JobsDone() const { return jobsDone_; }
    // A PDF output gets the calibration of this print queue, so it holds exactly what the
    // queue would receive (none by default). A queue always gets its own.
    void SetCalibrationName(const std::string &queue) { calibrationName_ = queue; }

    // Whether each job is recorded and written out with the fonts and the shaped texts the
    // run prepared once, rather than drawn through Qt's PDF writer (which writes the fonts
    // anew for every document and formats every drawing call through its own stream): a
    // queue's job when it ends, a PDF file page by page as the pages end. On unless
    // PRESSEL_PDF_JOBS is "qt".
    void SetRecordedJobs(bool on) {
        if (!job_)
            recordJobs_ = on;
    }

    // A queue's jobs: told each job the spooler accepted; asked, with the spooler's words,
    // while it refuses jobs for having too many (true waits and tries again).
    std::function<void(int job)> OnJobSubmitted;
    std::function<bool(const std::string &)> OnSpoolerFull;

    std::string PrinterName() const override;
    bool HasDeviceMode() override;
    std::string FailureReason() const override { return failure_; }
    void SetDeviceMode(const TPrinterDeviceMode &mode) override;
    bool ResetContext() override;
    void ReadGeometry(int32_t &resX, int32_t &resY, int32_t &offX, int32_t &offY) override;
    TSize PrintableSize() override;
    void SetTitle(const std::string &title) override { title_ = title; }
    void BeginDoc() override;
    void EndPage() override;
    void NewPage() override;
    void EndDoc() override;
    void Abort() override;
    bool Printing() const override;
    TCanvas &Canvas() override;
    void RefreshCanvas() override;
    std::string CalibrationName() const override;
    void SetPageTransform(const TAffine &transform) override;

private:
    struct Job;
    TQtPrinterBackend() = default;
    QPageLayout Layout(const TPrinterDeviceMode &mode);
    void Submit(const Job &job);
    void MakeCanvas(Job &job);
    void OpenWriter(Job &job, const QPageLayout &layout);
    // A streamed PDF file's recorded pages go out; false when the file went over to Qt's
    // writer instead (its first page held something only that writer draws).
    bool WritePages(Job &job);
    // A recorded page as Qt's writer draws it, as a one-page document.
    QByteArray QtPage(const TJobRecord &record, const TJobPage &page);
    void SetDots(int dpi);
    TDotGrid Grid();

    bool toPdf_ = true;
    std::string target_; // PDF path or queue name
    std::string title_;
    std::string failure_;
    std::string calibrationName_;
    TPrinterDeviceMode mode_;
    QMarginsF margins_;
    int resolution_ = 1200; // canvas units per inch, a whole multiple of dotsPerInch_
    int dotsPerInch_ = 600;
    int jobsDone_ = 0;
    bool queueKnown_ = false; // the queue was found and its resolution read
    // The last layout worked out, since a queue's margins cost a spooler query.
    std::optional<std::pair<TPrinterDeviceMode, QMarginsF>> layoutKey_;
    QPageLayout layout_;
    std::unique_ptr<Job> job_;
    std::unique_ptr<TOutputFile> claimed_;
    bool recordJobs_ = false;
    std::unique_ptr<TPdfJobWriter> jobWriter_; // for the run
};

} // namespace pressel
