/*
 * Holds a picture as a class name plus the raw file bytes of a bitmap, metafile, JPEG, icon or
 * GIF, and reads pixel sizes straight from those bytes. GraphicPixelSize dispatches on the class
 * to one header reader, each returning the default size when its header does not match. TPicture
 * keeps the class, shared immutable bytes, an enhanced-metafile flag and the cached size together;
 * every change goes through SetGraphic, Clear or Assign, each of which fires OnChange. EncodeData
 * and DecodeData stream a picture as a one-byte name length, the name, and data that carries a
 * 4-byte length for bitmaps, JPEGs and metafiles.
 */
#include "picture/Picture.h"

#include "canvas/Bytes.h"
#include "text/StringList.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace pressel {

using namespace bytes;

namespace {

constexpr uint32_t kEmfSignature = 0x464D4520; // " EMF"
constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
// A longer name makes DecodeData clear the picture instead of loading it.
constexpr size_t kMaxClassName = 63;

// a * b / c rounded half away from zero, as the metafile size conversions round.
int MulDivRound(int64_t a, int64_t b, int64_t c) {
    // A zero divisor gives 0, so a placeable header with zero units per inch yields an empty size.
    if (c == 0)
        return 0;
    int64_t p = a * b;
    bool negative = (p < 0) != (c < 0);
    // Rounds the magnitude, then restores the sign: 254 * 96 / 2540 = 9.6 gives 10, and -254 gives
    // -10.
    int64_t q = (std::llabs(p) + std::llabs(c) / 2) / std::llabs(c);
    q = negative ? -q : q;
    return int(std::clamp<int64_t>(q, INT_MIN, INT_MAX));
}

// Sizes outside 1..INT_MAX return the default size.
TGraphicSize Checked(int64_t w, int64_t h) {
    if (w <= 0 || h <= 0 || w > INT_MAX || h > INT_MAX)
        return {};
    return {int(w), int(h)};
}

bool IsEmf(std::string_view d) {
    // An EMF begins with a header record of type 1, at least 88 bytes long, whose signature sits
    // at offset 40.
    return Has(d, 0, 88) && U32(d, 0) == 1 && U32(d, 40) == kEmfSignature;
}

bool IsPlaceableWmf(std::string_view d) {
    return Has(d, 0, 22) && U32(d, 0) == kPlaceableKey;
}

// Type 1 or 2, header size 9 words, version 0x100 or 0x300.
bool IsPlainWmf(std::string_view d) {
    return Has(d, 0, 18) && (U16(d, 0) == 1 || U16(d, 0) == 2) && U16(d, 2) == 9 &&
           (U16(d, 4) == 0x100 || U16(d, 4) == 0x300);
}

TGraphicSize BmpSize(std::string_view d) {
    if (!Has(d, 0, 18) || d[0] != 'B' || d[1] != 'M')
        return {};
    uint32_t headerSize = U32(d, 14);
    if (headerSize == 12) // BITMAPCOREHEADER: unsigned 16-bit sizes
        return Has(d, 14, 12) ? Checked(U16(d, 18), U16(d, 20)) : TGraphicSize{};
    if (headerSize < 16 || !Has(d, 14, 16))
        return {};
    int64_t h = I32(d, 22); // negative for rows stored top-down
    return Checked(I32(d, 18), h < 0 ? -h : h);
}

TGraphicSize JpegSize(std::string_view d) {
    if (!Has(d, 0, 2) || U8(d, 0) != 0xFF || U8(d, 1) != 0xD8)
        return {};
    size_t pos = 2;
    for (;;) {
        while (Has(d, pos, 1) && U8(d, pos) != 0xFF)
            ++pos; // stray bytes between segments
        while (Has(d, pos, 1) && U8(d, pos) == 0xFF)
            ++pos; // fill bytes
        if (!Has(d, pos, 1))
            return {};
        uint8_t marker = U8(d, pos++);
        // These markers stand alone, with no length field after them.
        if (marker == 0x01 || marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7))
            continue; // markers without a segment
        // Start of scan or end of image before any frame header leaves no size to read.
        if (marker == 0xD9 || marker == 0xDA || !Has(d, pos, 2))
            return {}; // image data or end before any frame header
        uint16_t length = U16BE(d, pos);
        if (length < 2)
            return {};
        // Frame headers are C0 to CF except C4, C8 and CC, which share that range but carry other
        // segments.
        bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame)
            return length >= 7 && Has(d, pos, 7) ? Checked(U16BE(d, pos + 5), U16BE(d, pos + 3))
                                                 : TGraphicSize{};
        // The length counts its own two bytes, so a length of 16 skips it and 14 data bytes to
        // reach the next marker.
        pos += length;
    }
}

