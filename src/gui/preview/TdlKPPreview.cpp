/*
 * A preview dialog: a toolbar and a page tab bar around a scroll area holding a TKPActiveDisplay
 * bound to logic_'s engine. Every command comes from ActionTable, is built once by CreateActions
 * and runs through Guard, which shows a std::exception as an error prompt. Run is called for each
 * showing: Prepare applies the options to the view toggles, zoom and allowed commands, loads the
 * source form into logic_ and builds the tabs. Execute runs the window modally, copies the form
 * back on accept, and records the view and zoom. ShowTab is where a tab's page is shown and the
 * caption and action states are refreshed.
 */
#include "preview/TdlKPPreview.h"

#include "common/DocText.h"
#include "common/Icons.h"
#include "kpcontrols/TKPActiveDisplay.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace pressel {

// The preview's commands. Needs: the options of the showing allow clear, open, export and
// print; the page buttons need a page before or after the one shown.
TActionTable TdlKPPreview::ActionTable() {
    // The Needs flags are matched against ActionState, which UpdateActions hands to
    // actions_.Update.
    TActionTable t;
    t.Add({
        {.Name = "faClear",
         .Text = "清除",
         .Key = "Ctrl+N",
         .Icon = "clear",
         .Needs = anClearAllowed,
         .Run = [this] { FileClear(); }},
        {.Name = "faOpen",
         .Text = "打开",
         .Icon = "open",
         .Needs = anOpenAllowed,
         .Run = [this] { FileOpen(); }},
        {.Name = "faExport",
         .Text = "导出",
         .Key = "Ctrl+E",
         .Icon = "save",
         .Needs = anExportAllowed,
         .Run = [this] { FileExport(); }},
        {.Name = "faPrint",
         .Text = "打印",
         .Key = "Ctrl+P",
         .Icon = "file",
         .Needs = anPrintAllowed,
         .Run = [this] { FilePrint(); }},
        {.Name = "faSave",
         .Text = "保存",
         .Key = "Ctrl+S",
         .Icon = "apply",
         .Run = [this] { FileSave(); }},
        {.Name = "faClose",
         .Text = "关闭",
         .Key = "Ctrl+Q",
         .Icon = "close",
         .Run = [this] { FileClose(); }},
    });
    // The view toggles start checked; each one runs ViewToggle with its option, which then reads
    // the new checked state.
    auto toggle = [this](const char *name, const char *text, TkpPreviewOption option) {
        return TActionRow{
            .Name = name, .Text = text, .Checkable = true, .Checked = true, .Run = [this, option] {
                ViewToggle(option);
            }};
    };
    t.Add({
        toggle("vaMainToolbar", "主工具条", kpToolbar),
        toggle("vaButtonCaptions", "按纽说明", kpButtonCaptions),
        toggle("vaPageTabs", "页标签", kpPageTabs),
        toggle("vaBottomTabs", "页标签在底部", kpBottomTabs),
        {.Name = "vaRefresh",
         .Text = "刷新",
         .Key = "F5",
         .Icon = "refresh",
         .Run = [this] { ViewRefresh(); }},
    });
    // The zoom actions share the group "zoom", so one is checked at a time. Each name is "za" plus
    // its zoom code, which ApplyZoom, RecordOptions and Prepare rely on.
    auto zoom = [this](const char *name, const char *text, const char *key, TDesignerZoom z) {
        return TActionRow{.Name = name,
                          .Text = text,
                          .Key = key,
                          .Checkable = true,
                          .Group = "zoom",
                          .Run = [this, z] { ZoomTo(z); }};
    };
    t.Add({
        zoom("zaPW", "适应宽度", "F7", dzPW),
        zoom("zaPH", "适应高度", "F8", dzPH),
        zoom("za200", "200%", "", dz200),
        zoom("za150", "150%", "", dz150),
        zoom("za100", "100%", "F6", dz100),
        zoom("za75", "75%", "", dz75),
        zoom("za50", "50%", "", dz50),
    });
    t.Add({
        {.Name = "paFirst",
         .Text = "首页",
         .Key = "Ctrl+Home",
         .Icon = "first",
         .Needs = anPageBefore,
         .Run = [this] { PageFirst(); }},
        {.Name = "paPrior",
         .Text = "前一页",
         .Key = "Ctrl+PgUp",
         .Icon = "prior",
         .Needs = anPageBefore,
         .Run = [this] { PagePrior(); }},
        {.Name = "paNext",
         .Text = "后一页",
         .Key = "Ctrl+PgDown",
         .Icon = "next",
         .Needs = anPageAfter,
         .Run = [this] { PageNext(); }},
        {.Name = "paLast",
         .Text = "末页",
         .Key = "Ctrl+End",
         .Icon = "last",
         .Needs = anPageAfter,
         .Run = [this] { PageLast(); }},
        {.Name = "haAbout", .Text = "关于", .Run = [this] { HelpAbout(); }},
    });
    return t;
}

