/*
 * Drives the designer's main window through its actions, keys and close requests, then checks what
 * it shows, writes to disk and reports. Each test builds a window with MakeWindow and queues the
 * answers that the dialogs would give in the fixture's prompts (Confirms, OpenNames, SaveNames,
 * Inputs, OnExec) before it triggers an action. Afterwards it reads the recorded Errors,
 * Questions, Infos and SavePresets. Settings files sit under ProgramFile, and designer.dat is read
 * back only after the window is reset or closed. Saved forms are checked by loading them into a
 * separate TKPEngine, so the check does not depend on what the window has in memory.
 */
#include "DesignerTestSupport.h"

#include "PageSet/Tfrm_set_page.h"
#include "kpdesigner/DesignSurface.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QSpinBox>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QFile>
#include <QFileInfo>
#include <QStatusBar>
#include <QTabBar>
#include <QTest>

#include <filesystem>
#include <QToolBar>

#include <functional>
#include <set>

using namespace pressel;
using namespace pressel::test;

namespace {

// Reads the whole file as raw bytes so that line ends stay exactly as written. A file that cannot
// be opened yields an empty string, which makes the caller's comparison fail instead of throwing.
std::string FileBytes(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll().toStdString();
}

} // namespace

// With no designer.dat present, creating and destroying a window writes every setting in a fixed
// order with CRLF line ends. It also installs the desktop entry and the MIME package under
// XDG_DATA_HOME.
TEST_F(DesignerWindowTest, FirstStartWritesSettingsInFileOrderAndRegisters) {
    MakeWindow().reset();
    const std::string raw = FileBytes(QString::fromStdString(ProgramFile("designer.dat")));
    // The first 12 bytes are "maximize=N" followed by CR and LF. This checks the line end on disk,
    // which ReadSettings would hide.
    EXPECT_EQ(raw.substr(0, 12), "maximize=N\r\n");
    TStringList s = ReadSettings();
    std::vector<std::string> want = {
        "maximize=N",  "maintoolbar=Y",    "objecttoolbar=Y", "aligntoolbar=Y",
        "statusbar=Y", "buttoncaptions=Y", "sidetoolbars=Y",  "bottomtabs=Y",
        "centered=Y",  "rulers=Y",         "margins=Y",       "form=Y",
        "fields=Y",    "backgrounds=Y",    "units=IN",        "zoom=100"};
    // The insert goes before the last two entries, so printbackground sits between backgrounds=Y
    // and units=IN, giving 17 lines in all.
    want.insert(want.end() - 2, "printbackground=Y");
    EXPECT_EQ(s.Lines, want);
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    EXPECT_TRUE(QFileInfo::exists(data + "/applications/pressel.desktop"));
    EXPECT_TRUE(QFileInfo::exists(data + "/mime/packages/pressel.xml"));
}

// Values are compared in their exact case. "maintoolbar=n" is not N, so the main toolbar stays on
// and is written back as Y. The name lookup does find OBJECTTOOLBAR=N, which turns the object
// toolbar off.
TEST_F(DesignerWindowTest, TogglesAreReadWithExactCase) {
    TStringList s;
    s.Lines = {"maintoolbar=n", "OBJECTTOOLBAR=N", "statusbar=N",
               "garbage",       "units=CM",        "zoom=50",
               "bottomtabs=N",  "register=N",      "history0=/no/such/file.kpb"};
    // The line "garbage" and the history entry for a missing file test how unknown and stale lines
    // survive a rewrite.
    SaveSettingsFile(s, ProgramFile("designer.dat"));
    auto w = MakeWindow();
    EXPECT_TRUE(w->Action("vaMainToolbar")->isChecked());
    EXPECT_FALSE(w->ToolbarMain()->isHidden());
    EXPECT_FALSE(w->Action("vaObjectToolbar")->isChecked());
    EXPECT_TRUE(w->ToolbarAdd()->isHidden());
    EXPECT_TRUE(w->statusBar()->isHidden());
    EXPECT_TRUE(w->Action("vaCM")->isChecked());
    EXPECT_FALSE(w->Action("vaInches")->isChecked());
    EXPECT_TRUE(w->Action("za50")->isChecked());
    // zoom=50 sets both the checked zoom action and the design surface's scale.
    EXPECT_EQ(w->Design()->Scale(), 50);
    EXPECT_EQ(w->Tabs()->shape(), QTabBar::RoundedNorth);
    EXPECT_EQ(w->History().VisibleCount(), 0); // the missing file dropped out
    w.reset();
    TStringList out = ReadSettings();
    EXPECT_EQ(out.Value("maintoolbar"), "Y");
    EXPECT_EQ(out.Value("objecttoolbar"), "N");
    EXPECT_EQ(out.Value("units"), "CM");
    EXPECT_EQ(out.Value("zoom"), "50");
    EXPECT_EQ(out.Value("register"), "N");
    // The history entry was dropped when the window loaded, so it is not written back out.
    EXPECT_EQ(out.IndexOfName("history0"), -1);
    // The unknown line "garbage" keeps its place in the rewritten file. It is at index 3, just as
    // in the input.
    EXPECT_EQ(out.Lines[3], "garbage");
}

