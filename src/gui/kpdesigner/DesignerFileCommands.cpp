// The designer's file commands: New, Open, Reopen, the command-line file, Save, Save As,
// the history, the save-changes question, printing, page and printer setup, exit.
#include "text/SmallFile.h"
#include "PageSet/Tfrm_set_page.h"
#include "calibration/TdlPrinterCalibration.h"
#include "korvanstream/MemoryStream.h"
#include "kpclasses/DrawProblems.h"
#include "kpclasses/FormFiles.h"
#include "kpclasses/KPObject.h"
#include "kpdesigner/DesignSurface.h"
#include "kpdesigner/DesignerRules.h"
#include "kpdesigner/TfmKPDesigner.h"
#include "split/Tfrm_split.h"
#include "text/CodePage.h"

#include <cstdio>
#include <algorithm>
#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStringDecoder>
#include <QTabBar>

namespace pressel {

namespace {

QString Absolute(const QString &fileName) {
    // A relative name is resolved against the process's current directory.
    return QFileInfo(fileName).absoluteFilePath();
}

} // namespace

namespace {

// Saves or exports the form; an error names the file.
void SaveNamed(TKPEngine &engine, const std::string &name) {
    try {
        SaveFormFile(engine, name);
    } catch (const std::exception &e) {
        // The error is thrown again with the file's name added to its text.
        throw std::runtime_error(FileErrorMessage(name, e.what()));
    }
}

} // namespace

bool TfmKPDesigner::Modified() const {
    return design_->Designer().Modified();
}

void TfmKPDesigner::TakeSnapshot() {
    // Modified() then compares with this point, so the form counts as unchanged.
    design_->Designer().ResetModified();
    UpdateCaption();
}

void TfmKPDesigner::StartHistory() {
    // A new history starts with no recorded delete position.
    undeleteBefore_ = 0;
    if (history_)
        history_->Clear();
    TakeSnapshot();
}

bool TfmKPDesigner::PageHasObjects() const {
    TKPPage *p = design_->CurrentPage();
    return p && p->ObjectCount() > 0;
}

// Returns false only on Cancel. Yes saves and sets savedInstead; any other answer goes on without
// saving, and an unmodified form goes on at once.
bool TfmKPDesigner::AskSaveChanges(bool &savedInstead) {
    savedInstead = false;
    if (!Modified())
        return true;
    QString text = QString::fromStdString(SaveChangesQuestion(FileNameBytes(currentFileName_)));
    switch (prompts_->Confirm(this, text)) {
    case TDesignerPrompts::Cancel:
        return false;
    case TDesignerPrompts::Yes:
        FileSave();
        savedInstead = true;
        return true;
    default:
        return true;
    }
}

void TfmKPDesigner::RefreshHistory(const QString &value) {
    // The existence check is passed to Update for history entries. When Update reports the name as
    // entered, it becomes the current file and the caption follows.
    const bool entered = state_.History.Update(FileNameBytes(value), [](const std::string &f) {
        return QFileInfo::exists(FileNameText(f));
    });
    if (entered) {
        currentFileName_ = value;
        UpdateCaption();
    }
    for (int i = 0; i < THistoryList::kSize; ++i) {
        const std::string &e = state_.History.Entries[i];
        // Entry i is labelled with its number i+1 as accelerator, so the third entry reads "&3 "
        // and its file name; empty entries are hidden.
        historyActions_[i]->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(FileNameText(e)));
        historyActions_[i]->setVisible(!e.empty());
    }
    // The Reopen submenu is a copy of the history pop-up's visible items.
    menuReopen_->clear();
    // The Reopen submenu is rebuilt on every refresh from the same action objects, so both menus
    // trigger the same handlers.
    for (QAction *a : popHistory_->actions())
        if (a->isVisible())
            menuReopen_->addAction(a);
}

void TfmKPDesigner::FileClearHistory() {
    RefreshHistory(QStringLiteral("CLEAR"));
}

