// The preview window with real events: fields filled through keys and clicks on the copy
// of the form, Save handing it back, the close question, page tabs and keys, virtual pages
// printed to a PDF, export, clear, open, and the options and settings it leaves.
#include "../kpdesigner/DesignerTestSupport.h"

#include "../common/ActionWalk.h"

#include "QtPrinter.h"
#include "kpclasses/Print.h"
#include "kpcontrols/TKPActiveDisplay.h"
#include "kpedit/TKPCheckbox.h"
#include "kpedit/TKPCombobox.h"
#include "kpedit/TKPEdit.h"
#include "preview/PreviewRunner.h"
#include "preview/TdlKPPreview.h"
#include "text/CodePage.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QScreen>
#include <QScrollArea>
#include <QTabBar>
#include <QTest>
#include <QToolBar>

#include <cstdio>

using namespace pressel;
using namespace pressel::test;

namespace {

// Runs a shell command through popen and returns all of its standard output. If the command cannot
// start it returns an empty string, so the checks that use it fail instead of crashing.
std::string Shell(const std::string &cmd) {
    std::string out;
    FILE *p = popen(cmd.c_str(), "r");
    if (!p)
        return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    pclose(p);
    return out;
}

const QString kPreview = QStringLiteral("预览");

class PreviewWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The system code page is set before the caption goes through DocString, so the window
        // titles compare as the Chinese caption.
        CodePage::SetSystem("936");
        ASSERT_TRUE(dir.isValid());
        source.SetPreviewCaption(DocString(kPreview));
        // Each test starts at zoom "100", which is why za100 is checked when the window opens.
        source.SetPreviewZoom("100");
    }
    void TearDown() override {
        // The handlers are global, so they are cleared to keep a later test from using this test's
        // callbacks.
        PreviewHandler() = nullptr;
        PrintDialogHandler() = nullptr;
    }
    // Adds an active field at left 40 and turns autosize off. Checkboxes are 16 by 16 and other
    // fields 160 by 24, so fields placed 40 apart in top never overlap and a click hits only one
    // of them.
    TKPField *Field(TKPPage *page, const char *name, int tabOrder, TkpFieldformat format, int top) {
        TKPField *f = page->AddField();
        f->SetFieldName(name);
        f->SetFormat(format);
        f->SetAutosize(false);
        f->SetLeft(40);
        f->SetTop(top);
        f->SetWidth(format == kpCheckbox ? 16 : 160);
        f->SetHeight(format == kpCheckbox ? 16 : 24);
        f->SetTabOrder(tabOrder);
        f->SetActive(true);
        return f;
    }
    // The copy's field of that name in a window.
    static TKPField *CopyField(TdlKPPreview &w, const char *name) {
        // Looks in the window's own engine, the copy the window edits, and not in `source`.
        return w.Engine().FindField(name);
    }
    // Clicks the centre of a field in page units, scaled by the zoom and offset by the page's
    // place in the display. At zoom 1, a field at left 40, width 160, top 40 and height 24 is
    // clicked at (Left + 120, Top + 52).
    static void Click(TdlKPPreview &w, TKPField *f) {
        TKPActiveDisplay *d = w.ActiveDisplay();
        TRect r = d->PageRect();
        QPoint at(r.Left + int((f->Left() + f->Width() / 2) * d->ZoomFactor()),
                  r.Top + int((f->Top() + f->Height() / 2) * d->ZoomFactor()));
        QTest::mouseClick(d, Qt::LeftButton, {}, at, 500);
    }
    static void Show(QDialog *d) {
        d->show();
        d->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(d));
    }
    // Runs the window through the engine's Preview operation; during the modal run the
    // test acts on the shown window.
    bool Preview(const std::function<void(TdlKPPreview &)> &act) {
        // The result is set to Rejected first, so a window closed without Save makes Preview
        // return false. Otherwise the result left by the window's commands is returned.
        prompts.OnExec = [act](QDialog *d) {
            auto *w = qobject_cast<TdlKPPreview *>(d);
            EXPECT_NE(w, nullptr);
            if (!w)
                return int(QDialog::Rejected);
            w->setResult(QDialog::Rejected);
            Show(w);
            act(*w);
            return w->result();
        };
        // The window is installed to take its prompts from this fixture, and source.Preview() then
        // runs it modally through OnExec.
        InstallPreviewWindow(nullptr, [this] { return &prompts; });
        return source.Preview();
    }

    QTemporaryDir dir;
    TKPEngine source;
    ScriptedPrompts prompts;
};

} // namespace

