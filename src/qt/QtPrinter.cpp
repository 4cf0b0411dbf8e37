#include "QtPrinter.h"

#include "CupsQueue.h"
#include "JobRecord.h"
#include "PdfJobWriter.h"
#include "QtCanvas.h"
#include "QtOutput.h"
#include "kpclasses/Papers.h"
#include "text/CodePage.h"

#include <QBuffer>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTransform>

#include <cups/cups.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace pressel {

struct TQtPrinterBackend::Job {
    std::unique_ptr<TOutputFile> Out; // the PDF file, or the spool file of a queue
    std::unique_ptr<TOutputDevice> Device;
    std::unique_ptr<QPdfWriter> Writer;
    QPainter Painter;
    std::unique_ptr<TQtCanvas> Canvas;
    std::shared_ptr<TQtKeptImages> Images = std::make_shared<TQtKeptImages>();
    std::string SpoolPath;   // the spool file once it is complete
    TPrinterDeviceMode Mode; // the settings in force
    std::string Title;       // in UTF-8
    bool PageOpen = false;
    // A recorded job: what is drawn, written out when the job ends.
    std::unique_ptr<TJobRecord> Record;
    std::unique_ptr<TRecordingCanvas> Recorder;
    // A PDF file written by the job writer a page at a time as the pages end.
    bool Streaming = false;
    size_t OpsOfLastPage = 0;

    ~Job() {
        Recorder.reset();
        Canvas.reset();
        if (Painter.isActive())
            Painter.end();
        Writer.reset();
        Device.reset();
        Out.reset(); // a file not committed is thrown away
        if (!SpoolPath.empty())
            std::remove(SpoolPath.c_str());
    }
};

namespace {

std::string SystemError() {
    return std::strerror(errno);
}

// A name for a spool file that nobody else uses: the empty file made here is replaced by
// the complete spool file.
std::string MakeSpoolName() {
    const char *tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/pressel-print.XXXXXX";
    int fd = mkstemp(pattern.data());
    if (fd < 0)
        throw std::runtime_error("Cannot create a spool file: " + SystemError());
    close(fd);
    return pattern;
}

void WriteSpoolFile(const std::string &path, const std::string &bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error("Cannot write the print job: " + SystemError());
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            std::string why = n < 0 ? SystemError() : std::string("nothing written");
            ::close(fd);
            throw std::runtime_error("Cannot write the print job: " + why);
        }
        done += size_t(n);
    }
    if (::close(fd) != 0)
        throw std::runtime_error("Cannot write the print job: " + SystemError());
}

bool SameSize(const QSizeF &a, const QSizeF &b) { // millimetres
    return std::abs(a.width() - b.width()) <= 1.0 && std::abs(a.height() - b.height()) <= 1.0;
}

// The sheet of a paper code: Qt's paper of that code when it has the paper table's size
// (some codes name other sheets in Qt), else Qt's standard paper of that size, else
// exactly the table's size.
QPageSize SheetFor(int code) {
    const TStdPapers &table = PaperTable();
    for (int p = 0; p < TStdPapers::kCount; ++p) {
        double h = 0, w = 0;
        if (table.WindowsPaperCode(p) != code || !table.GetDimensions(p, h, w))
            continue;
        QSizeF mm(w * 25.4, h * 25.4);
        QPageSize::PageSizeId id = QPageSize::id(code);
        if (id != QPageSize::Custom && SameSize(QPageSize::size(id, QPageSize::Millimeter), mm))
            return QPageSize(id);
        QString name = QString::fromStdString(table.Name(p));
        QPageSize near(mm, QPageSize::Millimeter, name, QPageSize::FuzzyMatch);
        if (SameSize(near.size(QPageSize::Millimeter), mm))
            return near;
        return QPageSize(mm, QPageSize::Millimeter, name, QPageSize::ExactMatch);
    }
    return QPageSize(QPageSize::Letter);
}

} // namespace