// Each view action flips its state on every trigger. Rulers go off and back on in the engine's
// paint options, and the unit switches to centimetres.
TEST_F(DesignerWindowTest, ViewTogglesAndUnits) {
    auto w = MakeWindow();
    w->Action("vaCM")->trigger();
    w->Action("vaRulers")->trigger();
    // kpShowRulers is a bit number within PaintOptions, so the mask is 1 shifted left by it.
    EXPECT_FALSE(w->Engine()->PaintOptions() & (1u << kpShowRulers));
    w->Action("vaRulers")->trigger();
    EXPECT_TRUE(w->Engine()->PaintOptions() & (1u << kpShowRulers));
    EXPECT_TRUE(w->Action("vaCM")->isChecked());
    EXPECT_EQ(w->Engine()->RulerUnits(), kpCentimeters);
    // Object toolbar off, then the side layout off: both bars at the top, both checked.
    w->Action("vaObjectToolbar")->trigger();
    EXPECT_TRUE(w->ToolbarAdd()->isHidden());
    w->Action("vaSideToolbars")->trigger();
    EXPECT_EQ(w->toolBarArea(w->ToolbarAdd()), Qt::TopToolBarArea);
    EXPECT_EQ(w->toolBarArea(w->ToolbarAlign()), Qt::TopToolBarArea);
    EXPECT_FALSE(w->ToolbarAdd()->isHidden());
    EXPECT_TRUE(w->Action("vaObjectToolbar")->isChecked());
    EXPECT_TRUE(w->Action("vaAlignToolbar")->isChecked());
    // Triggering the side layout a second time puts the object bar on the left and the align bar
    // on the right.
    w->Action("vaSideToolbars")->trigger();
    EXPECT_EQ(w->toolBarArea(w->ToolbarAdd()), Qt::LeftToolBarArea);
    EXPECT_EQ(w->toolBarArea(w->ToolbarAlign()), Qt::RightToolBarArea);
    // Button captions are on by default, so one trigger leaves the main toolbar with icons only.
    w->Action("vaButtonCaptions")->trigger();
    EXPECT_EQ(w->ToolbarMain()->toolButtonStyle(), Qt::ToolButtonIconOnly);
}

// Opening nine files fills the eight-entry history, and the ninth push drops the oldest. Reopening
// a file that is already listed moves it to the front without growing the list.
TEST_F(DesignerWindowTest, HistoryKeepsEightAndMovesReopenedToTop) {
    auto w = MakeWindow();
    std::vector<QString> files;
    for (int i = 1; i <= 9; ++i)
        files.push_back(MakeForm(QString("f%1.kpt").arg(i), 1));
    for (const QString &f : files) {
        // Each Open trigger uses one queued name. An error from any of the opens stops the test
        // and prints the first message.
        prompts.OpenNames.push_back(f);
        w->Action("faOpen")->trigger();
        ASSERT_TRUE(prompts.Errors.empty()) << prompts.Errors[0].toStdString();
    }
    EXPECT_EQ(w->CurrentFileName(), files[8]);
    EXPECT_EQ(w->History().Entries[0], files[8].toStdString());
    // The list is newest first: entry 0 is f9, and entry 7 is f2 (files[1]).
    EXPECT_EQ(w->History().Entries[7], files[1].toStdString()); // f1 dropped out
    prompts.OpenNames.push_back(files[4]);
    w->Action("faOpen")->trigger();
    EXPECT_EQ(w->History().Entries[0], files[4].toStdString());
    // f5 (files[4]) was already listed, so it moves to the top and the count stays at 8.
    EXPECT_EQ(w->History().VisibleCount(), 8);
    // Reopen through the menu entry of the history.
    QAction *entry = w->findChild<QAction *>("history3");
    ASSERT_TRUE(entry);
    // The name is copied before the trigger because the entries shift when it moves to the top.
    const std::string third = w->History().Entries[3];
    entry->trigger();
    EXPECT_EQ(w->History().Entries[0], third);
    EXPECT_EQ(w->CurrentFileName().toStdString(), third);
    // Reopening an entry whose file was deleted says why and drops the entry.
    const std::string gone = w->History().Entries[1];
    QFile::remove(FileNameText(gone));
    w->findChild<QAction *>("history1")->trigger();
    ASSERT_EQ(prompts.Errors.size(), 1u);
    EXPECT_TRUE(prompts.Errors[0].contains(FileNameText(gone)));
    EXPECT_EQ(w->History().VisibleCount(), 7);
    EXPECT_FALSE(w->findChild<QAction *>("history1")->isVisible());
    // The failed reopen leaves the engine holding one page instead of clearing it.
    EXPECT_EQ(w->Engine()->PageCount(), 1);
    w->Action("faClearHistory")->trigger();
    EXPECT_EQ(w->History().VisibleCount(), 0);
    w.reset();
    // Clearing the history also empties what is stored, so no history0 line is written.
    EXPECT_EQ(ReadSettings().IndexOfName("history0"), -1);
}

