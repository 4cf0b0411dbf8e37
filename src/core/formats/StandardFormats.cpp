/*
 * Fills the load and save dispatch with the standard writers and readers, keyed by file extension;
 * .emf and .wmf get both an exporter and an importer. RegisterStandardFormats runs the two
 * registration passes inside std::call_once, so they run once per process however many callers or
 * threads reach it.
 */
#include "formats/StandardFormats.h"

#include "base/Errors.h"
#include "kpPDF/KP6toPDFConverter.h"
#include "kpPDF/PdfText.h"
#include "kpRTF/ImageExports.h"
#include "kpRTF/RtfWriter.h"
#include "kpclasses/FormFiles.h"
#include "kpclasses/KPEngine.h"
#include "kpconvert/MetafileImport.h"
#include "kpconvert/QznImport.h"

#include <mutex>

namespace pressel {

namespace {

void RegisterExporters() {
    RegisterFormExporter(".pdf", [](TKPEngine &engine, const std::string &fileName) {
        TKP6toPDFConverter pdf;
        // Each save stamps the PDF with the time of that save.
        pdf.CreationDate = NowDateTime();
        pdf.Convert(&engine);
        pdf.SaveToFile(fileName);
    });
    // The pictures hold the form's first page, the RTF document every page.
    auto firstPage = [](TPictureKind kind) {
        // Each picture exporter writes page 0 only and raises EKPError for a form without pages,
        // before any file is written.
        return [kind](TKPEngine &engine, const std::string &fileName) {
            TKPPage *page = engine.PageCount() > 0 ? engine.Pages(0) : nullptr;
            if (!page)
                throw EKPError("The form has no pages");
            ExportPicture(*page, fileName, kind);
        };
    };
    RegisterFormExporter(".emf", firstPage(pkEmf));
    RegisterFormExporter(".wmf", firstPage(pkWmf));
    RegisterFormExporter(".bmp", firstPage(pkBmp));
    RegisterFormExporter(".gif", firstPage(pkGif));
    RegisterFormExporter(".rtf", ExportRtf);
}

void RegisterImporters() {
    RegisterFormImporter(".qzn", ImportQznFile);
    RegisterFormImporter(".emf", ImportMetafileFile);
    RegisterFormImporter(".wmf", ImportMetafileFile);
}

} // namespace

void RegisterStandardFormats() {
    static std::once_flag once;
    // If a registration throws, call_once leaves the flag unset, so a later call runs both passes
    // again.
    std::call_once(once, [] {
        RegisterExporters();
        RegisterImporters();
    });
}

} // namespace pressel
