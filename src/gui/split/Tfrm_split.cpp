// The batch printing window: its actions, controls and the refresh of what it shows.
#include "split/Tfrm_split.h"

#include "SplitFile/BatchOutput.h"
#include "kpclasses/KPEngine.h"
#include "kpclasses/Paint.h"
#include "kpcontrols/TKPDisplay.h"
#include "print/QtPrintDialog.h"
#include "common/DocText.h"
#include "split/Tfrm_print_fail.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace pressel {

// The QTimer is parented to the given object, which deletes it; this wrapper only keeps the
// pointer.
TQtBatchTimer::TQtBatchTimer(QObject *parent) : timer_(new QTimer(parent)) {
    timer_->setObjectName(QStringLiteral("Timer_print"));
}

// Starting and stopping is all this does; the interval is whatever the timer was given.
void TQtBatchTimer::SetEnabled(bool enabled) {
    if (enabled)
        timer_->start();
    else
        timer_->stop();
}

namespace {
// The sample line keeps its selection when the focus goes elsewhere: the stretch a person
// selected stays marked, and is what the 按长度拆分 button (which takes the focus when
// pressed) cuts. A plain line edit drops it on losing the focus.
class TRulerEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void focusOutEvent(QFocusEvent *event) override {
        // The selection is read before the base handler runs, because that handler drops it.
        const int start = selectionStart();
        const int length = selectionLength();
        QLineEdit::focusOutEvent(event);
        // Restores only a real selection (start and a positive length) and only when the base
        // handler has cleared it.
        if (start >= 0 && length > 0 && !hasSelectedText())
            setSelection(start, length);
    }
};
} // namespace

// The window's commands. Needs: anIdle no run going, anRunning a run going, anLengthSplit
// the data cut by length (its items can be deleted and cleared).
TActionTable Tfrm_split::ActionTable() {
    // Each row's Name is the key for Action(); its Needs flags are compared with ActionState()
    // when the enabling is updated.
    TActionTable t;
    t.Add({
        {.Name = "saNewSFT", .Text = "新建拆分格式", .Run = [this] { NewTemplate(); }},
        {.Name = "daOpenSource", .Text = "打开数据源", .Run = [this] { OpenSource(); }},
        {.Name = "saOpenSFT", .Text = "打开拆分格式", .Run = [this] { OpenTemplate(); }},
        {.Name = "saSaveSFT", .Text = "保存拆分格式", .Run = [this] { SaveTemplate(false); }},
        {.Name = "saSaveSFTas", .Text = "另存拆分格式", .Run = [this] { SaveTemplate(true); }},
        {.Name = "paSelectPrinter",
         .Text = "设置打印机",
         .Needs = anIdle,
         .Run = [this] { SelectPrinter(); }},
        {.Name = "paPrintCurrent",
         .Text = "打印当前记录",
         .Needs = anIdle,
         .Run = [this] { PrintCurrent(); }},
        {.Name = "paPreview",
         .Text = "预览打印",
         .Needs = anIdle,
         .Run = [this] { StartRun(true); }},
        {.Name = "paStart",
         .Text = "开始打印",
         .Needs = anIdle,
         .Run = [this] { StartRun(false); }},
        {.Name = "paStop", .Text = "停止打印", .Needs = anRunning, .Run = [this] { StopRun(); }},
        {.Name = "oaJoin", .Text = "关联", .Run = [this] { Join(); }},
        {.Name = "oaUnJoin", .Text = "取消关联", .Run = [this] { UnJoin(); }},
        {.Name = "laDelItem",
         .Text = "删除",
         .Needs = anLengthSplit,
         .Run = [this] { DeleteItem(); }},
        {.Name = "laClear",
         .Text = "清除",
         .Needs = anLengthSplit,
         .Run = [this] { ClearItems(); }},
        {.Name = "saSetSplit", .Text = "按长度拆分", .Run = [this] { SetSplit(); }},
        {.Name = "saSeparatorSplit", .Text = "按分隔符拆分", .Run = [this] { SeparatorSplit(); }},
        {.Name = "saCsvSplit", .Text = "按CSV拆分", .Run = [this] { CsvSplit(); }},
        {.Name = "paCheck", .Text = "检查数据", .Needs = anIdle, .Run = [this] { CheckData(); }},
        {.Name = "daFind", .Text = "查找(&F)", .Key = "Ctrl+F", .Run = [this] { Find(); }},
        {.Name = "daFindNext", .Text = "查找下一个", .Key = "F3", .Run = [this] { FindNext(); }},
        {.Name = "daFirst", .Text = "首条", .Run = [this] { First(); }},
        {.Name = "daPrior", .Text = "前一条", .Run = [this] { Prior(); }},
        {.Name = "daNext", .Text = "后一条", .Run = [this] { Next(); }},
        {.Name = "daLast", .Text = "末条", .Run = [this] { Last(); }},
        {.Name = "daJumpTo", .Text = "转到第..条", .Run = [this] { JumpTo(); }},
        {.Name = "fmaExit", .Text = "退出(&X)", .Run = [this] { close(); }},
    });
    return t;
}

