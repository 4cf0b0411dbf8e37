// The strings page of the property editors window: typing, Apply on several objects, the
// text files, and the properties window's strings editor.
#include "../kpdesigner/DesignerTestSupport.h"

#include "kpeditors/PropertyEditors.h"
#include "kpeditors/TdlKPEditors.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace pressel;
using namespace pressel::test;

// The editor is set up by hand here, with PropName, ObjectList and the page, so Apply has two
// objects to write without the properties window.
TEST_F(DesignerWindowTest, StringsApplyWritesEveryObjectWithLineBreaks) {
    TKPEngine e;
    TKPText *a = e.Pages(0)->AddText();
    TKPText *b = e.Pages(0)->AddText();
    TdlKPEditors editors;
    editors.SetPrompts(&prompts);
    editors.PropName = "Text";
    editors.ObjectList = {a, b};
    editors.SetStringsText("");
    editors.ShowPage(epStrings);
    editors.show();
    EXPECT_EQ(editors.windowTitle(), "Korvan Strings Editor");
    // The tab arrives in the memo as a character, and Return ends the first line.
    QTest::keyClicks(editors.Memo(), "one\ttab");
    QTest::keyClick(editors.Memo(), Qt::Key_Return);
    QTest::keyClicks(editors.Memo(), "two");
    QTest::mouseClick(editors.Button("btnApply"), Qt::LeftButton);
    // Apply joins the lines with CRLF and ends the last one with CRLF as well, even though "two"
    // was typed with no Return after it; both objects get the same text.
    EXPECT_EQ(a->Text(), "one\ttab\r\ntwo\r\n");
    EXPECT_EQ(b->Text(), "one\ttab\r\ntwo\r\n");
    EXPECT_TRUE(editors.isVisible()); // Apply keeps the window open

    // Save, change, load back.
    prompts.SaveNames.push_back({Path("t.txt"), 1});
    // Save writes the memo to t.txt. Overwriting the memo and then loading it back shows that the
    // CRLF text survives the round trip.
    QTest::mouseClick(editors.Button("btnStringsSave"), Qt::LeftButton);
    editors.SetStringsText("other");
    prompts.OpenNames.push_back(Path("t.txt"));
    QTest::mouseClick(editors.Button("btnStringsLoad"), Qt::LeftButton);
    EXPECT_EQ(editors.StringsText(), "one\ttab\r\ntwo\r\n");
    // A file that cannot be read says so and leaves the memo.
    prompts.OpenNames.push_back(Path("missing.txt"));
    QTest::mouseClick(editors.Button("btnStringsLoad"), Qt::LeftButton);
    ASSERT_EQ(prompts.Errors.size(), 1u);
    EXPECT_TRUE(prompts.Errors[0].contains("missing.txt"));
    EXPECT_EQ(editors.StringsText(), "one\ttab\r\ntwo\r\n");
}

TEST_F(DesignerWindowTest, StringsEditorOfThePropertiesWindow) {
    TKPEngine e;
    TKPText *a = e.Pages(0)->AddText();
    TKPText *b = e.Pages(0)->AddText();
    a->SetText("first");
    b->SetText("second");
    TdlKPEditors editors;
    editors.SetPrompts(&prompts);
    QString shown;
    int caret = -1;
    prompts.OnExec = [&](QDialog *) {
        // The memo opens with the first object's text, and the caret is at its end: position 5 is
        // the length of "first".
        shown = editors.Memo()->toPlainText();
        caret = editors.Memo()->textCursor().position();
        // appendPlainText puts "more" on a new line, so on accept each line ends in CRLF and both
        // objects get "first\r\nmore\r\n".
        editors.Memo()->appendPlainText("more");
        return int(QDialog::Accepted);
    };
    EXPECT_TRUE(RunPropertyEditor(editors, "Text", "String", {a, b}, TStringList()));
    EXPECT_EQ(shown, "first");
    EXPECT_EQ(caret, 5);
    EXPECT_EQ(a->Text(), "first\r\nmore\r\n");
    EXPECT_EQ(b->Text(), "first\r\nmore\r\n");
    // Cancel writes nothing; a property without an editor here is not handled.
    prompts.OnExec = [&](QDialog *) {
        editors.SetStringsText("ignored");
        return int(QDialog::Rejected);
    };
    // A rejected run returns false and writes nothing, even though the memo was changed during the
    // run.
    EXPECT_FALSE(RunPropertyEditor(editors, "Text", "String", {b}, TStringList()));
    EXPECT_EQ(b->Text(), "first\r\nmore\r\n");
    // An Integer property named Left is not handled by these editors, so the call returns false.
    EXPECT_FALSE(RunPropertyEditor(editors, "Left", "Integer", {b}, TStringList()));
}
