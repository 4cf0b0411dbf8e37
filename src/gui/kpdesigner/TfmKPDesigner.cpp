/*
 * The designer's main window. The constructor creates the engine, reads the settings file, builds
 * the actions, the centre (design surface, page tabs, status panels), toolbars, menus and dialogs,
 * and wires the undo history to the surface's selection, and only then applies the saved view
 * settings and opens a new form. View toggles, units and zoom live in state_, which is read from
 * settings_ at start and written back once at close. Each command runs through RunAction: it
 * becomes one undo step named after its caption, any std::exception is shown as an error, and the
 * status, actions and caption are refreshed afterwards. Caption updates are bunched by a 250 ms
 * single-shot timer.
 */
#include "kpdesigner/TfmKPDesigner.h"

#include "EngineSignals.h"
#include "PageSet/Tfrm_set_page.h"
#include "help/Tfrm_help.h"
#include "input/Tfrm_input.h"
#include "kpclasses/Print.h"
#include "kpclasses/Papers.h"
#include "kpdesigner/Association.h"
#include "common/Icons.h"
#include "kpcontrols/ZoomSteps.h"
#include "kpdesigner/DesignerRules.h"
#include "preview/PreviewRunner.h"
#include "split/Tfrm_split.h"

#include <optional>
#include <cstdio>
#include <QAction>
#include <algorithm>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QPrinter>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace pressel {

namespace {

// The object kinds the add menu, the New button's menu and the object toolbar offer.
constexpr const char *kAddObjectActions[] = {"adaAddText",  "adaAddBar",  "adaAddLine",
                                             "adaAddFrame", "adaAddLogo", "adaAddButton",
                                             "adaAddField"};

// A status bar panel that keeps its whole text and shows as much of it as its width
// takes, the end kept (a path keeps the file's own name); the whole text is its tip.
class TStatusPanel : public QLabel {
public:
    using QLabel::QLabel;
    // The tooltip always carries the whole text, even when the label shows a shortened one.
    void SetFullText(const QString &text) {
        full_ = text;
        setToolTip(text);
        Elide();
    }

protected:
    void resizeEvent(QResizeEvent *event) override {
        QLabel::resizeEvent(event);
        Elide();
    }

private:
    void Elide() {
        // Room is the content width less the margins on both sides and the indent. A text that
        // fits is shown whole; otherwise its start is replaced by an ellipsis.
        const int room = contentsRect().width() - 2 * margin() - indent();
        setText(fontMetrics().horizontalAdvance(full_) <= room
                    ? full_
                    : fontMetrics().elidedText(full_, Qt::ElideLeft, room));
    }
    QString full_;
};

// Runs the database updates after the association files changed; missing tools are fine.
void UpdateDesktopDatabases(const TAssociationResult &r) {
    // Started detached, so the window does not wait for the tools. Their success is not checked.
    QProcess::startDetached(QStringLiteral("update-mime-database"),
                            {QString::fromLocal8Bit(r.MimeDir.c_str())});
    QProcess::startDetached(QStringLiteral("update-desktop-database"),
                            {QString::fromLocal8Bit(r.ApplicationsDir.c_str())});
}

} // namespace