// job_ is given backends_ and timer_, so those members must be constructed first, which in C++
// follows their order of declaration. The engine is dereferenced here, so it must not be null.
Tfrm_split::Tfrm_split(TKPEngine *engine, QWidget *parent)
    : QMainWindow(parent, Qt::Window), engine_(engine), timer_(this),
      job_(*engine, backends_, timer_), target_(job_.Target()), run_(job_.Run()) {
    setObjectName(QStringLiteral("frm_split"));
    setWindowTitle(QStringLiteral("批量打印"));
    // The run goes on in steps of the timer: neither a full spooler nor a stop that waits
    // for the job printing holds the window up.
    job_.SetStopInSteps(true);
    // Waits that the backends ask for go through this window's WaitLive.
    backends_.Wait = [this](int ms) { WaitLive(ms); };
    job_.OnSpoolerFull = [this](const std::string &words) { return SpoolerFull(words); };
    run_.OnQueueWait = [this](const std::string &text) { QueueWaits(text); };
    CreateActions();
    CreateControls();
    failWindow_ = new Tfrm_print_fail(this);

    // Each tick runs one step of the run under Guard, so an exception from a step shows as a
    // message box instead of leaving the slot.
    connect(timer_.Timer(), &QTimer::timeout, this, [this] {
        Guard([this] { run_.TimerStep(); });
        // A run waiting for its queue shows how the queue goes on.
        if (job_.Pacer() && run_.Running())
            RefreshProgress();
    });
    // During a run the window follows the groups a few times a second, so that showing
    // them never slows the printing down.
    refreshTimer_ = new QTimer(this);
    // Throttle: ScheduleRefresh refreshes at once and starts this single-shot timer, calls during
    // the interval only set refreshPending_, and the timeout does one refresh and restarts. For
    // example, five steps in one interval give one refresh at once and one at the interval's end.
    refreshTimer_->setSingleShot(true);
    refreshTimer_->setInterval(kRunRefreshMs);
    connect(refreshTimer_, &QTimer::timeout, this, [this] {
        if (!refreshPending_)
            return;
        refreshPending_ = false;
        RefreshView();
        refreshTimer_->start();
    });
    // During a run the group display goes through the throttle; otherwise it is shown at once.
    run_.OnGroupShown = [this] {
        if (run_.Running())
            ScheduleRefresh();
        else
            GroupShown();
    };
    run_.OnStep = [this](size_t index) {
        // A step means printing moved on, so any spooler-full message is dropped.
        spoolerFull_.clear();
        progress_.Step(index);
        ScheduleRefresh();
    };
    job_.OnFinish = [this](const TBatchResult &r) { RunFinished(r); };
    ShowTemplateName();
    UpdateActions();
}

Tfrm_split::~Tfrm_split() {
    // quiet_ keeps Guard from showing messages during destruction, and the callbacks are cleared
    // so that the job, which stops a running run when it is destroyed, cannot call into this
    // half-destroyed window.
    quiet_ = true;
    run_.OnGroupShown = nullptr;
    run_.OnStep = nullptr;
    run_.OnQueueWait = nullptr;
    job_.OnFinish = nullptr;
    job_.OnSpoolerFull = nullptr;
    backends_.Wait = nullptr;
    // The job stops a run still going when it goes.
}

QAction *Tfrm_split::Action(const QString &name) const {
    return actions_.Action(name);
}

void Tfrm_split::CreateActions() {
    // Every action runs its handler under Guard and then updates the enabling, also after an
    // error.
    actions_.Build(this, ActionTable(), [this](const TActionRow &row) {
        Guard(row.Run);
        UpdateActions();
    });
    auto add = [this](QWidget *to, std::initializer_list<const char *> names) {
        for (const char *n : names)
            to->addAction(actions_.Action(n));
    };
    QMenu *file = menuBar()->addMenu(QStringLiteral("文件(&F)"));
    add(file, {"saNewSFT", "daOpenSource", "saOpenSFT", "saSaveSFT", "saSaveSFTas"});
    file->addSeparator();
    add(file, {"paSelectPrinter", "paPrintCurrent", "paPreview", "paStart", "paStop", "paCheck"});
    add(menuBar()->addMenu(QStringLiteral("编辑(E)")),
        {"oaJoin", "oaUnJoin", "laDelItem", "laClear", "saSetSplit", "saSeparatorSplit",
         "saCsvSplit", "daFind", "daFindNext"});
    add(menuBar()->addMenu(QStringLiteral("查看(&V)")),
        {"daFirst", "daPrior", "daNext", "daLast", "daJumpTo"});
    // Exit is an entry of the menu bar itself, not of a menu.
    menuBar()->addAction(actions_.Action("fmaExit"));
    QToolBar *bar = addToolBar(QStringLiteral("工具条"));
    bar->setObjectName(QStringLiteral("ToolBar_split"));
    // Text-only buttons, since the actions built here carry text and no icons.
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    add(bar, {"daOpenSource", "saOpenSFT", "saSaveSFT", "paPrintCurrent", "paCheck", "paPreview",
              "paStart", "paStop", "daFirst", "daPrior", "daNext", "daLast", "daJumpTo", "oaJoin",
              "oaUnJoin"});
}

