/*
 * Builds a print form from a list. BuildForm checks the list and the engine, starts a new form,
 * reads the paper and orientation, measures a row height and hands these to a TLayout. TLayout's
 * Run adds pages until every row and every column is placed. Each page holds a run of rows for the
 * run of columns that fits its width. Rows that need more columns continue on further pages before
 * the next run of rows starts. Every generated text passes through RaiseCreateText, and Print and
 * Preview build the form before handing it to the engine.
 */
#include "kplistview/ListViewPrinter.h"

#include "base/Errors.h"
#include "kpclasses/KPEngine.h"
#include "kpclasses/KPForm.h"
#include "kpclasses/KPObject.h"
#include "kpclasses/Print.h"
#include "text/DateTimeFormat.h"
#include "text/LocaleSettings.h"

#include <algorithm>
#include <cstdlib>

namespace pressel {

namespace {

const char *const kUnsignedList = "Cannot print an unsigned list";
const char *const kUnsignedEngine = "Cannot print to an unsigned engine";
const char *const kPrinterInit = "Error initializing printer";

TColor Rgb(int r, int g, int b) {
    // Red goes in the low byte, then green, then blue.
    return static_cast<TColor>(r | (g << 8) | (b << 16));
}

// "Created " and the moment in the locale's long date and long time.
std::string CreatedText(const std::tm &t) {
    auto date = EncodeDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
    auto time = EncodeTime(t.tm_hour, t.tm_min, t.tm_sec, 0);
    // A date or time that the encoders reject counts as 0, so the text is still built.
    double d = date.value_or(0) + time.value_or(0);
    const TLocaleSettings &ls = TLocaleSettings::Current();
    return "Created " + FormatDateTime("dddd, mmmm d, yyyy", d, ls) + " " +
           FormatDateTime(ls.LongTimeFormat, d, ls);
}

// Lays out the pages of one list; the working state of one BuildForm.
class TLayout {
public:
    TLayout(TkpListViewPrinter &printer, const TListView &view, TKPEngine &engine,
            TkpPaperSize paper, TkpOrientation orientation,
            std::function<void(const TListItem *, const TListColumn *, TKPText &)> created)
        : p_(printer), view_(view), engine_(engine), paper_(paper), orientation_(orientation),
          created_(std::move(created)) {}

    // The outer loop takes one run of rows per turn, and the inner loop adds one page per run of
    // columns. With seven columns that split 4 and 3, the pages are "Page 1, Columns 1 - 4" and
    // "Page 1, Columns 5 - 7", then "Page 2, …". Every page of a run starts at the same y_ and
    // bottom limit, so each takes the same rows. Without rows or columns no page is added.
    void Run(int32_t rowHeight, const std::string &createdText) {
        r_ = rowHeight;
        created_text_ = createdText;
        const size_t items = view_.Items.size(), columns = view_.Columns.size();
        size_t firstItem = 0;
        int n = 1;
        while (firstItem < items && columns > 0) {
            size_t firstColumn = 0;
            size_t lastItem = firstItem;
            do {
                NewPage();
                size_t lastColumn = Header(firstColumn);
                // The header band is r_ + m high, and this extra space puts the first row below
                // it.
                y_ += r_ + 3 * p_.Margin;
                lastItem = Rows(firstItem, firstColumn, lastColumn);
                page_->SetPageName("Page " + std::to_string(n) + ", Columns " +
                                   std::to_string(firstColumn + 1) + " - " +
                                   std::to_string(lastColumn + 1));
                PageTexts();
                firstColumn = lastColumn + 1;
            } while (firstColumn < columns);
            ++n;
            firstItem = lastItem + 1;
        }
    }

private:
    void NewPage() {
        page_ = engine_.AddPage();
        page_->SetPaperSize(paper_);
        page_->SetOrientation(orientation_);
        // w_ and h_ are the right and bottom limits that x_ and y_ are compared against, all
        // counted from the page's top left.
        w_ = page_->Width() - 2 * p_.Horizontal;
        h_ = page_->Height() - 2 * p_.Vertical;
        x_ = p_.Horizontal;
        y_ = p_.Vertical;
    }

    TKPText *AddCell(int32_t left, int32_t top, int32_t width, const std::string &text,
                     TkpAlignment alignment) {
        TKPText *t = page_->AddText();
        t->SetText("");
        // Autosize is off, so the cell keeps the width and the row height given here.
        t->SetAutosize(false);
        t->SetLeft(left);
        t->SetWidth(width);
        t->SetTop(top);
        t->SetHeight(r_);
        t->SetText(text);
        t->SetAlignment(alignment);
        return t;
    }

    void AddLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        TKPLine *l = page_->AddLine();
        l->SetX1(x1);
        l->SetY1(y1);
        l->SetX2(x2);
        l->SetY2(y2);
    }

