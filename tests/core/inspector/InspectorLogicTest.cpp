// The inspector's rows, its editor and its keys over real form objects, with the
// properties window's rules answering its events.
#include "base/Errors.h"
#include "inspector/InspectorLogic.h"
#include "inspector/InspectorRules.h"
#include "kpclasses/KPEngine.h"
#include "kpclasses/KPObject.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace pressel {
namespace {

// Gives each test a page holding one text object reading "Hello" and one field. The inspector's
// events are wired to the real property rules. Value changes and warnings are recorded. Update
// begin and end go to the engine, so engine change reports can be counted.
class InspectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        page = engine.Pages(0);
        text = page->AddText();
        text->SetText("Hello");
        field = page->AddField();
        // The real filter runs first; noEditors then clears CustomEditor to act as if no custom
        // editors were registered.
        oi.OnFilterProperty = [this](const std::string &n, const std::string &t, TPropFilter &f) {
            FilterProperty(n, t, f);
            f.CustomEditor = f.CustomEditor && !noEditors;
        };
        oi.OnMakeBold = [](const std::string &n, const std::string &, bool &b) { b = MakeBold(n); };
        oi.OnValueChange = [this](const std::string &n, const std::string &) {
            changes.push_back(n);
        };
        oi.OnWarning = [this](const std::string &t) { warnings.push_back(t); };
        oi.OnBeginUpdate = [this] { engine.BeginUpdate(); };
        oi.OnEndUpdate = [this] { engine.EndUpdate(); };
        engine.OnChange = [this](TKPEngine *, TKorvanStream *, bool) { ++engineChanges; };
    }
    // Rebuild must follow the new object list, or the lines still show the previous selection.
    void Inspect(std::vector<TKorvanStream *> objects) {
        oi.ObjectList = std::move(objects);
        oi.Rebuild();
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> r;
        for (const TOILine &l : oi.Lines())
            r.push_back(l.PropName);
        return r;
    }
    const TOILine &Line(const std::string &name) {
        int i = oi.LineOf(name);
        EXPECT_GE(i, 0) << name;
        return oi.Lines()[std::max(i, 0)];
    }
    // The text is set after the click, so it is what the next key or ApplyChanges sees as typed.
    void Edit(const std::string &name, const std::string &text) {
        oi.ClickLine(oi.LineOf(name));
        oi.EditorText = text;
    }

    TKPEngine engine;
    TKPPage *page = nullptr;
    TKPText *text = nullptr;
    TKPField *field = nullptr;
    TKorvanInspectorLogic oi;
    bool noEditors = false;
    std::vector<std::string> changes, warnings;
    int engineChanges = 0;
};

TEST_F(InspectorTest, OneObjectListsItsPropertiesSortedWithRulesApplied) {
    Inspect({text});
    std::vector<std::string> names = Names();
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    for (const char *hidden : {"FontCharset", "FontHeight", "OnCompareItems"})
        EXPECT_EQ(oi.LineOf(hidden), -1) << hidden;
    // Expected values: Left shows "0" in a plain text editor; Text gets a custom editor with a
    // text field and is bold; FontStyle shows only its type name and is edited only through its
    // button.
    EXPECT_EQ(Line("Left").Value, "0");
    EXPECT_EQ(Line("Left").EditorKind, ekText);
    EXPECT_EQ(Line("Text").Value, "Hello");
    EXPECT_EQ(Line("Text").EditorKind, ekCustomEdit);
    EXPECT_TRUE(Line("Text").Bold);
    EXPECT_FALSE(Line("Left").Bold);
    EXPECT_EQ(Line("FontStyle").Value, "(TFontStyles)");
    EXPECT_EQ(Line("FontStyle").EditorKind, ekCustomOnly);
    EXPECT_EQ(Line("Alignment").EditorKind, ekPickList);
    EXPECT_EQ(Line("Autosize").Choices, (std::vector<std::string>{"False", "True"}));
    EXPECT_EQ(Line("PenColor").EditorKind, ekCustomEdit);
    // Upper-case names sort before lower-case ones: byte order.
    EXPECT_LT(oi.LineOf("ShowName"), oi.LineOf("Tag"));
}

