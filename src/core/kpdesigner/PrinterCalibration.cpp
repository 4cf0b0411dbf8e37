/*
 * Holds the printer calibration dialog's state for one printer queue: the calibration saved in the
 * store, the nominal marks of the chosen paper, the measured marks and the result solved from
 * them. SelectQueue and SetPaper both end in Reset, which puts the measured marks back on the
 * nominal ones and the result back on the saved values. SetMeasured and SetResult change only the
 * result and its problem. Save stores the result and makes it the new saved baseline.
 */
#include "kpdesigner/PrinterCalibration.h"

namespace pressel {

void TPrinterCalibrationModel::SelectQueue(const std::string &queue) {
    queue_ = queue;
    // A queue name problem skips the load, so saved_ stays at its zero value.
    queueProblem_ = queue.empty() ? std::string("no printer chosen") : QueueNameProblem(queue);
    loadProblem_.clear();
    saved_ = TCalibration{};
    if (queueProblem_.empty()) {
        try {
            saved_ = LoadCalibration(queue);
        } catch (const std::exception &e) {
            loadProblem_ = e.what();
        }
    }
    Reset();
}

void TPrinterCalibrationModel::SetPaper(TkpPaperSize paper) {
    paper_ = paper;
    marks_ = CalibrationMarks(paper);
    Reset();
}

void TPrinterCalibrationModel::Reset() {
    measuredA_ = marks_.A;
    measuredB_ = marks_.B;
    result_ = saved_;
    problem_.clear();
}

void TPrinterCalibrationModel::SetMeasured(TSheetPoint a, TSheetPoint b) {
    measuredA_ = a;
    measuredB_ = b;
    try {
        // The solve starts from saved_ because the sheet was printed with the saved calibration.
        // On failure result_ keeps its last value and only problem_ changes.
        result_ = SolveCalibration(saved_, marks_.A, marks_.B, a, b);
        problem_.clear();
    } catch (const std::exception &e) {
        problem_ = e.what();
    }
}

void TPrinterCalibrationModel::SetResult(const TCalibration &c) {
    result_ = c.Rounded();
    problem_ = result_.Problem();
}

bool TPrinterCalibrationModel::CanSave() const {
    return queueProblem_.empty() && problem_.empty() &&
           (!(result_ == saved_) || !loadProblem_.empty());
}

void TPrinterCalibrationModel::Save() {
    if (!queueProblem_.empty())
        throw EKPError(queueProblem_);
    if (!problem_.empty())
        throw EKPError(problem_);
    if (result_.IsZero())
        ResetCalibration(queue_);
    else
        SaveCalibration(queue_, result_);
    saved_ = result_;
    loadProblem_.clear();
    Reset();
}

void TPrinterCalibrationModel::BuildSheet(TKPEngine &engine) const {
    BuildCalibrationSheet(engine, paper_, queue_, saved_);
}

} // namespace pressel
