/*
 * Registers the core's built-in writers with the save dispatch: PDF through its converter, and the
 * image and RTF formats through RegisterImageExporters.
 */
#include "kpclasses/Exporters.h"

#include "kpPDF/KP6toPDFConverter.h"
#include "kpPDF/PdfText.h"
#include "kpclasses/FormFiles.h"
#include "kpclasses/ImageExports.h"

#include <mutex>

namespace pressel {

void RegisterStandardExporters() {
    static std::once_flag once;
    // Later calls do nothing; concurrent first calls wait for the one registration.
    std::call_once(once, [] {
        RegisterFormExporter(".pdf", [](TKPEngine &engine, const std::string &fileName) {
            TKP6toPDFConverter pdf;
            pdf.CreationDate = NowDateTime();
            pdf.Convert(&engine);
            pdf.SaveToFile(fileName);
        });
        RegisterImageExporters(); // .emf, .wmf, .bmp, .gif, .rtf
    });
}

} // namespace pressel
