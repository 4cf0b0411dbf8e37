// Picture files for the picture editor and their placement at true size.
#include "kpeditors/PictureImport.h"

#include "picture/PictureSource.h"
#include "kpclasses/KPForm.h"
#include "kpclasses/KPObject.h"
#include "text/CodePage.h"
#include "text/StringList.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <stdexcept>

namespace pressel {

namespace {

// The number of inches in a metre. BMP and PNG store pixels per metre, so dividing by it gives
// dots per inch; for example, 3780 / 39.37 is about 96.
constexpr double kInchesPerMetre = 39.3700787;

// Reads four bytes at at, most significant first; the caller must make sure at+4 is within b.
uint32_t Be32(std::string_view b, size_t at) {
    return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 |
           uint32_t(uint8_t(b[at + 2])) << 8 | uint8_t(b[at + 3]);
}
uint32_t Le32(std::string_view b, size_t at) {
    return uint32_t(uint8_t(b[at + 3])) << 24 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 1])) << 8 | uint8_t(b[at]);
}

// Needs the full 54-byte header with an info header of at least 40 bytes. The pixels per metre sit
// at offsets 38 and 42. A zero or negative value means no density is recorded, so FileResolution
// goes on to the next format.
bool BmpResolution(std::string_view b, double &x, double &y) {
    if (b.size() < 54 || b.substr(0, 2) != "BM" || Le32(b, 14) < 40)
        return false;
    int32_t px = int32_t(Le32(b, 38)), py = int32_t(Le32(b, 42));
    if (px <= 0 || py <= 0)
        return false;
    x = px / kInchesPerMetre;
    y = py / kInchesPerMetre;
    return true;
}

bool JpegResolution(std::string_view b, double &x, double &y) {
    if (b.size() < 4 || uint8_t(b[0]) != 0xFF || uint8_t(b[1]) != 0xD8)
        return false;
    size_t at = 2;
    // Walks the marker segments. Each one is 0xFF, a marker byte, and a big-endian length that
    // counts itself but not the two marker bytes, hence at += 2 + len.
    while (at + 4 <= b.size() && uint8_t(b[at]) == 0xFF) {
        uint8_t marker = uint8_t(b[at + 1]);
        if (marker == 0xDA || marker == 0xD9)
            break; // image data: no header follows
        size_t len = size_t(uint8_t(b[at + 2])) << 8 | uint8_t(b[at + 3]);
        if (len < 2 || at + 2 + len > b.size())
            break;
        // JFIF units 1 are dots per inch and units 2 dots per centimetre, multiplied by 2.54.
        // Units 0 give only an aspect ratio and are rejected. Example: units 2 with density 118
        // give 299.72 dpi.
        if (marker == 0xE0 && len >= 16 && b.substr(at + 4, 5) == std::string_view("JFIF\0", 5)) {
            uint8_t units = uint8_t(b[at + 11]);
            unsigned dx = unsigned(uint8_t(b[at + 12])) << 8 | uint8_t(b[at + 13]);
            unsigned dy = unsigned(uint8_t(b[at + 14])) << 8 | uint8_t(b[at + 15]);
            if ((units != 1 && units != 2) || dx == 0 || dy == 0)
                return false;
            double f = units == 1 ? 1 : 2.54;
            x = dx * f;
            y = dy * f;
            return true;
        }
        at += 2 + len;
    }
    return false;
}

bool PngResolution(std::string_view b, double &x, double &y) {
    if (b.size() < 8 || b.substr(0, 8) != std::string_view("\x89PNG\r\n\x1a\n", 8))
        return false;
    size_t at = 8;
    // Each chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, so the next chunk
    // starts 12 + len bytes on. The length test is written as len > size - at - 8 so the sum
    // cannot overflow.
    while (at + 8 <= b.size()) {
        uint32_t len = Be32(b, at);
        std::string_view type = b.substr(at + 4, 4);
        if (type == "IDAT" || type == "IEND" || len > b.size() - at - 8)
            break;
        // pHYs holds the X and Y pixels per unit, then a unit byte in which 1 means metre.
        if (type == "pHYs" && len >= 9) {
            uint32_t px = Be32(b, at + 8), py = Be32(b, at + 12);
            if (uint8_t(b[at + 16]) != 1 || px == 0 || py == 0)
                return false; // an aspect ratio only
            x = px / kInchesPerMetre;
            y = py / kInchesPerMetre;
            return true;
        }
        at += 12 + size_t(len);
    }
    return false;
}

