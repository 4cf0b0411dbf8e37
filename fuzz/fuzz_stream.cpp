// The binary component stream (.kpb and the stream inside .kpx): a form read from the bytes,
// then written again in both forms, which must never fail on what the reader accepted.
#include "FuzzSupport.h"
#include "korvanstream/MemoryStream.h"
#include "korvanstream/TextForm.h"
#include "kpclasses/KPEngine.h"
#include "kpclasses/KPForm.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>

using namespace pressel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::InstallNullCanvasFactory();
    TKPEngine engine;
    TMemoryStream in(std::string(reinterpret_cast<const char *>(data), size));
    try {
        engine.Form()->LoadFromStream(in);
    } catch (const std::exception &) {
        return 0;
    }
    TMemoryStream out;
    engine.Form()->SaveToStream(out);
    ObjectBinaryToText(out.Data());
    return 0;
}
