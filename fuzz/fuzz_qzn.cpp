// Import of the older forms product's .qzn files.
#include "FuzzSupport.h"
#include "kpconvert/QznImport.h"
#include "kpclasses/KPForm.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>

using namespace pressel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::InstallNullCanvasFactory();
    TKPEngine engine;
    // Import and the save to text share one try, so an exception from either ends the input
    // quietly with 0; only crashes and sanitizer reports count as findings.
    try {
        ImportQzn(engine, std::string_view(reinterpret_cast<const char *>(data), size));
        engine.Form()->SaveToText();
    } catch (const std::exception &) {
    }
    return 0;
}