TdlKPPreview::TdlKPPreview(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlKPPreview"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    setSizeGripEnabled(true);
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    // Actions must exist before the toolbar and the menus, which look them up by name. popZoom_ is
    // made in CreateToolbar, so popView_ below can add it.
    CreateActions();
    CreateToolbar();

    tabs_ = new QTabBar(this);
    tabs_->setObjectName(QStringLiteral("Tabs"));
    tabs_->setExpanding(false);
    // The tabs start with the bottom shape, matching the checked vaBottomTabs and the layout order
    // of toolbar, scroll box, tabs.
    tabs_->setShape(QTabBar::RoundedSouth);
    tabs_->setFocusPolicy(Qt::NoFocus);
    scrollBox_ = new QScrollArea(this);
    scrollBox_->setObjectName(QStringLiteral("ScrollBox"));
    scrollBox_->setBackgroundRole(QPalette::Base);
    QPalette pal = scrollBox_->palette();
    pal.setColor(QPalette::Base, Qt::white);
    scrollBox_->setPalette(pal);
    scrollBox_->setAlignment(Qt::AlignCenter);
    // Lets eventFilter see the scroll box's resizes.
    scrollBox_->installEventFilter(this);
    // The display has no parent here; the scroll area takes it over with setWidget, and the
    // destructor deletes it explicitly.
    display_ = new TKPActiveDisplay;
    display_->setObjectName(QStringLiteral("ActiveDisplay"));
    display_->SetFormEngine(&logic_.Engine());
    display_->SetPageIndex(0);
    display_->SetScale(100);
    display_->SetAutosize(false);
    display_->SetCenter(true);
    display_->SetStretch(false);
    scrollBox_->setWidget(display_);
    layout_->addWidget(scrollBox_, 1);
    layout_->addWidget(tabs_);
    // The tab bar reports -1 when it has no tabs; that index shows nothing.
    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
        if (index >= 0)
            Guard([this, index] { ShowTab(index); });
    });
    // The view toggles and the zoom are also reached from the page's context menu, so that
    // a hidden toolbar can be brought back.
    popView_ = new QMenu(this);
    for (const char *n : {"vaMainToolbar", "vaButtonCaptions", "vaPageTabs", "vaBottomTabs"})
        popView_->addAction(Action(QString::fromLatin1(n)));
    popView_->addSeparator();
    popView_->addMenu(popZoom_)->setText(QStringLiteral("缩放"));
    popView_->addAction(Action(QStringLiteral("vaRefresh")));
    // A custom menu is used so the popup can be placed at the click point mapped to screen
    // coordinates.
    scrollBox_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(scrollBox_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { popView_->popup(scrollBox_->mapToGlobal(p)); });

    setWindowTitle(DocText(logic_.CaptionText));
    resize(640, 480);
}

TdlKPPreview::~TdlKPPreview() {
    // The filter is removed first, so no resize during teardown reaches eventFilter and its
    // ApplyZoom.
    scrollBox_->removeEventFilter(this);
    // The display writes an open editor back into the copy: it goes while the copy lives.
    delete display_;
}

