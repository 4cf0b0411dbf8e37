// The text form (.kpt): the text turned into the binary stream, and a form loaded from it.
#include "FuzzSupport.h"
#include "korvanstream/TextForm.h"
#include "kpclasses/KPEngine.h"
#include "kpclasses/KPForm.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>

using namespace pressel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::InstallNullCanvasFactory();
    std::string_view text(reinterpret_cast<const char *>(data), size);
    try {
        std::string binary = ObjectTextToBinary(text);
        ObjectBinaryToText(binary);
    } catch (const std::exception &) {
    }
    TKPEngine engine;
    try {
        engine.Form()->LoadFromText(text);
    } catch (const std::exception &) {
        return 0;
    }
    engine.Form()->SaveToText();
    return 0;
}
