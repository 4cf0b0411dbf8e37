/*
 * Records canvas drawing as enhanced-metafile records appended to writer_. Before drawing, each
 * call brings the device-context state it needs (pen, brush, font, text colour, alignment, raster
 * op) in line with the canvas properties, and emits create or select records only where the
 * tracked DcState differs. Objects take the lowest free index in a handle table; a replaced pen,
 * brush or font is deleted at once, or after the last saved state is restored if a save is
 * pending. Clips and overflowing text are wrapped in save/restore pairs, and Finish closes any
 * open clip before the writer builds the file. Text is laid out per character from the measuring
 * canvas and written as UTF-16 with a spacing array; bitmaps become packed DIBs.
 */
#include "metafile/EmfRecorder.h"

#include "metafile/EmfText.h"
#include "text/CodePage.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace pressel {

namespace {

U_RECTL Rectl(int32_t l, int32_t t, int32_t r, int32_t b) {
    return U_RECTL{l, t, r, b};
}

U_RECTL Rectl(const TRect &r) {
    return Rectl(r.Left, r.Top, r.Right, r.Bottom);
}

// A rectangle with zero or negative width or height draws nothing; every shape method and
// StretchDraw returns early on it.
bool Drawable(const TRect &r) {
    return r.Right > r.Left && r.Bottom > r.Top;
}

uint32_t PenStyleCode(TPenStyle s) {
    // The canvas styles are numbered as the metafile pen styles are.
    return s <= psInsideFrame ? uint32_t(s) : 0;
}

// Only called for brushes that are neither solid nor clear, so bsDiagCross and any other style
// fall to the diagonal cross.
uint32_t HatchCode(TBrushStyle s) {
    switch (s) {
    case bsHorizontal:
        return U_HS_HORIZONTAL;
    case bsVertical:
        return U_HS_VERTICAL;
    case bsFDiagonal:
        return U_HS_FDIAGONAL;
    case bsBDiagonal:
        return U_HS_BDIAGONAL;
    case bsCross:
        return U_HS_CROSS;
    default:
        return U_HS_DIAGCROSS;
    }
}

// Fields in the order the font-creating record stores them: header, the handle it defines, then
// the logical font.
struct FontRecord {
    U_EMR emr;
    uint32_t ihFont;
    U_LOGFONT lf;
};

// EMR_EXTTEXTOUTW up to its string: the fixed part with a rectangle and the dx offset.
struct TextRecord {
    U_EMR emr;
    U_RECTL rclBounds;
    uint32_t iGraphicsMode;
    float exScale, eyScale;
    U_POINTL ptlReference;
    uint32_t nChars;
    uint32_t offString;
    uint32_t fOptions;
    U_RECTL rcl;
    uint32_t offDx;
};
// The record is copied byte for byte, so the struct must have no padding; offString and offDx are
// computed from its size.
static_assert(sizeof(TextRecord) == 76);

// A bitmap as a packed DIB (BITMAPINFO then bottom-up rows) in the smallest depth that
// holds its colours exactly: 1, 4 or 8 bits with a colour table, else 24 bits.
std::string PackedDib(const TBitmap32 &b, uint32_t &infoSize) {
    const int w = b.Width(), h = b.Height();
    std::unordered_map<uint32_t, uint8_t> index;
    std::vector<uint32_t> palette;
    bool direct = false;
    // No masked colour equals this value, so the first pixel is always looked up; after that, runs
    // of one colour skip the map.
    uint32_t last = 0xFFFFFFFFu;
    for (int y = 0; y < h && !direct; ++y) {
        const TPixel32 *row = b.Scanline(y);
        for (int x = 0; x < w; ++x) {
            uint32_t c = row[x] & 0xFFFFFFu;
            if (c == last)
                continue;
            last = c;
            if (index.count(c))
                continue;
            // A 257th distinct colour means no palette fits: the scan switches to 24 bits and
            // stops, as the outer loop checks direct.
            if (palette.size() == 256) {
                direct = true;
                break;
            }
            index.emplace(c, uint8_t(palette.size()));
            palette.push_back(c);
        }
    }
    // For example 2 colours give 1 bit, 3 to 16 give 4 bits and a 16-entry table, 17 to 256 give 8
    // bits.
    int bits = direct ? 24 : palette.size() <= 2 ? 1 : palette.size() <= 16 ? 4 : 8;
    uint32_t colors = direct ? 0 : (1u << bits);
    // Rows are padded to whole 32-bit words: 10 pixels at 4 bits are 40 bits, so (40 + 31) / 32 =
    // 2 words, 8 bytes.
    size_t stride = ((size_t(w) * bits + 31) / 32) * 4;
    // A 40-byte header plus 4 bytes per table entry; a 24-bit bitmap has no table, so infoSize is
    // 40.
    infoSize = 40 + colors * 4;
    // The buffer starts zeroed, which the OR packing below and the unused table entries rely on.
    std::string dib(infoSize + stride * size_t(h), '\0');
    U_BITMAPINFOHEADER bih{};
    bih.biSize = 40;
    bih.biWidth = w;
    bih.biHeight = h;
    bih.biPlanes = 1;
    bih.biBitCount = uint16_t(bits);
    bih.biCompression = U_BI_RGB;
    bih.biSizeImage = uint32_t(stride * size_t(h));
    bih.biXPelsPerMeter = bih.biYPelsPerMeter = 3780; // 96 per inch
    bih.biClrUsed = colors;
    std::memcpy(dib.data(), &bih, 40);
    // A direct-colour bitmap has no colour table, though the count may have filled one.
    for (size_t i = 0; i < colors && i < palette.size(); ++i) {
        uint32_t c = palette[i]; // 0x00RRGGBB: its bytes in memory read B, G, R, 0
        std::memcpy(&dib[40 + i * 4], &c, 4);
    }
    unsigned char *bits0 = reinterpret_cast<unsigned char *>(dib.data()) + infoSize;
    uint8_t lastIndex = 0;
    last = 0xFFFFFFFFu;
    for (int y = 0; y < h; ++y) {
        const TPixel32 *row = b.Scanline(y);
        // The DIB is bottom-up: canvas row y is stored as row h - 1 - y.
        unsigned char *out = bits0 + size_t(h - 1 - y) * stride;
        for (int x = 0; x < w; ++x) {
            uint32_t c = row[x] & 0xFFFFFFu;
            if (direct) {
                // The low byte goes first, the same byte order the colour table uses.
                out[x * 3] = uint8_t(c);
                out[x * 3 + 1] = uint8_t(c >> 8);
                out[x * 3 + 2] = uint8_t(c >> 16);
                continue;
            }
            if (c != last) {
                last = c;
                lastIndex = index[c];
            }
            size_t bit = size_t(x) * bits;
            // Indices are packed from the most significant bits: at 4 bits, x = 0 shifts by 4 into
            // the high nibble and x = 1 by 0 into the low one.
            out[bit / 8] |= uint8_t(lastIndex << (8 - bits - bit % 8));
        }
    }
    return dib;
}

} // namespace

