// The designer window's commands on its design surface, driven by keys and actions.
#include "DesignerTestSupport.h"

#include "../common/ActionWalk.h"

#include "kpdesigner/DesignSurface.h"

#include <QAction>
#include <QScrollArea>
#include <QTest>

using namespace pressel;
using namespace pressel::test;

namespace {

// A window shown and active, with the form of path open.
std::unique_ptr<TfmKPDesigner> Open(std::unique_ptr<TfmKPDesigner> w, const QString &path) {
    // Shows the window and waits until it is active before opening the form, so that the key
    // clicks the tests send later reach its shortcuts. EXPECT is used instead of ASSERT because
    // gtest's ASSERT macros only work in functions returning void.
    w->show();
    EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
    w->OpenCommandLineFile(path);
    return w;
}

} // namespace

// Ctrl+A selects all three texts of the form and Delete removes them. Ctrl+Z brings them back
// once. The saved file is then reloaded to check that the three objects were written.
TEST_F(DesignerWindowTest, SelectAllDeleteUndeleteThroughKeys) {
    auto w = Open(MakeWindow(), MakeForm("three.kpt", 3));
    EXPECT_TRUE(w->Action("eaSelectAll")->isEnabled());
    QTest::keyClick(w.get(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(w->StatusText(2), "3 selected");
    QTest::keyClick(w.get(), Qt::Key_Delete);
    EXPECT_EQ(w->Engine()->Pages(0)->ObjectCount(), 0);
    EXPECT_EQ(w->StatusText(1), "0 objects");
    EXPECT_TRUE(w->Modified());
    EXPECT_TRUE(w->Action("eaUndelete")->isEnabled());
    // Ctrl+Z undoes the deletion as a step of the history: the three objects come back in one key
    // press.
    QTest::keyClick(w.get(), Qt::Key_Z, Qt::ControlModifier); // undoes the deletion
    EXPECT_EQ(w->Engine()->Pages(0)->ObjectCount(), 3);
    // Pressed again, nothing more comes back: the deletion came back once, and undelete
    // has nothing left either.
    QTest::keyClick(w.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w->Engine()->Pages(0)->ObjectCount(), 3);
    EXPECT_FALSE(w->Action("eaUndelete")->isEnabled());
    // Ctrl+S writes to three.kpt, the path the form was opened from. A fresh engine then loads
    // that file to prove the restored objects were saved, not only shown.
    QTest::keyClick(w.get(), Qt::Key_S, Qt::ControlModifier);
    TKPEngine saved;
    LoadFormFile(saved, Path("three.kpt").toStdString());
    EXPECT_EQ(saved.Pages(0)->ObjectCount(), 3);
    // One object deleted through the Edit menu comes back once through it.
    QTest::mouseClick(w->Design(), Qt::LeftButton, {},
                      QPoint(w->Design()->Designer().PageToScreenX(12),
                             w->Design()->Designer().PageToScreenY(2)));
    // Page point (12, 2) aims at the first text, which MakeForm placed at left 10. Exactly one
    // object must be selected before the menu deletes it, or the undelete below would bring back
    // more than one.
    ASSERT_EQ(w->Design()->Designer().SelectedObjectCount(), 1);
    // The menu texts are the visible titles, accelerator marks included. ClickMenuPath matches
    // them exactly.
    ClickMenuPath(w.get(), {"编辑(&E)", "删除"});
    ClickMenuPath(w.get(), {"编辑(&E)", "取消删除"});
    EXPECT_EQ(w->Engine()->Pages(0)->ObjectCount(), 3);
    EXPECT_FALSE(w->Action("eaUndelete")->isEnabled());
    // None of the steps above may show an error prompt.
    EXPECT_TRUE(prompts.Errors.empty());
}

// ExpectActionsFollow checks each action's enabled state against the listed state flags. Deleting
// adds anUndelete and anUndo to the set. Undoing then removes both and adds anRedo.
TEST_F(DesignerWindowTest, EveryActionFollowsTheWindowState) {
    auto w = Open(MakeWindow(), MakeForm("three.kpt", 3));
    ExpectActionsFollow(w->Actions(), w->ActionState(), anDesign | anPage | anSurfaceKeys);
    QTest::keyClick(w.get(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(w.get(), Qt::Key_Delete);
    ExpectActionsFollow(w->Actions(), w->ActionState(),
                        anDesign | anPage | anUndelete | anUndo | anSurfaceKeys);
    // Undoing the deletion brings the objects back once: nothing is left to undelete, and
    // the step can be done again.
    QTest::keyClick(w.get(), Qt::Key_Z, Qt::ControlModifier);
    ExpectActionsFollow(w->Actions(), w->ActionState(), anDesign | anPage | anRedo | anSurfaceKeys);
    EXPECT_TRUE(prompts.Errors.empty());
}

// Ctrl+Right moves the selection by 1 unit and Ctrl+Shift+Down by 8, as the expectations check. A
// plain Right selects the next object instead of moving. Each Escape lifts the selection one
// level: first to the page, then to the form.
TEST_F(DesignerWindowTest, MoveKeysAndEscape) {
    auto w = Open(MakeWindow(), MakeForm("two.kpt", 2));
    TKPObject *first = w->Engine()->Pages(0)->Objects(0);
    const int left = first->Left(), top = first->Top();
    w->Design()->Designer().AddToSelection(first);
    QTest::keyClick(w.get(), Qt::Key_Right, Qt::ControlModifier);
    QTest::keyClick(w.get(), Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(first->Left(), left + 1);
    EXPECT_EQ(first->Top(), top + 8);
    QTest::keyClick(w.get(), Qt::Key_Right); // the next object
    ASSERT_EQ(w->Design()->Designer().Selection().size(), 1u);
    // Objects(1) is the second text, at left 30, which follows the first one selected above.
    EXPECT_EQ(w->Design()->Designer().Selection()[0], w->Engine()->Pages(0)->Objects(1));
    QTest::keyClick(w.get(), Qt::Key_Escape);
    EXPECT_TRUE(w->Design()->Designer().PageSelected());
    QTest::keyClick(w.get(), Qt::Key_Escape);
    EXPECT_TRUE(w->Design()->Designer().FormSelected());
}

// The answer "AMOUNT" matches field Amount1 and the text "total amount" whatever their letter
// case. Date does not match. Amount2 is left out because it lies on page 1, not the current page.
TEST_F(DesignerWindowTest, FindSelectsFieldsAndTextsOfTheCurrentPage) {
    TKPEngine e;
    e.Pages(0)->AddField()->SetFieldName("Amount1");
    e.Pages(0)->AddField()->SetFieldName("Date");
    e.Pages(0)->AddText()->SetText("total amount");
    e.AddPage()->AddField()->SetFieldName("Amount2");
    SaveFormFile(e, Path("find.kpb").toStdString());
    auto w = Open(MakeWindow(), Path("find.kpb"));
    prompts.Inputs = {{true, "AMOUNT"}};
    QTest::keyClick(w.get(), Qt::Key_F, Qt::ControlModifier);
    const auto &sel = w->Design()->Designer().Selection();
    // The selection holds the matches in the page's object order: objects 0 and 2.
    ASSERT_EQ(sel.size(), 2u);
    EXPECT_EQ(sel[0], w->Engine()->Pages(0)->Objects(0));
    EXPECT_EQ(sel[1], w->Engine()->Pages(0)->Objects(2));
    EXPECT_EQ(w->StatusText(2), "2 selected");
}

// Text1 and Text3 are on page 0, Text2 on page 1 and a barcode named Code on page 1. The added
// text must get Text4, a name none of these already uses.
TEST_F(DesignerWindowTest, AddedTextIsNamedAndDuplicateNamesAreRenamed) {
    TKPEngine e;
    e.Pages(0)->AddText()->SetShowName("Text1");
    e.Pages(0)->AddText()->SetShowName("Text3");
    e.AddPage()->AddText()->SetShowName("Text2");
    e.Pages(1)->AddBarCode()->SetShowName("Code");
    SaveFormFile(e, Path("names.kpb").toStdString());
    auto w = Open(MakeWindow(), Path("names.kpb"));
    w->Action("adaAddText")->trigger();
    TDesignSurface *d = w->Design();
    // A point 300 pixels right of and below the page's top-left corner on the surface lies on the
    // page, so the click places the text there.
    const QPoint inside = QPoint(d->PageRect().Left + 300, d->PageRect().Top + 300);
    QTest::mouseClick(d, Qt::LeftButton, Qt::NoModifier, inside);
    ASSERT_EQ(w->Engine()->Pages(0)->ObjectCount(), 3)
        << (prompts.Errors.empty() ? "" : prompts.Errors[0].toStdString());
    auto *added = static_cast<TKPText *>(w->Engine()->Pages(0)->Objects(2));
    EXPECT_EQ(added->ShowName(), "Text4");
    // After one placement AddClass is cleared, so the next click selects instead of adding another
    // text.
    EXPECT_EQ(d->Designer().AddClass, nullptr);
    // The properties window's check: a name another object shows is refused.
    added->SetShowName("Code");
    w->CheckDuplicateName();
    ASSERT_EQ(prompts.Errors.size(), 1u);
    EXPECT_EQ(prompts.Errors[0], "对象名字重复(Code), 请重新命名!");
    EXPECT_EQ(added->ShowName(), "Text4");
}

// After Ctrl+A, aaLeftEdges gives objects 1 and 2 the left edge of object 0. The scripted answer
// "abc" to the scale question must give exactly one error that quotes the text.
TEST_F(DesignerWindowTest, AlignAndScaleCommands) {
    auto w = Open(MakeWindow(), MakeForm("align.kpt", 3));
    QTest::keyClick(w.get(), Qt::Key_A, Qt::ControlModifier);
    w->Action("aaLeftEdges")->trigger();
    TKPPage *p = w->Engine()->Pages(0);
    EXPECT_EQ(p->Objects(1)->Left(), p->Objects(0)->Left());
    EXPECT_EQ(p->Objects(2)->Left(), p->Objects(0)->Left());
    prompts.Inputs = {{true, "abc"}};
    w->Action("taScale")->trigger();
    ASSERT_EQ(prompts.Errors.size(), 1u);
    EXPECT_TRUE(prompts.Errors[0].contains("abc"));
}
