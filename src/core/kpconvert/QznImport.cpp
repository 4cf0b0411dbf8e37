/*
 * Turns the bytes of a .qzn form into objects on one page of the engine. ImportQzn checks the
 * header, sets paper size and orientation, then walks the records from the offset the header
 * gives, and ImportRecord reads each record through a View bounded to that record. Each record
 * carries its kind at offset 8 and its byte length at offset 12, so the walk moves on by that
 * length. A broken length or a record too short for its kind ends the import quietly, while
 * invalid picture data throws and ends it with an error.
 */
#include "kpconvert/QznImport.h"

#include "base/Errors.h"
#include "metafile/EmfRecords.h"
#include "metafile/WmfToEmf.h"
#include "text/StringList.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace pressel {

namespace {

// Kind codes read from offset 8 of each record; any other code is stepped over.
enum QznRecord : int32_t {
    qzRectangle = 20,
    qzLine = 30,
    qzEllipse = 40,
    qzText = 50,
    qzField = 60,
    qzPicture = 70,
    qzBarCode = 80,
};

// Bytes of each record kind up to its last fixed field (a text's own characters come
// on top). A shorter record is broken: the import ends there.
constexpr size_t kRectangleSize = 41, kLineSize = 38, kEllipseSize = 39, kTextSize = 80,
                 kFieldSize = 123, kImageHeadSize = 46;
// Field names run from 66 up to the format code at 107.
constexpr size_t kFieldNameMax = 40;
// Font names start at offset 30 with a length byte and are cut to this many bytes.
constexpr size_t kFontNameMax = 24;

// Read-only window over a record or the whole file; the typed getters copy bytes in host order
// with memcpy, so any offset may be unaligned, and they expect the caller to have checked the
// range with Has first.
class View {
public:
    explicit View(std::string_view b) : b_(b) {}
    size_t Size() const { return b_.size(); }
    // Written as size - off >= n rather than off + n <= size so that a huge n cannot wrap around;
    // Has(Size(), 0) is true.
    bool Has(size_t off, size_t n) const { return off <= b_.size() && b_.size() - off >= n; }
    uint8_t U8(size_t off) const { return static_cast<uint8_t>(b_[off]); }
    int16_t I16(size_t off) const { return Get<int16_t>(off); }
    int32_t I32(size_t off) const { return Get<int32_t>(off); }
    float F32(size_t off) const { return Get<float>(off); }
    // A short string of at most max bytes (a longer length byte is cut to max).
    std::string Short(size_t off, size_t max) const {
        // Length byte at off, characters after it: a length byte of 50 with max 40 gives 40 bytes,
        // and substr also stops at the end of the view.
        size_t n = std::min<size_t>(U8(off), max);
        return std::string(b_.substr(off + 1, n));
    }
    std::string_view Sub(size_t off, size_t n) const { return b_.substr(off, n); }

private:
    template <class T> T Get(size_t off) const {
        T v;
        std::memcpy(&v, b_.data() + off, sizeof(T));
        return v;
    }
    std::string_view b_;
};

// Codes 0 to 3 pick solid, dash, dot and clear; any other code leaves the template's pen style.
void ApplyPenStyle(TKPObject *o, uint8_t code) {
    static const TPenStyle styles[] = {psSolid, psDash, psDot, psClear};
    if (code < 4)
        o->SetPenStyle(styles[code]);
}

// Codes 0 to 3 pick clear, solid, forward diagonal and diagonal cross; others keep the template's
// brush.
void ApplyBrushStyle(TKPObject *o, uint8_t code) {
    static const TBrushStyle styles[] = {bsClear, bsSolid, bsFDiagonal, bsDiagCross};
    if (code < 4)
        o->SetBrushStyle(styles[code]);
}

// A width of 0 keeps the template's width.
void ApplyPenWidth(TKPObject *o, uint8_t width) {
    if (width != 0)
        o->SetPenWidth(width);
}

// Every drawing record keeps its box at the same offsets: left 20, top 22, width 24, height 26,
// each a 16-bit value.
void ApplyBounds(TKPObject *o, const View &r) {
    o->SetLeft(r.I16(20));
    o->SetTop(r.I16(22));
    o->SetHeight(r.I16(26));
    o->SetWidth(r.I16(24));
}

// Maps the format byte at offset 107: 1 and 3 float, 2 integer, 4 and 5 percent, 6 to 8 date, 18
// checkbox, 19 combobox, 20 memo; 0 and every other code give plain text.
TkpFieldformat FieldFormat(uint8_t code) {
    switch (code) {
    case 1:
    case 3:
        return kpFloat;
    case 2:
        return kpInteger;
    case 4:
    case 5:
        return kpPercent;
    case 6:
    case 7:
    case 8:
        return kpDate;
    case 18:
        return kpCheckbox;
    case 19:
        return kpCombobox;
    case 20:
        return kpMemo;
    default:
        return kpText;
    }
}

// Empty text or one or two blanks count as no name; such texts and fields create nothing.
bool IsBlankName(const std::string &s) {
    return s.empty() || s == " " || s == "  ";
}

// Font values shared by text and field records, in their order of application. A record
// without a font name keeps its template's font (Courier New for fields).
void ApplyFont(TKPObject *o, const View &r) {
    std::string name = r.Short(30, kFontNameMax);
    if (!name.empty())
        o->SetFontName(name);
    // Only the low four bits of byte 28 are taken as style flags.
    o->SetFontStyle(r.U8(28) & 0x0F);
    o->SetFontSize(r.U8(29));
    // The height is stored negative whichever sign the file has: 12 and -12 both become -12.
    o->SetFontHeight(-std::abs(static_cast<int32_t>(r.I16(55))));
    o->SetFontColor(r.I32(57));
}

// Codes past kpJustified are ignored and the template's alignment stays.
void ApplyAlignment(TKPObject *o, uint8_t code) {
    if (code <= kpJustified)
        o->SetAlignment(static_cast<TkpAlignment>(code));
}

// Accepts "BM" followed, at offset 14, by an info header of 12 bytes or of 40 or more that fits in
// the data; a 40-byte header needs at least 54 bytes in all.
bool LooksLikeBmp(std::string_view b) {
    View v(b);
    if (!v.Has(0, 18) || b.substr(0, 2) != "BM")
        return false;
    int32_t info = v.I32(14);
    return (info == 12 || info >= 40) && v.Has(14, static_cast<uint32_t>(info));
}

// The image follows the 46-byte head, its byte count at offset 30 and its kind at byte 28: 1 a
// metafile, 2 a BMP; other kinds or a count of 0 or less leave the picture empty. A count past the
// record end or bytes of the wrong kind throw, which ends the whole import.
void LoadImage(TPicture *picture, const View &r) {
    int32_t n = r.I32(30);
    if (n <= 0)
        return;
    if (!r.Has(kImageHeadSize, static_cast<size_t>(n)))
        throw EKPConvertError("Invalid picture data");
    std::string_view image = r.Sub(kImageHeadSize, static_cast<size_t>(n));
    switch (r.U8(28)) {
    case 1:
        if (!IsEnhancedMetafile(image) && !IsWindowsMetafile(image))
            throw EKPConvertError("Invalid picture data");
        picture->SetGraphic("TMetafile", std::string(image));
        break;
    case 2:
        if (!LooksLikeBmp(image))
            throw EKPConvertError("Invalid picture data");
        picture->SetGraphic("TBitmap", std::string(image));
        break;
    default:
        break;
    }
}

// The field is added before its values are read, so an EKorvanError from a setter leaves a partly
// set field on the page; it stays active unless byte 120 is 1.
void ImportField(TKPPage *page, const View &r) {
    TKPField *f = page->AddField();
    try {
        f->SetAutosize(r.U8(122) != 0);
        f->SetTag(r.I32(16));
        ApplyBounds(f, r);
        ApplyFont(f, r);
        ApplyAlignment(f, r.U8(65));
        f->SetFormat(FieldFormat(r.U8(107)));
        f->SetCheckIndex(r.U8(108));
        f->SetActive(r.U8(120) != 1);
        f->SetTabOrder(r.I16(112));
        f->SetMaxlength(r.I16(114));
        f->SetHelpContext(r.I32(116));
        f->SetNewFieldName(r.Short(66, kFieldNameMax));
        // A stored maximum length of 255 becomes 0.
        if (f->Maxlength() == 255)
            f->SetMaxlength(0);
    } catch (const EKorvanError &) {
        // The field keeps what it has received; the next record follows.
    }
}

// One record; false when it is too short for its kind (the import ends there).
bool ImportRecord(TKPPage *page, int32_t type, const View &r) {
    switch (type) {
    case qzRectangle: {
        if (!r.Has(0, kRectangleSize))
            return false;
        TKPFrame *f = page->AddFrame();
        f->SetTag(r.I32(16));
        ApplyBounds(f, r);
        // A positive corner radius gives a rounded frame, zero or negative a square one.
        int16_t corner = r.I16(39);
        f->SetCorner(corner);
        f->SetFrameType(corner > 0 ? kpRound : kpSquare);
        ApplyPenWidth(f, r.U8(38));
        // Rectangles keep the pen color at 34 and the brush color at 30; ellipses have them the
        // other way round.
        f->SetPenColor(r.I32(34));
        ApplyPenStyle(f, r.U8(28));
        f->SetBrushColor(r.I32(30));
        ApplyBrushStyle(f, r.U8(29));
        return true;
    }
    case qzEllipse: {
        if (!r.Has(0, kEllipseSize))
            return false;
        TKPFrame *f = page->AddFrame();
        f->SetTag(r.I32(16));
        ApplyBounds(f, r);
        f->SetFrameType(kpEllipse);
        f->SetCorner(0);
        ApplyPenWidth(f, r.U8(38));
        f->SetPenColor(r.I32(30));
        ApplyPenStyle(f, r.U8(28));
        f->SetBrushColor(r.I32(34));
        ApplyBrushStyle(f, r.U8(29));
        return true;
    }
    case qzLine: {
        if (!r.Has(0, kLineSize))
            return false;
        TKPLine *l = page->AddLine();
        l->SetTag(r.I32(16));
        int32_t left = r.I16(20), top = r.I16(22), width = r.I16(24), height = r.I16(26);
        // A zero float at offset 28 gives a horizontal line through the middle of the box,
        // anything else a vertical one: left 10, top 20, width 100, height 6 gives
        // (10,23)-(110,23) or (60,20)-(60,26).
        if (r.F32(28) == 0) {
            l->SetX1(left);
            l->SetY1(top + height / 2);
            l->SetX2(left + width);
            l->SetY2(top + height / 2);
        } else {
            l->SetX1(left + width / 2);
            l->SetY1(top);
            l->SetX2(left + width / 2);
            l->SetY2(top + height);
        }
        ApplyPenWidth(l, r.U8(37));
        l->SetPenColor(r.I32(33));
        ApplyPenStyle(l, r.U8(32));
        return true;
    }
    case qzText: {
        // The text's length byte is the last fixed byte, offset 79, and all its characters must
        // lie inside the record.
        if (!r.Has(0, kTextSize) || !r.Has(kTextSize, r.U8(kTextSize - 1)))
            return false;
        std::string text = r.Short(kTextSize - 1, 255);
        // A blank text creates nothing but the walk goes on.
        if (IsBlankName(text))
            return true;
        TKPText *t = page->AddText();
        t->SetAutosize(r.U8(66) != 0);
        t->SetTag(r.I32(16));
        ApplyBounds(t, r);
        ApplyFont(t, r);
        t->SetText(text);
        ApplyAlignment(t, r.U8(65));
        return true;
    }
    case qzField:
        if (!r.Has(0, kFieldSize))
            return false;
        if (!IsBlankName(r.Short(66, kFieldNameMax)))
            ImportField(page, r);
        return true;
    case qzPicture:
    case qzBarCode: {
        if (!r.Has(0, kImageHeadSize))
            return false;
        // Pictures and bar codes share one layout; only the kind of object added differs.
        TKPLogo *logo = type == qzPicture ? page->AddLogo() : page->AddBarCode();
        logo->SetTag(r.I32(16));
        ApplyBounds(logo, r);
        LoadImage(logo->Picture(), r);
        return true;
    }
    default:
        return true;
    }
}

} // namespace

