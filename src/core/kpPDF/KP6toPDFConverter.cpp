/*
 * Builds a PDF 1.2 document in memory from the pages of a form engine. Convert runs first: it
 * counts every object so that each page can name the page tree before that tree exists, then
 * writes the header and fonts, and after that, for each page, a deflated content stream, its image
 * objects and the page object. Finish appends the page tree, the catalog, the information
 * dictionary, the cross-reference table and the trailer. SaveToString or SaveToFile runs Finish
 * once and hands over the bytes. The object numbers depend on this fixed write order together with
 * offsets_, which keeps one byte offset per object.
 */
#include "kpPDF/KP6toPDFConverter.h"

#include "base/Errors.h"
#include "kpPDF/PdfImage.h"
#include "kpPDF/PdfText.h"
#include "text/CodePage.h"
#include "text/StringList.h"

#include <cmath>
#include <cstdio>
#include <numbers>

namespace pressel {

namespace {

std::string Int(int64_t v) {
    return std::to_string(v);
}

// An information text: plain when it is ASCII, else UTF-16 with its byte order mark, the
// one form every reader shows as the characters the code page meant.
std::string InfoString(const std::string &text) {
    // Any byte at 0x80 or above switches to the hex form. For example, "é" in the system code page
    // becomes UTF-8 C3 A9 and then "<FEFF00E9>". substr(1) drops the '<' that PdfHexUtf16 opens
    // with, because the mark already supplies it.
    for (unsigned char c : text)
        if (c >= 0x80)
            return "<FEFF" + PdfHexUtf16(CodePage::System().ToUtf8(text)).substr(1);
    return PdfString(text);
}

// "a b c ... op" from integer operands.
template <class... T> std::string Ops(const char *op, T... v) {
    // Each operand is followed by a space, so Ops("re", 1, 2, 3, 4) gives "1 2 3 4 re".
    std::string s;
    ((s += Int(v), s += ' '), ...);
    s += op;
    return s;
}

// The order gives these objects the numbers 1 to 7, which is what the /Font map in WritePage
// refers to. WriteHeader adds /WinAnsiEncoding to each one.
const char *const kFontLines[7] = {
    "/Type /Font /Subtype /Type1 /Name /F1 /BaseFont /Courier",
    "/Type /Font /Subtype /Type1 /Name /F2 /BaseFont /Helvetica",
    "/Type /Font /Subtype /Type1 /Name /F3 /BaseFont /Times-Roman",
    "/Type /Font /Subtype /Type1 /Name /F4 /BaseFont /Symbol",
    "/Type /Font /Subtype /Type1 /Name /F11 /BaseFont /Courier-Bold",
    "/Type /Font /Subtype /Type1 /Name /F21 /BaseFont /Helvetica-Bold",
    "/Type /Font /Subtype /Type1 /Name /F31 /BaseFont /Times-Bold",
};

// The font of the multi-byte runs: a predefined Chinese CID font, not embedded, so readers
// take their own Song face for it; strings in it are UTF-16BE. Objects 8 to 10 when a
// document holds multi-byte text.
constexpr const char *kWideFont = "/F5";
// The fixed references "9 0 R" and "10 0 R" hold only because WriteHeader writes these three
// directly after the seven base fonts.
const char *const kWideFontObjects[3] = {
    "/Type /Font /Subtype /Type0 /BaseFont /STSong-Light-UniGB-UTF16-H\r\n"
    "/Encoding /UniGB-UTF16-H /DescendantFonts [ 9 0 R ] >>",
    "/Type /Font /Subtype /CIDFontType0 /BaseFont /STSong-Light\r\n"
    "/CIDSystemInfo << /Registry (Adobe) /Ordering (GB1) /Supplement 4 >>\r\n"
    "/FontDescriptor 10 0 R /DW 1000 >>",
    "/Type /FontDescriptor /FontName /STSong-Light /Flags 6\r\n"
    "/FontBBox [ -25 -254 1000 880 ] /ItalicAngle 0 /Ascent 857 /Descent -143\r\n"
    "/CapHeight 857 /StemV 91 >>",
};

// The show operators of the strings of one text object: single-byte runs in the base font
// as literal strings, multi-byte runs in the Chinese font as UTF-16BE, one after another
// on the baseline, so the reader advances each run by its own font's widths.
class TextShow {
public:
    // size_ keeps the " n Tf" suffix for reuse. current_ starts as the base font because FontLine
    // opens the text object with it, so a leading single-byte run writes no font switch.
    TextShow(std::string &out, const CodePage &cp, std::string base, int64_t size)
        : out_(out), cp_(cp), base_(std::move(base)), size_(" " + Int(size) + " Tf"),
          current_(base_) {}

