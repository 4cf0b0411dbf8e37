/*
 * Exercises the tab order list and the field link mappings against an engine built in memory.
 * TTabOrderList is filled with one page's fields as entry names. It is reordered by tab order,
 * position, selection or single moves, and then written back with Apply, which looks each name up
 * across the engine. TLinkMappings builds one row per field of every page from the engine and a
 * list of link lines. Hook, Delete and ClearAll change the fields' links through those rows.
 */
#include "kpclasses/KPEngine.h"
#include "kpclasses/KPObject.h"
#include "kpeditors/LinkMappings.h"
#include "kpeditors/TabOrderList.h"

#include <gtest/gtest.h>

using namespace pressel;

namespace {

// Adds a field to p with the given name, position, tab order and active flag.
TKPField *AddField(TKPPage *p, const char *name, int top, int left, int tab, bool active = true) {
    TKPField *f = p->AddField();
    f->SetFieldName(name);
    f->SetTop(top);
    f->SetLeft(left);
    f->SetTabOrder(tab);
    f->SetActive(active);
    return f;
}

} // namespace

TEST(TabOrder, FillSortsByTabOrderAndMarksInactive) {
    TKPEngine e;
    TKPPage *p = e.Pages(0);
    AddField(p, "A", 0, 0, 2);
    AddField(p, "B", 0, 0, 1, false);
    AddField(p, "C", 0, 0, 1);
    p->AddText(); // not a field
    e.AddPage()->AddField()->SetFieldName("Other");
    TTabOrderList list;
    list.Fill(p);
    // B and C share tab order 1 and keep the order they were added in; the text and the field on
    // the second page are left out.
    EXPECT_EQ(list.Entries, (std::vector<std::string>{"B (inactive)", "C", "A"}));
    // Inactive entries move to the end, and the others keep their order.
    list.ActiveFirst();
    EXPECT_EQ(list.Entries, (std::vector<std::string>{"C", "A", "B (inactive)"}));
    // Apply numbers the listed fields from 0 in list order.
    list.Apply(e);
    EXPECT_EQ(e.FieldByName("C")->TabOrder(), 0);
    EXPECT_EQ(e.FieldByName("A")->TabOrder(), 1);
    EXPECT_EQ(e.FieldByName("B")->TabOrder(), 2);
}

TEST(TabOrder, SortsAndMoves) {
    TKPEngine e;
    TKPPage *p = e.Pages(0);
    TKPField *a = AddField(p, "A", 11, 5, 0);
    TKPField *b = AddField(p, "B", 10, 300, 1);
    TKPField *c = AddField(p, "C", 50, 0, 2, false);
    TTabOrderList list;
    list.Fill(p);
    list.SortByPosition(e);
    // B comes first because its top of 10 is above A's 11, even though A is further left.
    EXPECT_EQ(list.Entries, (std::vector<std::string>{"B", "A", "C (inactive)"}));
    // Selected in the order C, A: they come first in that order, B keeps its place after.
    list.SortBySelection({c, p->AddText(), a});
    EXPECT_EQ(list.Entries, (std::vector<std::string>{"C (inactive)", "A", "B"}));
    EXPECT_TRUE(list.MoveDown(0));
    EXPECT_EQ(list.Entries, (std::vector<std::string>{"A", "C (inactive)", "B"}));
    // Moves past either end fail and leave the list as it was.
    EXPECT_FALSE(list.MoveDown(2));
    EXPECT_FALSE(list.MoveDown(-1));
    EXPECT_FALSE(list.MoveUp(0));
    EXPECT_TRUE(list.MoveUp(2));
    EXPECT_EQ(list.Entries, (std::vector<std::string>{"A", "B", "C (inactive)"}));
    (void)b;
}

TEST(TabOrder, UnknownEntryRaisesNotFound) {
    TKPEngine e;
    AddField(e.Pages(0), "A", 0, 0, 5);
    TTabOrderList list;
    list.Entries = {"A", "Gone"};
    try {
        list.Apply(e);
        FAIL() << "no error";
    } catch (const std::exception &x) {
        EXPECT_STREQ(x.what(), "Field \"Gone\" was not found");
    }
    // Apply stops at the first unknown name, and the entries renumbered before it keep their new
    // order.
    EXPECT_EQ(e.FieldByName("A")->TabOrder(), 0); // what was applied before stays
    EXPECT_THROW(list.SortByPosition(e), std::exception);
}

TEST(LinkMappings, StatesHookDeleteClear) {
    TKPEngine e;
    TKPPage *p = e.Pages(0);
    TKPField *plain = AddField(p, "Plain", 0, 0, 0, false);
    TKPField *active = AddField(p, "Active", 0, 0, 1, true);
    TKPField *computed = AddField(p, "Sum", 0, 0, 2, false);
    computed->SetExpression("1+1");
    TKPField *known = AddField(e.AddPage(), "Known", 0, 0, 0, false);
    known->SetFieldLink("customer/CITY");
    known->SetFieldParams("p=1");
    TKPField *unknown = AddField(e.Pages(1), "Unknown", 0, 0, 1, true);
    unknown->SetFieldLink("nowhere");
    TStringList lines;
    lines.SetText("name\nCustomer\nCustomer/City\n");

    TLinkMappings m;
    m.Build(e, lines);
    // One row per field, including the two on the second page.
    ASSERT_EQ(m.Count(), 5);
    std::vector<TLinkState> states;
    for (const TLinkMapping &r : m.Rows())
        states.push_back(r.State);
    // Only Plain and Unknown are missing. The active field, the computed one, and Known, whose
    // link matches "Customer/City" in another case, all count as linked.
    EXPECT_EQ(states,
              (std::vector<TLinkState>{lsMissing, lsLinked, lsLinked, lsLinked, lsMissing}));
    EXPECT_EQ(m.Rows()[3].FieldName, "Known");
    EXPECT_EQ(m.Rows()[3].FieldParams, "p=1");

    m.Hook(0, "Customer");
    EXPECT_EQ(plain->FieldLink(), "Customer");
    EXPECT_EQ(m.Rows()[0].State, lsLinked);
    // Deleting a row clears that field's link and turns the row missing.
    m.Delete(3);
    EXPECT_EQ(known->FieldLink(), "");
    EXPECT_EQ(m.Rows()[3].State, lsMissing);
    m.ClearAll();
    for (TKPField *f : e.AllFields())
        EXPECT_EQ(f->FieldLink(), "");
    (void)active;
}