void Tfrm_split::CreateControls() {
    auto *centre = new QWidget(this);
    auto *top = new QVBoxLayout(centre);

    // The sample line is read-only; its selection drives the length split. The maximum length of 1
    // << 24 (16777216 characters) is far above QLineEdit's default of 32767, so long records are
    // not cut.
    RichEdit_ruler = new TRulerEdit(QStringLiteral("数据格式样本"), centre);
    RichEdit_ruler->setObjectName(QStringLiteral("RichEdit_ruler"));
    RichEdit_ruler->setReadOnly(true);
    RichEdit_ruler->setMaxLength(1 << 24);
    top->addWidget(RichEdit_ruler);

    // The cutting rule and the data source.
    auto *ruleRow = new QHBoxLayout;
    PageControl_source = new QTabWidget(centre);
    PageControl_source->setObjectName(QStringLiteral("PageControl_source"));
    auto *lengthTab = new QWidget;
    auto *lengthLayout = new QHBoxLayout(lengthTab);
    lengthLayout->addWidget(
        new QLabel(QStringLiteral("请选定要拆分的数据段，然后按右边的拆分按纽")));
    // The button takes the action's text and triggers the action, so a click goes through the same
    // handler path as the menu entry.
    auto *setSplit = new QPushButton(Action(QStringLiteral("saSetSplit"))->text());
    setSplit->setObjectName(QStringLiteral("Button_setsplit"));
    connect(setSplit, &QPushButton::clicked, Action(QStringLiteral("saSetSplit")),
            &QAction::trigger);
    lengthLayout->addWidget(setSplit);
    auto *separatorTab = new QWidget;
    auto *separatorLayout = new QHBoxLayout(separatorTab);
    separatorLayout->addWidget(new QLabel(QStringLiteral("请设定分隔符(空格除外)")));
    // The separator starts as "||" and is limited to 10 characters.
    Edit_separator = new QLineEdit(QStringLiteral("||"));
    Edit_separator->setObjectName(QStringLiteral("Edit_separator"));
    Edit_separator->setMaxLength(10);
    separatorLayout->addWidget(Edit_separator);
    auto *separatorSplit = new QPushButton(Action(QStringLiteral("saSeparatorSplit"))->text());
    separatorSplit->setObjectName(QStringLiteral("Button_separatorsplit"));
    connect(separatorSplit, &QPushButton::clicked, Action(QStringLiteral("saSeparatorSplit")),
            &QAction::trigger);
    separatorLayout->addWidget(separatorSplit);
    PageControl_source->addTab(lengthTab, QStringLiteral("按固定长度拆分"));
    PageControl_source->addTab(separatorTab, QStringLiteral("按分隔符拆分"));
    PageControl_source->addTab(CreateCsvTab(), QStringLiteral("CSV格式"));
    ruleRow->addWidget(PageControl_source, 1);

    auto *dataBox = new QGroupBox(centre);
    auto *dataForm = new QFormLayout(dataBox);
    SpinEdit_records = new QSpinBox;
    SpinEdit_records->setObjectName(QStringLiteral("SpinEdit_records"));
    // One record per page at least, at most TBatchRun::kMaxRecordsPerPage.
    SpinEdit_records->setRange(1, TBatchRun::kMaxRecordsPerPage);
    SpinEdit_records->setValue(1);
    dataForm->addRow(QStringLiteral("每页打印的记录数"), SpinEdit_records);
    ComboBox_encoding = new QComboBox;
    ComboBox_encoding->setObjectName(QStringLiteral("ComboBox_encoding"));
    // The order of these items must match kChoices in the currentIndexChanged handler: index 0 is
    // the automatic choice.
    ComboBox_encoding->addItems({QStringLiteral("自动"), QStringLiteral("GBK"),
                                 QStringLiteral("GB18030"), QStringLiteral("UTF-8")});
    lb_encoding = new QLabel;
    lb_encoding->setObjectName(QStringLiteral("lb_encoding"));
    auto *encodingRow = new QHBoxLayout;
    encodingRow->addWidget(ComboBox_encoding);
    encodingRow->addWidget(lb_encoding, 1);
    dataForm->addRow(QStringLiteral("数据编码"), encodingRow);
    lb_dataidx = new QLabel(QStringLiteral("0"));
    lb_dataidx->setObjectName(QStringLiteral("lb_dataidx"));
    dataForm->addRow(QStringLiteral("当前显示"), lb_dataidx);
    StatusBar_data_src = new QStatusBar;
    StatusBar_data_src->setObjectName(QStringLiteral("StatusBar_data_src"));
    StatusBar_data_src->setSizeGripEnabled(false);
    StatusBar_data_src->addWidget(new QLabel(QStringLiteral("没有打开数据源")), 1);
    dataForm->addRow(StatusBar_data_src);
    ruleRow->addWidget(dataBox);
    top->addLayout(ruleRow);

    // The items of the group shown beside the association grid.
    auto *split = new QSplitter(Qt::Horizontal, centre);
    ListBox_data = new QListWidget(split);
    ListBox_data->setObjectName(QStringLiteral("ListBox_data"));
    // A right-click on the item list shows the delete and clear actions added below.
    ListBox_data->setContextMenuPolicy(Qt::ActionsContextMenu);
    ListBox_data->addAction(Action(QStringLiteral("laDelItem")));
    ListBox_data->addAction(Action(QStringLiteral("laClear")));
    auto *gridBox = new QWidget(split);
    auto *gridLayout = new QVBoxLayout(gridBox);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    // Four columns: object, item number, item text and mark; the text column stretches.
    ListBox_kpo = new QTableWidget(0, 4, gridBox);
    ListBox_kpo->setObjectName(QStringLiteral("ListBox_kpo"));
    ListBox_kpo->setHorizontalHeaderLabels({QStringLiteral("对象"), QStringLiteral("数据项"),
                                            QStringLiteral("内容"), QStringLiteral("说明")});
    ListBox_kpo->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListBox_kpo->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBox_kpo->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListBox_kpo->verticalHeader()->hide();
    // Rows are the font height plus 6 pixels.
    ListBox_kpo->verticalHeader()->setDefaultSectionSize(ListBox_kpo->fontMetrics().height() + 6);
    ListBox_kpo->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    gridLayout->addWidget(ListBox_kpo, 1);
    lb_no_fill = new QLabel(QStringLiteral("当前记录不填写表单的任何对象"), gridBox);
    lb_no_fill->setObjectName(QStringLiteral("lb_no_fill"));
    lb_no_fill->setStyleSheet(QStringLiteral("color: #b00000"));
    lb_no_fill->hide();
    gridLayout->addWidget(lb_no_fill);
    lb_group_problem = new QLabel(gridBox);
    lb_group_problem->setObjectName(QStringLiteral("lb_group_problem"));
    lb_group_problem->setStyleSheet(QStringLiteral("color: #b00000"));
    lb_group_problem->setWordWrap(true);
    lb_group_problem->hide();
    gridLayout->addWidget(lb_group_problem);
    // The form as the group shown fills it, page by page, at the width of its pane.
    auto *pageBox = new QWidget(split);
    auto *pageLayout = new QVBoxLayout(pageBox);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    auto *pageRow = new QHBoxLayout;
    pageRow->addWidget(new QLabel(QStringLiteral("页")));
    SpinEdit_page = new QSpinBox(pageBox);
    SpinEdit_page->setObjectName(QStringLiteral("SpinEdit_page"));
    SpinEdit_page->setRange(1, 1);
    pageRow->addWidget(SpinEdit_page);
    pageRow->addStretch(1);
    pageLayout->addLayout(pageRow);
    ScrollBox_page = new QScrollArea(pageBox);
    ScrollBox_page->setObjectName(QStringLiteral("ScrollBox_page"));
    ScrollBox_page->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // The display paints the engine's own form; the viewport filter re-applies the page-width zoom
    // on every resize.
    Display_page = new TKPDisplay;
    Display_page->setObjectName(QStringLiteral("Display_page"));
    Display_page->SetFormEngine(engine_);
    ScrollBox_page->setWidget(Display_page);
    ScrollBox_page->viewport()->installEventFilter(this);
    pageLayout->addWidget(ScrollBox_page, 1);
    connect(SpinEdit_page, &QSpinBox::valueChanged, this, [this] { RefreshPage(); });
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 2);
    split->setStretchFactor(2, 2);
    // The sizes act as a 1:2:2 ratio of the three panes.
    split->setSizes({1000, 2000, 2000});
    top->addWidget(split, 1);
    connect(ListBox_data, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { ItemClicked(ListBox_data->row(item)); });
    connect(ListBox_kpo, &QTableWidget::cellClicked, this,
            [this](int row, int) { ObjectClicked(row); });

    // The run.
    auto *runBox = new QGroupBox(QStringLiteral("打印"), centre);
    auto *runGrid = new QGridLayout(runBox);
    auto spin = [runBox](const char *name, int lo, int hi, int step, int value) {
        auto *s = new QSpinBox(runBox);
        s->setObjectName(QString::fromLatin1(name));
        s->setRange(lo, hi);
        s->setSingleStep(step);
        s->setValue(value);
        return s;
    };
    // Start and stop range over 1 to 10000000; the stop starts at the top of that range.
    SpinEdit_start = spin("SpinEdit_start", 1, 10000000, 1, 1);
    SpinEdit_stop = spin("SpinEdit_stop", 1, 10000000, 1, 10000000);
    // The interval is in milliseconds, from 50 to 100000 in steps of 50.
    SpinEdit_interval = spin("SpinEdit_interval", 50, 100000, 50, 50);
    runGrid->addWidget(new QLabel(QStringLiteral("从第")), 0, 0);
    runGrid->addWidget(SpinEdit_start, 0, 1);
    runGrid->addWidget(new QLabel(QStringLiteral("条记录开始打印")), 0, 2);
    runGrid->addWidget(new QLabel(QStringLiteral("到第")), 0, 3);
    runGrid->addWidget(SpinEdit_stop, 0, 4);
    runGrid->addWidget(new QLabel(QStringLiteral("条记录停止打印")), 0, 5);
    runGrid->addWidget(new QLabel(QStringLiteral("打印间隔(毫秒)")), 0, 6);
    runGrid->addWidget(SpinEdit_interval, 0, 7);
    // The limit on unfinished jobs in the queue, from 1 to 500.
    SpinEdit_maxjobs = spin("SpinEdit_maxjobs", 1, 500, 1, TJobPacer::kDefaultMaxJobs);
    SpinEdit_maxjobs->setToolTip(
        QStringLiteral("打印到打印机时，本次打印在打印队列中未完成的作业最多几个"));
    runGrid->addWidget(new QLabel(QStringLiteral("最多排队作业")), 1, 6);
    runGrid->addWidget(SpinEdit_maxjobs, 1, 7);
    runGrid->addWidget(new QLabel(QStringLiteral("当前打印记录")), 0, 8);
    lb_idx = new QLabel(QStringLiteral("0"));
    lb_idx->setObjectName(QStringLiteral("lb_idx"));
    runGrid->addWidget(lb_idx, 0, 9);
    lb_output = new QLabel;
    lb_output->setObjectName(QStringLiteral("lb_output"));
    runGrid->addWidget(lb_output, 1, 0, 1, 6);
    CheckBox_printbackground = new QCheckBox(QStringLiteral("打印背景"), runBox);
    CheckBox_printbackground->setObjectName(QStringLiteral("CheckBox_printbackground"));
    runGrid->addWidget(CheckBox_printbackground, 1, 8, 1, 2);
    // clicked fires for user clicks only. With a print-background action set, the click triggers
    // that action only when its check state differs; without one the job is set directly. Either
    // way the box is then set again from what the job reports.
    connect(CheckBox_printbackground, &QCheckBox::clicked, this, [this](bool on) {
        if (printBackground_) {
            if (printBackground_->isChecked() != on)
                printBackground_->trigger();
        } else {
            job_.SetPrintBackground(on);
        }
        ShowPrintBackground();
    });
    lb_progress = new QLabel;
    lb_progress->setObjectName(QStringLiteral("lb_progress"));
    runGrid->addWidget(lb_progress, 2, 0, 1, 10);
    lb_success_log = new QLabel;
    lb_success_log->setObjectName(QStringLiteral("lb_success_log"));
    lb_success_log->setTextInteractionFlags(Qt::TextSelectableByMouse);
    runGrid->addWidget(lb_success_log, 3, 0, 1, 10);
    lb_failure_log = new QLabel;
    lb_failure_log->setObjectName(QStringLiteral("lb_failure_log"));
    lb_failure_log->setTextInteractionFlags(Qt::TextSelectableByMouse);
    runGrid->addWidget(lb_failure_log, 4, 0, 1, 10);
    Button_reprint = new QPushButton(QStringLiteral("重打失败记录"));
    Button_reprint->setObjectName(QStringLiteral("Button_reprint"));
    Button_reprint->setEnabled(false);
    connect(Button_reprint, &QPushButton::clicked, this,
            [this] { Guard([this] { ReprintFailures(); }); });
    runGrid->addWidget(Button_reprint, 5, 0, 1, 3);
    runGrid->setColumnStretch(10, 1);
    top->addWidget(runBox);
    setCentralWidget(centre);

    StatusBar_split = statusBar();
    StatusBar_split->setObjectName(QStringLiteral("StatusBar_split"));
    // Two panels; the second, with stretch 1, shows the template name.
    for (int i = 0; i < 2; ++i) {
        StatusPanel[i] = new QLabel(this);
        StatusBar_split->addWidget(StatusPanel[i], i);
    }

    connect(SpinEdit_records, &QSpinBox::valueChanged, this, [this](int n) {
        // The run gets each new records-per-page count, and the actions are re-evaluated since it
        // can change what is allowed.
        run_.SetRecordsPerPage(n);
        UpdateActions();
    });
    // textEdited fires on user edits only, so setting the separator from code does not mark the
    // template modified.
    connect(Edit_separator, &QLineEdit::textEdited, this, [this] { run_.MarkTemplateModified(); });
    connect(ComboBox_encoding, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Index -1 (no current item) is clamped to 0 and counts as automatic, the same as index 0.
        // For example, index 2 gives GB18030 with Auto false.
        static const TDataEncoding kChoices[] = {deDocument, deGbk, deGb18030, deUtf8};
        TDataEncodingChoice choice;
        choice.Auto = index <= 0;
        choice.Encoding = kChoices[std::clamp(index, 0, 3)];
        Guard([this, choice] { run_.SetDataEncoding(choice); });
        // The group is shown again even when setting the encoding failed, so the display matches
        // the run's state.
        GroupShown();
    });
    connect(PageControl_source, &QTabWidget::currentChanged, this, [this](int index) {
        // selectingTab_ is set while the code itself selects a tab, so only user changes reach
        // UserChangedTab.
        if (!selectingTab_)
            Guard([this, index] { UserChangedTab(index); });
    });
    lb_output->setText(OutputText());
    ShowPrintBackground();
    RefreshProgress();
}

