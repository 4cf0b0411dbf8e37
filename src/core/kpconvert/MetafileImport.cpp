/*
 * Imports an enhanced metafile into page 0 of an engine as frames, lines, texts and fields.
 * Importer starts from the form's default line, frame and text styles. Walk feeds every record
 * after the header to Record, which either updates the current pen, brush, font, colours and
 * position, or creates objects carrying those values. Frames also track the largest right and
 * bottom seen, and Scale then rescales every object on the page by page width over that right
 * edge. Data that is not an enhanced metafile is converted from WMF first.
 */
#include "kpconvert/MetafileImport.h"

#include "base/Errors.h"
#include "base/IntMath.h"
#include "metafile/EmfRecords.h"
#include "metafile/EmfText.h"
#include "metafile/EmfWriter.h"
#include "metafile/WmfToEmf.h"
#include "text/CodePage.h"
#include "text/StringList.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pressel {

namespace {

// The resolution at which a template's point size becomes the starting font height.
constexpr int kScreenPixelsPerInch = 96;
constexpr int32_t kBoldWeight = 700;

// v scaled by num / den (den > 0), truncated toward zero. Integer arithmetic gives the
// exact quotient: in floating point 800 / 300 * 300 comes out just below 800.
int32_t Scaled(int32_t num, int32_t den, int32_t v) {
    return SaturatedTrunc(static_cast<long double>(static_cast<int64_t>(v) * num / den));
}

// A font height every canvas can negate: the most negative 32-bit value has no positive
// counterpart.
int32_t FontHeight32(long double v) {
    return std::max(SaturatedTrunc(v), -std::numeric_limits<int32_t>::max());
}

std::string Trimmed(const std::string &s) {
    size_t b = 0, e = s.size();
    // Bytes compare unsigned, so only control characters and spaces are trimmed; bytes of
    // multibyte text stay.
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ')
        --e;
    return s.substr(b, e - b);
}

// Maps a pen style of a pen record; other styles keep the current one.
void PenStyleFrom(uint32_t style, TPenStyle &current) {
    if (style == U_PS_SOLID)
        current = psSolid;
    else if (style == U_PS_DASH)
        current = psDash;
    else if (style == U_PS_DOT)
        current = psDot;
}

class Importer {
public:
    Importer(TKPEngine &engine, TKPPage *page) : page_(page) {
        TKPForm *form = engine.Form();
        penColor_ = form->DefaultLine()->PenColor();
        penStyle_ = form->DefaultLine()->PenStyle();
        penWidth_ = form->DefaultLine()->PenWidth();
        brushColor_ = form->DefaultFrame()->BrushColor();
        brushStyle_ = form->DefaultFrame()->BrushStyle();
        TKPText *text = form->DefaultText();
        fontName_ = text->FontName();
        // A negative height gives the character height in pixels at 96 per inch. A 12-point
        // template gives -16.
        fontHeight_ = -MulDiv(text->FontSize(), kScreenPixelsPerInch, 72);
        fontColor_ = text->FontColor();
        fontStyle_ = text->FontStyle();
        fontCharset_ = text->FontCharset();
    }

    void Walk(const TEmfReader &reader);
    void Scale();

private:
    void Record(const TEmfRecord &r);
    void Frame(const TEmfRecord &r);
    void Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void Polyline(const TEmfRecord &r);
    void Text(const TEmfRecord &r);
    void Font(const TEmfRecord &r);
    void ApplyFont(TKPObject *o);