// Dx has one entry per UTF-16 code unit; Total is the sum of the advances in pixels.
struct TEmfRecorder::Glyphs {
    std::string Utf16;        // UTF-16LE code units
    std::vector<uint32_t> Dx; // advance after each code unit (two's complement)
    int64_t Total = 0;
};

// Multiplies by 2540 / 96 and rounds to nearest, halves away from zero: 1 pixel gives (2540 + 48)
// / 96 = 26, 96 pixels give 2540; the result is clamped to 32 bits.
int32_t TEmfRecorder::PixelsToHimetric(int32_t n) {
    int64_t p = int64_t(n) * 2540;
    int64_t q = (std::llabs(p) + 48) / 96;
    return int32_t(std::clamp<int64_t>(p < 0 ? -q : q, INT32_MIN, INT32_MAX));
}

TEmfRecorder::TEmfRecorder(int32_t width, int32_t height)
    : width_(width), height_(height), used_(1, true) {
    // Without a current factory measure_ stays empty and TextExtent falls back to its estimate;
    // used_ starts with index 0 taken so no object gets handle 0.
    if (TCanvasFactory *f = TCanvasFactory::Current())
        measure_ = f->CreateRaster(1, 1);
    // Text and hatches leave what is below them visible; bitmaps are stretched by
    // plain pixel copies.
    writer_.Append(U_EMRSETBKMODE_set(U_TRANSPARENT));
    writer_.Append(U_EMRSETSTRETCHBLTMODE_set(U_COLORONCOLOR));
}

TEmfRecorder::~TEmfRecorder() = default;

