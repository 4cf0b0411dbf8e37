/*
 * Turns an enhanced metafile into a placeable Windows metafile. ConvertEmfToWmf works out the
 * picture size from the EMF header and writes a mapping prelude. It then walks the records with
 * TEmfReader and hands each one that passes Safe() to ConvertRecord, leaving out the header and
 * EOF records. The converters add WMF records to a WmfBuilder, which collects the record bytes,
 * tracks the largest record and maps EMF object handles to WMF object slots. Finish must come
 * last: it appends the EOF record and puts the placeable and standard headers in front. Wide text
 * passes from UTF-16 through UTF-8 into the system code page.
 */
#include "metafile/EmfToWmf.h"

#include "metafile/EmfRecords.h"
#include "metafile/EmfText.h"
#include "text/CodePage.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <optional>
#include <vector>

namespace pressel {

namespace {

// The key opens the 22-byte placeable header (key, handle, four box words, units per inch,
// reserved, checksum); the standard header that follows is 18 bytes, which is 9 words.
constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr size_t kPlaceableSize = 22;
constexpr size_t kHeaderSize = 18;

enum : uint16_t {
    META_EOF = 0x0000,
    META_SAVEDC = 0x001E,
    META_SETBKMODE = 0x0102,
    META_SETMAPMODE = 0x0103,
    META_SETROP2 = 0x0104,
    META_SETSTRETCHBLTMODE = 0x0107,
    META_RESTOREDC = 0x0127,
    META_SELECTOBJECT = 0x012D,
    META_SETTEXTALIGN = 0x012E,
    META_DELETEOBJECT = 0x01F0,
    META_SETTEXTCOLOR = 0x0209,
    META_SETWINDOWORG = 0x020B,
    META_SETWINDOWEXT = 0x020C,
    META_LINETO = 0x0213,
    META_MOVETO = 0x0214,
    META_INTERSECTCLIPRECT = 0x0416,
    META_ELLIPSE = 0x0418,
    META_RECTANGLE = 0x041B,
    META_ROUNDRECT = 0x061C,
    META_CREATEPENINDIRECT = 0x02FA,
    META_CREATEFONTINDIRECT = 0x02FB,
    META_CREATEBRUSHINDIRECT = 0x02FC,
    META_POLYLINE = 0x0325,
    META_EXTTEXTOUT = 0x0A32,
    META_STRETCHDIB = 0x0F43,
};
constexpr uint16_t MM_ANISOTROPIC = 8;
constexpr uint8_t DEFAULT_CHARSET_CODE = 1;

// Saturates instead of wrapping, for example 40000 becomes 32767 and -40000 becomes -32768,
// because WMF coordinates are 16-bit.
int16_t S16(int64_t v) {
    return int16_t(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX));
}

// Computes a*b/c rounded half away from zero, with c positive; for example 21000 * 96 / 2540 =
// 793.7, so q = (2016000 + 1270) / 2540 = 794.
int MulDivRound(int64_t a, int64_t b, int64_t c) {
    int64_t p = a * b;
    int64_t q = (std::llabs(p) + c / 2) / c;
    return int(std::clamp<int64_t>(p < 0 ? -q : q, INT_MIN, INT_MAX));
}

void Put16(std::string &out, uint16_t v) {
    out += char(v & 0xFF);
    out += char(v >> 8);
}

void Put32(std::string &out, uint32_t v) {
    Put16(out, uint16_t(v & 0xFFFF));
    Put16(out, uint16_t(v >> 16));
}

// The charset whose code page the converted strings are in, for fonts that name none.
uint8_t SystemCharset() {
    switch (CodePage::System().Number()) {
    case 936:
        return 134; // GB2312
    case 950:
        return 136; // Big5
    case 932:
        return 128; // Shift-JIS
    case 949:
        return 129; // Hangul
    default:
        return DEFAULT_CHARSET_CODE;
    }
}

// Builds the WMF record stream: each record is a 32-bit size in 16-bit words, a 16-bit function
// number and its parameters, all little-endian.
class WmfBuilder {
public:
    // Each word is cut to 16 bits and the extra bytes are padded to an even length. The size
    // counts the 3 header words, so a MOVETO with two words is 5 words long.
    void Record(uint16_t function, std::initializer_list<int32_t> words,
                std::string_view bytes = {}) {
        std::string params;
        for (int32_t w : words)
            Put16(params, uint16_t(w));
        params += bytes;
        if (params.size() % 2)
            params += '\0';
        uint32_t size = uint32_t(3 + params.size() / 2);
        Put32(body_, size);
        Put16(body_, function);
        body_ += params;
        maxRecord_ = std::max(maxRecord_, size);
    }