    TKPPage *page_;
    TColor penColor_;
    TPenStyle penStyle_;
    int32_t penWidth_;
    TColor brushColor_;
    TBrushStyle brushStyle_;
    std::string fontName_;
    int32_t fontHeight_;
    TColor fontColor_;
    TFontStyles fontStyle_;
    uint8_t fontCharset_;
    int32_t x_ = 0, y_ = 0;
    int32_t right_ = 0, bottom_ = 0;
};

void Importer::Walk(const TEmfReader &reader) {
    uint32_t count = reader.Header().nRecords;
    auto it = reader.begin();
    if (it == reader.end())
        return;
    ++it; // the header
    // nRecords includes the header, so the count starts at 1. The loop also stops early when the
    // reader runs out of records.
    for (uint32_t i = 1; i < count && it != reader.end(); ++i, ++it)
        Record(*it);
}

void Importer::Record(const TEmfRecord &r) {
    // Records whose own counts or offsets point outside them are left out.
    if (!r.Safe())
        return;
    switch (r.Type()) {
    case U_EMR_SETBKMODE:
        if (auto m = r.As<U_EMRSETBKMODE>())
            brushStyle_ = m->iMode == U_OPAQUE ? bsSolid : bsClear;
        break;
    case U_EMR_SETTEXTCOLOR:
        if (auto c = r.As<U_EMRSETTEXTCOLOR>())
            fontColor_ = static_cast<TColor>(EmfColorValue(c->crColor));
        break;
    case U_EMR_SETBKCOLOR:
        if (auto c = r.As<U_EMRSETBKCOLOR>())
            brushColor_ = static_cast<TColor>(EmfColorValue(c->crColor));
        break;
    case U_EMR_MOVETOEX:
        if (auto m = r.As<U_EMRMOVETOEX>()) {
            x_ = m->ptl.x;
            y_ = m->ptl.y;
        }
        break;
    case U_EMR_CREATEPEN:
        if (auto p = r.As<U_EMRCREATEPEN>()) {
            PenStyleFrom(p->lopn.lopnStyle, penStyle_);
            // The pen width is the x of the record's width point.
            penWidth_ = p->lopn.lopnWidth.x;
            penColor_ = static_cast<TColor>(EmfColorValue(p->lopn.lopnColor));
        }
        break;
    case U_EMR_EXTCREATEPEN: {
        auto style = r.U32(28), color = r.U32(40);
        auto width = r.I32(32);
        // The pen changes only when all three fields lie inside the record.
        if (style && width && color) {
            PenStyleFrom(*style, penStyle_);
            penWidth_ = *width;
            penColor_ = static_cast<TColor>(*color);
        }
        break;
    }
    case U_EMR_CREATEBRUSHINDIRECT:
        if (auto b = r.As<U_EMRCREATEBRUSHINDIRECT>()) {
            brushColor_ = static_cast<TColor>(EmfColorValue(b->lb.lbColor));
            brushStyle_ = b->lb.lbStyle == U_BS_SOLID ? bsSolid : bsClear;
        }
        break;
    case U_EMR_EXTCREATEFONTINDIRECTW:
        Font(r);
        break;
    case U_EMR_ELLIPSE:
    case U_EMR_RECTANGLE:
    case U_EMR_ROUNDRECT:
        Frame(r);
        break;
    case U_EMR_LINETO:
        if (auto l = r.As<U_EMRLINETO>()) {
            // Draws from the current position to the point, which then becomes the current
            // position.
            Line(x_, y_, l->ptl.x, l->ptl.y);
            x_ = l->ptl.x;
            y_ = l->ptl.y;
        }
        break;
    case U_EMR_POLYLINE:
    case U_EMR_POLYLINE16:
        Polyline(r);
        break;
    case U_EMR_EXTTEXTOUTA:
    case U_EMR_EXTTEXTOUTW:
        Text(r);
        break;
    default:
        break;
    }
}

void Importer::Font(const TEmfRecord &r) {
    constexpr size_t faceAt = 40, faceUnits = U_LF_FACESIZE;
    auto height = r.I32(12), weight = r.I32(28);
    auto italic = r.U8(32);
    auto face = r.Span(faceAt, faceUnits, 2);
    // A font record with any field outside it leaves the current font unchanged.
    if (!height || !weight || !italic || !face)
        return;
    size_t units = 0;
    // The face name ends at the first zero UTF-16 unit, or after U_LF_FACESIZE units.
    while (units < faceUnits && ((*face)[2 * units] != 0 || (*face)[2 * units + 1] != 0))
        ++units;
    fontName_ = CodePage::System().FromUtf8(Utf16LeToUtf8(*face, units));
    // The height is stored negative whatever its sign in the record.
    fontHeight_ = FontHeight32(-std::abs(static_cast<long double>(*height)));
    fontStyle_ = 0;
    // Only an italic byte of 1 and a weight of exactly 700 set styles; any other value leaves the
    // style plain.
    if (*italic == 1)
        fontStyle_ |= 1 << fsItalic;
    if (*weight == kBoldWeight)
        fontStyle_ |= 1 << fsBold;
}

void Importer::Frame(const TEmfRecord &r) {
    auto box = r.As<U_EMRRECTANGLE>(); // the ellipse and rounded rectangle start alike
    if (!box)
        return;
    std::optional<U_EMRROUNDRECT> round;
    // A rounded rectangle too short for its own layout adds no frame at all.
    if (r.Type() == U_EMR_ROUNDRECT && !(round = r.As<U_EMRROUNDRECT>()))
        return;
    const U_RECTL &b = box->rclBox;
    TKPFrame *f = page_->AddFrame();
    f->SetLeft(b.left);
    f->SetTop(b.top);
    // The size is computed in long double, so a difference beyond the int32 range saturates
    // instead of wrapping.
    f->SetWidth(SaturatedTrunc(static_cast<long double>(b.right) - b.left));
    f->SetHeight(SaturatedTrunc(static_cast<long double>(b.bottom) - b.top));
    f->SetPenColor(penColor_);
    f->SetPenStyle(penStyle_);
    f->SetPenWidth(penWidth_);
    f->SetBrushColor(brushColor_);
    f->SetBrushStyle(brushStyle_);
    if (round) {
        f->SetFrameType(kpRound);
        // The corner is taken from cx, or from cy when cx is 0.
        f->SetCorner(round->szlCorner.cx != 0 ? round->szlCorner.cx : round->szlCorner.cy);
    } else if (r.Type() == U_EMR_ELLIPSE) {
        f->SetFrameType(kpEllipse);
    }
    // Only frames widen the extent that Scale uses; lines and texts do not.
    right_ = std::max(right_, b.right);
    bottom_ = std::max(bottom_, b.bottom);
}

void Importer::Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    TKPLine *l = page_->AddLine();
    l->SetX1(x1);
    l->SetY1(y1);
    l->SetX2(x2);
    l->SetY2(y2);
    l->SetPenColor(penColor_);
    l->SetPenStyle(penStyle_);
    l->SetPenWidth(penWidth_);
}

