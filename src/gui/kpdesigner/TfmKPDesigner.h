// The designer main window: owns the one engine of the program, shows the current page,
// and carries every command of the designer as an action of one table. The commands'
// rows come from the command groups (DesignerCommandGroups.h); the window wires them to the
// common action builder and enabling pass (common/ActionSet.h). The other windows never
// include this header: what they share with it lives in src/gui/common.
#pragma once
#include "common/ActionSet.h"
#include "korvanstream/ReadWarnings.h"
#include "kpclasses/KPEngine.h"
#include "kpclasses/UndoHistory.h"
#include "kpdesigner/DesignSurface.h"
#include "common/DocText.h"
#include "common/Prompts.h"
#include "kpdesigner/DesignerSettings.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QPrinter;
class QScrollArea;
class QTabBar;
class QTimer;
class QToolBar;
class QToolButton;
class QVBoxLayout;

namespace pressel {

class EngineSignals;
class Tfrm_input;
class TdlKPEditors;
class Tfrm_set_page;
class TdlKPInspector;
class Tfrm_split;
class TdlPrinterCalibration;

class TfmKPDesigner : public QMainWindow, private IDesignerHost {
    Q_OBJECT
public:
    // Loads designer.dat, registers the file types unless told not to, starts a new form.
    explicit TfmKPDesigner(QWidget *parent = nullptr);
    ~TfmKPDesigner() override;

    TKPEngine *Engine() const { return engine_.get(); }
    TDesignSurface *Design() const { return design_; }
    // The questions to the user; tests put their own answers here (not owned).
    void SetPrompts(TDesignerPrompts *prompts);
    TDesignerPrompts *Prompts() const { return prompts_; }

    QAction *Action(const QString &name) const;
    QAction *Action(const char *name) const { return Action(QString::fromLatin1(name)); }
    // The actions with their rows, and the state the enabling pass reads from the window.
    const TActionSet &Actions() const { return actions_; }
    TActionNeeds ActionState() const;
    const QString &CurrentFileName() const { return currentFileName_; }
    const THistoryList &History() const { return state_.History; }
    const TStringList &Settings() const { return settings_; }
    QString StatusText(int panel) const;
    bool Modified() const;
    int SavedSize() const { return static_cast<int>(design_->Designer().SavedSize()); }
    int CurrentPageIndex() const;
    QTabBar *Tabs() const { return tabs_; }
    QToolBar *ToolbarMain() const { return toolbarMain_; }
    QToolBar *ToolbarAdd() const { return toolbarAdd_; }
    QToolBar *ToolbarAlign() const { return toolbarAlign_; }
    Tfrm_set_page *PageSetupWindow() const { return pageSetup_; }
    Tfrm_input *InputWindow() const { return input_; }
    // The properties window (the object inspector).
    TdlKPInspector *Inspector() const { return inspector_; }
    // The batch printing window, made when first opened (nullptr before).
    Tfrm_split *BatchWindow() const { return batch_; }
    // The printer calibration dialog, made when first opened (nullptr before).
    TdlPrinterCalibration *CalibrationWindow() const { return calibration_; }
    // The property editors window, made once and reused.
    TdlKPEditors *Editors();

    // Opens the file named on the command line (after the window is shown).
    void OpenCommandLineFile(const QString &fileName);
    // Tells what the reader skipped in the file just opened (nothing when it skipped nothing).
    void ReportSkipped(const std::string &file, const TReadWarnings &skipped);
    // Opens a file as a history entry does (no file dialog).
    void Reopen(const QString &fileName);
    // Writes the settings of the exit into designer.dat (once).
    void WriteSettings();

    // Where the user manual lies: next to the installed program, else in the sources.
    static QString HelpContentsPath();