void Tfrm_split::SetPrintBackgroundAction(QAction *action) {
    printBackground_ = action;
    // Nothing is connected for a null action; the box then follows the job alone.
    if (action)
        connect(action, &QAction::toggled, this, [this] { ShowPrintBackground(); });
    ShowPrintBackground();
}

void Tfrm_split::ShowPrintBackground() {
    // The box follows the job's setting, not the action, so both stay in step with what will be
    // printed.
    const bool on = job_.PrintsBackground();
    CheckBox_printbackground->setChecked(on);
    CheckBox_printbackground->setToolTip(BackgroundNote(on));
}

// Only std::exception is caught; its message is shown unless quiet_ is set.
void Tfrm_split::Guard(const std::function<void()> &f) {
    try {
        f();
    } catch (const std::exception &e) {
        if (!quiet_)
            prompts_->Error(this, MessageText(e.what()));
    }
}

TActionNeeds Tfrm_split::ActionState() const {
    // Exactly one of anRunning and anIdle is met; anLengthSplit is added only for the "stLength"
    // rule.
    TActionNeeds met = run_.Running() ? anRunning : anIdle;
    if (run_.Rule().SplitType == "stLength")
        met |= anLengthSplit;
    return met;
}

void Tfrm_split::UpdateActions() {
    actions_.Update(ActionState());
    const bool running = run_.Running();
    // Reprinting is offered only when idle and the last result saw a failure.
    if (Button_reprint)
        Button_reprint->setEnabled(!running && run_.LastResult().FailureSeen);
    CheckBox_printbackground->setEnabled(!running); // every page of a run prints alike
}

