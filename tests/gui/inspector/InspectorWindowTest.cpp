// The properties window in the designer: objects selected on the design surface with the
// mouse, lines edited through key events, the objects checked.
#include "../kpdesigner/DesignerTestSupport.h"

#include "../common/ActionWalk.h"

#include "common/ErrorReport.h"
#include "PageSet/Tfrm_set_page.h"
#include "inspector/TdlKPInspector.h"
#include "kpclasses/Papers.h"
#include "kpdesigner/DesignSurface.h"
#include "kpeditors/TdlKPEditors.h"

#include <QAction>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QImage>
#include <QPushButton>
#include <QSpinBox>
#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <QToolButton>

using namespace pressel;
using namespace pressel::test;

namespace {

// The base fixture gives `prompts` and MakeWindow. On top of that, error reports go into `errors`
// through SetErrorHandler, and the earlier handler is put back in TearDown. Some failures come
// through `errors` and others through prompts.Errors, so tests check both.
class InspectorWindowTest : public DesignerWindowTest {
protected:
    void SetUp() override {
        DesignerWindowTest::SetUp();
        previous = SetErrorHandler([this](const QString &m) { errors.push_back(m); });
    }
    void TearDown() override { SetErrorHandler(previous); }

    // The designer with the form open, shown, and its properties window shown.
    void Open(const QString &path) {
        // Each call makes a new designer. The old one held in `w`, if any, is destroyed when
        // replaced.
        w = MakeWindow();
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
        w->OpenCommandLineFile(path);
        // The properties command shows the window, and processEvents lets it settle before the
        // first click.
        w->Action("vaProperties")->trigger();
        ASSERT_TRUE(Window()->isVisible());
        QApplication::processEvents();
    }
    TdlKPInspector *Window() const { return w->Inspector(); }
    TKorvanInspector *OI() const { return w->Inspector()->ObjectInspector(); }
    TKPObject *Object(int i) const { return w->Engine()->Pages(0)->Objects(i); }
    // A click on the object on the design surface.
    void ClickObject(TKPObject *o, Qt::KeyboardModifiers m = {}) {
        TKPDesignerLogic &d = w->Design()->Designer();
        // The point lies 2 page units inside the object's top left, turned into surface pixels
        // with the designer's own mapping. The pointer moves there first, then clicks at the same
        // point.
        const QPoint at(d.PageToScreenX(o->Left() + 2), d.PageToScreenY(o->Top() + 2));
        QTest::mouseMove(w->Design(), at);
        QTest::mouseClick(w->Design(), Qt::LeftButton, m, at);
    }
    // A click on the value part of the named row.
    void ClickRow(const std::string &name) {
        // LineOf gives -1 for a property the window does not list, which fails the assert with the
        // name shown.
        const int i = OI()->Logic().LineOf(name);
        ASSERT_GE(i, 0) << name;
        const QRect r = OI()->LineRect(i);
        QTest::mouseClick(OI()->Rows(), Qt::LeftButton, {}, r.center());
        ASSERT_TRUE(OI()->Editor()->isVisible());
    }
    void Type(const QString &text) {
        // Selecting all first makes the typed text replace the row's value instead of adding to
        // it.
        OI()->Editor()->selectAll();
        QTest::keyClicks(OI()->Editor(), text);
    }
    void Key(Qt::Key k, Qt::KeyboardModifiers m = {}) {
        QTest::keyClick(OI()->Editor(), k, m);
        QApplication::processEvents(); // the posted row changes
    }
    // Activates the window of w and waits until it has the focus.
    static bool Activate(QWidget *w) {
        w->activateWindow();
        // Polls up to 200 times, 10 ms apart (about two seconds), until the focus window is w's.
        // It returns whether it got there, and callers assert on that.
        for (int i = 0; i < 200 && QGuiApplication::focusWindow() != w->windowHandle(); ++i)
            QTest::qWait(10);
        return QGuiApplication::focusWindow() == w->windowHandle();
    }
    std::string CurrentName() const {
        // An empty name when no line is current.
        const TOILine *l = OI()->Logic().CurrentLine();
        return l ? l->PropName : std::string();
    }

