/*
 * Puts a calibration note into a QPrintDialog and registers the warning box that the print
 * pipeline consults. The note follows the dialog's printer list through a currentTextChanged
 * connection; that list is found by its name or by holding every queue. Real queues get their text
 * from CalibrationSummary. The warning handler remembers accepted messages in one static set,
 * which every handler this function installs shares.
 */
#include "calibration/CalibrationPrompts.h"

#include "calibration/TdlPrinterCalibration.h"
#include "kpclasses/Print.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStringList>
#include <QVBoxLayout>

#include <set>

namespace pressel {

namespace {

// The dialog's list of printers: Qt's list by its name when it holds every queue, else the
// first list that does; none when there are queues and no list holds them all.
QComboBox *PrinterList(QPrintDialog &dialog, const QStringList &queues) {
    // With no queues, every list holds all of them, so the named list is taken when it exists;
    // only a dialog without it reaches the null return below.
    auto holdsAll = [&queues](QComboBox *combo) {
        for (const QString &q : queues)
            if (combo->findText(q, Qt::MatchFixedString | Qt::MatchCaseSensitive) < 0)
                return false;
        return true;
    };
    if (auto *named = dialog.findChild<QComboBox *>(QStringLiteral("printers"));
        named && holdsAll(named))
        return named;
    if (queues.isEmpty())
        return nullptr;
    for (QComboBox *combo : dialog.findChildren<QComboBox *>())
        if (holdsAll(combo))
            return combo;
    return nullptr;
}

// The text when no list of printers can be followed: only when nothing but a PDF file can
// be chosen is it sure.
QString FixedNote(const QStringList &queues) {
    // When queues are known but no list was found, the text is empty and the caller hides the
    // group.
    return queues.isEmpty() ? CalibrationNote(QString(), queues) : QString();
}

} // namespace

QString CalibrationNote(const QString &entry, const QStringList &queues) {
    // The match is case-sensitive, so an entry that differs from a queue only in case gets the PDF
    // text.
    if (!entry.isEmpty() && queues.contains(entry, Qt::CaseSensitive))
        return CalibrationSummary(entry.toStdString());
    return QStringLiteral("打印到 PDF 文件：不校准");
}

QLabel *AddCalibrationNote(QPrintDialog &dialog) {
    return AddCalibrationNote(dialog, QPrinterInfo::availablePrinterNames());
}

QLabel *AddCalibrationNote(QPrintDialog &dialog, const QStringList &queues) {
    auto *group = new QGroupBox(QStringLiteral("校准"));
    group->setObjectName(QStringLiteral("GroupBox_calibration"));
    auto *label = new QLabel(group);
    label->setObjectName(QStringLiteral("Label_calibration"));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *layout = new QVBoxLayout(group);
    layout->addWidget(label);
    // Under the printer, where it is seen without opening the dialog's options.
    auto *rows = qobject_cast<QBoxLayout *>(dialog.layout());
    if (rows && rows->count() > 0) {
        // Index 1 puts the group directly after the dialog's first row.
        rows->insertWidget(1, group);
    } else {
        group->setTitle(QString());
        group->setFlat(true);
        auto *tab = new QWidget;
        tab->setWindowTitle(QStringLiteral("校准"));
        auto *tabLayout = new QVBoxLayout(tab);
        tabLayout->addWidget(group);
        tabLayout->addStretch();
        // Without a box layout, the untitled, flat group is set as the dialog's option tabs, alone
        // on its own tab.
        dialog.setOptionTabs({tab});
    }
    QComboBox *combo = PrinterList(dialog, queues);
    if (!combo) {
        label->setText(FixedNote(queues));
        group->setVisible(!label->text().isEmpty());
        return label;
    }
    QPointer<QLabel> guard(label);
    // The lambda keeps its own copy of the queues, so a queue added after this call gets the PDF
    // text.
    auto update = [guard, queues](const QString &entry) {
        if (guard)
            guard->setText(CalibrationNote(entry, queues));
    };
    QObject::connect(combo, &QComboBox::currentTextChanged, label, update);
    // Called once now, so the note matches the printer already selected before any change.
    update(combo->currentText());
    return label;
}

void InstallCalibrationWarningBox(QWidget *parent) {
    QPointer<QWidget> owner(parent);
    CalibrationWarningHandler() = [owner](const std::string &, const std::string &message) {
        static std::set<std::string> accepted;
        // Keyed by the message text alone; the first argument is ignored.
        if (accepted.count(message))
            return true;
        auto answer = QMessageBox::warning(
            owner.data(), QStringLiteral("打印机校准"),
            QString::fromUtf8(message.c_str()) +
                QStringLiteral("\n\n不校准继续打印吗？（在“文件 > 打印机校准”中可重新保存校准。）"),
            QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
        // Returning false cancels the job. Cancel is the default button, so pressing Enter does
        // not print uncalibrated.
        if (answer != QMessageBox::Ok)
            return false;
        accepted.insert(message);
        return true;
    };
}

} // namespace pressel