    // Commands (each is the handler of its action).
    void FileNew();
    void FileOpen();
    void FileSave();
    void FileSaveAs();
    void FileClearHistory();
    void FilePrint();
    void FilePrintDesign();
    void FilePreview();
    void FileInput();
    void FilePageSet();
    void FileBatchPrint();
    void FilePrinterSetup();
    void FileCalibrate();
    void FileExit();
    void EditCopyPage();
    void EditCopyForm();
    void EditPastePage();
    void EditPasteForm();
    void EditCopyFieldList();
    void ViewToggle(TDesignerToggle toggle);
    void ViewUnits(TkpRulerUnits units);
    void ViewChangePPI();
    void ViewRefresh();
    void ZoomTo(TDesignerZoom zoom);
    // The zoom keys: steps levels in (> 0) or out (< 0) about the middle of the view;
    // 0 goes to 100%.
    void ZoomStep(int steps);
    // Zooms to a level so that the page point at viewportPoint (the scroll box's view)
    // stays there.
    void ZoomAt(int percent, QPoint viewportPoint);
    void AddPage();
    void ToolsClearFields();
    void ToolsResetStorage();
    void ToolsSavePermDefaults();
    void KeyAdd();
    // Commands on the design surface's selection (DesignerEditCommands.cpp).
    void EditCut();
    void EditCopy();
    void EditPaste();
    void EditDelete();
    void EditUndelete();
    void EditFind();
    void EditPasteWord();
    void EditCopyLinks();
    void EditPasteLinks();
    void EditSelectAll();
    void EditSelectAllText();
    void EditSelectAllFields();
    void EditSelectTag();
    // Undo and redo of the steps of the design (DesignerEditCommands.cpp).
    void EditUndo();
    void EditRedo();
    const TUndoHistory &UndoHistory() const { return *history_; }
    void ViewPageProp();
    void ViewFormProp();
    void AddObject(const TClassInfo *cls);
    void CancelAdd();
    void AlignSelection(void (TKPDesignerLogic::*operation)());
    void ToolsScale();
    void ToolsInvert();
    void ToolsOptimize();
    void KeyMove(int dx, int dy);
    void KeyResize(int dx, int dy);
    void KeySelectPrevious();
    void KeySelectNext();
    void KeyEscape();
    // The tab order and field link editors (DesignerEditorCommands.cpp).
    void CreateEditors();
    void ToolsTabOrder();
    void ToolsLinkEditor();
    // The duplicate-name check the properties window runs after a ShowName change: a name
    // that another text or barcode object shows gives the error and a new name.
    void CheckDuplicateName();
    // The properties window's commands (DesignerInspectorCommands.cpp).
    void ViewProperties();
    void KeyToggle();
    void KeyEnter();
    void ToolsDefaultObject(const TClassInfo &cls);
    void HelpContents();
    void HelpHomePage();
    void HelpAboutPressel();
    void HelpAbout();

    // Enabled states of every action from the state of the window.
    void UpdateActions();
    void UpdateStatus();
    void UpdateTabs();
    void ApplyZoom();

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void CreateActions();
    void CreateMenus();
    void CreateToolbars();
    void CreateCentre();
    void ApplySettings();
    void RunAction(const TActionRow &row);
    // Runs f; an error it raises reaches the user in an error box.
    void Guard(const std::function<void()> &f);
    void RefreshHistory(const QString &value);
    void TakeSnapshot();
    // A new or opened form: the modified mark's snapshot and an empty undo history.
    void StartHistory();
    void SaveDesigned(const std::string &name);
    // The caption: the file's name, "*" while the form differs from its snapshot.
    void UpdateCaption();
    // Renews the caption's modified mark a moment later: a burst of changes (a batch of
    // records, an edit of many objects) images the form once.
    void ScheduleCaption();
    bool AskSaveChanges(bool &savedInstead); // false: cancelled
    bool PageHasObjects() const;
    void SetToolbarLayout();
    void ShowTab(int index);
    void FillPopupCopies();
    // The zoom choices' check marks from the state (none for a level no choice names).
    void SyncZoomChecks();
    void NameNewObject();
    void AfterAdd();
    void AfterDeletePage();
    void SelectionChanged();
    void CreateInspector();
    void InspectorEngineChanged();
    void DblClickObject();
    void EnableDesignerKeys(bool on);
    void ActivateInspector();
    bool AskWarningYesNo(const std::string &text) override;

    std::unique_ptr<TKPEngine> engine_;
    EngineSignals *signals_ = nullptr;
    // Follows the engine's change channel; cleared by a new or opened form.
    std::unique_ptr<TUndoHistory> history_;
    // The history's position before the last deletion: an undo back past it brought the
    // deleted objects back, and 取消删除 has nothing left to restore.
    size_t undeleteBefore_ = 0;
    TQtDesignerPrompts qtPrompts_;
    TDesignerPrompts *prompts_ = &qtPrompts_;
    TStringList settings_;
    TDesignerState state_;
    QString currentFileName_ = QStringLiteral("untitled");
    bool ready_ = false;
    QTimer *captionTimer_ = nullptr;
    bool settingsWritten_ = false;
    int pointerX_ = 0, pointerY_ = 0;

    TActionSet actions_;
    QToolBar *toolbarMain_ = nullptr;
    QToolBar *toolbarAdd_ = nullptr;
    QToolBar *toolbarAlign_ = nullptr;
    QMenu *popNew_ = nullptr, *popAlign_ = nullptr, *popZoom_ = nullptr, *popProp_ = nullptr,
          *popHistory_ = nullptr, *popMain_ = nullptr, *menuReopen_ = nullptr;
    std::vector<QAction *> historyActions_;
    QTabBar *tabs_ = nullptr;
    QVBoxLayout *centreLayout_ = nullptr;
    QScrollArea *scrollBox_ = nullptr;
    TDesignSurface *design_ = nullptr;
    QLabel *status_[5] = {};
    QString statusTexts_[5];
    void SetStatusText(int panel, const QString &text);
    Tfrm_set_page *pageSetup_ = nullptr;
    Tfrm_input *input_ = nullptr;
    TdlKPInspector *inspector_ = nullptr;
    bool inspectorPlaced_ = false;
    bool designerKeys_ = true;
    Tfrm_split *batch_ = nullptr;
    TdlKPEditors *editors_ = nullptr;
    std::unique_ptr<QPrinter> printer_;
    TdlPrinterCalibration *calibration_ = nullptr;
};

} // namespace pressel