// Before New or Open discards changes, the window asks. Cancel keeps the form. Yes saves it and
// then stops. No discards it, and New starts an empty form.
TEST_F(DesignerWindowTest, NewAndOpenOnAModifiedFormFollowTheAnswer) {
    auto w = MakeWindow();
    w->Engine()->Pages(0)->AddText();
    ASSERT_TRUE(w->Modified());
    // Cancel: nothing happens.
    prompts.Confirms = {TDesignerPrompts::Cancel};
    w->Action("faNew")->trigger();
    EXPECT_EQ(w->Engine()->Pages(0)->ObjectCount(), 1);
    EXPECT_EQ(prompts.Questions.back(), "Do you want to save changes to \"untitled\"?");
    // Yes: saves (Save As, "invoice" with the text filter) and leaves the form on screen.
    prompts.Confirms = {TDesignerPrompts::Yes};
    // Each queued save answer is a file name plus the filter index chosen in the dialog. Filter 2
    // supplies the .kpt that turns "invoice" into invoice.kpt.
    prompts.SaveNames = {{Path("invoice"), 2}};
    w->Action("faNew")->trigger();
    EXPECT_TRUE(QFileInfo::exists(Path("invoice.kpt")));
    EXPECT_EQ(w->CurrentFileName(), Path("invoice.kpt"));
    EXPECT_EQ(w->Engine()->Pages(0)->ObjectCount(), 1);
    EXPECT_FALSE(w->Modified());
    EXPECT_EQ(prompts.SavePresets.back(), ""); // "untitled" has no "."
    // Open answered with Yes saves and does not open.
    const QString other = MakeForm("other.kpb", 3);
    w->Engine()->Pages(0)->AddText();
    prompts.Confirms = {TDesignerPrompts::Yes};
    prompts.OpenNames = {other};
    w->Action("faOpen")->trigger();
    // Yes saved the second object to invoice.kpt and did not go on to open other.kpb, so the form
    // still has two objects.
    EXPECT_EQ(w->Engine()->Pages(0)->ObjectCount(), 2);
    EXPECT_EQ(w->CurrentFileName(), Path("invoice.kpt"));
    EXPECT_EQ(prompts.Questions.back(), "Do you want to save changes to \"invoice.kpt\"?");
    // A separate engine loads the saved file, so the check sees what reached the disk.
    TKPEngine check;
    LoadFormFile(check, Path("invoice.kpt").toStdString());
    EXPECT_EQ(check.Pages(0)->ObjectCount(), 2);
    // No: the form goes, a new one comes.
    w->Engine()->Pages(0)->AddText();
    prompts.Confirms = {TDesignerPrompts::No};
    w->Action("faNew")->trigger();
    EXPECT_EQ(w->Engine()->Pages(0)->ObjectCount(), 0);
    EXPECT_EQ(w->CurrentFileName(), "untitled");
    // The single queued answer was used up, which shows that the question was asked once.
    EXPECT_TRUE(prompts.Confirms.empty());
}