TfmKPDesigner::TfmKPDesigner(QWidget *parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("fmKPDesigner"));
    setWindowTitle(QStringLiteral("Pressel"));
    engine_ = std::make_unique<TKPEngine>();
    // Sets the lower eight paint-option bits except the active-border bit.
    engine_->SetPaintOptions(static_cast<TkpPaintOptions>(0xFF & ~(1u << kpShowActiveBorder)));
    engine_->SetPreviewCaption(DocString(QStringLiteral("预览")));
    engine_->SetPrintJob(DocString(QStringLiteral("套表打印")));
    engine_->SetPreviewZoom("PW");
    engine_->SetWantExceptions(false);
    engine_->SetStoreAllFields(false);
    signals_ = new EngineSignals(engine_.get(), this);

    // 1-2. Settings, then the file association.
    std::string settingsProblem;
    // On a load problem the message goes to stderr and the returned settings are used as they are.
    settings_ = LoadSettingsFile(ProgramFile("designer.dat"), &settingsProblem);
    if (!settingsProblem.empty())
        std::fprintf(stderr, "pressel: %s; the built-in settings are used\n",
                     settingsProblem.c_str());
    // The association is written unless the "register" setting reads N. The databases are updated
    // only when files actually changed.
    if (settings_.Value("register") != "N") {
        TAssociationResult r = WriteAssociation(
            UserDataFolder(), QFile::encodeName(QApplication::applicationFilePath()).toStdString());
        if (r.Changed)
            UpdateDesktopDatabases(r);
    }
    // 3.
    resize(640, 480);
    // Set before the design surface and editors are created.
    engine_->Designing = true;

    CreateActions();
    CreateCentre();
    CreateToolbars();
    CreateMenus();
    pageSetup_ = new Tfrm_set_page(this);
    input_ = new Tfrm_input(engine_.get(), this);
    InstallPreviewWindow([this] { return this; }, [this] { return prompts_; });
    CreateInspector();
    CreateEditors();
    history_ = std::make_unique<TUndoHistory>(*engine_);
    // Each undo step records the surface's selection. The selection is cleared before a restore
    // and shown again from the recorded place afterwards.
    history_->GetSelection = [this] { return design_->Designer().SelectionPlace(); };
    history_->BeforeRestore = [this] { design_->Designer().ClearSelection(); };
    history_->SetSelection = [this](const TSelectionPlace &place) {
        design_->Designer().ShowSelectionPlace(place);
    };
    // ready_ stays false until the constructor's last line, so history changes made while building
    // the window do not call UpdateActions early.
    history_->OnChange = [this] {
        if (ready_)
            UpdateActions();
    };

    // Single-shot: many engine changes inside 250 ms give one title update.
    captionTimer_ = new QTimer(this);
    captionTimer_->setSingleShot(true);
    captionTimer_->setInterval(250);
    connect(captionTimer_, &QTimer::timeout, this, &TfmKPDesigner::UpdateCaption);
    // Changes reported while a file loads do not mark the caption.
    connect(signals_, &EngineSignals::changed, this, [this](TKorvanStream *, bool loading) {
        if (!loading)
            ScheduleCaption();
    });

    // 6-7. Apply the settings, refresh the history.
    ApplySettings();
    RefreshHistory(QStringLiteral("REFRESH"));
    // 10-12.
    FileNew();
    UpdateStatus();
    UpdateTabs();
    UpdateActions();
    ready_ = true;
}

TfmKPDesigner::~TfmKPDesigner() {
    // The preview handler is cleared first, so nothing calls back into this window while it is
    // destroyed.
    PreviewHandler() = nullptr;
    // WriteSettings returns at once if it already ran, so saving here repeats no earlier write.
    WriteSettings();
    delete batch_; // a run still going ends while the engine is there
    // The history is released before the engine (engine_ is a member destroyed after this body),
    // and the engine signals are detached last.
    history_.reset();
    if (signals_)
        signals_->Detach();
}

QString TfmKPDesigner::StatusText(int panel) const {
    // Any panel outside 0..4 gives an empty string.
    return panel >= 0 && panel < 5 ? statusTexts_[panel] : QString();
}

void TfmKPDesigner::SetStatusText(int panel, const QString &text) {
    // Expects a panel from 0 to 4, the five panels CreateCentre makes. The text is kept so
    // StatusText returns it unelided.
    statusTexts_[panel] = text;
    static_cast<TStatusPanel *>(status_[panel])->SetFullText(text);
}

int TfmKPDesigner::CurrentPageIndex() const {
    return design_ ? design_->PageIndex() : -1;
}

