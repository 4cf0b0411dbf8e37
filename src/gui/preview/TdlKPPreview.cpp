#include "preview/TdlKPPreview.h"

#include "kpcontrols/TKPActiveDisplay.h"
#include "kpdesigner/TfmKPDesigner.h"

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

using P = TdlKPPreview;

struct TdlKPPreview::ActionRow {
    const char *Name;
    const char *Caption; // UTF-8
    const char *Key;     // QKeySequence text, "" for none
    int Tag;             // 1 toggle, 2 one of the zoom choices
    QStyle::StandardPixmap Icon;
    std::function<void(TdlKPPreview *)> Handler;
};

namespace {
constexpr QStyle::StandardPixmap kNoIcon = QStyle::SP_CustomBase;
} // namespace

const std::vector<TdlKPPreview::ActionRow> &TdlKPPreview::ActionTable() {
    static const std::vector<ActionRow> rows = {
        {"faClear", "清除", "Ctrl+N", 0, QStyle::SP_DialogResetButton,
         [](P *p) { p->FileClear(); }},
        {"faOpen", "打开", "", 0, QStyle::SP_DialogOpenButton, [](P *p) { p->FileOpen(); }},
        {"faExport", "导出", "Ctrl+E", 0, QStyle::SP_DialogSaveButton,
         [](P *p) { p->FileExport(); }},
        {"faPrint", "打印", "Ctrl+P", 0, QStyle::SP_FileIcon, [](P *p) { p->FilePrint(); }},
        {"faSave", "保存", "Ctrl+S", 0, QStyle::SP_DialogApplyButton, [](P *p) { p->FileSave(); }},
        {"faClose", "关闭", "Ctrl+Q", 0, QStyle::SP_DialogCloseButton,
         [](P *p) { p->FileClose(); }},
        {"vaMainToolbar", "主工具条", "", 1, kNoIcon, [](P *p) { p->ViewToggle(kpToolbar); }},
        {"vaButtonCaptions", "按纽说明", "", 1, kNoIcon,
         [](P *p) { p->ViewToggle(kpButtonCaptions); }},
        {"vaPageTabs", "页标签", "", 1, kNoIcon, [](P *p) { p->ViewToggle(kpPageTabs); }},
        {"vaBottomTabs", "页标签在底部", "", 1, kNoIcon, [](P *p) { p->ViewToggle(kpBottomTabs); }},
        {"vaRefresh", "刷新", "F5", 0, QStyle::SP_BrowserReload, [](P *p) { p->ViewRefresh(); }},
        {"zaPW", "适应宽度", "F7", 2, kNoIcon, [](P *p) { p->ZoomTo(dzPW); }},
        {"zaPH", "适应高度", "F8", 2, kNoIcon, [](P *p) { p->ZoomTo(dzPH); }},
        {"za200", "200%", "", 2, kNoIcon, [](P *p) { p->ZoomTo(dz200); }},
        {"za150", "150%", "", 2, kNoIcon, [](P *p) { p->ZoomTo(dz150); }},
        {"za100", "100%", "F6", 2, kNoIcon, [](P *p) { p->ZoomTo(dz100); }},
        {"za75", "75%", "", 2, kNoIcon, [](P *p) { p->ZoomTo(dz75); }},
        {"za50", "50%", "", 2, kNoIcon, [](P *p) { p->ZoomTo(dz50); }},
        {"paFirst", "首页", "Ctrl+Home", 0, QStyle::SP_MediaSkipBackward,
         [](P *p) { p->PageFirst(); }},
        {"paPrior", "前一页", "Ctrl+PgUp", 0, QStyle::SP_MediaSeekBackward,
         [](P *p) { p->PagePrior(); }},
        {"paNext", "后一页", "Ctrl+PgDown", 0, QStyle::SP_MediaSeekForward,
         [](P *p) { p->PageNext(); }},
        {"paLast", "末页", "Ctrl+End", 0, QStyle::SP_MediaSkipForward, [](P *p) { p->PageLast(); }},
        {"haAbout", "关于", "", 0, kNoIcon, [](P *p) { p->HelpAbout(); }},
    };
    return rows;
}

TdlKPPreview::TdlKPPreview(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlKPPreview"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    setSizeGripEnabled(true);
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    CreateActions();
    CreateToolbar();

    tabs_ = new QTabBar(this);
    tabs_->setObjectName(QStringLiteral("Tabs"));
    tabs_->setExpanding(false);
    tabs_->setShape(QTabBar::RoundedSouth);
    tabs_->setFocusPolicy(Qt::NoFocus);
    scrollBox_ = new QScrollArea(this);
    scrollBox_->setObjectName(QStringLiteral("ScrollBox"));
    scrollBox_->setBackgroundRole(QPalette::Base);
    QPalette pal = scrollBox_->palette();
    pal.setColor(QPalette::Base, Qt::white);
    scrollBox_->setPalette(pal);
    scrollBox_->setAlignment(Qt::AlignCenter);
    scrollBox_->installEventFilter(this);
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
    scrollBox_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(scrollBox_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { popView_->popup(scrollBox_->mapToGlobal(p)); });

    setWindowTitle(DocText(logic_.CaptionText));
    resize(640, 480);
}

TdlKPPreview::~TdlKPPreview() {
    scrollBox_->removeEventFilter(this);
    // The display writes an open editor back into the copy: it goes while the copy lives.
    delete display_;
}

