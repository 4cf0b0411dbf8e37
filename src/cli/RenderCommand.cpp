// render: one page of a form painted into a PNG image, as the displays and exports paint it.
#include "Cli.h"

#include "QtCanvas.h"
#include "QtOutput.h"
#include "QtPlatform.h"
#include "canvas/Bitmap.h"
#include "kpclasses/DrawProblems.h"
#include "kpclasses/FormFiles.h"

#include <QImageWriter>

#include <cmath>
#include <iostream>

namespace pressel::cli {

namespace {

// Mode names must match exactly and are case-sensitive: "View" is a usage error.
TkpPaintMode ParseMode(const std::string &s) {
    static const std::pair<const char *, TkpPaintMode> modes[] = {
        {"view", kpPaintView},
        {"design", kpPaintDesign},
        {"active", kpPaintActive},
        {"print", kpPaintPrint},
        {"printdesign", kpPaintPrintDesign}};
    for (const auto &[name, mode] : modes)
        if (s == name)
            return mode;
    throw UsageError("unknown mode \"" + s + "\" (view, design, active, print or printdesign)");
}

// The whole string must be a number above zero, so "150%" is rejected and "1e2" gives 100; stod's
// exceptions for no digits or out-of-range values fall through to the same usage error.
double ParseZoom(const std::string &s) {
    try {
        size_t used = 0;
        double z = std::stod(s, &used);
        if (used == s.size() && z > 0 && std::isfinite(z))
            return z;
    } catch (const std::exception &) {
    }
    throw UsageError("option --zoom needs a percentage above 0, not \"" + s + "\"");
}

} // namespace

int CmdRender(int argc, char **argv) {
    Args a = Args::Parse(argc, argv, 2, {"page", "mode", "zoom"}, {"strict"});
    if (a.help) {
        std::cout << "usage: pressel-cli render IN OUT.png [--page N] [--mode "
                     "view|design|active|print|printdesign] [--zoom PCT] [--strict]\n\nPaints "
                     "page N (from 1, default 1) of the form IN into a PNG image of the page's "
                     "size times PCT/100 (default 100), in the given paint mode (default view). A "
                     "barcode whose text its symbology cannot encode and a picture that cannot "
                     "be decoded draw nothing: each is named on stderr with the reason, and the "
                     "image is written without it. "
                  << kStrictHelp << "\n";
        return kExitOk;
    }
    if (a.positional.size() != 2)
        throw UsageError(a.positional.size() < 2 ? "missing argument" : "too many arguments");
    int pageNumber = a.GetInt("page", 1);
    TkpPaintMode mode = ParseMode(a.Get("mode", "view"));
    double zoom = ParseZoom(a.Get("zoom", "100"));
    if (pageNumber < 1)
        throw UsageError("option --page counts from 1");

    EnsureGuiApplication();
    TKPEngine engine;
    const std::string &in = a.positional[0];
    ReadForm(in, a.Has("strict"),
             [&](TReadWarnings *skipped) { return LoadFormFile(engine, in, skipped); });
    // The engine is in designing state only for the two design modes.
    engine.Designing = mode == kpPaintDesign || mode == kpPaintPrintDesign;
    if (pageNumber > engine.PageCount())
        throw std::runtime_error("The form has no page " + std::to_string(pageNumber) +
                                 " (it has " + std::to_string(engine.PageCount()) + ")");
    TKPPage *page = engine.Pages(pageNumber - 1);
    // Sizes are truncated: a page 100 wide at zoom 150 gives 150 pixels, and at zoom 0.5 it gives
    // 0, which is refused as empty.
    double w = std::trunc(page->Width() * zoom / 100), h = std::trunc(page->Height() * zoom / 100);
    if (w < 1 || h < 1)
        throw std::runtime_error("The page is empty at this zoom");
    // The product is taken in double, so a huge zoom cannot overflow an integer before the limit
    // is checked.
    if (w * h > double(TBitmap32::kMaxPixels))
        throw std::runtime_error("The image would be too large");
    TQtRasterCanvas canvas{int32_t(w), int32_t(h)};
    page->PaintPage(canvas, {0, 0, int32_t(w), int32_t(h)}, mode);
    // What the page left out is said, object by object.
    const std::string here = "page " + std::to_string(pageNumber) + ", ";
    std::vector<std::string> problems = BarcodeProblems(engine);
    for (const std::string &p : PictureProblems(engine, mode))
        problems.push_back(p);
    // Only problems whose text begins with "page N, " for the rendered page are reported; those on
    // other pages are left unsaid.
    for (const std::string &p : problems)
        if (p.compare(0, here.size(), here) == 0)
            Message(in + ": " + p + " (drawn without it)");
    // The image goes in completely or not at all: a failed write keeps the old file.
    RefuseInputAsOutput(a.positional[1], {in});
    TOutputFile out(a.positional[1]);
    TOutputDevice device(out);
    QImageWriter writer(&device, "png");
    bool written = writer.write(canvas.FinishImage());
    device.close();
    // Commit runs when the image was written, or when the file itself failed, so that its own
    // error is raised; a writer failure with no file error skips Commit and reports the writer's
    // message instead.
    if (written || out.Error() != 0)
        out.Commit(); // raises the write error with its reason
    if (!written)
        throw std::runtime_error("Cannot create file " + out.Path() + ": " +
                                 writer.errorString().toStdString());
    return kExitOk;
}

} // namespace pressel::cli
