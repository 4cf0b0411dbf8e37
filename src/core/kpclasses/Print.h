// The print pipeline: pages of an engine's form sent to a printer, each page with its own
// paper, orientation, duplex and colour, painted at true size or stretched over the
// printable area. The printer is reached through TPrinterBackend, which the Qt layer
// implements.
#pragma once
#include "base/Errors.h"
#include "base/ScopedInstall.h"
#include "canvas/Geometry.h"
#include "kpclasses/Calibration.h"
#include "kpclasses/Paint.h"

#include <cstdint>
#include <functional>
#include <string>

namespace pressel {

class TCanvas;
class TKPEngine;
class TKPPage;

// Values and field flags of the printer device mode, as the printer drivers number them.
enum : int32_t {
    DMPAPER_USER = 256,
    DMORIENT_PORTRAIT = 1,
    DMORIENT_LANDSCAPE = 2,
    DMDUP_SIMPLEX = 1,
    DMDUP_VERTICAL = 2,
    DMCOLOR_MONOCHROME = 1,
    DMCOLOR_COLOR = 2,
};
enum : uint32_t {
    DM_ORIENTATION = 0x00000001,
    DM_PAPERSIZE = 0x00000002,
    DM_PAPERLENGTH = 0x00000004,
    DM_PAPERWIDTH = 0x00000008,
    DM_COPIES = 0x00000100,
    DM_COLOR = 0x00000800,
    DM_DUPLEX = 0x00001000,
};

// The page settings handed to the printer before a page starts; Fields says which
// members are set.
struct TPrinterDeviceMode {
    uint32_t Fields = 0;
    int32_t PaperSize = 0;   // paper code (DMPAPER_USER for a free size)
    int32_t PaperLength = 0; // free size, tenths of a millimetre
    int32_t PaperWidth = 0;
    int32_t Orientation = DMORIENT_PORTRAIT;
    int32_t Copies = 1;
    int32_t Duplex = DMDUP_SIMPLEX;
    int32_t Color = DMCOLOR_MONOCHROME;
    bool operator==(const TPrinterDeviceMode &) const = default;
};

// The printer as the pipeline drives it: settings, geometry, documents and pages, and a
// canvas to paint on. Errors are exceptions whose message says what went wrong.
class TPrinterBackend {
public:
    virtual ~TPrinterBackend() = default;

    // The selected printer's name, empty when none is selected.
    virtual std::string PrinterName() const = 0;
    // False when the printer has no usable settings (it does not exist, for one);
    // FailureReason then says why.
    virtual bool HasDeviceMode() = 0;
    virtual std::string FailureReason() const { return {}; }
    // The settings the printer starts from (its paper code and orientation); false when
    // they cannot be read. A backend that cannot tell gives the device mode's defaults.
    virtual bool ReadDeviceMode(TPrinterDeviceMode &mode) {
        if (!HasDeviceMode())
            return false;
        mode = TPrinterDeviceMode{};
        return true;
    }
    // Stores the settings the next device context uses.
    virtual void SetDeviceMode(const TPrinterDeviceMode &mode) = 0;
    // Switches the current context (the job's while a document is open) to the stored
    // settings; false when the printer cannot take them in place.
    virtual bool ResetContext() = 0;
    // Resolution (dots per inch) and the unprintable left and top margins (device
    // pixels) of the stored settings.
    virtual void ReadGeometry(int32_t &resX, int32_t &resY, int32_t &offX, int32_t &offY) = 0;
    // Size of the printable area in device pixels.
    virtual TSize PrintableSize() = 0;

    virtual void SetTitle(const std::string &title) = 0;
    // Starts a document and its first page.
    virtual void BeginDoc() = 0;
    virtual void EndPage() = 0;
    virtual void NewPage() = 0;
    // Ends the last page and the document and hands the document on; throws when that
    // fails or the job was aborted.
    virtual void EndDoc() = 0;
    // Drops the open document: nothing of it is handed on.
    virtual void Abort() = 0;
    virtual bool Printing() const = 0;
    // The canvas of the current page; throws when no page is open.
    virtual TCanvas &Canvas() = 0;
    // Makes the canvas take its drawing objects anew after the context changed.
    virtual void RefreshCanvas() = 0;