void ImportQzn(TKPEngine &engine, std::string_view data) {
    View file(data);
    // Needs the 44-byte header with 10 at offset 8.
    if (!file.Has(0, 44) || file.I32(8) != 10)
        throw EKPConvertError("Invalid QZN file, try using Ravod Ezoda v5 to convert first");

    TKPForm *form = engine.Form();
    // Set before any record, so fields without a font name take Courier New 11.
    form->DefaultField()->SetFontName("Courier New");
    form->DefaultField()->SetFontSize(11);
    // A new page is added unless page 0 exists and is still empty; records always go to the last
    // page.
    if (engine.PageCount() == 0 || engine.Pages(0)->ObjectCount() > 0)
        engine.AddPage();
    TKPPage *page = engine.Pages(engine.PageCount() - 1);

    // Byte 42: 0 legal, 2 A3, 3 A4, 4 A5; 1 and any other value give letter.
    switch (file.U8(42)) {
    case 0:
        page->SetPaperSize(kpLegal);
        break;
    case 2:
        page->SetPaperSize(kpA3);
        break;
    case 3:
        page->SetPaperSize(kpA4);
        break;
    case 4:
        page->SetPaperSize(kpA5);
        break;
    default:
        page->SetPaperSize(kpLetter);
        break;
    }
    page->SetOrientation(file.U8(43) == 1 ? kpLandscape : kpPortrait);

    // The header gives the offset of the first record; a negative offset imports nothing past the
    // page settings.
    int32_t header = file.I32(12);
    if (header < 0)
        return;
    for (size_t pos = static_cast<size_t>(header); pos < data.size();) {
        if (!file.Has(pos, 16))
            return;
        int32_t length = file.I32(pos + 12);
        // A zero or negative length would never move pos, and a length past the end means a cut
        // file; both end the import.
        if (length <= 0 || !file.Has(pos, static_cast<size_t>(length)))
            return;
        // Each record gets its own view, so offsets inside ImportRecord count from the record's
        // start.
        if (!ImportRecord(page, file.I32(pos + 8), View(data.substr(pos, length))))
            return;
        pos += static_cast<size_t>(length);
    }
}

void ImportQznFile(TKPEngine &engine, const std::string &fileName) {
    ImportQzn(engine, ReadFileBytes(fileName));
}

} // namespace pressel