// Ctrl+S saves to the current file. Save As with filter 1 exports a PDF without changing the
// current name or the history.
TEST_F(DesignerWindowTest, SaveKeyAndSaveAsExport) {
    const QString form = MakeForm("bill.kpt", 2);
    auto w = MakeWindow();
    w->show();
    // The key click only reaches the window once it is active, so the test waits for that.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    w->OpenCommandLineFile(form);
    EXPECT_EQ(w->CurrentFileName(), form);
    // Status field 1 counts the objects on the current page.
    EXPECT_EQ(w->StatusText(1), "2 objects");
    w->Engine()->Pages(0)->AddText()->SetText("added");
    QTest::keyClick(w.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(w->Modified());
    TKPEngine check;
    LoadFormFile(check, form.toStdString());
    EXPECT_EQ(check.Pages(0)->ObjectCount(), 3);
    // Status field 3 shows the size of the last saved snapshot, which SavedSize exposes.
    EXPECT_EQ(w->StatusText(3), QString("%1 bytes").arg(w->SavedSize()));
    // Export to PDF: the current name and the history stay.
    prompts.SaveNames = {{Path("out.pdf"), 1}};
    w->Action("faSaveAs")->trigger();
    EXPECT_TRUE(prompts.Errors.empty()) << prompts.Errors[0].toStdString();
    EXPECT_TRUE(QFileInfo::exists(Path("out.pdf")));
    EXPECT_EQ(w->CurrentFileName(), form);
    EXPECT_EQ(w->History().Entries[0], form.toStdString());
    EXPECT_EQ(w->History().VisibleCount(), 1);
    // The Save As preset is the current name without its extension, in the form's own folder.
    EXPECT_EQ(prompts.SavePresets.back(), dir.filePath("bill"));
}

// A save into a folder that does not exist reports the file name and leaves the form modified and
// untitled, with its object kept.
TEST_F(DesignerWindowTest, FailedSaveKeepsTheFormModified) {
    auto w = MakeWindow();
    w->Engine()->Pages(0)->AddText();
    // faSave on an untitled form goes through the save dialog, and here the dialog returns a path
    // in a missing folder.
    prompts.SaveNames = {{"/nonexistent-folder/x.kpb", 1}};
    w->Action("faSave")->trigger();
    ASSERT_EQ(prompts.Errors.size(), 1u);
    EXPECT_TRUE(prompts.Errors[0].contains("x.kpb")) << prompts.Errors[0].toStdString();
    EXPECT_TRUE(w->Modified());
    EXPECT_EQ(w->CurrentFileName(), "untitled");
    EXPECT_EQ(w->Engine()->Pages(0)->ObjectCount(), 1);
}

// Command-line opens report missing files and unknown extensions. After these failures the form
// stays untitled and unmodified, and the history stays empty.
TEST_F(DesignerWindowTest, BadCommandLineFilesAreReported) {
    auto w = MakeWindow();
    w->OpenCommandLineFile(Path("missing.kpb"));
    ASSERT_EQ(prompts.Errors.size(), 1u);
    EXPECT_TRUE(prompts.Errors[0].contains("missing.kpb"));
    QFile f(Path("form.abc"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    w->OpenCommandLineFile(Path("form.abc"));
    ASSERT_EQ(prompts.Errors.size(), 2u);
    // An unknown extension gets exactly this text followed by the full path.
    EXPECT_EQ(prompts.Errors[1], "Error opening command-line file: " + Path("form.abc"));
    EXPECT_EQ(w->CurrentFileName(), "untitled");
    EXPECT_EQ(w->History().VisibleCount(), 0);
    EXPECT_FALSE(w->Modified());
}

// A misspelt property is skipped with a message that names the file, the line and the property,
// while the rest of the object still loads.
TEST_F(DesignerWindowTest, OpeningAFormTellsWhatTheReaderSkipped) {
    // A text form with a misspelt property inside its text object.
    const QString form = MakeForm("odd.kpt", 1);
    QFile f(form);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = f.readAll().split('\n');
    f.close();
    int at = 0;
    // Finds the line that starts the TKPText object, so the bad property can go directly after it.
    while (at < lines.size() && !lines[at].contains("object TKPText"))
        ++at;
    ASSERT_LT(at, lines.size());
    lines.insert(at + 1, "      Lfet = 10");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(lines.join('\n'));
    f.close();
    const QString expected = "1 item of the file could not be read and was skipped:\n" + form +
                             ":" + QString::number(at + 2) +
                             ": unknown property 'Lfet' of TKPText, skipped";

    auto w = MakeWindow();
    w->OpenCommandLineFile(form);
    ASSERT_EQ(prompts.Errors.size(), 1u);
    EXPECT_EQ(prompts.Errors[0], expected);
    ASSERT_EQ(w->Engine()->Pages(0)->ObjectCount(), 1);
    EXPECT_EQ(w->Engine()->Pages(0)->Objects(0)->Left(), 10);

    // Open from the menu says the same; a clean file says nothing.
    w->Engine()->Pages(0)->Objects(0)->SetTop(30);
    prompts.Confirms = {TDesignerPrompts::No};
    prompts.OpenNames = {form};
    w->Action("faOpen")->trigger();
    ASSERT_EQ(prompts.Errors.size(), 2u);
    EXPECT_EQ(prompts.Errors[1], expected);
    // Top is set to 30 on the reopened form, so reopening clean.kpt later can show that the save
    // kept it.
    w->Engine()->Pages(0)->Objects(0)->SetTop(30);
    prompts.SaveNames = {{Path("clean.kpt"), 2}};
    w->Action("faSaveAs")->trigger();
    prompts.OpenNames = {Path("clean.kpt")};
    // No confirm is queued here, because Save As left the form unmodified.
    w->Action("faOpen")->trigger();
    // The count is still two: opening the clean file added no message.
    EXPECT_EQ(prompts.Errors.size(), 2u);
    EXPECT_EQ(w->Engine()->Pages(0)->Objects(0)->Top(), 30);
}

// A page background that cannot be decoded is named when the form is opened, like a picture
// object that cannot: random bytes, and a header that claims 60000 x 60000 pixels.
TEST_F(DesignerWindowTest, OpeningAFormNamesPicturesThatCannotBeDecoded) {
    // std::string is given explicit lengths here because the middle part holds NUL bytes, which a
    // plain C string would cut short.
    std::string huge = "BM" + std::string(12, '\0');
    huge += std::string("\x28\0\0\0\x60\xEA\0\0\x60\xEA\0\0\x01\0\x18\0", 16);
    huge += std::string(24, '\0');
    // Each case pairs a label for failure messages, the picture bytes, and the phrase the error
    // box must contain.
    struct Case {
        const char *What;
        std::string Data;
        const char *Reason;
    } cases[] = {
        {"random bytes", "\x13\x37 not a picture \xFF\xFE", "cannot be decoded"},
        {"a 60000 x 60000 header", huge, "60000 x 60000 pixels is too large"},
    };
    auto w = MakeWindow();
    for (const Case &c : cases) {
        // A fresh engine for each case writes a form with the bad background and one text object
        // to the same path.
        TKPEngine e;
        e.Pages(0)->Background()->SetGraphic("TBitmap", c.Data);
        e.Pages(0)->AddText()->SetText("x");
        const QString form = Path("background.kpt");
        SaveFormFile(e, form.toStdString());
        // Errors are cleared for each case, so the count of one covers only this open.
        prompts.Errors.clear();
        prompts.Confirms = {TDesignerPrompts::No, TDesignerPrompts::No};
        prompts.OpenNames = {form};
        w->Action("faOpen")->trigger();
        ASSERT_EQ(prompts.Errors.size(), 1u) << c.What;
        const std::string box = prompts.Errors[0].toStdString();
        // The message names the file, then page 1 and its background, before giving the reason.
        EXPECT_NE(box.find(form.toStdString() + ": page 1, background: "), std::string::npos)
            << box;
        EXPECT_NE(box.find(c.Reason), std::string::npos) << box;
        // The form is still opened, because the undecodable picture is reported but does not stop
        // the load.
        EXPECT_EQ(w->Engine()->Pages(0)->ObjectCount(), 1) << "the form is open all the same";
    }
}

// designer.dat and defaults.dat linked to an endless device: the window opens at once with
// the built-in settings and defaults instead of reading without end.
TEST_F(DesignerWindowTest, SettingsFilesWithoutEndAreRefused) {
    const std::string settings = ProgramFile("designer.dat"),
                      defaults = ProgramFile("defaults.dat");
    std::filesystem::create_directories(std::filesystem::path(settings).parent_path());
    // Both settings names are made into symlinks to /dev/zero, which reads without end. The test
    // passes if creating the window and running New return.
    std::filesystem::create_symlink("/dev/zero", settings);
    std::filesystem::create_symlink("/dev/zero", defaults);
    auto w = MakeWindow();
    w->Action("faNew")->trigger();
    EXPECT_EQ(w->Engine()->PageCount(), 1);
    // The links are removed once the window has read them.
    std::filesystem::remove(settings);
    std::filesystem::remove(defaults);
}

// Closing a modified window needs the form to be saved or discarded. Cancel, a cancelled save
// dialog and a failed save each make close() return false.
TEST_F(DesignerWindowTest, CloseKeepsTheFormUnlessSavedOrDiscarded) {
    auto w = MakeWindow();
    w->show();
    w->Engine()->Pages(0)->AddText();
    prompts.Confirms = {TDesignerPrompts::Cancel};
    // close() returns whether the close event was accepted, so false means the window stays open.
    EXPECT_FALSE(w->close());
    // Yes, then the save dialog cancelled: nothing was saved, so the window stays.
    prompts.Confirms = {TDesignerPrompts::Yes};
    // No save name is queued, so the save dialog answers as cancelled.
    EXPECT_FALSE(w->close());
    EXPECT_TRUE(w->Modified());
    // Yes, and the save fails: the error is shown and the window stays.
    prompts.Confirms = {TDesignerPrompts::Yes};
    prompts.SaveNames = {{"/nonexistent-folder/x.kpb", 1}};
    EXPECT_FALSE(w->close());
    ASSERT_EQ(prompts.Errors.size(), 1u);
    EXPECT_TRUE(prompts.Errors[0].contains("x.kpb")) << prompts.Errors[0].toStdString();
    // Because the close was refused, no settings file has been written yet.
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(ProgramFile("designer.dat"))));
    // Yes with a good name saves and closes; the settings are written.
    prompts.Confirms = {TDesignerPrompts::Yes};
    prompts.SaveNames = {{Path("kept.kpb"), 1}};
    EXPECT_TRUE(w->close());
    EXPECT_TRUE(QFileInfo::exists(Path("kept.kpb")));
    // The accepted close saved the form and also wrote the settings file.
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(ProgramFile("designer.dat"))));
}

