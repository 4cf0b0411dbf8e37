// The object records of metafile playback: pens, brushes and fonts created into the
// handle table, selected into the drawing state and deleted; the stock objects.
#include "metafile/EmfText.h"
#include "metafile/MetafileBitmap.h"
#include "metafile/MetafilePlayback.h"
#include "text/CodePage.h"

#include <cmath>
#include <cstring>

namespace pressel {

namespace {

constexpr uint32_t kStock = 0x80000000u;

TColor ColorOf(uint32_t colorref) {
    return TColor(colorref & 0xFFFFFF);
}

// The stock objects a metafile may select without creating them.
std::optional<TMfObject> StockObject(uint32_t id) {
    TMfObject o;
    switch (id) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 18: { // brushes, the DC brush
        static const TColor colors[] = {clWhite, 0xC0C0C0, 0x808080, 0x404040, clBlack};
        o.Type = TMfObject::Brush;
        o.B.Color = id == 18 ? clWhite : colors[id];
        return o;
    }
    case 5:
        o.Type = TMfObject::Brush;
        o.B.Style = bsClear;
        return o;
    case 6:
    case 7:
    case 8:
    case 19: // white, black, null pen, the DC pen
        o.Type = TMfObject::Pen;
        o.P.Color = id == 6 ? clWhite : clBlack;
        o.P.Style = id == 8 ? 5 : 0;
        return o;
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 16:
    case 17:
        o.Type = TMfObject::Font;
        o.F.Name = (id == 10 || id == 11 || id == 16) ? "Courier New" : "Arial";
        o.F.Height = id == 17 ? -11 : 16;
        o.F.Weight = id == 13 || id == 16 ? 700 : 400;
        o.F.DeviceUnits = true;
        return o;
    default:
        return std::nullopt;
    }
}

} // namespace

TMfObject *TMetafilePlayback::Slot(uint32_t index, bool create) {
    if (index == 0 || index >= limits_.MaxHandles)
        return nullptr;
    if (index >= objects_.size()) {
        if (!create)
            return nullptr;
        objects_.resize(index + 1);
    }
    return &objects_[index];
}

void TMetafilePlayback::Select(uint32_t index) {
    std::optional<TMfObject> stock;
    const TMfObject *o = nullptr;
    if (index & kStock) {
        stock = StockObject(index & ~kStock);
        o = stock ? &*stock : nullptr;
    } else {
        o = Slot(index, false);
    }
    if (!o)
        return;
    switch (o->Type) {
    case TMfObject::Pen:
        s_.Pen = o->P;
        break;
    case TMfObject::Brush:
        s_.Brush = o->B;
        break;
    case TMfObject::Font:
        s_.Font = o->F;
        break;
    default:
        break;
    }
}

void TMetafilePlayback::Delete(uint32_t index) {
    // The state keeps its own copy of a selected object, so deleting one changes nothing
    // that is drawn.
    if (TMfObject *o = Slot(index, false))
        *o = TMfObject{};
}

void TMetafilePlayback::CreatePen(uint32_t index, uint32_t style, double width, bool cosmetic,
                                  uint32_t color) {
    if (TMfObject *o = Slot(index, true)) {
        o->Type = TMfObject::Pen;
        o->P = {style & 0x0F, std::abs(width), cosmetic || width == 0, ColorOf(color)};
    }
}

void TMetafilePlayback::CreateBrush(uint32_t index, uint32_t style, uint32_t color,
                                    uint32_t hatch) {
    TMfObject *o = Slot(index, true);
    if (!o)
        return;
    o->Type = TMfObject::Brush;
    o->B.Color = ColorOf(color);
    o->B.Style = bsSolid;
    if (style == 1) // BS_NULL
        o->B.Style = bsClear;
    else if (style == 2 && hatch <= 5) // BS_HATCHED: horizontal ... diagonal cross
        o->B.Style = static_cast<TBrushStyle>(bsHorizontal + hatch);
}

void TMetafilePlayback::CreateDibBrush(const TEmfRecord &r) {
    // Pattern brushes fill with the pattern's mean colour: the canvas has no patterns.
    auto b = r.As<U_EMRCREATEDIBPATTERNBRUSHPT>();
    if (!b)
        return;
    TRecordDib dib;
    uint32_t color = 0x808080;
    if (DecodeRecordDib(r, b->iUsage, b->offBmi, b->cbBmi, b->offBits, b->cbBits, 1 << 16, dib))
        color = MeanColor(dib.Pixels);
    CreateBrush(b->ihBrush, 0, color, 0);
}

void TMetafilePlayback::CreateFont(const TEmfRecord &r) {
    // The plain logical font form ends after the face name; the longer forms add to it.
    auto index = r.U32(8);
    auto lf = r.Span(12, 1, sizeof(U_LOGFONT));
    if (!index || !lf)
        return;
    TMfObject *o = Slot(*index, true);
    if (!o)
        return;
    U_LOGFONT l;
    std::memcpy(&l, lf->data(), sizeof(l));
    TMfFont f;
    size_t units = 0;
    const char *face = reinterpret_cast<const char *>(l.lfFaceName);
    while (units < 32 && (face[2 * units] || face[2 * units + 1]))
        ++units;
    std::string name = CodePage::System().FromUtf8(Utf16LeToUtf8({face, 64}, units));
    if (!name.empty())
        f.Name = name;
    f.Height = l.lfHeight;
    f.Weight = l.lfWeight;
    f.Italic = l.lfItalic != 0;
    f.Underline = l.lfUnderline != 0;
    f.StrikeOut = l.lfStrikeOut != 0;
    f.Charset = l.lfCharSet;
    f.Escapement = l.lfEscapement % 3600;
    o->Type = TMfObject::Font;
    o->F = f;
}

} // namespace pressel
