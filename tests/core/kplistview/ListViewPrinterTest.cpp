#include "kplistview/ListViewPrinter.h"

#include "../paint/FakeCanvas.h"
#include "base/Errors.h"
#include "kpclasses/KPEngine.h"
#include "kpclasses/KPForm.h"
#include "kpclasses/KPObject.h"
#include "kpclasses/Print.h"

#include <gtest/gtest.h>

using namespace pressel;
using namespace pressel::test;

namespace {

using Lines = std::vector<std::string>;

// A list of n rows under columns of the given widths; row k reads "rK.C" in column C.
TListView MakeList(size_t rows, const std::vector<int32_t> &widths, bool grid = false) {
    TListView v;
    v.GridLines = grid;
    v.Font.Height = -16;
    for (size_t c = 0; c < widths.size(); ++c)
        v.Columns.push_back({"Col" + std::to_string(c + 1), widths[c], kpLeft});
    for (size_t k = 0; k < rows; ++k) {
        TListItem item{"r" + std::to_string(k) + ".0", {}};
        for (size_t c = 1; c < widths.size(); ++c)
            item.SubItems.push_back("r" + std::to_string(k) + "." + std::to_string(c));
        v.Items.push_back(item);
    }
    return v;
}

template <class T> std::vector<T *> ObjectsOf(TKPPage *page) {
    std::vector<T *> r;
    for (int i = 0; i < page->ChildCount(); ++i)
        if (auto *o = dynamic_cast<T *>(page->Child(i)))
            r.push_back(o);
    return r;
}

Lines TextsOf(TKPPage *page) {
    Lines r;
    for (TKPText *t : ObjectsOf<TKPText>(page))
        r.push_back(t->Text());
    return r;
}

bool Has(const Lines &l, const std::string &s) {
    return std::find(l.begin(), l.end(), s) != l.end();
}

class ListViewPrinter : public ::testing::Test {
protected:
    ListViewPrinter() {
        printer.Engine = &engine;
        printer.Title = "Form Reporter";
        printer.PrinterPaper = 1; // Letter
        printer.PrinterOrientation = kpPortrait;
    }
    Lines PageNames() {
        Lines r;
        for (int i = 0; i < engine.PageCount(); ++i)
            r.push_back(engine.Pages(i)->PageName());
        return r;
    }

    ScopedFakeCanvasFactory canvases;
    TKPEngine engine;
    TkpListViewPrinter printer;
};

} // namespace

TEST_F(ListViewPrinter, CutsTheTableIntoRowBlocksAndColumnBlocksThatFitThePage) {
    // Letter at 96 pixels per inch: W = 816 - 80 = 736, H = 1056 - 80 = 976; rows 16 + 4
    // pixels high, 37 to a page. Columns 1-3 fit across (40, 248, 456; 664 + 200 > 736).
    TListView view = MakeList(80, {200, 200, 200, 200, 200});
    printer.View = &view;
    ASSERT_TRUE(printer.BuildForm());
    EXPECT_EQ(engine.Form()->FormName(), "Form Reporter");
    EXPECT_EQ(PageNames(),
              (Lines{"Page 1, Columns 1 - 3", "Page 1, Columns 4 - 5", "Page 2, Columns 1 - 3",
                     "Page 2, Columns 4 - 5", "Page 3, Columns 1 - 3", "Page 3, Columns 4 - 5"}));

    Lines first = TextsOf(engine.Pages(0)), second = TextsOf(engine.Pages(1));
    EXPECT_TRUE(Has(first, "Col3") && !Has(first, "Col4"));
    EXPECT_TRUE(Has(first, "r36.2") && !Has(first, "r37.0") && !Has(first, "r0.3"));
    EXPECT_TRUE(Has(second, "Col4") && Has(second, "r36.4") && !Has(second, "r0.0"));
    EXPECT_TRUE(Has(TextsOf(engine.Pages(2)), "r37.0"));
    EXPECT_TRUE(Has(TextsOf(engine.Pages(5)), "r79.4"));
    // Title, page name and creation line on every page.
    EXPECT_TRUE(Has(first, "Form Reporter"));
    EXPECT_TRUE(Has(second, " - Page 1, Columns 4 - 5"));

    // Cells sit where the layout puts them: the first row under the header band.
    TKPPage *page = engine.Pages(0);
    for (TKPText *t : ObjectsOf<TKPText>(page)) {
        if (t->Text() == "r0.1") {
            EXPECT_EQ(t->Left(), 248);
            EXPECT_EQ(t->Top(), 40 + 20 + 12);
            EXPECT_EQ(t->Width(), 200);
            EXPECT_EQ(t->Height(), 20);
            EXPECT_FALSE(t->Autosize());
        }
        if (t->Text().rfind("Created ", 0) == 0)
            EXPECT_EQ(t->Top(), 976 + 4);
    }
    // The shaded header band is painted first, under the texts.
    auto *band = dynamic_cast<TKPFrame *>(page->Child(0));
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->BrushColor(), TColor(0xCCCCCC));
    EXPECT_EQ(band->BrushStyle(), bsSolid);
    EXPECT_EQ(band->BoundsRect(), (TRect{36, 40, 664 - 4, 40 + 24}));
}