// Save As adds the filter's extension after the dialog has closed, so the designer itself asks
// before replacing the completed name.
TEST_F(DesignerWindowTest, SaveAsAsksBeforeReplacingTheCompletedName) {
    const QString existing = MakeForm("invoice.kpt", 3);
    auto w = MakeWindow();
    w->Engine()->Pages(0)->AddText();
    // "invoice" with the text filter names invoice.kpt, which the dialog did not see.
    prompts.SaveNames = {{Path("invoice"), 2}};
    prompts.Confirms = {TDesignerPrompts::No};
    w->Action("faSaveAs")->trigger();
    ASSERT_EQ(prompts.Questions.size(), 1u);
    EXPECT_TRUE(prompts.Questions[0].contains("invoice.kpt already exists"));
    TKPEngine check;
    LoadFormFile(check, existing.toStdString());
    // Answering No keeps the existing three-object file untouched and leaves the form untitled.
    EXPECT_EQ(check.Pages(0)->ObjectCount(), 3);
    EXPECT_EQ(w->CurrentFileName(), "untitled");
    prompts.SaveNames = {{Path("invoice"), 2}};
    prompts.Confirms = {TDesignerPrompts::Yes};
    w->Action("faSaveAs")->trigger();
    LoadFormFile(check, existing.toStdString());
    // Answering Yes replaced the file with the current one-object form, which now becomes the
    // current file.
    EXPECT_EQ(check.Pages(0)->ObjectCount(), 1);
    EXPECT_EQ(w->CurrentFileName(), existing);
}

