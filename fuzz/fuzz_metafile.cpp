// Metafiles played onto a canvas: the bytes as they come (the player takes enhanced and
// Windows metafiles), and as the metafile picture of a form.
#include "FuzzSupport.h"
#include "metafile/MetafilePlayer.h"
#include "picture/Picture.h"
#include "picture/PictureSource.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>

using namespace pressel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char *>(data), size);
    // Small limits keep each run short; the limits themselves are what stops hostile files.
    TMetafileLimits limits;
    limits.MaxRecords = 20000;
    limits.MaxWork = 2000000;
    fuzz::NullCanvas canvas;
    PlayMetafile(canvas, TRect{0, 0, 300, 200}, bytes, limits);
    PlayMetafile(canvas, TRect{10, 10, 11, 11}, bytes, limits);

    TPicture picture;
    try {
        picture.SetGraphic(kGraphicMetafile, std::string(bytes));
    } catch (const std::exception &) {
        return 0;
    }
    if (auto emf = PlayableMetafile(picture))
        PlayMetafile(canvas, TRect{0, 0, 50, 50}, *emf, limits);
    return 0;
}