TEST_F(InspectorTest, SeveralObjectsShowOnlyWhatAllHaveWithoutPerObjectProperties) {
    // Several objects of different kinds show only shared properties, and per-object ones such as
    // names are dropped. TabOrder is hidden even for a single field.
    Inspect({text, field});
    for (const char *gone : {"FieldName", "TabOrder", "FontCharset", "FontHeight", "Text",
                             "ShowName", "Expression", "Angle"})
        EXPECT_EQ(oi.LineOf(gone), -1) << gone;
    for (const char *shared : {"Left", "Autosize", "Alignment", "FontName", "Wordwrap"})
        EXPECT_GE(oi.LineOf(shared), 0) << shared;
    Inspect({field});
    EXPECT_GE(oi.LineOf("FieldName"), 0);
    EXPECT_EQ(oi.LineOf("TabOrder"), -1);
    // One name cannot belong to several objects, even of one kind.
    TKPText *other = page->AddText();
    // Two texts still drop ShowName, because one name cannot be shared, but keep Text.
    Inspect({text, other});
    EXPECT_EQ(oi.LineOf("ShowName"), -1);
    EXPECT_GE(oi.LineOf("Text"), 0);
}

TEST_F(InspectorTest, WithoutRegisteredEditorsNoRowHasAButton) {
    noEditors = true;
    Inspect({text});
    EXPECT_EQ(Line("Text").EditorKind, ekText);
    EXPECT_EQ(Line("PenColor").EditorKind, ekText);
    EXPECT_EQ(Line("FontStyle").EditorKind, ekText);
    EXPECT_EQ(Line("Alignment").EditorKind, ekPickList);
}

// The typed "0" equals the first object's Left, yet Enter still sets the second object from 5 to
// 0. Two engine changes show one BeginUpdate and EndUpdate pair around both sets, and only one
// value change is reported.
TEST_F(InspectorTest, EnterAppliesToEveryObjectInOneChange) {
    TKPText *other = page->AddText();
    other->SetLeft(5);
    Inspect({text, other});
    Edit("Left", "0"); // the first object's value already
    engineChanges = 0;
    oi.EditorKey(okEnter, false, false, false);
    EXPECT_EQ(text->Left(), 0);
    EXPECT_EQ(other->Left(), 0);
    EXPECT_EQ(engineChanges, 2); // the update's start and its end, not one per object
    EXPECT_EQ(changes, (std::vector<std::string>{"Left"}));
}

// Each text is expected to throw EConvertError and leave the row's value, the typed editor text
// and both objects as they were. "99999999999" does not fit in 32 bits.
TEST_F(InspectorTest, BadTextChangesNothingAndKeepsTheTypedText) {
    TKPText *other = page->AddText();
    text->SetLeft(7);
    Inspect({text, other});
    for (auto [prop, bad] : {std::pair{"Left", "1x"}, std::pair{"FontColor", "clPink"},
                             std::pair{"Width", "99999999999"}, std::pair{"Alignment", "up"}}) {
        Edit(prop, bad);
        const std::string before = Line(prop).Value;
        EXPECT_THROW(oi.EditorKey(okEnter, false, false, false), EConvertError) << prop;
        EXPECT_EQ(Line(prop).Value, before);
        EXPECT_EQ(oi.EditorText, bad);
    }
    EXPECT_EQ(text->Left(), 7);
    EXPECT_EQ(other->Left(), 0);
    EXPECT_EQ(text->FontColor(), other->FontColor());
    EXPECT_TRUE(changes.empty());
}

// With one object, applying text equal to the row's value reports no change.
TEST_F(InspectorTest, OneObjectUnchangedTextDoesNothing) {
    Inspect({text});
    Edit("Left", "0");
    oi.ApplyChanges();
    EXPECT_TRUE(changes.empty());
    // With no row selected, ApplyChanges is expected to throw EKPError naming the index.
    oi.SelectLine(-1);
    try {
        oi.ApplyChanges();
        FAIL();
    } catch (const EKPError &e) {
        EXPECT_STREQ(e.what(), "Line index -1 in ApplyChanges");
    }
}

// Colours are stored with red in the low byte, so clBlue is 0xFF0000 and 255 is red. A number with
// a colour name is expected to be shown back by that name, both in the row and in the editor.
TEST_F(InspectorTest, ColorsByNameOrNumberShownByName) {
    Inspect({text});
    Edit("FontColor", "clBlue");
    oi.ApplyChanges();
    EXPECT_EQ(text->FontColor(), 0xFF0000);
    Edit("FontColor", "255");
    oi.ApplyChanges();
    EXPECT_EQ(text->FontColor(), 0x0000FF);
    EXPECT_EQ(Line("FontColor").Value, "clRed");
    EXPECT_EQ(oi.EditorText, "clRed");
}