    // Object slots as a Windows metafile assigns them: the lowest free one.
    uint16_t Create(uint32_t emfHandle) {
        // Takes the lowest free slot, as a WMF player does when it creates an object, so the slot
        // numbers in later select and delete records match the player's table.
        uint16_t slot = 0;
        while (slot < slots_.size() && slots_[slot])
            ++slot;
        if (slot == slots_.size())
            slots_.push_back(true);
        else
            slots_[slot] = true;
        // Releases any slot the handle still held only after the new slot is picked, so a handle
        // recreated without a delete moves to another slot and its old slot becomes free.
        Delete(emfHandle);
        slotOf_[emfHandle] = slot;
        return slot;
    }
    // Only handles created by a converted record are mapped, so select and delete records that
    // name any other handle are dropped by the caller.
    std::optional<uint16_t> Slot(uint32_t emfHandle) const {
        auto it = slotOf_.find(emfHandle);
        if (it == slotOf_.end())
            return std::nullopt;
        return it->second;
    }
    void Delete(uint32_t emfHandle) {
        auto it = slotOf_.find(emfHandle);
        if (it == slotOf_.end())
            return;
        slots_[it->second] = false;
        slotOf_.erase(it);
    }

    // Must be called once, after all records: it adds EOF, then builds both headers from the
    // totals collected so far.
    std::string Finish(int16_t width, int16_t height) {
        Record(META_EOF, {});
        std::string out;
        Put32(out, kPlaceableKey);
        Put16(out, 0); // handle
        // The placeable box runs from (0,0) to (width,height) in kWmfUnitsPerInch units.
        for (int16_t v : {int16_t(0), int16_t(0), width, height})
            Put16(out, uint16_t(v));
        Put16(out, kWmfUnitsPerInch);
        Put32(out, 0);
        // The checksum is the XOR of the first ten 16-bit words of the placeable header.
        uint16_t sum = 0;
        for (size_t i = 0; i < 20; i += 2)
            sum ^= uint16_t(uint8_t(out[i]) | (uint8_t(out[i + 1]) << 8));
        Put16(out, sum);
        Put16(out, 1); // in memory
        Put16(out, kHeaderSize / 2);
        Put16(out, 0x0300);
        // The total file size in words, header included; body_ is always even because Record pads
        // every record.
        Put32(out, uint32_t((kHeaderSize + body_.size()) / 2));
        // The object count is the size of the slot table, which never shrinks, and it is at least
        // 1.
        Put16(out, uint16_t(std::max<size_t>(slots_.size(), 1)));
        Put32(out, maxRecord_);
        Put16(out, 0);
        return out + body_;
    }

private:
    std::string body_;
    // Starts at 3 words, the size of the EOF record that Finish always adds.
    uint32_t maxRecord_ = 3;
    std::vector<bool> slots_;
    std::map<uint32_t, uint16_t> slotOf_;
};

// The text of a wide text record in the system code page, each character's advance on
// its first byte.
void NarrowText(std::string_view units, const std::vector<int32_t> &dx, std::string &bytes,
                std::vector<int16_t> &advances) {
    // Each UTF-16 unit, or surrogate pair, is converted to the system code page on its own. Its
    // advance goes on its first byte and zeros go on the rest, so a character that becomes two
    // bytes with dx 12 gives advances 12, 0.
    const CodePage &cp = CodePage::System();
    size_t n = units.size() / 2;
    for (size_t i = 0; i < n; ++i) {
        uint16_t u = uint16_t(uint8_t(units[2 * i]) | (uint8_t(units[2 * i + 1]) << 8));
        int32_t advance = i < dx.size() ? dx[i] : 0;
        size_t count = 1;
        // A high surrogate always takes the next unit with it, and the two dx values are added
        // into one advance.
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < n) {
            count = 2;
            advance += i + 1 < dx.size() ? dx[i + 1] : 0;
        }
        std::string piece;
        if (u < 0x80)
            piece = std::string(1, char(u));
        else
            piece = cp.FromUtf8(Utf16LeToUtf8(units.substr(2 * i, 2 * count), count));
        if (piece.empty())
            piece = "?";
        bytes += piece;
        advances.push_back(S16(advance));
        // Adds piece.size() - 1 zeros; piece is never empty here because an empty conversion
        // became "?".
        advances.resize(advances.size() + piece.size() - 1, 0);
        i += count - 1;
    }
}

