/*
 * Plays an enhanced metafile onto a canvas and hands out playable metafile bytes for either
 * format. Play reads the header through SetupDevice, which fixes the reference device and the map
 * onto the target rectangle. It then passes each later record to Record, which updates the drawing
 * state s_ or calls the drawing members. Transform composes the world transform, the
 * window-to-viewport page mapping and that target map, and keeps the result until the state marks
 * it dirty. Spend takes units from a shared work budget and ends playback once the budget runs
 * out. PlayMetafile converts Windows metafiles first and puts the canvas settings back afterwards;
 * PlayableMetafileData keeps a small shared cache of those conversions.
 */
#include "metafile/MetafilePlayer.h"

#include "metafile/EmfWriter.h"
#include "metafile/MetafilePlayback.h"
#include "metafile/WmfToEmf.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <list>
#include <mutex>

namespace pressel {

namespace {

// Region combine modes that SelectClipRegion handles: kRgnCopy replaces the clip with the region
// and kRgnAnd intersects the region with the current clip.
constexpr uint32_t kRgnCopy = 5, kRgnAnd = 1;

// Keeps the low 24 bits and drops the high byte, so 0x01FF0000 becomes 0xFF0000.
TColor ColorOf(uint32_t colorref) {
    return TColor(colorref & 0xFFFFFF);
}

// Extents of the metric mapping modes: logical units per millimetre.
double UnitsPerMm(uint32_t mode) {
    // Non-metric modes give 0, which tells SetMapMode to leave the extents as they are.
    switch (mode) {
    case 2:
        return 10; // MM_LOMETRIC
    case 3:
        return 100; // MM_HIMETRIC
    case 4:
        return 100 / 25.4; // MM_LOENGLISH
    case 5:
        return 1000 / 25.4; // MM_HIENGLISH
    case 6:
        return 1440 / 25.4; // MM_TWIPS
    default:
        return 0;
    }
}

} // namespace

// Takes the reference device's pixel and millimetre sizes from the header, falling back to 96
// pixels per inch. It then builds toTarget_, which stretches the picture frame, expressed in
// reference pixels, onto target_. Returns false when neither the frame nor the bounds has an area,
// or when the map is unusable.
bool TMetafilePlayback::SetupDevice(const U_EMRHEADER &h, size_t headerSize) {
    if (h.szlDevice.cx > 0 && h.szlDevice.cy > 0) {
        devPx_[0] = h.szlDevice.cx;
        devPx_[1] = h.szlDevice.cy;
    }
    // The micrometre size counts only when the header record is long enough to hold that field and
    // both values are positive; otherwise the whole-millimetre size is used.
    bool micro =
        headerSize >= sizeof(U_EMRHEADER) && h.szlMicrometers.cx > 0 && h.szlMicrometers.cy > 0;
    if (micro) {
        devMm_[0] = h.szlMicrometers.cx / 1000.0;
        devMm_[1] = h.szlMicrometers.cy / 1000.0;
    } else if (h.szlMillimeters.cx > 0 && h.szlMillimeters.cy > 0) {
        devMm_[0] = h.szlMillimeters.cx;
        devMm_[1] = h.szlMillimeters.cy;
    } else {
        // No usable reference device: 96 pixels per inch.
        devPx_[0] = devPx_[1] = 96;
        devMm_[0] = devMm_[1] = 25.4;
    }
    // The frame (0.01 mm) in reference pixels, or the bounds when the frame is empty.
    double l = h.rclFrame.left * devPx_[0] / (devMm_[0] * 100);
    double t = h.rclFrame.top * devPx_[1] / (devMm_[1] * 100);
    double r = h.rclFrame.right * devPx_[0] / (devMm_[0] * 100);
    double b = h.rclFrame.bottom * devPx_[1] / (devMm_[1] * 100);
    // The comparisons are negated so that a NaN width or height also falls back to the bounds.
    if (!(r - l > 1e-9) || !(b - t > 1e-9)) {
        l = h.rclBounds.left;
        t = h.rclBounds.top;
        // Bounds are inclusive pixel rectangles, so one is added to reach the far edge.
        r = double(h.rclBounds.right) + 1;
        b = double(h.rclBounds.bottom) + 1;
    }
    if (!(r - l > 1e-9) || !(b - t > 1e-9))
        return false;
    // For example, a frame of 0..2100 (21 mm) on a device of 1920 px over 320 mm gives r =
    // 2100*1920/32000 = 126 reference pixels, and a target 252 wide makes sx 2.
    double sx = target_.Width() / (r - l), sy = target_.Height() / (b - t);
    // The translation carries the frame's top-left corner (l, t) to the target's top-left corner.
    toTarget_ = {sx, 0, 0, sy, target_.Left - l * sx, target_.Top - t * sy};
    return toTarget_.Usable();
}

// Returns false only when the bytes are not a readable enhanced metafile. A target with no area,
// or a header with no usable frame, still counts as played, with nothing drawn.
bool TMetafilePlayback::Play(std::string_view emf) {
    TEmfReader reader(emf);
    if (!reader.Valid())
        return false;
    if (target_.Width() <= 0 || target_.Height() <= 0)
        return true;
    const U_EMRHEADER &h = reader.Header();
    // The header size is capped at the data length, so SetupDevice reads the micrometre fields
    // only when the bytes really hold them.
    size_t headerSize = std::min<size_t>(h.emr.nSize, emf.size());
    if (!SetupDevice(h, headerSize))
        return true;
    // Clipping starts as the whole target; the clip records then narrow it.
    s_.Clip = target_;
    // The object table grows as objects are created (up to the limit), whatever the
    // header's handle count says.

    uint32_t count = 0;
    // The reader yields the header record first; SetupDevice has already used it.
    bool first = true;
    for (const TEmfRecord &r : reader) {
        if (first) { // the header
            first = false;
            continue;
        }
        // Each record costs one work unit on top of what its drawing spends. Exceeding MaxRecords,
        // an earlier stop from Spend or an empty budget all end playback, and whatever was drawn
        // stays.
        if (++count > limits_.MaxRecords || stop_ || !Spend(1))
            break;
        if (r.Type() == U_EMR_EOF)
            break;
        // A record that fails the safety check is skipped, and the records after it still play.
        if (!r.Safe())
            continue;
        Record(r);
    }
    return true;
}

// Once a request exceeds what is left, the budget is emptied and stop_ is set. From then on every
// call fails and the playback loop stops at the next record.
bool TMetafilePlayback::Spend(uint64_t work) {
    if (budget_ < work) {
        budget_ = 0;
        stop_ = true;
        return false;
    }
    budget_ -= work;
    return true;
}

// The cached matrix is reused until dirty_ is set again. Logical points go through the world
// transform, then the page mapping, then toTarget_.
const TAffine &TMetafilePlayback::Transform() {
    if (!dirty_)
        return transform_;
    dirty_ = false;
    double sx = 1, sy = 1;
    // In mode 1 the page mapping scales by 1 and only shifts by the origins.
    if (s_.MapMode != 1) {
        sx = s_.VpExt[0] / s_.WinExt[0];
        sy = s_.VpExt[1] / s_.WinExt[1];
        if (s_.MapMode == 7) { // MM_ISOTROPIC: the same unit in both directions
            // Isotropic mode keeps the smaller scale in size and each axis's own sign, e.g. sx
            // 0.5, sy -2 becomes 0.5, -0.5.
            double m = std::min(std::abs(sx), std::abs(sy));
            sx = std::copysign(m, sx);
            sy = std::copysign(m, sy);
        }
    }
    // The window origin lands on the viewport origin.
    TAffine page{sx, 0, 0, sy, s_.VpOrg[0] - s_.WinOrg[0] * sx, s_.VpOrg[1] - s_.WinOrg[1] * sy};
    transform_ = s_.World.Then(page).Then(toTarget_);
    // A composite that cannot be used falls back to the target map alone, so drawing goes on at
    // reference-pixel scale.
    if (!transform_.Usable())
        transform_ = toTarget_;
    return transform_;
}

void TMetafilePlayback::SetMapMode(uint32_t mode) {
    // Modes outside 1..8 leave the state unchanged.
    if (mode < 1 || mode > 8)
        return;
    uint32_t old = s_.MapMode;
    s_.MapMode = mode;
    // Mode 1 sets unit extents, so logical units are reference pixels.
    if (mode == 1) {
        s_.WinExt[0] = s_.WinExt[1] = s_.VpExt[0] = s_.VpExt[1] = 1;
    } else if (double k = UnitsPerMm(mode == 7 && old != 8 && old != 7 ? 2 : mode); k > 0) {
        // A metric mode, or the isotropic mode starting from the low metric extents.
        s_.WinExt[0] = devMm_[0] * k;
        // The window spans the device size in the mode's units and the viewport spans the device
        // in pixels. The viewport's y extent is negated, so y grows upward. For example, mode 3 on
        // a 320 mm, 1920 px wide device maps 32000 units onto 1920 px. Entering mode 7 from any
        // mode except 7 or 8 uses the low metric extents; mode 8, or mode 7 entered again, gets k
        // 0 and keeps the extents it has.
        s_.WinExt[1] = devMm_[1] * k;
        s_.VpExt[0] = devPx_[0];
        s_.VpExt[1] = -devPx_[1];
    }
    Changed();
}

// Extents change only in modes 7 and 8. A zero component is refused because Transform divides by
// these extents.
void TMetafilePlayback::SetExtent(double *ext, double x, double y) {
    if ((s_.MapMode != 7 && s_.MapMode != 8) || x == 0 || y == 0)
        return;
    ext[0] = x;
    ext[1] = y;
    Changed();
}

void TMetafilePlayback::SaveDC() {
    // Saves beyond MaxSavedStates are not stored.
    if (saved_.size() < limits_.MaxSavedStates)
        saved_.push_back(s_);
}

// With three saved states, -1 restores saved_[2] and 1 restores saved_[0]. An out-of-range depth
// such as -4 gives keep -1 and changes nothing.
void TMetafilePlayback::RestoreDC(int32_t which) {
    // Negative: that many states back; positive: the state saved at that depth.
    int64_t depth = int64_t(saved_.size());
    int64_t keep = which < 0 ? depth + which : int64_t(which) - 1;
    if (which == 0 || keep < 0 || keep >= depth)
        return;
    s_ = saved_[size_t(keep)];
    // The restored state and every state saved after it are removed from the stack.
    saved_.resize(size_t(keep));
    Changed();
}

void TMetafilePlayback::ModifyWorld(const TEmfRecord &r, bool set) {
    // The XFORM starts at byte 8, and the modify mode follows it at byte 32. A set record always
    // acts as mode 4, which replaces the world transform.
    auto x = r.Span(8, 1, sizeof(U_XFORM));
    auto mode = set ? std::optional<uint32_t>(4) : r.U32(32);
    // Mode 1 needs no matrix; every other mode does.
    if (!mode || (*mode != 1 && !x))
        return;
    TAffine m;
    if (x) {
        U_XFORM f;
        std::memcpy(&f, x->data(), sizeof(f));
        m = {f.eM11, f.eM12, f.eM21, f.eM22, f.eDx, f.eDy};
    }
    TAffine world = s_.World;
    switch (*mode) {
    case 1: // identity
        world = TAffine{};
        break;
    case 2: // the new transform first, then the current one
        world = m.Then(s_.World);
        break;
    case 3:
        world = s_.World.Then(m);
        break;
    case 4:
        world = m;
        break;
    default:
        return;
    }
    // A result that is not usable leaves the world transform as it was.
    if (!world.Usable())
        return;
    s_.World = world;
    Changed();
}

// Maps the logical rectangle to device pixels and intersects it with the current clip. An empty
// intersection stays as it is, with Left past Right or Top past Bottom.
void TMetafilePlayback::IntersectClip(const TEmfRecord &r) {
    auto box = r.As<U_EMRINTERSECTCLIPRECT>();
    if (!box)
        return;
    const U_RECTL &b = box->rclClip;
    TRect d = DevRect(b.left, b.top, b.right, b.bottom);
    TRect &c = s_.Clip;
    c = {std::max(c.Left, d.Left), std::max(c.Top, d.Top), std::min(c.Right, d.Right),
         std::min(c.Bottom, d.Bottom)};
}

// Reads the region data size at byte 8 and the mode at byte 12. The region's bounding rectangle
// sits at bytes 32..47. A copy with no region data resets the clip to the whole target.
void TMetafilePlayback::SelectClipRegion(const TEmfRecord &r) {
    auto size = r.U32(8), mode = r.U32(12);
    if (!size || !mode)
        return;
    if (*mode == kRgnCopy && *size == 0) {
        s_.Clip = target_;
        return;
    }
    // A region is taken as its bounding box, in pixels of the reference device.
    auto l = r.I32(32), t = r.I32(36), rr = r.I32(40), b = r.I32(44);
    // Only the last field of the rectangle is checked: when it is present, the fields at lower
    // offsets are too. A data size under 32 has no room for the header that holds the rectangle.
    if ((*mode != kRgnCopy && *mode != kRgnAnd) || *size < 32 || !b)
        return;
    // Region coordinates are already in reference pixels, so they go through toTarget_ alone and
    // skip the world and page mappings.
    TPointD p0 = toTarget_.Map(*l, *t), p1 = toTarget_.Map(*rr, *b);
    TRect d{DeviceRound(p0.X), DeviceRound(p0.Y), DeviceRound(p1.X), DeviceRound(p1.Y)};
    // A copy is intersected with the target, while an intersect mode narrows the current clip.
    TRect base = *mode == kRgnCopy ? target_ : s_.Clip;
    s_.Clip = {std::max(base.Left, d.Left), std::max(base.Top, d.Top),
               std::min(base.Right, d.Right), std::min(base.Bottom, d.Bottom)};
}

void TMetafilePlayback::Record(const TEmfRecord &r) {
    // The first two parameters, at bytes 8 and 12, are read both signed and unsigned. Cases that
    // need both check the later one, because its presence implies the earlier one's.
    auto i0 = r.I32(8), i1 = r.I32(12);
    auto u0 = r.U32(8);
    switch (r.Type()) {
    case U_EMR_SETWINDOWEXTEX:
        if (i1)
            SetExtent(s_.WinExt, *i0, *i1);
        break;
    case U_EMR_SETVIEWPORTEXTEX:
        if (i1)
            SetExtent(s_.VpExt, *i0, *i1);
        break;
    case U_EMR_SETWINDOWORGEX:
    case U_EMR_SETVIEWPORTORGEX:
        if (i1) {
            double *org = r.Type() == U_EMR_SETWINDOWORGEX ? s_.WinOrg : s_.VpOrg;
            org[0] = *i0;
            org[1] = *i1;
            Changed();
        }
        break;
    case U_EMR_SCALEVIEWPORTEXTEX:
    case U_EMR_SCALEWINDOWEXTEX: {
        auto xd = r.I32(12), yn = r.I32(16), yd = r.I32(20);
        // Scale records hold the x numerator and denominator at bytes 8 and 12 and the y pair at
        // 16 and 20. For example, an extent of 100 with 1/2 becomes 50. A zero denominator ends
        // the case.
        if (!yd || *xd == 0 || *yd == 0)
            break;
        double *ext = r.Type() == U_EMR_SCALEWINDOWEXTEX ? s_.WinExt : s_.VpExt;
        SetExtent(ext, ext[0] * *i0 / *xd, ext[1] * *yn / *yd);
        break;
    }
    case U_EMR_SETMAPMODE:
        if (u0)
            SetMapMode(*u0);
        break;
    case U_EMR_SETBKMODE:
        // Only the values 1 and 2 are stored; anything else keeps the current mode.
        if (u0 && (*u0 == 1 || *u0 == 2))
            s_.BkMode = *u0;
        break;
    case U_EMR_SETPOLYFILLMODE:
        if (u0 && (*u0 == 1 || *u0 == 2))
            s_.FillMode = *u0;
        break;
    case U_EMR_SETTEXTALIGN:
        if (u0)
            s_.TextAlign = *u0;
        break;
    case U_EMR_SETTEXTCOLOR:
        if (u0)
            s_.TextColor = ColorOf(*u0);
        break;
    case U_EMR_SETBKCOLOR:
        if (u0)
            s_.BkColor = ColorOf(*u0);
        break;
    case U_EMR_SETARCDIRECTION:
        if (u0 && (*u0 == 1 || *u0 == 2))
            s_.ArcDirection = *u0;
        break;
    case U_EMR_MOVETOEX:
        if (i1) {
            s_.Current = {double(*i0), double(*i1)};
            // A move starts a new figure, so a later line does not continue the open one.
            figureOpen_ = false;
        }
        break;
    case U_EMR_LINETO:
        if (i1)
            LineTo({double(*i0), double(*i1)});
        break;
    case U_EMR_INTERSECTCLIPRECT:
        IntersectClip(r);
        break;
    case U_EMR_EXTSELECTCLIPRGN:
        SelectClipRegion(r);
        break;
    case U_EMR_SAVEDC:
        SaveDC();
        break;
    case U_EMR_RESTOREDC:
        if (i0)
            RestoreDC(*i0);
        break;
    case U_EMR_SETWORLDTRANSFORM:
        ModifyWorld(r, true);
        break;
    case U_EMR_MODIFYWORLDTRANSFORM:
        ModifyWorld(r, false);
        break;
    case U_EMR_SELECTOBJECT:
        if (u0)
            Select(*u0);
        break;
    case U_EMR_DELETEOBJECT:
        if (u0)
            Delete(*u0);
        break;
    case U_EMR_CREATEPEN:
        if (auto p = r.As<U_EMRCREATEPEN>())
            CreatePen(p->ihPen, p->lopn.lopnStyle, p->lopn.lopnWidth.x, false,
                      EmfColorValue(p->lopn.lopnColor));
        break;
    case U_EMR_EXTCREATEPEN:
        if (auto p = r.As<U_EMREXTCREATEPEN>()) {
            const U_EXTLOGPEN &e = p->elp;
            bool geometric = (e.elpPenStyle & 0x000F0000) != 0;
            // A pen whose brush is null draws nothing.
            uint32_t style = e.elpBrushStyle == 1 ? 5 : e.elpPenStyle;
            CreatePen(p->ihPen, style, e.elpWidth, !geometric, EmfColorValue(e.elpColor));
        }
        break;
    case U_EMR_CREATEBRUSHINDIRECT:
        if (auto b = r.As<U_EMRCREATEBRUSHINDIRECT>())
            CreateBrush(b->ihBrush, b->lb.lbStyle, EmfColorValue(b->lb.lbColor), b->lb.lbHatch);
        break;
    case U_EMR_CREATEMONOBRUSH:
    case U_EMR_CREATEDIBPATTERNBRUSHPT:
        CreateDibBrush(r);
        break;
    case U_EMR_EXTCREATEFONTINDIRECTW:
        CreateFont(r);
        break;
    case U_EMR_RECTANGLE:
    case U_EMR_ELLIPSE:
    case U_EMR_ROUNDRECT:
        Shape(r);
        break;
    case U_EMR_ARC:
    case U_EMR_ARCTO:
    case U_EMR_CHORD:
    case U_EMR_PIE:
        ArcRecord(r);
        break;
    case U_EMR_ANGLEARC:
        AngleArc(r);
        break;
    case U_EMR_POLYBEZIER:
    case U_EMR_POLYGON:
    case U_EMR_POLYLINE:
    case U_EMR_POLYBEZIERTO:
    case U_EMR_POLYLINETO:
    case U_EMR_POLYBEZIER16:
    case U_EMR_POLYGON16:
    case U_EMR_POLYLINE16:
    case U_EMR_POLYBEZIERTO16:
    case U_EMR_POLYLINETO16:
        Poly(r);
        break;
    case U_EMR_POLYPOLYLINE:
    case U_EMR_POLYPOLYGON:
    case U_EMR_POLYPOLYLINE16:
    case U_EMR_POLYPOLYGON16:
        PolyPoly(r);
        break;
    case U_EMR_EXTTEXTOUTA:
    case U_EMR_EXTTEXTOUTW:
        Text(r);
        break;
    case U_EMR_BITBLT:
    case U_EMR_STRETCHBLT:
    case U_EMR_SETDIBITSTODEVICE:
    case U_EMR_STRETCHDIBITS:
        Bitmap(r);
        break;
    case U_EMR_BEGINPATH:
    case U_EMR_ENDPATH:
    case U_EMR_CLOSEFIGURE:
    case U_EMR_FILLPATH:
    case U_EMR_STROKEANDFILLPATH:
    case U_EMR_STROKEPATH:
    case U_EMR_ABORTPATH:
    case U_EMR_SELECTCLIPPATH:
        PathRecord(r.Type());
        break;
    default:
        // Any record type without a case here is ignored, and playback goes on.
        break; // records that change nothing visible here, or unknown ones
    }
}

// For a Windows metafile, a failed or throwing conversion returns false before the canvas is
// touched.
bool PlayMetafile(TCanvas &canvas, const TRect &r, std::string_view data,
                  const TMetafileLimits &limits) {
    std::string converted;
    if (!IsEnhancedMetafile(data)) {
        if (!IsWindowsMetafile(data))
            return false;
        try {
            converted = ConvertWmfToEmf(data);
        } catch (...) {
            return false;
        }
        data = converted;
    }
    // The pen, brush and font are copied before playback so they can be put back even when
    // playback throws.
    TCanvasPen pen = canvas.Pen;
    TCanvasBrush brush = canvas.Brush;
    TCanvasFont font = canvas.Font;
    bool played = false;
    try {
        played = TMetafilePlayback(canvas, r, limits).Play(data);
    } catch (...) {
        played = true; // out of memory or the like: what was drawn stays
    }
    canvas.Pen = pen;
    canvas.Brush = brush;
    canvas.Font = font;
    canvas.SetTextAlign(taLeft | taTop);
    canvas.SetTextCharacterExtra(0);
    canvas.ResetClip();
    return played;
}

std::shared_ptr<const std::string> PlayableMetafileData(const std::string &data) {
    if (IsEnhancedMetafile(data))
        return std::shared_ptr<const std::string>(std::shared_ptr<void>(), &data);
    if (!IsWindowsMetafile(data))
        return nullptr;
    // Painting plays the same picture on every paint; a few conversions are kept.
    struct Entry {
        std::string wmf;
        std::shared_ptr<const std::string> emf;
    };
    // These statics are shared by every caller and thread, so all access to the list goes through
    // the mutex.
    static std::list<Entry> cache;
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    // The lookup compares the whole Windows metafile byte for byte. A hit moves to the front,
    // which keeps the list in order of last use.
    for (auto it = cache.begin(); it != cache.end(); ++it)
        if (it->wmf == data) {
            cache.splice(cache.begin(), cache, it);
            return cache.front().emf;
        }
    std::shared_ptr<const std::string> emf;
    try {
        emf = std::make_shared<const std::string>(ConvertWmfToEmf(data));
    } catch (...) {
        return nullptr;
    }
    // A conversion that is not a readable enhanced metafile is not cached, and nullptr is
    // returned.
    if (!IsEnhancedMetafile(*emf))
        return nullptr;
    cache.push_front({data, emf});
    // Past eight entries, the least recently used one at the back is dropped.
    if (cache.size() > 8)
        cache.pop_back();
    return emf;
}

} // namespace pressel