    std::unique_ptr<TfmKPDesigner> w;
    std::vector<QString> errors;
    TErrorHandler previous;
};

TEST_F(InspectorWindowTest, SelectionOnTheSurfaceFillsTheWindow) {
    TKPEngine e;
    // The text at left 20 and the field at left 300 keep the two click points apart.
    e.Pages(0)->AddText()->SetLeft(20);
    TKPField *f = e.Pages(0)->AddField();
    f->SetLeft(300);
    f->SetFieldName("Amount");
    SaveFormFile(e, Path("mixed.kpt").toStdString());
    Open(Path("mixed.kpt"));
    EXPECT_EQ(Window()->ObjPan()->text(), "TKPPage"); // F11 with nothing selected
    ClickObject(Object(0));
    EXPECT_EQ(Window()->ObjPan()->text(), "TKPText");
    EXPECT_GE(OI()->Logic().LineOf("ShowName"), 0);
    ClickObject(Object(1), Qt::ShiftModifier);
    EXPECT_EQ(Window()->ObjPan()->text(), "(multiple selections)");
    // With a text and a field selected, FieldName (a field's property) and ShowName are not
    // listed, while Left is.
    EXPECT_EQ(OI()->Logic().LineOf("FieldName"), -1);
    EXPECT_EQ(OI()->Logic().LineOf("ShowName"), -1);
    EXPECT_GE(OI()->Logic().LineOf("Left"), 0);
    // Several objects: the typed value goes to all of them on Enter.
    ClickRow("Top");
    Type("44");
    Key(Qt::Key_Return);
    // One Enter sets Top to 44 on both selected objects.
    EXPECT_EQ(Object(0)->Top(), 44);
    EXPECT_EQ(Object(1)->Top(), 44);
    EXPECT_TRUE(errors.empty());
}

TEST_F(InspectorWindowTest, ClickOnOneOfSeveralSelectsItAloneAndPasteGivesFreshNames) {
    TKPEngine e;
    TKPText *t1 = e.Pages(0)->AddText();
    t1->SetShowName("Text1");
    t1->SetLeft(20);
    TKPText *t2 = e.Pages(0)->AddText();
    t2->SetShowName("Text2");
    t2->SetLeft(300);
    SaveFormFile(e, Path("names.kpt").toStdString());
    Open(Path("names.kpt"));
    ClickObject(Object(0));
    ClickObject(Object(1), Qt::ShiftModifier);
    EXPECT_EQ(Window()->ObjPan()->text(), "(multiple selections)");
    EXPECT_EQ(OI()->Logic().LineOf("ShowName"), -1); // one name is never given to several
    EXPECT_GE(OI()->Logic().LineOf("Text"), 0);
    // A click without a drag on one of them selects it alone: the next edit is its own.
    ClickObject(Object(0));
    // The selection is object 0 alone.
    EXPECT_EQ(w->Design()->Designer().Selection(), (std::vector<TKorvanStream *>{Object(0)}));
    EXPECT_EQ(Window()->ObjPan()->text(), "TKPText");
    ClickRow("ShowName");
    EXPECT_EQ(OI()->Editor()->text(), "Text1");
    Type("Sender");
    Key(Qt::Key_Return);
    EXPECT_EQ(static_cast<TKPText *>(Object(0))->ShowName(), "Sender");
    EXPECT_EQ(static_cast<TKPText *>(Object(1))->ShowName(), "Text2");

    // Copy and paste both with the keys: the copies get names no other object shows.
    ASSERT_TRUE(Activate(w.get()));
    QTest::keyClick(w.get(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(w.get(), Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(w.get(), Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(w.get(), Qt::Key_V, Qt::ControlModifier);
    // Ctrl+S writes back to names.kpt, the opened file, which is then read back.
    QTest::keyClick(w.get(), Qt::Key_S, Qt::ControlModifier);
    TKPEngine saved;
    LoadFormFile(saved, Path("names.kpt").toStdString());
    std::vector<std::string> names;
    for (int i = 0; i < saved.Pages(0)->ObjectCount(); ++i)
        names.push_back(static_cast<TKPText *>(saved.Pages(0)->Objects(i))->ShowName());
    // Text1 is free again after the rename and Text2 is taken, so the four copies take Text1,
    // Text3, Text4 and Text5.
    EXPECT_EQ(names,
              (std::vector<std::string>{"Sender", "Text2", "Text1", "Text3", "Text4", "Text5"}));
    EXPECT_TRUE(prompts.Errors.empty());
    EXPECT_TRUE(errors.empty());
}

TEST_F(InspectorWindowTest, NewFormGivenOnlyPageSetupAndBackgroundAsksBeforeClosing) {
    // A 300×200 grey picture, whose width is checked after the save.
    QImage scan(300, 200, QImage::Format_RGB32);
    scan.fill(QColor(220, 220, 220));
    ASSERT_TRUE(scan.save(Path("scan.png")));
    w = MakeWindow();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    // A custom paper through File > 页面设置.
    prompts.OnExec = [](QDialog *d) {
        auto *p = qobject_cast<Tfrm_set_page *>(d);
        EXPECT_TRUE(p);
        if (!p)
            return int(QDialog::Rejected);
        // PaperIndex gives the combo index of the custom paper, then the size is set to 200 by
        // 100.
        p->cb_page_type->setCurrentIndex(PaperTable().PaperIndex(kpCustomPaper));
        p->SpinEdit_width->setValue(200);
        p->SpinEdit_height->setValue(100);
        p->accept();
        return int(QDialog::Accepted);
    };
    ClickMenuPath(w.get(), {"文件(&F)", "页面设置"});
    ASSERT_EQ(w->Engine()->Pages(0)->PaperSize(), kpCustomPaper);
    // Page setup alone marks the new form as changed.
    EXPECT_TRUE(w->Modified());
    // The scan as the page's background through the properties window's picture editor.
    ClickMenuPath(w.get(), {"查看(&V)", "属性(&P)"});
    ASSERT_TRUE(Window()->isVisible());
    EXPECT_EQ(Window()->ObjPan()->text(), "TKPPage");
    // The file name the picture load is answered with.
    prompts.OpenNames = {Path("scan.png")};
    prompts.OnExec = [](QDialog *d) {
        auto *editors = qobject_cast<TdlKPEditors *>(d);
        EXPECT_TRUE(editors);
        if (!editors)
            return int(QDialog::Rejected);
        QTest::mouseClick(editors->Button("btnPictureLoad"), Qt::LeftButton);
        return int(QDialog::Accepted);
    };
    ClickRow("Background");
    // The Background row's button opens the editors dialog scripted above, which clicks its
    // picture load button.
    QTest::mouseClick(OI()->Editor()->Button(), Qt::LeftButton);
    ASSERT_FALSE(w->Engine()->Pages(0)->Background()->Empty());
    // The window's close asks; Yes saves both under the chosen name.
    prompts.Confirms = {TDesignerPrompts::Yes};
    // The answer gives "slip" with 1, and the file is then read back as slip.kpb.
    prompts.SaveNames = {{Path("slip"), 1}};
    // close returns true, so the window accepted the close after the save.
    EXPECT_TRUE(w->close());
    ASSERT_EQ(prompts.Questions.size(), 1u);
    EXPECT_EQ(prompts.Questions[0], "Do you want to save changes to \"untitled\"?");
    TKPEngine saved;
    LoadFormFile(saved, Path("slip.kpb").toStdString());
    EXPECT_EQ(saved.Pages(0)->PaperSize(), kpCustomPaper);
    // The form was saved with no objects, but with its paper and background.
    EXPECT_EQ(saved.Pages(0)->ObjectCount(), 0);
    EXPECT_EQ(saved.Pages(0)->Background()->Width(), 300);
    EXPECT_TRUE(errors.empty());
}

TEST_F(InspectorWindowTest, EditingThroughKeys) {
    Open(MakeForm("two.kpt", 2));
    ClickObject(Object(1));
    TKPObject *o = Object(1);
    ClickRow("Left");
    Type("123");
    // Escape drops the typed text and shows the object's Left again.
    Key(Qt::Key_Escape);
    EXPECT_EQ(OI()->Editor()->text(), QString::number(o->Left()));
    Type("123");
    Key(Qt::Key_Down); // applies with one object, then the next row
    EXPECT_EQ(o->Left(), 123);
    // The current line moves to the one right after Left.
    EXPECT_EQ(CurrentName(), OI()->Logic().Lines()[OI()->Logic().LineOf("Left") + 1].PropName);
    ClickRow("Top");
    Type("77");
    // PageDown applies 77, then moves to the last line.
    Key(Qt::Key_PageDown);
    EXPECT_EQ(o->Top(), 77);
    EXPECT_EQ(OI()->Logic().LineIndex(), static_cast<int>(OI()->Logic().Lines().size()) - 1);
    // Shift+Tab goes back one line, to the one before the last.
    Key(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(OI()->Logic().LineIndex(), static_cast<int>(OI()->Logic().Lines().size()) - 2);
    // The designer's picture follows the change.
    EXPECT_EQ(w->StatusText(2), "1 selected");
}

TEST_F(InspectorWindowTest, BadInputGivesTheMessageAndChangesNothing) {
    Open(MakeForm("one.kpt", 1));
    ClickObject(Object(0));
    TKPText *t = static_cast<TKPText *>(Object(0));
    const int left = t->Left();
    const TColor color = t->FontColor();
    struct Case {
        const char *Row, *Text, *Message;
    } cases[] = {
        {"Left", "1x", "'1x' is not a valid integer value"},
        {"Height", "99999999999", "'99999999999' is not a valid integer value"},
        {"FontColor", "clPink", "'clPink' is not a valid integer value"},
        {"Alignment", "kpMiddle", "Invalid property value"},
    };
    for (const Case &c : cases) {
        errors.clear();
        ClickRow(c.Row);
        Type(QString::fromLatin1(c.Text));
        Key(Qt::Key_Return);
        // `errors` is cleared for each case, so exactly one message per bad value.
        ASSERT_EQ(errors.size(), 1u) << c.Row;
        EXPECT_EQ(errors[0], c.Message);
        EXPECT_EQ(OI()->Editor()->text(), c.Text); // the typed text stays
        // Escape drops the bad text before the next case.
        Key(Qt::Key_Escape);
    }
    EXPECT_EQ(t->Left(), left);
    EXPECT_EQ(t->FontColor(), color);
    // The alignment stays kpLeft, the value it had.
    EXPECT_EQ(t->Alignment(), kpLeft);
}

TEST_F(InspectorWindowTest, ListsOpenWithAltDownAndFlipOnDoubleClick) {
    Open(MakeForm("one.kpt", 1));
    ClickObject(Object(0));
    TKPText *t = static_cast<TKPText *>(Object(0));
    ClickRow("Alignment");
    EXPECT_TRUE(OI()->Editor()->Button()->isVisible());
    Key(Qt::Key_Down, Qt::AltModifier);
    // Alt+Down opens the row's list, which holds four values.
    ASSERT_TRUE(OI()->DropDownForm()->isVisible());
    EXPECT_EQ(OI()->DropDownList()->count(), 4);
    QTest::keyClick(OI()->DropDownList(), Qt::Key_Down);
    // One Down from the current value, then Return: kpRight is taken and the list closes.
    QTest::keyClick(OI()->DropDownList(), Qt::Key_Return);
    EXPECT_FALSE(OI()->DropDownForm()->isVisible());
    EXPECT_EQ(t->Alignment(), kpRight);
    ClickRow("Visible");
    // A double click on a true/false row flips it, and a second one flips it back.
    QTest::mouseDClick(OI()->Editor(), Qt::LeftButton);
    EXPECT_FALSE(t->Visible());
    QTest::mouseDClick(OI()->Editor(), Qt::LeftButton);
    EXPECT_TRUE(t->Visible());
    // A plain row has no button; Alt+Down does nothing there.
    ClickRow("Top");
    EXPECT_FALSE(OI()->Editor()->Button()->isVisible());
    Key(Qt::Key_Down, Qt::AltModifier);
    EXPECT_FALSE(OI()->DropDownForm()->isVisible());
}

TEST_F(InspectorWindowTest, ColourAndFontEditors) {
    Open(MakeForm("two.kpt", 2));
    ClickObject(Object(0));
    ClickObject(Object(1), Qt::ShiftModifier);
    auto *a = static_cast<TKPText *>(Object(0));
    auto *b = static_cast<TKPText *>(Object(1));
    prompts.OnExec = [](QDialog *d) {
        auto *c = qobject_cast<QColorDialog *>(d);
        EXPECT_TRUE(c);
        if (c)
            c->setCurrentColor(QColor(0, 0, 255));
        return int(QDialog::Accepted);
    };
    ClickRow("BrushColor");
    QTest::mouseClick(OI()->Editor()->Button(), Qt::LeftButton);
    // The dialog picked RGB(0,0,255), and the object stores it as 0xFF0000, blue in the high byte.
    // clRed below is then stored as 0x0000FF.
    EXPECT_EQ(a->BrushColor(), 0xFF0000);
    EXPECT_EQ(b->BrushColor(), 0xFF0000);
    // The editor shows the colour by its name.
    EXPECT_EQ(OI()->Editor()->text(), "clBlue");
    // Typing a colour name works as well.
    Type("clRed");
    Key(Qt::Key_Return);
    EXPECT_EQ(b->BrushColor(), 0x0000FF);

    // Only the first object gets charset 134. The check below expects both to end with it.
    a->SetFontCharset(134);
    prompts.OnExec = [](QDialog *d) {
        // The font dialog is looked for as a child of the dialog passed in, next to a colour combo
        // named "Color".
        auto *f = d->findChild<QFontDialog *>();
        EXPECT_TRUE(f);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSize(20);
        font.setBold(true);
        f->setCurrentFont(font);
        auto *color = d->findChild<QComboBox *>(QStringLiteral("Color"));
        color->setCurrentIndex(color->findText(QStringLiteral("clGreen")));
        return int(QDialog::Accepted);
    };
    ClickRow("FontStyle");
    EXPECT_TRUE(OI()->Editor()->isReadOnly());
    Key(Qt::Key_Space); // a space in a read-only editor acts as a double click
    for (TKPText *t : {a, b}) {
        EXPECT_EQ(t->FontSize(), 20);
        // Bold alone gives FontStyle 1. clGreen is 0x008000.
        EXPECT_EQ(t->FontStyle(), 1);
        EXPECT_EQ(t->FontColor(), 0x008000);
        EXPECT_EQ(t->FontCharset(), 134); // the first object's
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(InspectorWindowTest, RegisteredEditorsGetAButtonAndUnhandledOnesWarn) {
    Open(MakeForm("one.kpt", 1));
    // Registering null removes the editor for string lists, so the Text row has no button.
    Window()->Editors().Register(ptStringList, nullptr); // the kind has no editor now
    ClickObject(Object(0));
    ClickRow("Text");
    EXPECT_FALSE(OI()->Editor()->Button()->isVisible());
    std::vector<std::string> asked;
    // The editor records name and type, writes "Edited\r\n" into each object it is given, and
    // returns true.
    Window()->Editors().Register(ptStringList, [&](const TCustomEditorRequest &r) {
        asked.push_back(r.PropName + ":" + r.PropType);
        for (TKorvanStream *o : r.Objects)
            o->SetStrByName(r.PropName, "Edited\r\n");
        return true;
    });
    w->Action("vaPageProp")->trigger(); // the rows are made anew with the next selection
    ClickObject(Object(0));
    ClickRow("Text");
    ASSERT_TRUE(OI()->Editor()->Button()->isVisible());
    // Ctrl+Return on a row with a button runs its editor.
    Key(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(static_cast<TKPText *>(Object(0))->Text(), "Edited\r\n");
    // The designer's double click asks for the Text editor of a text object.
    const QPoint at(w->Design()->Designer().PageToScreenX(Object(0)->Left() + 2),
                    w->Design()->Designer().PageToScreenY(Object(0)->Top() + 2));
    for (ulong time : {100000ul, 100200ul}) { // two presses 200 ms apart: a double click
        // The presses are sent with set timestamps 200 ms apart so they form a double click
        // whatever the real timing. The releases come from QTest.
        QMouseEvent press(QEvent::MouseButtonPress, at, w->Design()->mapToGlobal(at),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        press.setTimestamp(time);
        QApplication::sendEvent(w->Design(), &press);
        QTest::mouseRelease(w->Design(), Qt::LeftButton, {}, at);
    }
    // One entry from Ctrl+Return and one from the designer's double click.
    EXPECT_EQ(asked, (std::vector<std::string>{"Text:String", "Text:String"}));
    Window()->Editors().Register(ptStringList, nullptr);
    EXPECT_FALSE(Window()->Editors().Has(ptStringList));
}

TEST_F(InspectorWindowTest, DuplicateShowNameIsRenamed) {
    TKPEngine e;
    e.Pages(0)->AddText()->SetShowName("Text1");
    e.Pages(0)->AddBarCode()->SetShowName("BarCode1");
    e.Pages(0)->Objects(1)->SetLeft(300);
    SaveFormFile(e, Path("names.kpt").toStdString());
    Open(Path("names.kpt"));
    ClickObject(Object(0));
    ClickRow("ShowName");
    Type("BarCode1");
    Key(Qt::Key_Return);
    // A duplicate name is reported through prompts.Errors, not through the error handler.
    ASSERT_EQ(prompts.Errors.size(), 1u);
    EXPECT_EQ(prompts.Errors[0], QStringLiteral("对象名字重复(BarCode1), 请重新命名!"));
    EXPECT_EQ(static_cast<TKPText *>(Object(0))->ShowName(), "Text1");
    // The object keeps its name, and the editor shows it again.
    EXPECT_EQ(OI()->Editor()->text(), "Text1");
}

TEST_F(InspectorWindowTest, DesignerCommandsDriveTheWindow) {
    Open(MakeForm("one.kpt", 1));
    // Open already showed the window, so this second trigger hides it.
    w->Action("vaProperties")->trigger();
    EXPECT_FALSE(Window()->isVisible());
    // Choosing the default text shows the window again, on that object.
    w->Action("taDefaultText")->trigger();
    EXPECT_TRUE(Window()->isVisible());
    EXPECT_EQ(Window()->ObjPan()->text(), "TKPDefaultText");
    w->Action("vaFormProp")->trigger();
    EXPECT_EQ(Window()->ObjPan()->text(), "TKPForm");
    // Enter in the designer edits the current line of the window.
    ASSERT_TRUE(Activate(w.get()));
    ASSERT_TRUE(w->Action("kaEnter")->isEnabled());
    QTest::keyClick(w.get(), Qt::Key_Return);
    EXPECT_TRUE(OI()->Editor()->isVisible());
    EXPECT_EQ(OI()->Logic().LineIndex(), 0);
    ASSERT_TRUE(Activate(Window()));                  // the window is in use
    EXPECT_FALSE(w->Action("eaDelete")->isEnabled()); // its keys are its own
    // The designer's actions are checked against the state anDesign | anPage.
    ExpectActionsFollow(w->Actions(), w->ActionState(), anDesign | anPage);
    // The form's password shows masked; typing sets a new one.
    ClickRow("Password");
    EXPECT_EQ(OI()->Editor()->echoMode(), QLineEdit::Password);
    Type("pw");
    Key(Qt::Key_Return);
    EXPECT_TRUE(w->Engine()->Form()->CheckPassword("pw"));
    // After the change the line shows the masked value, not the password.
    EXPECT_EQ(OI()->Logic().CurrentLine()->Value, kMaskedValue);
    // Objects deleted while shown leave the window.
    ClickObject(Object(0));
    ASSERT_TRUE(Activate(w.get()));
    ASSERT_TRUE(w->Action("eaDelete")->isEnabled());
    ASSERT_EQ(w->Design()->Designer().Selection().size(), 1u);
    w->Action("eaDelete")->trigger();
    // Deleting the shown object leaves the window with no objects.
    EXPECT_TRUE(OI()->ObjectList().empty());
}

} // namespace