TEST_F(PreviewWindowTest, FieldsFilledByKeysGoBackOnlyWithSave) {
    TKPPage *page = source.Pages(0);
    Field(page, "Name", 0, kpText, 40);
    // The tab orders 0 to 3 set the order that Tab and Return move through. Total is inactive and
    // works out Count times 2, so it shows 42 while 21 is still only in the copy.
    Field(page, "Count", 1, kpInteger, 80);
    Field(page, "Paid", 2, kpCheckbox, 120);
    TKPField *color = Field(page, "Color", 3, kpCombolist, 160);
    color->SetComboItems("red\r\ngreen\r\nblue");
    color->SetData("red");
    TKPField *total = Field(page, "Total", 9, kpInteger, 200);
    total->SetActive(false);
    total->SetExpression("<Count>*2");
    source.SetPreviewOptions(kDefaultPreviewOptions | PreviewBit(kpSaveButton));
    std::vector<std::string> created;
    // Called for each editor the window makes; the created list holds just the four active fields
    // in tab order, and Total is not among them.
    source.OnPreviewCreateControl = [&created](TKPEngine *, TKPField *f, void *editor) {
        created.push_back(f->FieldName());
        EXPECT_NE(editor, nullptr);
    };

    const bool saved = Preview([](TdlKPPreview &w) {
        EXPECT_EQ(w.windowTitle(), QStringLiteral("预览 - Page 1 of 1"));
        EXPECT_FALSE(w.Action("paNext")->isEnabled()); // one page: no page buttons
        EXPECT_TRUE(w.Action("faSave")->isVisible());
        Click(w, CopyField(w, "Name"));
        TKPActiveDisplay *d = w.ActiveDisplay();
        QTest::keyClicks(d->FieldEdit(), "Ann");
        QTest::keyClick(d->FieldEdit(), Qt::Key_Tab);
        QTest::keyClicks(d->FieldEdit(), "21");
        QTest::keyClick(d->FieldEdit(), Qt::Key_Return); // Enter moves on like Tab
        ASSERT_EQ(d->ActiveField(), CopyField(w, "Paid"));
        QTest::keyClick(d->FieldCheckbox(), Qt::Key_Space);
        QTest::keyClick(d->FieldCheckbox(), Qt::Key_Tab);
        ASSERT_EQ(d->ActiveField(), CopyField(w, "Color"));
        QTest::keyClick(d->FieldCombobox(), Qt::Key_Down);
        QTest::keyClick(d->FieldCombobox(), Qt::Key_Down); // red, then green
        EXPECT_EQ(CopyField(w, "Total")->Data(), "42");
        // Ctrl+S commits the editor still open on Color, returns true and hands the copy's data
        // back to `source`. Total's 42 comes back along with the typed fields.
        QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier); // Save commits the open editor
    });
    EXPECT_TRUE(saved);
    EXPECT_EQ(source.FindField("Name")->Data(), "Ann");
    EXPECT_EQ(source.FindField("Count")->Data(), "21");
    EXPECT_TRUE(source.FindField("Paid")->AsBoolean());
    EXPECT_EQ(source.FindField("Color")->Data(), "green");
    EXPECT_EQ(source.FindField("Total")->Data(), "42");
    EXPECT_EQ(created, (std::vector<std::string>{"Name", "Count", "Paid", "Color"}));
    // Once the run is over the source no longer points at a preview engine.
    EXPECT_EQ(source.PreviewEngine, nullptr);
}