void Tfrm_split::ShowWindow() {
    ShowPrintBackground();
    // The form shows the group again (closing gave the form its own texts back).
    if (!run_.Running() && !run_.DataLines().Empty() && run_.DataLines().Has(run_.CurrentIndex()))
        Guard([this] { run_.GoTo(run_.CurrentIndex()); });
    RefreshGrid();
    RefreshPage();
    SelectTabForSplitType();
    showMaximized();
    raise();
    activateWindow();
}

void Tfrm_split::SelectTabForSplitType() {
    // The flag covers the programmatic tab change below. "stSeparator" maps to tab 1, "stCsv" to
    // tab 2 and any other type to tab 0.
    selectingTab_ = true;
    const std::string &type = run_.Rule().SplitType;
    PageControl_source->setCurrentIndex(type == "stSeparator" ? 1 : type == "stCsv" ? 2 : 0);
    ShowCsvRule();
    selectingTab_ = false;
    UpdateActions();
}

void Tfrm_split::UserChangedTab(int index) {
    // The rule follows the tab before the group is shown again, which may fail.
    const std::string type = index == 1 ? "stSeparator" : index == 2 ? "stCsv" : "stLength";
    try {
        if (index == 2)
            CsvSplit();
        else
            run_.SelectSplitType(type, DocString(Edit_separator->text()));
    } catch (...) {
        UpdateActions();
        throw;
    }
    SelectTabForSplitType();
}