// Rebuilding with noEditors gives the set row a plain text editor, yet typed text is still
// expected to leave the style unchanged.
TEST_F(InspectorTest, TypingIntoASetRowChangesNothing) {
    text->SetFontStyle(1);
    Inspect({text});
    noEditors = true;
    Inspect({text});
    Edit("FontStyle", "[]");
    oi.ApplyChanges();
    EXPECT_EQ(text->FontStyle(), 1);
    EXPECT_EQ(Line("FontStyle").Value, "(TFontStyles)");
}

// After a refresh, ShowName is expected to follow the object, while the Text row, whose value
// begins with '(', keeps its old text.
TEST_F(InspectorTest, RefreshKeepsValuesThatBeginWithAParenthesis) {
    text->SetText("(a)");
    text->SetShowName("n");
    Inspect({text});
    text->SetText("b");
    text->SetShowName("m");
    oi.RefreshValues();
    EXPECT_EQ(Line("Text").Value, "(a)");
    EXPECT_EQ(Line("ShowName").Value, "m");
}

// Escape is expected to put back the row's value. PageDown applies the pending 12 before posting
// the last row. Posted selections are only recorded here, never applied, so the index stays on the
// last row. From there, Up posts last - 1, PageUp posts 0 and Shift+Tab posts last - 1. Tab
// returns true but posts nothing.
TEST_F(InspectorTest, KeysMoveApplyAndCancel) {
    Inspect({text});
    const int last = static_cast<int>(oi.Lines().size()) - 1;
    Edit("Left", "12");
    oi.EditorKey(okEscape, false, false, false);
    EXPECT_EQ(oi.EditorText, "0");
    oi.EditorText = "12";
    std::vector<int> posted;
    oi.OnPostSelectLine = [&](int i) { posted.push_back(i); };
    oi.EditorKey(okPageDown, false, false, false);
    EXPECT_EQ(text->Left(), 12);
    EXPECT_EQ(posted, std::vector<int>{last});
    oi.SelectLine(last);
    EXPECT_TRUE(oi.EditorKey(okTab, false, false, false)); // swallowed, no row after the last
    oi.EditorKey(okUp, false, false, false);
    oi.EditorKey(okPageUp, false, false, false);
    EXPECT_TRUE(oi.EditorKey(okTab, true, false, false));
    EXPECT_EQ(posted, (std::vector<int>{last, last - 1, 0, last - 1}));
    oi.SelectLine(0);
    // Up on the first row posts nothing, so the count stays at four.
    oi.EditorKey(okUp, false, false, false); // none before the first
    EXPECT_EQ(posted.size(), 4u);
}

// With several objects, leaving the row by a click or Down drops the edit. With one object,
// clicking another row is expected to apply it.
TEST_F(InspectorTest, SeveralObjectsApplyOnlyOnEnter) {
    TKPText *other = page->AddText();
    Inspect({text, other});
    Edit("Left", "30");
    oi.ClickLine(oi.LineOf("Top"));
    oi.EditorKey(okDown, false, false, false);
    EXPECT_EQ(text->Left(), 0);
    Inspect({text});
    Edit("Left", "30");
    oi.ClickLine(oi.LineOf("Top"));
    EXPECT_EQ(text->Left(), 30);
}

// Stepping starts from the editor's kpJustified, the last choice, rather than the object's
// kpCentered, so it wraps to kpLeft. A Boolean row steps from True to False.
TEST_F(InspectorTest, DoubleClickStepsThroughAListAndWraps) {
    text->SetAlignment(kpCentered);
    Inspect({text});
    Edit("Alignment", "kpJustified");
    oi.EditorDoubleClick();
    EXPECT_EQ(text->Alignment(), kpLeft);
    oi.ClickLine(oi.LineOf("Visible"));
    oi.EditorDoubleClick();
    EXPECT_FALSE(text->Visible());
    // A plain row: neither a double click nor Alt+Down does anything.
    Edit("Left", "0");
    oi.EditorDoubleClick();
    oi.EditorKey(okDown, false, true, false);
    EXPECT_TRUE(changes == (std::vector<std::string>{"Alignment", "Visible"}));
    EXPECT_TRUE(warnings.empty());
}

// Against an editor shown at tick 1000, a click at 1050 is expected not to count and one at 1200
// to count. After a counted click the tick is reset, so the click at 1300 does not count.
TEST_F(InspectorTest, ClicksSoonAfterPlacingCountAsDoubleClick) {
    Inspect({text});
    oi.ClickLine(0);
    oi.SetEditorShownTick(1000);
    EXPECT_FALSE(oi.EditorClick(1050));
    EXPECT_TRUE(oi.EditorClick(1200));
    EXPECT_FALSE(oi.EditorClick(1300)); // the tick was reset
}