QPageLayout PageLayoutFor(const TPrinterDeviceMode &mode, const QMarginsF &margins) {
    QPageSize size;
    bool custom = mode.PaperSize == DMPAPER_USER && mode.PaperWidth > 0 && mode.PaperLength > 0;
    if (custom) {
        size = QPageSize(QSizeF(mode.PaperWidth / 10.0, mode.PaperLength / 10.0),
                         QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    } else {
        size = SheetFor(mode.PaperSize);
    }
    auto orientation = !custom && mode.Orientation == DMORIENT_LANDSCAPE ? QPageLayout::Landscape
                                                                         : QPageLayout::Portrait;
    QPageLayout layout(size, orientation, QMarginsF(), QPageLayout::Point);
    // Margins larger than the sheet are cut to what it can hold.
    layout.setMode(QPageLayout::StandardMode);
    layout.setMinimumMargins(QMarginsF());
    QMarginsF m = margins;
    QSizeF full = layout.fullRectPoints().size();
    if (m.left() + m.right() >= full.width() || m.top() + m.bottom() >= full.height())
        m = QMarginsF();
    layout.setMargins(m);
    return layout;
}

std::string MediaFor(const TPrinterDeviceMode &mode) {
    int w = 0, h = 0; // hundredths of a millimetre
    if (mode.PaperSize == DMPAPER_USER && mode.PaperWidth > 0 && mode.PaperLength > 0) {
        // A free size goes as designed, wide or tall: a slip printer fed with paper of the
        // page's width prints it unturned. A landscape page asks for the sheet turned.
        w = mode.PaperWidth * 10;
        h = mode.PaperLength * 10;
        if (mode.Orientation == DMORIENT_LANDSCAPE)
            std::swap(w, h);
    } else {
        // A standard paper is named upright; a landscape page is turned onto it by the queue.
        QSizeF mm = PageLayoutFor(mode).pageSize().size(QPageSize::Millimeter);
        w = int(std::lround(std::min(mm.width(), mm.height()) * 100));
        h = int(std::lround(std::max(mm.width(), mm.height()) * 100));
    }
    pwg_media_t *media = pwgMediaForSize(w, h);
    return media && media->pwg ? std::string(media->pwg) : std::string();
}

namespace {
// PRESSEL_PDF_JOBS=qt has Qt's writer make every job and file (the bench compares the two).
bool RecordedByDefault() {
    const char *writer = std::getenv("PRESSEL_PDF_JOBS");
    return !(writer && std::strcmp(writer, "qt") == 0);
}
} // namespace

std::unique_ptr<TQtPrinterBackend> TQtPrinterBackend::ToPdf(const std::string &path) {
    std::unique_ptr<TQtPrinterBackend> b(new TQtPrinterBackend);
    b->toPdf_ = true;
    b->recordJobs_ = RecordedByDefault();
    b->target_ = path;
    return b;
}

std::unique_ptr<TQtPrinterBackend> TQtPrinterBackend::ToPrinter(const std::string &name) {
    std::unique_ptr<TQtPrinterBackend> b(new TQtPrinterBackend);
    b->toPdf_ = false;
    b->recordJobs_ = RecordedByDefault();
    b->target_ = name;
    return b;
}

TQtPrinterBackend::~TQtPrinterBackend() = default;

void TQtPrinterBackend::SetDots(int dpi) {
    if (dpi < 1 || dpi > 9600)
        return;
    dotsPerInch_ = dpi;
    // At least 1200 canvas units an inch, for the placement of everything else.
    resolution_ = dpi * ((1200 + dpi - 1) / dpi);
}

void TQtPrinterBackend::SetPdfDotsPerInch(int dpi) {
    if (toPdf_ && !job_)
        SetDots(dpi);
}

TDotGrid TQtPrinterBackend::Grid() {
    TDotGrid g;
    g.DotsPerInch = dotsPerInch_;
    g.UnitsPerDot = resolution_ / dotsPerInch_;
    // The dots count from the sheet's corner, which lies before the canvas origin by the
    // unprintable margins.
    QRect paint = Layout(job_ ? job_->Mode : mode_).paintRectPixels(resolution_);
    g.Origin = {-paint.left(), -paint.top()};
    return g;
}

TPrintQueues PrintQueues() {
    TPrintQueues queues;
    cups_dest_t *dests = nullptr;
    const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    for (int i = 0; i < n; ++i) {
        if (dests[i].instance) // an lpoptions instance is no queue of its own
            continue;
        queues.Names.emplace_back(dests[i].name);
        if (dests[i].is_default)
            queues.Default = dests[i].name;
    }
    cupsFreeDests(n, dests);
    const ipp_status_t status = cupsLastError();
    if (n == 0 && status != IPP_STATUS_OK && status != IPP_STATUS_ERROR_NOT_FOUND)
        queues.Problem = cupsLastErrorString();
    return queues;
}

std::string TQtPrinterBackend::PrinterName() const {
    return toPdf_ ? "PDF" : target_;
}

bool TQtPrinterBackend::HasDeviceMode() {
    failure_.clear();
    // A queue is asked once per run (the backend lives for the run), not once per job.
    if (toPdf_ || queueKnown_)
        return true;
    cups_dest_t *dest =
        cupsGetNamedDest(CUPS_HTTP_DEFAULT, target_.empty() ? nullptr : target_.c_str(), nullptr);
    if (dest) {
        if (target_.empty())
            target_ = dest->name;
        // The queue's resolution, so that barcodes land on its dots; 600 when it says none.
        int dpi = 600;
        if (cups_dinfo_t *info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest)) {
            ipp_attribute_t *a =
                cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest, info, "printer-resolution");
            ipp_res_t units = IPP_RES_PER_INCH;
            int y = 0;
            int x = a ? ippGetResolution(a, 0, &y, &units) : 0;
            if (x > 0 && units == IPP_RES_PER_CM)
                x = int(std::lround(x * 2.54));
            if (x > 0)
                dpi = x;
            cupsFreeDestInfo(info);
        }
        if (!job_)
            SetDots(dpi);
        cupsFreeDests(1, dest);
        queueKnown_ = true;
        return true;
    }
    ipp_status_t status = cupsLastError();
    if (status == IPP_STATUS_OK || status == IPP_STATUS_ERROR_NOT_FOUND)
        failure_ = target_.empty() ? "there is no default printer"
                                   : "there is no printer named \"" + target_ + "\"";
    else
        failure_ = std::string("the print spooler cannot be reached: ") + cupsLastErrorString();
    return false;
}

