// The data entry grid: which objects it lists and in which order, writing the values back
// by name, and clearing.
#include "input/DataEntry.h"
#include "kpclasses/KPObject.h"
#include "text/CodePage.h"

#include <gtest/gtest.h>

using namespace pressel;

namespace {

class DataEntryTest : public ::testing::Test {
protected:
    void SetUp() override { CodePage::SetSystem("936"); }
    TKPText *Text(TKPPage *page, const std::string &name, const std::string &text) {
        TKPText *t = page->AddText();
        t->SetShowName(name);
        t->SetText(text);
        return t;
    }
    TKPEngine engine;
};

} // namespace

TEST_F(DataEntryTest, ListsTextAndBarcodeObjectsOfEveryPageInOrder) {
    TDataEntryGrid grid;
    grid.Load(*engine.Form());
    ASSERT_EQ(grid.RowCount(), 2); // an empty form: the header and one empty row
    EXPECT_EQ(grid.Rows[0].Name, CodePage::System().FromUtf8("所有待录入项目"));
    EXPECT_EQ(grid.Rows[0].Value, CodePage::System().FromUtf8("请录入"));
    EXPECT_EQ(grid.Rows[1], TDataEntryRow{});

    TKPPage *p1 = engine.Pages(0);
    Text(p1, "Text1", "Ann");
    p1->AddLine();
    TKPBarCode *bar = p1->AddBarCode();
    bar->SetShowName("BarCode1");
    bar->SetText("12345");
    p1->AddField()->SetData("ignored");
    Text(engine.AddPage(), "Text2", "\xD6\xD0\xCE\xC4"); // 中文
    grid.Load(*engine.Form());
    EXPECT_EQ(
        grid.Rows,
        (std::vector<TDataEntryRow>{
            grid.Rows[0], {"Text1", "Ann"}, {"BarCode1", "12345"}, {"Text2", "\xD6\xD0\xCE\xC4"}}));
    // Loading again starts afresh.
    engine.NewForm();
    Text(engine.Pages(0), "Only", "x");
    grid.Load(*engine.Form());
    EXPECT_EQ(grid.RowCount(), 2);
}

TEST_F(DataEntryTest, WritesValuesBackByNameIgnoringCase) {
    TKPPage *page = engine.Pages(0);
    TKPText *a = Text(page, "Text1", "a");
    TKPText *twin = Text(page, "Same", "b");
    TKPText *twin2 = Text(engine.AddPage(), "SAME", "c");
    TKPText *renamed = Text(page, "Renamed", "keep");
    TKPText *header = Text(page, CodePage::System().FromUtf8("所有待录入项目"), "head");
    TDataEntryGrid grid;
    grid.Load(*engine.Form());
    grid.Rows = {grid.Rows[0],       {"TEXT1", "one"},  {"same", "first"},
                 {"Same", "second"}, {"Other", "lost"}, {grid.Rows[0].Name, "never"}};
    int changes = 0;
    engine.OnChange = [&changes](TKPEngine *, TKorvanStream *, bool) { ++changes; };
    grid.WriteBack(engine);
    EXPECT_EQ(a->Text(), "one");
    EXPECT_EQ(twin->Text(), "first"); // both take the first row of their name
    EXPECT_EQ(twin2->Text(), "first");
    EXPECT_EQ(renamed->Text(), "keep"); // no row bears its name
    EXPECT_EQ(header->Text(), "head");  // the name matches the header row first
    EXPECT_EQ(changes, 2);              // BeginUpdate and EndUpdate report once each
}

TEST_F(DataEntryTest, ClearAllEmptiesTheValuesOnly) {
    Text(engine.Pages(0), "Text1", "a");
    Text(engine.Pages(0), "Text2", "b");
    TDataEntryGrid grid;
    grid.Load(*engine.Form());
    const TDataEntryRow header = grid.Rows[0];
    grid.ClearAll();
    EXPECT_EQ(grid.Rows, (std::vector<TDataEntryRow>{header, {"Text1", ""}, {"Text2", ""}}));
    grid.WriteBack(engine);
    EXPECT_EQ(static_cast<TKPText *>(engine.Pages(0)->Objects(0))->Text(), "");
}