void Tfrm_split::ShowTemplateName() {
    StatusPanel[1]->setText(FileNameText(run_.TemplateName()));
}

void Tfrm_split::ScheduleRefresh() {
    // A refresh inside the throttle interval only marks one as pending.
    if (refreshTimer_->isActive()) {
        refreshPending_ = true;
        return;
    }
    RefreshView();
    refreshTimer_->start();
}

void Tfrm_split::RefreshView() {
    GroupShown();
    // The record number is written only once progress has a record above zero.
    if (progress_.CurrentRecord() > 0)
        lb_idx->setText(QString::number(progress_.CurrentRecord()));
    RefreshProgress();
}

void Tfrm_split::GroupShown() {
    // Shown one-based: index 0 appears as 1.
    lb_dataidx->setText(QString::number(run_.CurrentIndex() + 1));
    // Without data the encoding label is empty.
    lb_encoding->setText(run_.DataLines().Empty()
                             ? QString()
                             : QString::fromStdString(DataEncodingName(run_.DataEncoding())));
    lb_group_problem->setText(QString::fromStdString(run_.GroupProblem()));
    lb_group_problem->setVisible(!run_.GroupProblem().empty());
    RichEdit_ruler->setText(DocText(run_.GroupText()));
    // The cursor goes to 0 so the start of the record is in view.
    RichEdit_ruler->setCursorPosition(0);
    RefreshItems();
    RefreshGrid();
    // Painting the form at every refresh would slow a run down: it shows at the run's end.
    if (!run_.Running())
        RefreshPage();
}