// Ctrl+Enter with no OnInvokeCustomEditor handler is expected to raise the warning. Once a handler
// sets handled, the editor text is expected to be reloaded from the object. InvokeEditor matches
// row names case-sensitively and only among the rows currently inspected.
TEST_F(InspectorTest, CustomEditorRequestsAndTheUnhandledWarning) {
    std::vector<std::string> asked;
    Inspect({text});
    Edit("FontStyle", "(TFontStyles)");
    oi.EditorKey(okEnter, false, false, true); // Ctrl+Enter presses the button
    EXPECT_EQ(warnings, std::vector<std::string>{"There is no editor for this property"});
    oi.OnInvokeCustomEditor = [&](const std::string &n, const std::string &t,
                                  const TObjectList &objects, bool &handled) {
        asked.push_back(n + ":" + t);
        EXPECT_EQ(objects.size(), 1u);
        text->SetText("From editor");
        handled = true;
    };
    Edit("Text", "typed");
    oi.EditorKey(okButton, false, false, false);
    EXPECT_EQ(oi.EditorText, "From editor");
    oi.InvokeEditor("Fieldname"); // letter case differs from FieldName: no row, no event
    Inspect({field});
    oi.InvokeEditor("Fieldname");
    oi.InvokeEditor("FieldName");
    EXPECT_EQ(asked, (std::vector<std::string>{"Text:String", "FieldName:String"}));
}

// An unset password shows an empty value and a set one the mask; applying the unchanged mask text
// leaves the password as it was.
TEST_F(InspectorTest, PasswordIsMaskedAndTypingSetsANewOne) {
    TKPForm *form = engine.Form();
    Inspect({form});
    EXPECT_EQ(Line("Password").Value, "");
    Edit("Password", "secret");
    oi.ApplyChanges();
    EXPECT_TRUE(form->CheckPassword("secret"));
    EXPECT_EQ(Line("Password").Value, kMaskedValue);
    Edit("Password", kMaskedValue); // unchanged mask: nothing happens
    oi.ApplyChanges();
    EXPECT_TRUE(form->CheckPassword("secret"));
}

// Resized is expected to hide the editor and clear the row's Selected flag while keeping the
// index, so EditCurrentLine can show the editor again on the same row.
TEST_F(InspectorTest, ResizeRemovesTheEditorAndKeepsTheIndex) {
    Inspect({text});
    oi.ClickLine(3);
    oi.Resized();
    EXPECT_FALSE(oi.EditorShown());
    EXPECT_EQ(oi.LineIndex(), 3);
    EXPECT_FALSE(oi.Lines()[3].Selected);
    oi.EditCurrentLine();
    EXPECT_TRUE(oi.EditorShown());
    EXPECT_EQ(oi.LineIndex(), 3);
}

// Name and type rules are expected to win over the general kind. FontName is a string but counts
// as a font, TColor an integer but counts as a colour, and ComboItems and FieldLink get their own
// editor types.
TEST(InspectorRules, EditorTypes) {
    EXPECT_EQ(EditorTypeOf("Left", "Integer", tkInteger), ptInteger);
    EXPECT_EQ(EditorTypeOf("HeightMM", "Double", tkFloat), ptFloat);
    EXPECT_EQ(EditorTypeOf("Hint", "String", tkLString), ptString);
    EXPECT_EQ(EditorTypeOf("Visible", "Boolean", tkEnumeration), ptBoolean);
    EXPECT_EQ(EditorTypeOf("Alignment", "TkpAlignment", tkEnumeration), ptEnumeration);
    EXPECT_EQ(EditorTypeOf("FontStyle", "TFontStyles", tkSet), ptFont);
    EXPECT_EQ(EditorTypeOf("FontName", "String", tkLString), ptFont);
    EXPECT_EQ(EditorTypeOf("PenColor", "TColor", tkInteger), ptColor);
    EXPECT_EQ(EditorTypeOf("Background", "TPicture", tkClass), ptPicture);
    EXPECT_EQ(EditorTypeOf("ComboItems", "String", tkLString), ptStringList);
    EXPECT_EQ(EditorTypeOf("FieldLink", "String", tkLString), ptFieldLink);
}

} // namespace
} // namespace pressel
