// What a user does with a form read from a hostile file: every page painted in each mode
// (autosize, wrapping, pictures, barcodes, grid), recorded as a metafile, and the whole form
// exported as PDF, all in memory.
#include "FuzzSupport.h"
#include "korvanstream/MemoryStream.h"
#include "kpPDF/KP6toPDFConverter.h"
#include "kpRTF/ImageExports.h"
#include "kpclasses/KPEngine.h"
#include "kpclasses/KPForm.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>

using namespace pressel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::InstallNullCanvasFactory();
    TKPEngine engine;
    engine.SetWantExceptions(false);
    TMemoryStream in(std::string(reinterpret_cast<const char *>(data), size));
    try {
        engine.Form()->LoadFromStream(in);
    } catch (const std::exception &) {
        return 0;
    }
    // A few pages are enough: every page takes the same paths.
    int pages = std::min(engine.PageCount(), 3);
    for (int i = 0; i < pages; ++i) {
        TKPPage *page = engine.Pages(i);
        fuzz::NullCanvas canvas;
        // At the page's own size, as on screen at 100%, within a sane bound.
        TRect r{0, 0, std::clamp(page->Width(), 1, 4000), std::clamp(page->Height(), 1, 4000)};
        for (TkpPaintMode mode :
             {kpPaintView, kpPaintDesign, kpPaintActive, kpPaintPrint, kpPaintPrintDesign}) {
            try {
                page->PaintPage(canvas, r, mode);
            } catch (const std::exception &) {
            }
        }
        try {
            PageMetafile(*page);
        } catch (const std::exception &) {
        }
    }
    try {
        TKP6toPDFConverter pdf;
        pdf.Convert(&engine);
        pdf.SaveToString();
    } catch (const std::exception &) {
    }
    return 0;
}
