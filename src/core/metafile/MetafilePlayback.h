// The state machine behind PlayMetafile: the drawing state of the recording device
// (mapping, objects, colours, clip, path) replayed record by record onto a canvas.
#pragma once
#include "metafile/EmfRecords.h"
#include "metafile/MetafileGeometry.h"
#include "metafile/MetafilePlayer.h"

#include <optional>
#include <string>
#include <vector>

namespace pressel {

struct TMfPen {
    uint32_t Style = 0; // PS_SOLID ...
    double Width = 0;   // logical units; 0 or Cosmetic is one device pixel
    bool Cosmetic = true;
    TColor Color = clBlack;
};

struct TMfBrush {
    TBrushStyle Style = bsSolid;
    TColor Color = clWhite;
};

struct TMfFont {
    std::string Name = "Arial"; // system code page
    int32_t Height = 0;         // logical units, 0 for the default size
    int32_t Weight = 400;
    bool Italic = false, Underline = false, StrikeOut = false;
    uint8_t Charset = DEFAULT_CHARSET;
    int32_t Escapement = 0;
    bool DeviceUnits = false; // stock fonts: Height in pixels of the reference device
};

struct TMfObject {
    enum Kind : uint8_t { None, Pen, Brush, Font } Type = None;
    TMfPen P;
    TMfBrush B;
    TMfFont F;
};

// Everything a saved state brings back.
struct TMfState {
    uint32_t MapMode = 1; // MM_TEXT
    double WinOrg[2] = {0, 0}, WinExt[2] = {1, 1}, VpOrg[2] = {0, 0}, VpExt[2] = {1, 1};
    TAffine World;
    TMfPen Pen;
    TMfBrush Brush;
    TMfFont Font;
    TColor TextColor = clBlack, BkColor = clWhite;
    uint32_t BkMode = 2; // OPAQUE
    uint32_t TextAlign = 0;
    uint32_t FillMode = 1;     // ALTERNATE
    uint32_t ArcDirection = 1; // counter-clockwise
    TPointD Current;           // logical
    TRect Clip;                // device
};

class TMetafilePlayback {
public:
    TMetafilePlayback(TCanvas &canvas, const TRect &target, const TMetafileLimits &limits)
        : c_(canvas), target_(target), limits_(limits), budget_(limits.MaxWork) {}
    // Plays an enhanced metafile; false when it has no valid header.
    bool Play(std::string_view emf);

private:
    // MetafilePlayer.cpp: set-up, the record switch, mapping, saved states, clipping.
    bool SetupDevice(const U_EMRHEADER &h, size_t headerSize);
    void Record(const TEmfRecord &r);
    void SetMapMode(uint32_t mode);
    void SetExtent(double *ext, double x, double y);
    // MetafileObjects.cpp: the handle table.
    void Select(uint32_t index);
    void Delete(uint32_t index);
    TMfObject *Slot(uint32_t index, bool create);
    void CreatePen(uint32_t index, uint32_t style, double width, bool cosmetic, uint32_t color);
    void CreateBrush(uint32_t index, uint32_t style, uint32_t color, uint32_t hatch);
    void CreateDibBrush(const TEmfRecord &r);
    void CreateFont(const TEmfRecord &r);

    void SaveDC();
    void RestoreDC(int32_t which);
    void ModifyWorld(const TEmfRecord &r, bool set);
    void IntersectClip(const TEmfRecord &r);
    void SelectClipRegion(const TEmfRecord &r);
    const TAffine &Transform(); // logical to target device
    void Changed() { dirty_ = true; }
    bool Spend(uint64_t work);

    // MetafileDraw.cpp: shapes, lines, curves, paths; MetafileText.cpp and
    // MetafileBitmap.cpp: text and bitmap records.
    void Shape(const TEmfRecord &r);
    void ArcRecord(const TEmfRecord &r);
    void AngleArc(const TEmfRecord &r);
    void Poly(const TEmfRecord &r);
    void PolyPoly(const TEmfRecord &r);
    void LineTo(TPointD p);
    void Text(const TEmfRecord &r);
    void Bitmap(const TEmfRecord &r);
    void PathRecord(uint32_t type);
    void DrawFigures(std::vector<TFigure> &figures, bool fill, bool stroke);
    bool Visible();
    void UsePen();
    bool UseBrush();
    void UseFont();
    double LogicalScale(); // device pixels per logical unit
    TPointD Dev(TPointD p) { return Transform().Map(p); }
    TPoint DevPoint(TPointD p);
    TRect DevRect(double l, double t, double r, double b);
    int ArcSteps(double rx, double ry);

    TCanvas &c_;
    TRect target_;
    TMetafileLimits limits_;
    uint64_t budget_;
    bool stop_ = false;

    // Reference device: pixels and millimetres of the recording device, and the map
    // from its pixels onto the target.
    double devPx_[2] = {1920, 1440}, devMm_[2] = {508, 381};
    TAffine toTarget_;

    TMfState s_;
    std::vector<TMfState> saved_;
    std::vector<TMfObject> objects_;
    TAffine transform_;
    bool dirty_ = true;
    std::optional<TRect> appliedClip_;

    bool inPath_ = false;
    bool figureOpen_ = false;
    std::vector<TFigure> path_;
    int64_t pixelsLeft_ = int64_t(1) << 27; // bitmap pixels decoded
};

} // namespace pressel
