// Where a batch run's pages and logs go: one printed document kept open across the print
// jobs of a run (all groups into one PDF), and the default folder of the run logs.
#pragma once
#include "kpclasses/Print.h"

#include <string>

namespace pressel {

// Keeps one document open across the print jobs of a run, so that every group's pages go
// into one document: a job's end only ends its last page, and the next job's start begins
// a new page of the same document.
class TContinuingBackend : public TPrinterBackend {
public:
    explicit TContinuingBackend(TPrinterBackend &inner) : inner_(inner) {}

    // Ends the document for good (a PDF is written then); raises when that fails.
    void Finish();
    // Throws the document away: nothing is written, the previous file stays.
    void Abandon();
    // Whether a page of the run was begun.
    bool Begun() const { return open_; }

    std::string PrinterName() const override { return inner_.PrinterName(); }
    bool HasDeviceMode() override { return inner_.HasDeviceMode(); }
    std::string FailureReason() const override { return inner_.FailureReason(); }
    void SetDeviceMode(const TPrinterDeviceMode &mode) override { inner_.SetDeviceMode(mode); }
    bool ResetContext() override { return inner_.ResetContext(); }
    void ReadGeometry(int32_t &rx, int32_t &ry, int32_t &ox, int32_t &oy) override {
        inner_.ReadGeometry(rx, ry, ox, oy);
    }
    TSize PrintableSize() override { return inner_.PrintableSize(); }
    void SetTitle(const std::string &title) override { inner_.SetTitle(title); }
    void BeginDoc() override;
    void EndPage() override { inner_.EndPage(); }
    void NewPage() override { inner_.NewPage(); }
    // The job ends; the document goes on with the next job's pages.
    void EndDoc() override;
    // A failed job: the run ends with its error; the pages of the groups printed before it
    // stay in the document.
    void Abort() override;
    bool Printing() const override { return inDoc_; }
    TCanvas &Canvas() override { return inner_.Canvas(); }
    void RefreshCanvas() override { inner_.RefreshCanvas(); }
    std::string CalibrationName() const override { return inner_.CalibrationName(); }
    void SetPageTransform(const TAffine &t) override { inner_.SetPageTransform(t); }

private:
    TPrinterBackend &inner_;
    bool open_ = false;      // the inner document has begun
    bool inDoc_ = false;     // a job of the run is printing
    bool pageEnded_ = false; // the last page of the previous job was ended
};

// The folder of the batch logs: $PRESSEL_HOME/tmp, else $XDG_DATA_HOME/pressel/tmp, else
// ~/.local/share/pressel/tmp.
std::string DefaultBatchLogFolder();

} // namespace pressel
