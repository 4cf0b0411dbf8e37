// calibration-sheet and calibrate: measuring a print queue's offset, scale and skew once,
// and keeping them for every job to that queue.
#include "Cli.h"

#include "QtPrinter.h"
#include "kpclasses/CalibrationSheet.h"
#include "kpclasses/KPEngine.h"

#include <charconv>
#include <cmath>
#include <iostream>

namespace pressel::cli {

namespace {

// A decimal number of an option ("-1.2", "+0.5"; "." whatever the locale).
double Number(const std::string &option, const std::string &text) {
    // Takes the text as a pointer range so a leading plus can be stepped over before parsing.
    const char *begin = text.data(), *end = text.data() + text.size();
    // std::from_chars takes a leading minus but not a plus, so one plus is skipped: "+0.5" parses
    // as 0.5, and a bare "+" leaves an empty range that fails below.
    if (begin != end && *begin == '+')
        ++begin;
    double v = 0;
    // chars_format::fixed takes no exponent, so "1e3" stops at the 'e'; from_chars ignores the
    // locale, so the separator is always '.'.
    auto res = std::from_chars(begin, end, v, std::chars_format::fixed);
    // Refuses empty text, values out of a double's range, trailing characters such as "1.2mm" (ptr
    // short of end), and "inf" or "nan", which from_chars accepts but isfinite does not.
    if (text.empty() || res.ec != std::errc() || res.ptr != end || !std::isfinite(v))
        throw UsageError("option --" + option + " needs a number, not \"" + text + "\"");
    return v;
}

// A4 unless --paper is given; an unknown name is a usage error that lists the known papers.
TkpPaperSize PaperOption(const Args &a) {
    TkpPaperSize paper = kpA4;
    if (a.Has("paper") && !PaperByName(a.Get("paper"), paper))
        throw UsageError("unknown paper \"" + a.Get("paper") + "\" (known: " + PaperNameList() +
                         ")");
    return paper;
}

// The single positional argument is the queue name, refused with QueueNameProblem's reason when
// that is not empty.
std::string QueueArgument(const Args &a) {
    if (a.positional.size() != 1)
        throw UsageError(a.positional.empty() ? "missing argument" : "too many arguments");
    const std::string &name = a.positional[0];
    if (std::string why = QueueNameProblem(name); !why.empty())
        throw UsageError(why);
    return name;
}

// A value zero, including -0.0, is written as 0.0 so a cleared setting prints "0.0" rather than
// "-0.0".
std::string Fixed(double v, int decimals) {
    char buf[64];
    auto res =
        std::to_chars(buf, buf + sizeof buf, v == 0 ? 0.0 : v, std::chars_format::fixed, decimals);
    return std::string(buf, res.ptr);
}

void Show(const std::string &queue, const TCalibration &c) {
    std::cout << "print queue " << queue << "\n"
              << "offset X  " << Fixed(c.OffsetX, 1) << " mm\n"
              << "offset Y  " << Fixed(c.OffsetY, 1) << " mm\n"
              << "scale X   " << Fixed(c.ScaleX, 2) << " %\n"
              << "scale Y   " << Fixed(c.ScaleY, 2) << " %\n"
              << "skew      " << Fixed(c.Skew, 2) << " degrees\n"
              << "feed      " << Fixed(c.Feed, 1) << " mm per page\n";
}

} // namespace

// Parsing starts at argv[2]; no flags are accepted, only the four value options.
int CmdCalibrationSheet(int argc, char **argv) {
    Args a = Args::Parse(argc, argv, 2, {"pdf", "printer", "paper", "calibration"}, {});
    if (a.help) {
        std::cout
            << "usage: pressel-cli calibration-sheet (--printer NAME | --pdf OUT "
               "[--calibration NAME]) [--paper A4|Letter|...]\n\n"
               "Prints the calibration sheet on the print queue NAME, with the queue's current "
               "calibration, or into the PDF file OUT: crosshairs at 20 mm from each edge "
               "(A top left, B bottom right, C and D) and at the centre, millimetre rulers from "
               "the sheet's corner, and the calibration in force. Measure where the centres of "
               "A and B landed, in millimetres from the sheet's top-left corner, and give them "
               "to pressel-cli calibrate NAME --measured XA,YA,XB,YB with the same --paper "
               "(default A4). "
            << kCalibrationHelp << "\n";
        return kExitOk;
    }
    // The queue comes through --printer, so any positional argument is refused.
    if (!a.positional.empty())
        throw UsageError("too many arguments");
    // Exactly one output: both or neither of --pdf and --printer is a usage error.
    if (a.Has("pdf") == a.Has("printer"))
        throw UsageError("give either --pdf OUT or --printer NAME");
    if (a.Has("pdf") && a.Get("pdf").empty())
        throw UsageError("option --pdf needs a file name");
    if (a.Has("calibration") && !a.Has("pdf"))
        throw UsageError("--calibration goes with --pdf: a print queue gets its own calibration");
    TkpPaperSize paper = PaperOption(a);
    std::string calibration = CalibrationOption(a);

    auto printer = a.Has("pdf") ? TQtPrinterBackend::ToPdf(a.Get("pdf"))
                                : TQtPrinterBackend::ToPrinter(a.Get("printer"));
    printer->SetCalibrationName(calibration);
    // The calibration printed on the sheet is the printer's own, or for a PDF the one named by
    // --calibration; it is empty for a PDF without it.
    std::string queue = a.Has("printer") ? a.Get("printer") : calibration;
    // The sheet shows the calibration it is printed with; a damaged file prints nothing.
    CheckCalibration(queue);
    // With no queue the sheet is drawn with a default TCalibration instead of a loaded one.
    TCalibration current = queue.empty() ? TCalibration{} : LoadCalibration(queue);
    TKPEngine engine;
    BuildCalibrationSheet(engine, paper, queue, current);
    // Claiming the printer comes after the sheet is built, and its failure is reported in the same
    // words as a failed page.
    try {
        printer->Claim();
    } catch (const std::exception &e) {
        throw std::runtime_error(std::string("Error printing page: ") + e.what());
    }
    try {
        // The sheet is the engine's first and only page.
        PrintRange(engine, *printer, 1, 1);
    } catch (const EPrintError &e) {
        throw std::runtime_error(e.Describe());
    }
    return kExitOk;
}

int CmdCalibrate(int argc, char **argv) {
    Args a = Args::Parse(
        argc, argv, 2,
        {"measured", "paper", "offset-x", "offset-y", "scale-x", "scale-y", "skew", "feed"},
        {"reset"});
    if (a.help) {
        std::cout
            << "usage: pressel-cli calibrate NAME [--measured XA,YA,XB,YB [--paper A4|...]] "
               "[--offset-x MM] [--offset-y MM] [--scale-x PCT] [--scale-y PCT] [--skew DEG] "
               "[--feed MM] "
               "[--reset]\n\n"
               "Shows or sets the calibration of the print queue NAME, which every job to that "
               "queue gets after the true-size placement, about the sheet's top-left corner: "
               "offsets in millimetres (to 0.1; positive moves right and down, at most 100), "
               "scale corrections in per cent (to 0.01; 0.50 stretches by 0.5%, -0.25 shrinks "
               "by 0.25%, at most 10) and the paper-feed skew in degrees (to 0.01; positive "
               "turns clockwise, at most 5). Continuous forms (tractor feed) also take a feed "
               "correction in millimetres per page (to 0.1, at most 5), added to the length of "
               "a custom paper the queue is asked for: print N forms, measure how far the last "
               "one drifted down (positive) or up, and give the drift divided by N. Without "
               "options it prints them.\n\n"
               "--measured takes where the centres of crosshairs A and B of a calibration sheet "
               "printed on NAME landed, in millimetres from the sheet's top-left corner, works "
               "out the offsets and scales that cancel the error from the calibration the "
               "sheet was printed with, and saves them (the skew and feed are kept). --offset-x, "
               "--offset-y, --scale-x, --scale-y, --skew and --feed set values directly (negative "
               "values as they are: --offset-y -1.2), the others are kept; --reset sets every "
               "value to 0 first.\n\n"
               "The calibration is kept in calibration/NAME.conf of the settings folder "
               "($PRESSEL_HOME, else $XDG_CONFIG_HOME/pressel, else ~/.config/pressel); form "
               "files are never changed.\n";
        return kExitOk;
    }
    // The queue name is checked before any option combination, so a bad name is reported first.
    std::string queue = QueueArgument(a);
    static const char *const direct[] = {"offset-x", "offset-y", "scale-x",
                                         "scale-y",  "skew",     "feed"};
    bool setsDirect = false;
    for (const char *o : direct)
        setsDirect = setsDirect || a.Has(o);
    if (a.Has("paper") && !a.Has("measured"))
        throw UsageError("--paper goes with --measured");
    if (a.Has("measured") && setsDirect)
        throw UsageError("give either --measured or values to set, not both");

    // With no measurement, no direct value and no --reset the command only shows what is saved.
    if (!a.Has("measured") && !setsDirect && !a.Has("reset")) {
        Show(queue, LoadCalibration(queue));
        return kExitOk;
    }

    TCalibration c;
    // --reset starts from a default TCalibration and never reads the file, which is the way past a
    // damaged one.
    if (!a.Has("reset")) {
        try {
            c = LoadCalibration(queue);
        } catch (const ECalibrationError &e) {
            throw std::runtime_error(std::string(e.what()) +
                                     " (--reset starts again from 0, or mend the file)");
        }
    }
    if (a.Has("measured")) {
        std::string text = a.Get("measured");
        double v[4];
        size_t pos = 0;
        for (int i = 0; i < 4; ++i) {
            size_t comma = text.find(',', pos);
            // Each of the first three numbers must be followed by a comma and the fourth must not:
            // "1,2,3" fails at the third, "1,2,3,4,5" at the fourth.
            if ((i < 3) != (comma != std::string::npos))
                throw UsageError("option --measured needs four numbers XA,YA,XB,YB, not \"" + text +
                                 "\"");
            v[i] =
                Number("measured", text.substr(pos, comma == std::string::npos ? std::string::npos
                                                                               : comma - pos));
            // After the fourth number comma is npos and pos wraps to 0, but the loop has ended.
            pos = comma + 1;
        }
        // The expected crosshair centres come from the same paper the sheet was printed on, so
        // --paper must match the sheet's.
        TCalibrationMarks m = CalibrationMarks(PaperOption(a));
        // The previous calibration c is passed in so the solved offsets and scales cancel the
        // error on top of it; skew and feed come through from c.
        c = SolveCalibration(c, m.A, m.B, {v[0], v[1]}, {v[2], v[3]});
    }
    // Direct values override only the fields given; with --reset the others stay at their default.
    TCalibration set = c;
    if (a.Has("offset-x"))
        set.OffsetX = Number("offset-x", a.Get("offset-x"));
    if (a.Has("offset-y"))
        set.OffsetY = Number("offset-y", a.Get("offset-y"));
    if (a.Has("scale-x"))
        set.ScaleX = Number("scale-x", a.Get("scale-x"));
    if (a.Has("scale-y"))
        set.ScaleY = Number("scale-y", a.Get("scale-y"));
    if (a.Has("skew"))
        set.Skew = Number("skew", a.Get("skew"));
    if (a.Has("feed"))
        set.Feed = Number("feed", a.Get("feed"));
    // Checked as it is kept, so the value named is the value refused.
    set = set.Rounded();
    if (std::string why = set.Problem(); !why.empty())
        throw UsageError(why);
    // An all-zero calibration deletes the saved one through ResetCalibration instead of saving
    // zeros.
    if (set.IsZero())
        ResetCalibration(queue);
    else
        SaveCalibration(queue, set);
    // Shows the rounded values, which are what was saved.
    Show(queue, set);
    return kExitOk;
}

} // namespace pressel::cli
