// The calibration sheet, built as a form of one page at 254 pixels per inch, so that one
// form pixel is a tenth of a millimetre.
#include "kpclasses/CalibrationSheet.h"

#include "kpclasses/KPEngine.h"
#include "kpclasses/KPObject.h"
#include "kpclasses/Papers.h"

#include <cmath>
#include <strings.h>

namespace pressel {

namespace {

// 254 pixels per inch over 25.4 mm per inch is 10 pixels per millimetre, which is the factor kPx
// that Px multiplies by.
constexpr int kPixelsPerInch = 254; // 10 pixels a millimetre
constexpr int kPx = 10;

// A paper side in millimetres: whole millimetres where the table's inches are within a
// tenth of them (the ISO sheets), else to the tenth.
double SideMm(double inches) {
    double mm = inches * 25.4;
    if (std::abs(mm - std::round(mm)) < 0.1)
        return std::round(mm);
    return std::round(mm * 10) / 10;
}

// Millimetres to form pixels, rounded to the nearest; 12.34 mm is 123.
int Px(double mm) {
    return static_cast<int>(std::lround(mm * kPx));
}

std::string Mm(double v) {
    char buf[32];
    // %.1f follows the C locale's decimal mark, which can be a comma; the loop turns any comma
    // into a dot.
    std::snprintf(buf, sizeof buf, "%.1f", v);
    for (char &c : buf)
        if (c == ',')
            c = '.';
    return buf;
}

// Places objects on one page in millimetres. Each helper creates an object, adds it to the page
// with AddChild, and then sets its place in pixels through Px.
class SheetBuilder {
public:
    explicit SheetBuilder(TKPPage *page) : page_(page) {}

