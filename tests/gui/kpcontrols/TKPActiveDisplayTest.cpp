// The active display with real editors: clicks open them over the fields, typing and
// Tab/Enter/Escape move through the form and write the values back.
#include "kpcontrols/TKPActiveDisplay.h"
#include "common/ErrorReport.h"
#include "kpclasses/KPObject.h"
#include "kpedit/TKPCheckbox.h"
#include "kpedit/TKPCombobox.h"
#include "kpedit/TKPEdit.h"
#include "kpedit/TKPMemo.h"
#include "text/CodePage.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace pressel {

// Each test adds its fields to the engine's first page and only then calls Show, so the editors it
// checks open on an active window that already holds those fields.
class ActiveDisplayWidgetTest : public ::testing::Test {
protected:
    // The page is taken before any test adds fields. At this unscaled size the editors in the
    // tests come out at exactly their fields' page bounds.
    void SetUp() override {
        page = engine.Pages(0);
        display.SetFormEngine(&engine);
        display.resize(900, 1100);
    }
    void Show() {
        display.show();
        display.activateWindow();
        // A fatal assertion here returns only from Show, not from the calling test, so a window
        // that never becomes active fails the test but does not stop it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&display));
    }
    // Every field is made active with autosize off, so the width and height given here stay as
    // set. ClickField and the geometry checks rely on these bounds, and tabOrder alone decides
    // where Tab and Enter go.
    TKPField *Field(const char *name, int tabOrder, TkpFieldformat format, int left, int top,
                    int width = 120, int height = 24) {
        // The cast relies on AddObject returning an object of the class passed to it.
        auto *f = static_cast<TKPField *>(page->AddObject(TKPField::StaticClass()));
        f->SetFieldName(name);
        f->SetFormat(format);
        f->SetAutosize(false);
        f->SetLeft(left);
        f->SetTop(top);
        f->SetWidth(width);
        f->SetHeight(height);
        f->SetTabOrder(tabOrder);
        f->SetActive(true);
        return f;
    }
    // A press on the middle of the field on the display, well apart from the last one.
    void ClickField(TKPField *f) {
        // The middle of the field is taken in page units, scaled by the zoom and offset by the
        // page's place. For example, at 150 % a field at left 100 and width 120 is pressed at
        // r.Left + (100 + 60) * 1.5 = r.Left + 240.
        TRect r = display.PageRect();
        QPoint at(r.Left + int((f->Left() + f->Width() / 2) * display.ZoomFactor()),
                  r.Top + int((f->Top() + f->Height() / 2) * display.ZoomFactor()));
        QTest::mouseClick(&display, Qt::LeftButton, {}, at, 500);
    }
    // The engine is declared before the display, so the display, which holds a pointer to it, is
    // destroyed first.
    TKPEngine engine;
    TKPPage *page = nullptr;
    TKPActiveDisplay display;
};

// The fields are created out of tab order (Third before Second), so the visiting order checked
// below can only come from the tab orders.
TEST_F(ActiveDisplayWidgetTest, TypingAndTabAndEnterFillTheFieldsInTabOrder) {
    auto *first = Field("First", 0, kpText, 50, 50);
    auto *third = Field("Third", 2, kpInteger, 50, 150);
    auto *second = Field("Second", 1, kpText, 50, 100);
    auto *total = Field("Total", 3, kpInteger, 50, 200);
    // Total is inactive, so navigation skips it: Tab from Third (order 2) wraps to First rather
    // than going to Total (order 3).
    total->SetActive(false);
    total->SetExpression("<Third>+1");
    Show();
    // The spy starts after Show, so it counts only the editor opened by the click.
    QSignalSpy created(&display, &TKPActiveDisplay::createControl);
    ClickField(first);
    ASSERT_EQ(display.ActiveField(), first);
    TKPEdit *edit = display.FieldEdit();
    EXPECT_TRUE(edit->isVisible());
    EXPECT_TRUE(edit->hasFocus());
    // The editor sits exactly over the field, at its own 50, 50 and 120 x 24.
    EXPECT_EQ(edit->geometry(), QRect(50, 50, 120, 24));
    EXPECT_EQ(created.size(), 1);
    QTest::keyClicks(edit, "Ann");
    // Tab writes the typed text into the field before the next field is activated.
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_EQ(first->Data(), "Ann");
    EXPECT_EQ(display.ActiveField(), second);
    QTest::keyClicks(display.FieldEdit(), "Bo");
    QTest::keyClick(display.FieldEdit(), Qt::Key_Return);
    EXPECT_EQ(second->Data(), "Bo");
    EXPECT_EQ(display.ActiveField(), third);
    QTest::keyClicks(display.FieldEdit(), "41");
    QTest::keyClick(display.FieldEdit(), Qt::Key_Tab); // wraps to the first
    EXPECT_EQ(third->Data(), "41");
    // Total's expression adds one to Third: 41 + 1 = 42.
    EXPECT_EQ(total->Data(), "42"); // recomputed
    EXPECT_EQ(display.ActiveField(), first);
    // On re-entering First, its stored value is loaded back into the editor.
    EXPECT_EQ(display.FieldEdit()->text(), "Ann");
    QTest::keyClick(display.FieldEdit(), Qt::Key_Tab, Qt::ShiftModifier); // back
    EXPECT_EQ(display.ActiveField(), third);
    // End puts the cursor after the loaded 41, so the typed 0 is appended, giving 410 rather than
    // replacing the text.
    QTest::keyClick(display.FieldEdit(), Qt::Key_End);
    QTest::keyClicks(display.FieldEdit(), "0");
    QTest::keyClick(display.FieldEdit(), Qt::Key_Escape); // commits
    EXPECT_EQ(display.ActiveField(), nullptr);
    EXPECT_FALSE(edit->isVisible());
    EXPECT_EQ(third->Data(), "410");
    // Values written through the editors mark the display as edited.
    EXPECT_TRUE(display.Edited());
}