void TQtPrinterBackend::SetDeviceMode(const TPrinterDeviceMode &mode) {
    mode_ = mode;
}

QPageLayout TQtPrinterBackend::Layout(const TPrinterDeviceMode &mode) {
    if (layoutKey_ && layoutKey_->first == mode && layoutKey_->second == margins_)
        return layout_;
    QMarginsF margins = margins_;
    if (!toPdf_) {
        // The queue's own unprintable margins for this sheet.
        QPrinter probe(QPrinterInfo::printerInfo(QString::fromLocal8Bit(target_.c_str())),
                       QPrinter::HighResolution);
        QPageLayout wanted = PageLayoutFor(mode);
        probe.setPageSize(wanted.pageSize());
        probe.setPageOrientation(wanted.orientation());
        margins = probe.pageLayout().minimumMargins();
        margins = QMarginsF(std::max(0.0, margins.left()), std::max(0.0, margins.top()),
                            std::max(0.0, margins.right()), std::max(0.0, margins.bottom()));
        QPageLayout::Unit u = probe.pageLayout().units();
        if (u != QPageLayout::Point) {
            QPageLayout conv(wanted.pageSize(), wanted.orientation(), margins, u);
            conv.setMinimumMargins(QMarginsF());
            conv.setMargins(margins);
            margins = conv.margins(QPageLayout::Point);
        }
    }
    layout_ = PageLayoutFor(mode, margins);
    layoutKey_.emplace(mode, margins_);
    return layout_;
}

bool TQtPrinterBackend::ResetContext() {
    if (!job_)
        return true; // the next document starts with these settings
    // A spooler job has one paper, sides and colour setting for all its pages (the
    // queue's filters put every page on the job's paper): other settings need a new job.
    if (!toPdf_ && !(mode_ == job_->Mode))
        return false;
    if (!job_->Record && !job_->Writer->setPageLayout(Layout(mode_)))
        return false;
    job_->Mode = mode_;
    return true;
}