TEST_F(PreviewWindowTest, CloseAsksOnlyWithSaveShownAndAnEdit) {
    Field(source.Pages(0), "Name", 0, kpText, 40)->SetData("old");
    auto typeAndClose = [](const char *text) {
        return [text](TdlKPPreview &w) {
            Click(w, CopyField(w, "Name"));
            w.ActiveDisplay()->FieldEdit()->selectAll();
            QTest::keyClicks(w.ActiveDisplay()->FieldEdit(), text);
            QTest::keyClick(&w, Qt::Key_Q, Qt::ControlModifier);
        };
    };
    // Without the Save button closing never asks and the edits are lost.
    EXPECT_FALSE(Preview(typeAndClose("lost")));
    EXPECT_TRUE(prompts.Questions.empty());
    EXPECT_EQ(source.FindField("Name")->Data(), "old");

    source.SetPreviewOptions(kDefaultPreviewOptions | PreviewBit(kpSaveButton));
    // With Save shown, the one No discards the edit and Preview returns false, asking one
    // question.
    prompts.Confirms = {TDesignerPrompts::No};
    EXPECT_FALSE(Preview(typeAndClose("discarded")));
    EXPECT_EQ(source.FindField("Name")->Data(), "old");
    // Cancel answers the close box and keeps the window; Yes answers Escape and saves. With the No
    // before them, three questions are asked in all.
    prompts.Confirms = {TDesignerPrompts::Cancel, TDesignerPrompts::Yes};
    EXPECT_TRUE(Preview([](TdlKPPreview &w) {
        Click(w, CopyField(w, "Name"));
        w.ActiveDisplay()->FieldEdit()->selectAll();
        QTest::keyClicks(w.ActiveDisplay()->FieldEdit(), "kept");
        w.close(); // the close box asks too; Cancel keeps the window open
        EXPECT_TRUE(w.isVisible());
        QTest::keyClick(&w, Qt::Key_Escape); // closes as Close does: Yes saves
    }));
    EXPECT_EQ(prompts.Questions, (std::vector<QString>(3, QStringLiteral("Save changes?"))));
    EXPECT_EQ(source.FindField("Name")->Data(), "kept");
}

TEST_F(PreviewWindowTest, PageTabsKeysAndTheOptionsTheUserLeaves) {
    source.Pages(0)->SetPageName("Front");
    source.AddPage()->SetPageName("Back");
    source.AddPage()->SetPageName("Notes");
    // The main toolbar option is taken out before the window opens, so the window starts with its
    // toolbar hidden and the action unchecked.
    source.SetPreviewOptions(kDefaultPreviewOptions & ~PreviewBit(kpToolbar));
    Preview([](TdlKPPreview &w) {
        EXPECT_TRUE(w.ToolbarMain()->isHidden());
        EXPECT_FALSE(w.Action("vaMainToolbar")->isChecked());
        EXPECT_TRUE(w.Action("za100")->isChecked());
        ASSERT_EQ(w.Tabs()->count(), 3);
        EXPECT_EQ(w.Tabs()->tabText(1), "Back");
        EXPECT_FALSE(w.Action("paPrior")->isEnabled());
        // Ctrl+PageDown goes to the next page, Ctrl+End to the last and Ctrl+Home to the first;
        // the title follows the page shown.
        QTest::keyClick(&w, Qt::Key_PageDown, Qt::ControlModifier);
        EXPECT_EQ(w.ActiveDisplay()->PageIndex(), 1);
        EXPECT_EQ(w.windowTitle(), QStringLiteral("预览 - Page 2 of 3"));
        QTest::keyClick(&w, Qt::Key_End, Qt::ControlModifier);
        EXPECT_EQ(w.ActiveDisplay()->PageIndex(), 2);
        EXPECT_FALSE(w.Action("paNext")->isEnabled());
        QTest::keyClick(&w, Qt::Key_Home, Qt::ControlModifier);
        EXPECT_EQ(w.windowTitle(), QStringLiteral("预览 - Page 1 of 3"));
        const int before = w.ActiveDisplay()->width();
        // F7 picks the page-width zoom. The display's width changes and stays within the scroll
        // box.
        QTest::keyClick(&w, Qt::Key_F7); // fit the width
        EXPECT_TRUE(w.Action("zaPW")->isChecked());
        EXPECT_NE(w.ActiveDisplay()->width(), before);
        EXPECT_LE(w.ActiveDisplay()->width(), w.ScrollBox()->width());
        // Toolbar, tabs and window state changed here are written back into the source's preview
        // options when the window closes, and so is the zoom, as "PW".
        w.Action("vaBottomTabs")->trigger();
        w.Action("vaMainToolbar")->trigger();
        w.showMaximized();
        QTest::keyClick(&w, Qt::Key_Q, Qt::ControlModifier);
    });
    const TkpPreviewOptions o = source.PreviewOptions();
    EXPECT_TRUE(HasPreviewOption(o, kpToolbar));
    EXPECT_FALSE(HasPreviewOption(o, kpBottomTabs));
    // Maximised on a screen wider than 640 pixels.
    EXPECT_EQ(HasPreviewOption(o, kpMaximized),
              QGuiApplication::primaryScreen()->geometry().width() > 640);
    EXPECT_EQ(source.PreviewZoom(), "PW");
}

