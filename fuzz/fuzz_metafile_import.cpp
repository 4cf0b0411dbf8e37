// Importing a drawing: an enhanced metafile, or a Windows metafile converted first, becomes
// page objects.
#include "FuzzSupport.h"
#include "metafile/WmfToEmf.h"
#include "kpconvert/MetafileImport.h"
#include "kpclasses/KPForm.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>

using namespace pressel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::InstallNullCanvasFactory();
    std::string_view bytes(reinterpret_cast<const char *>(data), size);
    std::string converted;
    if (IsWindowsMetafile(bytes)) {
        converted = ConvertWmfToEmf(bytes);
        bytes = converted;
    }
    TKPEngine engine;
    try {
        ImportMetafile(engine, bytes);
        engine.Form()->SaveToText();
    } catch (const std::exception &) {
    }
    return 0;
}
