// Painting of static texts and data fields: line splitting, word wrapping, alignment,
// justification, line spacing, angle, character spacing and check-box crosses.
#include "kpclasses/Paint.h"
#include "text/CodePage.h"

#include <algorithm>
#include <optional>

namespace pressel {

void SplitLines(std::string_view text, std::vector<std::string> &lines) {
    lines.clear();
    size_t start = 0, i = 0;
    while (i < text.size()) {
        char ch = text[i];
        if (ch == '\r' || ch == '\n') {
            lines.emplace_back(text.substr(start, i - start));
            i += (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < text.size())
        lines.emplace_back(text.substr(start));
}

namespace {

bool IsBreakChar(char c) {
    return c == ' ' || c == '\t' || c == '-' || c == '.' || c == ':' || c == ';';
}

// Breaks one paragraph into pieces of at most maxCol bytes, after a break character
// where one is in reach; a word longer than maxCol stays whole. A double-byte character
// is never cut and counts two.
void WrapParagraph(std::string_view p, size_t maxCol, std::vector<std::string> &out) {
    const CodePage &cp = CodePage::System();
    size_t pos = 0;
    while (p.size() - pos > maxCol) {
        size_t lastBreak = std::string_view::npos, i = pos;
        while (i < p.size()) {
            size_t n = std::max<size_t>(cp.CharLen(p, i), 1);
            if (i + n - pos > maxCol)
                break;
            if (n == 1 && IsBreakChar(p[i]))
                lastBreak = i;
            i += n;
        }
        if (lastBreak == std::string_view::npos) {
            // Nothing to break at within reach: the line runs on to the next break.
            while (i < p.size()) {
                size_t n = std::max<size_t>(cp.CharLen(p, i), 1);
                if (n == 1 && IsBreakChar(p[i])) {
                    lastBreak = i;
                    break;
                }
                i += n;
            }
            if (lastBreak == std::string_view::npos)
                break;
        }
        size_t end = lastBreak + 1;
        // A blank or tab at the break separates the lines and belongs to neither.
        size_t keep = end;
        while (keep > pos && (p[keep - 1] == ' ' || p[keep - 1] == '\t'))
            --keep;
        out.emplace_back(p.substr(pos, keep - pos));
        pos = end;
        while (pos < p.size() && (p[pos] == ' ' || p[pos] == '\t'))
            ++pos;
    }
    if (pos < p.size() || out.empty())
        out.emplace_back(p.substr(pos));
}

void WrapTo(std::string_view text, size_t maxCol, std::vector<std::string> &lines) {
    lines.clear();
    std::vector<std::string> paragraphs;
    SplitLines(text, paragraphs);
    if (paragraphs.empty())
        paragraphs.emplace_back();
    for (const auto &p : paragraphs)
        WrapParagraph(p, maxCol, lines);
}

} // namespace

void WrapLines(std::string_view text, std::vector<std::string> &lines, TCanvas &canvas,
               const TRect &r) {
    int32_t a = r.Width();
    int32_t w = canvas.TextWidth(text);
    // A box of no (or negative) width cannot be wrapped to: one line.
    if (w < a || w <= 0 || a <= 0) {
        lines.assign(1, std::string(text));
        return;
    }
    size_t c = text.size() / std::max<int32_t>(w / a, 1);
    c = std::max<size_t>(c, 1);
    for (;;) {
        WrapTo(text, c, lines);
        bool tooWide = false;
        for (const auto &l : lines)
            if (canvas.TextWidth(l) > a) {
                tooWide = true;
                break;
            }
        if (!tooWide || c <= 2)
            break;
        --c;
    }
}

namespace {

// Whether a line's place depends on its width; a left-aligned line is not measured.
bool PlacedByWidth(const TTextBlock &b) {
    return b.Alignment == kpRight || b.Alignment == kpCentered;
}

int32_t LineOffset(const TTextBlock &b, int32_t w) {
    int32_t tw = b.T.Width(), d = 1;
    if (b.Alignment == kpRight)
        d = tw - w - 2;
    else if (b.Alignment == kpCentered)
        d = (tw - (w + 2)) / 2;
    return std::max(d, 1);
}

int32_t CountBlanks(std::string_view s) {
    return static_cast<int32_t>(std::count(s.begin(), s.end(), ' '));
}

void Justify(TCanvas &c, const TTextBlock &b, std::string_view line, int32_t w) {
    int32_t n = CountBlanks(line);
    int32_t e = b.T.Width() - (w + 2);
    if (n > 0 && e > 0)
        c.SetTextJustification(e, n);
}

void Out(TCanvas &c, const TTextBlock &b, int32_t x, int32_t y, std::string_view text) {
    if (b.Unclipped)
        c.TextOut(x, y, text);
    else
        c.TextRect(b.T, x, y, text);
}

} // namespace

void WriteTextLines(TCanvas &c, const TTextBlock &b, const std::vector<std::string> &lines) {
    int32_t y = 0;
    for (size_t k = 0; k < lines.size(); ++k) {
        const std::string &line = lines[k];
        bool justify = b.Alignment == kpJustified && k + 1 < lines.size();
        int32_t w = justify || PlacedByWidth(b) ? c.TextWidth(line) : 0;
        if (justify)
            Justify(c, b, line, w);
        Out(c, b, b.T.Left + LineOffset(b, w), b.T.Top + y, line);
        if (justify)
            c.SetTextJustification(0, 0);
        y += b.LineStep;
    }
}

// One line (justified too when so aligned); with a character step the characters are
// written one at a time, that far apart whatever their own widths.
static void WriteLine(TCanvas &c, const TTextBlock &b, std::string_view text,
                      std::optional<int32_t> charStep) {
    int32_t w = b.Alignment == kpJustified || PlacedByWidth(b) ? c.TextWidth(text) : 0;
    if (b.Alignment == kpJustified)
        Justify(c, b, text, w);
    int32_t x = b.T.Left + LineOffset(b, w);
    if (charStep) {
        const CodePage &cp = CodePage::System();
        for (size_t i = 0; i < text.size();) {
            size_t n = std::max<size_t>(cp.CharLen(text, i), 1);
            Out(c, b, x, b.T.Top, text.substr(i, n));
            x += *charStep;
            i += n;
        }
    } else {
        Out(c, b, x, b.T.Top, text);
    }
    c.SetTextJustification(0, 0);
}

namespace {

TTextBlock TextBlock(TCanvas &c, const TKPObject &o, const TRect &box, double s,
                     int32_t lineSpacing) {
    c.Brush.Style = bsClear;
    c.Font = ObjectFont(o, ScaleTrunc(s, o.FontHeight()));
    TTextBlock b;
    b.T = box.Inflated(1);
    b.Alignment = o.Alignment();
    b.Unclipped = o.Autosize();
    b.LineStep = lineSpacing >= 1 ? ScaleTrunc(s, lineSpacing) : c.TextHeight("Xy") + 2;
    return b;
}

} // namespace

void TKPText::PaintObject(TCanvas &canvas, const TRect &r, TkpPaintMode, double s) {
    TRect box = PaintCommonStart(*this, canvas, r, s);
    DrawRings(canvas, box, RingCount(s, PenWidth()), rsRectangle, 0);
    TTextBlock b = TextBlock(canvas, *this, box, s, LineSpacing());
    const std::string &text = Text();
    if (Wordwrap() || text.find('\r') != std::string::npos) {
        std::vector<std::string> lines;
        if (Wordwrap())
            WrapLines(text, lines, canvas, b.T);
        else
            SplitLines(text, lines);
        WriteTextLines(canvas, b, lines);
    } else if (Angle() != 0) {
        TCanvasFont saved = canvas.Font;
        canvas.Font.Escapement = ScaleTrunc(10, Angle());
        canvas.TextOut(b.T.Left, b.T.Top, text);
        canvas.Font = saved;
    } else {
        WriteLine(canvas, b, text,
                  CharSpacing() != 0 ? std::optional<int32_t>(ScaleTrunc(s, CharSpacing()))
                                     : std::nullopt);
    }
}

void TKPField::PaintObject(TCanvas &canvas, const TRect &r, TkpPaintMode mode, double s) {
    TRect box = PaintCommonStart(*this, canvas, r, s);
    bool design = mode == kpPaintDesign || mode == kpPaintPrintDesign;
    TKPForm *form = Form();
    int32_t rings;
    if (Active() && form && (mode == kpPaintDesign || mode == kpPaintActive)) {
        bool shading = HasOption(PaintOptionsOf(form), kpPrintShading);
        canvas.Brush.Color = form->ActiveBrushColor();
        canvas.Brush.Style = shading ? form->ActiveBrushStyle() : bsClear;
        canvas.Pen.Color = form->ActivePenColor();
        if (Format() == kpCheckbox && form->ActiveCheckboxBorder()) {
            canvas.Pen.Style = psSolid;
            canvas.Pen.Width = 2;
        } else {
            canvas.Pen.Style = form->ActivePenStyle();
            canvas.Pen.Width = 1;
        }
        if (canvas.Pen.Color == canvas.Brush.Color && canvas.Brush.Style != bsClear)
            canvas.Pen.Style = psClear;
        rings = RingCount(s, form->ActivePenWidth());
    } else {
        rings = RingCount(s, PenWidth());
    }
    DrawRings(canvas, box, rings, rsRectangle, 0);
    TTextBlock b = TextBlock(canvas, *this, box, s, LineSpacing());

    if (Format() == kpCheckbox && !design) {
        canvas.Pen.Color = PenColor();
        canvas.Pen.Style = PenStyle();
        canvas.Pen.Width = 1;
        if (AsBoolean()) {
            TRect k = box.Inflated(-1);
            canvas.Line(k.Left, k.Top, k.Right, k.Bottom);
            canvas.Line(k.Left, k.Bottom - 1, k.Right, k.Top - 1);
            canvas.Line(k.Left + 1, k.Top, k.Right, k.Bottom - 1);
            canvas.Line(k.Left, k.Top + 1, k.Right - 1, k.Bottom);
            canvas.Line(k.Left, k.Bottom - 2, k.Right - 1, k.Top - 1);
            canvas.Line(k.Left + 1, k.Bottom - 1, k.Right, k.Top);
        }
        return;
    }
    const std::string shown = design ? FieldReference() : Data();
    if (Format() == kpMemo && !design &&
        (Wordwrap() || shown.find_first_of("\r\n") != std::string::npos)) {
        std::vector<std::string> lines;
        if (Wordwrap())
            WrapLines(shown, lines, canvas, b.T);
        else
            SplitLines(shown, lines);
        WriteTextLines(canvas, b, lines);
        return;
    }
    WriteLine(canvas, b, shown, std::nullopt);
}

} // namespace pressel
