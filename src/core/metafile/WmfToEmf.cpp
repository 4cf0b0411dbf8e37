/*
 * Converts a Windows metafile into an enhanced metafile. ReadLayout finds the optional placeable
 * header and checks the standard header that follows it. Converter::Run walks the length-prefixed
 * records, and Convert turns each supported one into enhanced records through the libUEMF setters.
 * Each record passes through Emit, which appends it to body_ only when it passes the record check.
 * While converting, Converter tracks the object table slots, the first window origin and extent,
 * and the bounds of what was drawn. Run then puts mapping records in front of the body and
 * finishes the file with bounds and a frame taken from the placeable box, the window or the
 * drawing.
 */
#include "metafile/WmfToEmf.h"

#include "metafile/EmfRecords.h"
#include "metafile/EmfText.h"
#include "metafile/EmfWriter.h"
#include "text/CodePage.h"

#include <uwmf.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

namespace pressel {

namespace {

// A placeable header starts with this key and is kPlaceableSize bytes long.
constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr size_t kPlaceableSize = 22;
// The standard header is 18 bytes, which its own size field gives as 9 words.
constexpr size_t kHeaderSize = 18;
// The high byte of these functions' numbers: the parameter words of the bitmap-less form.
constexpr size_t kDibStretchBltWords = 0x0B;
constexpr size_t kDibBitBltWords = 0x09;

// Little-endian reads that give 0 outside the bytes; callers check sizes first.
struct Bytes {
    std::string_view b;
    // Written as a subtraction so that off + n cannot overflow.
    bool Has(size_t off, size_t n) const { return off <= b.size() && b.size() - off >= n; }
    uint32_t U32(size_t off) const {
        if (!Has(off, 4))
            return 0;
        // Built from two 16-bit reads, so it returns 0 when any of the four bytes is missing.
        return static_cast<uint32_t>(U16(off)) | (static_cast<uint32_t>(U16(off + 2)) << 16);
    }
    uint16_t U16(size_t off) const {
        if (!Has(off, 2))
            return 0;
        return static_cast<uint16_t>(static_cast<uint8_t>(b[off]) |
                                     (static_cast<uint8_t>(b[off + 1]) << 8));
    }
    int16_t I16(size_t off) const { return static_cast<int16_t>(U16(off)); }
    uint8_t U8(size_t off) const { return Has(off, 1) ? static_cast<uint8_t>(b[off]) : 0; }
};

struct WmfLayout {
    bool Valid = false;
    bool Placeable = false;
    int16_t Box[4] = {0, 0, 0, 0}; // left, top, right, bottom
    uint16_t Inch = 96;
    size_t FirstRecord = 0;
};

WmfLayout ReadLayout(std::string_view data) {
    WmfLayout l;
    Bytes d{data};
    size_t pos = 0;
    if (d.U32(0) == kPlaceableKey && d.Has(0, kPlaceableSize)) {
        l.Placeable = true;
        for (int i = 0; i < 4; ++i)
            l.Box[i] = d.I16(6 + 2 * i);
        // A zero units-per-inch field falls back to 96.
        l.Inch = d.U16(14) ? d.U16(14) : 96;
        pos = kPlaceableSize;
    }
    if (!d.Has(pos, kHeaderSize))
        return l;
    uint16_t type = d.U16(pos), words = d.U16(pos + 2);
    // The type must be 1 or 2 and the header size field must say 9 words; FirstRecord is set
    // either way.
    l.Valid = (type == 1 || type == 2) && words == kHeaderSize / 2;
    l.FirstRecord = pos + kHeaderSize;
    return l;
}

// Bytes of a DIB's header and color table, when they fit in the DIB.
std::optional<size_t> DibInfoSize(std::string_view dib, uint16_t usage) {
    // Sums the header, the three bitfield masks and the colour table, sized by the header type and
    // the usage. For example, an 8-bit 40-byte header with no used count gives 40 + 256*4 = 1064.
    // Returns nullopt for an unknown header or a total longer than the DIB.
    Bytes d{dib};
    uint32_t headerSize = d.U32(0);
    uint64_t entries = 0, entrySize = 0, size = 0;
    // The 12-byte core header keeps its bit count at byte 10 and uses 3-byte colour entries.
    if (headerSize == 12 && d.Has(0, 12)) {
        uint16_t bits = d.U16(10);
        entries = bits <= 8 ? (1u << bits) : 0;
        entrySize = usage == U_DIB_PAL_COLORS ? 2 : 3;
        size = 12;
    } else if (headerSize >= 40 && d.Has(0, headerSize)) {
        uint16_t bits = d.U16(14);
        uint32_t compression = d.U32(16), used = d.U32(32);
        // A nonzero used-colour count wins; above 8 bits per pixel there is no table by default.
        entries = used ? used : (bits <= 8 ? (1u << bits) : 0);
        entrySize = usage == U_DIB_PAL_COLORS ? 2 : 4;
        size = headerSize;
        // Only a plain 40-byte header with bitfields compression has the 12 bytes of masks after
        // it.
        if (headerSize == 40 && compression == U_BI_BITFIELDS)
            size += 12;
    } else {
        return std::nullopt;
    }
    size += entries * entrySize;
    if (size > dib.size())
        return std::nullopt;
    return static_cast<size_t>(size);
}

// One conversion. Run must be called once, and it drives every other member. Records build up in
// body_, and the other fields collect what Run needs to size the picture.
class Converter {
public:
    explicit Converter(std::string_view data) : data_(data), layout_(ReadLayout(data)) {}