    void Line(double x1, double y1, double x2, double y2, int width = 1) {
        auto *l = new TKPLine;
        page_->AddChild(l);
        l->SetX1(Px(x1));
        l->SetY1(Px(y1));
        l->SetX2(Px(x2));
        l->SetY2(Px(y2));
        l->SetPenWidth(width);
    }
    // Text in a box of w by h millimetres at (x, y).
    void Text(double x, double y, double w, double h, const std::string &text, int points,
              TkpAlignment align = kpLeft, bool bold = false) {
        auto *t = new TKPText;
        page_->AddChild(t);
        t->SetAutosize(false);
        t->SetLeft(Px(x));
        t->SetTop(Px(y));
        t->SetWidth(Px(w));
        t->SetHeight(Px(h));
        t->SetText(text);
        t->SetFontSize(points);
        t->SetAlignment(align);
        if (bold)
            t->SetFontStyle(1 << fsBold);
    }
    // Arms of 10 mm at pen width 2 and a 4 mm ring, all centred on p.
    void Cross(TSheetPoint p) {
        Line(p.X - 5, p.Y, p.X + 5, p.Y, 2);
        Line(p.X, p.Y - 5, p.X, p.Y + 5, 2);
        auto *ring = new TKPFrame;
        page_->AddChild(ring);
        ring->SetFrameType(kpEllipse);
        ring->SetLeft(Px(p.X - 2));
        ring->SetTop(Px(p.Y - 2));
        ring->SetWidth(Px(4));
        ring->SetHeight(Px(4));
    }
    // A crosshair with its name and nominal place beside it, on the side towards the
    // middle of the sheet.
    void Mark(const std::string &name, TSheetPoint p, bool right) {
        Cross(p);
        std::string label = name + "  " + Mm(p.X) + ", " + Mm(p.Y);
        // For the right-hand marks the 40 mm label box ends 3 mm left of the cross and is
        // right-aligned. Otherwise the box starts 3 mm to the right. In both cases its top is 2 mm
        // below the cross's centre.
        if (right)
            Text(p.X - 3 - 40, p.Y + 2, 40, 5, label, 8, kpRight);
        else
            Text(p.X + 3, p.Y + 2, 40, 5, label, 8);
    }
    void Rulers(double w, double h) {
        // Ticks run along the top edge, 5 mm in, every millimetre: 5 mm long at tens, 3.5 mm at
        // fives and 2 mm elsewhere, with labels at tens. They stop 3 mm before the far edge, so a
        // 210 mm sheet has ticks 1 to 206.
        for (int mm = 1; mm < w - 3; ++mm) {
            double len = mm % 10 == 0 ? 5 : mm % 5 == 0 ? 3.5 : 2;
            Line(mm, 5, mm, 5 + len);
            if (mm % 10 == 0)
                Text(mm - 5, 10.5, 10, 3.5, std::to_string(mm), 6, kpCentered);
        }
        for (int mm = 1; mm < h - 3; ++mm) {
            double len = mm % 10 == 0 ? 5 : mm % 5 == 0 ? 3.5 : 2;
            Line(5, mm, 5 + len, mm);
            if (mm % 10 == 0 && mm > 10) // the corner has the other ruler's 10
                Text(10.5, mm - 1.5, 10, 3.5, std::to_string(mm), 6);
        }
    }

private:
    TKPPage *page_;
};

} // namespace

TCalibrationMarks CalibrationMarks(TkpPaperSize paper) {
    // Starts from 11 by 8.5 inches; GetDimensions takes height before width.
    double h = 11, w = 8.5;
    PaperTable().GetDimensions(paper, h, w);
    TCalibrationMarks m;
    m.Width = SideMm(w);
    m.Height = SideMm(h);
    m.A = {20, 20};
    // Example for a 210 by 297 mm sheet: B is (190, 277), C is (190, 20), D is (20, 277) and the
    // centre is (105, 148.5), all rounded to 0.1 mm.
    m.B = {std::round((m.Width - 20) * 10) / 10, std::round((m.Height - 20) * 10) / 10};
    m.TopRight = {m.B.X, 20};
    m.BottomLeft = {20, m.B.Y};
    m.Centre = {std::round(m.Width * 5) / 10, std::round(m.Height * 5) / 10};
    return m;
}

bool PaperByName(const std::string &name, TkpPaperSize &paper) {
    // A linear search of the table by index. The custom paper is never matched, so only fixed
    // sizes are found.
    for (int i = 0; i < TStdPapers::kCount; ++i) {
        TkpPaperSize p = PaperTable().PaperAt(i);
        if (p != kpCustomPaper && strcasecmp(PaperTable().Name(p).c_str(), name.c_str()) == 0) {
            paper = p;
            return true;
        }
    }
    return false;
}

std::string PaperNameList() {
    std::string r;
    for (int i = 0; i < TStdPapers::kCount; ++i) {
        TkpPaperSize p = PaperTable().PaperAt(i);
        if (p != kpCustomPaper)
            r += (r.empty() ? "" : ", ") + PaperTable().Name(p);
    }
    return r;
}

void BuildCalibrationSheet(TKPEngine &engine, TkpPaperSize paper, const std::string &queue,
                           const TCalibration &current) {
    engine.NewForm();
    TKPForm *form = engine.Form();
    form->SetFormName("Printer calibration sheet");
    // The form's 254 pixels per inch make every Px value a tenth of a millimetre, so the marks
    // land at their millimetre places.
    form->SetPixelsPerInch(kPixelsPerInch);
    TKPPage *page = form->Pages(0);
    page->SetPageName("Calibration");
    page->SetOrientation(kpPortrait);
    page->SetPaperSize(paper);
    page->SetPrinterStretch(false);
    engine.SetPrintJob("Printer calibration sheet");

    TCalibrationMarks m = CalibrationMarks(paper);
    SheetBuilder b(page);
    b.Rulers(m.Width, m.Height);
    b.Mark("A", m.A, false);
    b.Mark("B", m.B, true);
    b.Mark("C", m.TopRight, true);
    b.Mark("D", m.BottomLeft, false);
    b.Cross(m.Centre);

    // The text column keeps 30 mm from each side edge and starts 35 mm down, below mark A and its
    // label. y then advances by each line's height plus spacing.
    double x = 30, y = 35, w = m.Width - 60;
    std::string name = PaperTable().Name(paper);
    b.Text(x, y, w, 7, "Printer calibration sheet", 14, kpLeft, true);
    y += 9;
    b.Text(x, y, w, 5, "Print queue: " + (queue.empty() ? std::string("none") : queue), 9);
    y += 5;
    b.Text(x, y, w, 5, "Paper: " + name + ", " + Mm(m.Width) + " x " + Mm(m.Height) + " mm", 9);
    y += 5;
    b.Text(x, y, w, 5,
           "Calibration in force: " + (current.IsZero() ? std::string("none") : current.Describe()),
           9);
    y += 8;
    const char *steps[] = {
        "Measure where the centres of crosshairs A (top left) and B (bottom right) landed,",
        "in millimetres from the top-left corner of the sheet, and enter the four values",
        "in the printer calibration dialog of the designer, or run",
    };
    for (const char *s : steps) {
        b.Text(x, y, w, 5, s, 9);
        y += 4.5;
    }
    // With no queue, the command shows QUEUE as a placeholder and the queue line shows none.
    std::string q = queue.empty() ? std::string("QUEUE") : queue;
    b.Text(x, y + 1, w, 5, "pressel-cli calibrate " + q + " --measured XA,YA,XB,YB --paper " + name,
           9, kpLeft, true);
    y += 9;
    b.Text(x, y, w, 5,
           "The rulers count millimetres from the sheet's corner; the cross in the middle is at " +
               Mm(m.Centre.X) + ", " + Mm(m.Centre.Y) + ".",
           8);
    y += 4.5;
    b.Text(x, y, w, 5,
           "Continuous forms: print N forms, measure how far the last one drifted down (+) or up "
           "(-), divide by N: the feed correction (--feed MM, mm per page).",
           8);
}

} // namespace pressel
