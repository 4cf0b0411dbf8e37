// The text records of metafile playback: text out with its alignment, options, spacing
// array and background.
#include "metafile/EmfText.h"
#include "metafile/MetafilePlayback.h"
#include "text/CodePage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pressel {

namespace {

// Center (6) includes the right bit (2) and baseline (24) includes the bottom bit (8), so those
// two are tested by equality with the full mask.
constexpr uint32_t kTaUpdateCp = 1, kTaRight = 2, kTaCenter = 6, kTaBottom = 8, kTaBaseline = 24;
constexpr uint32_t kEtoOpaque = 2, kEtoClipped = 4, kEtoNoRect = 0x100, kEtoPdy = 0x2000;

// Counts the bytes that are not UTF-8 continuation bytes, i.e. the code points: "é" in two bytes
// counts as 1.
size_t Utf8Length(std::string_view s) {
    return size_t(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

} // namespace

// Reads the string, the optional rectangle and the spacing array, spending one unit plus one per
// character. It fills an opaque rectangle or a background box, then draws at the reference point
// or the current position. Spacing is widened or narrowed to the recorded width, and the current
// position moves when the alignment asks for it.
void TMetafilePlayback::Text(const TEmfRecord &r) {
    auto t = r.As<U_EMREXTTEXTOUTA>();
    if (!t)
        return;
    const U_EMRTEXT &et = t->emrtext;
    bool wide = r.Type() == U_EMR_EXTTEXTOUTW;
    auto chars = r.Span(et.offString, et.nChars, wide ? 2 : 1);
    if (!chars || !Spend(1 + et.nChars))
        return;
    std::string text =
        wide ? CodePage::System().FromUtf8(Utf16LeToUtf8(*chars, et.nChars)) : std::string(*chars);
    std::optional<U_RECTL> rect;
    // The rectangle follows the fixed part unless NO_RECT is set, and the spacing array's offset
    // comes right after it.
    size_t dxAt = sizeof(U_EMREXTTEXTOUTA);
    if (!(et.fOptions & kEtoNoRect)) {
        if (auto box = r.Span(dxAt, 1, sizeof(U_RECTL))) {
            U_RECTL b;
            std::memcpy(&b, box->data(), sizeof(b));
            rect = b;
        }
        dxAt += sizeof(U_RECTL);
    }
    double advance = 0; // logical, from the spacing array
    bool spaced = false;
    if (auto offDx = r.U32(dxAt); offDx && *offDx != 0) {
        // With PDY each entry is an x,y pair; only the x advances are added up.
        uint64_t per = (et.fOptions & kEtoPdy) ? 2 : 1;
        if (auto dx = r.Span(*offDx, uint64_t(et.nChars) * per, 4)) {
            for (uint64_t i = 0; i < et.nChars; ++i) {
                int32_t v;
                std::memcpy(&v, dx->data() + 4 * i * per, 4);
                advance += v;
            }
            spaced = et.nChars > 0;
        }
    }
    if (!Visible())
        return;
    bool update = s_.TextAlign & kTaUpdateCp;
    TPointD ref =
        update ? s_.Current : TPointD{double(et.ptlReference.x), double(et.ptlReference.y)};
    TPoint p = DevPoint(ref);
    if (rect && (et.fOptions & kEtoOpaque)) {
        c_.Brush = {s_.BkColor, bsSolid};
        c_.FillRect(DevRect(rect->left, rect->top, rect->right, rect->bottom));
    }
    if (text.empty())
        return;
    UseFont();
    uint32_t align = s_.TextAlign & (kTaCenter | kTaBaseline);
    const TAffine &m = Transform();
    double xScale = std::hypot(m.A, m.B);
    TSize size = c_.TextExtent(text);
    int32_t width = size.cx, extra = 0;
    size_t letters =
        Utf8Length(wide ? Utf16LeToUtf8(*chars, et.nChars) : CodePage::System().ToUtf8(text));
    // The recorded width is spread over the letters. For example, 4 letters measured at 40 px
    // against a wanted 48 px get an extra 2 px each. A difference of one pixel or less is left
    // alone.
    if (spaced && letters > 0) {
        // Keep the width the recording device gave the text.
        int32_t want = DeviceRound(std::abs(advance) * xScale);
        if (std::abs(want - width) > 1) {
            extra = int32_t((int64_t(want) - width) / int64_t(letters));
            width = want;
        }
    }
    // A background box is drawn only for opaque mode, when no opaque rectangle was filled and the
    // font is not rotated.
    if (s_.BkMode == 2 && !(rect && (et.fOptions & kEtoOpaque)) && c_.Font.Escapement == 0) {
        int32_t left = p.X - ((align & kTaCenter) == kTaCenter ? width / 2
                              : (align & kTaRight)             ? width
                                                               : 0);
        // For baseline alignment the baseline is taken as four fifths of the text height down from
        // the top.
        int32_t top = p.Y - ((align & kTaBaseline) == kTaBaseline ? size.cy * 4 / 5
                             : (align & kTaBottom)                ? size.cy
                                                                  : 0);
        c_.Brush = {s_.BkColor, bsSolid};
        c_.FillRect({left, top, left + width, top + size.cy});
    }
    c_.SetTextAlign(align);
    if (extra != 0)
        c_.SetTextCharacterExtra(extra);
    if (rect && (et.fOptions & kEtoClipped))
        c_.TextRect(DevRect(rect->left, rect->top, rect->right, rect->bottom), p.X, p.Y, text);
    else
        c_.TextOut(p.X, p.Y, text);
    if (extra != 0)
        c_.SetTextCharacterExtra(0);
    // The current position moves by the drawn width in logical units: not at all for centred text,
    // and backwards for right-aligned text.
    if (update && xScale > 0) {
        double logical = width / xScale;
        if ((align & kTaCenter) == kTaCenter)
            logical = 0;
        else if (align & kTaRight)
            logical = -logical;
        s_.Current.X += logical;
    }
}

} // namespace pressel