    std::string Run();

private:
    void Convert(uint8_t fn, const Bytes &r);
    void Point(int32_t x, int32_t y);
    U_RECTL Box(const Bytes &r, size_t off); // bottom, right, top, left at off
    int NewSlot(bool converted);
    void TextOut(int32_t x, int32_t y, std::string_view text, uint32_t options, const U_RECTL &rect,
                 const std::vector<int32_t> &dx);
    void StretchDib(int32_t xDst, int32_t yDst, int32_t wDst, int32_t hDst, int32_t xSrc,
                    int32_t ySrc, int32_t wSrc, int32_t hSrc, uint32_t rop, uint16_t usage,
                    std::string_view dib);
    void Poly(uint8_t fn, const Bytes &r);
    // Every record goes through the record check, so damaged input never turns into a
    // record a reader would refuse.
    void Emit(char *libuemfRecord) { Emit(TEmfWriter::Take(libuemfRecord)); }
    void Emit(const std::string &record) {
        if (!record.empty() && TEmfRecord(record, 0).Safe())
            body_.Append(record);
    }

    std::string_view data_;
    WmfLayout layout_;
    TEmfWriter body_;
    // Windows metafile object indexes are the lowest free slot at creation. An object that is left
    // out still takes a slot (2), so later indexes line up with the input.
    std::vector<uint8_t> slots_; // 0 free, 1 converted, 2 an object left out
    // Only the first window origin set before the first window extent and that extent are kept.
    bool haveWindowExt_ = false;
    int32_t windowOrg_[2] = {0, 0}, windowExt_[2] = {0, 0};
    bool drew_ = false;
    int32_t min_[2] = {0, 0}, max_[2] = {0, 0};
};

// Grows the bounding box of drawn points; the first point sets both corners.
void Converter::Point(int32_t x, int32_t y) {
    if (!drew_) {
        min_[0] = max_[0] = x;
        min_[1] = max_[1] = y;
        drew_ = true;
        return;
    }
    min_[0] = std::min(min_[0], x);
    min_[1] = std::min(min_[1], y);
    max_[0] = std::max(max_[0], x);
    max_[1] = std::max(max_[1], y);
}

// Windows metafile rectangles are stored bottom, right, top, left. Both corners also go into the
// drawn bounds.
U_RECTL Converter::Box(const Bytes &r, size_t off) {
    U_RECTL box{r.I16(off + 6), r.I16(off + 4), r.I16(off + 2), r.I16(off)};
    Point(box.left, box.top);
    Point(box.right, box.bottom);
    return box;
}

// Reuses the lowest free slot or appends one. A converted object's handle is the slot plus one,
// and that handle is passed to UseHandle.
int Converter::NewSlot(bool converted) {
    auto it = std::find(slots_.begin(), slots_.end(), 0);
    int i = static_cast<int>(it - slots_.begin());
    if (it == slots_.end())
        slots_.push_back(0);
    slots_[i] = converted ? 1 : 2;
    if (converted)
        body_.UseHandle(i + 1);
    return i;
}

// Builds the record as the fixed part, then the 16-byte rectangle, the offset of the spacing
// array, the string padded to 4 bytes and the spacing values. NO_RECT is cleared because a
// rectangle is always written.
void Converter::TextOut(int32_t x, int32_t y, std::string_view text, uint32_t options,
                        const U_RECTL &rect, const std::vector<int32_t> &dx) {
    U_EMREXTTEXTOUTA t{};
    t.rclBounds = {0, 0, -1, -1};
    t.iGraphicsMode = U_GM_COMPATIBLE;
    t.emrtext.ptlReference = {x, y};
    t.emrtext.nChars = static_cast<uint32_t>(text.size());
    t.emrtext.fOptions = options & ~uint32_t(U_ETO_NO_RECT);
    uint32_t offString = sizeof(t) + sizeof(U_RECTL) + 4;
    // For example, 5 characters pad to 8 bytes, so the spacing array begins 8 bytes after
    // offString.
    uint32_t padded = (t.emrtext.nChars + 3) & ~3u;
    t.emrtext.offString = offString;
    uint32_t offDx = dx.empty() ? 0 : offString + padded;
    std::string extra(reinterpret_cast<const char *>(&rect), sizeof(rect));
    extra.append(reinterpret_cast<const char *>(&offDx), 4);
    extra += text;
    extra.resize(extra.size() + (padded - text.size()), '\0');
    if (!dx.empty())
        extra.append(reinterpret_cast<const char *>(dx.data()), dx.size() * 4);
    Emit(TEmfWriter::Record(U_EMR_EXTTEXTOUTA, t, extra));
    // Only the reference point goes into the drawn bounds.
    Point(x, y);
}

// Writes a stretch record with the DIB's header and colour table padded to 4 bytes, followed by
// the pixel bits. A DIB whose header cannot be sized is dropped.
void Converter::StretchDib(int32_t xDst, int32_t yDst, int32_t wDst, int32_t hDst, int32_t xSrc,
                           int32_t ySrc, int32_t wSrc, int32_t hSrc, uint32_t rop, uint16_t usage,
                           std::string_view dib) {
    auto info = DibInfoSize(dib, usage);
    if (!info)
        return;
    U_EMRSTRETCHDIBITS s{};
    s.rclBounds = {0, 0, -1, -1};
    s.Dest = {xDst, yDst};
    s.Src = {xSrc, ySrc};
    s.cSrc = {wSrc, hSrc};
    s.cDest = {wDst, hDst};
    s.iUsageSrc = usage;
    s.dwRop = rop;
    size_t infoPadded = (*info + 3) & ~size_t(3);
    s.offBmiSrc = sizeof(s);
    s.cbBmiSrc = static_cast<uint32_t>(*info);
    s.offBitsSrc = static_cast<uint32_t>(sizeof(s) + infoPadded);
    // Everything after the header and colour table counts as pixel bits.
    s.cbBitsSrc = static_cast<uint32_t>(dib.size() - *info);
    std::string extra(dib.substr(0, *info));
    extra.resize(infoPadded, '\0');
    extra += dib.substr(*info);
    Emit(TEmfWriter::Record(U_EMR_STRETCHDIBITS, s, extra));
    // Both corners of the destination go into the drawn bounds.
    Point(xDst, yDst);
    Point(xDst + wDst, yDst + hDst);
}

// A polypolygon holds its polygon count at byte 6 and the point counts from byte 8, followed by
// the points. Polylines and polygons hold a signed count at byte 6, followed by the points. Each
// point is 4 bytes, x then y. Anything short of the bytes it needs writes nothing.
void Converter::Poly(uint8_t fn, const Bytes &r) {
    std::vector<uint32_t> counts;
    size_t at = 8;
    if (fn == U_WMR_POLYPOLYGON) {
        uint16_t polys = r.U16(6);
        if (!r.Has(8, size_t(polys) * 2))
            return;
        for (uint16_t i = 0; i < polys; ++i)
            counts.push_back(r.U16(8 + 2 * i));
        at = 8 + size_t(polys) * 2;
    } else {
        int16_t n = r.I16(6);
        // A negative count ends the record without output.
        if (n < 0)
            return;
        counts.push_back(static_cast<uint32_t>(n));
    }
    uint64_t total = 0;
    for (uint32_t c : counts)
        total += c;
    // The total is 64-bit, so the 4-byte-per-point size cannot overflow; e.g. 3 points need 12
    // bytes from byte 8.
    if (!r.Has(at, total * 4))
        return;
    std::vector<U_POINT16> pts(total);
    for (size_t i = 0; i < total; ++i) {
        pts[i] = {r.I16(at + 4 * i), r.I16(at + 4 * i + 2)};
        Point(pts[i].x, pts[i].y);
    }
    U_RECTL none{0, 0, -1, -1};
    auto n = static_cast<uint32_t>(total);
    if (fn == U_WMR_POLYLINE)
        Emit(U_EMRPOLYLINE16_set(none, n, pts.data()));
    else if (fn == U_WMR_POLYGON)
        Emit(U_EMRPOLYGON16_set(none, n, pts.data()));
    else
        Emit(U_EMRPOLYPOLYGON16_set(none, static_cast<uint32_t>(counts.size()), counts.data(), n,
                                    pts.data()));
}

// Parameters are read at their byte offsets in the record. Coordinates pass through unchanged; Run
// adds the mapping that scales them.
void Converter::Convert(uint8_t fn, const Bytes &r) {
    // Parameters start at byte 6; every record below checks the bytes it needs.
    size_t n = r.b.size() - 6;
    // Points are stored y first, then x.
    auto point = [&r](size_t off) { return U_POINTL{r.I16(off + 2), r.I16(off)}; }; // y, x
    switch (fn) {
    case U_WMR_SETBKCOLOR:
        if (n >= 4)
            Emit(U_EMRSETBKCOLOR_set(EmfColor(r.U32(6))));
        break;
    case U_WMR_SETTEXTCOLOR:
        if (n >= 4)
            Emit(U_EMRSETTEXTCOLOR_set(EmfColor(r.U32(6))));
        break;
    case U_WMR_SETBKMODE:
        if (n >= 2)
            Emit(U_EMRSETBKMODE_set(r.U16(6)));
        break;
    case U_WMR_SETMAPMODE:
        if (n >= 2)
            Emit(U_EMRSETMAPMODE_set(r.U16(6)));
        break;
    case U_WMR_SETROP2:
        if (n >= 2)
            Emit(U_EMRSETROP2_set(r.U16(6)));
        break;
    case U_WMR_SETPOLYFILLMODE:
        if (n >= 2)
            Emit(U_EMRSETPOLYFILLMODE_set(r.U16(6)));
        break;
    case U_WMR_SETSTRETCHBLTMODE:
        if (n >= 2)
            Emit(U_EMRSETSTRETCHBLTMODE_set(r.U16(6)));
        break;
    case U_WMR_SETTEXTALIGN:
        if (n >= 2)
            Emit(U_EMRSETTEXTALIGN_set(r.U16(6)));
        break;
    case U_WMR_SETWINDOWORG:
    case U_WMR_SETVIEWPORTORG:
        if (n >= 4) {
            U_POINTL p = point(6);
            if (fn == U_WMR_SETWINDOWORG) {
                windowOrg_[0] = p.x;
                windowOrg_[1] = p.y;
                Emit(U_EMRSETWINDOWORGEX_set(p));
            } else {
                Emit(U_EMRSETVIEWPORTORGEX_set(p));
            }
        }
        break;
    case U_WMR_SETWINDOWEXT:
    case U_WMR_SETVIEWPORTEXT:
        if (n >= 4) {
            U_POINTL p = point(6);
            U_SIZEL ext{p.x, p.y};
            if (fn == U_WMR_SETWINDOWEXT) {
                if (!haveWindowExt_) {
                    haveWindowExt_ = true;
                    windowExt_[0] = p.x;
                    windowExt_[1] = p.y;
                }
                Emit(U_EMRSETWINDOWEXTEX_set(ext));
            } else {
                Emit(U_EMRSETVIEWPORTEXTEX_set(ext));
            }
        }
        break;
    case U_WMR_SAVEDC:
        Emit(U_EMRSAVEDC_set());
        break;
    case U_WMR_RESTOREDC:
        if (n >= 2)
            Emit(U_EMRRESTOREDC_set(r.I16(6)));
        break;
    case U_WMR_MOVETO:
    case U_WMR_LINETO:
        if (n >= 4) {
            U_POINTL p = point(6);
            Point(p.x, p.y);
            Emit(fn == U_WMR_MOVETO ? U_EMRMOVETOEX_set(p) : U_EMRLINETO_set(p));
        }
        break;
    case U_WMR_EXCLUDECLIPRECT:
    case U_WMR_INTERSECTCLIPRECT:
        if (n >= 8) {
            // The clip rectangle is stored in reverse order, bottom, right, top, left.
            U_RECTL clip{r.I16(12), r.I16(10), r.I16(8), r.I16(6)};
            Emit(fn == U_WMR_EXCLUDECLIPRECT ? U_EMREXCLUDECLIPRECT_set(clip)
                                             : U_EMRINTERSECTCLIPRECT_set(clip));
        }
        break;
    case U_WMR_RECTANGLE:
    case U_WMR_ELLIPSE:
        if (n >= 8) {
            U_RECTL box = Box(r, 6);
            Emit(fn == U_WMR_RECTANGLE ? U_EMRRECTANGLE_set(box) : U_EMRELLIPSE_set(box));
        }
        break;
    case U_WMR_ROUNDRECT:
        if (n >= 12) {
            // The corner is stored as height, then width, before the box.
            U_SIZEL corner{r.I16(8), r.I16(6)};
            Emit(U_EMRROUNDRECT_set(Box(r, 10), corner));
        }
        break;
    case U_WMR_POLYLINE:
    case U_WMR_POLYGON:
    case U_WMR_POLYPOLYGON:
        if (n >= 2)
            Poly(fn, r);
        break;
    case U_WMR_TEXTOUT: {
        int16_t len = r.I16(6);
        // The string is padded to an even length, and y then x follow it: 5 characters take 6
        // bytes, so y sits at byte 14.
        size_t padded = (size_t(std::max<int16_t>(len, 0)) + 1) & ~size_t(1);
        if (n >= 2 && len >= 0 && r.Has(8, padded + 4))
            TextOut(r.I16(8 + padded + 2), r.I16(8 + padded), r.b.substr(8, len), 0,
                    U_RECTL{0, 0, 0, 0}, {});
        break;
    }
    case U_WMR_EXTTEXTOUT: {
        if (n < 8)
            break;
        // y is at byte 6, x at 8, the length at 10 and the options at 12. The rectangle is present
        // only with the opaque or clipped option, and the string follows it.
        int16_t len = r.I16(10);
        uint16_t opts = r.U16(12);
        size_t at = 14;
        U_RECTL rect{0, 0, 0, 0};
        if (opts & (U_ETO_OPAQUE | U_ETO_CLIPPED)) {
            if (!r.Has(at, 8))
                break;
            rect = {r.I16(at), r.I16(at + 2), r.I16(at + 4), r.I16(at + 6)};
            at += 8;
        }
        size_t padded = (size_t(std::max<int16_t>(len, 0)) + 1) & ~size_t(1);
        if (len < 0 || !r.Has(at, len))
            break;
        std::vector<int32_t> dx;
        // The spacing array is optional: one 16-bit value per character after the padded string,
        // used only when all of it is there.
        if (len > 0 && r.Has(at + padded, size_t(len) * 2))
            for (int16_t i = 0; i < len; ++i)
                dx.push_back(r.I16(at + padded + 2 * i));
        TextOut(r.I16(8), r.I16(6), r.b.substr(at, len), opts, rect, dx);
        break;
    }
    case U_WMR_SELECTOBJECT:
    case U_WMR_DELETEOBJECT:
        if (n >= 2) {
            uint16_t i = r.U16(6);
            // Indexes that were never created, or that are already free, are ignored.
            if (i >= slots_.size() || slots_[i] == 0)
                break;
            // A left-out object emits nothing for select or delete, but deleting it still frees
            // the slot.
            if (slots_[i] == 1)
                Emit(fn == U_WMR_SELECTOBJECT ? U_EMRSELECTOBJECT_set(i + 1)
                                              : U_EMRDELETEOBJECT_set(i + 1));
            if (fn == U_WMR_DELETEOBJECT)
                slots_[i] = 0;
        }
        break;
    case U_WMR_CREATEPENINDIRECT:
        if (n >= 10) {
            // The pen holds its style at byte 6, its width at byte 8 and its colour at byte 12;
            // the width's y half is skipped.
            U_LOGPEN pen{r.U16(6), {r.I16(8), 0}, EmfColor(r.U32(12))};
            Emit(U_EMRCREATEPEN_set(NewSlot(true) + 1, pen));
        } else {
            NewSlot(false);
        }
        break;
    case U_WMR_CREATEBRUSHINDIRECT:
        if (n >= 8) {
            U_LOGBRUSH brush{r.U16(6), EmfColor(r.U32(8)), r.U16(12)};
            Emit(U_EMRCREATEBRUSHINDIRECT_set(NewSlot(true) + 1, brush));
        } else {
            NewSlot(false);
        }
        break;
    case U_WMR_CREATEFONTINDIRECT:
        if (n >= 18) {
            U_EMREXTCREATEFONTINDIRECTW f{};
            U_LOGFONT &lf = f.elfw.elfLogFont;
            lf.lfHeight = r.I16(6);
            lf.lfWidth = r.I16(8);
            lf.lfEscapement = r.I16(10);
            lf.lfOrientation = r.I16(12);
            lf.lfWeight = r.I16(14);
            lf.lfItalic = r.U8(16);
            lf.lfUnderline = r.U8(17);
            lf.lfStrikeOut = r.U8(18);
            lf.lfCharSet = r.U8(19);
            lf.lfOutPrecision = r.U8(20);
            lf.lfClipPrecision = r.U8(21);
            lf.lfQuality = r.U8(22);
            lf.lfPitchAndFamily = r.U8(23);
            // The face name is at most 32 bytes and is cut at its first NUL.
            std::string_view face = r.b.substr(24, std::min<size_t>(32, r.b.size() - 24));
            face = face.substr(0, face.find('\0'));
            std::string wide = Utf8ToUtf16Le(CodePage::System().ToUtf8(face));
            // The copy leaves the last UTF-16 unit of the zero-filled face name untouched, so the
            // name stays terminated.
            std::memcpy(lf.lfFaceName, wide.data(),
                        std::min(wide.size(), sizeof(lf.lfFaceName) - 2));
            f.ihFont = NewSlot(true) + 1;
            // The plain logical font form: the record ends after the face name.
            std::string rec(reinterpret_cast<const char *>(&f),
                            sizeof(U_EMR) + 4 + sizeof(U_LOGFONT));
            // The record is cut to the plain logical font, so its size field is rewritten to
            // match.
            U_EMR head{U_EMR_EXTCREATEFONTINDIRECTW, static_cast<uint32_t>(rec.size())};
            std::memcpy(rec.data(), &head, sizeof(head));
            Emit(rec);
        } else {
            NewSlot(false);
        }
        break;
    case U_WMR_CREATEPALETTE:
    case U_WMR_CREATEPATTERNBRUSH:
    case U_WMR_DIBCREATEPATTERNBRUSH:
    case U_WMR_CREATEREGION:
    case U_WMR_CREATEBITMAPINDIRECT:
    case U_WMR_CREATEBITMAP:
        // These objects are not converted but take a slot, so later object indexes stay aligned.
        NewSlot(false);
        break;
    case U_WMR_STRETCHDIB:
        // The raster operation is at byte 6 and the usage at 10. The source height, width, y and x
        // follow at bytes 12..18, then the destination at 20..26, and the DIB starts at byte 28.
        if (n >= 22)
            StretchDib(r.I16(26), r.I16(24), r.I16(22), r.I16(20), r.I16(18), r.I16(16), r.I16(14),
                       r.I16(12), r.U32(6), r.U16(10), r.b.substr(28));
        break;
    case U_WMR_DIBSTRETCHBLT:
        // The form without a bitmap (a pattern fill) carries one more word before the
        // source and is exactly that long.
        if (n >= 20 && r.b.size() / 2 != kDibStretchBltWords + 3)
            StretchDib(r.I16(24), r.I16(22), r.I16(20), r.I16(18), r.I16(16), r.I16(14), r.I16(12),
                       r.I16(10), r.U32(6), U_DIB_RGB_COLORS, r.b.substr(26));
        break;
    case U_WMR_DIBBITBLT:
        // Bit blit does not stretch, so the destination size is passed as the source size too. The
        // bitmap-less form is exactly 12 words (24 bytes).
        if (n >= 16 && r.b.size() / 2 != kDibBitBltWords + 3)
            StretchDib(r.I16(20), r.I16(18), r.I16(16), r.I16(14), r.I16(12), r.I16(10), r.I16(16),
                       r.I16(14), r.U32(6), U_DIB_RGB_COLORS, r.b.substr(22));
        break;
    default:
        break;
    }
}

// Returns an empty string for a metafile with an invalid header. Otherwise every record is
// converted first, so the window and drawn bounds are known before the mapping and the frame are
// written.
std::string Converter::Run() {
    if (!layout_.Valid)
        return std::string();
    Bytes d{data_};
    size_t pos = layout_.FirstRecord;
    while (d.Has(pos, 6)) {
        // Sizes count 16-bit words, so a size of 14 is a 28-byte record.
        uint64_t size = uint64_t(d.U32(pos)) * 2;
        uint16_t function = d.U16(pos + 4);
        // Conversion stops at a record shorter than its own 6-byte head, at one that runs past the
        // data, or at function 0.
        if (size < 6 || size > data_.size() - pos || function == 0)
            break;
        // Only the low byte of the function number selects the case.
        Convert(static_cast<uint8_t>(function & U_WMR_MASK), Bytes{data_.substr(pos, size)});
        pos += size;
    }

    // The picture's box in logical units and the units per inch.
    int32_t box[4] = {0, 0, 0, 0};
    int32_t inch = 96;
    if (layout_.Placeable) {
        for (int i = 0; i < 4; ++i)
            box[i] = layout_.Box[i];
        inch = layout_.Inch;
    } else if (haveWindowExt_) {
        box[0] = windowOrg_[0];
        box[1] = windowOrg_[1];
        box[2] = windowOrg_[0] + windowExt_[0];
        box[3] = windowOrg_[1] + windowExt_[1];
    } else if (drew_) {
        box[0] = min_[0];
        box[1] = min_[1];
        box[2] = max_[0];
        box[3] = max_[1];
    }
    // 64-bit differences with absolute values, so flipped or very wide boxes neither overflow nor
    // go negative.
    int64_t w = std::llabs(int64_t(box[2]) - box[0]), h = std::llabs(int64_t(box[3]) - box[1]);
    // For example, a placeable box 1440 wide at 1440 units per inch gives 96 px, and a frame of
    // 1440*2540/1440 = 2540, i.e. 25.4 mm.
    int32_t wPx = static_cast<int32_t>(w * 96 / inch), hPx = static_cast<int32_t>(h * 96 / inch);

    TEmfWriter out;
    // An empty box writes no mapping records, so the body plays in its own coordinates.
    if (w > 0 && h > 0) {
        // Logical units of the box onto pixels at 96 per inch; the metafile's own
        // window records may then change the window, which stretches into the same box.
        out.Append(U_EMRSETMAPMODE_set(U_MM_ANISOTROPIC));
        out.Append(
            U_EMRSETWINDOWORGEX_set(U_POINTL{std::min(box[0], box[2]), std::min(box[1], box[3])}));
        out.Append(
            U_EMRSETWINDOWEXTEX_set(U_SIZEL{static_cast<int32_t>(w), static_cast<int32_t>(h)}));
        out.Append(U_EMRSETVIEWPORTORGEX_set(U_POINTL{0, 0}));
        out.Append(U_EMRSETVIEWPORTEXTEX_set(U_SIZEL{std::max(wPx, 1), std::max(hPx, 1)}));
    }
    out.Append(body_);
    // Bounds are inclusive, so a picture 96 px wide ends at 95; at least one pixel is always
    // claimed.
    U_RECTL bounds{0, 0, std::max(wPx, 1) - 1, std::max(hPx, 1) - 1};
    // The frame is in hundredths of a millimetre.
    U_RECTL frame{0, 0, static_cast<int32_t>(w * 2540 / inch),
                  static_cast<int32_t>(h * 2540 / inch)};
    return out.Finish(bounds, frame);
}

} // namespace

bool IsWindowsMetafile(std::string_view data) {
    // True when the placeable header (if any) and the standard header check out; no record is
    // looked at.
    return ReadLayout(data).Valid;
}

std::string ConvertWmfToEmf(std::string_view wmf) {
    // Returns an empty string when the header is not valid.
    return Converter(wmf).Run();
}

} // namespace pressel