// Status fields hold, in order: the file name, the object count, the selected count, the saved
// size, and a value ending in the unit.
TEST_F(DesignerWindowTest, StatusBarTabsAndPages) {
    auto w = MakeWindow();
    EXPECT_EQ(w->StatusText(0), "untitled");
    EXPECT_EQ(w->StatusText(1), "0 objects");
    EXPECT_EQ(w->StatusText(2), "0 selected");
    EXPECT_EQ(w->StatusText(3), "0 bytes");
    EXPECT_EQ(w->Tabs()->count(), 1);
    EXPECT_EQ(w->Tabs()->tabText(0), "Page 1");
    // Adding a page adds a tab named by its 1-based number and makes that page current.
    w->Action("adaAddPage")->trigger();
    ASSERT_EQ(w->Tabs()->count(), 2);
    EXPECT_EQ(w->Tabs()->tabText(1), "Page 2");
    EXPECT_EQ(w->Tabs()->currentIndex(), 1);
    EXPECT_EQ(w->CurrentPageIndex(), 1);
    w->Engine()->Pages(1)->AddText();
    // Switching tabs changes the current page. Field 1 counts only that page, so the object on
    // page 2 is not included.
    w->Tabs()->setCurrentIndex(0);
    EXPECT_EQ(w->CurrentPageIndex(), 0);
    EXPECT_EQ(w->StatusText(1), "0 objects");
    // Two pages: the size of the last snapshot counts even with an empty first page.
    EXPECT_EQ(w->StatusText(3), QString("%1 bytes").arg(w->SavedSize()));
    w->Action("vaPixels")->trigger();
    // Choosing pixels as the unit makes field 4 end in " PX".
    EXPECT_TRUE(w->StatusText(4).endsWith(" PX"));
}

TEST_F(DesignerWindowTest, PageSetupChangesPaperAndOrientation) {
    auto w = MakeWindow();
    // OnExec receives the page setup dialog, sets its widgets, and returns the exec result in
    // place of a user.
    prompts.OnExec = [](QDialog *d) {
        auto *p = qobject_cast<Tfrm_set_page *>(d);
        EXPECT_TRUE(p);
        // Choosing A4 fills the size spins with 297 high and 210 wide.
        p->cb_page_type->setCurrentIndex(PaperTable().PaperIndex(kpA4));
        EXPECT_EQ(p->SpinEdit_height->value(), 297);
        EXPECT_EQ(p->SpinEdit_width->value(), 210);
        // Orientation[1] is the button that leaves the page landscape.
        p->Orientation[1]->click();
        p->accept();
        return int(QDialog::Accepted);
    };
    w->Action("faPageSet")->trigger();
    TKPPage *page = w->Engine()->Pages(0);
    EXPECT_EQ(page->PaperSize(), kpA4);
    EXPECT_EQ(page->Orientation(), kpLandscape);
    // In landscape the page is wider than it is tall.
    EXPECT_GT(page->Width(), page->Height());
    // Custom 280 x 216 mm with matching gives Letter; the orientation is then portrait.
    prompts.OnExec = [](QDialog *d) {
        // static_cast is used here because the first lambda has already checked that this is a
        // Tfrm_set_page.
        auto *p = static_cast<Tfrm_set_page *>(d);
        EXPECT_EQ(p->cb_page_type->currentIndex(), PaperTable().PaperIndex(kpA4));
        EXPECT_TRUE(p->Orientation[1]->isChecked());
        p->cb_page_type->setCurrentIndex(PaperTable().PaperIndex(kpCustomPaper));
        // Selecting custom paper disables the orientation group and checks portrait.
        EXPECT_FALSE(p->RadioGroup_orientation->isEnabled());
        EXPECT_TRUE(p->Orientation[0]->isChecked());
        p->SpinEdit_height->setValue(280);
        p->SpinEdit_width->setValue(216);
        p->accept();
        return int(QDialog::Accepted);
    };
    w->Action("faPageSet")->trigger();
    EXPECT_EQ(page->PaperSize(), kpLetter);
    EXPECT_EQ(page->Orientation(), kpPortrait);
    // Cancel leaves the page alone.
    prompts.OnExec = [](QDialog *d) {
        // The combo is changed before the reject, so the check shows that a rejected dialog
        // applies nothing.
        static_cast<Tfrm_set_page *>(d)->cb_page_type->setCurrentIndex(0);
        d->reject();
        return int(QDialog::Rejected);
    };
    w->Action("faPageSet")->trigger();
    EXPECT_EQ(page->PaperSize(), kpLetter);
}

