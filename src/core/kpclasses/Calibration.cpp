// Printer calibration: the transform, the solution from measured marks, the file text and
// the store in the settings folder.
#include "kpclasses/Calibration.h"

#include "kpclasses/Paint.h"
#include "text/OutputFile.h"
#include "text/ProgramFolder.h"
#include "text/SmallFile.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>

namespace pressel {

namespace {

// Millimetres per inch, which turns a printer's dots per inch into millimetres per dot in
// DeviceMap.
constexpr double kMmPerInch = 25.4;

// Divided, not multiplied, by the power of ten, so -1.2 is the double nearest to -1.2.
double RoundTo(double v, int decimals) {
    // Only 1 and 2 decimals occur, and any count other than 1 is treated as 2. Example:
    // RoundTo(-1.24, 1) is round(-12.4) / 10 = -1.2.
    double p = decimals == 1 ? 10 : 100;
    double r = std::round(v * p) / p;
    return r == 0 ? 0.0 : r; // no "-0.0"
}

// Fixed-point text, "." whatever the locale.
std::string Fixed(double v, int decimals) {
    char buf[64];
    auto res =
        std::to_chars(buf, buf + sizeof buf, v == 0 ? 0.0 : v, std::chars_format::fixed, decimals);
    return std::string(buf, res.ptr);
}

// One calibration file entry: its name, the member it sets and its decimals. The order of kFields
// is both the order FormatCalibration writes and the index of ParseCalibration's seen flags.
struct Field {
    const char *Name;
    double TCalibration::*Member;
    int Decimals;
};
constexpr Field kFields[] = {
    {"offset-x", &TCalibration::OffsetX, 1}, {"offset-y", &TCalibration::OffsetY, 1},
    {"scale-x", &TCalibration::ScaleX, 2},   {"scale-y", &TCalibration::ScaleY, 2},
    {"skew", &TCalibration::Skew, 2},        {"feed", &TCalibration::Feed, 1},
};

std::string Trim(std::string s) {
    size_t b = s.find_first_not_of(" \t\r");
    size_t e = s.find_last_not_of(" \t\r");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

bool SameName(const std::string &a, const char *b) {
    return strcasecmp(a.c_str(), b) == 0;
}

bool ParseNumber(const std::string &text, double &v) {
    const char *begin = text.data(), *end = text.data() + text.size();
    // from_chars takes no leading '+', so it is skipped here; a '-' is left to from_chars.
    if (begin != end && *begin == '+')
        ++begin;
    auto res = std::from_chars(begin, end, v, std::chars_format::fixed);
    // The fixed format stops at an exponent, so "1e3" leaves text unread and fails. Empty text
    // also fails, and isfinite turns away infinity and NaN.
    return res.ec == std::errc() && res.ptr == end && std::isfinite(v);
}

} // namespace

// Matrix product of the two maps, with this one applied last. If f moves by C = 5 and this one
// doubles (A = 2), then r.A = 2 and r.C = 10, so x goes to 2(x + 5).
TAffine TAffine::After(const TAffine &f) const {
    TAffine r;
    r.A = A * f.A + B * f.D;
    r.B = A * f.B + B * f.E;
    r.C = A * f.C + B * f.F + C;
    r.D = D * f.A + E * f.D;
    r.E = D * f.B + E * f.E;
    r.F = D * f.C + E * f.F + F;
    return r;
}

TAffine TAffine::Inverse() const {
    // The linear part is inverted through its determinant, and the new offset is that inverted
    // part applied to -(C, F). For example, A = 2 and C = 10 give A = 0.5 and C = -5.
    double det = A * E - B * D;
    if (det == 0 || !std::isfinite(det))
        throw EKPError("The calibration cannot be inverted");
    TAffine r;
    r.A = E / det;
    r.B = -B / det;
    r.D = -D / det;
    r.E = A / det;
    r.C = -(r.A * C + r.B * F);
    r.F = -(r.D * C + r.E * F);
    return r;
}

bool TCalibration::IsZero() const {
    return OffsetX == 0 && OffsetY == 0 && ScaleX == 0 && ScaleY == 0 && Skew == 0 && Feed == 0;
}

TCalibration TCalibration::Rounded() const {
    TCalibration r;
    r.OffsetX = RoundTo(OffsetX, 1);
    r.OffsetY = RoundTo(OffsetY, 1);
    r.ScaleX = RoundTo(ScaleX, 2);
    r.ScaleY = RoundTo(ScaleY, 2);
    r.Skew = RoundTo(Skew, 2);
    r.Feed = RoundTo(Feed, 1);
    return r;
}

std::string TCalibration::Problem() const {
    struct Limit {
        const char *What;
        double Value, Max;
        const char *Unit;
    } limits[] = {
        {"offset X", OffsetX, kMaxOffset, " mm"}, {"offset Y", OffsetY, kMaxOffset, " mm"},
        {"scale X", ScaleX, kMaxScale, " %"},     {"scale Y", ScaleY, kMaxScale, " %"},
        {"skew", Skew, kMaxSkew, " degrees"},     {"feed", Feed, kMaxFeed, " mm per page"}};
    // Values are checked in the table's order and only the first failure is reported. The 1e-9
    // margin lets a value exactly at its limit pass; a skew of 6 gives "skew 6.00 degrees is
    // beyond -5 to 5 degrees".
    for (const Limit &l : limits) {
        if (!std::isfinite(l.Value))
            return std::string(l.What) + " is not a number";
        if (std::abs(l.Value) > l.Max + 1e-9)
            return std::string(l.What) + " " + Fixed(l.Value, 2) + l.Unit + " is beyond " +
                   Fixed(-l.Max, 0) + " to " + Fixed(l.Max, 0) + l.Unit;
    }
    return {};
}

TAffine TCalibration::SheetMap() const {
    double t = Skew * std::numbers::pi / 180;
    double c = std::cos(t), s = std::sin(t);
    double sx = 1 + ScaleX / 100, sy = 1 + ScaleY / 100;
    // Scaled first, then turned, both about the corner, then moved.
    TAffine m;
    // The linear part is the turn times the scale, so a point n goes to R(S n) plus the offset.
    // With skew 0 and ScaleX 0.5, A = 1.005 and B = D = 0.
    m.A = c * sx;
    m.B = -s * sy;
    m.C = OffsetX;
    m.D = s * sx;
    m.E = c * sy;
    m.F = OffsetY;
    return m;
}

TAffine TCalibration::DeviceMap(const TPrinterGeometry &g) const {
    if (IsZero() || g.ResolutionX <= 0 || g.ResolutionY <= 0)
        return {};
    // Device pixels to sheet millimetres, the sheet map, and back.
    TAffine toSheet;
    // toSheet turns device pixels into sheet millimetres. At 254 dots per inch a pixel is 0.1 mm,
    // and a printable origin 50 pixels in starts at 5 mm.
    toSheet.A = kMmPerInch / g.ResolutionX;
    toSheet.C = g.OffsetX * toSheet.A;
    toSheet.E = kMmPerInch / g.ResolutionY;
    toSheet.F = g.OffsetY * toSheet.E;
    // Read right to left: device to sheet, then the sheet map, then sheet back to device.
    return toSheet.Inverse().After(SheetMap().After(toSheet));
}

std::string TCalibration::Describe() const {
    return "offset X " + Fixed(OffsetX, 1) + " mm, offset Y " + Fixed(OffsetY, 1) +
           " mm, scale X " + Fixed(ScaleX, 2) + " %, scale Y " + Fixed(ScaleY, 2) + " %, skew " +
           Fixed(Skew, 2) + " deg" +
           (Feed != 0 ? ", feed " + Fixed(Feed, 1) + " mm per page" : std::string());
}

TCalibration SolveCalibration(const TCalibration &current, TSheetPoint n1, TSheetPoint n2,
                              TSheetPoint m1, TSheetPoint m2) {
    // The strict order also keeps n2 - n1, which is divided by below, from being zero.
    if (!(n2.X > n1.X && n2.Y > n1.Y))
        throw EKPError("The calibration marks must lie to the right of and below each other");
    if (!(m2.X > m1.X && m2.Y > m1.Y))
        throw EKPError("The second mark must have been measured to the right of and below the "
                       "first");
    // Where the current calibration sent the marks.
    TAffine sent = current.SheetMap();
    TSheetPoint q1, q2;
    sent.Map(n1.X, n1.Y, q1.X, q1.Y);
    sent.Map(n2.X, n2.Y, q2.X, q2.Y);
    // The printer's own error, per axis: landed = e + d * sent.
    double dx = (m2.X - m1.X) / (q2.X - q1.X), dy = (m2.Y - m1.Y) / (q2.Y - q1.Y);
    double ex = m1.X - dx * q1.X, ey = m1.Y - dy * q1.Y;
    // Where the marks must be sent to land true, taken back through the kept skew.
    TCalibration skewOnly;
    skewOnly.Skew = current.Skew;
    TAffine unturn = skewOnly.SheetMap().Inverse();
    TSheetPoint v1, v2;
    // (n - e) / d is where a mark must be sent to land on n. The kept skew is taken back out so
    // that scale and offset can be fitted without it.
    unturn.Map((n1.X - ex) / dx, (n1.Y - ey) / dy, v1.X, v1.Y);
    unturn.Map((n2.X - ex) / dx, (n2.Y - ey) / dy, v2.X, v2.Y);
    // Fits v = w + s * n per axis; in the example v1.X = 19, sx = 1 and wx = -1.
    double sx = (v2.X - v1.X) / (n2.X - n1.X), sy = (v2.Y - v1.Y) / (n2.Y - n1.Y);
    double wx = v1.X - sx * n1.X, wy = v1.Y - sy * n1.Y;
    TCalibration r;
    // SheetMap applies the offset after the turn, so w is turned by the skew; the example ends at
    // OffsetX -1.0.
    skewOnly.SheetMap().Map(wx, wy, r.OffsetX, r.OffsetY);
    r.ScaleX = (sx - 1) * 100;
    r.ScaleY = (sy - 1) * 100;
    r.Skew = current.Skew;
    r.Feed = current.Feed;
    r = r.Rounded();
    if (std::string why = r.Problem(); !why.empty())
        throw EKPError("The measured positions ask for a correction beyond the limits: " + why);
    return r;
}

std::string FormatCalibration(const std::string &queue, const TCalibration &c) {
    std::string text = "# Printer calibration of the print queue " + queue +
                       "\n# offsets in millimetres (positive moves right and down), scale "
                       "corrections in per cent,\n# skew in degrees (positive turns "
                       "clockwise), all about the sheet's top-left corner;\n# feed in "
                       "millimetres per page, added to a custom paper's length\n";
    TCalibration r = c.Rounded();
    // One name=value line per field, in kFields order and with that field's decimals, e.g.
    // offset-y=-1.2 and scale-x=0.50.
    for (const Field &f : kFields)
        text += std::string(f.Name) + "=" + Fixed(r.*f.Member, f.Decimals) + "\n";
    return text;
}

TCalibration ParseCalibration(const std::string &text, const std::string &fileName) {
    TCalibration c;
    bool seen[std::size(kFields)] = {};
    std::istringstream in(text);
    std::string line;
    // number counts every line, blank and comment lines included, so messages point at the right
    // line in the file.
    int number = 0;
    auto fail = [&](const std::string &why) {
        throw ECalibrationError(fileName + ":" + std::to_string(number) + ": " + why);
    };
    while (std::getline(in, line)) {
        ++number;
        std::string t = Trim(line);
        if (t.empty() || t[0] == '#')
            continue;
        size_t eq = t.find('=');
        if (eq == std::string::npos)
            fail("not a name=value line");
        std::string name = Trim(t.substr(0, eq)), value = Trim(t.substr(eq + 1));
        const Field *field = nullptr;
        size_t index = 0;
        for (; index < std::size(kFields); ++index)
            if (SameName(name, kFields[index].Name)) {
                field = &kFields[index];
                break;
            }
        if (!field)
            fail("an unknown name (known: offset-x, offset-y, scale-x, scale-y, skew, feed)");
        if (seen[index])
            fail(std::string(field->Name) + " is given twice");
        seen[index] = true;
        double v = 0;
        if (!ParseNumber(value, v))
            fail("the value of " + std::string(field->Name) + " is not a number");
        c.*field->Member = v;
        // The value is checked in a calibration that holds only it, so the message concerns this
        // line alone. For example, a line "skew = 7" fails with the skew limit.
        TCalibration one;
        one.*field->Member = v;
        if (std::string why = one.Problem(); !why.empty())
            fail(why);
    }
    return c.Rounded();
}

std::string QueueNameProblem(const std::string &name) {
    // The name becomes a file name in CalibrationFolder, so path separators, "." and ".." are
    // refused; bytes of 0x80 and above pass.
    if (name.empty())
        return "a printer name cannot be empty";
    if (name == "." || name == "..")
        return "\"" + name + "\" cannot be a printer name";
    if (name.size() > 127)
        return "a printer name has at most 127 characters";
    for (unsigned char ch : name)
        if (ch <= ' ' || ch == 0x7F || ch == '/' || ch == '#' || ch == '\\')
            return "a printer name cannot contain spaces, control characters, '/', '\\' or '#'";
    return {};
}

std::string CalibrationFolder() {
    return ProgramFolder() + "/calibration";
}

std::string CalibrationFile(const std::string &queue) {
    if (std::string why = QueueNameProblem(queue); !why.empty())
        throw EKPError("No calibration for \"" + queue + "\": " + why);
    std::string lower = queue;
    // Only ASCII A to Z is lowered, so "HP_Laser" and "hp_laser" share hp_laser.conf, while other
    // bytes stay as they are.
    for (char &ch : lower)
        if (ch >= 'A' && ch <= 'Z')
            ch = static_cast<char>(ch - 'A' + 'a');
    return CalibrationFolder() + "/" + lower + ".conf";
}

TCalibration LoadCalibration(const std::string &queue) {
    std::string path = CalibrationFile(queue);
    std::error_code dirEc;
    // A folder at the file's path is an error; an error from is_directory itself is ignored here.
    if (std::filesystem::is_directory(path, dirEc))
        throw ECalibrationError(path + ": a folder, not a calibration file");
    std::error_code ec;
    // Only a path that does not exist at all means no calibration. A link pointing to nothing is
    // not not_found, so it goes on to ReadSmallFile.
    if (std::filesystem::symlink_status(path, ec).type() == std::filesystem::file_type::not_found)
        return {};
    return ParseCalibration(ReadSmallFile(path), path);
}

void SaveCalibration(const std::string &queue, const TCalibration &c) {
    std::string path = CalibrationFile(queue);
    TCalibration r = c.Rounded();
    // The limits are checked before the folder is created, so values beyond them leave the disk
    // untouched.
    if (std::string why = r.Problem(); !why.empty())
        throw EKPError("The calibration of " + queue + " was not saved: " + why);
    std::error_code ec;
    std::filesystem::create_directories(CalibrationFolder(), ec);
    if (ec)
        throw EFileError("Cannot create folder " + CalibrationFolder() + ": " + ec.message());
    WriteOutputFile(path, FormatCalibration(queue, r));
}

bool ResetCalibration(const std::string &queue) {
    std::string path = CalibrationFile(queue);
    std::error_code ec;
    bool removed = std::filesystem::remove(path, ec);
    if (ec)
        throw EFileError("Cannot remove file " + path + ": " + ec.message());
    return removed;
}

} // namespace pressel