QAction *TdlKPPreview::Action(const QString &name) const {
    return actions_.Action(name);
}

void TdlKPPreview::CreateActions() {
    // Each row's Run is wrapped in Guard when its action is triggered.
    actions_.Build(this, ActionTable(), [this](const TActionRow &row) { Guard(row.Run); });
}

void TdlKPPreview::CreateToolbar() {
    popZoom_ = new QMenu(this);
    popZoom_->setObjectName(QStringLiteral("PopZoom"));
    for (const char *n : {"zaPW", "zaPH", "za200", "za150", "za100", "za75", "za50"})
        popZoom_->addAction(Action(QString::fromLatin1(n)));
    toolbar_ = new QToolBar(QStringLiteral("ToolbarMain"), this);
    toolbar_->setObjectName(QStringLiteral("ToolbarMain"));
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolbar_->setIconSize(QSize(20, 20));
    auto add = [this](const char *name) { toolbar_->addAction(Action(QString::fromLatin1(name))); };
    // Clear has no button; Ctrl+N runs it.
    for (const char *n : {"faOpen", "faExport", "faPrint"})
        add(n);
    toolbar_->addSeparator();
    for (const char *n : {"paFirst", "paPrior", "paNext", "paLast"})
        add(n);
    toolbar_->addSeparator();
    auto *zoomButton = new QToolButton(toolbar_);
    zoomButton->setObjectName(QStringLiteral("ZoomButton"));
    zoomButton->setText(QStringLiteral("缩放"));
    zoomButton->setIcon(ActionIcon(this, "zoom"));
    zoomButton->setMenu(popZoom_);
    zoomButton->setPopupMode(QToolButton::InstantPopup);
    zoomButton->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // The zoom button follows the toolbar's style, so the button captions toggle also applies to
    // it.
    connect(toolbar_, &QToolBar::toolButtonStyleChanged, zoomButton,
            &QToolButton::setToolButtonStyle);
    toolbar_->addWidget(zoomButton);
    add("vaRefresh");
    toolbar_->addSeparator();
    add("faSave");
    add("faClose");
    layout_->addWidget(toolbar_);
}

// Only std::exception is caught; anything else still propagates.
void TdlKPPreview::Guard(const std::function<void()> &f) {
    try {
        f();
    } catch (const std::exception &e) {
        prompts_->Error(this, MessageText(e.what()));
    }
}

// Activating no field closes the open editor, which writes its value into the form copy, so the
// command that follows sees it.
void TdlKPPreview::CommitEditor() {
    if (display_->ActiveField())
        display_->ActivateField(nullptr);
}

bool TdlKPPreview::eventFilter(QObject *watched, QEvent *event) {
    // Resizing the window (and so the scroll box) applies the zoom again.
    if (watched == scrollBox_ && event->type() == QEvent::Resize)
        Guard([this] { ApplyZoom(); });
    return QDialog::eventFilter(watched, event);
}

// The view.

TPreviewView TdlKPPreview::CurrentView() const {
    TPreviewView v;
    // Reads the toggles' checked states; Qt has already flipped a toggle's check before its
    // triggered handler runs.
    v.Toolbar = Action(QStringLiteral("vaMainToolbar"))->isChecked();
    v.ButtonCaptions = Action(QStringLiteral("vaButtonCaptions"))->isChecked();
    v.PageTabs = Action(QStringLiteral("vaPageTabs"))->isChecked();
    v.BottomTabs = Action(QStringLiteral("vaBottomTabs"))->isChecked();
    return v;
}

