/*
 * Carries out canvas drawing on a QPainter for both canvas bases through one template: shapes,
 * fills, clipped and justified text and stretched bitmaps, plus a raster canvas that paints into
 * its own QImage. Attach must come first; it binds the painter and forgets the last applied pen,
 * brush and font, which are otherwise compared with the canvas's current ones so unchanged state
 * is not set again. Text goes through a cache several canvases may share: up to 64 numbered fonts,
 * and per font number and text a converted string, a layout, a width and a drawn mark.
 */
#include "QtCanvas.h"

#include "text/CodePage.h"

#include <QFontMetricsF>
#include <QPen>
#include <QPolygon>
#include <QRawFont>
#include <QTextLayout>
#include <QVarLengthArray>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace pressel {

namespace {

// ColorToRGB's red sits in the low byte and blue in bits 16 to 23, so an RGB value of 0x0000FF
// becomes pure red here.
QColor ToQColor(TColor c) {
    TColor rgb = ColorToRGB(c);
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

// An outlined QRect covers one pixel more than its width and height, so the outline is shrunk by
// one to keep right and bottom exclusive: Left 0, Top 0, width 10, height 5 becomes QRect(0, 0, 9,
// 4).
QRect Outline(const TRect &r) {
    return QRect(r.Left, r.Top, r.Width() - 1, r.Height() - 1);
}

// Empty or inverted rectangles draw nothing; the fill and shape calls test this before touching
// the painter.
bool Drawable(const TRect &r) {
    return r.Right > r.Left && r.Bottom > r.Top;
}

// Whether the pen or the brush puts anything down. A shape that draws nothing leaves the
// painter as it is: a PDF writer then need not note a change for the text that follows.
bool Shows(const TCanvasPen &p) {
    return p.Style != psClear && p.Color != clNone;
}
bool Shows(const TCanvasBrush &b) {
    return b.Style != bsClear && b.Color != clNone;
}

} // namespace

// Keeps up to eight bitmaps' images in most-recently-used order: a hit is rotated to the back, and
// with eight held the front one, used longest ago, is dropped before adding. Bitmaps match by
// shared_ptr identity, not by pixel contents.
QImage TQtKeptImages::Image(const std::shared_ptr<const TBitmap32> &bitmap) {
    for (auto it = kept_.begin(); it != kept_.end(); ++it)
        if (it->first == bitmap) {
            QImage image = it->second;
            std::rotate(it, it + 1, kept_.end());
            return image;
        }
    if (kept_.size() >= 8)
        kept_.erase(kept_.begin());
    // The image reads the bitmap's pixels in place; the entry keeps the bitmap alive.
    const TBitmap32 &b = *bitmap;
    // The stride of width × 4 takes the bitmap's rows as packed 32-bit pixels following one
    // another from Scanline(0).
    QImage image(reinterpret_cast<const uchar *>(b.Scanline(0)), b.Width(), b.Height(),
                 qsizetype(b.Width()) * 4, QImage::Format_RGB32);
    kept_.emplace_back(bitmap, image);
    return image;
}

// Forgetting the cached pen, brush and font makes the next draw set them on this painter even when
// they equal the last ones. Aliasing off keeps lines and fills on whole pixels; transparent
// background mode leaves hatch gaps and text backgrounds unpainted.
template <class Base> void TQtCanvasOps<Base>::Attach(QPainter *painter) {
    painter_ = painter;
    painter_->setRenderHint(QPainter::Antialiasing, false);
    painter_->setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter_->setRenderHint(QPainter::TextAntialiasing, true);
    painter_->setBackgroundMode(Qt::TransparentMode);
    pen_.reset();
    brush_.reset();
    font_.reset();
}

// The composition is set only when the pen's mode changed: pmXor and pmNotXor map to Qt's raster
// ops, any other mode to plain source-over.
template <class Base> void TQtCanvasOps<Base>::ApplyMode() {
    if (this->Pen.Mode == mode_)
        return;
    mode_ = this->Pen.Mode;
    painter_->setCompositionMode(mode_ == pmXor      ? QPainter::RasterOp_SourceXorDestination
                                 : mode_ == pmNotXor ? QPainter::RasterOp_NotSourceXorDestination
                                                     : QPainter::CompositionMode_SourceOver);
}

// Returns false when the pen draws nothing.
template <class Base> bool TQtCanvasOps<Base>::ApplyPen() {
    ApplyMode();
    const TCanvasPen &p = this->Pen;
    bool visible = p.Style != psClear && p.Color != clNone;
    // An unchanged pen skips setPen and leaves textPen_ as it is.
    if (pen_ && *pen_ == p)
        return visible;
    pen_ = p;
    // Any pen change means the painter no longer holds the solid text pen PrepareText looks for.
    textPen_ = false;
    if (!visible) {
        painter_->setPen(Qt::NoPen);
        return false;
    }
    QPen qp(ToQColor(p.Color));
    // Width 0 draws as one pixel; wider pens get round caps and joins, a one-pixel pen flat caps
    // and miter joins.
    int w = std::max(p.Width, 1);
    qp.setWidth(w);
    qp.setCapStyle(w > 1 ? Qt::RoundCap : Qt::FlatCap);
    qp.setJoinStyle(w > 1 ? Qt::RoundJoin : Qt::MiterJoin);
    // Dash lengths of the classic cosmetic pens, in pen widths.
    switch (p.Style) {
    case psDash:
        qp.setDashPattern({18, 6});
        break;
    case psDot:
        qp.setDashPattern({3, 3});
        break;
    case psDashDot:
        qp.setDashPattern({9, 6, 3, 6});
        break;
    case psDashDotDot:
        qp.setDashPattern({9, 3, 3, 3, 3, 3});
        break;
    default:
        qp.setStyle(Qt::SolidLine);
        break;
    }
    painter_->setPen(qp);
    return true;
}

// Cached like the pen: an equal brush is not set again. Styles outside the switch, solid included,
// fill with a solid pattern.
template <class Base> bool TQtCanvasOps<Base>::ApplyBrush() {
    const TCanvasBrush &b = this->Brush;
    bool visible = b.Style != bsClear && b.Color != clNone;
    if (brush_ && *brush_ == b)
        return visible;
    brush_ = b;
    if (!visible) {
        painter_->setBrush(Qt::NoBrush);
        return false;
    }
    Qt::BrushStyle st = Qt::SolidPattern;
    switch (b.Style) {
    case bsHorizontal:
        st = Qt::HorPattern;
        break;
    case bsVertical:
        st = Qt::VerPattern;
        break;
    case bsFDiagonal:
        st = Qt::FDiagPattern;
        break;
    case bsBDiagonal:
        st = Qt::BDiagPattern;
        break;
    case bsCross:
        st = Qt::CrossPattern;
        break;
    case bsDiagCross:
        st = Qt::DiagCrossPattern;
        break;
    default:
        break;
    }
    painter_->setBrush(QBrush(ToQColor(b.Color), st));
    return true;
}

// The face name goes from the system code page through UTF-8; bold, italic, underline and
// strike-out come from bit flags in Style.
template <class Base> QFont TQtCanvasOps<Base>::MakeFont(const TCanvasFont &f, int32_t charExtra) {
    QFont q(QString::fromStdString(CodePage::System().ToUtf8(f.Name)));
    q.setKerning(false); // advances as the plain glyph widths add up
    q.setBold(f.Style & (1 << fsBold));
    q.setItalic(f.Style & (1 << fsItalic));
    q.setUnderline(f.Style & (1 << fsUnderline));
    q.setStrikeOut(f.Style & (1 << fsStrikeOut));
    // Height 0 takes a default em of 13 pixels; a negative height is the em size in pixels,
    // clamped to 1..100000.
    int64_t h = f.Height;
    if (h == 0)
        h = -13;
    if (h < 0) {
        q.setPixelSize(int(std::clamp<int64_t>(-h, 1, 100000)));
    } else {
        // A positive height is the cell (ascent + descent): find the em size that gives it.
        int cell = int(std::clamp<int64_t>(h, 1, 100000));
        q.setPixelSize(cell);
        double full = QFontMetricsF(q).height();
        if (full > 0)
            q.setPixelSize(std::max(1, int(std::lround(cell * cell / full))));
    }
    // The form's character spacing, or else the advances' stretch.
    if (charExtra != 0)
        q.setLetterSpacing(QFont::AbsoluteSpacing, charExtra);
    else if (f.AdvanceScale != 1 && f.AdvanceScale > 0)
        q.setLetterSpacing(QFont::PercentageSpacing, 100 * f.AdvanceScale);
    return q;
}

// Resolves the canvas font to an entry in the shared cache, matched on both the canvas font and
// the character extra; the entry's index becomes fontNumber_, the prefix of every text key.
template <class Base> void TQtCanvasOps<Base>::ApplyFont() {
    if (font_ && *font_ == this->Font && fontExtra_ == charExtra_)
        return;
    font_ = this->Font;
    fontExtra_ = charExtra_;
    auto &fonts = cache_->Fonts;
    auto same = [&](const auto &f) { return f->Extra == charExtra_ && f->Canvas == this->Font; };
    auto it = std::find_if(fonts.begin(), fonts.end(), same);
    if (it == fonts.end()) {
        if (fonts.size() >= 64) { // a page of many fonts: start over
            // Clearing the fonts renumbers them, so each table keyed by font number goes with
            // them; Texts, keyed by text alone, stays.
            fonts.clear();
            cache_->Widths.clear();
            cache_->Shapes.clear();
            cache_->Drawn.clear();
        }
        QFont q = MakeFont(this->Font, charExtra_);
        auto f = std::make_unique<TQtTextCache::Font>(
            TQtTextCache::Font{this->Font, charExtra_, q, QFontMetrics(q), std::nullopt});
        // With a stretch but no extra, metrics of a copy without letter spacing are kept: they
        // give the line height, and ShapedRuns and TextExtent treat such a font as unshaped.
        if (this->Font.AdvanceScale != 1 && charExtra_ == 0) {
            QFont plain = q;
            plain.setLetterSpacing(QFont::PercentageSpacing, 100);
            f->Plain.emplace(plain);
        }
        f->PlainHeight = (f->Plain ? *f->Plain : f->Metrics).height();
        fonts.push_back(std::move(f));
        it = fonts.end() - 1;
    }
    // Entries are only appended, so an index holds until the list is cleared.
    fontNumber_ = int(it - fonts.begin());
    painter_->setFont((*it)->Qt);
}

// A null cache gives this canvas one of its own. The font is forgotten so the next text looks up
// its number in the new cache.
template <class Base> void TQtCanvasOps<Base>::SetTextCache(std::shared_ptr<TQtTextCache> cache) {
    cache_ = cache ? std::move(cache) : std::make_shared<TQtTextCache>();
    font_.reset();
}

namespace {

// Texts with control characters (tabs, line ends) are measured and drawn as plain text.
bool Shapeable(std::string_view text) {
    return std::none_of(text.begin(), text.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

} // namespace

// Looks a shape up without making one; the key it builds stays in cache_->Key, which Shape and
// DrawText then use. Needs ApplyFont to have set fontNumber_.
template <class Base>
typename TQtCanvasOps<Base>::Shaped *TQtCanvasOps<Base>::KeptShape(std::string_view text) {
    TextKey(text);
    auto it = cache_->Shapes.find(cache_->Key);
    return it == cache_->Shapes.end() ? nullptr : &it->second;
}

// Returns the kept shape or lays the text out once and keeps it; null for texts with control
// characters, which callers then draw or measure as plain text.
template <class Base>
const typename TQtCanvasOps<Base>::Shaped *TQtCanvasOps<Base>::Shape(std::string_view text,
                                                                     const QString &s) {
    if (!Shapeable(text))
        return nullptr;
    if (const Shaped *kept = KeptShape(text))
        return kept;
    auto &shapes = cache_->Shapes;
    if (shapes.size() >= 1024) // a form's fixed texts and its repeated data, in little memory
        shapes.clear();
    // One line laid out as drawText lays it out, its baseline moved to y = 0.
    QTextLayout layout(s, painter_->font());
    QTextOption option(Qt::AlignLeft | Qt::AlignAbsolute);
    option.setWrapMode(QTextOption::NoWrap);
    // Trailing blanks count in the width, so "ab " measures wider than "ab".
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    Shaped shaped;
    shaped.Runs = layout.glyphRuns();
    int cursor = int(s.size());
    // The width is the cursor's x after the last character, rounded to whole pixels.
    shaped.Width = qRound(line.cursorToX(&cursor));
    for (QGlyphRun &run : shaped.Runs) {
        QList<QPointF> at = run.positions();
        for (QPointF &p : at)
            p.ry() -= line.ascent();
        run.setPositions(at);
    }
    return &shapes.emplace(cache_->Key, std::move(shaped)).first->second;
}

// The runs for drawing a text from its layout; null for fonts with an advance stretch and for
// texts with control characters.
template <class Base>
const QList<QGlyphRun> *TQtCanvasOps<Base>::ShapedRuns(std::string_view text) {
    ApplyFont();
    if (CurrentFont().Plain)
        return nullptr;
    const Shaped *shaped = Shape(text, ToQt(text));
    return shaped ? &shaped->Runs : nullptr;
}

// The font number's raw bytes followed by the text, so one text in two fonts gets two entries.
template <class Base> void TQtCanvasOps<Base>::TextKey(std::string_view text) {
    std::string &key = cache_->Key;
    key.assign(reinterpret_cast<const char *>(&fontNumber_), sizeof fontNumber_);
    key.append(text);
}

// Converts each distinct text once, whatever the font: 7-bit ASCII straight as Latin-1, anything
// else through the system code page and UTF-8. Past 4096 entries the table is emptied.
template <class Base> const QString &TQtCanvasOps<Base>::ToQt(std::string_view text) {
    auto &texts = cache_->Texts;
    auto it = texts.find(text);
    if (it != texts.end())
        return it->second;
    if (texts.size() > 4096)
        texts.clear();
    bool ascii = std::all_of(text.begin(), text.end(),
                             [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    QString s = ascii ? QString::fromLatin1(text.data(), qsizetype(text.size()))
                      : QString::fromStdString(CodePage::System().ToUtf8(text));
    return texts.emplace(std::string(text), std::move(s)).first->second;
}

// Fills with the brush only, over the full width and height with no shrink, leaving the pen alone.
// A solid brush goes straight to fillRect with its colour, so the painter's brush is not touched.
template <class Base> void TQtCanvasOps<Base>::FillRect(const TRect &r) {
    if (!Drawable(r))
        return;
    const TCanvasBrush &b = this->Brush;
    if (b.Style == bsClear || b.Color == clNone)
        return;
    ApplyMode();
    if (b.Style == bsSolid) {
        painter_->fillRect(QRect(r.Left, r.Top, r.Width(), r.Height()), ToQColor(b.Color));
        return;
    }
    ApplyBrush();
    painter_->fillRect(QRect(r.Left, r.Top, r.Width(), r.Height()), painter_->brush());
}

// Solid fills are gathered into one drawRects call; other brushes go to the base class's version.
template <class Base> void TQtCanvasOps<Base>::FillRects(const TRect *rects, int count) {
    const TCanvasBrush &b = this->Brush;
    if (b.Style != bsSolid || b.Color == clNone) {
        Base::FillRects(rects, count);
        return;
    }
    QVarLengthArray<QRect, 256> boxes;
    for (int i = 0; i < count; ++i)
        if (Drawable(rects[i]))
            boxes.append(QRect(rects[i].Left, rects[i].Top, rects[i].Width(), rects[i].Height()));
    if (boxes.isEmpty())
        return;
    ApplyMode();
    ApplyBrush();
    // drawRects would outline each box with the current pen, so the pen is cleared and both pen
    // caches forgotten: the next shape reapplies its pen, the next text its colour.
    painter_->setPen(Qt::NoPen);
    pen_.reset();
    textPen_ = false;
    painter_->drawRects(boxes.constData(), int(boxes.size()));
}

template <class Base> void TQtCanvasOps<Base>::Rectangle(const TRect &r) {
    // Nothing is applied when neither pen nor brush shows, so the painter keeps its state for the
    // text that follows.
    if (!Drawable(r) || (!Shows(this->Pen) && !Shows(this->Brush)))
        return;
    bool pen = ApplyPen(), brush = ApplyBrush();
    if (!pen && !brush)
        return;
    // Outline would give zero width or height here, so the box becomes a pen line from (Left, Top)
    // to (Right - 1, Bottom - 1); with only a brush nothing is drawn.
    if (r.Width() == 1 || r.Height() == 1) {
        if (pen)
            painter_->drawLine(r.Left, r.Top, r.Right - 1, r.Bottom - 1);
        return;
    }
    painter_->drawRect(Outline(r));
}

template <class Base> void TQtCanvasOps<Base>::RoundRect(const TRect &r, int32_t cw, int32_t ch) {
    if (!Drawable(r) || (!Shows(this->Pen) && !Shows(this->Brush)))
        return;
    bool pen = ApplyPen(), brush = ApplyBrush();
    if (!pen && !brush)
        return;
    // cw and ch are the corner ellipse's full width and height; Qt takes radii, hence the halves.
    // Negative sizes give square corners.
    painter_->drawRoundedRect(Outline(r), std::max(cw, 0) / 2.0, std::max(ch, 0) / 2.0,
                              Qt::AbsoluteSize);
}

template <class Base> void TQtCanvasOps<Base>::Ellipse(const TRect &r) {
    if (!Drawable(r) || (!Shows(this->Pen) && !Shows(this->Brush)))
        return;
    bool pen = ApplyPen(), brush = ApplyBrush();
    if (!pen && !brush)
        return;
    painter_->drawEllipse(Outline(r));
}

template <class Base>
void TQtCanvasOps<Base>::Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    if (!Shows(this->Pen) || !ApplyPen())
        return;
    // A zero-length line draws nothing.
    if (x1 == x2 && y1 == y2)
        return;
    // A one-pixel pen with flat caps leaves out the last point, as lines should.
    painter_->drawLine(x1, y1, x2, y2);
}

template <class Base> void TQtCanvasOps<Base>::Polyline(const TPoint *p, int n) {
    // Fewer than two points draw nothing; the points are joined in order with no closing segment.
    if (n < 2 || !Shows(this->Pen) || !ApplyPen())
        return;
    QPolygon poly;
    poly.reserve(n);
    for (int i = 0; i < n; ++i)
        poly << QPoint(p[i].X, p[i].Y);
    painter_->drawPolyline(poly);
}

// Writes s with its cell's top-left corner (or the aligned reference point) at (x, y),
// spreading the justification over its blanks.
template <class Base> void TQtCanvasOps<Base>::DrawText(double x, double y, std::string_view text) {
    const QString &s = ToQt(text);
    const QFontMetrics &fm = Metrics();
    // Justification applies only when the text has a blank to take the extra.
    const bool justified = justCount_ > 0 && justExtra_ != 0 && s.contains(' ');
    const bool aligned = align_ & (taRight | taCenter);
    // Screens draw every text from its kept shape; printers a text shaped before (measured,
    // or drawn once already) or one they must measure now.
    const Shaped *shaped = nullptr;
    // Justified texts are drawn piece by piece below and never use a kept shape.
    if (keepShaped_ && !justified) {
        shaped = Shape(text, s);
    } else if (keepWidths_) {
        // For printers a text is shaped on its second drawing in this font, or at once when
        // alignment needs its width; the first drawing only marks its key in Drawn.
        shaped = KeptShape(text);
        if (!shaped && !justified) {
            auto &drawn = cache_->Drawn;
            if (aligned || drawn.count(cache_->Key)) {
                shaped = Shape(text, s);
            } else {
                if (drawn.size() >= 4096)
                    drawn.clear();
                drawn.emplace(cache_->Key, true);
            }
        }
    }
    if (aligned) {
        // The width includes this text's share of the justification: width 100, 3 blanks, extra 10
        // over count 5 gives 100 + 30 / 5 = 106, and centring moves x left by 53.
        int width = shaped ? shaped->Width : fm.horizontalAdvance(s);
        if (justCount_ > 0)
            width += justExtra_ * int(s.count(' ')) / justCount_;
        x -= (align_ & taCenter) == taCenter ? width / 2 : width;
    }
    if ((align_ & taBaseline) == taBaseline)
        y -= fm.ascent();
    else if (align_ & taBottom)
        y -= fm.height();
    int escapement = this->Font.Escapement;
    // Escapement is in tenths of a degree counterclockwise, and Qt rotates clockwise: 900 becomes
    // rotate(-90). Any multiple of 3600 draws unturned.
    bool turned = escapement % 3600 != 0;
    if (turned) {
        painter_->save();
        painter_->translate(x, y);
        painter_->rotate(-escapement / 10.0);
        x = y = 0;
    }
    double base = y + fm.ascent();
    if (!justified) {
        if (shaped) {
            for (const QGlyphRun &run : shaped->Runs)
                painter_->drawGlyphRun(QPointF(x, base), run);
        } else {
            painter_->drawText(QPointF(x, base), s);
        }
    } else {
        // Each blank gets extra / count pixels, the first extra % count blanks one more.
        int blank = 0;
        qsizetype start = 0;
        QFontMetricsF fmf(painter_->font());
        while (start < s.size()) {
            qsizetype sp = s.indexOf(' ', start);
            qsizetype end = sp < 0 ? s.size() : sp + 1;
            QString part = s.mid(start, end - start);
            painter_->drawText(QPointF(x, base), part);
            x += fmf.horizontalAdvance(part);
            if (sp >= 0) {
                // Extra 7 over 3 blanks: 7 / 3 = 2 each, and 7 % 3 = 1 blank gets one more, so the
                // blanks get 3, 2 and 2 pixels.
                x += justExtra_ / justCount_ + (blank < justExtra_ % justCount_ ? 1 : 0);
                ++blank;
            }
            start = end;
        }
    }
    if (turned)
        painter_->restore();
}

// Font colour clNone hides the text. The pen is replaced only when it is not already this solid
// colour; resetting pen_ makes the next shape reapply its own pen.
template <class Base> bool TQtCanvasOps<Base>::PrepareText() {
    ApplyMode();
    ApplyFont();
    if (this->Font.Color == clNone)
        return false;
    QColor c = ToQColor(this->Font.Color);
    if (!textPen_ || painter_->pen().color() != c || painter_->pen().style() != Qt::SolidLine) {
        painter_->setPen(QPen(c));
        pen_.reset();
    }
    textPen_ = true;
    return true;
}

template <class Base>
void TQtCanvasOps<Base>::TextOut(int32_t x, int32_t y, std::string_view text) {
    if (text.empty() || !PrepareText())
        return;
    DrawText(x, y, text);
}

// Without a clip already set, a text whose ink lies inside the box skips clipping; otherwise a
// clip is set and dropped after. An existing clip is intersected between save and restore so it
// comes back.
template <class Base>
void TQtCanvasOps<Base>::TextRect(const TRect &clip, int32_t x, int32_t y, std::string_view text) {
    if (text.empty() || !Drawable(clip) || !PrepareText())
        return;
    QRect box(clip.Left, clip.Top, clip.Width(), clip.Height());
    if (!painter_->hasClipping()) {
        if (InkInside(box, x, y, text)) {
            DrawText(x, y, text);
            return;
        }
        // The common case, without the cost of saving the whole painter state.
        painter_->setClipRect(box);
        DrawText(x, y, text);
        painter_->setClipping(false);
        return;
    }
    // Font, colour and mode are set before the save, so the restore keeps them.
    painter_->save();
    painter_->setClipRect(box, Qt::IntersectClip);
    DrawText(x, y, text);
    painter_->restore();
}

// Whether the text's glyph ink, placed as DrawText places it, lies wholly in box, judged from a
// kept shape only. False, so the caller clips, for screens, turned, italic, underlined or
// struck-out text, justified text with blanks, texts not yet shaped and texts with no ink.
template <class Base>
bool TQtCanvasOps<Base>::InkInside(const QRect &box, double x, double y, std::string_view text) {
    const TCanvasFont &f = this->Font;
    const TFontStyles lined = (1 << fsItalic) | (1 << fsUnderline) | (1 << fsStrikeOut);
    if (!keepWidths_ || keepShaped_ || f.Escapement % 3600 != 0 || (f.Style & lined) != 0)
        return false;
    if (justCount_ > 0 && justExtra_ != 0 && ToQt(text).contains(' '))
        return false;
    Shaped *shaped = KeptShape(text);
    if (!shaped)
        return false;
    // The ink is the union of each glyph's box at its position, baseline at 0, worked out once and
    // kept on the shape.
    if (!shaped->Ink) {
        QRectF ink;
        for (const QGlyphRun &run : shaped->Runs) {
            const QRawFont font = run.rawFont();
            const QList<quint32> glyphs = run.glyphIndexes();
            const QList<QPointF> at = run.positions();
            for (qsizetype i = 0; i < glyphs.size() && i < at.size(); ++i)
                ink |= font.boundingRect(glyphs[i]).translated(at[i]);
        }
        shaped->Ink = ink;
    }
    if (shaped->Ink->isEmpty())
        return false;
    // Placed as DrawText places it.
    const QFontMetrics &fm = Metrics();
    if (align_ & (taRight | taCenter))
        x -= (align_ & taCenter) == taCenter ? shaped->Width / 2 : shaped->Width;
    if ((align_ & taBaseline) == taBaseline)
        y -= fm.ascent();
    else if (align_ & taBottom)
        y -= fm.height();
    // Room for outlines off the pixel grid, and for a bold made by drawing twice.
    const double margin = 1 + (f.Style & (1 << fsBold) ? CurrentFont().Qt.pixelSize() / 16.0 : 0);
    // A bold 32-pixel font gets a margin of 1 + 32 / 16 = 3 pixels on each side.
    const QRectF ink =
        shaped->Ink->translated(x, y + fm.ascent()).adjusted(-margin, -margin, margin, margin);
    return QRectF(box).contains(ink);
}

// The height is the plain font's, also for empty text. Without keeping, the width is measured each
// call; with it, the font's last text is reused, then the shape's width, else a width table keyed
// like the shapes.
template <class Base> TSize TQtCanvasOps<Base>::TextExtent(std::string_view text) {
    ApplyFont();
    TQtTextCache::Font &f = *cache_->Fonts[size_t(fontNumber_)];
    const QFontMetrics &fm = PlainMetrics();
    const int height = f.PlainHeight;
    if (text.empty())
        return {0, height};
    const bool keep = keepWidths_ || keepShaped_;
    if (keep && f.LastWidth >= 0 && f.LastText == text) // as a line height measures "Xy"
        return {f.LastWidth, height};
    const QString &s = ToQt(text);
    if (!keep)
        return {fm.horizontalAdvance(s), height};
    int width;
    // A font without an advance stretch measures as it draws: from the text's shape, which
    // its drawing then uses.
    if (const Shaped *shaped = f.Plain ? nullptr : Shape(text, s)) {
        width = shaped->Width;
    } else {
        TextKey(text);
        auto &widths = cache_->Widths;
        auto it = widths.find(cache_->Key);
        if (it == widths.end()) {
            if (widths.size() >= 4096)
                widths.clear();
            it = widths.emplace(cache_->Key, fm.horizontalAdvance(s)).first;
        }
        width = it->second;
    }
    // The remembered text and width belong to the font entry, so each font keeps its own last
    // measure.
    f.LastText.assign(text);
    f.LastWidth = width;
    return {width, height};
}

// A count of zero or less turns justification off (extra 0, count 0), so DrawText divides by the
// count only when it is positive.
template <class Base> void TQtCanvasOps<Base>::SetTextJustification(int32_t extra, int32_t count) {
    justExtra_ = count > 0 ? extra : 0;
    justCount_ = std::max(count, 0);
}

// Takes effect at the next ApplyFont, which compares it with the font entry's extra.
template <class Base> void TQtCanvasOps<Base>::SetTextCharacterExtra(int32_t extra) {
    charExtra_ = extra;
}

// Wraps the bitmap's pixels in place for this one draw and lets Qt scale them to r.
template <class Base> void TQtCanvasOps<Base>::StretchDraw(const TRect &r, const TBitmap32 &b) {
    if (!Drawable(r) || b.Empty())
        return;
    ApplyMode();
    QImage img(reinterpret_cast<const uchar *>(b.Scanline(0)), b.Width(), b.Height(),
               qsizetype(b.Width()) * 4, QImage::Format_RGB32);
    painter_->drawImage(QRect(r.Left, r.Top, r.Width(), r.Height()), img);
}

template <class Base>
void TQtCanvasOps<Base>::StretchDrawShared(const TRect &r,
                                           const std::shared_ptr<const TBitmap32> &b) {
    // Without a kept-image set, or for a null bitmap, the base class's version draws it.
    if (!keptImages_ || !b) {
        Base::StretchDrawShared(r, b);
        return;
    }
    if (!Drawable(r) || b->Empty())
        return;
    ApplyMode();
    painter_->drawImage(QRect(r.Left, r.Top, r.Width(), r.Height()), keptImages_->Image(b));
}

template <class Base> void TQtCanvasOps<Base>::SetClipRect(const TRect &r) {
    // Negative sizes are clamped to an empty clip rectangle.
    painter_->setClipRect(QRect(r.Left, r.Top, std::max(r.Width(), 0), std::max(r.Height(), 0)));
}

template <class Base> void TQtCanvasOps<Base>::ResetClip() {
    painter_->setClipping(false);
}

// The template is compiled here for these two bases only.
template class TQtCanvasOps<TCanvas>;
template class TQtCanvasOps<TRasterCanvas>;

// ---- raster canvas and factory ----------------------------------------------------------

TQtRasterCanvas::TQtRasterCanvas(int32_t w, int32_t h)
    : image_(std::max(w, 1), std::max(h, 1), QImage::Format_RGB32) {
    // A zero or negative size still makes a 1 × 1 white image. The painter stays open until
    // FinishImage or destruction, and with both keep flags on every text is drawn from its kept
    // shape.
    image_.fill(Qt::white);
    ownPainter_.begin(&image_);
    Attach(&ownPainter_);
    SetKeepShapedText(true);
    SetKeepTextWidths(true);
}

TQtRasterCanvas::~TQtRasterCanvas() {
    if (ownPainter_.isActive())
        ownPainter_.end();
}

// Each pixel is copied with its top byte forced to 0xFF.
void TQtRasterCanvas::ReadPixels(TBitmap32 &out) {
    out.SetSize(image_.width(), image_.height());
    for (int y = 0; y < image_.height(); ++y) {
        const QRgb *src = reinterpret_cast<const QRgb *>(image_.constScanLine(y));
        TPixel32 *dst = out.Scanline(y);
        for (int x = 0; x < image_.width(); ++x)
            dst[x] = 0xFF000000u | src[x];
    }
}

// Pixels are copied by hand only with the painter open, no clip, pmCopy and no transform; any
// other case goes through QPainter.
void TQtRasterCanvas::StretchDraw(const TRect &r, const TBitmap32 &b) {
    if (!ownPainter_.isActive() || ownPainter_.hasClipping() || Pen.Mode != pmCopy ||
        !ownPainter_.transform().isIdentity()) {
        TQtCanvasOps<TRasterCanvas>::StretchDraw(r, b);
        return;
    }
    if (r.Right <= r.Left || r.Bottom <= r.Top || b.Empty())
        return;
    // Destination sizes are taken in 64 bits, and the loops cover only the part of r inside the
    // image.
    int64_t dw = int64_t(r.Right) - r.Left, dh = int64_t(r.Bottom) - r.Top;
    int x0 = std::max(r.Left, 0), x1 = std::min<int>(r.Right, image_.width());
    int y0 = std::max(r.Top, 0), y1 = std::min<int>(r.Bottom, image_.height());
    if (x0 >= x1 || y0 >= y1)
        return;
    if (dw == b.Width() && dh == b.Height()) {
        // One to one, as a background at 100%: whole rows without a column table.
        for (int y = y0; y < y1; ++y) {
            const TPixel32 *src = b.Scanline(y - r.Top) + (x0 - r.Left);
            QRgb *dst = reinterpret_cast<QRgb *>(image_.scanLine(y)) + x0;
            for (int i = 0; i < x1 - x0; ++i)
                dst[i] = 0xFF000000u | src[i];
        }
        return;
    }
    // Nearest pixel: source column (x - Left) * sw / dw; rows that map to the same source
    // row are copied from the row above.
    std::vector<int> column(size_t(x1 - x0));
    for (int x = x0; x < x1; ++x)
        column[x - x0] = int((int64_t(x) - r.Left) * b.Width() / dw);
    int lastSource = -1;
    for (int y = y0; y < y1; ++y) {
        int sy = int((int64_t(y) - r.Top) * b.Height() / dh);
        QRgb *dst = reinterpret_cast<QRgb *>(image_.scanLine(y)) + x0;
        // Copying the row above holds only because that row was just written by this call;
        // lastSource starts at -1, so row y0 is always converted.
        if (sy == lastSource) {
            std::memcpy(dst, reinterpret_cast<QRgb *>(image_.scanLine(y - 1)) + x0,
                        size_t(x1 - x0) * 4);
            continue;
        }
        const TPixel32 *src = b.Scanline(sy);
        for (int i = 0; i < x1 - x0; ++i)
            dst[i] = 0xFF000000u | src[column[i]];
        lastSource = sy;
    }
}

// Ending the painter leaves every drawn pixel in the image; after that the painter no longer draws
// on it.
QImage &TQtRasterCanvas::FinishImage() {
    if (ownPainter_.isActive())
        ownPainter_.end();
    return image_;
}

std::unique_ptr<TRasterCanvas> TQtCanvasFactory::CreateRaster(int32_t w, int32_t h) {
    return std::make_unique<TQtRasterCanvas>(w, h);
}

} // namespace pressel