void Tfrm_split::RefreshPage() {
    // The spin's maximum is at least 1, even for a form with no pages. The blocker stops a clamped
    // value from calling back into RefreshPage through valueChanged.
    const int pages = std::max(engine_->PageCount(), 1);
    if (SpinEdit_page->maximum() != pages) {
        QSignalBlocker block(SpinEdit_page);
        SpinEdit_page->setMaximum(pages);
    }
    // Capped by the page count and made zero-based: value 3 with 2 pages gives index 1, and a form
    // with no pages gives -1, which leaves the page index alone.
    const int index = std::min(SpinEdit_page->value(), engine_->PageCount()) - 1;
    if (index >= 0 && Display_page->PageIndex() != index)
        Display_page->SetPageIndex(index);
    Display_page->RefreshDisplay();
    // The zoom is only applied while the scroll box is visible; resizes later go through
    // eventFilter.
    if (ScrollBox_page->isVisible())
        Display_page->ApplyZoom(ScrollBox_page, QStringLiteral("PW"));
}

bool Tfrm_split::eventFilter(QObject *watched, QEvent *event) {
    if (watched == ScrollBox_page->viewport() && event->type() == QEvent::Resize)
        Display_page->ApplyZoom(ScrollBox_page, QStringLiteral("PW"));
    return QMainWindow::eventFilter(watched, event);
}

void Tfrm_split::RefreshItems() {
    const TSplitItems &items = run_.Items();
    const int n = static_cast<int>(items.size());
    ListBox_data->setUpdatesEnabled(false);
    // Extra rows are removed from the end and existing items are reused, which avoids rebuilding
    // the list at every refresh of a run.
    while (ListBox_data->count() > n)
        delete ListBox_data->takeItem(ListBox_data->count() - 1);
    for (int k = 0; k < n; ++k) {
        // Items are numbered from 0, for example "3: text", or "3 name: text" when a header names
        // the column.
        QString text = QStringLiteral("%1: %2").arg(k).arg(DocText(items[size_t(k)]));
        const std::string column = run_.ColumnOfItem(size_t(k));
        if (!column.empty()) // a header row names the item
            text =
                QStringLiteral("%1 %2: %3").arg(k).arg(DocText(column), DocText(items[size_t(k)]));
        if (k < ListBox_data->count())
            ListBox_data->item(k)->setText(text);
        else
            ListBox_data->addItem(text);
    }
    ListBox_data->setUpdatesEnabled(true);
}