    // The width a column takes on a page: its own, or, for a column wider than a page on
    // its own, the page's width (its texts are cut at the cell's edge), so that every
    // column is printed and the layout always moves on.
    int32_t ColumnWidth(size_t i) const {
        int32_t w = std::max<int32_t>(view_.Columns[i].Width, 0);
        // Example: a page width of 800 with Horizontal 40 gives w_ 720, so a 1000-pixel column
        // shrinks to 680, which fits exactly from x_ = 40.
        return std::min(w, std::max<int32_t>(w_ - p_.Horizontal, 1));
    }

    // Header texts of the columns that fit from firstColumn on; the last column placed.
    size_t Header(size_t firstColumn) {
        const int32_t m = p_.Margin, x0 = p_.Horizontal;
        size_t last = firstColumn;
        for (size_t i = firstColumn; i < view_.Columns.size(); ++i) {
            int32_t w = ColumnWidth(i);
            // A page's first column is always placed, so each page takes at least one column.
            if (x_ + w > w_ && i > firstColumn)
                break;
            const TListColumn &c = view_.Columns[i];
            TKPText *t = AddCell(x_, y_ + m, w, c.Caption, c.Alignment);
            created_(nullptr, &c, *t);
            if (view_.GridLines)
                AddLine(x_ - m, y_ + r_ + m, x_ - m, h_);
            x_ += w + 2 * m;
            last = i;
        }
        if (view_.GridLines) {
            AddLine(x_ - m, y_ + r_ + m, x_ - m, h_);
            AddLine(x0 - m, h_, x_ - m, h_);
        }
        TKPFrame *band = page_->AddFrame();
        band->SetIndex(0); // painted first, under the texts
        band->SetBrushStyle(bsSolid);
        band->SetBrushColor(Rgb(204, 204, 204));
        band->SetLeft(x0 - m);
        band->SetWidth(x_ - m - band->Left());
        band->SetTop(y_);
        band->SetHeight(r_ + m);
        AddLine(x0 - m, y_ + r_ + m, x_ - m, y_ + r_ + m);
        return last;
    }

    // The rows that fit from firstItem on (at least one, so the layout always moves on);
    // the last item placed.
    size_t Rows(size_t firstItem, size_t firstColumn, size_t lastColumn) {
        const int32_t m = p_.Margin, x0 = p_.Horizontal;
        size_t last = firstItem;
        for (size_t k = firstItem; k < view_.Items.size(); ++k) {
            // The loop stops when the next row and its margin would pass the bottom limit, but
            // never before the page's first row.
            if (h_ < y_ + r_ + m && k > firstItem)
                break;
            const TListItem &item = view_.Items[k];
            x_ = x0;
            for (size_t i = firstColumn; i <= lastColumn; ++i) {
                // A row with fewer texts than columns leaves the rest of its cells empty.
                if (i > 0 && i - 1 >= item.SubItems.size())
                    break;
                const TListColumn &c = view_.Columns[i];
                int32_t w = ColumnWidth(i);
                TKPText *t =
                    AddCell(x_, y_, w, i == 0 ? item.Caption : item.SubItems[i - 1], c.Alignment);
                created_(&item, &c, *t);
                x_ += w + 2 * m;
            }
            if (view_.GridLines) {
                int32_t right = x0;
                for (size_t i = firstColumn; i <= lastColumn; ++i)
                    right += ColumnWidth(i) + 2 * m;
                // The underline spans every column of the page, each with its 2 * Margin, the same
                // width as the header.
                AddLine(x0 - m / 2 - 1, y_ + r_, right - m / 2 - 1, y_ + r_);
            }
            y_ += r_ + m;
            last = k;
        }
        return last;
    }

    // The bold title, the page name beside it, and the creation line under the table.
    void PageTexts() {
        const int32_t x0 = p_.Horizontal, y0 = p_.Vertical;
        TKPText *title = page_->AddText();
        title->SetText("");
        title->SetFontStyle(static_cast<TFontStyles>(1u << fsBold));
        title->SetLeft(x0);
        // The title and the page name sit just above the top margin; the date line sits Margin
        // below the bottom limit.
        title->SetTop(y0 - title->Height());
        title->SetText(p_.Title);
        created_(nullptr, nullptr, *title);
        // x_ is reused here as the title's right edge, where the page name starts.
        x_ = title->Left() + title->Width();

        TKPText *name = page_->AddText();
        name->SetText("");
        name->SetFontColor(Rgb(68, 68, 68));
        name->SetLeft(x_);
        name->SetTop(y0 - name->Height());
        name->SetText(" - " + page_->PageName());
        created_(nullptr, nullptr, *name);

        TKPText *date = page_->AddText();
        date->SetText("");
        date->SetFontColor(Rgb(192, 192, 192));
        date->SetLeft(x0);
        date->SetTop(h_ + p_.Margin);
        date->SetText(created_text_);
        created_(nullptr, nullptr, *date);
    }