    // The font line that opens the text object.
    std::string FontLine() const { return base_ + size_; }

    void Show(std::string_view text) {
        std::vector<TPdfTextRun> runs = PdfTextRuns(text, cp_);
        // Empty text gives no runs, so one empty single-byte run is added and "() Tj" is still
        // written.
        if (runs.empty())
            runs.push_back({false, text});
        for (const TPdfTextRun &r : runs) {
            const std::string &font = r.Wide ? wide_ : base_;
            // A Tf is written only when the font changes. current_ survives across Show calls on
            // the same object, so memo lines that stay in one font do not repeat it.
            if (font != current_) {
                out_ += font + size_ + kPdfEol;
                current_ = font;
            }
            out_ += r.Wide ? PdfHexUtf16(cp_.ToUtf8(r.Bytes)) : PdfString(r.Bytes);
            out_ += " Tj";
            out_ += kPdfEol;
        }
    }

private:
    // This is a reference to the caller's content string, so a TextShow must not outlive that
    // string.
    std::string &out_;
    const CodePage &cp_;
    const std::string wide_ = kWideFont;
    std::string base_, size_, current_;
};

// The lines a memo field is drawn in.
TStringList MemoLines(const TKPField &f) {
    TStringList lines;
    lines.SetText(f.Data());
    return lines;
}

// True when a page draws a multi-byte character in a text or a field.
bool DrawsWideText(const TPageKinds &page, const CodePage &cp) {
    for (const TKPText *t : page.Texts)
        if (PdfHasWideText(t->Text(), cp))
            return true;
    for (const TKPField *f : page.Fields) {
        // Memo fields are checked line by line, the same way PageContent draws them.
        if (f->Format() != kpMemo) {
            if (PdfHasWideText(f->Data(), cp))
                return true;
            continue;
        }
        TStringList lines = MemoLines(*f);
        for (int k = 0; k < lines.Count(); ++k)
            if (PdfHasWideText(lines.Lines[k], cp))
                return true;
    }
    return false;
}

// The base font of a text or field: the family from the font name, the bold face when the
// style holds bold.
std::string FontResource(const TKPObject &o) {
    std::string name = o.FontName();
    // Only ASCII letters are upper-cased, which makes the name matches below case-insensitive.
    for (char &c : name)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    // Symbol returns before the bold check because no bold Symbol resource exists.
    if (name.find("SYMBOL") != std::string::npos)
        return "/F4";
    // A name that matches none of these falls back to Helvetica, so "COURIER NEW" gives /F1 and an
    // unknown face gives /F2.
    std::string f = name.find("COURIER") != std::string::npos ? "/F1"
                    : name.find("ARIAL") != std::string::npos ? "/F2"
                    : name.find("TIMES") != std::string::npos ? "/F3"
                                                              : "/F2";
    // Appending '1' names the bold resource: "/F2" becomes "/F21", which is Helvetica-Bold.
    if (o.FontStyle() & (1u << fsBold))
        f += '1';
    return f;
}

// Distance from an object's top to its first baseline: the character height.
int32_t Ascent(const TKPObject &o) {
    int64_t h = o.FontHeight();
    // A negative font height counts by its magnitude, so both -12 and 12 give a height of 12.
    return static_cast<int32_t>(h < 0 ? -h : h);
}

std::string Dash(TPenStyle style, int phase) {
    if (style == psSolid)
        return "[] " + Int(phase) + " d";
    if (style == psDashDot)
        return "[24 8] " + Int(phase) + " d";
    // Any other style gives an empty line, which Line skips, so the dash already in force stays.
    return std::string();
}

void Line(std::string &s, const std::string &line) {
    // Empty operator lines, such as an unset dash, are left out of the stream.
    if (line.empty())
        return;
    s += line;
    s += kPdfEol;
}

} // namespace

TKP6toPDFConverter::TKP6toPDFConverter() : TimeZoneSuffix(SystemZoneSuffix()) {}

void TKP6toPDFConverter::WriteLine(std::string_view s) {
    output_ += s;
    output_ += kPdfEol;
}

void TKP6toPDFConverter::BeginObject() {
    // The offset is recorded before the "n 0 obj" line. offsets_[k] belongs to object k+1, so
    // objects must be written in increasing number order.
    offsets_.push_back(output_.size());
    WriteLine(Int(nextObject_) + " 0 obj");
    ++nextObject_;
}

void TKP6toPDFConverter::WriteHeader() {
    if (pageCount_ <= 0)
        throw EKPError("Maximum pages not set!");
    WriteLine("%PDF-1.2");
    for (const std::string &c : CommentLines)
        WriteLine("%" + c);
    WriteLine("");
    for (const char *font : kFontLines) {
        BeginObject();
        WriteLine("<<");
        WriteLine(font);
        WriteLine("/Encoding /WinAnsiEncoding >>");
        WriteLine("endobj");
        WriteLine("");
    }
    // Convert sets wide_ before the first WriteHeader call, so this test sees the whole document.
    if (!wide_)
        return;
    for (const char *font : kWideFontObjects) {
        BeginObject();
        WriteLine("<<");
        WriteLine(font);
        WriteLine("endobj");
        WriteLine("");
    }
}

void TKP6toPDFConverter::Convert(TKPEngine *engine) {
    // All state is reset first. A null engine returns with ready_ false, so both save calls then
    // do nothing.
    engine_ = nullptr;
    ready_ = false;
    output_.clear();
    offsets_.clear();
    pageContentNumbers_.clear();
    pageImageCounts_.clear();
    nextObject_ = 1;
    imageCount_ = 0;
    imageCache_ = {};
    wide_ = false;
    if (!engine)
        return;
    pageCount_ = engine->PageCount();
    try {
        if (pageCount_ <= 0)
            WriteHeader(); // raises: a document needs a page
        // The page tree follows the pages: fonts, then per page its content, its images
        // and the page object. The Chinese font objects follow the base fonts only in
        // documents that need them, so other documents keep their numbers.
        const CodePage &cp = CodePage::System();
        // The count starts after the 7 base fonts, and each page adds its content stream, its
        // logos and its page object. For example, two pages where the first has one logo give 8 +
        // 3 + 2 = 13, which is the object after page 2.
        int64_t tree = 8;
        for (int p = 0; p < pageCount_; ++p) {
            TKPPage *page = engine->Pages(p);
            tree += 2 + page->LogoCount();
            // Once any page draws multi-byte text the scan of the remaining pages stops, and the 3
            // Chinese font objects are counted once.
            if (!wide_)
                wide_ = DrawsWideText(TPageKinds(*page), cp);
        }
        if (wide_)
            tree += 3;
        pageTreeNumber_ = static_cast<int>(tree);
        for (int p = 0; p < pageCount_; ++p) {
            // The header goes out only after wide_ is known, because wide_ decides whether objects
            // 8 to 10 are written.
            if (p == 0)
                WriteHeader();
            WritePage(engine->Pages(p));
        }
    } catch (...) {
        output_.clear();
        offsets_.clear();
        imageCache_ = {};
        throw;
    }
    // This releases the copy of the last graphic's bytes held by the cache.
    imageCache_ = {};
    engine_ = engine;
    ready_ = true;
}

void TKP6toPDFConverter::WritePage(TKPPage *page) {
    // The page at its own size: design pixels at the form's resolution.
    if (page->Width() <= 0)
        throw EKPError("Page width is zero");
    if (page->Height() <= 0)
        throw EKPError("Page height is zero");
    TKPForm *form = page->Form();
    // A missing form or a resolution of zero or less falls back to 96 pixels per inch.
    resolution_ = form && form->PixelsPerInch() > 0 ? form->PixelsPerInch() : 96;
    pageWidth_ = page->Width();
    pageHeight_ = page->Height();
    // Design y grows downward, so PDF y is topLine_ minus the design y.
    topLine_ = pageHeight_ - 1;
    // For example, 96 ppi gives 0.75, so an 816 × 1056 pixel page has a MediaBox of 612 × 792
    // points.
    scale_ = 72.0 / resolution_;

    // c is the content stream's number, its images take c+1 to c+k, and the page object takes
    // c+k+1. Finish recomputes the page number from the two vectors that are filled here.
    int c = nextObject_;
    pageContentNumbers_.push_back(c);
    int firstImage = imageCount_ + 1;
    TPageKinds kinds(*page);
    std::string content = PageContent(kinds, firstImage);
    std::string packed = PdfDeflate(content);
    WriteStreamObject("<< /Length " + Int(packed.size()) + " /Filter /FlateDecode >>", packed);

    int k = static_cast<int>(kinds.Logos.size());
    pageImageCounts_.push_back(k);
    for (const TKPLogo *logo : kinds.Logos) {
        ++imageCount_;
        WriteImage(*logo, imageCount_);
    }

    BeginObject();
    WriteLine("<<");
    WriteLine("/Type /Page");
    char parent[32];
    // This is the number Convert counted ahead, padded by %.4d to at least four digits, for
    // example 0013.
    std::snprintf(parent, sizeof parent, "/Parent %.4d 0 R", pageTreeNumber_);
    WriteLine(parent);
    WriteLine("/Resources <<");
    if (k == 0) {
        WriteLine("  /ProcSet [/PDF /Text]");
    } else {
        WriteLine("  /ProcSet [/PDF /Text /ImageC]");
        std::string x = "  /XObject << ";
        // Image numbering runs across the whole document and starts at firstImage, matching the
        // /Im names that PageContent drew.
        for (int i = 0; i < k; ++i)
            x += "/Im" + Int(firstImage + i) + " " + Int(c + 1 + i) + " 0 R ";
        x += ">>";
        WriteLine(x);
    }
    std::string fonts = "  /Font << /F1 1 0 R /F2 2 0 R /F3 3 0 R /F4 4 0 R /F11 5 0 R /F21 6 0 R "
                        "/F31 7 0 R ";
    // /F5 is object 8, which exists only when wide_ is set.
    if (wide_)
        fonts += std::string(kWideFont) + " 8 0 R ";
    WriteLine(fonts + ">>");
    WriteLine(">>");
    WriteLine("/MediaBox [ 0 0 " + Int(static_cast<int64_t>(pageWidth_ * scale_)) + " " +
              Int(static_cast<int64_t>(pageHeight_ * scale_)) + " ]");
    WriteLine("/Contents " + Int(c) + " 0 R");
    WriteLine(">>");
    WriteLine("endobj");
    WriteLine("");
}

TPageKinds::TPageKinds(const TKPPage &page) {
    // One pass over the children: the page's typed accessors search from the start.
    for (int i = 0, n = page.ChildCount(); i < n; ++i) {
        TKorvanStream *c = page.Child(i);
        if (c->Is<TKPFrame>())
            Frames.push_back(static_cast<TKPFrame *>(c));
        else if (c->Is<TKPLine>())
            Lines.push_back(static_cast<TKPLine *>(c));
        else if (c->Is<TKPLogo>())
            Logos.push_back(static_cast<TKPLogo *>(c));
        else if (c->Is<TKPText>())
            Texts.push_back(static_cast<TKPText *>(c));
        else if (c->Is<TKPField>())
            Fields.push_back(static_cast<TKPField *>(c));
    }
}

std::string TKP6toPDFConverter::PageContent(const TPageKinds &page, int firstImage) const {
    const int64_t top = topLine_;
    std::string s;
    s.reserve(4096);
    Line(s, "q");
    // This scale maps design pixels to points, so every coordinate below is in pixels.
    Line(s, PdfReal(scale_) + " 0 0 " + PdfReal(scale_) + " 0 0 cm");

    for (const TKPFrame *frame : page.Frames) {
        const TKPFrame &f = *frame;
        int64_t L = f.Left(), T = f.Top(), W = f.Width(), H = f.Height();
        // The y axis is flipped: with top 1055, T 100 and H 50, the frame's top edge is at 955 and
        // its bottom at 905.
        int64_t Tp = top - T, Bp = top - T - H, R = L + W;
        Line(s, PdfColor(f.PenColor(), "RG"));
        if (f.BrushStyle() == bsSolid)
            Line(s, PdfColor(f.BrushColor(), "rg"));
        Line(s, Int(f.PenWidth()) + " w");
        Line(s, Dash(f.PenStyle(), 0));
        bool clear = f.BrushStyle() == bsClear;
        if (f.FrameType() == kpSquare) {
            Line(s, Ops("re", L, Bp, W, H));
            Line(s, clear ? "S" : "B");
            continue;
        }
        if (f.FrameType() == kpRound) {
            // Each quarter corner is a "v" curve, whose first control point is the current point,
            // running from one straight edge to the next with radius Corner/2.
            int64_t r = f.Corner() / 2;
            Line(s, Ops("m", L, Tp - r));
            Line(s, Ops("v", L, Tp, L + r, Tp));
            Line(s, Ops("l", R - r, Tp));
            Line(s, Ops("v", R, Tp, R, Tp - r));
            Line(s, Ops("l", R, Bp + r));
            Line(s, Ops("v", R, Bp, R - r, Bp));
            Line(s, Ops("l", L + r, Bp));
            Line(s, Ops("v", L, Bp, L, Bp + r));
        } else {
            // The ellipse is four "v" curves through the midpoints of the box's edges.
            int64_t cx = L + W / 2, cy = Tp - H / 2;
            Line(s, Ops("m", L, cy));
            Line(s, Ops("v", L, Tp, cx, Tp));
            Line(s, Ops("v", R, Tp, R, cy));
            Line(s, Ops("v", R, Bp, cx, Bp));
            Line(s, Ops("v", L, Bp, L, cy));
        }
        // "s" closes and strokes the path, and "b" closes, fills and strokes it.
        Line(s, clear ? "s" : "b");
    }

    // The lines form one path, stroked whenever the pen changes.
    const TKPLine *prev = nullptr;
    for (const TKPLine *line : page.Lines) {
        const TKPLine &l = *line;
        bool dc = !prev || l.PenColor() != prev->PenColor();
        bool dw = !prev || l.PenWidth() != prev->PenWidth();
        bool ds = !prev || l.PenStyle() != prev->PenStyle();
        // A change of pen first strokes the path built so far with the old pen, and only then sets
        // the new one.
        if (prev && (dc || dw || ds))
            Line(s, "s");
        if (dc)
            Line(s, PdfColor(l.PenColor(), "RG"));
        if (dw)
            Line(s, Int(l.PenWidth()) + " w");
        // The dash phase is taken from X1 modulo 32.
        if (ds)
            Line(s, Dash(l.PenStyle(), l.X1() % 32));
        Line(s, Ops("m", l.X1(), top - l.Y1()));
        Line(s, Ops("l", l.X2(), top - l.Y2()));
        prev = &l;
    }
    // This strokes the last group of lines.
    Line(s, "S");

    for (size_t i = 0; i < page.Logos.size(); ++i) {
        const TKPLogo &g = *page.Logos[i];
        int64_t L = g.Left(), T = g.Top(), W = g.Width(), H = g.Height();
        // A picture without a graphic or without area shows nothing, as on paper.
        if (g.Picture().Empty() || W <= 0 || H <= 0)
            continue;
        Line(s, "q");
        // The cm maps the image's unit square onto the box, with its bottom-left corner at (L,
        // top-T-H).
        Line(s, Ops("cm", W, 0, 0, H, L, top - T - H));
        Line(s, "/Im" + Int(firstImage + i) + " Do");
        Line(s, "Q");
    }

    // g is the inverse of scale_ (0.75 × 1.333 = 1), so the text matrix cancels the page scale and
    // Tf sizes stay in points.
    const double g = resolution_ / 72.0;
    const std::string gs = PdfReal(g);
    const CodePage &cp = CodePage::System();
    for (const TKPText *text : page.Texts) {
        const TKPText &t = *text;
        // The baseline sits one character height below the object's top.
        int64_t L = t.Left(), y = top - Ascent(t) - t.Top();
        TextShow show(s, cp, FontResource(t), t.FontSize());
        Line(s, "BT");
        Line(s, PdfColor(t.FontColor(), "rg"));
        Line(s, show.FontLine());
        if (t.Angle() == 0) {
            Line(s, gs + " 0 0 " + gs + " " + Int(L) + " " + Int(y) + " Tm");
        } else {
            // Degrees are converted to radians. An angle of 90 gives c = 0 and sn = g, which turns
            // the baseline upward.
            double a = t.Angle() * std::numbers::pi / 180.0;
            double c = g * std::cos(a), sn = g * std::sin(a);
            Line(s, PdfReal(c) + " " + PdfReal(sn) + " " + PdfReal(-sn) + " " + PdfReal(c) + " " +
                        Int(L) + " " + Int(y) + " Tm");
        }
        show.Show(t.Text());
        Line(s, "ET");
    }

    for (const TKPField *field : page.Fields) {
        const TKPField &f = *field;
        int64_t L = f.Left(), T = f.Top(), H = f.Height();
        // An autosized field reaches the right edge of the page: on an 816-pixel page with L = 100
        // it is 715 wide.
        int64_t W = f.Autosize() ? pageWidth_ - 1 - L : f.Width();
        Line(s, "q");
        // "W* n" clips to the field's box without painting. The q and Q around the field confine
        // that clip to it.
        Line(s, Ops("re", L, top - T - H - 1, W, H));
        Line(s, "W*");
        Line(s, "n");
        TextShow show(s, cp, FontResource(f), f.FontSize());
        Line(s, "BT");
        Line(s, PdfColor(f.FontColor(), "rg"));
        Line(s, show.FontLine());
        int64_t asc = Ascent(f);
        if (f.Format() == kpMemo) {
            TStringList lines = MemoLines(f);
            for (int k = 0; k < lines.Count(); ++k) {
                // Line k has its baseline (k+1) character heights below the field's top. With asc
                // 12 and T 100, the first line is at top−113.
                Line(s, gs + " 0 0 " + gs + " " + Int(L) + " " + Int(top - asc * (k + 1) - T - 1) +
                            " Tm");
                show.Show(lines.Lines[k]);
            }
        } else {
            Line(s, gs + " 0 0 " + gs + " " + Int(L) + " " + Int(top - asc - T) + " Tm");
            show.Show(f.Data());
        }
        Line(s, "ET");
        Line(s, "Q");
    }
    Line(s, "Q");
    return s;
}

void TKP6toPDFConverter::WriteStreamObject(const std::string &dict, const std::string &data) {
    BeginObject();
    WriteLine(dict);
    WriteLine("stream");
    output_ += data;
    // The end-of-line goes after the data and outside /Length, which counts only the data bytes.
    WriteLine("");
    WriteLine("endstream");
    WriteLine("endobj");
    WriteLine("");
}

void TKP6toPDFConverter::WriteImage(const TKPLogo &logo, int number) {
    const TPicture &pic = logo.Picture();
    int w = logo.Width(), h = logo.Height();
    ImageCache &c = imageCache_;
    // A hit needs the same box size, graphic class and bytes, so a logo repeated on every page is
    // sampled and deflated once per Convert.
    bool hit =
        c.data && c.w == w && c.h == h && c.cls == pic.GraphicClass() && c.bytes == pic.Data();
    if (!hit) {
        TImageSize size;
        // This may throw "Invalid picture data", and Convert then drops the whole document.
        std::string rgb = PdfImageRgb(pic, w, h, MaxImagePixels, size);
        // Pointing data at the cache itself only marks it as filled.
        c.data = &c;
        c.cls = pic.GraphicClass();
        c.bytes = pic.Data();
        c.w = w;
        c.h = h;
        c.pw = size.Width;
        c.ph = size.Height;
        c.deflated = PdfDeflate(rgb);
    }
    BeginObject();
    WriteLine("<<");
    WriteLine("/Type /XObject");
    WriteLine("/Subtype /Image");
    WriteLine("/Name /Im" + Int(number));
    WriteLine("/Width " + Int(c.pw));
    WriteLine("/Height " + Int(c.ph));
    WriteLine("/BitsPerComponent 8");
    WriteLine("/ColorSpace /DeviceRGB");
    WriteLine("/Filter /FlateDecode");
    WriteLine("/Length " + Int(c.deflated.size()));
    WriteLine(">>");
    WriteLine("stream");
    output_ += c.deflated;
    WriteLine("");
    WriteLine("endstream");
    WriteLine("endobj");
    WriteLine("");
}

void TKP6toPDFConverter::Finish() {
    int n = nextObject_; // == pageTreeNumber_, which the page objects already name
    BeginObject();
    WriteLine("<<");
    WriteLine("/Type /Pages");
    WriteLine("/Count " + Int(pageCount_));
    std::string kids = "/Kids [ ";
    for (int p = 0; p < pageCount_; ++p)
        kids += Int(pageContentNumbers_[p] + pageImageCounts_[p] + 1) + " 0 R ";
    kids += "]";
    WriteLine(kids);
    WriteLine(">>");
    WriteLine("endobj");
    WriteLine("");

    BeginObject();
    WriteLine("<<");
    WriteLine("/Type /Catalog");
    WriteLine("/Pages " + Int(n) + " 0 R");
    WriteLine(">>");
    WriteLine("endobj");
    WriteLine("");

    BeginObject();
    WriteLine("<<");
    if (!Author.empty())
        WriteLine("/Author " + InfoString(Author));
    // The creation date is always written, while the other entries appear only when they are
    // non-empty.
    WriteLine("/CreationDate " + PdfDateString(CreationDate, TimeZoneSuffix));
    if (!Creator.empty())
        WriteLine("/Creator " + InfoString(Creator));
    if (!Producer.empty())
        WriteLine("/Producer " + InfoString(Producer));
    if (!Title.empty())
        WriteLine("/Title " + InfoString(Title));
    if (!Subject.empty())
        WriteLine("/Subject " + InfoString(Subject));
    WriteLine(">>");
    WriteLine("endobj");
    WriteLine("");

    // This is the offset of the "xref" keyword, which startxref must give.
    size_t xref = output_.size();
    int objects = nextObject_ - 1;
    WriteLine("xref");
    // The count includes object 0, the head of the free list.
    WriteLine("0 " + Int(objects + 1));
    WriteLine("0000000000 65535 f");
    char entry[32];
    for (size_t off : offsets_) {
        // Each entry is the object's byte offset padded to 10 digits.
        std::snprintf(entry, sizeof entry, "%.10zu 00000 n", off);
        WriteLine(entry);
    }
    WriteLine("trailer");
    WriteLine("<<");
    WriteLine("/Size " + Int(objects + 1));
    // The catalog and the information dictionary are the two objects written right after the page
    // tree.
    WriteLine("/Root " + Int(n + 1) + " 0 R");
    WriteLine("/Info " + Int(n + 2) + " 0 R");
    WriteLine(">>");
    WriteLine("startxref");
    WriteLine(Int(xref));
    output_ += "%%EOF";
}

std::string TKP6toPDFConverter::SaveToString() {
    // This runs only after a successful Convert and only once for it.
    if (!ready_ || !engine_)
        return std::string();
    Finish();
    // Finish appended the trailer, so a second call returns "" rather than appending it again.
    ready_ = false;
    std::string out;
    out.swap(output_);
    return out;
}

void TKP6toPDFConverter::SaveToFile(const std::string &fileName) {
    if (!ready_ || !engine_)
        return;
    // SaveToString consumes the finished document, so after this a further save does nothing.
    WriteFileAtomic(fileName, SaveToString());
}

} // namespace pressel