void Tfrm_split::RefreshGrid() {
    // The rows are kept in rows_, which ObjectClicked uses to map a grid row to its item.
    rows_ = AssociationRows(run_, target_.ObjectNames());
    const int n = static_cast<int>(rows_.size());
    ListBox_kpo->setUpdatesEnabled(false);
    ListBox_kpo->setRowCount(n);
    for (int r = 0; r < n; ++r) {
        const TAssociationRow &row = rows_[size_t(r)];
        const QString cells[4] = {
            DocText(row.ObjectName), row.Item >= 0 ? QString::number(row.Item) : QString(),
            DocText(row.ItemText), QString::fromStdString(AssociationMark(row))};
        // Rows without an object or without an item show in dark red.
        const bool marked = row.State == asNoObject || row.State == asNoItem;
        for (int c = 0; c < 4; ++c) {
            QTableWidgetItem *cell = ListBox_kpo->item(r, c);
            if (!cell) {
                cell = new QTableWidgetItem;
                ListBox_kpo->setItem(r, c, cell);
            }
            // A cell's text is set only when it changed.
            if (cell->text() != cells[c])
                cell->setText(cells[c]);
            cell->setForeground(marked ? QColor(0xb0, 0, 0) : QColor(Qt::black));
        }
    }
    ListBox_kpo->setUpdatesEnabled(true);
    // The no-fill warning needs data and rows that fill no object.
    lb_no_fill->setVisible(!run_.DataLines().Empty() && FillsNoObject(rows_));
}

void Tfrm_split::RefreshProgress() {
    std::string text = progress_.Text(run_);
    // The queue status is added only while a run with a pacer goes on.
    if (TJobPacer *pacer = job_.Pacer(); pacer && run_.Running())
        text += "；" + QueueStatusText(pacer->JobsInFlight(), queueState_);
    QString shown = QString::fromStdString(text);
    // Stopping adds its note to the text, while a full spooler during a run replaces the whole
    // line.
    if (run_.Stopping())
        shown += QStringLiteral("；正在停止，等待正在打印的作业");
    else if (!spoolerFull_.isEmpty() && run_.Running())
        shown = QStringLiteral("打印队列已满 (%1)，等待中").arg(spoolerFull_);
    lb_progress->setText(shown);
    const TBatchResult &r = run_.LastResult();
    lb_success_log->setText(QStringLiteral("成功记录文件: ") + FileNameText(r.SuccessLog));
    QString failure = QStringLiteral("失败记录文件: ") + FileNameText(r.FailureLog);
    if (!r.ReasonsLog.empty())
        failure += QStringLiteral("  失败原因: ") + FileNameText(r.ReasonsLog);
    lb_failure_log->setText(failure);
}

void Tfrm_split::ItemClicked(int row) {
    if (row < 0)
        return;
    const size_t k = static_cast<size_t>(row);
    const TSplitRule &rule = run_.Rule();
    if (rule.SplitType == "stLength" && k < rule.Starts.size() && k < rule.Lengths.size()) {
        // The "0" prefix makes an empty field parse as 0; for example "12" becomes "012", which is
        // 12.
        const size_t start = std::stoul("0" + rule.Starts[k]);
        const size_t length = std::stoul("0" + rule.Lengths[k]);
        SelectInRuler(start, length);
        RichEdit_ruler->setFocus();
    }
    // The tooltip shows the whole text of the item clicked.
    if (k < run_.Items().size())
        ListBox_data->setToolTip(DocText(run_.Items()[k]));
}

void Tfrm_split::ObjectClicked(int row) {
    if (row < 0 || static_cast<size_t>(row) >= rows_.size())
        return;
    const int item = rows_[size_t(row)].Item;
    // An item of -1 clears the list selection; an item past the list's end leaves it alone.
    if (item < static_cast<int>(run_.Items().size())) {
        if (item < 0)
            ListBox_data->setCurrentRow(-1);
        else
            ListBox_data->setCurrentRow(item);
        ListBox_data->setFocus();
    }
}

void Tfrm_split::closeEvent(QCloseEvent *event) {
    // The window closes only when the guarded body reaches its end.
    bool close = false; // an error on the way keeps the window open
    Guard([&] {
        if (!AskTemplateQuestion())
            return;
        if (run_.Running()) {
            // Cancel keeps the window open, Yes stops the run, and any other answer closes the
            // window with the run going on.
            switch (prompts_->Confirm(this, QStringLiteral("是否停止批打印?"))) {
            case TDesignerPrompts::Cancel:
                return;
            case TDesignerPrompts::Yes:
                run_.Stop();
                break;
            default: // the run goes on with the window hidden
                break;
            }
        }
        close = true;
    });
    UpdateActions();
    // The records shown filled the form for a while only: it is the designer's again. A run
    // that goes on gives the texts back at its end.
    if (close && !run_.Running())
        target_.RestoreTexts();
    if (close)
        event->accept();
    else
        event->ignore();
}

} // namespace pressel