    TkpListViewPrinter &p_;
    const TListView &view_;
    TKPEngine &engine_;
    TkpPaperSize paper_;
    TkpOrientation orientation_;
    std::function<void(const TListItem *, const TListColumn *, TKPText &)> created_;
    std::string created_text_;
    TKPPage *page_ = nullptr;
    int32_t w_ = 0, h_ = 0, r_ = 0, x_ = 0, y_ = 0;
};

} // namespace

TkpPaperSize ListPaperForCode(int32_t paperCode) {
    switch (paperCode) {
    case 5:
        return kpLegal;
    case 8:
        return kpA3;
    case 9:
        return kpA4;
    case 11:
        return kpA5;
    default:
        return kpLetter;
    }
}

void TkpListViewPrinter::CheckEngine() const {
    if (!Engine)
        throw EKPError(kUnsignedEngine);
}

void TkpListViewPrinter::ReadPrinter(TkpPaperSize &paper, TkpOrientation &orientation) const {
    TPrinterDeviceMode mode;
    // The backend is asked only when a setting is missing, and its answer fills only the missing
    // one. For example, PrinterPaper 9 with no orientation gives A4 and the device mode's
    // orientation.
    if (!PrinterPaper || !PrinterOrientation) {
        TPrinterBackend *backend = TPrinterBackend::Current();
        if (!backend || !backend->ReadDeviceMode(mode))
            throw EKorvanError(kPrinterInit);
    }
    paper = ListPaperForCode(PrinterPaper.value_or(mode.PaperSize));
    orientation = PrinterOrientation.value_or(mode.Orientation == DMORIENT_LANDSCAPE ? kpLandscape
                                                                                     : kpPortrait);
}

void TkpListViewPrinter::RaiseCreateText(const TListItem *item, const TListColumn *column,
                                         TKPText &text) {
    if (OnCreateText)
        OnCreateText(*this, item, column, text);
}

bool TkpListViewPrinter::BuildForm() {
    if (!View)
        throw EKPError(kUnsignedList);
    CheckEngine();
    TKPEngine &engine = *Engine;
    engine.NewForm();
    engine.Form()->SetFormName(Title);
    TkpPaperSize paper;
    TkpOrientation orientation;
    ReadPrinter(paper, orientation);

    // One change report for the whole layout, not one per generated object.
    engine.BeginUpdate();
    // This guard ends the update on every exit from here on, including an exception thrown by the
    // layout.
    struct TEndUpdate {
        TKPEngine &e;
        ~TEndUpdate() { e.EndUpdate(); }
    } endUpdate{engine};

    // The new form's first page gets the paper and orientation before the row height is measured
    // and is released afterwards; the layout adds every page of the list.
    TKPPage *first = engine.Pages(0);
    first->SetPaperSize(paper);
    first->SetOrientation(orientation);

    int32_t rowHeight = 0;
    if (TCanvas *c = engine.Form()->MeasureCanvas()) {
        c->Font = View->Font;
        rowHeight = c->TextHeight("Xy");
    } else {
        // Without a canvas to measure on: the font's own height.
        rowHeight = std::abs(View->Font.Height) * 5 / 4;
    }
    // Example without a canvas: a Font.Height of -12 gives 12 * 5 / 4 = 15, and adding Margin 4
    // makes rows 19 form pixels high. A zero height still gives 1 + Margin.
    rowHeight = std::max<int32_t>(rowHeight, 1) + Margin;
    first->Release();

    std::tm now{};
    // A set CreationTime fixes the "Created" line; otherwise the local time now is used.
    if (CreationTime) {
        now = *CreationTime;
    } else {
        std::time_t t = std::time(nullptr);
        localtime_r(&t, &now);
    }
    TLayout layout(*this, *View, engine, paper, orientation,
                   [this](const TListItem *item, const TListColumn *column, TKPText &text) {
                       RaiseCreateText(item, column, text);
                   });
    layout.Run(rowHeight, CreatedText(now));
    return true;
}

bool TkpListViewPrinter::Print() {
    CheckEngine();
    BuildForm();
    Engine->Print();
    return true;
}

bool TkpListViewPrinter::Preview() {
    CheckEngine();
    BuildForm();
    Engine->SetPreviewCaption(Title);
    // Only the page-tabs bit is cleared; the other preview options stay as they are.
    Engine->SetPreviewOptions(
        static_cast<TkpPreviewOptions>(Engine->PreviewOptions() & ~(1u << kpPageTabs)));
    Engine->Preview();
    return true;
}

void TkpListViewPrinter::PrintListView(const TListView &view, const std::string &title,
                                       bool preview) {
    // The engine and the printer live only for this call, so the printer's pointers never outlive
    // what they point to.
    TKPEngine engine;
    TkpListViewPrinter printer;
    printer.Engine = &engine;
    printer.View = &view;
    printer.Title = title;
    if (preview)
        printer.Preview();
    else
        printer.Print();
}

} // namespace pressel