void TfmKPDesigner::CreateCentre() {
    auto *centre = new QWidget(this);
    centreLayout_ = new QVBoxLayout(centre);
    centreLayout_->setContentsMargins(0, 0, 0, 0);
    centreLayout_->setSpacing(0);
    tabs_ = new QTabBar(centre);
    tabs_->setObjectName(QStringLiteral("Tabs"));
    tabs_->setExpanding(false);
    scrollBox_ = new QScrollArea(centre);
    scrollBox_->setObjectName(QStringLiteral("ScrollBox"));
    scrollBox_->setBackgroundRole(QPalette::Base);
    QPalette pal = scrollBox_->palette();
    pal.setColor(QPalette::Base, Qt::white);
    scrollBox_->setPalette(pal);
    // Created without a parent. setWidget below gives the scroll area ownership.
    design_ = new TDesignSurface;
    design_->setObjectName(QStringLiteral("Design"));
    design_->SetFormEngine(engine_.get());
    design_->SetCenter(true);
    design_->Designer().Host = this;
    // Add and page-delete handlers run in Guard, so an exception becomes an error message.
    connect(design_, &TKPDesigner::afterAdd, this, [this] { Guard([this] { AfterAdd(); }); });
    connect(design_, &TKPDesigner::afterDelPage, this,
            [this] { Guard([this] { AfterDeletePage(); }); });
    connect(design_, &TKPDesigner::selectionChange, this, [this] { SelectionChanged(); });
    scrollBox_->setWidget(design_);
    centreLayout_->addWidget(scrollBox_, 1);
    centreLayout_->addWidget(tabs_);
    setCentralWidget(centre);
    // currentChanged sends -1 when the last tab goes, and that is ignored.
    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
        if (index >= 0)
            ShowTab(index);
    });
    connect(design_, &TDesignSurface::zoomWheel, this, [this](int steps, QPoint at) {
        // The wheel position comes in surface coordinates and is mapped into the viewport, which
        // is what ZoomAt anchors on.
        ZoomAt(StepZoomLevel(design_->Scale(), steps), design_->mapTo(scrollBox_->viewport(), at));
    });
    connect(design_, &TKPDesigner::xyChange, this, [this] {
        // The surface reports screen pixels from the page corner; the status bar shows form
        // pixels, so the position reads true at every zoom.
        const TDisplayGeometry g = design_->Geometry();
        const int x = g.ScreenToPageLength(design_->Designer().MouseX());
        const int y = g.ScreenToPageLength(design_->Designer().MouseY());
        pointerX_ = x;
        pointerY_ = y;
        TKPForm *f = engine_->Form();
        SetStatusText(4, QString::fromStdString(PositionText(engine_->RulerUnits(),
                                                             f ? f->PixelsPerInch() : 96, x, y)));
    });

    // The file's panel takes the room the others leave; each other panel is as wide as the
    // longest text it shows (large forms, pointer positions far off the page).
    static const char *const longest[5] = {"", "99999 objects", "99999 selected", "999999999 bytes",
                                           "-8888.88, -8888.88 CM"};
    // Example: panel 3 is as wide as "999999999 bytes" plus two average character widths.
    for (int i = 0; i < 5; ++i) {
        status_[i] = new TStatusPanel(this);
        status_[i]->setObjectName(QStringLiteral("Status%1").arg(i));
        if (i == 0) {
            // Panel 0 takes stretch 1, so it fills what the fixed panels leave, and never goes
            // below 250 pixels.
            status_[i]->setMinimumWidth(250);
            statusBar()->addWidget(status_[i], 1);
        } else {
            const QFontMetrics fm = status_[i]->fontMetrics();
            status_[i]->setFixedWidth(fm.horizontalAdvance(QString::fromLatin1(longest[i])) +
                                      fm.averageCharWidth() * 2);
            statusBar()->addWidget(status_[i]);
        }
    }
    statusBar()->setObjectName(QStringLiteral("Status"));
}