TGraphicSize GifSize(std::string_view d) {
    if (!Has(d, 0, 10) || d.substr(0, 3) != "GIF")
        return {};
    // Logical screen width and height, little-endian at offsets 6 and 8.
    return Checked(U16(d, 6), U16(d, 8));
}

TGraphicSize IconSize(std::string_view d) {
    // Needs the 6-byte directory plus one 16-byte entry, with reserved 0, type 1 or 2 and at least
    // one image; only the first entry is measured.
    if (!Has(d, 0, 6 + 16) || U16(d, 0) != 0 || (U16(d, 2) != 1 && U16(d, 2) != 2) ||
        U16(d, 4) == 0)
        return {};
    int w = U8(d, 6), h = U8(d, 7);
    // A stored 0 means 256.
    return {w == 0 ? 256 : w, h == 0 ? 256 : h};
}

TGraphicSize MetafileSize(std::string_view d) {
    if (IsEmf(d)) {
        // The frame is in 0.01 mm, 2540 per inch, so a frame 2540 wide gives 96 pixels; without a
        // positive frame the inclusive bounds are used, so bounds 0..99 give 100.
        int64_t fw = int64_t(I32(d, 32)) - I32(d, 24), fh = int64_t(I32(d, 36)) - I32(d, 28);
        if (fw > 0 && fh > 0) // frame in 0.01 mm
            return Checked(MulDivRound(fw, 96, 2540), MulDivRound(fh, 96, 2540));
        return Checked(int64_t(I32(d, 16)) - I32(d, 8) + 1, int64_t(I32(d, 20)) - I32(d, 12) + 1);
    }
    if (IsPlaceableWmf(d)) {
        int inch = U16(d, 14);
        int w = I16(d, 10) - I16(d, 6), h = I16(d, 12) - I16(d, 8);
        // Box at offsets 6 to 12 and units per inch at 14: a box 1440 wide at 1440 per inch gives
        // 96 pixels.
        return Checked(MulDivRound(w, 96, inch), MulDivRound(h, 96, inch));
    }
    return {};
}