QAction *TdlKPPreview::Action(const QString &name) const {
    auto it = actions_.find(name);
    return it == actions_.end() ? nullptr : it->second;
}

void TdlKPPreview::CreateActions() {
    zoomGroup_ = new QActionGroup(this);
    for (const ActionRow &row : ActionTable()) {
        auto *a = new QAction(QString::fromUtf8(row.Caption), this);
        a->setObjectName(QString::fromLatin1(row.Name));
        if (row.Key[0])
            a->setShortcut(QKeySequence(QString::fromLatin1(row.Key)));
        a->setShortcutContext(Qt::WindowShortcut);
        a->setData(row.Tag);
        if (row.Icon != kNoIcon)
            a->setIcon(style()->standardIcon(row.Icon));
        if (row.Tag == 1) {
            a->setCheckable(true);
            a->setChecked(true);
        } else if (row.Tag == 2) {
            a->setCheckable(true);
            zoomGroup_->addAction(a);
        }
        addAction(a); // the keys work without a button
        const ActionRow *r = &row;
        connect(a, &QAction::triggered, this, [this, r] { RunAction(*r); });
        actions_[a->objectName()] = a;
    }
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
    zoomButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    zoomButton->setMenu(popZoom_);
    zoomButton->setPopupMode(QToolButton::InstantPopup);
    zoomButton->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    connect(toolbar_, &QToolBar::toolButtonStyleChanged, zoomButton,
            &QToolButton::setToolButtonStyle);
    toolbar_->addWidget(zoomButton);
    add("vaRefresh");
    toolbar_->addSeparator();
    add("faSave");
    add("faClose");
    layout_->addWidget(toolbar_);
}

void TdlKPPreview::RunAction(const ActionRow &row) {
    Guard([this, &row] { row.Handler(this); });
}

void TdlKPPreview::Guard(const std::function<void()> &f) {
    try {
        f();
    } catch (const std::exception &e) {
        prompts_->Error(this, MessageText(e.what()));
    }
}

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
    logic_.ZoomCode = pressel::ZoomCode(zoom);
    ApplyZoom();
}

void TdlKPPreview::ApplyZoom() {
    if (QAction *checked = zoomGroup_->checkedAction())
        display_->ApplyZoom(scrollBox_, checked->objectName().mid(2));
}

// Pages and the caption.

void TdlKPPreview::UpdateTabs() {
    const std::vector<std::string> captions = logic_.TabCaptions();
    const int pages = static_cast<int>(captions.size());
    {
        QSignalBlocker block(tabs_);
        while (tabs_->count() < pages)
            tabs_->addTab(QStringLiteral("NEW"));
        while (tabs_->count() > pages)
            tabs_->removeTab(0);
        for (int i = 0; i < pages; ++i)
            tabs_->setTabText(i, DocText(captions[i]));
        if (!tabSelected_ || logic_.VirtualPages())
            tabs_->setCurrentIndex(0);
    }
    // The current tab's page is shown again: it may have gone or changed.
    ShowTab(std::max(tabs_->currentIndex(), 0));
}

void TdlKPPreview::ShowTab(int index) {
    tabSelected_ = true;
    display_->SetPageIndex(logic_.PageOfTab(index));
    ApplyZoom();
    UpdateCaption();
    UpdatePageButtons();
}

void TdlKPPreview::UpdateCaption() {
    setWindowTitle(DocText(logic_.WindowCaption(display_->PageIndex(), tabs_->count())));
}

void TdlKPPreview::UpdatePageButtons() {
    const int current = tabs_->currentIndex(), count = tabs_->count();
    const bool on = !pageButtonsLocked_;
    Action(QStringLiteral("paFirst"))->setEnabled(on && current > 0);
    Action(QStringLiteral("paPrior"))->setEnabled(on && current > 0);
    Action(QStringLiteral("paNext"))->setEnabled(on && current < count - 1);
    Action(QStringLiteral("paLast"))->setEnabled(on && current < count - 1);
}

void TdlKPPreview::PageFirst() {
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
    logic_.Ready = false;
    setWindowTitle(DocText(logic_.CaptionText));
    QScreen *screen = QGuiApplication::primaryScreen();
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
        if (!on && a->isChecked())
            a->trigger();
    }
    Action(QStringLiteral("faClear"))->setEnabled(view.AllowClear);
    Action(QStringLiteral("faOpen"))->setEnabled(view.AllowOpen);
    Action(QStringLiteral("faExport"))->setEnabled(view.AllowExport);
    Action(QStringLiteral("faPrint"))->setEnabled(view.AllowPrint);
    Action(QStringLiteral("faSave"))->setVisible(view.SaveVisible);
    // The zoom actions are named after their codes: zaPW, zaPH, za200 ... za50.
    if (ZoomFromCode(logic_.ZoomCode) != dzCount)
        Action(QStringLiteral("za") + QString::fromStdString(logic_.ZoomCode))->trigger();
    logic_.Load(source);
    tabSelected_ = false;
    pageButtonsLocked_ = false;
    UpdateTabs(); // no tab is selected: tab 0 is
    pageButtonsLocked_ = tabs_->count() < 2 || !display_->CurrentPage();
    UpdatePageButtons();
    logic_.Ready = true;
}

bool TdlKPPreview::Execute(TKPEngine &source) {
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
    if (QAction *checked = zoomGroup_->checkedAction()) {
        const QString n = checked->objectName().mid(2); // "PW", "PH", "200", ...
        logic_.ZoomCode = n.toStdString();
    }
}

} // namespace pressel