TEST_F(ActiveDisplayWidgetTest, CheckBoxesToggleOnClickAndSpace) {
    // The checkbox field is a 16 x 16 square.
    auto *box = Field("Box", 0, kpCheckbox, 100, 100, 16, 16);
    auto *next = Field("Next", 1, kpText, 100, 200);
    Show();
    // The click that activates the box also toggles it, from unchecked to checked.
    ClickField(box);
    EXPECT_TRUE(box->AsBoolean());
    TKPCheckbox *check = display.FieldCheckbox();
    ASSERT_TRUE(check->isVisible());
    EXPECT_EQ(check->width(), check->height());
    EXPECT_TRUE(check->Checked());
    QTest::keyClick(check, Qt::Key_Space);
    EXPECT_FALSE(box->AsBoolean()); // the field follows at once
    QTest::mouseClick(check, Qt::LeftButton);
    EXPECT_TRUE(box->AsBoolean());
    // Tab only moves on: the box keeps the value the click gave it.
    QTest::keyClick(check, Qt::Key_Tab);
    EXPECT_EQ(display.ActiveField(), next);
    EXPECT_TRUE(box->AsBoolean());
}

TEST_F(ActiveDisplayWidgetTest, ComboListsAreChosenFromTheirListOnly) {
    auto *combo = Field("Pick", 0, kpCombolist, 100, 100);
    // The list entries are separated by CR LF.
    combo->SetComboItems("red\r\ngreen\r\nblue");
    combo->SetData("green");
    Show();
    ClickField(combo);
    TKPCombobox *editor = display.FieldCombobox();
    ASSERT_TRUE(editor->isVisible());
    EXPECT_TRUE(editor->isReadOnly());
    QTest::keyClicks(editor, "xyz"); // cannot be typed into
    EXPECT_EQ(editor->text(), "green");
    QTest::keyClick(editor, Qt::Key_Down); // the entry equal to the text first
    EXPECT_EQ(editor->text(), "green");
    QTest::keyClick(editor, Qt::Key_Down);
    EXPECT_EQ(editor->text(), "blue");
    QTest::keyClick(editor, Qt::Key_Down); // the last stays last
    EXPECT_EQ(editor->text(), "blue");
    QTest::keyClick(editor, Qt::Key_Down, Qt::AltModifier); // opens the list
    ASSERT_TRUE(editor->DroppedDown());
    TKPListbox *list = editor->Listbox();
    EXPECT_TRUE(list->isVisible());
    // Row 2 is "blue", the entry matching the text when the list opens.
    EXPECT_EQ(list->currentRow(), 2);
    EXPECT_EQ(display.ActiveField(), combo); // the list took the focus: still editing
    QTest::keyClick(list, Qt::Key_Up);       // copied on release
    EXPECT_EQ(editor->text(), "green");
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_FALSE(editor->DroppedDown());
    QTest::keyClick(editor, Qt::Key_Tab); // the only field: the editor closes
    EXPECT_EQ(display.ActiveField(), nullptr);
    EXPECT_EQ(combo->Data(), "green");
}