// Returns the lowest free index from 1 up, growing the table when all are taken: with used_ =
// {true, true, false} it returns 2.
uint32_t TEmfRecorder::NewHandle() {
    uint32_t h = 1;
    while (h < used_.size() && used_[h])
        ++h;
    if (h == used_.size())
        used_.push_back(true);
    else
        used_[h] = true;
    writer_.UseHandle(h);
    return h;
}

// An object that is replaced is deleted at once unless a saved state may select it
// again when restored; then it waits until no state is saved.
void TEmfRecorder::Release(uint32_t handle) {
    if (!saved_.empty()) {
        deferred_.push_back(handle);
        return;
    }
    writer_.Append(U_EMRDELETEOBJECT_set(handle));
    // The freed index is handed out again by the next NewHandle.
    used_[handle] = false;
}

// The slot chooses the pen, brush or font entry of the tracked state; a handle that is already
// selected writes no record.
void TEmfRecorder::Select(uint32_t handle, uint32_t DcState::*slot) {
    if (dc_.*slot == handle)
        return;
    writer_.Append(U_EMRSELECTOBJECT_set(handle));
    dc_.*slot = handle;
}

// Only the xor and not-xor pen modes change the raster op; every other mode draws as copy.
void TEmfRecorder::ApplyRop() {
    uint32_t rop = Pen.Mode == pmXor      ? U_R2_XORPEN
                   : Pen.Mode == pmNotXor ? U_R2_NOTXORPEN
                                          : U_R2_COPYPEN;
    // A fresh device context draws with the copy mode.
    if (dc_.Rop2.value_or(U_R2_COPYPEN) == rop)
        return;
    writer_.Append(U_EMRSETROP2_set(rop));
    dc_.Rop2 = rop;
}

// Returns false when the pen strokes nothing, so callers can skip shapes that would leave no mark;
// the null pen is created once and kept.
bool TEmfRecorder::ApplyPen() {
    ApplyRop();
    if (Pen.Style == psClear || Pen.Color == clNone) {
        if (!nullPen_) {
            nullPen_ = NewHandle();
            writer_.Append(
                U_EMRCREATEPEN_set(nullPen_, logpen_set(U_PS_NULL, U_POINT{0, 0}, EmfColor(0))));
        }
        Select(nullPen_, &DcState::Pen);
        return false;
    }
    TCanvasPen want = Pen;
    // The mode lives in the raster op, not the pen, so a change of mode alone creates no new pen.
    want.Mode = pmCopy;
    if (!penMade_ || *penMade_ != want) {
        uint32_t h = NewHandle();
        writer_.Append(U_EMRCREATEPEN_set(
            h, logpen_set(PenStyleCode(want.Style), U_POINT{std::max(want.Width, 0), 0},
                          EmfColor(uint32_t(ColorToRGB(want.Color))))));
        // The new pen is selected before the old one is released, so the object deleted is not the
        // one selected.
        Select(h, &DcState::Pen);
        if (penHandle_)
            Release(penHandle_);
        penHandle_ = h;
        penMade_ = want;
    }
    Select(penHandle_, &DcState::Pen);
    return true;
}

// Returns false when the brush fills nothing; a new brush is created only when its style or colour
// differs from the last one made.
bool TEmfRecorder::ApplyBrush() {
    if (Brush.Style == bsClear || Brush.Color == clNone) {
        if (!nullBrush_) {
            nullBrush_ = NewHandle();
            writer_.Append(
                U_EMRCREATEBRUSHINDIRECT_set(nullBrush_, logbrush_set(U_BS_NULL, EmfColor(0), 0)));
        }
        Select(nullBrush_, &DcState::Brush);
        return false;
    }
    if (!brushMade_ || *brushMade_ != Brush) {
        uint32_t h = NewHandle();
        bool solid = Brush.Style == bsSolid;
        writer_.Append(U_EMRCREATEBRUSHINDIRECT_set(
            h, logbrush_set(solid ? U_BS_SOLID : U_BS_HATCHED,
                            EmfColor(uint32_t(ColorToRGB(Brush.Color))),
                            solid ? 0 : int32_t(HatchCode(Brush.Style)))));
        Select(h, &DcState::Brush);
        if (brushHandle_)
            Release(brushHandle_);
        brushHandle_ = h;
        brushMade_ = Brush;
    }
    Select(brushHandle_, &DcState::Brush);
    return true;
}