// A placeable header in front of a plain Windows metafile, its box taken from the
// window origin and extent the metafile sets (logical units counted as 96 per inch).
std::string MakePlaceable(std::string_view wmf) {
    int orgX = 0, orgY = 0, extX = 0, extY = 0;
    bool haveExt = false;
    // The header size in words at offset 2, doubled, is the byte offset of the first record.
    size_t pos = size_t(U16(wmf, 2)) * 2;
    while (Has(wmf, pos, 6)) {
        uint32_t words = U32(wmf, pos);
        uint16_t function = U16(wmf, pos + 4);
        // Each record starts with its size in words and its function; a size under 3, function 0
        // or a record running past the data ends the walk.
        if (words < 3 || function == 0 || !Has(wmf, pos, size_t(words) * 2))
            break;
        // 0x020B sets the origin and 0x020C the extent; the last origin counts but only the first
        // extent.
        if ((function == 0x020B || function == 0x020C) && words >= 5) {
            int y = I16(wmf, pos + 6), x = I16(wmf, pos + 8); // parameters in reverse order
            if (function == 0x020B) {
                orgX = x;
                orgY = y;
            } else if (!haveExt) {
                extX = x;
                extY = y;
                haveExt = true;
            }
        }
        pos += size_t(words) * 2;
    }
    // min and max allow negative extents: origin 0,0 with extent 200,-100 gives left 0, right 200,
    // top -100, bottom 0. Without an extent the box shrinks to the origin and the size comes out
    // empty.
    int left = std::min(orgX, orgX + extX), right = std::max(orgX, orgX + extX);
    int top = std::min(orgY, orgY + extY), bottom = std::max(orgY, orgY + extY);
    auto clamp16 = [](int v) { return uint16_t(int16_t(std::clamp(v, -32768, 32767))); };
    // Ten words: the key in two halves, handle 0, the box clamped to 16 bits, 96 units per inch
    // and two zeros; the checksum after them is the XOR of all ten, everything little-endian.
    uint16_t words[10] = {uint16_t(kPlaceableKey & 0xFFFF),
                          uint16_t(kPlaceableKey >> 16),
                          0,
                          clamp16(left),
                          clamp16(top),
                          clamp16(right),
                          clamp16(bottom),
                          96,
                          0,
                          0};
    uint16_t checksum = 0;
    for (uint16_t w : words)
        checksum ^= w;
    std::string out;
    for (uint16_t w : words) {
        out += char(w & 0xFF);
        out += char(w >> 8);
    }
    out += char(checksum & 0xFF);
    out += char(checksum >> 8);
    out.append(wmf);
    return out;
}

// Four bytes, little-endian; bits above 32 are dropped.
void PutLength(std::string &s, size_t n) {
    for (int i = 0; i < 4; ++i)
        s += char((n >> (8 * i)) & 0xFF);
}

// Lower-cased extension with its dot, or empty when there is no dot after the last slash:
// "a/B.JPG" gives ".jpg", "dir.x/file" gives "". Only ASCII letters are folded and only '/' counts
// as a separator.
std::string Extension(const std::string &path) {
    size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return "";
    std::string ext = path.substr(dot);
    for (char &c : ext)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return ext;
}

} // namespace

bool IsGraphicClass(std::string_view cls) {
    return cls == kGraphicBitmap || cls == kGraphicMetafile || cls == kGraphicJpeg ||
           cls == kGraphicIcon || cls == kGraphicGif;
}

TGraphicSize GraphicPixelSize(std::string_view cls, std::string_view data) {
    if (cls == kGraphicBitmap)
        return BmpSize(data);
    if (cls == kGraphicJpeg)
        return JpegSize(data);
    if (cls == kGraphicGif)
        return GifSize(data);
    if (cls == kGraphicIcon)
        return IconSize(data);
    if (cls == kGraphicMetafile)
        return MetafileSize(data);
    return {};
}

// A copy shares the same immutable bytes through data_; OnChange is neither copied nor called.
TPicture::TPicture(const TPicture &other)
    : class_(other.class_), data_(other.data_), enhanced_(other.enhanced_), size_(other.size_) {}

// Goes through Assign, so it keeps and fires this object's own OnChange.
TPicture &TPicture::operator=(const TPicture &other) {
    Assign(other);
    return *this;
}

// One static empty string, so a reference to it stays valid for any caller.
const std::string &TPicture::EmptyData() {
    static const std::string empty;
    return empty;
}

void TPicture::Changed() {
    if (OnChange)
        OnChange();
}

void TPicture::SetGraphic(std::string cls, std::string data) {
    // An unknown class throws before anything changes; an empty class or empty data clears
    // instead.
    if (!cls.empty() && !IsGraphicClass(cls))
        throw std::invalid_argument("Unknown graphic class " + cls);
    if (cls.empty() || data.empty()) {
        Clear();
        return;
    }
    bool enhanced = false;
    // Only metafiles are inspected: an EMF sets enhanced, and a plain WMF gets a placeable header
    // so that its size and later reads see that form.
    if (cls == kGraphicMetafile) {
        enhanced = IsEmf(data);
        if (!enhanced && !IsPlaceableWmf(data) && IsPlainWmf(data))
            data = MakePlaceable(data);
    }
    // Measured after any header is added and before cls is moved from.
    size_ = GraphicPixelSize(cls, data);
    class_ = std::move(cls);
    data_ = std::make_shared<const std::string>(std::move(data));
    enhanced_ = enhanced;
    Changed();
}

