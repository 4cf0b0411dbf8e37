// The active display's rules: which editor a field gets and how it is laid out, writing
// values back, tab order navigation, and the edit mask translation.
#include "../paint/PaintFixture.h"
#include "kpcontrols/EditMask.h"
#include "kpcontrols/KPActiveDisplayLogic.h"

namespace pressel::test {

namespace {

// Logs each prepare, show and hide call as the verb followed by the numeric editor kind. It also
// holds the editor's text, memo lines, check state and list state, which the tests set directly to
// simulate what a user typed.
struct FakeEditors : IFieldEditorHost {
    TFieldEditorSetup setup;
    std::vector<std::string> log;
    std::string text;
    std::vector<std::string> lines;
    bool checked = false, dropped = false;
    // Copies the field's text and check state into the editor, so after an activation the field's
    // value reads back as editor text until a test overwrites it.
    void PrepareEditor(const TFieldEditorSetup &s) override {
        setup = s;
        text = s.Text;
        checked = s.Checked;
        log.push_back("prepare " + std::to_string(s.Kind));
    }
    void ShowEditor(TKPEditorKind k) override { log.push_back("show " + std::to_string(k)); }
    void HideEditor(TKPEditorKind k) override { log.push_back("hide " + std::to_string(k)); }
    std::string EditorText(TKPEditorKind) override { return text; }
    std::vector<std::string> MemoLines() override { return lines; }
    bool EditorChecked() override { return checked; }
    void SetEditorChecked(bool c) override { checked = c; }
    // Empties text, lines and check state together; the test checks this after a field is closed.
    void ClearEditor(TKPEditorKind) override {
        text.clear();
        lines.clear();
        checked = false;
    }
    bool ComboDroppedDown() override { return dropped; }
};

struct NullHost : IDisplayHost {
    void Invalidate() override {}
    void ApplySize(int32_t, int32_t) override {}
    // Each call returns a time 1000 later than the previous one.
    uint32_t TickCount() override { return tick += 1000; }
    uint32_t tick = 0;
};

} // namespace

// SetUp attaches the engine that PaintTest provides before any test activates a field.
class ActiveLogicTest : public PaintTest {
protected:
    void SetUp() override {
        PaintTest::SetUp();
        display.SetFormEngine(&engine);
    }
    // Makes an active field of fixed size 80 by 20; autosize is turned off so that the width and
    // height set here stay.
    TKPField *Field(const std::string &name, int tabOrder, TkpFieldformat format = kpText,
                    int left = 0, int top = 0) {
        auto *f = Add<TKPField>(left, top, 80, 20);
        f->SetFieldName(name);
        f->SetFormat(format);
        f->SetAutosize(false);
        f->SetWidth(80);
        f->SetHeight(20);
        f->SetTabOrder(tabOrder);
        f->SetActive(true);
        return f;
    }
    NullHost host;
    FakeEditors editors;
    // host and editors are declared before display, so they are already constructed when their
    // addresses are passed in.
    TKPActiveDisplayLogic display{&host, &editors};
};

TEST(ActiveDisplay, EachFormatHasItsEditor) {
    const TKPEditorKind expected[] = {ekEdit,     ekEdit,     ekEdit,     ekEdit, ekEdit,
                                      ekCheckbox, ekCombobox, ekCombobox, ekMemo};
    for (int f = kpText; f <= kpMemo; ++f)
        EXPECT_EQ(EditorKindFor(TkpFieldformat(f)), expected[f]) << f;
}

// At scale 150 the bounds come from the field's box: 101 times 1.5 is 151.5 and gives 151, 51
// times 1.5 is 76.5 and gives 76, and the 80 by 20 size becomes 120 by 30.
TEST_F(ActiveLogicTest, EditorsLieOverTheFieldAtTheZoomInItsFont) {
    auto *f = Field("Name", 0, kpText, 101, 51);
    f->SetFontHeight(-13);
    f->SetMaxlength(12);
    f->SetHint("your name");
    f->SetData("Li");
    display.SetScale(150);
    display.SetCenter(false);
    display.ActivateField(f);
    const TFieldEditorSetup &s = editors.setup;
    EXPECT_EQ(s.Bounds, (TRect{151, 76, 151 + 120, 76 + 30}));
    EXPECT_EQ(s.FontHeight, -19); // trunc(1.5 * -13)
    EXPECT_EQ(s.Color, engine.Form()->ActiveColor());
    EXPECT_EQ(s.MaxLength, 12);
    EXPECT_EQ(s.Hint, "your name");
    EXPECT_EQ(s.Text, "Li");
    EXPECT_FALSE(s.Border);
    EXPECT_TRUE(display.Edited());
    EXPECT_EQ(editors.log, (std::vector<std::string>{"prepare 1", "show 1"}));

    auto *combo = Field("Pick", 1, kpCombolist);
    combo->SetComboItems("one\r\ntwo\r\nthree");
    // Setting the kpShowActiveBorder bit in the paint options is what turns Border on for the next
    // editor.
    engine.SetPaintOptions(engine.PaintOptions() | (1 << kpShowActiveBorder));
    display.ActivateField(combo);
    EXPECT_EQ(editors.setup.Items, (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_TRUE(editors.setup.ReadOnly);
    EXPECT_TRUE(editors.setup.Border);
    auto *box = Field("Tick", 2, kpCheckbox);
    box->SetAutosize(false);
    box->SetWidth(40);
    box->SetHeight(16);
    display.ActivateField(box);
    // The checkbox editor is square even though the field is 40 by 16.
    EXPECT_EQ(editors.setup.Bounds.Width(), editors.setup.Bounds.Height()); // square
}

TEST_F(ActiveLogicTest, ClosingWritesTheValueBackByFormatAndComputes) {
    auto *text = Field("T", 0);
    auto *percent = Field("P", 1, kpPercent);
    percent->SetAsFloat(0.125);
    ASSERT_EQ(percent->Data(), "12.50");
    auto *memo = Field("M", 2, kpMemo);
    auto *sum = Field("S", 3, kpFloat);
    sum->SetExpression("<P>*2");
    int destroyed = 0;
    // Runs on every close while the field is still active; the four closes are text, percent twice
    // and memo.
    display.OnDestroyControl = [&](TKPField *f, TKPEditorKind k) {
        ++destroyed;
        EXPECT_EQ(f, display.ActiveField());
        EXPECT_NE(k, ekNone);
    };

    display.ActivateField(text);
    editors.text = "hello";
    display.DeactivateField();
    EXPECT_EQ(text->Data(), "hello");
    EXPECT_EQ(editors.text, ""); // the editor is emptied
    EXPECT_EQ(display.ActiveField(), nullptr);

    display.ActivateField(percent);
    EXPECT_EQ(editors.text, "12.50");
    editors.text = "15";
    display.DeactivateField();
    EXPECT_NEAR(double(percent->AsFloat()), 0.15, 1e-12);
    EXPECT_EQ(percent->Data(), "15.00");
    // The expression doubles P, so 0.15 times 2 gives 0.30, written as ".30" in the float format.
    EXPECT_EQ(sum->Data(), ".30"); // the expressions were computed
    display.ActivateField(percent);
    editors.text = "abc"; // not a number: the field keeps its value
    display.DeactivateField();
    EXPECT_EQ(percent->Data(), "15.00");

    display.ActivateField(memo);
    editors.lines = {"", "first", "", "last"};
    display.DeactivateField();
    // Memo lines are joined with CRLF, and empty lines at the start or in the middle are kept.
    EXPECT_EQ(memo->Data(), "\r\nfirst\r\n\r\nlast"); // blank lines are kept
    EXPECT_EQ(destroyed, 4);
}

TEST_F(ActiveLogicTest, ClickingACheckBoxTogglesItAtOnceAndLeavingWritesTheSameState) {
    auto *box = Field("Box", 0, kpCheckbox);
    auto *inactive = Field("Off", 1);
    inactive->SetActive(false);
    // A click opens the editor and also toggles the box at once, from false to true.
    display.DoClickObject(box);
    EXPECT_TRUE(box->AsBoolean());
    EXPECT_EQ(display.ActiveField(), box); // the editor stays open
    EXPECT_TRUE(editors.checked);
    display.CheckboxChanged(false); // toggled in the editor
    EXPECT_FALSE(box->AsBoolean());
    // EditorExit for a kind that is not the open editor leaves the field open.
    display.EditorExit(ekEdit); // a late notice of another editor changes nothing
    EXPECT_EQ(display.ActiveField(), box);
    editors.checked = true;
    display.EditorExit(ekCheckbox);
    EXPECT_TRUE(box->AsBoolean());
    EXPECT_EQ(display.ActiveField(), nullptr);
    display.DoClickObject(inactive); // not active: ignored, no event
    EXPECT_EQ(display.ActiveField(), nullptr);
}

// The orders are B 2, Hidden 3, A 5, C 9, Twin 9 and Never 32767. The hidden field is passed over,
// and Never is never a target in these cases. Tab from C or Twin finds no later reachable order,
// so it wraps to B. With Shift the direction reverses, and from B it wraps to C.
TEST_F(ActiveLogicTest, TabAndEnterFollowTheTabOrderAndWrapAround) {
    auto *a = Field("A", 5);
    auto *b = Field("B", 2);
    auto *c = Field("C", 9);
    auto *twin = Field("Twin", 9); // same order as C: never reached from C
    auto *never = Field("Never", 32767);
    auto *hidden = Field("Hidden", 3);
    hidden->SetVisible(false);
    (void)never;
    struct {
        TKPField *from;
        TEditorKey key;
        TShiftState shift;
        TKPField *to;
    } cases[] = {
        {b, ekTab, 0, a},       {a, ekEnter, 0, c},     {c, ekTab, 0, b}, // wraps to the lowest
        {b, ekTab, ssShift, c}, {a, ekTab, ssShift, b}, {twin, ekTab, 0, b},
    };
    for (auto t : cases) {
        display.ActivateField(t.from);
        EXPECT_TRUE(display.EditorKey(ekEdit, t.key, t.shift));
        EXPECT_EQ(display.ActiveField(), t.to) << t.from->FieldName();
    }
    // A field of tab order -1 that was clicked goes on to the lowest.
    auto *loose = Field("Loose", -1);
    display.ActivateField(loose);
    // A field with order -1 has no place in the order, so Tab goes to the lowest, B.
    display.EditorKey(ekEdit, ekTab, 0);
    EXPECT_EQ(display.ActiveField(), b);
    // Escape commits and closes.
    editors.text = "typed";
    // Escape writes the typed text into B before closing.
    EXPECT_TRUE(display.EditorKey(ekEdit, ekEscape, 0));
    EXPECT_EQ(display.ActiveField(), nullptr);
    EXPECT_EQ(b->Data(), "typed");
}

TEST_F(ActiveLogicTest, TabOnTheOnlyActiveFieldClosesAndEnterInAMemoIsALineBreak) {
    auto *only = Field("Only", 0, kpMemo);
    display.ActivateField(only);
    // A false return leaves the key to the editor, so Enter becomes a line break in the memo.
    EXPECT_FALSE(display.EditorKey(ekMemo, ekEnter, 0)); // left to the memo
    EXPECT_EQ(display.ActiveField(), only);
    // The key comes from an edit editor while the memo is the open one, so it is ignored.
    EXPECT_FALSE(display.EditorKey(ekEdit, ekTab, 0)); // not from the active editor
    // With no other active field to move to, Tab closes the memo.
    EXPECT_TRUE(display.EditorKey(ekMemo, ekTab, 0));
    EXPECT_EQ(display.ActiveField(), nullptr);
}

TEST_F(ActiveLogicTest, PageChangesZoomsDisablingAndAnOpenListCloseOrKeepTheEditor) {
    engine.AddPage();
    auto *combo = Field("C", 0, kpCombobox);
    display.ActivateField(combo);
    editors.dropped = true;
    // While the list is dropped down, the exit notice keeps the editor open.
    display.EditorExit(ekCombobox); // the focus went into the list
    EXPECT_EQ(display.ActiveField(), combo);
    editors.dropped = false;
    editors.text = "kept";
    display.SetBounds(300, 300); // a resize commits and closes
    EXPECT_EQ(display.ActiveField(), nullptr);
    EXPECT_EQ(combo->Data(), "kept");
    display.ActivateField(combo);
    editors.text = "again";
    // Changing the page commits to the field even though it belongs to the page being left.
    display.SetPageIndex(1); // the value still goes to the field on the other page
    EXPECT_EQ(display.ActiveField(), nullptr);
    EXPECT_EQ(combo->Data(), "again");
    display.SetPageIndex(0);
    display.SetEnabled(false);
    // A disabled display opens no editor.
    display.ActivateField(combo);
    EXPECT_EQ(display.ActiveField(), nullptr);
}

TEST_F(ActiveLogicTest, AFieldThatLeftTheFormWhileEditedTakesNothingBack) {
    auto *f = Field("Gone", 0);
    display.ActivateField(f);
    // NewForm destroys the edited field, so closing must neither throw nor write to it.
    engine.NewForm(); // the field is destroyed
    editors.text = "lost";
    EXPECT_NO_THROW(display.DeactivateField());
    EXPECT_EQ(display.ActiveField(), nullptr);
}

TEST_F(ActiveLogicTest, AnErrorWhileComputingLeavesTheDisplayIdle) {
    auto *f = Field("F", 0);
    auto *bad = Field("Bad", 1);
    bad->SetExpression("1+*");
    display.ActivateField(f);
    // The broken expression fails in the computation that follows the write-back, yet the display
    // still ends with no field and no editor.
    EXPECT_THROW(display.DeactivateField(), EKPExpressionError);
    EXPECT_EQ(display.ActiveField(), nullptr);
    EXPECT_EQ(display.ActiveEditor(), ekNone);
}

// In these cases an empty mask stays empty, and every other result ends with a semicolon and the
// blank character, using "_" where the input gives none.
TEST(EditMask, MasksTranslateToInputMasks) {
    struct {
        const char *in, *out;
    } cases[] = {
        {"", ""},
        {"99/99/9999;; ", "00/00/0000; "},
        {"!>LL-000;0;_", ">AA-999;_"},
        {"(999)aaa;1;*", "(000)nnn;*"},
        {"\\N\\A C c #", "\\N\\A X x #;_"},
        {"<>llDH;0", "!aa\\D\\H;_"},
    };
    for (auto c : cases)
        EXPECT_EQ(ToInputMask(c.in), c.out) << c.in;
}

TEST(EditMask, MaskedValuesDropUnsavedLiteralsAndBlanks) {
    // With an empty second part the literals stay in the value; trailing blanks are dropped, as
    // the second line shows.
    EXPECT_EQ(MaskedEditValue("99/99/9999;; ", "12/05/2026"), "12/05/2026");
    EXPECT_EQ(MaskedEditValue("99/99/9999;; ", "  /  /    "), "  /  /");
    // With 0 in the second part the "-" literal and the "_" blank are both removed.
    EXPECT_EQ(MaskedEditValue(">LL-000;0;_", "AB-12_"), "AB12");
    EXPECT_EQ(MaskedEditValue("", "anything"), "anything");
    // A multi-byte UTF-8 character fills a single mask position, and the trailing blank is
    // dropped.
    EXPECT_EQ(MaskedEditValue("CC;1;_", "\xE4\xB8\xAD_"),
              "\xE4\xB8\xAD"); // one character a position
}

} // namespace pressel::test