// Returns false for an invisible font colour, and then callers write no text.
bool TEmfRecorder::PrepareText() {
    if (Font.Color == clNone)
        return false;
    TCanvasFont want = Font;
    want.Color = clBlack; // the text colour is a state of its own
    if (!fontMade_ || *fontMade_ != want) {
        FontRecord rec{};
        rec.ihFont = NewHandle();
        U_LOGFONT &lf = rec.lf;
        // The screen canvas shows a height of 0 at 13 pixels; so does the picture.
        lf.lfHeight = want.Height == 0 ? -13 : want.Height;
        lf.lfEscapement = lf.lfOrientation = want.Escapement;
        // Bold maps to weight 700 and normal to 400; the style is a bit set indexed by the style
        // values.
        lf.lfWeight = (want.Style & (1 << fsBold)) ? 700 : 400;
        lf.lfItalic = (want.Style & (1 << fsItalic)) ? 1 : 0;
        lf.lfUnderline = (want.Style & (1 << fsUnderline)) ? 1 : 0;
        lf.lfStrikeOut = (want.Style & (1 << fsStrikeOut)) ? 1 : 0;
        lf.lfCharSet = want.Charset;
        std::string face = Utf8ToUtf16Le(CodePage::System().ToUtf8(want.Name));
        // The face is cut to one unit less than the field holds, so the zeroed record keeps a
        // terminating null.
        size_t units = std::min<size_t>(face.size() / 2, U_LF_FACESIZE - 1);
        std::memcpy(lf.lfFaceName, face.data(), units * 2);
        writer_.Append(U_EMR_EXTCREATEFONTINDIRECTW, rec);
        Select(rec.ihFont, &DcState::Font);
        if (fontHandle_)
            Release(fontHandle_);
        fontHandle_ = rec.ihFont;
        fontMade_ = want;
    }
    Select(fontHandle_, &DcState::Font);
    // Colour and alignment are separate device-context settings, written only when they differ
    // from what was last set.
    uint32_t rgb = uint32_t(ColorToRGB(Font.Color));
    if (dc_.TextColor != rgb) {
        writer_.Append(U_EMRSETTEXTCOLOR_set(EmfColor(rgb)));
        dc_.TextColor = rgb;
    }
    if (dc_.TextAlign != align_) {
        writer_.Append(U_EMRSETTEXTALIGN_set(align_));
        dc_.TextAlign = align_;
    }
    return true;
}

void TEmfRecorder::SaveDc() {
    writer_.Append(U_EMRSAVEDC_set());
    // saved_ follows the reader's stack of saved states, so a restore gives back the handles that
    // were selected at the save.
    saved_.push_back(dc_);
}

void TEmfRecorder::RestoreDc() {
    // A restore without a matching save is ignored.
    if (saved_.empty())
        return;
    // -1 restores the most recent save.
    writer_.Append(U_EMRRESTOREDC_set(-1));
    dc_ = saved_.back();
    saved_.pop_back();
    // Deferred deletes wait until no state is saved, since any saved state might select them
    // again.
    if (!saved_.empty() || deferred_.empty())
        return;
    // The restored state may select an object that was replaced meanwhile: select the
    // current ones before the old ones go.
    for (uint32_t h : deferred_) {
        if (dc_.Pen == h)
            Select(penHandle_, &DcState::Pen);
        if (dc_.Brush == h)
            Select(brushHandle_, &DcState::Brush);
        if (dc_.Font == h)
            Select(fontHandle_, &DcState::Font);
    }
    // Now no saved or current state selects them, so they are deleted and their indices freed.
    for (uint32_t h : deferred_) {
        writer_.Append(U_EMRDELETEOBJECT_set(h));
        used_[h] = false;
    }
    deferred_.clear();
}

// Fills with the brush and no outline: the pen is set to clear just long enough to select the null
// pen, then the caller's pen is put back.
void TEmfRecorder::FillRect(const TRect &r) {
    if (!Drawable(r) || Brush.Style == bsClear || Brush.Color == clNone)
        return;
    ApplyRop();
    ApplyBrush();
    TCanvasPen pen = Pen;
    Pen.Style = psClear;
    ApplyPen();
    Pen = pen;
    // Without a pen a rectangle fills one pixel less to the right and bottom.
    writer_.Append(U_EMRRECTANGLE_set(Rectl(r.Left, r.Top, r.Right + 1, r.Bottom + 1)));
}