void TfmKPDesigner::CreateToolbars() {
    popNew_ = new QMenu(this);
    popAlign_ = new QMenu(this);
    popZoom_ = new QMenu(this);
    popProp_ = new QMenu(this);
    popHistory_ = new QMenu(this);
    popMain_ = new QMenu(this);
    // Hidden commands have no menu entry or button; those with a key still run from the
    // keyboard, as every action is part of the window. Every object kind can be added.
    for (const char *n : kAddObjectActions)
        popNew_->addAction(Action(n));
    popNew_->addSeparator();
    popNew_->addAction(Action("adaAddPage"));
    for (const char *n : {"aaLeftEdges", "aaRightEdges", "aaTopEdges", "aaBottomEdges",
                          "aaSpaceHoriz", "aaSpaceVert", "aaSnapGrid", "aaBringFront", "aaSendBack",
                          "aaAlignPage", "aaCenterHoriz", "aaCenterVert"})
        popAlign_->addAction(Action(n));
    for (const char *n : {"zaPW", "zaPH", "za200", "za150", "za100", "za75", "za50"})
        popZoom_->addAction(Action(n));
    popZoom_->addSeparator();
    popZoom_->addAction(Action("zaZoomIn"));
    popZoom_->addAction(Action("zaZoomOut"));
    popProp_->addAction(Action("vaPageProp"));
    popProp_->addAction(Action("vaFormProp"));
    // One action per history slot. Each reads its entry when triggered, so a refreshed list needs
    // no new actions.
    for (int i = 0; i < THistoryList::kSize; ++i) {
        auto *a = new QAction(this);
        a->setObjectName(QStringLiteral("history%1").arg(i));
        connect(a, &QAction::triggered, this, [this, i] {
            QString name = QString::fromStdString(state_.History.Entries[i]);
            try {
                // If reopening throws, the error is shown and the list, tabs, status and actions
                // are refreshed, because the form may have changed part way.
                Reopen(name);
            } catch (const std::exception &e) {
                prompts_->Error(this, MessageText(e.what()));
                // An entry whose file went away since the last update leaves the list now.
                RefreshHistory(QStringLiteral("REFRESH"));
                UpdateTabs();
                UpdateStatus();
                UpdateActions();
            }
        });
        historyActions_.push_back(a);
        popHistory_->addAction(a);
    }
    popHistory_->addSeparator();
    popHistory_->addAction(Action("faClearHistory"));

    toolbarMain_ = new QToolBar(QStringLiteral("ToolbarMain"), this);
    toolbarMain_->setObjectName(QStringLiteral("ToolbarMain"));
    toolbarMain_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // MenuButtonPopup: the button runs its action and its arrow opens the menu. Its style follows
    // the toolbar's, so the captions toggle reaches it.
    auto withMenu = [this](QAction *a, QMenu *menu) {
        auto *b = new QToolButton(toolbarMain_);
        b->setDefaultAction(a);
        b->setMenu(menu);
        b->setPopupMode(QToolButton::MenuButtonPopup);
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        toolbarMain_->addWidget(b);
        connect(toolbarMain_, &QToolBar::toolButtonStyleChanged, b,
                &QToolButton::setToolButtonStyle);
        return b;
    };
    withMenu(Action("faNew"), popNew_);
    withMenu(Action("faOpen"), popHistory_);
    toolbarMain_->addAction(Action("faSave"));
    toolbarMain_->addAction(Action("faInput"));
    toolbarMain_->addAction(Action("faBatchPrint"));
    toolbarMain_->addAction(Action("faPrint"));
    toolbarMain_->addAction(Action("faPreview"));
    toolbarMain_->addAction(Action("eaDelete"));
    // ---- undo and redo ----
    toolbarMain_->addAction(Action("eaUndo"));
    toolbarMain_->addAction(Action("eaRedo"));
    // ---- end of undo and redo ----
    withMenu(Action("vaProperties"), popProp_);
    auto *zoomAction = new QAction(QStringLiteral("缩放"), this);
    zoomAction->setObjectName(QStringLiteral("ZoomButton"));
    zoomAction->setToolTip(QStringLiteral("Zoom the display in or out"));
    zoomAction->setIcon(ActionIcon(this, "zoom"));
    QToolButton *zoomButton = withMenu(zoomAction, popZoom_);
    // InstantPopup: the zoom action has no handler, so any press opens the zoom menu.
    zoomButton->setPopupMode(QToolButton::InstantPopup);
    toolbarMain_->addAction(Action("haHelpContents"));
    toolbarMain_->addAction(Action("faExit"));
    addToolBar(Qt::TopToolBarArea, toolbarMain_);

    toolbarAdd_ = new QToolBar(QStringLiteral("ToolbarAdd"), this);
    toolbarAdd_->setObjectName(QStringLiteral("ToolbarAdd"));
    toolbarAdd_->addAction(Action("adaCancelAdd"));
    for (const char *n : kAddObjectActions)
        toolbarAdd_->addAction(Action(n));
    toolbarAdd_->addSeparator();
    toolbarAdd_->addAction(Action("adaAddPage"));
    toolbarAlign_ = new QToolBar(QStringLiteral("ToolbarAlign"), this);
    toolbarAlign_->setObjectName(QStringLiteral("ToolbarAlign"));
    for (const char *n : {"aaLeftEdges", "aaRightEdges", "aaTopEdges", "aaBottomEdges",
                          "aaSpaceHoriz", "aaSpaceVert", "aaSendBack", "aaBringFront"})
        toolbarAlign_->addAction(Action(n));
    // Places the add and align toolbars at the side or the top, from the saved toggle.
    SetToolbarLayout();
}

