#include "calibration/CalibrationPrompts.h"

#include "calibration/TdlPrinterCalibration.h"
#include "kpclasses/Print.h"

#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QVBoxLayout>

#include <set>

namespace pressel {

namespace {

// Qt's own print dialog names its printer list "printers"; a PDF file gets no calibration.
QString Summary(QPrintDialog &dialog, const QString &shown) {
    QPrinter *printer = dialog.printer();
    QString name = shown.isEmpty() && printer ? printer->printerName() : shown;
    if (printer && printer->outputFormat() == QPrinter::PdfFormat && shown.isEmpty())
        return QStringLiteral("打印到 PDF 文件：不校准");
    if (name.isEmpty() || name.contains(QLatin1Char(' ')))
        return QStringLiteral("%1：不校准").arg(name.isEmpty() ? QStringLiteral("PDF") : name);
    return CalibrationSummary(name.toStdString());
}

} // namespace

QLabel *AddCalibrationTab(QPrintDialog &dialog) {
    auto *tab = new QWidget;
    tab->setObjectName(QStringLiteral("TabCalibration"));
    tab->setWindowTitle(QStringLiteral("校准"));
    auto *label = new QLabel(tab);
    label->setObjectName(QStringLiteral("Label_calibration"));
    label->setWordWrap(true);
    auto *layout = new QVBoxLayout(tab);
    layout->addWidget(label);
    layout->addStretch();
    dialog.setOptionTabs({tab});
    label->setText(Summary(dialog, {}));
    if (auto *combo = dialog.findChild<QComboBox *>(QStringLiteral("printers"))) {
        QPointer<QLabel> guard(label);
        QPrintDialog *d = &dialog;
        auto update = [guard, d](const QString &text) {
            if (guard)
                guard->setText(Summary(*d, text));
        };
        QObject::connect(combo, &QComboBox::currentTextChanged, label, update);
        update(combo->currentText());
    }
    return label;
}

void InstallCalibrationWarningBox(QWidget *parent) {
    QPointer<QWidget> owner(parent);
    CalibrationWarningHandler() = [owner](const std::string &, const std::string &message) {
        static std::set<std::string> accepted;
        if (accepted.count(message))
            return true;
        auto answer = QMessageBox::warning(
            owner.data(), QStringLiteral("打印机校准"),
            QString::fromUtf8(message.c_str()) +
                QStringLiteral("\n\n不校准继续打印吗？（在“文件 > 打印机校准”中可重新保存校准。）"),
            QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
        if (answer != QMessageBox::Ok)
            return false;
        accepted.insert(message);
        return true;
    };
}

} // namespace pressel
