// The print pipeline: page ranges, per-page printer settings, placement on the sheet.
#include "kpclasses/Print.h"

#include "base/IntMath.h"
#include "canvas/Canvas.h"
#include "canvas/MappedCanvas.h"
#include "kpclasses/KPEngine.h"
#include "kpclasses/Paint.h"
#include "kpclasses/Papers.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <sys/stat.h>

namespace pressel {

namespace {

TPrinterBackend *gBackend = nullptr;

int32_t FormPixelsPerInch(const TKPPage &page) {
    const TKPForm *form = page.Form();
    return form && form->PixelsPerInch() > 0 ? form->PixelsPerInch() : 96;
}

// The text of any failure, with the reason a print error carries.
std::string Explain(const std::exception &e) {
    if (auto *p = dynamic_cast<const EPrintError *>(&e))
        return p->Describe();
    return e.what();
}

// The range rules of a print: 0 or less means the first or last page.
void NormalizeRange(int count, int &from, int &to) {
    if (from <= 0)
        from = 1;
    if (to <= 0)
        to = count;
    if (to > count || to < from)
        throw EKPError("Printing page range out of bounds");
}

} // namespace

TPrinterBackend *TPrinterBackend::Current() {
    return gBackend;
}
void TPrinterBackend::Install(TPrinterBackend *backend) {
    gBackend = backend;
}

std::string EPrintError::Describe() const {
    return reason_.empty() ? std::string(what()) : std::string(what()) + ": " + reason_;
}

void TPrinterBackend::SetPageTransform(const TAffine &transform) {
    if (!transform.IsIdentity())
        throw std::runtime_error("This printer cannot apply a calibration");
}

TCalibrationWarning &CalibrationWarningHandler() {
    static TCalibrationWarning handler;
    return handler;
}

namespace {

// What a calibration file was when it was last read well: its identity, size and times.
struct TFileStamp {
    dev_t Device = 0;
    ino_t Inode = 0;
    off_t Size = 0;
    int64_t Modified = 0, Changed = 0; // nanoseconds
    bool operator==(const TFileStamp &) const = default;
};

bool StampOf(const std::string &file, TFileStamp &out) {
    struct stat st;
    if (stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    out.Device = st.st_dev;
    out.Inode = st.st_ino;
    out.Size = st.st_size;
    out.Modified = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    out.Changed = int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return true;
}

// The values of the calibration file read last, so that the many jobs of a batch read an
// unchanged file once. A saved calibration replaces the file (a new file, so a new stamp).
struct TCalibrationCache {
    std::string File;
    TFileStamp Stamp;
    TCalibration Values;
};
std::optional<TCalibrationCache> &CalibrationCache() {
    static std::optional<TCalibrationCache> cache;
    return cache;
}

} // namespace

TCalibration JobCalibration(TPrinterBackend &printer) {
    std::string queue = printer.CalibrationName();
    if (queue.empty())
        return {};
    try {
        std::string file = CalibrationFile(queue);
        TFileStamp stamp;
        bool stamped = StampOf(file, stamp);
        std::optional<TCalibrationCache> &cache = CalibrationCache();
        if (stamped && cache && cache->File == file && cache->Stamp == stamp)
            return cache->Values;
        cache.reset();
        TCalibration values = LoadCalibration(queue);
        if (stamped)
            cache = TCalibrationCache{file, stamp, values};
        return values;
    } catch (const std::exception &e) {
        std::string message = "the calibration of " + queue + " cannot be read: " + e.what();
        const TCalibrationWarning &warn = CalibrationWarningHandler();
        if (warn && warn(queue, message))
            return {};
        throw EPrintError("Unable to apply the printer calibration", message);
    }
}

TPrintState &PrintState() {
    static TPrintState state;
    return state;
}

TPrintDialogHandler &PrintDialogHandler() {
    static TPrintDialogHandler handler;
    return handler;
}

TPreviewHandler &PreviewHandler() {
    static TPreviewHandler handler;
    return handler;
}

TRect PrintTargetRect(const TKPPage &page, const TSize &printable, const TPrinterGeometry &g) {
    TRect r{0, 0, printable.cx, printable.cy};
    if (!page.PrinterStretch() && g.ResolutionX > 0 && g.ResolutionY > 0) {
        int32_t ppi = FormPixelsPerInch(page);
        r.Left = -g.OffsetX;
        r.Top = -g.OffsetY;
        // Rounded up, not truncated: the page is painted at R's width / Width, and a scale
        // a little short of the true one would pull far objects towards the origin by up
        // to a further dot; rounded up, every object lands within a dot of its true place.
        r.Right = r.Left + MulDivCeil(g.ResolutionX, page.Width(), ppi);
        r.Bottom = r.Top + MulDivCeil(g.ResolutionY, page.Height(), ppi);
    }
    return r;
}

bool InitPrinter(TPrinterBackend &printer, TKPPage *page) {
    try {
        TPrintState &state = PrintState();
        TPrinterGeometry &geometry = LastPrinterGeometry();
        state.CustomPaper = false;
        std::string name = printer.PrinterName();
        if (!name.empty())
            geometry.Name = name;

        TPrinterDeviceMode mode;
        mode.PaperSize = PaperTable().WindowsPaperCode(page->PaperSize());
        if (page->PaperSize() == kpCustomPaper) {
            int32_t ppi = FormPixelsPerInch(*page);
            mode.PaperSize = DMPAPER_USER;
            mode.PaperLength = MulDivTrunc(page->Height(), 254, ppi);
            mode.PaperWidth = MulDivTrunc(page->Width(), 254, ppi);
            state.CustomPaper = true;
        }
        mode.Orientation =
            page->Orientation() == kpLandscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
        mode.Duplex = page->PrinterDuplex() ? DMDUP_VERTICAL : DMDUP_SIMPLEX;
        mode.Color = page->PrinterColor() ? DMCOLOR_COLOR : DMCOLOR_MONOCHROME;

        if (!printer.HasDeviceMode())
            return false;
        // Continuous forms drift by a little each page: the queue's feed correction
        // lengthens (or shortens) the custom paper it is asked for.
        if (state.CustomPaper) {
            double feed = JobCalibration(printer).Feed;
            mode.PaperLength =
                static_cast<int32_t>(std::max(1L, std::lround(mode.PaperLength + feed * 10)));
        }

        mode.Fields = DM_PAPERSIZE;
        if (state.CustomPaper)
            mode.Fields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
        else
            mode.Fields |= DM_ORIENTATION;
        mode.Copies = 1;
        mode.Fields |= DM_COPIES | DM_DUPLEX | DM_COLOR;
        printer.SetDeviceMode(mode);

        // The geometry is read once the new settings are in force, so the offsets belong
        // to this page's paper and orientation, not to the previous page's.
        state.ResetInPlace = printer.ResetContext();
        printer.ReadGeometry(geometry.ResolutionX, geometry.ResolutionY, geometry.OffsetX,
                             geometry.OffsetY);
        return true;
    } catch (const std::exception &e) {
        throw EPrintError("Error initializing printer", Explain(e));
    }
}

bool ReinitPrinter(TPrinterBackend &printer, TKPPage *page) {
    try {
        TPrintState &state = PrintState();
        if (state.ResetInPlace)
            printer.EndPage();
        else
            printer.EndDoc();
        if (InitPrinter(printer, page)) {
            if (state.ResetInPlace && printer.Printing()) {
                printer.NewPage();
                printer.RefreshCanvas();
            } else {
                // A new document: either the printer refused the new settings in place
                // (the open document, of which only the page was ended, is finished
                // first), or the document was ended above and the settings were taken
                // outside a document, where they always are.
                if (printer.Printing())
                    printer.EndDoc();
                printer.BeginDoc();
            }
            return true;
        }
        if (state.ResetInPlace && printer.Printing()) {
            printer.NewPage();
            printer.Abort();
        }
        return false;
    } catch (const std::exception &e) {
        throw EPrintError("Error re-initializing printer", Explain(e));
    }
}

void PrintPage(TKPEngine &engine, TPrinterBackend &printer, TKPPage *page, bool first, bool last) {
    try {
        if (first) {
            if (!InitPrinter(printer, page)) {
                std::string why = printer.FailureReason();
                throw EPrintError("Unable to initialize printer", why);
            }
            // Read once a job, before anything is printed, so a damaged file is reported
            // first.
            TPrintState &state = PrintState();
            state.CalibrationQueue = printer.CalibrationName();
            state.Calibration = JobCalibration(printer);
            printer.SetTitle(engine.PrintJob());
            printer.BeginDoc();
        } else {
            ReinitPrinter(printer, page);
        }
        const TPrinterGeometry &g = LastPrinterGeometry();
        // After the true-size placement, the queue's calibration moves the whole sheet.
        const TAffine map = PrintState().Calibration.DeviceMap(g);
        TRect r = PrintTargetRect(*page, printer.PrintableSize(), g);
        const TkpPaintMode mode = engine.PrintDesign ? kpPaintPrintDesign : kpPaintPrint;
        if (map.IsIdentity() || map.B != 0 || map.D != 0) {
            // Uncalibrated, or a skew, which turns the drawing: the device does it.
            printer.SetPageTransform(map);
            page->PaintPage(printer.Canvas(), r, mode);
        } else {
            // An offset and scale are drawn in whole device units, as uncalibrated pages
            // are: a device transformation would write every coordinate out in full.
            printer.SetPageTransform({});
            TMappedCanvas mapped(printer.Canvas(), {map.A, map.E, map.C, map.F});
            page->PaintPage(mapped, r, mode);
        }
        if (last)
            printer.EndDoc();
    } catch (const std::exception &e) {
        throw EPrintError("Error printing page", Explain(e));
    }
}

void PrintRange(TKPEngine &engine, TPrinterBackend &printer, int from, int to) {
    NormalizeRange(engine.PreviewPageCount(), from, to);
    try {
        for (int i = from - 1; i <= to - 1; ++i)
            PrintPage(engine, printer, engine.PreviewPage(i), i == from - 1, i == to - 1);
    } catch (...) {
        // A job that failed half-way is dropped, so no partial document is handed on.
        if (printer.Printing())
            printer.Abort();
        throw;
    }
}

// The engine's printing operations on the installed backend.

void TKPEngine::PrintRange(int from, int to) {
    TPrinterBackend *printer = TPrinterBackend::Current();
    if (!printer) {
        NormalizeRange(PreviewPageCount(), from, to);
        throw EPrintError("Error printing page", "Unable to initialize printer");
    }
    pressel::PrintRange(*this, *printer, from, to);
}

void TKPEngine::Print() {
    PrintRange(1, PreviewPageCount());
}

bool TKPEngine::PrintDialog(int from, int to) {
    const TPrintDialogHandler &dialog = PrintDialogHandler();
    if (!dialog)
        return false;
    TPrintDialogRequest request;
    request.MaxPage = PreviewPageCount();
    request.PrintBackground = HasOption(paintOptions_, kpPrintBackground);
    if (from <= 0 || to <= 0) {
        request.AllPages = true;
        request.From = 1;
        request.To = request.MaxPage;
    } else {
        request.AllPages = false;
        request.From = from;
        request.To = to;
    }
    if (!dialog(request))
        return false;
    if (request.AllPages) {
        request.From = 1;
        request.To = PreviewPageCount();
    }
    PrintRange(request.From, request.To);
    return true;
}

bool TKPEngine::Preview() {
    const TPreviewHandler &preview = PreviewHandler();
    if (!preview)
        throw EKPError("No preview window is available");
    return preview(*this);
}

} // namespace pressel
