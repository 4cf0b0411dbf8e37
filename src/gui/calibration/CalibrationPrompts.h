// The calibration in the designer's print dialogs, and the warning box the print pipeline
// shows before it prints uncalibrated because a calibration file is damaged.
#pragma once

class QPrintDialog;
class QLabel;
class QWidget;

namespace pressel {

// Adds a tab "校准" to the print dialog that says which calibration the chosen printer's
// jobs get, following the printer chosen in it; returns the label that says it.
QLabel *AddCalibrationTab(QPrintDialog &dialog);
// Makes the pipeline ask, in a warning box over parent, before it prints a job
// uncalibrated because the queue's calibration file cannot be read; a problem the user
// accepted is not asked again in this session.
void InstallCalibrationWarningBox(QWidget *parent);

} // namespace pressel