void TfmKPDesigner::FileNew() {
    bool saved = false;
    // Cancel stops here. So does a save: the saved form stays open instead of being replaced.
    if (!AskSaveChanges(saved) || saved)
        return;
    currentFileName_ = QStringLiteral("untitled");
    design_->Designer().ClearSelection();
    engine_->NewForm();
    design_->SetPageIndex(0);
    {
        // The old tabs are removed with the tab bar's signals blocked, so no removal reports a tab
        // change; UpdateTabs below builds them again.
        QSignalBlocker block(tabs_);
        while (tabs_->count() > 0)
            tabs_->removeTab(0);
    }
    const QString defaults = FileNameText(ProgramFile("defaults.dat"));
    // Without a defaults file, the built-in defaults apply.
    if (QFileInfo::exists(defaults)) {
        TStringList lines;
        try {
            lines.SetText(ReadSmallFile(ProgramFile("defaults.dat")));
        } catch (const std::exception &e) {
            lines.Clear(); // an unreadable defaults file leaves the built-in defaults
            std::fprintf(stderr, "pressel: %s; the built-in defaults are used\n", e.what());
        }
        LoadDefaultObjects(*engine_->Form(), lines);
    }
    // The history starts after the defaults are loaded, so the new form counts as unmodified.
    StartHistory();
    UpdateStatus();
    UpdateTabs();
    ApplyZoom();
}

namespace {

TPasswordPrompt PasswordPrompt(TfmKPDesigner *window) {
    // The callback the loader calls for a password. It returns false when the user cancels;
    // otherwise it puts the typed text into text.
    return [window](const std::string &title, const std::string &prompt, std::string &text) {
        QString value;
        if (!window->Prompts()->InputPassword(window, MessageText(title), MessageText(prompt),
                                              value))
            return false;
        text = DocString(value);
        return true;
    };
}

} // namespace

void TfmKPDesigner::FileOpen() {
    const QString name = prompts_->OpenFileName(this, QStringLiteral("Open/Import..."),
                                                QString::fromLatin1(kOpenFilter));
    if (!name.isEmpty()) {
        // As in EditPasteForm: a form in use is first offered to FileNew, and the open goes ahead
        // only if that left the page empty.
        if (engine_->PageCount() > 1 || PageHasObjects())
            FileNew();
        if (!PageHasObjects()) {
            const std::string file = FileNameBytes(Absolute(name));
            int result = -1;
            TReadWarnings skipped;
            try {
                result = OpenFormFile(*engine_, file, PasswordPrompt(this), &skipped);
            } catch (const std::exception &e) {
                StartHistory(); // what the loader left is no change of the user's
                UpdateTabs();
                UpdateStatus();
                throw std::runtime_error(FileErrorMessage(file, e.what()));
            }
            // A non-zero result with no exception is an error too.
            if (result != 0)
                throw std::runtime_error("Error opening file: " + file);
            // The history and a fresh undo history start only after a successful open, so the
            // loaded form counts as unmodified.
            RefreshHistory(Absolute(name));
            StartHistory();
            ReportSkipped(file, skipped);
        }
    }
    ApplyZoom();
    UpdateStatus();
    UpdateTabs();
}

void TfmKPDesigner::Reopen(const QString &fileName) {
    if (engine_->PageCount() > 1 || PageHasObjects())
        FileNew();
    if (PageHasObjects())
        return;
    TReadWarnings skipped;
    try {
        // The file name is taken as given, with no conversion to an absolute path.
        OpenFormFile(*engine_, FileNameBytes(fileName), PasswordPrompt(this), &skipped);
    } catch (const std::exception &e) {
        throw std::runtime_error(FileErrorMessage(FileNameBytes(fileName), e.what()));
    }
    RefreshHistory(fileName);
    StartHistory();
    ReportSkipped(FileNameBytes(fileName), skipped);
    ApplyZoom();
    UpdateStatus();
    UpdateTabs();
    UpdateActions();
}