void TfmKPDesigner::CreateMenus() {
    QMenuBar *bar = menuBar();
    auto add = [this](QMenu *m, std::initializer_list<const char *> names) {
        for (const char *n : names)
            m->addAction(Action(n));
    };
    QMenu *file = bar->addMenu(QStringLiteral("文件(&F)"));
    add(file, {"faNew", "faOpen"});
    menuReopen_ = file->addMenu(QStringLiteral("重新打开"));
    menuReopen_->setObjectName(QStringLiteral("MenuReopen"));
    add(file, {"faSave", "faSaveAs"});
    file->addSeparator();
    add(file, {"faInput", "faBatchPrint"});
    file->addSeparator();
    add(file, {"faPrint", "faPreview", "faPageSet", "faPrinterSetup", "faCalibrate"});
    file->addSeparator();
    add(file, {"faExit"});

    QMenu *edit = bar->addMenu(QStringLiteral("编辑(&E)"));
    add(edit, {"eaUndo", "eaRedo"});
    edit->addSeparator();
    add(edit, {"eaCut", "eaCopy", "eaPaste", "eaDelete", "eaUndelete", "eaFind"});
    QMenu *copy = edit->addMenu(QStringLiteral("复制"));
    // These entries trigger the named actions, so they share their handlers and enabled state.
    copy->addAction(QStringLiteral("整页"), Action("eaCopyPage"), &QAction::trigger);
    copy->addAction(QStringLiteral("整报表"), Action("eaCopyForm"), &QAction::trigger);
    QMenu *paste = edit->addMenu(QStringLiteral("粘贴"));
    paste->addAction(QStringLiteral("整页"), Action("eaPastePage"), &QAction::trigger);
    paste->addAction(QStringLiteral("整报表"), Action("eaPasteForm"), &QAction::trigger);
    add(edit, {"eaSelectAll"});

    QMenu *view = bar->addMenu(QStringLiteral("查看(&V)"));
    add(view->addMenu(QStringLiteral("外观(&L)")),
        {"vaMainToolbar", "vaObjectToolbar", "vaAlignToolbar", "vaStatusbar", "vaButtonCaptions",
         "vaSideToolbars", "vaBottomTabs"});
    add(view->addMenu(QStringLiteral("向导(&G)")), {"vaCentered", "vaRulers", "vaMargins"});
    add(view->addMenu(QStringLiteral("坐标(&C)")), {"vaInches", "vaCM", "vaPixels", "vaMM"});
    view->addSeparator();
    add(view, {"vaBackgrounds", "vaPrintBackground"});
    view->addSeparator();
    add(view, {"vaRefresh", "vaProperties"});

    // The toolbar's zoom menu is reused as a menu-bar menu, so both show the same checks.
    bar->addMenu(popZoom_)->setText(QStringLiteral("缩放(&Z)"));

    QMenu *tools = bar->addMenu(QStringLiteral("工具(&T)"));
    tools->addMenu(popNew_)->setText(QStringLiteral("添加对象"));
    tools->addMenu(popAlign_)->setText(QStringLiteral("排列"));
    add(tools, {"taScale", "taInvert", "taOptimize"});

    QMenu *help = bar->addMenu(QStringLiteral("帮助(&H)"));
    add(help, {"haHelpContents", "haHomePage", "haAboutPressel"});

    // The design surface's context menu.
    add(popMain_, {"vaProperties"});
    popMain_->addMenu(popNew_)->setText(QStringLiteral("添加对象"));
    popMain_->addMenu(popAlign_)->setText(QStringLiteral("排列"));
    add(popMain_, {"eaCut", "eaCopy", "eaPaste", "eaDelete"});
    // The surface asks for its menu, and it opens at the click point mapped to the screen.
    design_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(design_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { popMain_->popup(design_->mapToGlobal(p)); });
}

void TfmKPDesigner::ApplySettings() {
    state_.Read(settings_);
    QScreen *screen = QGuiApplication::primaryScreen();
    // A primary screen exactly 640 wide is always maximised.
    if (state_.Maximize || (screen && screen->geometry().width() == 640)) {
        setWindowState(windowState() | Qt::WindowMaximized);
    } else if (screen) {
        // Today's screens are far larger than 640 by 480: a window that is not maximised
        // takes most of the screen, centred, so a form and its rulers fit at first start.
        const QRect free = screen->availableGeometry();
        // Example: free space of 1920 by 1040 gives 1536 by 832, at least 640 by 480, bounded by
        // the free area and centred in it.
        const QSize size(std::max(640, free.width() * 4 / 5), std::max(480, free.height() * 4 / 5));
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter,
                                        size.boundedTo(free.size()), free));
    }
    // A toggle set to "N" runs its view command once, as the user would.
    static const char *const toggleActions[dtToggleCount] = {
        "vaMainToolbar",    "vaObjectToolbar",  "vaAlignToolbar", "vaStatusbar",
        "vaButtonCaptions", "vaSideToolbars",   "vaBottomTabs",   "vaCentered",
        "vaRulers",         "vaMargins",        "vaForm",         "vaFields",
        "vaBackgrounds",    "vaPrintBackground"};
    // All toggles are first set true, then only those saved as off are triggered. ViewToggle
    // writes each result back into state_.Toggles.
    std::array<bool, dtToggleCount> wanted = state_.Toggles;
    state_.Toggles.fill(true);
    for (int t = 0; t < dtToggleCount; ++t)
        if (!wanted[t])
            Action(toggleActions[t])->trigger();
    static const char *const unitActions[4] = {"vaInches", "vaCM", "vaPixels", "vaMM"};
    // Units indexes this four-entry table, so it must be 0..3.
    Action(unitActions[state_.Units])->trigger();
    static const char *const zoomActions[dzCount] = {"zaPW",  "zaPH", "za200", "za150",
                                                     "za100", "za75", "za50"};
    // A free zoom level clears the named checks, and the level itself is applied when a page is
    // shown.
    if (state_.ZoomLevel > 0)
        SyncZoomChecks(); // a level no choice names: applied with the first page
    else
        Action(zoomActions[state_.Zoom])->trigger();
}