void TEmfRecorder::Rectangle(const TRect &r) {
    if (!Drawable(r))
        return;
    // Both are applied even when the first returns false, so the record sees the right pen and
    // brush; nothing is written when neither draws.
    bool pen = ApplyPen(), brush = ApplyBrush();
    if (pen || brush)
        writer_.Append(U_EMRRECTANGLE_set(Rectl(r)));
}

void TEmfRecorder::RoundRect(const TRect &r, int32_t cw, int32_t ch) {
    if (!Drawable(r))
        return;
    bool pen = ApplyPen(), brush = ApplyBrush();
    if (pen || brush)
        writer_.Append(U_EMRROUNDRECT_set(Rectl(r), U_SIZEL{std::max(cw, 0), std::max(ch, 0)}));
}

void TEmfRecorder::Ellipse(const TRect &r) {
    if (!Drawable(r))
        return;
    bool pen = ApplyPen(), brush = ApplyBrush();
    if (pen || brush)
        writer_.Append(U_EMRELLIPSE_set(Rectl(r)));
}

void TEmfRecorder::Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    // A zero-length line is skipped; otherwise a move and a line-to record draw it.
    if ((x1 == x2 && y1 == y2) || !ApplyPen())
        return;
    writer_.Append(U_EMRMOVETOEX_set(U_POINTL{x1, y1}));
    writer_.Append(U_EMRLINETO_set(U_POINTL{x2, y2}));
}

