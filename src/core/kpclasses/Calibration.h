// Per-printer calibration: the offset, scale and skew that move what a print queue puts on
// paper to where the design says it belongs. A calibration belongs to a queue, never to a
// form; it is kept in one name=value file per queue in the settings folder and applied by
// the print pipeline after the true-size placement, about the sheet's top-left corner.
#pragma once
#include "base/Errors.h"

#include <string>

namespace pressel {

struct TPrinterGeometry;

// An affine map of the plane: x' = A x + B y + C, y' = D x + E y + F.
struct TAffine {
    double A = 1, B = 0, C = 0, D = 0, E = 1, F = 0;

    void Map(double x, double y, double &outX, double &outY) const {
        outX = A * x + B * y + C;
        outY = D * x + E * y + F;
    }
    bool IsIdentity() const { return A == 1 && B == 0 && C == 0 && D == 0 && E == 1 && F == 0; }
    // This map after `first` (first applied first).
    TAffine After(const TAffine &first) const;
    // Throws EKPError when the map cannot be inverted.
    TAffine Inverse() const;
};

// The correction a queue needs. Every value is 0 for a printer that prints true.
struct TCalibration {
    double OffsetX = 0; // millimetres, to 0.1; positive moves right
    double OffsetY = 0; // millimetres, to 0.1; positive moves down
    double ScaleX = 0;  // per cent, to 0.01; 0.50 stretches by 0.5%, -0.25 shrinks by 0.25%
    double ScaleY = 0;
    double Skew = 0; // degrees, to 0.01; positive turns the print clockwise on the sheet
    // Continuous forms: millimetres per page, to 0.1, added to the length of a custom paper
    // the queue is asked for (the drift after N sheets divided by N; positive when the
    // forms come out ever later, so each page is made that much longer).
    double Feed = 0;

    // The largest values taken: beyond them a calibration is surely a mistake.
    static constexpr double kMaxOffset = 100;
    static constexpr double kMaxScale = 10;
    static constexpr double kMaxSkew = 5;
    static constexpr double kMaxFeed = 5;

    bool IsZero() const;
    bool operator==(const TCalibration &) const = default;
    // The values at their precision (0.1 mm, 0.01 %, 0.01 degree, 0.1 mm per page).
    TCalibration Rounded() const;
    // Empty when every value is finite and within its limit, else what is wrong.
    std::string Problem() const;

    // Sheet millimetres (from the top-left corner) to where they are to be printed.
    TAffine SheetMap() const;
    // The same map in the device pixels of a printer whose geometry is g (the origin is the
    // first printable dot, the sheet's corner at minus the unprintable margins).
    TAffine DeviceMap(const TPrinterGeometry &g) const;

    // "offset X 0.0 mm, offset Y -1.2 mm, scale X 0.00 %, scale Y 0.50 %, skew 0.00 deg",
    // and ", feed 0.2 mm per page" when there is a feed correction.
    std::string Describe() const;
};

// A point on the sheet in millimetres from its top-left corner.
struct TSheetPoint {
    double X = 0, Y = 0;
};

// The calibration that cancels the error measured on a sheet printed with `current`:
// the marks meant for nominal1 and nominal2 (two corners of a rectangle) landed at
// measured1 and measured2. The skew is kept. Throws EKPError when the measurements cannot
// be used (marks in the wrong order, a correction beyond the limits).
TCalibration SolveCalibration(const TCalibration &current, TSheetPoint nominal1,
                              TSheetPoint nominal2, TSheetPoint measured1, TSheetPoint measured2);

// A calibration file that cannot be read as one: "FILE:LINE: reason" (the line left out
// when the reason concerns the whole file).
class ECalibrationError : public EKorvanError {
public:
    using EKorvanError::EKorvanError;
};

// The text of a calibration file for the queue.
std::string FormatCalibration(const std::string &queue, const TCalibration &c);
// Reads the text of a calibration file; raises ECalibrationError naming fileName and the line.
// Blank lines and lines starting with '#' are skipped; a missing name is 0.
TCalibration ParseCalibration(const std::string &text, const std::string &fileName);

// Empty when name can be a print queue's name (and so a calibration's), else why not.
std::string QueueNameProblem(const std::string &name);
// ProgramFolder()/calibration.
std::string CalibrationFolder();
// The file of a queue's calibration; queue names are compared without letter case, as the
// spooler does. Raises EKPError for a name no queue can have.
std::string CalibrationFile(const std::string &queue);
// The queue's calibration: zero when it has no file. Raises ECalibrationError when the file
// is damaged, EFileError when it cannot be read.
TCalibration LoadCalibration(const std::string &queue);
// Writes the queue's calibration file completely or not at all (rounded to the precision);
// raises EKPError for values beyond the limits, EFileError when it cannot be written.
void SaveCalibration(const std::string &queue, const TCalibration &c);
// Removes the queue's calibration file; false when there was none. Raises EFileError when
// it cannot be removed.
bool ResetCalibration(const std::string &queue);

} // namespace pressel
