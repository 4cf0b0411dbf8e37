// The one action builder and enabling pass on a real window, driven by its keys and menu.
#include "common/ActionSet.h"

#include <QAction>
#include <QActionGroup>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace pressel;

namespace {

// Each row's Run pushes its own label into `ran`, and the wrapper given to Build pushes "[" before
// and "]" after it. A run that reaches a row through the wrapper therefore leaves three entries,
// and a run that never starts leaves none.
struct ActionSetTest : ::testing::Test {
    void SetUp() override {
        TActionTable t;
        t.Add({
            {.Name = "faSave",
             .Text = "保存",
             .Key = "Ctrl+S",
             .Icon = "save",
             .Needs = anPage,
             .Run = [this] { ran.push_back("save"); }},
            {.Name = "vaRulers",
             .Text = "尺子",
             .Checkable = true,
             .Checked = true,
             .Run = [this] { ran.push_back("rulers"); }},
            {.Name = "zaPW",
             .Text = "适应宽度",
             .Key = "F7",
             .Checkable = true,
             .Group = "zoom",
             .Run = [this] { ran.push_back("PW"); }},
            {.Name = "za100",
             .Text = "100%",
             .Key = "F6",
             .Checkable = true,
             .Checked = true,
             .Group = "zoom",
             .Run = [this] { ran.push_back("100"); }},
            {.Name = "fmaExit", .Text = "退出", .Run = nullptr}, // the window wires it
        });
        // Build takes the table by move, so `t` is not used after this. The wrapper is called with
        // the row. The exit row's trigger at the end leaves `ran` empty, so the wrapper is not
        // reached for a row whose Run is null.
        set.Build(&window, std::move(t), [this](const TActionRow &row) {
            ran.push_back("[");
            row.Run();
            ran.push_back("]");
        });
        // Only vaRulers gets a menu entry. The other rows are reached by their keys alone, and the
        // menu test below finds this menu again as the menu bar's first QMenu.
        QMenu *view = window.menuBar()->addMenu(QStringLiteral("查看"));
        view->addAction(set.Action("vaRulers"));
        window.show();
        // The key clicks need the window active, so no test starts before the window manager has
        // activated it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    QMainWindow window;
    TActionSet set;
    // Labels in the order the rows and the wrapper pushed them. Tests clear it between steps.
    std::vector<std::string> ran;
};

TEST_F(ActionSetTest, RowsBecomeActionsWithTheirFields) {
    QAction *save = set.Action("faSave");
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->text(), QStringLiteral("保存"));
    EXPECT_EQ(save->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
    EXPECT_FALSE(save->icon().isNull());
    EXPECT_FALSE(save->isCheckable());
    // The Checked field carries over: vaRulers and za100 start checked, and zaPW, which sets no
    // Checked, starts unchecked.
    EXPECT_TRUE(set.Action("vaRulers")->isChecked());
    EXPECT_TRUE(set.Action("za100")->isChecked());
    EXPECT_FALSE(set.Action("zaPW")->isChecked());
    ASSERT_NE(set.Group("zoom"), nullptr);
    // Both zoom rows name the group "zoom", so it holds two actions. No row names "units", so that
    // lookup gives null, just as the unknown name faOpen does.
    EXPECT_EQ(set.Group("zoom")->actions().size(), 2);
    EXPECT_EQ(set.Group("units"), nullptr);
    EXPECT_EQ(set.Action("faOpen"), nullptr);
    // The five are one action per row, including fmaExit with its null Run.
    EXPECT_EQ(window.actions().size(), 5); // every key works without a menu entry
}

TEST_F(ActionSetTest, KeysAndMenuRunTheRowsThatTheStateEnables) {
    // faSave needs anPage, which anNothing lacks. za100 sets no Needs, so it is enabled in any
    // state.
    set.Update(anNothing);
    EXPECT_FALSE(set.Action("faSave")->isEnabled());
    EXPECT_TRUE(set.Action("za100")->isEnabled());
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier); // disabled: nothing runs
    EXPECT_TRUE(ran.empty());
    set.Update(anPage);
    // Met gives back the state last passed to Update.
    EXPECT_EQ(set.Met(), TActionNeeds(anPage));
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(ran, (std::vector<std::string>{"[", "save", "]"}));

    // One choice of a group at a time.
    ran.clear();
    // F7 is zaPW's key. Because the zoom group lets one member be checked at a time, za100 loses
    // its check.
    QTest::keyClick(&window, Qt::Key_F7);
    EXPECT_TRUE(set.Action("zaPW")->isChecked());
    EXPECT_FALSE(set.Action("za100")->isChecked());
    EXPECT_EQ(ran, (std::vector<std::string>{"[", "PW", "]"}));

    // A toggle from its menu entry.
    ran.clear();
    QMenu *view = window.menuBar()->findChildren<QMenu *>().front();
    // The menu is popped up at the window's top left and waited for until exposed, so
    // actionGeometry gives the entry's real place before the click.
    view->popup(window.mapToGlobal(QPoint(0, 0)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    QTest::mouseClick(view, Qt::LeftButton, {},
                      view->actionGeometry(set.Action("vaRulers")).center());
    // vaRulers started checked, so one click from the menu unchecks it, and its Run still goes
    // through the wrapper.
    EXPECT_FALSE(set.Action("vaRulers")->isChecked());
    EXPECT_EQ(ran, (std::vector<std::string>{"[", "rulers", "]"}));

    // A row without a command leaves the action to the window.
    ran.clear();
    // A direct trigger, with no key or menu, shows that nothing in the set runs for this row.
    set.Action("fmaExit")->trigger();
    EXPECT_TRUE(ran.empty());
}

} // namespace