// In a memo, Return inserts a line break and does not move on. Only Tab closes the memo.
TEST_F(ActiveDisplayWidgetTest, MemosTakeEnterAsALineBreakAndTabLeaves) {
    auto *memo = Field("Note", 0, kpMemo, 100, 100, 200, 80);
    Show();
    ClickField(memo);
    TKPMemo *editor = display.FieldMemo();
    ASSERT_TRUE(editor->isVisible());
    QTest::keyClicks(editor, "one");
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClicks(editor, "two");
    EXPECT_EQ(display.ActiveField(), memo);
    QTest::keyClick(editor, Qt::Key_Tab);
    EXPECT_EQ(display.ActiveField(), nullptr);
    // The memo's lines are stored joined by CR LF.
    EXPECT_EQ(memo->Data(), "one\r\ntwo");
    ClickField(memo);
    QTest::keyClick(display.FieldMemo(), Qt::Key_F9);
    EXPECT_EQ(display.FieldMemo()->Lines().size(), 3u); // the date and time came first
    EXPECT_EQ(display.FieldMemo()->Lines()[1], "one");
}

TEST_F(ActiveDisplayWidgetTest, ZoomingOrLeavingCommitsAndCloses) {
    auto *f = Field("F", 0, kpText, 100, 100);
    auto *percent = Field("P", 1, kpPercent, 100, 200);
    // 0.125 is held as a fraction. Typing 15 below is read as 15 % and stored as 0.15.
    percent->SetAsFloat(0.125);
    Show();
    ClickField(f);
    QTest::keyClicks(display.FieldEdit(), "zoomed");
    // Changing the scale while an editor is open commits its text and closes it.
    display.SetScale(150);
    EXPECT_EQ(display.ActiveField(), nullptr);
    EXPECT_EQ(f->Data(), "zoomed");
    ClickField(percent);
    ASSERT_EQ(display.ActiveField(), percent);
    // Every bound is scaled by 1.5: 100 to 150, 200 to 300, 120 to 180 and 24 to 36.
    EXPECT_EQ(display.FieldEdit()->geometry(), QRect(150, 300, 180, 36)); // at 150 %
    display.FieldEdit()->selectAll();
    QTest::keyClicks(display.FieldEdit(), "15");
    display.setFocus(); // leaving the editor commits
    display.FieldEdit()->clearFocus();
    // Processing the events delivers the focus change, which is what commits and closes the
    // editor.
    QApplication::processEvents();
    EXPECT_EQ(display.ActiveField(), nullptr);
    EXPECT_NEAR(double(percent->AsFloat()), 0.15, 1e-12);
}

TEST_F(ActiveDisplayWidgetTest, MaskedAndLimitedEdits) {
    auto *date = Field("When", 0, kpText, 100, 100);
    // The mask takes only digits in its slots, so the "a" in the typed text is dropped and 12, 05
    // and 2026 fill them. The stored value keeps the slashes.
    date->SetEditMask("99/99/9999;1;_");
    auto *shortText = Field("Code", 1, kpText, 100, 200);
    // The limit of 4 is counted in bytes of the system code page, not in characters.
    shortText->SetMaxlength(4);
    Show();
    ClickField(date);
    QTest::keyClick(display.FieldEdit(), Qt::Key_Home);
    QTest::keyClicks(display.FieldEdit(), "12a052026");
    QTest::keyClick(display.FieldEdit(), Qt::Key_Tab);
    EXPECT_EQ(date->Data(), "12/05/2026");
    for (QChar c : QString::fromUtf8("\xE4\xB8\xAD\xE6\x96\x87x")) { // 2 + 2 bytes, then no room
        // Key_unknown carrying the character as its text makes the editor receive it as typed text
        // with no key code.
        QTest::sendKeyEvent(QTest::Press, display.FieldEdit(), Qt::Key_unknown, QString(c), {});
        QTest::sendKeyEvent(QTest::Release, display.FieldEdit(), Qt::Key_unknown, QString(c), {});
    }
    QTest::keyClick(display.FieldEdit(), Qt::Key_Tab);
    // The expected value is the two characters converted to the system code page, the form in
    // which the field holds them.
    EXPECT_EQ(shortText->Data(), CodePage::System().FromUtf8("\xE4\xB8\xAD\xE6\x96\x87"));
}

} // namespace pressel