void TQtPrinterBackend::ReadGeometry(int32_t &resX, int32_t &resY, int32_t &offX, int32_t &offY) {
    QRect paint = Layout(mode_).paintRectPixels(resolution_);
    resX = resY = resolution_;
    offX = paint.left();
    offY = paint.top();
}

TSize TQtPrinterBackend::PrintableSize() {
    QRect paint = Layout(mode_).paintRectPixels(resolution_);
    return {paint.width(), paint.height()};
}

void TQtPrinterBackend::Claim() {
    if (toPdf_ && !claimed_)
        claimed_ = std::make_unique<TOutputFile>(target_);
}

namespace {

// The PDF writer compresses every page through two buffers of 16 MB, mostly unused. The C
// library hands such blocks out from the heap once one has been given back, where they
// leave the heap larger for good; from the system, as asked here, each goes back as soon as
// the page is written and memory stays flat through a long run.
void ReleaseLargeBlocks() {
#if defined(__GLIBC__)
    static const bool done = mallopt(M_MMAP_THRESHOLD, 1 << 20) != 0;
    (void)done;
#endif
}

} // namespace

void TQtPrinterBackend::BeginDoc() {
    if (job_)
        throw std::runtime_error("Printing in progress");
    ReleaseLargeBlocks();
    auto job = std::make_unique<Job>();
    if (toPdf_) {
        Claim();
        job->Out = std::move(claimed_);
    } else {
        job->SpoolPath = MakeSpoolName(); // removed with the job
        // A recorded job's spool file is written at once when it ends.
        if (!recordJobs_)
            job->Out = std::make_unique<TOutputFile>(job->SpoolPath);
    }
    job->Mode = mode_;
    job->Title = CodePage::System().ToUtf8(title_);
    if (recordJobs_ && (!jobWriter_ || jobWriter_->Resolution() != resolution_))
        jobWriter_ = std::make_unique<TPdfJobWriter>(resolution_);
    if (recordJobs_) {
        job->Record = std::make_unique<TJobRecord>();
        job->Record->Pages.push_back({Layout(mode_), {}});
        if (toPdf_) {
            // A file keeps the usual compression; it may be read many times.
            jobWriter_->Begin(job->Title, -1,
                              [out = job->Out.get()](const std::string &b) { out->Write(b); });
            job->Streaming = true;
        }
    } else {
        OpenWriter(*job, Layout(mode_));
    }
    job->PageOpen = true;
    MakeCanvas(*job);
    job_ = std::move(job);
}

void TQtPrinterBackend::OpenWriter(Job &job, const QPageLayout &layout) {
    if (!job.Out)
        job.Out = std::make_unique<TOutputFile>(job.SpoolPath);
    job.Device = std::make_unique<TOutputDevice>(*job.Out);
    job.Writer = std::make_unique<QPdfWriter>(job.Device.get());
    QPdfWriter &p = *job.Writer;
    p.setResolution(resolution_);
    p.setTitle(QString::fromStdString(job.Title));
    p.setCreator(QStringLiteral("Pressel"));
    p.setPageLayout(layout);
    if (!job.Painter.begin(&p))
        throw std::runtime_error(toPdf_ ? "Cannot create file " + target_
                                        : std::string("Cannot create a spool file"));
}

void TQtPrinterBackend::EndPage() {
    if (job_)
        job_->PageOpen = false;
}

void TQtPrinterBackend::NewPage() {
    if (!job_)
        throw std::runtime_error("The print job was aborted");
    if (job_->Streaming && !WritePages(*job_)) {
        // The job went over to Qt's writer, whose page has the layout of the last page.
        if (!job_->Writer->setPageLayout(Layout(job_->Mode)))
            throw std::runtime_error("Cannot start a new page");
    }
    if (job_->Record) {
        job_->Record->Pages.push_back({Layout(job_->Mode), {}});
        job_->Record->Pages.back().Ops.reserve(job_->OpsOfLastPage); // pages alike
    } else if (!job_->Writer->newPage())
        throw std::runtime_error("Cannot start a new page");
    job_->PageOpen = true;
}