    // The print queue whose calibration applies to this printer's jobs; empty for none.
    virtual std::string CalibrationName() const { return {}; }
    // Maps everything painted on the open page from then on (device pixels); the identity
    // for an uncalibrated job. A backend that cannot map its drawing refuses anything else.
    virtual void SetPageTransform(const TAffine &transform);

    // The backend engines print on (nullptr before one is installed); not owned.
    static TPrinterBackend *Current();
    static void Install(TPrinterBackend *backend);
};

// Installs a printer backend until the end of the scope.
using TScopedPrinterBackend = TScopedInstall<TPrinterBackend>;

// A printing failure: Message is the pipeline's text ("Error printing page"), Reason the
// failure it stands for, so front ends can show both.
class EPrintError : public EKorvanError {
public:
    EPrintError(const std::string &message, std::string reason)
        : EKorvanError(message), reason_(std::move(reason)) {}
    const std::string &Reason() const { return reason_; }
    // "message: reason" (reason left out when empty).
    std::string Describe() const;

private:
    std::string reason_;
};

// The module-wide state the pipeline keeps between pages and jobs; the geometry part is
// LastPrinterGeometry, which the printable-area frame reads.
struct TPrintState {
    bool CustomPaper = false;
    bool ResetInPlace = true;
    // The calibration of the job in progress, read when its first page starts.
    std::string CalibrationQueue;
    TCalibration Calibration;
};
TPrintState &PrintState();

// Asked when the calibration of a job's queue cannot be read (message: what is wrong with
// which file); answers true to print the job uncalibrated. Without a handler such a job
// fails.
using TCalibrationWarning =
    std::function<bool(const std::string &queue, const std::string &message)>;
TCalibrationWarning &CalibrationWarningHandler();
// The calibration a job on the printer gets: the one of its CalibrationName, zero for none
// or, once the warning handler agreed, for a damaged file. Raises EPrintError otherwise.
TCalibration JobCalibration(TPrinterBackend &printer);

// What the print dialog shows and gives back: pages MinPage..MaxPage, the range
// From..To, AllPages when the user chose every page.
struct TPrintDialogRequest {
    int MinPage = 1;
    int MaxPage = 1;
    int From = 1;
    int To = 1;
    bool AllPages = true;
    bool PrintBackground = false; // the pages print their backgrounds (for the dialog to say)
};
// Shows the dialog; selects the printer the user chose as the current backend; false
// when the user cancels.
using TPrintDialogHandler = std::function<bool(TPrintDialogRequest &request)>;
TPrintDialogHandler &PrintDialogHandler();

// The preview window of the engine's Preview operation: shows a copy of the engine's form
// modally and returns true when the user closed it with Save (the copy then replaced the
// engine's form). A front end with windows installs it.
using TPreviewHandler = std::function<bool(TKPEngine &engine)>;
TPreviewHandler &PreviewHandler();

// The steps of the pipeline on an explicit backend (TKPEngine::Print and its kin use the
// installed one).
void PrintRange(TKPEngine &engine, TPrinterBackend &printer, int from, int to);
void PrintPage(TKPEngine &engine, TPrinterBackend &printer, TKPPage *page, bool first, bool last);
bool InitPrinter(TPrinterBackend &printer, TKPPage *page);
bool ReinitPrinter(TPrinterBackend &printer, TKPPage *page);

// The rectangle a page is painted into on the printer (device pixels): the design at its
// true size from the sheet's corner, or the printable area when stretched.
TRect PrintTargetRect(const TKPPage &page, const TSize &printable, const TPrinterGeometry &g);

} // namespace pressel
