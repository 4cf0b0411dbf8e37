// The manual in the program's own help window: F1 in a window shows its section with the
// pictures, the back and forward buttons walk the sections seen, the find field finds.
#include "../kpdesigner/DesignerTestSupport.h"
#include "PageSet/Tfrm_set_page.h"
#include "calibration/TdlPrinterCalibration.h"
#include "help/Tfrm_help.h"
#include "input/Tfrm_input.h"
#include "split/Tfrm_split.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>

namespace pressel::test {
namespace {

class HelpWindowTest : public DesignerWindowTest {
protected:
    void SetUp() override {
        DesignerWindowTest::SetUp();
        InstallHelpKey();
        delete HelpWindow(); // each test starts without one
    }
    void TearDown() override { delete HelpWindow(); }
    // Presses F1 in a shown window, as a user does in the window in front.
    static void PressF1(QWidget *window) {
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        QWidget *target = window->focusWidget() ? window->focusWidget() : window;
        QTest::keyClick(target, Qt::Key_F1);
    }
    // The section the help window shows ("<none>" when it is not shown).
    static QString Shown() {
        Tfrm_help *h = HelpWindow();
        if (!h || !h->isVisible())
            return QStringLiteral("<none>");
        EXPECT_EQ(h->Browser()->source().fileName(), "contents.htm");
        return h->Browser()->source().fragment();
    }
    static void Click(const char *button) {
        auto *b = HelpWindow()->findChild<QToolButton *>(QString::fromLatin1(button));
        ASSERT_TRUE(b) << button;
        ASSERT_TRUE(b->isEnabled()) << button;
        QTest::mouseClick(b, Qt::LeftButton);
    }
};

TEST_F(HelpWindowTest, F1ShowsTheSectionOfTheWindowInFront) {
    auto w = MakeWindow();
    PressF1(w.get()); // the designer's own F1 command
    ASSERT_EQ(Shown(), "designer");
    QTextBrowser *browser = HelpWindow()->Browser();
    EXPECT_TRUE(browser->toPlainText().contains("The designer window"));
    // Its pictures come with it.
    const QVariant picture =
        browser->document()->resource(QTextDocument::ImageResource, QUrl("images/designer.png"));
    QImage image = picture.value<QImage>();
    if (image.isNull())
        image = QImage::fromData(picture.toByteArray());
    EXPECT_GT(image.width(), 100);
    EXPECT_EQ(HelpWindow()->windowTitle(), "Pressel 帮助 - Pressel user manual");

    // The windows of the program, each in front in turn.
    w->Action("faBatchPrint")->trigger();
    ASSERT_TRUE(w->BatchWindow());
    PressF1(w->BatchWindow());
    EXPECT_EQ(Shown(), "batch");
    PressF1(w->InputWindow());
    EXPECT_EQ(Shown(), "input");
    w->InputWindow()->hide();
    PressF1(HelpWindow()); // F1 in the help window keeps its page
    EXPECT_EQ(Shown(), "input");
    PressF1(w.get());
    EXPECT_EQ(Shown(), "designer");
}

TEST_F(HelpWindowTest, F1InAModalWindowGivesAHelpWindowThatCanBeUsed) {
    auto w = MakeWindow();
    w->show();
    // Page setup, calibration and the preview run modal: the help window belongs to them
    // meanwhile, so the modal run does not block it.
    struct Seen {
        QString Topic;
        QWidget *Owner = nullptr;
    };
    std::vector<Seen> seen;
    prompts.OnExec = [&](QDialog *d) {
        QTimer::singleShot(0, d, [&, d] {
            PressF1(d);
            seen.push_back({Shown(), HelpWindow() ? HelpWindow()->parentWidget() : nullptr});
            d->reject();
        });
        return d->exec();
    };
    w->Action("faPageSet")->trigger();
    w->Action("faCalibrate")->trigger();
    w->Action("faPreview")->trigger();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].Topic, "pagesetup");
    EXPECT_EQ(seen[0].Owner, w->PageSetupWindow());
    EXPECT_EQ(seen[1].Topic, "printing");
    EXPECT_EQ(seen[1].Owner, w->CalibrationWindow());
    EXPECT_EQ(seen[2].Topic, "printing"); // the preview, gone with its help window now
    EXPECT_NE(seen[2].Owner, nullptr);
    // Back in the designer, the help window is a window of its own again.
    PressF1(w.get());
    EXPECT_EQ(Shown(), "designer");
    EXPECT_EQ(HelpWindow()->parentWidget(), nullptr);
}

TEST_F(HelpWindowTest, BackForwardAndFind) {
    auto w = MakeWindow();
    PressF1(w.get());
    w->Action("faBatchPrint")->trigger();
    PressF1(w->BatchWindow());
    ASSERT_EQ(Shown(), "batch");
    Tfrm_help *help = HelpWindow();
    EXPECT_FALSE(help->findChild<QToolButton *>("Button_forward")->isEnabled());
    Click("Button_back");
    EXPECT_EQ(Shown(), "designer");
    Click("Button_forward");
    EXPECT_EQ(Shown(), "batch");
    Click("Button_home");
    EXPECT_EQ(Shown(), "");
    Click("Button_back");
    EXPECT_EQ(Shown(), "batch");

    // Find: typed into the find field, Enter finds, the button finds the next one, going
    // round at the end; a text the manual lacks is said so.
    QLineEdit *find = help->FindEdit();
    help->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(help));
    QTest::keyClick(help->Browser(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(find->hasFocus());
    QTest::keyClicks(find, "split template");
    QTest::keyClick(find, Qt::Key_Return);
    QTextCursor first = help->Browser()->textCursor();
    EXPECT_EQ(first.selectedText().toLower(), "split template");
    Click("Button_findNext");
    QTextCursor second = help->Browser()->textCursor();
    EXPECT_EQ(second.selectedText().toLower(), "split template");
    EXPECT_NE(second.position(), first.position());
    for (int i = 0; i < 20 && help->Browser()->textCursor().position() != first.position(); ++i)
        Click("Button_findNext");
    EXPECT_EQ(help->Browser()->textCursor().position(), first.position()) << "goes round";
    auto *found = help->findChild<QLabel *>("Label_found");
    EXPECT_EQ(found->text(), "");
    find->clear();
    QTest::keyClicks(find, "no such words here");
    QTest::keyClick(find, Qt::Key_Return);
    EXPECT_EQ(found->text(), "找不到“no such words here”");
}

} // namespace
} // namespace pressel::test