namespace {

std::unique_ptr<TQtCanvas> PrinterCanvas(QPainter &painter, int resolution,
                                         std::shared_ptr<TQtTextCache> texts,
                                         std::shared_ptr<TQtKeptImages> images) {
    auto canvas = std::make_unique<TQtCanvas>(&painter);
    canvas->SetTextCache(std::move(texts));
    canvas->SetPixelsPerInch(resolution);
    canvas->SetKeepTextWidths(true);
    canvas->SetKeptImages(std::move(images));
    return canvas;
}

} // namespace

QByteArray TQtPrinterBackend::QtPage(const TJobRecord &record, const TJobPage &page) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(resolution_);
        writer.setCreator(QStringLiteral("Pressel"));
        writer.setPageLayout(page.Layout);
        QPainter painter;
        if (!painter.begin(&writer))
            throw std::runtime_error("Cannot create file " + target_);
        auto images = std::make_shared<TQtKeptImages>();
        std::unique_ptr<TQtCanvas> own = PrinterCanvas(painter, resolution_, nullptr, images);
        TQtCanvas *canvas = own.get();
        PlayBack(record, page, canvas, painter, [&] {
            own = PrinterCanvas(painter, resolution_, own->TextCache(), images);
            canvas = own.get();
        });
        own.reset();
        if (!painter.end())
            throw std::runtime_error("Cannot create file " + target_);
    }
    return bytes;
}

bool TQtPrinterBackend::WritePages(Job &job) {
    TJobRecord &record = *job.Record;
    for (size_t i = 0; i < record.Pages.size(); ++i) {
        const TJobPage &page = record.Pages[i];
        if (jobWriter_->AddPage(record, page))
            continue;
        if (jobWriter_->PagesWritten() > 0) {
            // Something only Qt's writer draws, on a later page: that page as Qt draws it.
            jobWriter_->AddForeignPage(QtPage(record, page), page.Layout);
            continue;
        }
        // On the first page: the whole file goes to Qt's writer, which gets the pages
        // recorded so far. Nothing of the job writer's went out yet.
        jobWriter_->TakeBytes(); // dropped: the next document begins anew
        std::unique_ptr<TJobRecord> kept = std::move(job.Record);
        job.Recorder.reset();
        job.Streaming = false;
        const std::vector<TJobPage> &pages = kept->Pages;
        OpenWriter(job, pages[i].Layout);
        MakeCanvas(job);
        TQtCanvas *canvas = job.Canvas.get();
        for (size_t k = i; k < pages.size(); ++k) {
            if (k > i && (!job.Writer->setPageLayout(pages[k].Layout) || !job.Writer->newPage()))
                throw std::runtime_error("Cannot start a new page");
            PlayBack(*kept, pages[k], canvas, job.Painter, [&] {
                MakeCanvas(job);
                canvas = job.Canvas.get();
            });
        }
        return false;
    }
    if (!record.Pages.empty())
        job.OpsOfLastPage = record.Pages.back().Ops.size();
    // The pages are out: their records go, and the bytes once there are enough of them
    // (a FIFO's or a device's reader gets them page by page).
    record.Pages.clear();
    record.States.clear();
    if (job.Recorder)
        job.Recorder->ForgetStates();
    if (jobWriter_->PendingBytes() >= TOutputDevice::kBufferSize || job.Out->Direct())
        job.Out->Write(jobWriter_->TakeBytes());
    return true;
}