// Reads the text fields at fixed offsets in EXTTEXTOUTW: reference point at 36 and 40, character
// count at 44, string offset at 48, options at 52. The clip rectangle follows at 56 to 72 unless
// the no-rectangle flag is set, in which case the dx offset moves from 72 to 56.
void ConvertText(const TEmfRecord &r, WmfBuilder &out) {
    auto x = r.I32(36), y = r.I32(40);
    auto chars = r.U32(44), offString = r.U32(48), options = r.U32(52);
    if (!x || !y || !chars || !offString || !options)
        return;
    bool hasRect = !(*options & U_ETO_NO_RECT);
    auto offDx = r.U32(hasRect ? 72 : 56);
    auto units = r.Span(*offString, *chars, 2);
    if (!units || !offDx)
        return;
    std::vector<int32_t> dx;
    // Advances are kept only when the dx array is present and fits whole inside the record;
    // otherwise dx stays empty and no advance words are written.
    if (*offDx != 0)
        if (auto d = r.Span(*offDx, *chars, 4))
            for (size_t i = 0; i < *chars; ++i)
                dx.push_back(int32_t(uint8_t((*d)[4 * i]) | (uint8_t((*d)[4 * i + 1]) << 8) |
                                     (uint8_t((*d)[4 * i + 2]) << 16) |
                                     (uint32_t(uint8_t((*d)[4 * i + 3])) << 24)));
    std::string bytes;
    std::vector<int16_t> advances;
    NarrowText(*units, dx, bytes, advances);
    // The byte count is written as one 16-bit word, so the string and its advances are both cut to
    // 0x7FFF.
    if (bytes.size() > 0x7FFF) {
        bytes.resize(0x7FFF);
        advances.resize(0x7FFF);
    }
    // Only the clipped and opaque flags are carried over, and only when the record has a
    // rectangle, which is then written as four clamped 16-bit values; without a rectangle the
    // options become 0.
    uint16_t wmfOptions = uint16_t(*options & (U_ETO_CLIPPED | U_ETO_OPAQUE));
    std::string params;
    if (wmfOptions && hasRect)
        for (size_t off = 56; off < 72; off += 4)
            Put16(params, uint16_t(S16(r.I32(off).value_or(0))));
    else
        wmfOptions = 0;
    // The string is padded to an even length before the advances so that they stay word-aligned.
    params += bytes;
    if (params.size() % 2)
        params += '\0';
    if (!dx.empty())
        for (int16_t a : advances)
            Put16(params, uint16_t(a));
    // Parameters are in WMF order: y, x, byte count, options, then rectangle, string and advances.
    out.Record(META_EXTTEXTOUT, {S16(*y), S16(*x), int32_t(bytes.size()), wmfOptions}, params);
}

// Reads LOGFONTW after the handle at 8: height, width, escapement, orientation and weight as
// 32-bit values at 12 to 28, then eight single bytes at 32 to 39, so params[13] ends up as the
// charset byte.
void ConvertFont(const TEmfRecord &r, WmfBuilder &out) {
    auto handle = r.U32(8);
    // A font without the full 32-unit face gets no slot, so later selects of its handle are
    // dropped.
    auto face = r.Span(40, 32, 2);
    if (!handle || !face)
        return;
    std::string params;
    for (size_t off = 12; off <= 28; off += 4) // height, width, escapement, orientation, weight
        Put16(params, uint16_t(S16(r.I32(off).value_or(0))));
    for (size_t off = 32; off < 40; ++off)
        params += char(r.U8(off).value_or(0));
    size_t units = 0;
    // The face ends at the first zero unit, or after all 32.
    while (units < 32 && ((*face)[2 * units] || (*face)[2 * units + 1]))
        ++units;
    std::string name = CodePage::System().FromUtf8(Utf16LeToUtf8(*face, units));
    // Strings of the converted drawing are in the system code page: say so where the
    // font leaves the charset open.
    if (uint8_t(params[13]) == DEFAULT_CHARSET_CODE)
        params[13] = char(SystemCharset());
    // The name is cut to 31 bytes and padded with zeros to 32, so it always ends with at least one
    // zero.
    name.resize(std::min<size_t>(name.size(), 31));
    name.resize(32, '\0');
    params += name;
    out.Create(*handle);
    out.Record(META_CREATEFONTINDIRECT, {}, params);
}