// Errors are shown in a message box here instead of being thrown. The steps after the try run
// either way, so the window always finishes with a fresh history.
void TfmKPDesigner::OpenCommandLineFile(const QString &fileName) {
    const QString full = Absolute(fileName);
    TReadWarnings skipped;
    try {
        if (OpenFormFile(*engine_, FileNameBytes(full), PasswordPrompt(this), &skipped) != 0)
            throw std::runtime_error("Error opening command-line file: " + FileNameBytes(full));
        RefreshHistory(full);
    } catch (const std::exception &e) {
        prompts_->Error(this, MessageText(FileErrorMessage(FileNameBytes(full), e.what())));
    }
    StartHistory();
    ApplyZoom();
    UpdateStatus();
    UpdateTabs();
    UpdateActions();
    ReportSkipped(FileNameBytes(full), skipped);
}

void TfmKPDesigner::ReportSkipped(const std::string &file, const TReadWarnings &skipped) {
    std::string text = SkippedItemsMessage(file, skipped);
    // Pictures and backgrounds that cannot be decoded would be missing without a word.
    std::vector<std::string> pictures = BackgroundProblems(*engine_);
    for (const std::string &p : PictureProblems(*engine_, kpPaintDesign))
        if (std::find(pictures.begin(), pictures.end(), p) == pictures.end())
            pictures.push_back(p);
    if (!pictures.empty()) {
        // For example, no skipped items and one problem gives the line "The form shows without a
        // picture that cannot be decoded:" followed by a line with the file name, ": " and the
        // problem.
        text += std::string(text.empty() ? "" : "\n\n") + "The form shows without " +
                (pictures.size() == 1 ? "a picture" : "pictures") + " that cannot be decoded:";
        for (const std::string &p : pictures)
            text += "\n" + file + ": " + p;
    }
    if (!text.empty())
        prompts_->Warning(this, QString::fromStdString(text));
}

// Saves the form as designed: the record texts the batch window shows are not written, and
// the modified test compares with what was written.
void TfmKPDesigner::SaveDesigned(const std::string &name) {
    // The snapshot runs only when the save did not throw, so a failed save leaves the form
    // modified.
    auto save = [&] {
        SaveNamed(*engine_, name);
        TakeSnapshot();
    };
    if (batch_)
        batch_->WithDesignedTexts(save);
    else
        save();
}

void TfmKPDesigner::FileSave() {
    const std::string name = FileNameBytes(currentFileName_);
    // When the last part of the path is not a form file name (for example "untitled"), Save As
    // asks for one.
    if (!IsFormFileName(FileNameBytes(currentFileName_.section('/', -1)))) {
        FileSaveAs();
        return;
    }
    SaveDesigned(name);
    UpdateStatus();
}

void TfmKPDesigner::FileSaveAs() {
    QString preset = FileNameText(SaveAsPreset(FileNameBytes(currentFileName_)));
    // The save dialog may change filterIndex, and the chosen filter then gives the extension
    // below.
    int filterIndex = 1;
    QString chosen = prompts_->SaveFileName(this, QStringLiteral("Save/Export..."),
                                            QString::fromLatin1(kSaveFilter), preset, filterIndex);
    if (chosen.isEmpty())
        return;
    const std::string typed = FileNameBytes(Absolute(chosen));
    const std::string name = WithFilterExtension(typed, kSaveFilter, filterIndex);
    // The dialog asked about the name as typed; a file under the completed name is asked
    // about here, so that no form is replaced unasked.
    if (name != typed && QFileInfo::exists(FileNameText(name)) &&
        !prompts_->ConfirmYesNo(this, FileNameText(name) +
                                          QStringLiteral(" already exists.\nDo you want to "
                                                         "replace it?")))
        return;
    SaveDesigned(name);
    // Only form files enter the history; an export under another extension does not.
    if (IsFormFileName(FileNameText(name).section('/', -1).toStdString()))
        RefreshHistory(FileNameText(name));
    UpdateStatus();
}

