// Pictures: the first byte picks the decoder (BMP, JPEG, GIF, icon, or a picture value of
// the form stream decoded with TPicture::DecodeData), the rest is the data.
#include "picture/Picture.h"
#include "picture/PictureDecode.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>

using namespace pressel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    std::string_view file(reinterpret_cast<const char *>(data) + 1, size - 1);
    TBitmap32 bitmap;
    switch (data[0] % 5) {
    case 0:
        DecodeBmp(file, bitmap);
        break;
    case 1:
        DecodeJpeg(file, bitmap);
        break;
    case 2:
        DecodeGif(file, bitmap);
        break;
    case 3:
        DecodeIcon(file, bitmap);
        break;
    default: {
        TPicture picture;
        try {
            picture.DecodeData(file);
        } catch (const std::exception &) {
            return 0;
        }
        picture.EncodeData();
        DecodePicture(picture, bitmap);
        break;
    }
    }
    return 0;
}