void TEmfRecorder::Polyline(const TPoint *p, int n) {
    if (n < 2 || !ApplyPen())
        return;
    U_RECTL bounds = Rectl(p[0].X, p[0].Y, p[0].X, p[0].Y);
    // The 16-bit record is used only when every coordinate fits in 16 bits; a single point at x =
    // 40000 forces the 32-bit form.
    bool small = true;
    for (int i = 0; i < n; ++i) {
        bounds.left = std::min(bounds.left, p[i].X);
        bounds.top = std::min(bounds.top, p[i].Y);
        bounds.right = std::max(bounds.right, p[i].X);
        bounds.bottom = std::max(bounds.bottom, p[i].Y);
        small = small && p[i].X >= INT16_MIN && p[i].X <= INT16_MAX && p[i].Y >= INT16_MIN &&
                p[i].Y <= INT16_MAX;
    }
    if (small) {
        std::vector<U_POINT16> pts(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            pts[size_t(i)] = U_POINT16{int16_t(p[i].X), int16_t(p[i].Y)};
        writer_.Append(U_EMRPOLYLINE16_set(bounds, uint32_t(n), pts.data()));
    } else {
        std::vector<U_POINTL> pts(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            pts[size_t(i)] = U_POINTL{p[i].X, p[i].Y};
        writer_.Append(U_EMRPOLYLINE_set(bounds, uint32_t(n), pts.data()));
    }
}

TSize TEmfRecorder::TextExtent(std::string_view text) {
    // The font and character spacing are copied on each call, as they may have changed since the
    // last measure.
    if (measure_) {
        measure_->Font = Font;
        measure_->SetTextCharacterExtra(charExtra_);
        return measure_->TextExtent(text);
    }
    // No platform to measure with: a plain estimate of half the height per byte.
    int64_t h = Font.Height == 0 ? 13 : std::min<int64_t>(std::llabs(Font.Height), 100000);
    int64_t w = int64_t(text.size()) * (std::max<int64_t>(h / 2, 1) + charExtra_);
    return {int32_t(std::clamp<int64_t>(w, INT32_MIN, INT32_MAX)), int32_t(h)};
}

void TEmfRecorder::SetTextJustification(int32_t extra, int32_t breakCount) {
    // A zero or negative break count turns justification off.
    justExtra_ = breakCount > 0 ? extra : 0;
    justCount_ = std::max(breakCount, 0);
}

void TEmfRecorder::SetTextCharacterExtra(int32_t extra) {
    charExtra_ = extra;
}

// Conversions are cached per character; a character that converts to nothing becomes the
// replacement character.
const std::string &TEmfRecorder::Utf16Of(std::string_view character) {
    auto it = utf16_.find(std::string(character));
    if (it != utf16_.end())
        return it->second;
    std::string u = Utf8ToUtf16Le(CodePage::System().ToUtf8(character));
    if (u.empty())
        u = std::string("\xFD\xFF", 2); // U+FFFD
    return utf16_.emplace(std::string(character), std::move(u)).first->second;
}

// Every character's advance as the measuring canvas sees it, so the reader places each
// glyph where the screen would; justification widens the blanks as the screen does.
TEmfRecorder::Glyphs TEmfRecorder::Layout(std::string_view text) {
    const CodePage &cp = CodePage::System();
    std::vector<size_t> ends;
    for (size_t i = 0; i < text.size();) {
        // Each step moves at least one byte, so a zero length from the code page cannot stall the
        // loop; ends never pass the text.
        i += std::max<size_t>(cp.CharLen(text, i), 1);
        ends.push_back(std::min(i, text.size()));
    }
    std::vector<int32_t> advance(ends.size());
    // Widths of growing prefixes keep the rounding of the whole text; long texts are
    // measured a character at a time instead, which costs less.
    bool prefixes = ends.size() <= 256;
    int32_t previous = 0;
    for (size_t k = 0; k < ends.size(); ++k) {
        size_t start = k ? ends[k - 1] : 0;
        if (prefixes) {
            int32_t w = TextWidth(text.substr(0, ends[k]));
            // Prefix widths of 7 and then 13 give advances of 7 and 6.
            advance[k] = w - previous;
            previous = w;
        } else {
            advance[k] = TextWidth(text.substr(start, ends[k] - start));
        }
    }
    if (justCount_ > 0 && justExtra_ != 0) {
        int32_t blank = 0;
        for (size_t k = 0; k < ends.size(); ++k) {
            size_t start = k ? ends[k - 1] : 0;
            if (ends[k] - start == 1 && text[start] == ' ') {
                // The extra is spread over the single-byte blanks: extra 5 over 2 breaks gives the
                // first blank 3 and the second 2.
                advance[k] += justExtra_ / justCount_ + (blank < justExtra_ % justCount_ ? 1 : 0);
                ++blank;
            }
        }
    }
    Glyphs g;
    for (size_t k = 0; k < ends.size(); ++k) {
        size_t start = k ? ends[k - 1] : 0;
        unsigned char c = static_cast<unsigned char>(text[start]);
        // An ASCII byte becomes its UTF-16 unit directly: the byte, then a zero.
        if (ends[k] - start == 1 && c < 0x80) {
            g.Utf16 += char(c);
            g.Utf16 += '\0';
            g.Dx.push_back(uint32_t(advance[k]));
        } else {
            const std::string &u = Utf16Of(text.substr(start, ends[k] - start));
            g.Utf16 += u;
            g.Dx.push_back(uint32_t(advance[k]));
            // A character of several code units gets its whole advance on the first unit and 0 on
            // the rest.
            g.Dx.resize(g.Dx.size() + u.size() / 2 - 1, 0);
        }
        g.Total += advance[k];
    }
    return g;
}

void TEmfRecorder::WriteText(int32_t x, int32_t y, std::string_view text, const TRect *clip) {
    // Empty text, an empty clip box or an invisible font writes nothing.
    if (text.empty() || (clip && !Drawable(*clip)) || !PrepareText())
        return;
    Glyphs g = Layout(text);
    int32_t h = TextExtent(text).cy;
    int64_t left = x, top = y, total = g.Total;
    // The alignment moves the left edge from the reference point: a 100-pixel text centred at x
    // starts at x - 50.
    if ((align_ & taCenter) == taCenter)
        left -= total / 2;
    else if (align_ & taRight)
        left -= total;
    if ((align_ & taBaseline) == taBaseline)
        top -= h * 4 / 5;
    else if (align_ & taBottom)
        top -= h;
    // For turned text the bounds are a box reaching total + h from the reference point in every
    // direction, as its direction is not computed.
    bool turned = Font.Escapement % 3600 != 0;
    auto fit = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    U_RECTL bounds = turned ? Rectl(fit(x - total - h), fit(y - total - h), fit(x + total + h),
                                    fit(y + total + h))
                            : Rectl(fit(left), fit(top), fit(left + total), fit(top + h));
    // Text that overflows the clip box is also clipped by the device context, as not every
    // reader honours the clipping flag of the text itself.
    bool overflow = clip && (turned || bounds.left < clip->Left || bounds.top < clip->Top ||
                             bounds.right > clip->Right || bounds.bottom > clip->Bottom);
    if (overflow) {
        SaveDc();
        writer_.Append(U_EMRINTERSECTCLIPRECT_set(Rectl(*clip)));
    }
    size_t units = g.Utf16.size() / 2;
    // The string is padded to 4 bytes: 3 units are 6 bytes, padded to 8.
    size_t stringBytes = (g.Utf16.size() + 3) & ~size_t(3);
    TextRecord rec{};
    rec.rclBounds = bounds;
    rec.iGraphicsMode = U_GM_COMPATIBLE;
    rec.exScale = rec.eyScale = 2540.0f / 96.0f; // 0.01 mm per pixel
    rec.ptlReference = U_POINTL{x, y};
    rec.nChars = uint32_t(units);
    rec.offString = sizeof(TextRecord);
    rec.fOptions = clip ? U_ETO_CLIPPED : U_ETO_NONE;
    // Without a clip the rectangle is empty.
    rec.rcl = clip ? Rectl(*clip) : Rectl(0, 0, -1, -1);
    rec.offDx = uint32_t(sizeof(TextRecord) + stringBytes);
    std::string extra = g.Utf16;
    extra.resize(stringBytes, '\0');
    // The spacing array follows the padded string, one 32-bit value per code unit.
    extra.append(reinterpret_cast<const char *>(g.Dx.data()), g.Dx.size() * 4);
    writer_.Append(U_EMR_EXTTEXTOUTW, rec, extra);
    if (overflow)
        RestoreDc();
}

void TEmfRecorder::TextOut(int32_t x, int32_t y, std::string_view text) {
    WriteText(x, y, text, nullptr);
}

void TEmfRecorder::TextRect(const TRect &clip, int32_t x, int32_t y, std::string_view text) {
    WriteText(x, y, text, &clip);
}

void TEmfRecorder::StretchDraw(const TRect &r, const TBitmap32 &b) {
    if (!Drawable(r) || b.Empty())
        return;
    uint32_t infoSize = 0;
    std::string dib = PackedDib(b, infoSize);
    U_EMRSTRETCHDIBITS rec{};
    // The bounds are inclusive, hence the - 1; the destination is the full rectangle and the
    // source the whole bitmap.
    rec.rclBounds = Rectl(r.Left, r.Top, r.Right - 1, r.Bottom - 1);
    rec.Dest = U_POINTL{r.Left, r.Top};
    rec.Src = U_POINTL{0, 0};
    rec.cSrc = U_POINTL{b.Width(), b.Height()};
    // The bitmap info comes right after the fixed record and the pixel rows right after it.
    rec.offBmiSrc = sizeof(rec);
    rec.cbBmiSrc = infoSize;
    rec.offBitsSrc = uint32_t(sizeof(rec) + infoSize);
    rec.cbBitsSrc = uint32_t(dib.size() - infoSize);
    rec.iUsageSrc = U_DIB_RGB_COLORS;
    rec.dwRop = U_SRCCOPY;
    rec.cDest = U_POINTL{r.Width(), r.Height()};
    writer_.Append(U_EMR_STRETCHDIBITS, rec, dib);
}

// A clip replaces the one before; the device context is saved around it, so that
// resetting it is a restore every reader understands.
void TEmfRecorder::SetClipRect(const TRect &r) {
    // An intersection only narrows the clip, so the previous clip's save is restored first.
    if (clipActive_)
        RestoreDc();
    SaveDc();
    TRect c = r;
    // An inverted rectangle collapses to an empty one, which clips everything away.
    c.Right = std::max(c.Right, c.Left);
    c.Bottom = std::max(c.Bottom, c.Top);
    writer_.Append(U_EMRINTERSECTCLIPRECT_set(Rectl(c)));
    clipActive_ = true;
}

void TEmfRecorder::ResetClip() {
    if (!clipActive_)
        return;
    RestoreDc();
    clipActive_ = false;
}

std::string TEmfRecorder::Finish() {
    // An open clip is restored first, so saves and restores balance and deferred deletes are
    // written.
    ResetClip();
    // The bounds are inclusive pixels and the frame is in 0.01 mm: 96 by 48 pixels give a frame of
    // 2540 by 1270; each size is at least 1 pixel.
    int32_t w = std::max(width_, 1), h = std::max(height_, 1);
    return writer_.Finish(Rectl(0, 0, w - 1, h - 1),
                          Rectl(0, 0, PixelsToHimetric(w), PixelsToHimetric(h)));
}

} // namespace pressel
