/*
 * Builds the printer calibration dialog around a calibration model. The user picks a print queue
 * and a paper, and prints a calibration sheet through a printer backend. They then enter the
 * measured cross positions or the result values and save them for the queue. Every widget change
 * goes into model_, and ShowModel writes the whole model back under the updating_ flag so the
 * boxes' valueChanged signals do not feed it again. The queue list comes from a replaceable lister
 * and is read again each time the dialog is shown.
 */
#include "calibration/TdlPrinterCalibration.h"

#include "kpclasses/KPEngine.h"
#include "kpclasses/Papers.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace pressel {

namespace {

QString Text(const std::string &s) {
    return QString::fromUtf8(s.c_str());
}

QString Values(const TCalibration &c) {
    // Offsets and feed show one decimal, and scales and skew show two, as their spin boxes do; the
    // feed part is left out when it is zero.
    QString text =
        QStringLiteral("偏移 X %1 毫米，偏移 Y %2 毫米，缩放 X %3%，缩放 Y %4%，倾斜 %5°")
            .arg(c.OffsetX, 0, 'f', 1)
            .arg(c.OffsetY, 0, 'f', 1)
            .arg(c.ScaleX, 0, 'f', 2)
            .arg(c.ScaleY, 0, 'f', 2)
            .arg(c.Skew, 0, 'f', 2);
    if (c.Feed != 0)
        text += QStringLiteral("，进纸每页 %1 毫米").arg(c.Feed, 0, 'f', 1);
    return text;
}

} // namespace

QString CalibrationSummary(const std::string &queue) {
    if (queue.empty())
        return QStringLiteral("不校准");
    // A name that QueueNameProblem rejects gets the same text as no queue, and no calibration is
    // loaded for it.
    if (!QueueNameProblem(queue).empty())
        return QStringLiteral("不校准");
    try {
        TCalibration c = LoadCalibration(queue);
        // An IsZero calibration is reported as uncalibrated rather than as a list of zeros.
        if (c.IsZero())
            return QStringLiteral("%1 未校准").arg(Text(queue));
        return QStringLiteral("%1 的校准：").arg(Text(queue)) + Values(c);
    } catch (const std::exception &e) {
        return QStringLiteral("%1 的校准文件已损坏，将不校准打印：").arg(Text(queue)) +
               Text(e.what());
    }
}

