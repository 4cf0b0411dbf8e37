// What the printer calibration dialog decides: the queue and its saved calibration, the
// sheet to print, the measured marks and the values that cancel their error, and saving.
#pragma once
#include "kpclasses/CalibrationSheet.h"

#include <string>

namespace pressel {

class TKPEngine;

class TPrinterCalibrationModel {
public:
    // Takes the queue and reads its saved calibration; a damaged file leaves it at 0 (the
    // print pipeline prints uncalibrated then) and LoadProblem says why. The measured marks
    // start at their nominal places, the result at the saved values.
    void SelectQueue(const std::string &queue);
    const std::string &Queue() const { return queue_; }
    // Empty when the queue can be calibrated, else why not.
    const std::string &QueueProblem() const { return queueProblem_; }
    const TCalibration &Saved() const { return saved_; }
    const std::string &LoadProblem() const { return loadProblem_; }

    // The paper of the sheet; the measured marks go back to their nominal places.
    void SetPaper(TkpPaperSize paper);
    TkpPaperSize Paper() const { return paper_; }
    const TCalibrationMarks &Marks() const { return marks_; }

    // Where crosshairs A and B landed (millimetres from the sheet's corner) on a sheet
    // printed with the saved calibration: the result becomes the values that cancel the
    // error, or stays and Problem says why it cannot.
    void SetMeasured(TSheetPoint a, TSheetPoint b);
    TSheetPoint MeasuredA() const { return measuredA_; }
    TSheetPoint MeasuredB() const { return measuredB_; }
    // Values set by hand.
    void SetResult(const TCalibration &c);
    const TCalibration &Result() const { return result_; }
    const std::string &Problem() const { return problem_; }

    // A queue, a usable result, and something to save (a damaged file is always replaced).
    bool CanSave() const;
    // Saves the result (a zero result removes the file); it is the saved calibration then.
    // Raises the store's errors.
    void Save();
    // The calibration sheet for the queue, with the saved calibration shown on it.
    void BuildSheet(TKPEngine &engine) const;

private:
    void Reset();

    std::string queue_, queueProblem_ = "no printer chosen", loadProblem_, problem_;
    TCalibration saved_, result_;
    TkpPaperSize paper_ = kpA4;
    TCalibrationMarks marks_ = CalibrationMarks(kpA4);
    TSheetPoint measuredA_ = marks_.A, measuredB_ = marks_.B;
};

} // namespace pressel
