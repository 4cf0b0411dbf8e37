// The preview window: a copy of a form page by page on the active display, where the
// user fills in fields, with page tabs, zoom, clear, open, export, print and (when the
// options allow) Save, which hands the edited copy back. The rules live in
// TKPPreviewLogic; the window turns actions and events into its calls.
#pragma once
#include "common/ActionSet.h"
#include "common/Prompts.h"
#include "kpdesigner/DesignerSettings.h"
#include "preview/PreviewLogic.h"

#include <QDialog>

#include <functional>
#include <map>

class QAction;
class QActionGroup;
class QMenu;
class QScrollArea;
class QTabBar;
class QToolBar;
class QVBoxLayout;

namespace pressel {

class TKPActiveDisplay;

class TdlKPPreview : public QDialog {
    Q_OBJECT
public:
    explicit TdlKPPreview(QWidget *parent = nullptr);
    ~TdlKPPreview() override;

    TKPPreviewLogic &Logic() { return logic_; }
    TKPEngine &Engine() { return logic_.Engine(); }
    TKPActiveDisplay *ActiveDisplay() const { return display_; }
    QTabBar *Tabs() const { return tabs_; }
    QScrollArea *ScrollBox() const { return scrollBox_; }
    QToolBar *ToolbarMain() const { return toolbar_; }
    QMenu *PopZoom() const { return popZoom_; }
    QAction *Action(const QString &name) const;
    const TActionSet &Actions() const { return actions_; }
    // What the window's state meets of the actions' needs (the enabling pass reads it).
    TActionNeeds ActionState() const;
    // The questions to the user; tests answer them (not owned).
    void SetPrompts(TDesignerPrompts *prompts) { prompts_ = prompts ? prompts : &qtPrompts_; }

    // The state the Preview operation sets before and reads after a showing.
    void SetCaptionText(const std::string &text) { logic_.CaptionText = text; }
    void SetZoomCode(const std::string &code) { logic_.ZoomCode = code; }
    const std::string &ZoomCode() const { return logic_.ZoomCode; }
    void SetOptions(TkpPreviewOptions options) { logic_.Options = options; }
    TkpPreviewOptions Options() const { return logic_.Options; }

    // Sets the window up for the source engine's form (everything up to the modal run):
    // caption, maximised state, view toggles, allowed commands, zoom, the copy of the
    // form, the tabs and the page buttons.
    void Prepare(TKPEngine &source);
    // Runs the window modally; a Save copies the form back into the source. Then records
    // the options and zoom as the user left them. True when the user saved.
    bool Execute(TKPEngine &source);
    // Prepare and Execute.
    bool Run(TKPEngine &source);

    // Commands (each is the handler of its action).
    void FileClear();
    void FileOpen();
    void FileExport();
    void FilePrint();
    void FileSave();
    void FileClose();
    void ViewToggle(TkpPreviewOption toggle);
    void ViewRefresh();
    void ZoomTo(TDesignerZoom zoom);
    void PageFirst();
    void PagePrior();
    void PageNext();
    void PageLast();
    void HelpAbout();

    // Shows tab i's page (a virtual page asks the owner) and updates the caption.
    void ShowTab(int index);
    void UpdateTabs();
    void UpdateCaption();
    void ApplyZoom();
    // Records the options and the zoom code as the window stands.
    void RecordOptions();

public slots:
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TActionTable ActionTable();
    void CreateActions();
    void CreateToolbar();
    void Guard(const std::function<void()> &f);
    // Writes an open field editor back before a command works on the form.
    void CommitEditor();
    void UpdateActions();
    TPreviewView CurrentView() const;

    TKPPreviewLogic logic_;
    TQtDesignerPrompts qtPrompts_;
    TDesignerPrompts *prompts_ = &qtPrompts_;
    TActionSet actions_;
    // The commands the options of the showing allow (all until a showing is prepared).
    TActionNeeds allowed_ = anClearAllowed | anOpenAllowed | anExportAllowed | anPrintAllowed;
    QToolBar *toolbar_ = nullptr;
    QMenu *popZoom_ = nullptr;
    QMenu *popView_ = nullptr;
    QVBoxLayout *layout_ = nullptr;
    QTabBar *tabs_ = nullptr;
    QScrollArea *scrollBox_ = nullptr;
    TKPActiveDisplay *display_ = nullptr;
    bool pageButtonsLocked_ = false; // fewer than two pages when the showing started
    bool tabSelected_ = false;       // a tab was shown since the form came
};

} // namespace pressel