// Saving permanent defaults writes defaults.dat, and New reads it back, so a new form starts with
// the saved default text.
TEST_F(DesignerWindowTest, PermanentDefaultsApplyToNewForms) {
    auto w = MakeWindow();
    w->Engine()->Form()->DefaultText()->SetText("From defaults");
    w->Action("taSavePermDefaults")->trigger();
    EXPECT_EQ(prompts.Infos.back(), "Defaults have been saved.");
    w->Engine()->Form()->DefaultText()->SetText("changed");
    prompts.Confirms = {TDesignerPrompts::No}; // the defaults are part of the form
    w->Action("faNew")->trigger();
    // Exactly one question was asked, for this New.
    EXPECT_EQ(prompts.Questions.size(), 1u);
    EXPECT_EQ(w->Engine()->Form()->DefaultText()->Text(), "From defaults");
    // A defaults file with a broken block is read as far as it goes.
    QFile f(QString::fromStdString(ProgramFile("defaults.dat")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // "Text = ((" opens a block that never closes. The reader keeps what it has read and shows no
    // error box.
    f.write("object TKPDefaultText\r\n  Text = ((\r\nend\r\n");
    f.close();
    // No confirm is queued, because the form that New just made is unmodified.
    w->Action("faNew")->trigger();
    EXPECT_TRUE(prompts.Errors.empty());
    EXPECT_EQ(w->Engine()->Form()->DefaultText()->Text(), "Text"); // the built-in one
}

TEST_F(DesignerWindowTest, ToolsAndChangePixelsPerInch) {
    auto w = MakeWindow();
    // Each trigger takes one queued (accepted, text) pair. 120 is applied, "abc" is not a number,
    // and the cancelled 300 is ignored, so 120 remains.
    prompts.Inputs = {{true, "120"}, {true, "abc"}, {false, "300"}};
    for (int i = 0; i < 3; ++i)
        w->Action("vaChangePPI")->trigger();
    EXPECT_EQ(w->Engine()->Form()->PixelsPerInch(), 120);
    w->Action("taClearFields")->trigger();
    w->Action("taResetStorage")->trigger();
    // The two tools each report one info message, in the order they ran.
    ASSERT_EQ(prompts.Infos.size(), 2u);
    EXPECT_EQ(prompts.Infos[0], "Field data has been cleared.");
    EXPECT_EQ(prompts.Infos[1],
              "Field store properties reset.  Only active fields will be stored.");
    // Exit is bound to Ctrl+Q and Find to Ctrl+F, while Bring to Front has no key.
    EXPECT_EQ(w->Action("faExit")->shortcut(), QKeySequence("Ctrl+Q"));
    EXPECT_EQ(w->Action("eaFind")->shortcut(), QKeySequence("Ctrl+F"));
    EXPECT_TRUE(w->Action("aaBringFront")->shortcut().isEmpty());
}

TEST_F(DesignerWindowTest, HelpManualIsFound) {
    // The help path must lead to an HTML manual whose image reference resolves next to it.
    const QString path = TfmKPDesigner::HelpContentsPath();
    ASSERT_FALSE(path.isEmpty());
    const std::string html = FileBytes(path);
    EXPECT_NE(html.find("images/designer.png"), std::string::npos);
    EXPECT_TRUE(QFileInfo::exists(QFileInfo(path).dir().filePath("images/designer.png")));
}

// Collects every named leaf action in the menu bar and checks which commands appear in the menus
// and which are kept out. It then checks the toolbar contents and where each toolbar sits.
TEST_F(DesignerWindowTest, MenusAndToolbarsHoldTheVisibleCommandsOnly) {
    auto w = MakeWindow();
    std::set<QString> inMenus;
    // Recursion reaches submenus. std::function lets the lambda call itself by capturing walk by
    // reference.
    std::function<void(QMenu *)> walk = [&](QMenu *m) {
        for (QAction *a : m->actions()) {
            if (a->menu())
                walk(a->menu());
            else if (!a->objectName().isEmpty())
                inMenus.insert(a->objectName());
        }
    };
    // Each menu bar action carries a top-level menu, and the walk starts from there.
    for (QAction *a : w->menuBar()->actions())
        walk(a->menu());
    for (const char *name : {"faNew",          "faOpen",         "faSave",
                             "faSaveAs",       "faClearHistory", "faInput",
                             "faBatchPrint",   "faPrint",        "faPreview",
                             "faPageSet",      "faPrinterSetup", "faExit",
                             "eaCut",          "eaCopy",         "eaPaste",
                             "eaDelete",       "eaUndelete",     "eaFind",
                             "eaSelectAll",    "vaMainToolbar",  "vaObjectToolbar",
                             "vaAlignToolbar", "vaStatusbar",    "vaButtonCaptions",
                             "vaSideToolbars", "vaBottomTabs",   "vaCentered",
                             "vaRulers",       "vaMargins",      "vaInches",
                             "vaCM",           "vaPixels",       "vaMM",
                             "zaZoomIn",       "zaZoomOut",      "vaRefresh",
                             "vaProperties",   "zaPW",           "zaPH",
                             "za200",          "za150",          "za100",
                             "za75",           "za50",           "adaAddText",
                             "adaAddBar",      "adaAddPage",     "adaAddLine",
                             "adaAddFrame",    "adaAddLogo",     "adaAddButton",
                             "adaAddField",    "aaLeftEdges",    "aaRightEdges",
                             "aaTopEdges",     "aaBottomEdges",  "aaSpaceHoriz",
                             "aaSpaceVert",    "aaSnapGrid",     "aaBringFront",
                             "aaSendBack",     "aaAlignPage",    "aaCenterHoriz",
                             "aaCenterVert",   "taScale",        "taInvert",
                             "taOptimize",     "haHelpContents", "haHomePage",
                             "haAboutPressel"})
        EXPECT_TRUE(inMenus.count(name)) << name << " has no menu entry";
    // The page backgrounds: shown on screen, and printed.
    for (const char *name : {"vaBackgrounds", "vaPrintBackground"})
        EXPECT_TRUE(inMenus.count(name)) << name << " has no menu entry";
    // These commands exist but must not have a menu entry.
    for (const char *name : {"faPrintDesign", "eaPasteWord", "eaCopyLinks", "eaSelectTag", "vaForm",
                             "vaFields", "vaChangePPI", "taSavePermDefaults", "taDefaultText",
                             "taTabOrder", "taLinkEditor", "haAbout", "kaEnter"})
        EXPECT_FALSE(inMenus.count(name)) << name << " is hidden";
    auto names = [](QToolBar *bar) {
        QStringList out;
        for (QAction *a : bar->actions())
            out << a->objectName();
        return out;
    };
    // An unnamed separator leaves an empty name, and therefore a double space, in the join.
    // simplified() folds that, so the object bar compares as a single list.
    EXPECT_EQ(names(w->ToolbarAdd()).join(' ').simplified(),
              "adaCancelAdd adaAddText adaAddBar adaAddLine adaAddFrame adaAddLogo adaAddButton "
              "adaAddField adaAddPage");
    // The align bar is compared without simplified(), so it must hold no unnamed actions.
    EXPECT_EQ(names(w->ToolbarAlign()).join(' '),
              "aaLeftEdges aaRightEdges aaTopEdges aaBottomEdges aaSpaceHoriz aaSpaceVert "
              "aaSendBack aaBringFront");
    EXPECT_EQ(w->toolBarArea(w->ToolbarMain()), Qt::TopToolBarArea);
    EXPECT_EQ(w->toolBarArea(w->ToolbarAdd()), Qt::LeftToolBarArea);
    EXPECT_EQ(w->toolBarArea(w->ToolbarAlign()), Qt::RightToolBarArea);
    // A hidden command with a key still runs from the keyboard.
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    QTest::keyClick(w.get(), Qt::Key_F3); // kaAdd: the add-object menu pops up
    QMenu *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->actions().size(), 9); // seven object kinds, a separator, the page
    popup->close();
}

// When another window takes the focus, the Delete and Select All commands stay enabled.
TEST_F(DesignerWindowTest, OtherWindowsLeaveTheDesignerCommandsEnabled) {
    auto w = MakeWindow();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    // A menu, a message box or a dialog that takes the focus for a moment is not the
    // properties window: the Edit menu's commands stay usable.
    QWidget other;
    // A plain top-level widget is shown and activated to pull the focus away from the designer.
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_TRUE(w->Action("eaDelete")->isEnabled());
    EXPECT_TRUE(w->Action("eaSelectAll")->isEnabled());
}