TEST_F(ListViewPrinter, RowsWithFewerOrMoreTextsThanColumnsAndGridLines) {
    TListView view = MakeList(0, {100, 100, 100}, true);
    view.Items = {
        {"short", {"only one"}}, {"long", {"a", "b", "extra", "more"}}, {"caption only", {}}};
    printer.View = &view;
    printer.BuildForm();
    ASSERT_EQ(engine.PageCount(), 1);
    Lines texts = TextsOf(engine.Pages(0));
    // Cells past a row's last text stay empty; texts past the last column are not printed.
    EXPECT_EQ(
        Lines(texts.begin(), texts.begin() + 9),
        (Lines{"Col1", "Col2", "Col3", "short", "only one", "long", "a", "b", "caption only"}));
    EXPECT_FALSE(Has(texts, "extra"));
    // Grid: a vertical line per column and one after the last, the bottom line, the line
    // under the header and one under each row.
    EXPECT_EQ(ObjectsOf<TKPLine>(engine.Pages(0)).size(), 4u + 1 + 1 + 3);

    view.GridLines = false;
    printer.BuildForm();
    EXPECT_EQ(ObjectsOf<TKPLine>(engine.Pages(0)).size(), 1u); // under the header only
}

TEST_F(ListViewPrinter, EdgeCasesNeverHang) {
    // An empty list gives a form without pages, which the pipeline refuses to print.
    TListView empty = MakeList(0, {100});
    printer.View = &empty;
    printer.BuildForm();
    EXPECT_EQ(engine.PageCount(), 0);

    // A column wider than the page on its own is printed cut to the page's width.
    TListView wide = MakeList(3, {100, 5000, 100});
    printer.View = &wide;
    printer.BuildForm();
    EXPECT_EQ(PageNames(),
              (Lines{"Page 1, Columns 1 - 1", "Page 1, Columns 2 - 2", "Page 1, Columns 3 - 3"}));
    for (TKPText *t : ObjectsOf<TKPText>(engine.Pages(1)))
        if (t->Text() == "r0.1")
            EXPECT_EQ(t->Width(), 736 - 40);

    // Rows higher than the page: one row a page.
    TListView tall = MakeList(3, {100});
    tall.Font.Height = -2000;
    printer.View = &tall;
    printer.BuildForm();
    EXPECT_EQ(engine.PageCount(), 3);

    // No columns: nothing to lay out.
    TListView none;
    none.Items.resize(5);
    printer.View = &none;
    printer.BuildForm();
    EXPECT_EQ(engine.PageCount(), 0);
}

TEST_F(ListViewPrinter, RefusesWithoutListEngineOrPrinterSettings) {
    auto messageOf = [](auto f) {
        try {
            f();
        } catch (const std::exception &e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    TListView view = MakeList(2, {100});
    EXPECT_EQ(messageOf([&] { printer.BuildForm(); }), "Cannot print an unsigned list");
    printer.View = &view;
    printer.Engine = nullptr;
    EXPECT_EQ(messageOf([&] { printer.BuildForm(); }), "Cannot print to an unsigned engine");
    EXPECT_EQ(messageOf([&] { printer.Print(); }), "Cannot print to an unsigned engine");
    EXPECT_EQ(messageOf([&] { printer.Preview(); }), "Cannot print to an unsigned engine");
    printer.Engine = &engine;
    printer.PrinterPaper.reset();
    EXPECT_EQ(messageOf([&] { printer.BuildForm(); }), "Error initializing printer");

    // An empty list builds, but printing it is out of range.
    TListView empty = MakeList(0, {100});
    printer.View = &empty;
    printer.PrinterPaper = 9;
    EXPECT_EQ(messageOf([&] { printer.Print(); }), "Printing page range out of bounds");
}

TEST_F(ListViewPrinter, PaperAndOrientationComeFromThePrinter) {
    struct Case {
        int32_t code;
        TkpPaperSize paper;
    } cases[] = {{5, kpLegal}, {8, kpA3}, {9, kpA4}, {11, kpA5}, {1, kpLetter}, {256, kpLetter}};
    for (const Case &c : cases)
        EXPECT_EQ(ListPaperForCode(c.code), c.paper) << c.code;

    TListView view = MakeList(1, {100});
    printer.View = &view;
    printer.PrinterPaper = 9;
    printer.PrinterOrientation = kpLandscape;
    printer.BuildForm();
    EXPECT_EQ(engine.Pages(0)->PaperSize(), kpA4);
    EXPECT_EQ(engine.Pages(0)->Orientation(), kpLandscape);
    EXPECT_GT(engine.Pages(0)->Width(), engine.Pages(0)->Height());
}

TEST_F(ListViewPrinter, EveryGeneratedTextCanBeRestyled) {
    TListView view = MakeList(2, {100, 100});
    printer.View = &view;
    int cells = 0, headers = 0, others = 0;
    printer.OnCreateText = [&](TkpListViewPrinter &sender, const TListItem *item,
                               const TListColumn *column, TKPText &text) {
        EXPECT_EQ(&sender, &printer);
        if (item && column) {
            ++cells;
            EXPECT_EQ(text.Text().substr(0, 2), item->Caption.substr(0, 2));
        } else if (column) {
            ++headers;
            EXPECT_EQ(text.Text(), column->Caption);
        } else {
            ++others;
        }
        text.SetFontColor(0x0000FF);
    };
    printer.BuildForm();
    EXPECT_EQ(cells, 4);
    EXPECT_EQ(headers, 2);
    EXPECT_EQ(others, 3); // title, page name, creation line
    for (TKPText *t : ObjectsOf<TKPText>(engine.Pages(0)))
        EXPECT_EQ(t->FontColor(), TColor(0x0000FF));
}