void TfmKPDesigner::WriteSettings() {
    if (settingsWritten_)
        return;
    // Set before writing, so a second call (close, then the destructor) does nothing even if
    // saving fails.
    settingsWritten_ = true;
    QScreen *screen = QGuiApplication::primaryScreen();
    // Maximised is stored only on screens wider than 640, since ApplySettings maximises 640-wide
    // screens anyway.
    state_.Maximize = isMaximized() && screen && screen->geometry().width() > 640;
    state_.Write(settings_);
    try {
        // A save failure is only logged, because this also runs from the destructor.
        SaveSettingsFile(settings_, ProgramFile("designer.dat"));
    } catch (const std::exception &e) {
        qWarning("pressel: %s", e.what());
    }
}

void TfmKPDesigner::SetToolbarLayout() {
    const bool side = state_.Toggles[dtSideToolbars];
    // Both toolbars are removed and added again, because they move between the side and top areas.
    removeToolBar(toolbarAdd_);
    removeToolBar(toolbarAlign_);
    if (side) {
        toolbarAdd_->setOrientation(Qt::Vertical);
        toolbarAlign_->setOrientation(Qt::Vertical);
        addToolBar(Qt::LeftToolBarArea, toolbarAdd_);
        addToolBar(Qt::RightToolBarArea, toolbarAlign_);
    } else {
        toolbarAdd_->setOrientation(Qt::Horizontal);
        toolbarAlign_->setOrientation(Qt::Horizontal);
        addToolBar(Qt::TopToolBarArea, toolbarAdd_);
        addToolBar(Qt::TopToolBarArea, toolbarAlign_);
    }
    toolbarAdd_->setVisible(state_.Toggles[dtObjectToolbar]);
    toolbarAlign_->setVisible(state_.Toggles[dtAlignToolbar]);
}