bool TiffResolution(std::string_view b, double &x, double &y) {
    if (b.size() < 8)
        return false;
    // The byte-order mark, II or MM, decides whether every 16- and 32-bit value is read little- or
    // big-endian.
    bool le = b.substr(0, 4) == std::string_view("II*\0", 4);
    if (!le && b.substr(0, 4) != std::string_view("MM\0*", 4))
        return false;
    auto u16 = [&](size_t at) -> uint32_t {
        return le ? uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8
                  : uint32_t(uint8_t(b[at])) << 8 | uint8_t(b[at + 1]);
    };
    auto u32 = [&](size_t at) { return le ? Le32(b, at) : Be32(b, at); };
    // Only the first image file directory is searched. Its entries are 12 bytes each and follow a
    // 2-byte count.
    size_t ifd = u32(4);
    if (ifd + 2 > b.size())
        return false;
    uint32_t count = u16(ifd);
    double rx = 0, ry = 0;
    uint32_t unit = 2; // inches unless the file says otherwise
    // Tags 282 and 283 must be of type 5 (RATIONAL): the entry's offset points to a numerator and
    // then a denominator. A zero denominator or a value past the end gives 0, which rejects the
    // file below.
    auto rational = [&](size_t entry) -> double {
        if (u16(entry + 2) != 5)
            return 0;
        size_t at = u32(entry + 8);
        if (at + 8 > b.size() || u32(at + 4) == 0)
            return 0;
        return double(u32(at)) / u32(at + 4);
    };
    for (uint32_t i = 0; i < count; ++i) {
        size_t e = ifd + 2 + size_t(i) * 12;
        if (e + 12 > b.size())
            break;
        switch (u16(e)) {
        case 282:
            rx = rational(e);
            break;
        case 283:
            ry = rational(e);
            break;
        // ResolutionUnit 2 is inch and 3 is centimetre; any other unit gives no resolution.
        case 296:
            unit = u16(e + 8);
            break;
        }
    }
    if (rx <= 0 || ry <= 0 || (unit != 2 && unit != 3))
        return false;
    double f = unit == 2 ? 1 : 2.54;
    x = rx * f;
    y = ry * f;
    return true;
}

// s must already hold at+4 bytes.
void PutLe32(std::string &s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s[at + i] = char((v >> (8 * i)) & 0xFF);
}

// Composites a pixel, whose alpha is in the top byte, over white, rounding to nearest. Example:
// alpha 128 and channel 0 give (0 + 255*127 + 127)/255 = 127. The result is always opaque.
TPixel32 OnWhite(TPixel32 p) {
    uint32_t a = p >> 24;
    if (a == 255)
        return p;
    auto mix = [a](uint32_t c) { return (c * a + 255 * (255 - a) + 127) / 255; };
    return 0xFF000000u | mix((p >> 16) & 0xFF) << 16 | mix((p >> 8) & 0xFF) << 8 | mix(p & 0xFF);
}

// Builds an uncompressed 8-bit BMP. Rows are padded to four bytes and stored bottom up, and the
// palette follows the 40-byte header as BGR quads. Example: width 5 gives stride 8. Every pixel
// colour must be a key of index, or at() throws.
std::string EncodeBmp8(const TBitmap32 &bmp, const std::vector<TPixel32> &palette,
                       const std::map<TPixel32, uint8_t> &index) {
    const int w = bmp.Width(), h = bmp.Height();
    const size_t stride = (size_t(w) + 3) & ~size_t(3);
    const size_t offset = 14 + 40 + 4 * palette.size();
    std::string s(offset + stride * size_t(h), '\0');
    s[0] = 'B';
    s[1] = 'M';
    PutLe32(s, 2, uint32_t(s.size()));
    PutLe32(s, 10, uint32_t(offset));
    PutLe32(s, 14, 40);
    PutLe32(s, 18, uint32_t(w));
    PutLe32(s, 22, uint32_t(h));
    s[26] = 1;
    s[28] = 8;
    PutLe32(s, 34, uint32_t(stride * size_t(h)));
    PutLe32(s, 46, uint32_t(palette.size()));
    for (size_t i = 0; i < palette.size(); ++i) {
        s[54 + 4 * i] = char(palette[i] & 0xFF);
        s[55 + 4 * i] = char((palette[i] >> 8) & 0xFF);
        s[56 + 4 * i] = char((palette[i] >> 16) & 0xFF);
    }
    for (int y = 0; y < h; ++y) {
        char *row = s.data() + offset + stride * size_t(h - 1 - y);
        const TPixel32 *src = bmp.Scanline(y);
        for (int x = 0; x < w; ++x)
            row[x] = x > 0 && src[x] == src[x - 1] ? row[x - 1] : char(index.at(src[x]));
    }
    return s;
}

// A dot before the last '/' belongs to a folder, so "dir.v2/file" has no extension. The result
// keeps its dot and is lowercased.
std::string Extension(const std::string &path) {
    size_t dot = path.find_last_of('.');
    size_t slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string();
    return AsciiLower(path.substr(dot));
}

} // namespace