void TdlKPPreview::ViewToggle(TkpPreviewOption toggle) {
    const TPreviewView v = CurrentView();
    switch (toggle) {
    case kpToolbar:
        toolbar_->setVisible(v.Toolbar);
        break;
    case kpButtonCaptions:
        toolbar_->setToolButtonStyle(v.ButtonCaptions ? Qt::ToolButtonTextUnderIcon
                                                      : Qt::ToolButtonIconOnly);
        break;
    case kpPageTabs:
        tabs_->setVisible(v.PageTabs);
        break;
    case kpBottomTabs:
        // The layout holds toolbar 0, scroll box 1 and tabs 2. With the tabs removed, index 2 puts
        // them after the scroll box at the bottom, and index 1 puts them between toolbar and
        // scroll box at the top.
        layout_->removeWidget(tabs_);
        layout_->insertWidget(v.BottomTabs ? 2 : 1, tabs_);
        tabs_->setShape(v.BottomTabs ? QTabBar::RoundedSouth : QTabBar::RoundedNorth);
        break;
    default:
        break;
    }
}

void TdlKPPreview::ViewRefresh() {
    display_->RefreshDisplay();
}

void TdlKPPreview::ZoomTo(TDesignerZoom zoom) {
    // The code is stored first; the display's zoom then comes from the checked action in
    // ApplyZoom.
    logic_.ZoomCode = pressel::ZoomCode(zoom);
    ApplyZoom();
}

void TdlKPPreview::ApplyZoom() {
    // The action name without "za" is the zoom passed on: "za150" gives "150" and "zaPW" gives
    // "PW". With no zoom checked nothing changes.
    if (QAction *checked = actions_.Group("zoom")->checkedAction())
        display_->ApplyZoom(scrollBox_, checked->objectName().mid(2));
}

// Pages and the caption.

void TdlKPPreview::UpdateTabs() {
    // Existing tabs are reused and renamed, and extra ones are removed from the front. For
    // example, 3 tabs and 5 captions add two "NEW" tabs and then rename all five.
    const std::vector<std::string> captions = logic_.TabCaptions();
    const int pages = static_cast<int>(captions.size());
    {
        // Blocking signals stops each add, remove or index change from running ShowTab on a
        // half-built bar.
        QSignalBlocker block(tabs_);
        while (tabs_->count() < pages)
            tabs_->addTab(QStringLiteral("NEW"));
        while (tabs_->count() > pages)
            tabs_->removeTab(0);
        for (int i = 0; i < pages; ++i)
            tabs_->setTabText(i, DocText(captions[i]));
        // Goes back to tab 0 when no tab has been shown yet or the form uses virtual pages.
        if (!tabSelected_ || logic_.VirtualPages())
            tabs_->setCurrentIndex(0);
    }
    // The current tab's page is shown again: it may have gone or changed.
    ShowTab(std::max(tabs_->currentIndex(), 0));
}

void TdlKPPreview::ShowTab(int index) {
    // The tab index is mapped to a form page by logic_.PageOfTab, so tab and page numbers may
    // differ.
    tabSelected_ = true;
    display_->SetPageIndex(logic_.PageOfTab(index));
    ApplyZoom();
    UpdateCaption();
    UpdateActions();
}

void TdlKPPreview::UpdateCaption() {
    setWindowTitle(DocText(logic_.WindowCaption(display_->PageIndex(), tabs_->count())));
}

TActionNeeds TdlKPPreview::ActionState() const {
    // With 3 tabs, tab 0 adds only anPageAfter and tab 2 only anPageBefore; a single tab adds
    // neither. pageButtonsLocked_ suppresses both.
    const int current = tabs_->currentIndex(), count = tabs_->count();
    const bool on = !pageButtonsLocked_;
    TActionNeeds met = allowed_;
    if (on && current > 0)
        met |= anPageBefore;
    if (on && current < count - 1)
        met |= anPageAfter;
    return met;
}

void TdlKPPreview::UpdateActions() {
    actions_.Update(ActionState());
}

void TdlKPPreview::PageFirst() {
    // Changing the current index emits currentChanged, which shows the page; setting the index
    // already current emits nothing.
    tabs_->setCurrentIndex(0);
}

void TdlKPPreview::PagePrior() {
    if (tabs_->currentIndex() > 0)
        tabs_->setCurrentIndex(tabs_->currentIndex() - 1);
}

