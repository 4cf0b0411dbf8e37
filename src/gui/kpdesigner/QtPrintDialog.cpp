/*
 * Connects the engine's print pipeline to Qt. One entry point installs a dialog handler that takes
 * the page range, then makes the chosen printer or PDF file the installed TPrinterBackend. The
 * other installs a backend only when none is current yet. Both keep the backend they create in one
 * static owner, because TPrinterBackend::Install receives only a raw pointer.
 */
#include "kpdesigner/QtPrintDialog.h"

#include "QtPrinter.h"
#include "calibration/CalibrationPrompts.h"
#include "kpclasses/Print.h"

#include <QFile>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>

#include <memory>

namespace pressel {

namespace {
// The backend the program installed itself (the printer of the dialog or the default).
std::unique_ptr<TQtPrinterBackend> &OwnedBackend() {
    // Lives until program exit. Replacing its value destroys the backend installed before.
    static std::unique_ptr<TQtPrinterBackend> backend;
    return backend;
}
} // namespace

void EnsureCurrentPrinter() {
    // A backend that is already current, chosen or installed elsewhere, is left as it is.
    if (TPrinterBackend::Current())
        return;
    std::unique_ptr<TQtPrinterBackend> chosen = TQtPrinterBackend::ToPrinter(std::string());
    // Installed before the move. The moved unique_ptr keeps the same object, so the installed
    // pointer stays valid, and the old backend is freed only after the new one is in place.
    TPrinterBackend::Install(chosen.get());
    OwnedBackend() = std::move(chosen);
}

void InstallQtPrintDialog(QWidget *parent) {
    // QPointer turns null if the parent widget is deleted, so the dialog is then opened without a
    // parent.
    QPointer<QWidget> owner(parent);
    PrintDialogHandler() = [owner](TPrintDialogRequest &request) {
        QPrinter printer;
        QPrintDialog dialog(&printer, owner.data());
        dialog.setMinMax(request.MinPage, request.MaxPage);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
        AddCalibrationNote(dialog);
        // The request's earlier range is preselected. Otherwise the dialog opens on all pages.
        if (!request.AllPages) {
            printer.setPrintRange(QPrinter::PageRange);
            printer.setFromTo(request.From, request.To);
        }
        // On cancel the request stays unchanged and no backend is installed.
        if (dialog.exec() != QDialog::Accepted)
            return false;
        request.AllPages = printer.printRange() != QPrinter::PageRange;
        if (!request.AllPages) {
            request.From = printer.fromPage();
            request.To = printer.toPage();
        }
        // PDF output needs both the PDF format and a file name. Anything else prints to the chosen
        // printer, by name.
        std::unique_ptr<TQtPrinterBackend> chosen =
            printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()
                ? TQtPrinterBackend::ToPdf(
                      QFile::encodeName(printer.outputFileName()).toStdString())
                : TQtPrinterBackend::ToPrinter(printer.printerName().toStdString());
        TPrinterBackend::Install(chosen.get());
        OwnedBackend() = std::move(chosen);
        return true;
    };
}

} // namespace pressel