TEST_F(PreviewWindowTest, EveryActionFollowsThePageAndTheOptions) {
    source.AddPage();
    source.AddPage();
    source.SetPreviewOptions(kDefaultPreviewOptions & ~PreviewBit(kpAllowExport));
    Preview([](TdlKPPreview &w) {
        // Export is taken out of the options, so only Clear, Open and Print stay allowed; the page
        // flags say which of Prior and Next may be enabled.
        const TActionNeeds allowed = anClearAllowed | anOpenAllowed | anPrintAllowed;
        ExpectActionsFollow(w.Actions(), w.ActionState(), allowed | anPageAfter);
        QTest::keyClick(&w, Qt::Key_PageDown, Qt::ControlModifier);
        ExpectActionsFollow(w.Actions(), w.ActionState(), allowed | anPageBefore | anPageAfter);
        // Clicking the third tab jumps straight to the last page, which leaves only a page before
        // it.
        QTest::mouseClick(w.Tabs(), Qt::LeftButton, {}, w.Tabs()->tabRect(2).center());
        ExpectActionsFollow(w.Actions(), w.ActionState(), allowed | anPageBefore);
        QTest::keyClick(&w, Qt::Key_Q, Qt::ControlModifier);
    });
}

TEST_F(PreviewWindowTest, VirtualPagesShowAndPrintThroughTheOwnersEvents) {
    TKPText *text = source.Pages(0)->AddText();
    text->SetShowName("Slip");
    std::vector<int> shown;
    // The owner asks for three virtual pages. Each is drawn from form page 0, and the show event
    // fills its text before each slip is shown or printed.
    source.OnPreviewPageCount = [](TKPEngine *, int &count) { count = 3; };
    source.OnPreviewPageShow = [&shown](TKPEngine *e, int virtualPage, int &) {
        shown.push_back(virtualPage);
        // The owner fills the page for each slip it shows or prints.
        auto *t = static_cast<TKPText *>(e->Pages(0)->Objects(0));
        t->SetText("Slip number " + std::to_string(virtualPage + 1));
    };
    const std::string pdf = dir.filePath("slips.pdf").toStdString();
    auto backend = TQtPrinterBackend::ToPdf(pdf);
    // The PDF backend stays installed for the whole test, so every print in the run goes to
    // slips.pdf.
    TScopedPrinterBackend installed(backend.get());
    int dialogs = 0;
    PrintDialogHandler() = [&dialogs](TPrintDialogRequest &r) {
        ++dialogs;
        // The print dialog is offered all three virtual pages, from 1 to 3.
        EXPECT_EQ(r.MaxPage, 3);
        EXPECT_EQ(r.From, 1);
        EXPECT_EQ(r.To, 3);
        return true;
    };
    Preview([&shown](TdlKPPreview &w) {
        ASSERT_EQ(w.Tabs()->count(), 3);
        EXPECT_EQ(w.Tabs()->tabText(2), "Page 3");
        w.Tabs()->setCurrentIndex(1);
        EXPECT_EQ(w.ActiveDisplay()->PageIndex(), 0); // every slip is the form's page
        EXPECT_EQ(w.windowTitle(), QStringLiteral("预览 - Page 2 of 3"));
        shown.clear();
        QTest::keyClick(&w, Qt::Key_P, Qt::ControlModifier);
        // Printing shows slips 0, 1 and 2 to print them, then shows slip 1 again because its tab
        // is current. The display then points back at the window's engine and keeps its title.
        EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 1})); // printed, then shown again
        EXPECT_EQ(w.ActiveDisplay()->FormEngine(), &w.Engine());
        EXPECT_EQ(w.windowTitle(), QStringLiteral("预览 - Page 2 of 3"));
        QTest::keyClick(&w, Qt::Key_Q, Qt::ControlModifier);
    });
    EXPECT_EQ(dialogs, 1);
    const std::string words = Shell("pdftotext '" + pdf + "' - 2>/dev/null");
    EXPECT_NE(words.find("Slip number 1"), std::string::npos) << words;
    EXPECT_NE(words.find("Slip number 3"), std::string::npos) << words;
    // The PDF holds three pages, with the first and the last slip's text.
    EXPECT_NE(Shell("pdfinfo '" + pdf + "' | grep '^Pages:'").find(" 3\n"), std::string::npos);
    // The preview's job title, as its characters.
    EXPECT_EQ(Shell("pdfinfo '" + pdf + "' | sed -n 's/^Title: *//p'"), "预览打印\n");
}