void TdlKPPreview::PageNext() {
    if (tabs_->currentIndex() < tabs_->count() - 1)
        tabs_->setCurrentIndex(tabs_->currentIndex() + 1);
}

void TdlKPPreview::PageLast() {
    tabs_->setCurrentIndex(tabs_->count() - 1);
}

// Running the window.

void TdlKPPreview::Prepare(TKPEngine &source) {
    // Ready stays false while the window is being set up from the source.
    logic_.Ready = false;
    setWindowTitle(DocText(logic_.CaptionText));
    QScreen *screen = QGuiApplication::primaryScreen();
    // Width 0 is passed when there is no screen.
    const int screenWidth = screen ? screen->geometry().width() : 0;
    const TPreviewView view = PreviewViewFromOptions(logic_.Options, screenWidth);
    resize(640, 480);
    if (screen)
        move(screen->availableGeometry().center() - rect().center());
    if (view.Maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
    // Every toggle starts on; one the options leave off runs once, as the user would.
    const std::pair<const char *, bool> toggles[] = {{"vaMainToolbar", view.Toolbar},
                                                     {"vaButtonCaptions", view.ButtonCaptions},
                                                     {"vaPageTabs", view.PageTabs},
                                                     {"vaBottomTabs", view.BottomTabs}};
    for (const auto &[name, on] : toggles) {
        QAction *a = Action(QString::fromLatin1(name));
        // Triggering a toggle that is still checked unchecks it and runs ViewToggle, exactly as a
        // click would.
        if (!on && a->isChecked())
            a->trigger();
    }
    // allowed_ is the base that ActionState adds the page flags to.
    allowed_ = (view.AllowClear ? anClearAllowed : anNothing) |
               (view.AllowOpen ? anOpenAllowed : anNothing) |
               (view.AllowExport ? anExportAllowed : anNothing) |
               (view.AllowPrint ? anPrintAllowed : anNothing);
    // FileClose reads this visibility to decide whether to offer saving.
    Action(QStringLiteral("faSave"))->setVisible(view.SaveVisible);
    // The zoom actions are named after their codes: zaPW, zaPH, za200 ... za50.
    if (ZoomFromCode(logic_.ZoomCode) != dzCount)
        Action(QStringLiteral("za") + QString::fromStdString(logic_.ZoomCode))->trigger();
    // The form is loaded after the view is set up, so UpdateTabs below sees the loaded captions.
    logic_.Load(source);
    tabSelected_ = false;
    // Page buttons stay unlocked while UpdateTabs shows the first tab. The lock is computed only
    // after that, when there are fewer than two tabs or no current page.
    pageButtonsLocked_ = false;
    UpdateTabs(); // no tab is selected: tab 0 is
    pageButtonsLocked_ = tabs_->count() < 2 || !display_->CurrentPage();
    UpdateActions();
    logic_.Ready = true;
}

bool TdlKPPreview::Execute(TKPEngine &source) {
    // Only an accepted close, as FileSave gives, copies the form back to the source. The view and
    // zoom are recorded either way.
    const bool saved = prompts_->Exec(this) == QDialog::Accepted;
    if (saved)
        logic_.SaveTo(source);
    RecordOptions();
    unsetCursor();
    return saved;
}

bool TdlKPPreview::Run(TKPEngine &source) {
    Prepare(source);
    return Execute(source);
}

void TdlKPPreview::RecordOptions() {
    QScreen *screen = QGuiApplication::primaryScreen();
    logic_.Options = PreviewOptionsFromView(logic_.Options, CurrentView(), isMaximized(),
                                            screen ? screen->geometry().width() : 0);
    // The zoom code is recovered from the checked action's name, so RecordOptions and Prepare use
    // the same codes.
    if (QAction *checked = actions_.Group("zoom")->checkedAction()) {
        const QString n = checked->objectName().mid(2); // "PW", "PH", "200", ...
        logic_.ZoomCode = n.toStdString();
    }
}

} // namespace pressel