TdlPrinterCalibration::TdlPrinterCalibration(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TdlPrinterCalibration"));
    setWindowTitle(QStringLiteral("打印机校准"));
    // The default backend prints through Qt to the named queue; PrintSheet always obtains its
    // printer through factory_.
    factory_ = [](const std::string &queue) -> std::unique_ptr<TPrinterBackend> {
        return TQtPrinterBackend::ToPrinter(queue);
    };

    auto *top = new QFormLayout;
    printers_ = new QComboBox(this);
    printers_->setObjectName(QStringLiteral("ComboBox_printer"));
    // Editable with NoInsert, so a typed name is used as the queue without being added to the
    // list; a name the spooler does not list is then flagged in queueNote_.
    printers_->setEditable(true);
    printers_->setInsertPolicy(QComboBox::NoInsert);
    top->addRow(QStringLiteral("打印机："), printers_);
    queueNote_ = new QLabel(this);
    queueNote_->setObjectName(QStringLiteral("Label_queues"));
    queueNote_->setWordWrap(true);
    queueNote_->setStyleSheet(QStringLiteral("color: #c00000"));
    queueNote_->hide();
    top->addRow(QString(), queueNote_);
    paper_ = new QComboBox(this);
    paper_->setObjectName(QStringLiteral("ComboBox_paper"));
    // Every standard paper except the custom one is listed, each carrying its paper value as item
    // data; A4 is preselected.
    for (int i = 0; i < TStdPapers::kCount; ++i) {
        TkpPaperSize p = PaperTable().PaperAt(i);
        if (p != kpCustomPaper)
            paper_->addItem(Text(PaperTable().Name(p)), int(p));
    }
    paper_->setCurrentIndex(paper_->findData(int(kpA4)));
    top->addRow(QStringLiteral("纸张："), paper_);
    saved_ = new QLabel(this);
    saved_->setObjectName(QStringLiteral("Label_saved"));
    saved_->setWordWrap(true);
    top->addRow(QStringLiteral("当前校准："), saved_);

    print_ = new QPushButton(QStringLiteral("打印校准页"), this);
    print_->setObjectName(QStringLiteral("Button_print"));
    auto *help =
        new QLabel(QStringLiteral("在所选打印机上打印校准页，量出十字 A（左上）和 B（右下）"
                                  "中心到纸张左上角的距离（毫米），填在下面。"),
                   this);
    help->setWordWrap(true);

    auto *measuredBox = new QGroupBox(QStringLiteral("测得位置（距纸张左上角）"), this);
    auto *mg = new QGridLayout(measuredBox);
    static const char *const mNames[4] = {"SpinEdit_xa", "SpinEdit_ya", "SpinEdit_xb",
                                          "SpinEdit_yb"};
    // Measured positions range from -50 to 2000 mm, with two decimals.
    for (int i = 0; i < 4; ++i)
        measured_[i] = Spin(mNames[i], 2, -50, 2000, QStringLiteral(" 毫米"));
    mg->addWidget(new QLabel(QStringLiteral("十字 A：X"), this), 0, 0);
    mg->addWidget(measured_[0], 0, 1);
    mg->addWidget(new QLabel(QStringLiteral("Y"), this), 0, 2);
    mg->addWidget(measured_[1], 0, 3);
    mg->addWidget(new QLabel(QStringLiteral("十字 B：X"), this), 1, 0);
    mg->addWidget(measured_[2], 1, 1);
    mg->addWidget(new QLabel(QStringLiteral("Y"), this), 1, 2);
    mg->addWidget(measured_[3], 1, 3);

    auto *resultBox = new QGroupBox(QStringLiteral("校准值"), this);
    auto *rf = new QFormLayout(resultBox);
    // The result boxes take their limits from TCalibration's maxima, so they cannot hold a larger
    // value.
    const double mo = TCalibration::kMaxOffset, ms = TCalibration::kMaxScale,
                 mk = TCalibration::kMaxSkew, mf = TCalibration::kMaxFeed;
    result_[0] = Spin("SpinEdit_offsetx", 1, -mo, mo, QStringLiteral(" 毫米"));
    result_[1] = Spin("SpinEdit_offsety", 1, -mo, mo, QStringLiteral(" 毫米"));
    result_[2] = Spin("SpinEdit_scalex", 2, -ms, ms, QStringLiteral(" %"));
    result_[3] = Spin("SpinEdit_scaley", 2, -ms, ms, QStringLiteral(" %"));
    result_[4] = Spin("SpinEdit_skew", 2, -mk, mk, QStringLiteral(" °"));
    result_[5] = Spin("SpinEdit_feed", 1, -mf, mf, QStringLiteral(" 毫米/页"));
    result_[5]->setToolTip(QStringLiteral("连续纸（针式打印机）：打印 N 张后量出最后一张的偏移，"
                                          "除以 N；加到向打印机要求的自定义纸张长度上"));
    rf->addRow(QStringLiteral("偏移 X（向右为正）："), result_[0]);
    rf->addRow(QStringLiteral("偏移 Y（向下为正）："), result_[1]);
    rf->addRow(QStringLiteral("缩放 X："), result_[2]);
    rf->addRow(QStringLiteral("缩放 Y："), result_[3]);
    rf->addRow(QStringLiteral("倾斜（顺时针为正）："), result_[4]);
    rf->addRow(QStringLiteral("进纸校正（连续纸）："), result_[5]);

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("Label_status"));
    status_->setWordWrap(true);

    auto *buttons = new QDialogButtonBox(this);
    save_ = buttons->addButton(QStringLiteral("保存"), QDialogButtonBox::ApplyRole);
    save_->setObjectName(QStringLiteral("Button_save"));
    QPushButton *zero = buttons->addButton(QStringLiteral("清零"), QDialogButtonBox::ResetRole);
    zero->setObjectName(QStringLiteral("Button_zero"));
    QPushButton *close = buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("Button_close"));

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    auto *printRow = new QHBoxLayout;
    printRow->addWidget(print_);
    printRow->addStretch();
    layout->addLayout(printRow);
    layout->addWidget(help);
    layout->addWidget(measuredBox);
    layout->addWidget(resultBox);
    layout->addWidget(status_);
    layout->addWidget(buttons);

    connect(printers_, &QComboBox::currentTextChanged, this, [this] { QueueChanged(); });
    connect(paper_, &QComboBox::currentIndexChanged, this, [this] {
        // The model receives the paper value stored as the item's data, not the list index.
        model_.SetPaper(static_cast<TkpPaperSize>(paper_->currentData().toInt()));
        ShowModel();
    });
    for (QDoubleSpinBox *s : measured_)
        connect(s, &QDoubleSpinBox::valueChanged, this, [this] { MeasuredChanged(); });
    for (QDoubleSpinBox *s : result_)
        connect(s, &QDoubleSpinBox::valueChanged, this, [this] { ResultChanged(); });
    connect(print_, &QPushButton::clicked, this, [this] { PrintSheet(); });
    connect(save_, &QPushButton::clicked, this, [this] { Save(); });
    connect(zero, &QPushButton::clicked, this, [this] {
        model_.SetResult(TCalibration{});
        ShowModel();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Enter in a value box takes the value; it neither prints nor saves.
    for (QPushButton *b : {print_, save_, zero, close}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    // Reads the queues now, so the list is filled before the dialog is first shown.
    SetQueueLister(&PrintQueues);
}

void TdlPrinterCalibration::SetQueueLister(TQueueLister lister) {
    lister_ = std::move(lister);
    ReadQueues();
}

void TdlPrinterCalibration::showEvent(QShowEvent *event) {
    ReadQueues(); // printers added since the dialog was last open
    QDialog::showEvent(event);
}

void TdlPrinterCalibration::ReadQueues() {
    queues_ = lister_ ? lister_() : TPrintQueues{};
    // The typed or selected text survives the refresh; when it is empty, the spooler's default
    // queue is chosen, then the first queue.
    QString chosen = printers_->currentText().trimmed();
    if (chosen.isEmpty())
        chosen = Text(queues_.Default);
    if (chosen.isEmpty() && !queues_.Names.empty())
        chosen = Text(queues_.Names.front());
    {
        // Signals are blocked while the list is rebuilt, so clear, addItem and setCurrentText do
        // not each run QueueChanged; it runs once below instead.
        QSignalBlocker block(printers_);
        printers_->clear();
        for (const std::string &q : queues_.Names)
            printers_->addItem(Text(q));
        printers_->setCurrentText(chosen);
    }
    // The placeholder appears only when no queue is listed and nothing is typed.
    if (printers_->lineEdit())
        printers_->lineEdit()->setPlaceholderText(
            queues_.Names.empty() ? QStringLiteral("没有打印机") : QString());
    QueueChanged();
}

bool TdlPrinterCalibration::IsQueue(const QString &name) const {
    for (const std::string &q : queues_.Names)
        if (Text(q).compare(name, Qt::CaseInsensitive) == 0) // the spooler ignores case
            return true;
    return false;
}

QString TdlPrinterCalibration::QueueProblemText() const {
    // Used when the model reports a queue problem. A non-empty name means the name itself was
    // refused. With no name, the cause is the spooler's error, an empty queue list, or simply no
    // choice, checked in that order.
    if (!model_.Queue().empty())
        return QStringLiteral("“%1”不能作为打印机名。").arg(Text(model_.Queue()));
    if (!queues_.Problem.empty())
        return QStringLiteral("无法连接打印服务（CUPS）：%1").arg(Text(queues_.Problem));
    if (queues_.Names.empty())
        return QStringLiteral(
            "本机没有打印机：请先在系统的打印机设置中添加打印机（CUPS 打印队列）。");
    return QStringLiteral("未选择打印机。");
}

TdlPrinterCalibration::~TdlPrinterCalibration() = default;

QDoubleSpinBox *TdlPrinterCalibration::Spin(const char *name, int decimals, double min, double max,
                                            const QString &suffix) {
    auto *s = new QDoubleSpinBox(this);
    s->setObjectName(QString::fromLatin1(name));
    s->setDecimals(decimals);
    s->setRange(min, max);
    // Boxes with one decimal step by 0.1, all others by 0.01.
    s->setSingleStep(decimals == 1 ? 0.1 : 0.01);
    s->setSuffix(suffix);
    // Without keyboard tracking, valueChanged fires only when editing ends, so typing 12.5 does
    // not recompute the model for 1, then 12, then 12.5.
    s->setKeyboardTracking(false);
    return s;
}

void TdlPrinterCalibration::SelectPrinter(const QString &queue) {
    printers_->setCurrentText(queue);
    // Called directly because setCurrentText emits no change when the text is already the same,
    // yet the note must still be refreshed.
    QueueChanged();
}

void TdlPrinterCalibration::QueueChanged() {
    const QString queue = printers_->currentText().trimmed();
    model_.SelectQueue(queue.toStdString());
    QString note;
    // A queue problem takes precedence. A valid name that the spooler does not list gets only a
    // warning, since Save can still store it after confirmation.
    if (!model_.QueueProblem().empty())
        note = QueueProblemText();
    else if (!IsQueue(queue))
        note = QStringLiteral("“%1”不是本机的打印队列。").arg(queue);
    queueNote_->setText(note);
    queueNote_->setVisible(!note.isEmpty());
    // Any status left from the previous queue is cleared.
    Status({}, false);
    ShowModel();
}

void TdlPrinterCalibration::MeasuredChanged() {
    // Set while ShowModel fills the boxes, whose setValue calls emit valueChanged; without this
    // guard, each box would feed a half-updated model back.
    if (updating_)
        return;
    // Both crosses are passed together, read from all four boxes.
    model_.SetMeasured({measured_[0]->value(), measured_[1]->value()},
                       {measured_[2]->value(), measured_[3]->value()});
    ShowModel();
}

void TdlPrinterCalibration::ResultChanged() {
    if (updating_)
        return;
    // All six boxes are read into a fresh calibration, so editing one box replaces the whole
    // result in the model.
    TCalibration c;
    c.OffsetX = result_[0]->value();
    c.OffsetY = result_[1]->value();
    c.ScaleX = result_[2]->value();
    c.ScaleY = result_[3]->value();
    c.Skew = result_[4]->value();
    c.Feed = result_[5]->value();
    model_.SetResult(c);
    ShowModel();
}

void TdlPrinterCalibration::ShowModel() {
    updating_ = true;
    const TCalibration &s = model_.Saved();
    // The saved line shows a dash for an unusable queue, the load error for a damaged file, and
    // otherwise the saved values or the uncalibrated text.
    if (!model_.QueueProblem().empty())
        saved_->setText(QStringLiteral("—"));
    else if (!model_.LoadProblem().empty())
        saved_->setText(QStringLiteral("校准文件已损坏，打印时不校准：") +
                        Text(model_.LoadProblem()));
    else
        saved_->setText(s.IsZero() ? QStringLiteral("未校准") : Values(s));
    TSheetPoint a = model_.MeasuredA(), b = model_.MeasuredB();
    double m[4] = {a.X, a.Y, b.X, b.Y};
    for (int i = 0; i < 4; ++i)
        measured_[i]->setValue(m[i]);
    const TCalibration &r = model_.Result();
    double v[6] = {r.OffsetX, r.OffsetY, r.ScaleX, r.ScaleY, r.Skew, r.Feed};
    for (int i = 0; i < 6; ++i)
        result_[i]->setValue(v[i]);
    // A model problem is shown in red. The status is cleared only when it was showing such a
    // problem, so messages from printing or saving survive later recomputation.
    if (!model_.Problem().empty())
        Status(Text(model_.Problem()), true);
    else if (problemShown_)
        Status({}, false);
    problemShown_ = !model_.Problem().empty();
    // The model's CanSave decides whether Save is enabled; printing needs only a usable queue
    // name.
    save_->setEnabled(model_.CanSave());
    print_->setEnabled(model_.QueueProblem().empty());
    updating_ = false;
}

void TdlPrinterCalibration::Status(const QString &text, bool error) {
    status_->setText(text);
    // The error flag only colours the text red; an empty text clears the line.
    status_->setStyleSheet(error ? QStringLiteral("color: #c00000") : QString());
}

void TdlPrinterCalibration::PrintSheet() {
    try {
        // The sheet is built in an engine local to this call, and only its page 1 is printed.
        TKPEngine engine;
        model_.BuildSheet(engine);
        std::unique_ptr<TPrinterBackend> printer = factory_(model_.Queue());
        PrintRange(engine, *printer, 1, 1);
        Status(QStringLiteral("校准页已送往 %1。").arg(Text(model_.Queue())), false);
    } catch (const EPrintError &e) {
        Status(Text(e.Describe()), true);
    } catch (const std::exception &e) {
        Status(Text(e.what()), true);
    }
}

void TdlPrinterCalibration::Save() {
    const QString queue = Text(model_.Queue());
    // Only a name that passed the model's check but is not a listed queue needs confirmation; the
    // local queues are listed so the user can spot the intended one.
    if (model_.QueueProblem().empty() && !IsQueue(queue)) {
        QString text = QStringLiteral("“%1”不是本机的打印队列，打印时用不到这个校准。").arg(queue);
        if (!queues_.Names.empty()) {
            QStringList names;
            for (const std::string &q : queues_.Names)
                names << Text(q);
            text += QStringLiteral("\n本机的打印队列：%1。").arg(names.join(QStringLiteral("、")));
        }
        text += QStringLiteral("\n\n仍要为“%1”保存校准吗？").arg(queue);
        // Declining stops here, so the stored calibration is not changed.
        if (!prompts_->ConfirmYesNo(this, text)) {
            Status(QStringLiteral("没有保存。"), false);
            return;
        }
    }
    try {
        // ShowModel and the success message run only if Save returns; a thrown error is shown in
        // red and the saved line keeps its old text.
        model_.Save();
        ShowModel();
        Status(QStringLiteral("已保存 %1 的校准。").arg(Text(model_.Queue())), false);
    } catch (const std::exception &e) {
        Status(Text(e.what()), true);
    }
}

} // namespace pressel