// Each reader tests its own signature first and sets dpiX and dpiY only on success. The first
// format that both matches and carries a density wins.
bool FileResolution(std::string_view bytes, double &dpiX, double &dpiY) {
    return BmpResolution(bytes, dpiX, dpiY) || JpegResolution(bytes, dpiX, dpiY) ||
           PngResolution(bytes, dpiX, dpiY) || TiffResolution(bytes, dpiX, dpiY);
}

// Chooses the smallest BMP for the flattened colours: 1-bit for exactly two, 8-bit for up to 256,
// and 24-bit otherwise. An image without pixels has an empty palette and also gets 24-bit.
std::string EncodeScanBitmap(const TBitmap32 &pixels, double dpiX, double dpiY) {
    TBitmap32 flat(pixels.Width(), pixels.Height());
    std::map<TPixel32, uint8_t> index;
    std::vector<TPixel32> palette;
    for (int y = 0; y < pixels.Height(); ++y) {
        const TPixel32 *src = pixels.Scanline(y);
        TPixel32 *dst = flat.Scanline(y);
        for (int x = 0; x < pixels.Width(); ++x) {
            dst[x] = OnWhite(src[x]);
            if (x > 0 && dst[x] == dst[x - 1])
                continue; // runs of one colour are the rule in scans
            // At most 257 colours are collected. The 257th is pushed only to mark the overflow and
            // gets no index; after that no colour is added.
            if (palette.size() <= 256 && !index.count(dst[x])) {
                if (palette.size() < 256)
                    index.emplace(dst[x], uint8_t(palette.size()));
                palette.push_back(dst[x]);
            }
        }
    }
    std::string bmp;
    if (palette.size() == 2)
        bmp = EncodeBmp1(flat, palette[0], palette[1]);
    else if (palette.size() <= 256 && !palette.empty())
        bmp = EncodeBmp8(flat, palette, index);
    else
        bmp = EncodeBmp(flat, 24);
    // The density is written as pixels per metre; for example, 300 dpi gives 11811. Without a
    // positive density, both fields stay as the encoder wrote them.
    if (dpiX > 0 && dpiY > 0 && bmp.size() >= 54) {
        PutLe32(bmp, 38, uint32_t(std::lround(dpiX * kInchesPerMetre)));
        PutLe32(bmp, 42, uint32_t(std::lround(dpiY * kInchesPerMetre)));
    }
    return bmp;
}

// Only the listed extensions are accepted. PNG and TIFF, mapped to nullptr, are decoded by reader
// and stored as a BMP that carries their density. The other kinds are stored as their own graphic
// class, and their density fields are left as TPictureChoice sets them.
TPictureChoice LoadPictureChoice(const std::string &path, const TRasterReader &reader) {
    static const std::map<std::string, const char *> kinds = {
        {".bmp", kGraphicBitmap}, {".emf", kGraphicMetafile}, {".wmf", kGraphicMetafile},
        {".jpg", kGraphicJpeg},   {".jpeg", kGraphicJpeg},    {".gif", kGraphicGif},
        {".ico", kGraphicIcon},   {".png", nullptr},          {".tif", nullptr},
        {".tiff", nullptr}};
    const std::string ext = Extension(path);
    auto kind = kinds.find(ext);
    if (kind == kinds.end())
        throw std::runtime_error("Unknown picture file extension " + ext);
    std::string bytes = ReadFileBytes(path);
    TPictureChoice choice;
    std::string cls = kind->second ? kind->second : kGraphicBitmap;
    if (!kind->second) {
        // Only scans size themselves: the kinds the form files keep as they are behave as
        // they always did, whatever density their headers carry (cameras say 72 dpi).
        if (!FileResolution(bytes, choice.DpiX, choice.DpiY))
            choice.DpiX = choice.DpiY = 0;
        TBitmap32 pixels;
        // A missing reader, a failed decode and an empty bitmap all give the same error.
        if (!reader || !reader(bytes, pixels) || pixels.Empty())
            throw std::runtime_error("Invalid picture data");
        bytes = EncodeScanBitmap(pixels, choice.DpiX, choice.DpiY);
    }
    // SetGraphic's own error is replaced by the single message the caller gets for every bad file.
    try {
        choice.Picture.SetGraphic(cls, std::move(bytes));
    } catch (const std::exception &) {
        throw std::runtime_error("Invalid picture data");
    }
    // Every graphic must be drawable as a whole, not only have a header that reads.
    if (choice.Picture.Empty() || GraphicSize(choice.Picture, nullptr).cx <= 0 ||
        !RenderGraphic(choice.Picture))
        throw std::runtime_error("Invalid picture data");
    return choice;
}

