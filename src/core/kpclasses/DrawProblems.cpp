/*
 * Lists, one readable line each, the objects that painting would draw as nothing: barcodes whose
 * text cannot be encoded, and pictures or page backgrounds that cannot be decoded. Each check
 * walks the pages in order and the direct children of each page. Where and Named build the page
 * and object prefix, and PictureFault judges a single picture. The caller gets an empty list when
 * nothing fails.
 */
#include "kpclasses/DrawProblems.h"

#include "picture/PictureSource.h"
#include "kpclasses/KPEngine.h"
#include "kpclasses/Paint.h"
#include "text/CodePage.h"

#include <utility>

namespace pressel {

namespace {

std::string Where(int page, const std::string &what) {
    // Pages are counted from 0 inside and from 1 in the text: Where(0, "background: x") gives
    // "page 1, background: x".
    return "page " + std::to_string(page + 1) + ", " + what;
}

std::string Named(const char *kind, const std::string &name, int index) {
    const CodePage &cp = CodePage::System();
    // Without a name the object is named by its child index on the page plus one, so the third
    // child is "barcode object 3" whatever kinds come before it; a name is converted from the
    // system code page to UTF-8.
    return name.empty() ? std::string(kind) + " object " + std::to_string(index + 1)
                        : std::string(kind) + " \"" + cp.ToUtf8(name) + "\"";
}

// Why a picture draws nothing, or "" when it draws.
std::string PictureFault(const TPicture &pic) {
    // An empty picture is no fault, and one that PrepareGraphic accepts decodes.
    if (pic.Empty() || PrepareGraphic(pic))
        return "";
    TGraphicSize size = GraphicPixelSize(pic.GraphicClass(), pic.Data());
    // The product is formed in 64 bits, so sides such as 50000 x 50000 = 2,500,000,000 are
    // compared in full.
    if (int64_t(size.Width) * size.Height > TBitmap32::kMaxPixels)
        return "the picture of " + std::to_string(size.Width) + " x " +
               std::to_string(size.Height) + " pixels is too large to decode (at most " +
               std::to_string(TBitmap32::kMaxPixels) + " pixels)";
    // Any other failure is reported with the picture's graphic class.
    return "the picture data (" + pic.GraphicClass() + ") cannot be decoded";
}

} // namespace

std::vector<std::string> BarcodeProblems(TKPEngine &engine) {
    std::vector<std::string> problems;
    const CodePage &cp = CodePage::System();
    for (int p = 0; p < engine.PageCount(); ++p) {
        TKPPage *page = engine.Pages(p);
        for (int k = 0; k < page->ChildCount(); ++k) {
            auto *b = dynamic_cast<TKPBarCode *>(page->Child(k));
            // Objects that are not barcodes, and barcodes with no text, have nothing to report.
            if (!b || b->Text().empty())
                continue;
            // A bitmap read from the form file stands for the text without encoding it; the
            // printer draws the encoding, so that is asked too.
            std::string why = b->Generator().LastError();
            TBarcodeSymbol symbol;
            // A reason the generator already holds is reported as it stands; otherwise Encode is
            // tried and fills why when it fails.
            if (why.empty() && b->Generator().Encode(symbol, why))
                continue;
            problems.push_back(Where(p, Named("barcode", b->ShowName(), k)) + ": the text \"" +
                               cp.ToUtf8(b->Text()) + "\" cannot be encoded: " + why);
        }
    }
    return problems;
}

std::vector<std::string> PictureProblems(TKPEngine &engine) {
    return PictureProblems(engine, kpPaintPrint);
}

std::vector<std::string> PictureProblems(TKPEngine &engine, TkpPaintMode mode) {
    std::vector<std::string> problems;
    TkpPaintOptions opts = PaintOptionsOf(engine.Form());
    // As the page paints its background: printing by the print option, else the show one.
    bool backgrounds = HasOption(opts, mode == kpPaintPrint ? kpPrintBackground : kpShowBackground);
    for (int p = 0; p < engine.PageCount(); ++p) {
        TKPPage *page = engine.Pages(p);
        if (backgrounds) {
            std::string fault = PictureFault(std::as_const(*page).Background());
            if (!fault.empty())
                problems.push_back(Where(p, "background: " + fault));
        }
        for (int k = 0; k < page->ChildCount(); ++k) {
            auto *logo = dynamic_cast<TKPLogo *>(page->Child(k));
            // Barcodes are left to BarcodeProblems, and objects that do not print are not checked.
            if (!logo || dynamic_cast<TKPBarCode *>(logo) || !logo->Prints())
                continue;
            std::string fault = PictureFault(std::as_const(*logo).Picture());
            if (!fault.empty())
                problems.push_back(Where(p, Named("picture", logo->Name(), k)) + ": " + fault);
        }
    }
    return problems;
}

std::vector<std::string> BackgroundProblems(TKPEngine &engine) {
    std::vector<std::string> problems;
    for (int p = 0; p < engine.PageCount(); ++p) {
        // Every page is checked, whatever the form's background options.
        std::string fault = PictureFault(std::as_const(*engine.Pages(p)).Background());
        if (!fault.empty())
            problems.push_back(Where(p, "background: " + fault));
    }
    return problems;
}

} // namespace pressel