void TfmKPDesigner::ViewToggle(TDesignerToggle toggle) {
    static const char *const names[dtToggleCount] = {
        "vaMainToolbar",    "vaObjectToolbar",  "vaAlignToolbar", "vaStatusbar",
        "vaButtonCaptions", "vaSideToolbars",   "vaBottomTabs",   "vaCentered",
        "vaRulers",         "vaMargins",        "vaForm",         "vaFields",
        "vaBackgrounds",    "vaPrintBackground"};
    // Read after the action toggled its check, so on is the new state.
    const bool on = Action(names[toggle])->isChecked();
    state_.Toggles[toggle] = on;
    auto paintOption = [this, on](TkpPaintOption o) {
        TkpPaintOptions opts = engine_->PaintOptions();
        // Sets or clears the option's bit, then repaints. For option 3 the mask is 1u << 3 = 8.
        opts = on ? (opts | (1u << o)) : (opts & ~(1u << o));
        engine_->SetPaintOptions(opts);
        ViewRefresh();
    };
    switch (toggle) {
    case dtMainToolbar:
        toolbarMain_->setVisible(on);
        break;
    case dtObjectToolbar:
    case dtAlignToolbar:
        SetToolbarLayout();
        break;
    case dtStatusbar:
        statusBar()->setVisible(on);
        break;
    case dtButtonCaptions:
        toolbarMain_->setToolButtonStyle(on ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
        break;
    case dtSideToolbars:
        if (!on) {
            // At the top both toolbars show, and their toggles say so.
            state_.Toggles[dtObjectToolbar] = state_.Toggles[dtAlignToolbar] = true;
            Action("vaObjectToolbar")->setChecked(true);
            Action("vaAlignToolbar")->setChecked(true);
        }
        SetToolbarLayout();
        break;
    case dtBottomTabs:
        centreLayout_->removeWidget(tabs_);
        // Index 1 puts the tabs below the scroll box, index 0 above it. The tab shape follows.
        centreLayout_->insertWidget(on ? 1 : 0, tabs_);
        tabs_->setShape(on ? QTabBar::RoundedSouth : QTabBar::RoundedNorth);
        break;
    case dtCentered:
        design_->SetCenter(on);
        // The zoom is applied again, since centering changes where the page sits.
        ApplyZoom();
        break;
    case dtRulers:
        paintOption(kpShowRulers);
        break;
    case dtMargins:
        paintOption(kpShowMargins);
        break;
    case dtForm:
        paintOption(kpShowForm);
        break;
    case dtFields:
        paintOption(kpShowFields);
        break;
    case dtBackgrounds:
        paintOption(kpShowBackground);
        break;
    case dtPrintBackground:
        paintOption(kpPrintBackground);
        break;
    default:
        break;
    }
}

void TfmKPDesigner::ViewUnits(TkpRulerUnits units) {
    state_.Units = units;
    // The engine paints in the new units, and the status panels show the pointer position in them.
    engine_->SetRulerUnits(units);
    ViewRefresh();
    UpdateStatus();
}

void TfmKPDesigner::ViewRefresh() {
    if (design_)
        design_->RefreshDisplay();
}

void TfmKPDesigner::ZoomTo(TDesignerZoom zoom) {
    // A named choice clears any free level, so ZoomText takes the named one.
    state_.Zoom = zoom;
    state_.ZoomLevel = 0;
    SyncZoomChecks();
    ApplyZoom();
}

void TfmKPDesigner::SyncZoomChecks() {
    static const char *const zoomActions[dzCount] = {"zaPW",  "zaPH", "za200", "za150",
                                                     "za100", "za75", "za50"};
    if (state_.ZoomLevel == 0) {
        Action(zoomActions[state_.Zoom])->setChecked(true);
        return;
    }
    // An exclusive group always keeps one action checked. Exclusivity is switched off so every
    // named zoom can be unchecked, then switched back on.
    QActionGroup *zoomGroup = actions_.Group("zoom");
    zoomGroup->setExclusive(false);
    for (QAction *a : zoomGroup->actions())
        a->setChecked(false);
    zoomGroup->setExclusive(true);
}

void TfmKPDesigner::ZoomStep(int steps) {
    if (!design_)
        return;
    // Zero steps reset to 100%. Otherwise StepZoomLevel steps from the current scale.
    const int percent = steps == 0 ? 100 : StepZoomLevel(design_->Scale(), steps);
    const QWidget *view = scrollBox_->viewport();
    // Keyboard and menu zooms anchor on the viewport's centre.
    ZoomAt(percent, QPoint(view->width() / 2, view->height() / 2));
}

void TfmKPDesigner::ZoomAt(int percent, QPoint at) {
    if (!design_ || !scrollBox_ || !design_->CurrentPage())
        return;
    QScrollBar *h = scrollBox_->horizontalScrollBar(), *v = scrollBox_->verticalScrollBar();
    const TRect oldRect = design_->PageRect();
    const double oldZoom = design_->ZoomFactor();
    const int oldX = h->value(), oldY = v->value();
    // The whole state is copied so a refused zoom can restore it.
    const TDesignerState before = state_;
    state_.SetZoomPercent(percent);
    // When the surface refuses the percent, the old state is restored and the old zoom applied
    // again.
    if (!design_->ApplyZoom(scrollBox_, percent)) {
        state_ = before; // a zoom at which the page cannot be shown: nothing changes
        ApplyZoom();
    }
    SyncZoomChecks();
    // The display took its new size at once, so the scroll bars know their new ranges.
    const TRect newRect = design_->PageRect();
    const double newZoom = design_->ZoomFactor();
    // ScrollAfterZoom gets the old scroll value, the anchor, the page's left or top edge with the
    // factor before and after, and the bar's maximum.
    h->setValue(
        ScrollAfterZoom(oldX, at.x(), oldRect.Left, oldZoom, newRect.Left, newZoom, h->maximum()));
    v->setValue(
        ScrollAfterZoom(oldY, at.y(), oldRect.Top, oldZoom, newRect.Top, newZoom, v->maximum()));
}

void TfmKPDesigner::ApplyZoom() {
    if (!design_ || !scrollBox_)
        return;
    design_->ApplyZoom(scrollBox_, QString::fromStdString(state_.ZoomText()));
}

void TfmKPDesigner::resizeEvent(QResizeEvent *event) {
    QMainWindow::resizeEvent(event);
    // Only zooms that fit the window follow a resize.
    if (state_.FitsWindow())
        ApplyZoom();
}

void TfmKPDesigner::UpdateStatus() {
    TStatusInput in;
    in.FileName = currentFileName_.toStdString();
    in.Page = design_ ? design_->CurrentPage() : nullptr;
    in.FormPageCount = engine_->PageCount();
    in.Selected = static_cast<int>(design_->Designer().Selection().size());
    in.SavedSize = SavedSize();
    in.Units = engine_->RulerUnits();
    in.PixelsPerInch = engine_->Form() ? engine_->Form()->PixelsPerInch() : 96;
    in.X = pointerX_;
    in.Y = pointerY_;
    // Panel 0 shows the file name itself. Panels 1 to 4 come from MakeStatusTexts.
    TStatusTexts t = MakeStatusTexts(in);
    SetStatusText(0, currentFileName_);
    for (int i = 1; i < 5; ++i)
        SetStatusText(i, QString::fromStdString(t.Panels[i]));
}

void TfmKPDesigner::UpdateTabs() {
    ViewRefresh(); // pages came or went, or the form was replaced
    // Blocked so that adding or removing tabs emits no currentChanged, which would call ShowTab
    // mid-update.
    QSignalBlocker block(tabs_);
    const int pages = engine_->PageCount();
    while (tabs_->count() < pages)
        tabs_->addTab(QStringLiteral("NEW"));
    while (tabs_->count() > pages)
        tabs_->removeTab(0);
    for (int i = 0; i < pages; ++i)
        tabs_->setTabText(i, DocText(engine_->Pages(i)->PageName()));
    // With no current tab, or the surface past the last page, the view returns to page 0.
    if (tabs_->currentIndex() < 0 || design_->PageIndex() >= pages) {
        tabs_->setCurrentIndex(0);
        design_->SetPageIndex(0);
    }
}

void TfmKPDesigner::ShowTab(int index) {
    // The zoom is applied again because the new page may have another size.
    design_->SetPageIndex(index);
    ApplyZoom();
    UpdateStatus();
}

namespace {

// A menu text without its mnemonic: "刷新(&R)" is "刷新", "Field Tab &Order" is
// "Field Tab Order".
std::string StepName(std::string text) {
    // Example: "Save(&S)" has "(&" at 4 and ')' at 7, so 4 bytes go and "Save" is left. Any other
    // '&' is then removed.
    if (size_t at = text.find("(&");
        at != std::string::npos && at + 3 < text.size() + 1 && text.find(')', at) == at + 3)
        text.erase(at, 4);
    text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
    return text;
}

} // namespace

void TfmKPDesigner::RunAction(const TActionRow &row) {
    if (!row.Run)
        return;
    // A command's changes are one step named by its caption; undo and redo are no step,
    // and what prints, previews or fills in data is no step of the design.
    const std::string_view name = row.Name;
    // Undo and redo make no step. Print, preview and input commands make a transient step.
    const bool step = name != "eaUndo" && name != "eaRedo";
    const bool transient = name == "faInput" || name == "faBatchPrint" || name == "faPreview" ||
                           name == "faPrint" || name == "faPrintDesign";
    // The step opens before the command runs and closes when the scope is reset.
    std::optional<TChangeScope> scope;
    if (step)
        scope.emplace(engine_->Changes(), StepName(row.Text), transient);
    Guard(row.Run);
    // Closing the step also runs in Guard, so an exception from it is shown as well. The step
    // closes before the status and actions are refreshed.
    Guard([&scope] { scope.reset(); });
    UpdateStatus();
    UpdateActions();
    ScheduleCaption();
}

void TfmKPDesigner::UpdateCaption() {
    // Stops a pending timer, so a direct call is not followed by a second update.
    if (captionTimer_)
        captionTimer_->stop();
    setWindowTitle(QString::fromStdString(
        WindowCaption(currentFileName_.toStdString(), design_ && Modified())));
}

void TfmKPDesigner::ScheduleCaption() {
    // An already running timer is not restarted, so the caption updates 250 ms after the first
    // change of a burst.
    if (captionTimer_ && !captionTimer_->isActive())
        captionTimer_->start();
}

void TfmKPDesigner::Guard(const std::function<void()> &f) {
    try {
        // Only std::exception is caught and shown. Other exceptions pass on to the caller.
        f();
    } catch (const std::exception &e) {
        prompts_->Error(this, MessageText(e.what()));
    }
}

bool TfmKPDesigner::AskWarningYesNo(const std::string &text) {
    return prompts_->WarningYesNo(this, MessageText(text));
}

QString TfmKPDesigner::HelpContentsPath() {
    return HelpContentsFile();
}

} // namespace pressel
