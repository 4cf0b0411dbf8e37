/*
 * Runs Qt's print dialog for a print request and turns the user's choice into the program's
 * printer backend. The chosen backend lives in a function-local static owner and is installed as
 * the current one. EnsureCurrentPrinter adds a backend only when none is installed. The dialog
 * handler writes the chosen page range back into the request and returns false on cancel, which
 * leaves the installed backend as it was.
 */
#include "print/QtPrintDialog.h"

#include "QtPrinter.h"
#include "calibration/CalibrationPrompts.h"
#include "kpclasses/Print.h"

#include <QBoxLayout>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>

#include <memory>

namespace pressel {

namespace {
// The backend the program installed itself (the printer of the dialog or the default).
std::unique_ptr<TQtPrinterBackend> &OwnedBackend() {
    // The only owner of a backend installed here; assigning a new one destroys the previous one.
    static std::unique_ptr<TQtPrinterBackend> backend;
    return backend;
}
} // namespace

void EnsureCurrentPrinter() {
    if (TPrinterBackend::Current())
        return;
    std::unique_ptr<TQtPrinterBackend> chosen = TQtPrinterBackend::ToPrinter(std::string());
    // Install comes before the owner is replaced, so the current backend is never the one
    // destroyed by the assignment below.
    TPrinterBackend::Install(chosen.get());
    OwnedBackend() = std::move(chosen);
}

QString BackgroundNote(bool printBackground) {
    return printBackground ? QStringLiteral("页面背景（表格底图）随表单打印；"
                                            "不需要时在“查看 > 打印背景”中关闭。")
                           : QStringLiteral("页面背景（表格底图）不打印；"
                                            "需要时在“查看 > 打印背景”中打开。");
}

QLabel *AddBackgroundNote(QPrintDialog &dialog, bool printBackground) {
    auto *label = new QLabel(BackgroundNote(printBackground));
    label->setObjectName(QStringLiteral("Label_background"));
    label->setWordWrap(true);
    // Right under the calibration, or inside it where the calibration is an option tab.
    auto *group = dialog.findChild<QGroupBox *>(QStringLiteral("GroupBox_calibration"));
    auto *rows = qobject_cast<QBoxLayout *>(dialog.layout());
    // indexOf gives -1 when the group is not a direct item of the dialog's rows (for example when
    // it sits inside an option tab), and the ternary gives -1 when either is missing.
    const int at = rows && group ? rows->indexOf(group) : -1;
    if (at >= 0)
        rows->insertWidget(at + 1, label);
    else if (group && group->layout())
        group->layout()->addWidget(label);
    else if (rows)
        rows->insertWidget(std::min(1, rows->count()), label);
    else
        label->setParent(&dialog);
    return label;
}

void InstallQtPrintDialog(QWidget *parent) {
    QPointer<QWidget> owner(parent);
    PrintDialogHandler() = [owner](TPrintDialogRequest &request) {
        QPrinter printer;
        QPrintDialog dialog(&printer, owner.data());
        dialog.setMinMax(request.MinPage, request.MaxPage);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
        AddCalibrationNote(dialog);
        AddBackgroundNote(dialog, request.PrintBackground);
        // The range asked for is preselected, so the dialog opens with the pages of the last
        // choice.
        if (!request.AllPages) {
            printer.setPrintRange(QPrinter::PageRange);
            printer.setFromTo(request.From, request.To);
        }
        if (dialog.exec() != QDialog::Accepted)
            return false;
        // Any range other than PageRange counts as all pages; From and To are only copied for a
        // page range.
        request.AllPages = printer.printRange() != QPrinter::PageRange;
        if (!request.AllPages) {
            request.From = printer.fromPage();
            request.To = printer.toPage();
        }
        // A PDF file is chosen only when the format is PDF and a file name was given; every other
        // case prints to the named printer.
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
