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

void InstallQtPrintDialog(QWidget *parent) {
    QPointer<QWidget> owner(parent);
    PrintDialogHandler() = [owner](TPrintDialogRequest &request) {
        static std::unique_ptr<TQtPrinterBackend> backend;
        QPrinter printer;
        QPrintDialog dialog(&printer, owner.data());
        dialog.setMinMax(request.MinPage, request.MaxPage);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
        AddCalibrationTab(dialog);
        if (!request.AllPages) {
            printer.setPrintRange(QPrinter::PageRange);
            printer.setFromTo(request.From, request.To);
        }
        if (dialog.exec() != QDialog::Accepted)
            return false;
        request.AllPages = printer.printRange() != QPrinter::PageRange;
        if (!request.AllPages) {
            request.From = printer.fromPage();
            request.To = printer.toPage();
        }
        std::unique_ptr<TQtPrinterBackend> chosen =
            printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()
                ? TQtPrinterBackend::ToPdf(
                      QFile::encodeName(printer.outputFileName()).toStdString())
                : TQtPrinterBackend::ToPrinter(printer.printerName().toStdString());
        TPrinterBackend::Install(chosen.get());
        backend = std::move(chosen);
        return true;
    };
}

} // namespace pressel
