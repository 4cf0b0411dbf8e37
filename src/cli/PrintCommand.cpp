// print: the pages of a form through the print pipeline, into a PDF file or onto a
// CUPS print queue.
#include "Cli.h"

#include "QtPlatform.h"
#include "QtPrinter.h"
#include "kpclasses/DrawProblems.h"
#include "kpclasses/FormFiles.h"
#include "kpclasses/KPEngine.h"

#include <algorithm>
#include <filesystem>
#include <iostream>

namespace pressel::cli {

std::string CalibrationOption(const Args &a) {
    if (!a.Has("calibration"))
        return {};
    std::string name = a.Get("calibration");
    if (std::string why = QueueNameProblem(name); !why.empty())
        throw UsageError("option --calibration: " + why);
    std::error_code ec;
    if (!std::filesystem::exists(CalibrationFile(name), ec))
        Message("the print queue " + name + " has no calibration saved (" + CalibrationFile(name) +
                "): nothing is corrected");
    return name;
}

void ApplyBackgroundOption(const Args &a, TKPEngine &engine) {
    if (a.Has("background"))
        engine.SetPaintOptions(
            static_cast<TkpPaintOptions>(engine.PaintOptions() | (1u << kpPrintBackground)));
}

void CheckCalibration(const std::string &queue) {
    if (queue.empty() || !QueueNameProblem(queue).empty())
        return; // no calibration file can belong to it
    try {
        LoadCalibration(queue);
    } catch (const std::exception &e) {
        // The message names the file and the line, never what the file holds.
        throw std::runtime_error("Nothing was printed: the calibration of the print queue " +
                                 queue + " cannot be read: " + e.what() +
                                 " (pressel-cli calibrate " + queue + " --reset removes it)");
    }
}

void InstallCalibrationWarning() {
    // A calibration damaged while a run lasts fails the job that meets it: a page printed
    // uncalibrated would miss the boxes of the form.
    CalibrationWarningHandler() = [](const std::string &, const std::string &) { return false; };
}

int CmdPrint(int argc, char **argv) {
    Args a = Args::Parse(argc, argv, 2, {"pdf", "printer", "from", "to", "calibration"},
                         {"design", "strict", "background"});
    if (a.help) {
        std::cout << "usage: pressel-cli print IN (--pdf OUT [--calibration NAME] | --printer "
                     "NAME) [--from N] [--to M] [--design] [--background] [--strict]\n\nPrints "
                     "pages N to M (from 1; default every page) of the form IN at true size, "
                     "each page on its own paper, orientation, duplex and colour: into the PDF "
                     "file OUT, or on the print queue NAME. --design prints the design aids too. "
                  << kBackgroundHelp << " " << kCalibrationHelp << " " << kStrictHelp << "\n";
        return kExitOk;
    }
    if (a.positional.size() != 1)
        throw UsageError(a.positional.empty() ? "missing argument" : "too many arguments");
    if (a.Has("pdf") == a.Has("printer"))
        throw UsageError("give either --pdf OUT or --printer NAME");
    if (a.Has("pdf") && a.Get("pdf").empty())
        throw UsageError("option --pdf needs a file name");
    int from = a.GetInt("from", 0), to = a.GetInt("to", 0);
    if (a.Has("from") && from < 1)
        throw UsageError("option --from counts from 1");
    if (a.Has("to") && to < 1)
        throw UsageError("option --to counts from 1");
    if (a.Has("calibration") && !a.Has("pdf"))
        throw UsageError("--calibration goes with --pdf: a print queue gets its own calibration");
    std::string calibration = CalibrationOption(a);

    EnsureGuiApplication();
    TKPEngine engine;
    const std::string &in = a.positional[0];
    ReadForm(in, a.Has("strict"),
             [&](TReadWarnings *skipped) { return LoadFormFile(engine, in, skipped); });
    engine.PrintDesign = a.Has("design");
    ApplyBackgroundOption(a, engine); // before the check: a background that prints is drawn
    // Barcodes and pictures that would draw nothing are reported, and nothing is printed.
    std::vector<std::string> problems = BarcodeProblems(engine);
    const TkpPaintMode mode = engine.PrintDesign ? kpPaintPrintDesign : kpPaintPrint;
    for (const std::string &p : PictureProblems(engine, mode))
        problems.push_back(p);
    for (const std::string &p : problems)
        Message(in + ": " + p);
    // A background the print leaves out is still named: the form file is damaged.
    for (const std::string &p : BackgroundProblems(engine))
        if (std::find(problems.begin(), problems.end(), p) == problems.end())
            Message(in + ": " + p + " (not printed: the form prints no backgrounds)");
    if (!problems.empty())
        throw std::runtime_error("Nothing was printed: objects of the form cannot be drawn");
    RefuseInputAsOutput(a.Get("pdf"), {in});
    auto printer = a.Has("pdf") ? TQtPrinterBackend::ToPdf(a.Get("pdf"))
                                : TQtPrinterBackend::ToPrinter(a.Get("printer"));
    printer->SetCalibrationName(calibration);
    CheckCalibration(printer->CalibrationName());
    try {
        printer->Claim();
    } catch (const std::exception &e) {
        throw std::runtime_error(std::string("Error printing page: ") + e.what());
    }
    try {
        PrintRange(engine, *printer, from, to);
    } catch (const EPrintError &e) {
        throw std::runtime_error(e.Describe());
    }
    return kExitOk;
}

} // namespace pressel::cli