void Importer::Polyline(const TEmfRecord &r) {
    bool wide = r.Type() == U_EMR_POLYLINE;
    size_t pointSize = wide ? 8 : 4;
    auto count = r.U32(24);
    if (!count)
        return;
    // A count too large for the record yields no span, and no lines are added.
    auto points = r.Span(28, *count, pointSize);
    if (!points)
        return;
    // The points are wrapped as a record so the bounded reads apply; a missing value reads as 0.
    TEmfRecord pts(*points, 0);
    auto at = [&](uint32_t i, int k) -> int32_t {
        return wide ? pts.I32(8 * size_t(i) + 4 * k).value_or(0)
                    : pts.I16(4 * size_t(i) + 2 * k).value_or(0);
    };
    // n points give n - 1 segments; 0 or 1 points give none.
    for (uint32_t i = 0; i + 1 < *count; ++i)
        Line(at(i, 0), at(i, 1), at(i + 1, 0), at(i + 1, 1));
}

void Importer::ApplyFont(TKPObject *o) {
    o->SetFontName(fontName_);
    o->SetFontHeight(fontHeight_);
    o->SetFontColor(fontColor_);
    o->SetFontStyle(fontStyle_);
    o->SetFontCharset(fontCharset_);
}

void Importer::Text(const TEmfRecord &r) {
    // Both text records are read through the single-byte layout.
    auto rec = r.As<U_EMREXTTEXTOUTA>();
    if (!rec)
        return;
    const U_EMRTEXT &t = rec->emrtext;
    bool wide = r.Type() == U_EMR_EXTTEXTOUTW;
    auto chars = r.Span(t.offString, t.nChars, wide ? 2 : 1);
    if (!chars)
        return;
    std::string text =
        wide ? CodePage::System().FromUtf8(Utf16LeToUtf8(*chars, t.nChars)) : std::string(*chars);
    text = Trimmed(text);

    TKPObject *o;
    // Text in angle brackets with at least one character inside becomes a field named by that
    // inner text; "<Name>" gives the field Name.
    if (text.size() >= 3 && text.front() == '<' && text.back() == '>') {
        TKPField *f = page_->AddField();
        o = f;
        f->SetLeft(t.ptlReference.x);
        f->SetTop(t.ptlReference.y);
        // A reference coordinate of 0 is replaced by the current position.
        if (f->Left() == 0)
            f->SetLeft(x_);
        if (f->Top() == 0)
            f->SetTop(y_);
        f->SetNewFieldName(text.substr(1, text.size() - 2));
    } else {
        TKPText *x = page_->AddText();
        o = x;
        x->SetLeft(t.ptlReference.x);
        x->SetTop(t.ptlReference.y);
        if (x->Left() == 0)
            x->SetLeft(x_);
        if (x->Top() == 0)
            x->SetTop(y_);
        x->SetText(text);
    }
    ApplyFont(o);
}