// Reads STRETCHDIBITS: destination point at 24 and 28, source point at 32 and 36, source size at
// 40 and 44, the DIB parts at 48 to 60, usage at 64, the raster operation at 68 and the
// destination size at 72 and 76.
void ConvertDib(const TEmfRecord &r, WmfBuilder &out) {
    auto offBmi = r.U32(48), cbBmi = r.U32(52), offBits = r.U32(56), cbBits = r.U32(60);
    auto usage = r.U32(64), rop = r.U32(68);
    if (!offBmi || !cbBmi || !offBits || !cbBits || !usage || !rop)
        return;
    auto bmi = r.Span(*offBmi, *cbBmi, 1), bits = r.Span(*offBits, *cbBits, 1);
    if (!bmi || !bits)
        return;
    std::string params;
    // The raster operation is serialized only so that its low and high 16-bit halves can be passed
    // as the first two words.
    Put32(params, *rop);
    std::string dib(*bmi);
    dib += *bits;
    auto i = [&](size_t off) { return S16(r.I32(off).value_or(0)); };
    // Words follow WMF order, the reverse of the EMF fields: source height, width, y, x, then
    // destination height, width, y, x; the bitmap info and bits follow as one DIB.
    out.Record(META_STRETCHDIB,
               {int32_t(params[0] & 0xFF) | (int32_t(params[1] & 0xFF) << 8),
                int32_t(params[2] & 0xFF) | (int32_t(params[3] & 0xFF) << 8), int32_t(*usage),
                i(44), i(40), i(36), i(32), i(76), i(72), i(28), i(24)},
               dib);
}

// Rectangle records: the box's coordinates in the reverse order.
void ConvertBox(const TEmfRecord &r, WmfBuilder &out, uint16_t function) {
    // The box lies at 8 to 20 (left, top, right, bottom) and is written as bottom, right, top,
    // left; a rounded rectangle first adds its corner height and width from 28 and 24.
    auto i = [&](size_t off) { return S16(r.I32(off).value_or(0)); };
    if (function == META_ROUNDRECT)
        out.Record(function, {i(28), i(24), i(20), i(16), i(12), i(8)});
    else
        out.Record(function, {i(20), i(16), i(12), i(8)});
}