void TfmKPDesigner::closeEvent(QCloseEvent *event) {
    // A save the user asked for that did not happen (the save dialog cancelled, or the save
    // failed and said why) keeps the window and its form open: nothing is lost unasked.
    bool saved = false, goOn = false;
    // goOn starts false, so if the question or the save throws inside Guard, the window stays
    // open.
    Guard([&] { goOn = AskSaveChanges(saved); });
    // A Yes whose save did not clear the modified state keeps the window open.
    if (!goOn || (saved && Modified())) {
        event->ignore();
        return;
    }
    // The batch window asks its own questions (its template, a run going on) as it closes.
    if (batch_ && !batch_->close()) {
        event->ignore();
        return;
    }
    // Settings are written only once the close is certain.
    WriteSettings();
    event->accept();
}

void TfmKPDesigner::FileExit() {
    close();
}

void TfmKPDesigner::FilePrint() {
    engine_->PrintDesign = false;
    engine_->SetPrintJob(DocString(QString::fromStdString(settings_.Value("designer_name"))));
    // Tab index 0 is page 1, so only the current page is offered: the third tab gives pages 3 to
    // 3.
    const int page = tabs_->currentIndex() + 1;
    engine_->PrintDialog(page, page);
}

void TfmKPDesigner::FilePrintDesign() {
    engine_->PrintDesign = true;
    engine_->SetPrintJob(DocString(QString::fromStdString(settings_.Value("designer_name"))));
    const int page = tabs_->currentIndex() + 1;
    try {
        engine_->PrintDialog(page, page);
    } catch (...) {
        engine_->PrintDesign = false;
        throw;
    }
    engine_->PrintDesign = false;
}

void TfmKPDesigner::FilePageSet() {
    TKPPage *page = design_->CurrentPage();
    if (!page)
        return;
    pageSetup_->Load(page);
    // The display is redrawn only when the dialog is accepted.
    if (prompts_->Exec(pageSetup_) == QDialog::Accepted) {
        design_->RefreshDisplay();
        ApplyZoom();
        UpdateStatus();
    }
}

// The choices of the batch window's data encoding box, as designer.dat keeps them.
static const char *const kDataEncodings[] = {"auto", "gbk", "gb18030", "utf-8"};

void TfmKPDesigner::FileBatchPrint() {
    // The batch window is created on first use and kept for later calls.
    if (!batch_) {
        batch_ = new Tfrm_split(engine_.get(), this);
        batch_->SetPrompts(prompts_);
        batch_->SetPrintBackgroundAction(Action("vaPrintBackground"));
        // The encoding the user last chose for data files stays chosen.
        const QString chosen = QString::fromStdString(settings_.Value("dataencoding")).toLower();
        // The saved value is matched case-insensitively against the four choices. An unknown value
        // leaves the box as it was built.
        for (int i = 0; i < 4; ++i)
            if (chosen == QLatin1String(kDataEncodings[i]))
                batch_->ComboBox_encoding->setCurrentIndex(i);
        connect(batch_->ComboBox_encoding, &QComboBox::currentIndexChanged, this, [this](int i) {
            // An index outside the four choices, such as -1 for an empty box, stores nothing.
            if (i >= 0 && i < 4)
                settings_.SetValue("dataencoding", kDataEncodings[i]);
        });
    }
    batch_->ShowWindow();
}

void TfmKPDesigner::FileCalibrate() {
    // The calibration dialog is created once. It gets the current prompts on every call.
    if (!calibration_)
        calibration_ = new TdlPrinterCalibration(this);
    calibration_->SetPrompts(prompts_);
    prompts_->Exec(calibration_);
}

void TfmKPDesigner::FilePrinterSetup() {
    // The printer starts as the system default printer and keeps the user's setup between calls.
    if (!printer_)
        printer_ = std::make_unique<QPrinter>(QPrinterInfo::defaultPrinter());
    QPageSetupDialog dialog(printer_.get(), this);
    prompts_->Exec(&dialog);
}

} // namespace pressel
