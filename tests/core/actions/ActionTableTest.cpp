/*
 * Tests ActionEnabled, which enables an action only when every flag in its needs is among the met
 * flags, and TActionTable. The table keeps its rows in the order they were added, finds a row by
 * name, lists names by whether their needs are met, and reports a repeated name.
 */
#include "actions/ActionTable.h"

#include <gtest/gtest.h>

using namespace pressel;

TEST(ActionEnabled, EveryNeedMustBeMet) {
    struct Case {
        TActionNeeds Needs, Met;
        bool Enabled;
    } cases[] = {
        {anNothing, anNothing, true},
        {anNothing, anPage | anIdle, true},
        {anPage, anNothing, false},
        {anPage, anPage, true},
        {anDesign | anUndelete, anDesign, false},
        {anDesign | anUndelete, anUndelete, false},
        {anDesign | anUndelete, anDesign | anUndelete | anSurfaceKeys, true},
        {anIdle, anRunning, false},
        {anRunning, anRunning | anLengthSplit, true},
        {anPageBefore, anPageAfter, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ActionEnabled(c.Needs, c.Met), c.Enabled) << c.Needs << " in " << c.Met;
}

TEST(ActionTable, RowsAreFoundByNameAndWalkedByState) {
    int runs = 0;
    TActionTable t;
    t.Add({.Name = "faSave", .Text = "保存", .Key = "Ctrl+S", .Needs = anPage, .Run = [&runs] {
               ++runs;
           }});
    t.Add({
        {.Name = "paStart", .Needs = anIdle, .Run = nullptr},
        {.Name = "paStop", .Needs = anRunning, .Run = nullptr},
        {.Name = "haAbout", .Run = nullptr},
    });
    ASSERT_EQ(t.Rows().size(), 4u);
    EXPECT_EQ(t.Rows()[1].Name, std::string_view("paStart")); // registration order
    const TActionRow *save = t.Find("faSave");
    ASSERT_NE(save, nullptr);
    save->Run();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(t.Find("faOpen"), nullptr);
    // Names come in the order the rows were added. haAbout has no needs, so it is enabled in every
    // state.
    EXPECT_EQ(t.Enabled(anIdle), (std::vector<std::string>{"paStart", "haAbout"}));
    // Passing false lists the rows whose needs are not met.
    EXPECT_EQ(t.Enabled(anIdle, false), (std::vector<std::string>{"faSave", "paStop"}));
    EXPECT_EQ(t.Enabled(anPage | anRunning),
              (std::vector<std::string>{"faSave", "paStop", "haAbout"}));
    // Add accepts a repeated name; DuplicateName is what reports it.
    EXPECT_EQ(t.DuplicateName(), "");
    t.Add({.Name = "paStop", .Run = nullptr});
    EXPECT_EQ(t.DuplicateName(), "paStop");
}