void TQtPrinterBackend::EndDoc() {
    if (!job_)
        throw std::runtime_error("The print job was aborted");
    if (job_->Streaming && WritePages(*job_)) {
        std::unique_ptr<Job> job = std::move(job_);
        job->Recorder.reset();
        jobWriter_->End();
        job->Out->Write(jobWriter_->TakeBytes());
        job->Out->Commit(); // every byte, the flush and the close checked
        ++jobsDone_;
        return;
    }
    std::unique_ptr<Job> job = std::move(job_);
    job->Recorder.reset();
    std::string written;
    if (job->Record && !jobWriter_->Write(*job->Record, job->Title, written)) {
        // Something only Qt's writer draws: the recorded pages go to it.
        std::unique_ptr<TJobRecord> record = std::move(job->Record);
        const std::vector<TJobPage> &pages = record->Pages;
        OpenWriter(*job, pages.front().Layout);
        MakeCanvas(*job);
        TQtCanvas *canvas = job->Canvas.get();
        for (size_t i = 0; i < pages.size(); ++i) {
            if (i > 0 && (!job->Writer->setPageLayout(pages[i].Layout) || !job->Writer->newPage()))
                throw std::runtime_error("Cannot start a new page");
            PlayBack(*record, pages[i], canvas, job->Painter, [&] {
                MakeCanvas(*job);
                canvas = job->Canvas.get();
            });
        }
    }
    bool ended = true;
    if (job->Record && !job->Out) {
        // The spool file is the spooler's to read once: written whole, no more.
        WriteSpoolFile(job->SpoolPath, written);
        Submit(*job);
        ++jobsDone_;
        return;
    }
    if (job->Record) {
        job->Out->Write(written);
    } else {
        job->Canvas.reset();
        ended = job->Painter.end();
        job->Writer.reset();
        job->Device->close(); // the last buffered bytes
    }
    // Every byte, the flush and the close are checked; only a complete file takes the
    // place of the old one (or goes to the spooler).
    job->Out->Commit();
    if (!ended)
        throw std::runtime_error(toPdf_ ? "Cannot create file " + target_
                                        : std::string("Cannot write the print job"));
    if (!toPdf_)
        Submit(*job);
    ++jobsDone_;
}

void TQtPrinterBackend::Submit(const Job &job) {
    std::vector<TCupsOption> options{{"copies", "1"}};
    // The job's paper, so the queue does not put the pages on its default paper.
    if (std::string media = MediaFor(job.Mode); !media.empty())
        options.push_back({"media", media});
    options.push_back({"print-scaling", "none"});
    options.push_back(
        {"sides", job.Mode.Duplex == DMDUP_VERTICAL ? "two-sided-long-edge" : "one-sided"});
    options.push_back(
        {"print-color-mode", job.Mode.Color == DMCOLOR_COLOR ? "color" : "monochrome"});
    // The spooler takes job names in UTF-8.
    const std::string title = CodePage::System().ToUtf8(title_);
    int id = SubmitToQueue(target_, job.SpoolPath, title, options, OnSpoolerFull);
    if (OnJobSubmitted)
        OnJobSubmitted(id);
}

void TQtPrinterBackend::Abort() {
    job_.reset();
}

bool TQtPrinterBackend::Printing() const {
    return job_ != nullptr;
}

TCanvas &TQtPrinterBackend::Canvas() {
    if (!job_)
        throw std::runtime_error("The print job was aborted");
    if (!job_->PageOpen)
        throw std::runtime_error("No page is open");
    if (job_->Recorder) {
        job_->Recorder->SetDotGrid(Grid());
        return *job_->Recorder;
    }
    job_->Canvas->SetDotGrid(Grid());
    return *job_->Canvas;
}

void TQtPrinterBackend::RefreshCanvas() {
    if (!job_)
        return;
    MakeCanvas(*job_);
}

void TQtPrinterBackend::MakeCanvas(Job &job) {
    if (job.Record) {
        if (job.Recorder && !job.Record->Pages.empty()) // the painter's canvas is made anew
            job.Record->Pages.back().Ops.emplace_back().Kind = TOpKind::NewCanvas;
        job.Recorder =
            std::make_unique<TRecordingCanvas>(*job.Record, jobWriter_->Measure(), resolution_);
        return;
    }
    // The next page's canvas goes on with the fonts and texts of the one before.
    std::shared_ptr<TQtTextCache> texts = job.Canvas ? job.Canvas->TextCache() : nullptr;
    job.Canvas = PrinterCanvas(job.Painter, resolution_, std::move(texts), job.Images);
}

std::string TQtPrinterBackend::CalibrationName() const {
    return toPdf_ ? calibrationName_ : target_;
}

void TQtPrinterBackend::SetPageTransform(const TAffine &t) {
    if (!job_) {
        TPrinterBackend::SetPageTransform(t);
        return;
    }
    if (job_->Record) {
        TCanvasOp &op = job_->Record->Pages.back().Ops.emplace_back();
        op.Kind = TOpKind::Transform;
        op.Transform = t;
        return;
    }
    job_->Painter.setWorldTransform(QTransform(t.A, t.D, t.B, t.E, t.C, t.F));
}

} // namespace pressel