TEST_F(PreviewWindowTest, ClearExportAndOpenWorkOnTheCopy) {
    Field(source.Pages(0), "Name", 0, kpText, 40)->SetData("Ann");
    const QString other = dir.filePath("other.kpt");
    {
        TKPEngine e;
        e.Pages(0)->SetPageName("Other 1");
        e.AddPage()->SetPageName("Other 2");
        SaveFormFile(e, other.toStdString());
    }
    // The two Ctrl+N presses take No and then Yes. The exports use the save names in order; each
    // name has no extension, and the file gets the one of the filter chosen.
    prompts.Confirms = {TDesignerPrompts::No, TDesignerPrompts::Yes};
    prompts.SaveNames = {{dir.filePath("out"), 12}, {dir.filePath("form"), 5}};
    // Only one open name is queued, so the second Open finds none and is cancelled, leaving the
    // loaded form.
    prompts.OpenNames = {other};
    Preview([this](TdlKPPreview &w) {
        QTest::keyClick(&w, Qt::Key_N, Qt::ControlModifier); // No: nothing is cleared
        EXPECT_EQ(CopyField(w, "Name")->Data(), "Ann");
        QTest::keyClick(&w, Qt::Key_E, Qt::ControlModifier); // the PDF filter
        EXPECT_TRUE(QFileInfo::exists(dir.filePath("out.pdf")));
        QTest::keyClick(&w, Qt::Key_N, Qt::ControlModifier); // Yes
        EXPECT_EQ(CopyField(w, "Name")->Data(), "");
        QTest::keyClick(&w, Qt::Key_E, Qt::ControlModifier); // the text form filter
        w.Action("faOpen")->trigger();
        ASSERT_EQ(w.Tabs()->count(), 2);
        EXPECT_EQ(w.Tabs()->tabText(1), "Other 2");
        EXPECT_EQ(w.windowTitle(), QStringLiteral("预览 - Page 1 of 2"));
        w.Action("faOpen")->trigger(); // cancelled: the form stays
        EXPECT_EQ(w.Tabs()->count(), 2);
        QTest::keyClick(&w, Qt::Key_Q, Qt::ControlModifier);
    });
    EXPECT_EQ(prompts.Questions,
              (std::vector<QString>(2, QStringLiteral("Clear all field data?"))));
    // Clearing, exporting and opening all work on the copy, so `source` keeps "Ann". The form
    // exported after the clear has an empty Name.
    EXPECT_EQ(source.FindField("Name")->Data(), "Ann"); // the source is untouched
    TKPEngine exported;
    LoadFormFile(exported, dir.filePath("form.kpt").toStdString());
    ASSERT_NE(exported.FindField("Name"), nullptr);
    EXPECT_EQ(exported.FindField("Name")->Data(), "");
    EXPECT_TRUE(prompts.Errors.empty());
}