void TPicture::Clear() {
    class_.clear();
    data_.reset();
    enhanced_ = false;
    size_ = {};
    Changed();
}

void TPicture::Assign(const TPicture &source) {
    // Self-assignment copies nothing but still fires Changed.
    if (&source != this) {
        class_ = source.class_;
        data_ = source.data_;
        enhanced_ = source.enhanced_;
        size_ = source.size_;
    }
    Changed();
}

std::string TPicture::EncodeData() const {
    std::string out;
    // The name length takes a single byte.
    out += char(class_.size());
    out += class_;
    // Icons and GIFs carry no length, so their data runs to the end of the value; a metafile of
    // 500 bytes is written with length 504.
    if (class_ == kGraphicBitmap || class_ == kGraphicJpeg)
        PutLength(out, Data().size());
    else if (class_ == kGraphicMetafile)
        PutLength(out, Data().size() + 4); // the metafile length counts itself
    out += Data();
    return out;
}

void TPicture::DecodeData(std::string_view value) {
    const std::runtime_error invalid("Invalid picture data");
    if (value.empty()) {
        Clear();
        return;
    }
    size_t nameLength = U8(value, 0);
    if (!Has(value, 1, nameLength))
        throw invalid;
    std::string cls(value.substr(1, nameLength));
    std::string_view rest = value.substr(1 + nameLength);
    // An unknown or overlong class clears the picture instead of throwing.
    if (nameLength > kMaxClassName || !IsGraphicClass(cls)) {
        Clear();
        return;
    }
    std::string_view data;
    // Without a length field, icon and GIF data is everything after the name.
    if (cls == kGraphicIcon || cls == kGraphicGif) {
        data = rest;
    } else {
        if (!Has(rest, 0, 4))
            throw invalid;
        uint32_t n = U32(rest, 0);
        if (cls == kGraphicMetafile)
            n = n <= 4 ? 0 : n - 4;
        if (!Has(rest, 4, n))
            throw invalid;
        data = rest.substr(4, n);
    }
    SetGraphic(std::move(cls), std::string(data));
}

void TPicture::LoadFromFile(const std::string &path) {
    std::string ext = Extension(path);
    const char *cls = nullptr;
    if (ext == ".bmp")
        cls = kGraphicBitmap;
    else if (ext == ".emf" || ext == ".wmf")
        cls = kGraphicMetafile;
    else if (ext == ".jpg" || ext == ".jpeg")
        cls = kGraphicJpeg;
    else if (ext == ".gif")
        cls = kGraphicGif;
    else if (ext == ".ico")
        cls = kGraphicIcon;
    else
        throw std::runtime_error("Unknown picture file extension " + ext);
    std::string data = ReadFileBytes(path); // "Cannot open file PATH: REASON"
    // Metafiles need only a known header, since a plain WMF may measure empty; other classes need
    // a header giving a positive width.
    bool valid = cls == kGraphicMetafile ? IsEmf(data) || IsPlaceableWmf(data) || IsPlainWmf(data)
                                         : GraphicPixelSize(cls, data).Width > 0;
    // Every failure throws before SetGraphic, so the picture stays as it was.
    if (!valid)
        throw std::runtime_error("Invalid picture file " + path);
    SetGraphic(cls, std::move(data));
}

void TPicture::SaveToFile(const std::string &path) const {
    // An empty picture writes nothing and creates no file.
    if (Empty())
        return;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        throw std::runtime_error("Cannot create file " + path);
    out.write(Data().data(), std::streamsize(Data().size()));
    out.close();
    // Checked again after close so a failed write or flush is reported too.
    if (!out)
        throw std::runtime_error("Cannot create file " + path);
}

} // namespace pressel