void ConvertRecord(const TEmfRecord &r, WmfBuilder &out) {
    auto i = [&](size_t off) { return S16(r.I32(off).value_or(0)); };
    // Single-value records pass their 32-bit value at 8 on as one 16-bit word.
    auto mode = [&](uint16_t function) { out.Record(function, {int32_t(r.U32(8).value_or(0))}); };
    switch (r.Type()) {
    case U_EMR_SETBKMODE:
        return mode(META_SETBKMODE);
    case U_EMR_SETROP2:
        return mode(META_SETROP2);
    case U_EMR_SETSTRETCHBLTMODE:
        return mode(META_SETSTRETCHBLTMODE);
    case U_EMR_SETTEXTALIGN:
        return mode(META_SETTEXTALIGN);
    case U_EMR_SETTEXTCOLOR: {
        // A colour 0x00BBGGRR is split into a low word 0xGGRR and a high word 0x00BB.
        uint32_t c = r.U32(8).value_or(0);
        return out.Record(META_SETTEXTCOLOR, {int32_t(c & 0xFFFF), int32_t(c >> 16)});
    }
    case U_EMR_CREATEPEN: {
        // The pen's style is at 12, its width x at 16 and its colour at 24; the WMF width y is
        // written as 0.
        uint32_t c = r.U32(24).value_or(0);
        out.Create(r.U32(8).value_or(0));
        return out.Record(META_CREATEPENINDIRECT, {int32_t(r.U32(12).value_or(0) & 0xFFFF), i(16),
                                                   0, int32_t(c & 0xFFFF), int32_t(c >> 16)});
    }
    case U_EMR_CREATEBRUSHINDIRECT: {
        // The brush's style is at 12, its colour at 16 and its hatch at 20.
        uint32_t c = r.U32(16).value_or(0);
        out.Create(r.U32(8).value_or(0));
        return out.Record(META_CREATEBRUSHINDIRECT,
                          {int32_t(r.U32(12).value_or(0) & 0xFFFF), int32_t(c & 0xFFFF),
                           int32_t(c >> 16), int32_t(r.U32(20).value_or(0) & 0xFFFF)});
    }
    case U_EMR_EXTCREATEFONTINDIRECTW:
        return ConvertFont(r, out);
    case U_EMR_SELECTOBJECT:
        if (auto slot = out.Slot(r.U32(8).value_or(0)))
            out.Record(META_SELECTOBJECT, {*slot});
        return;
    case U_EMR_DELETEOBJECT:
        // The delete is written and the slot freed only for a mapped handle, so the freed slot can
        // be reused by the next Create.
        if (auto slot = out.Slot(r.U32(8).value_or(0))) {
            out.Record(META_DELETEOBJECT, {*slot});
            out.Delete(r.U32(8).value_or(0));
        }
        return;
    case U_EMR_RECTANGLE:
        return ConvertBox(r, out, META_RECTANGLE);
    case U_EMR_ELLIPSE:
        return ConvertBox(r, out, META_ELLIPSE);
    case U_EMR_ROUNDRECT:
        return ConvertBox(r, out, META_ROUNDRECT);
    case U_EMR_INTERSECTCLIPRECT:
        return ConvertBox(r, out, META_INTERSECTCLIPRECT);
    case U_EMR_MOVETOEX:
        // The point at 8 and 12 is written as y, x.
        return out.Record(META_MOVETO, {i(12), i(8)});
    case U_EMR_LINETO:
        return out.Record(META_LINETO, {i(12), i(8)});
    case U_EMR_POLYLINE16:
    case U_EMR_POLYLINE: {
        // POLYLINE stores 32-bit points (8 bytes each) and POLYLINE16 stores 16-bit points (4
        // bytes each); both keep the count at 24 and the points from 28.
        bool wide = r.Type() == U_EMR_POLYLINE;
        auto count = r.U32(24);
        // The count must fit in a signed 16-bit word and every point must lie inside the record,
        // or nothing is written.
        if (!count || *count > 0x7FFF || !r.Span(28, *count, wide ? 8 : 4))
            return;
        std::string points;
        for (size_t k = 0; k < *count; ++k)
            for (size_t c = 0; c < 2; ++c)
                Put16(points, uint16_t(wide ? S16(r.I32(28 + 8 * k + 4 * c).value_or(0))
                                            : r.I16(28 + 4 * k + 2 * c).value_or(0)));
        return out.Record(META_POLYLINE, {int32_t(*count)}, points);
    }
    case U_EMR_SAVEDC:
        return out.Record(META_SAVEDC, {});
    case U_EMR_RESTOREDC:
        return out.Record(META_RESTOREDC, {i(8)});
    case U_EMR_EXTTEXTOUTW:
        return ConvertText(r, out);
    case U_EMR_STRETCHDIBITS:
        return ConvertDib(r, out);
    default:
        return;
    }
}

} // namespace

// The frame is in 0.01 mm, so the size in units is frame * 96 / 2540; for example a 21000-wide
// frame gives 794. An empty frame falls back to the inclusive device bounds, hence the +1.
std::string ConvertEmfToWmf(std::string_view emf) {
    TEmfReader reader(emf);
    if (!reader.Valid())
        return std::string();
    const U_EMRHEADER &h = reader.Header();
    int64_t fw = int64_t(h.rclFrame.right) - h.rclFrame.left;
    int64_t fh = int64_t(h.rclFrame.bottom) - h.rclFrame.top;
    int64_t w = fw > 0 ? MulDivRound(fw, kWmfUnitsPerInch, 2540)
                       : int64_t(h.rclBounds.right) - h.rclBounds.left + 1;
    int64_t ht = fh > 0 ? MulDivRound(fh, kWmfUnitsPerInch, 2540)
                        : int64_t(h.rclBounds.bottom) - h.rclBounds.top + 1;
    // Both sizes are held to the range 1 to 32767.
    int16_t width = S16(std::max<int64_t>(w, 1)), height = S16(std::max<int64_t>(ht, 1));
    WmfBuilder out;
    // The prelude maps the window (0,0) to (width,height) onto the placeable box; WMF takes the
    // extent as y, then x.
    out.Record(META_SETMAPMODE, {MM_ANISOTROPIC});
    out.Record(META_SETWINDOWORG, {0, 0});
    out.Record(META_SETWINDOWEXT, {height, width});
    // The header and EOF records are skipped because Finish writes its own, and records that fail
    // Safe() are dropped unread.
    for (const TEmfRecord &r : reader)
        if (r.Type() != U_EMR_HEADER && r.Type() != U_EMR_EOF && r.Safe())
            ConvertRecord(r, out);
    return out.Finish(width, height);
}

} // namespace pressel