TEST_F(PreviewWindowTest, DisabledCommandsAndLoadErrorsKeepTheWindowOpen) {
    // Print and Clear are taken out, so their actions are disabled and Ctrl+N asks nothing.
    source.SetPreviewOptions(kDefaultPreviewOptions & ~PreviewBit(kpAllowPrint) &
                             ~PreviewBit(kpAllowClear));
    const QString bad = dir.filePath("bad.kpb");
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a form");
    }
    prompts.OpenNames = {bad};
    Preview([](TdlKPPreview &w) {
        EXPECT_FALSE(w.Action("faPrint")->isEnabled());
        EXPECT_FALSE(w.Action("faClear")->isEnabled());
        EXPECT_TRUE(w.Action("faExport")->isEnabled());
        QTest::keyClick(&w, Qt::Key_N, Qt::ControlModifier); // disabled: no question
        // The file is not a form, so loading reports one error and the window stays open. The tabs
        // follow whatever pages the engine has after the failed load.
        w.Action("faOpen")->trigger();
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(w.Tabs()->count(), w.Engine().PageCount()); // the form as the loader left it
        QTest::keyClick(&w, Qt::Key_Q, Qt::ControlModifier);
    });
    EXPECT_EQ(prompts.Errors.size(), 1u);
    EXPECT_TRUE(prompts.Questions.empty());
}

TEST_F(DesignerWindowTest, PreviewCommandUsesAndWritesThePreviewSettings) {
    TStringList s;
    s.Lines = {"register=N", "pvButtonCaptions=N", "pvZoom=75"};
    // designer.dat starts with captions off and zoom 75, and Ctrl+W opens the preview with those
    // settings.
    SaveSettingsFile(s, ProgramFile("designer.dat"));
    auto w = MakeWindow();
    w->Engine()->Pages(0)->AddText()->SetText("design");
    bool captionsShown = true;
    std::string zoom;
    prompts.OnExec = [&](QDialog *d) {
        auto *p = qobject_cast<TdlKPPreview *>(d);
        EXPECT_NE(p, nullptr);
        if (!p)
            return int(QDialog::Rejected);
        captionsShown = p->Action("vaButtonCaptions")->isChecked();
        zoom = p->ZoomCode();
        // The preview works on a copy of the design with its one text.
        EXPECT_EQ(p->Engine().Pages(0)->ObjectCount(), 1);
        p->Action("vaPageTabs")->trigger();
        p->Action("za50")->trigger();
        // The run is rejected, yet the page tabs and the 50 zoom changed in it still reach the
        // designer's settings, along with pvToolbar and pvmaximize.
        return int(QDialog::Rejected);
    };
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    QTest::keyClick(w.get(), Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(captionsShown);
    EXPECT_EQ(zoom, "75");
    const TStringList &after = w->Settings();
    EXPECT_EQ(after.Value("pvButtonCaptions"), "N");
    EXPECT_EQ(after.Value("pvPageTabs"), "N");
    EXPECT_EQ(after.Value("pvToolbar"), "Y");
    EXPECT_EQ(after.Value("pvmaximize"), "N");
    EXPECT_EQ(after.Value("pvZoom"), "50");
    EXPECT_TRUE(prompts.Errors.empty());
}
