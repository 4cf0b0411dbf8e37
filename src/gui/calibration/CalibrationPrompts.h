// The calibration in the program's print dialogs, and the warning box the print pipeline
// shows before it prints uncalibrated because a calibration file is damaged.
#pragma once
#include <QStringList>

class QLabel;
class QPrintDialog;
class QWidget;

namespace pressel {

// Shows in the print dialog, under its printer, which calibration the chosen printer's jobs
// get (a group "校准" with the label "Label_calibration"), following the printer chosen in
// it; returns the label. The printer list is Qt's list named "printers", else any list of
// the dialog that holds every print queue; when none can be found, the group is hidden
// rather than telling what may be wrong. A dialog whose layout takes no further row gets
// the group as an option tab.
QLabel *AddCalibrationNote(QPrintDialog &dialog);
// The same with the print queues given (the spooler's, above).
QLabel *AddCalibrationNote(QPrintDialog &dialog, const QStringList &queues);
// The note for an entry of the printer list: the calibration of a print queue, for anything
// else (printing to a PDF file) that it gets none.
QString CalibrationNote(const QString &entry, const QStringList &queues);
// Makes the pipeline ask, in a warning box over parent, before it prints a job
// uncalibrated because the queue's calibration file cannot be read; a problem the user
// accepted is not asked again in this session.
void InstallCalibrationWarningBox(QWidget *parent);

} // namespace pressel