void Importer::Scale() {
    // Without a frame extent nothing is scaled.
    if (right_ <= 0 || bottom_ <= 0)
        return;
    const int32_t width = page_->Width(), right = right_;
    // With a page width of 800 and a right edge of 1600, every value is halved, so 300 becomes
    // 150.
    auto scaled = [width, right](int32_t v) { return Scaled(width, right, v); };
    // Pen widths and sizes that scale to 0 become 1.
    auto atLeastOne = [](int32_t v) { return v == 0 ? 1 : v; };
    for (int i = 0; i < page_->ObjectCount(); ++i) {
        TKPObject *o = page_->Objects(i);
        if (o->Is<TKPFrame>())
            o->SetPenWidth(atLeastOne(scaled(o->PenWidth())));
        if (o->Is<TKPText>() || o->Is<TKPField>()) {
            o->SetFontHeight(FontHeight32(scaled(o->FontHeight())));
            // Texts and fields are autosized to their scaled font.
            o->SetAutosize(true);
        }
        if (auto *l = dynamic_cast<TKPLine *>(o)) {
            l->SetPenWidth(atLeastOne(scaled(l->PenWidth())));
            l->SetX1(scaled(l->X1()));
            l->SetY1(scaled(l->Y1()));
            l->SetX2(scaled(l->X2()));
            l->SetY2(scaled(l->Y2()));
            // Lines have only end points, so they skip the box scaling below.
            continue;
        }
        o->SetLeft(scaled(o->Left()));
        o->SetTop(scaled(o->Top()));
        o->SetWidth(atLeastOne(scaled(o->Width())));
        o->SetHeight(atLeastOne(scaled(o->Height())));
    }
}

} // namespace

void ImportMetafile(TKPEngine &engine, std::string_view emf) {
    TEmfReader reader(emf);
    // Data the reader rejects imports nothing.
    if (!reader.Valid())
        return;
    // An engine without pages gets one, since the import always targets page 0.
    if (engine.PageCount() == 0)
        engine.AddPage();
    Importer importer(engine, engine.Pages(0));
    importer.Walk(reader);
    importer.Scale();
}

void ImportMetafileFile(TKPEngine &engine, const std::string &fileName) {
    std::string data = ReadFileBytes(fileName);
    if (IsEnhancedMetafile(data)) {
        ImportMetafile(engine, data);
        return;
    }
    std::string emf = ConvertWmfToEmf(data);
    // A WMF that fails to convert raises a conversion error naming the file.
    if (emf.empty())
        throw EKPConvertError("Invalid picture file " + fileName);
    ImportMetafile(engine, emf);
}

} // namespace pressel
