// The calibration sheet: one page with crosshairs at 20 mm from each edge and at the centre,
// millimetre rulers from the sheet's corner and the queue's current calibration, printed
// through the print pipeline like any form so it gets exactly what a job gets.
#pragma once
#include "kpclasses/Calibration.h"
#include "kpclasses/KPTypes.h"

#include <string>

namespace pressel {

class TKPEngine;

// Where the crosshairs of a sheet on the paper are meant to be, in millimetres from the
// sheet's top-left corner (to 0.1 mm); A is the top-left one, B the bottom-right one.
struct TCalibrationMarks {
    double Width = 0, Height = 0; // the sheet
    TSheetPoint A, B, TopRight, BottomLeft, Centre;
};
TCalibrationMarks CalibrationMarks(TkpPaperSize paper);

// The paper of a name in the paper table ("A4", "letter"; letter case ignored); false for
// a name the table does not hold, and for the free size.
bool PaperByName(const std::string &name, TkpPaperSize &paper);
// "A4, Letter, ..." for messages.
std::string PaperNameList();

// Makes the engine's form the calibration sheet for the queue (empty: no queue) on the paper,
// printed with the calibration `current`, which it shows.
void BuildCalibrationSheet(TKPEngine &engine, TkpPaperSize paper, const std::string &queue,
                           const TCalibration &current);

} // namespace pressel