// Box filter: each output pixel averages the block of source pixels it covers, over all four byte
// channels alpha included, rounding to nearest. When enlarging, the block is one source pixel,
// because x1 and y1 are at least one past x0 and y0. Example: width 10 to 4 gives x=1 the columns
// 2 to 4 (x0=2, x1=5). Target sizes below 1 are raised to 1, and an empty source returns that
// bitmap without filling it.
TBitmap32 ResampleBitmap(const TBitmap32 &source, int width, int height) {
    TBitmap32 out(std::max(width, 1), std::max(height, 1));
    const int sw = source.Width(), sh = source.Height();
    if (sw <= 0 || sh <= 0)
        return out;
    for (int y = 0; y < out.Height(); ++y) {
        int y0 = int(int64_t(y) * sh / out.Height());
        int y1 = std::max(y0 + 1, int(int64_t(y + 1) * sh / out.Height()));
        TPixel32 *dst = out.Scanline(y);
        for (int x = 0; x < out.Width(); ++x) {
            int x0 = int(int64_t(x) * sw / out.Width());
            int x1 = std::max(x0 + 1, int(int64_t(x + 1) * sw / out.Width()));
            uint64_t sum[4] = {0, 0, 0, 0};
            for (int sy = y0; sy < y1; ++sy) {
                const TPixel32 *row = source.Scanline(sy);
                for (int sx = x0; sx < x1; ++sx)
                    for (int c = 0; c < 4; ++c)
                        sum[c] += (row[sx] >> (8 * c)) & 0xFF;
            }
            // n is never 0, because each block is at least one pixel in both directions.
            uint64_t n = uint64_t(y1 - y0) * uint64_t(x1 - x0);
            TPixel32 p = 0;
            for (int c = 0; c < 4; ++c)
                p |= TPixel32((sum[c] + n / 2) / n) << (8 * c);
            dst[x] = p;
        }
    }
    return out;
}

// For each page or logo, w and h are the picture's size in the form's pixels: pixel count times
// the form's ppi over the file's dpi. For example, a 2480-pixel scan at 300 dpi on a 96 ppi form
// gives 794. A form without a positive PixelsPerInch uses 96.
void AssignPictureChoice(const TPictureChoice &choice,
                         const std::vector<TKorvanStream *> &objects) {
    const bool sized = choice.HasResolution() && !choice.Picture.Empty();
    const int pw = choice.Picture.Width(), ph = choice.Picture.Height();
    // The picture scaled to the form's pixels per inch, made once per density.
    std::map<int, TPicture> scaled;
    for (TKorvanStream *o : objects) {
        TKPForm *form = nullptr;
        if (auto *page = dynamic_cast<TKPPage *>(o))
            form = page->Form();
        else if (auto *obj = dynamic_cast<TKPObject *>(o))
            form = obj->Form();
        const int ppi = form && form->PixelsPerInch() > 0 ? form->PixelsPerInch() : 96;
        const int w = int(std::lround(pw * ppi / choice.DpiX));
        const int h = int(std::lround(ph * ppi / choice.DpiY));
        if (auto *page = dynamic_cast<TKPPage *>(o)) {
            if (!sized || w <= 0 || h <= 0) {
                page->SetBackground(choice.Picture);
                continue;
            }
            // A picture within 2% of the page in both directions counts as a whole-sheet scan and
            // is stretched over the page rather than resampled. Example: a page 816 pixels wide
            // allows 16 pixels off, so 800 still counts.
            bool wholeSheet = std::abs(w - page->Width()) <= page->Width() / 50 &&
                              std::abs(h - page->Height()) <= page->Height() / 50;
            if (wholeSheet) {
                page->SetBackground(choice.Picture);
                page->SetBackgroundAlign(kpStretch);
                continue;
            }
            // Resampling is done once per pixels-per-inch value and shared by every page of that
            // density. Equal ppi gives equal w and h, so the cached picture fits.
            auto it = scaled.find(ppi);
            if (it == scaled.end()) {
                TPicture p;
                auto pixels = RenderGraphic(choice.Picture);
                // If the picture cannot be rendered, the original is used unscaled.
                if (pixels)
                    p.SetGraphic(kGraphicBitmap,
                                 EncodeScanBitmap(ResampleBitmap(*pixels, w, h), ppi, ppi));
                else
                    p = choice.Picture;
                it = scaled.emplace(ppi, p).first;
            }
            page->SetBackground(it->second);
            page->SetBackgroundAlign(kpNormal);
        } else if (auto *logo = dynamic_cast<TKPLogo *>(o)) {
            logo->SetPicture(choice.Picture);
            if (sized && w > 0 && h > 0 && !dynamic_cast<TKPBarCode *>(o)) {
                logo->SetAutosize(false);
                logo->SetStretch(true);
                logo->SetWidth(w);
                logo->SetHeight(h);
            }
        }
    }
}

} // namespace pressel
