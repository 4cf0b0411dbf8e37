// The commands of the batch printing window: data source, split templates, item
// definitions, associations, navigation, find, the output and the run.
#include "SplitFile/BatchOutput.h"
#include "SplitFile/SplitErrors.h"
#include "calibration/CalibrationPrompts.h"
#include "kpclasses/KPEngine.h"
#include "kpclasses/Paint.h"
#include "print/QtPrintDialog.h"
#include "common/DocText.h"
#include "split/Tfrm_print_fail.h"
#include "split/Tfrm_split.h"
#include "text/CodePage.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <limits>

namespace pressel {

namespace {
// The filter is shared by the open and save prompts. When the chosen name has no suffix,
// SaveTemplate adds ".sft" itself.
const char *const kTemplateFilter = "*.sft|*.sft";
} // namespace

// ---------------------------------------------------------------- data source and templates

void Tfrm_split::OpenSource() {
    const QString name = prompts_->OpenFileName(this, QStringLiteral("打开数据源"),
                                                QStringLiteral("*.txt|*.txt|*.*|*.*"));
    // An empty name leaves the current data source and label as they were.
    if (name.isEmpty())
        return;
    // The path made absolute goes to the run as bytes through FileNameBytes, while the label shows
    // the name as the prompt returned it.
    run_.OpenDataFile(FileNameBytes(QFileInfo(name).absoluteFilePath()));
    if (auto *label = StatusBar_data_src->findChild<QLabel *>())
        label->setText(name);
    // The file is opened and the label set before this check, so an empty file still becomes the
    // current source. GroupShown runs before EBatchError goes up to the caller.
    if (run_.DataLines().Empty()) {
        GroupShown();
        throw EBatchError("源文件为空!");
    }
}

// Reopens the last run's failure log as the data source so that the failed records can be printed
// again. It does nothing while a run is going or when the last result saw no failure.
void Tfrm_split::ReprintFailures() {
    if (run_.Running() || !run_.LastResult().FailureSeen)
        return;
    // The log name is copied out of LastResult before the data file is switched.
    const std::string log = run_.LastResult().FailureLog;
    run_.OpenDataFile(log);
    if (auto *label = StatusBar_data_src->findChild<QLabel *>())
        label->setText(FileNameText(log));
    // The range is reset to cover every record: from 1 up to the stop box's maximum.
    SpinEdit_start->setValue(1);
    SpinEdit_stop->setValue(SpinEdit_stop->maximum());
    if (run_.DataLines().Empty()) {
        GroupShown();
        throw EBatchError("源文件为空!");
    }
}

// Returns whether the caller may go on to replace the template. Unmodified gives true without
// asking and Cancel gives false. Yes gives the result of SaveTemplate(false), so a cancelled or
// failed save also stops the caller. Any other answer goes on and drops the changes.
bool Tfrm_split::AskTemplateQuestion() {
    if (!run_.TemplateModified())
        return true;
    const QString text = QStringLiteral("是否保存修改到") + FileNameText(run_.TemplateName());
    switch (prompts_->Confirm(this, text)) {
    case TDesignerPrompts::Cancel:
        return false;
    case TDesignerPrompts::Yes:
        return SaveTemplate(false);
    default:
        return true;
    }
}

void Tfrm_split::NewTemplate() {
    if (!AskTemplateQuestion())
        return;
    // After the template is reset, the name, item list and grid are redrawn from the run.
    run_.NewTemplate();
    ShowTemplateName();
    RefreshItems();
    RefreshGrid();
}

void Tfrm_split::OpenTemplate() {
    if (!AskTemplateQuestion())
        return;
    const QString name = prompts_->OpenFileName(this, QStringLiteral("打开拆分格式"),
                                                QString::fromLatin1(kTemplateFilter));
    if (name.isEmpty())
        return;
    // An EBatchError marks the file as invalid, but what the run read is kept, so the form is
    // refreshed as usual and the error is shown only at the end. Any other exception updates the
    // shown name and is rethrown.
    bool invalid = false;
    try {
        run_.OpenTemplate(FileNameBytes(QFileInfo(name).absoluteFilePath()));
    } catch (const EBatchError &) {
        invalid = true; // the values are taken over all the same
    } catch (...) {
        ShowTemplateName();
        throw;
    }
    ShowTemplateName();
    // The separator edit changes only for separator templates; otherwise it keeps its previous
    // text.
    if (run_.Rule().SplitType == "stSeparator")
        Edit_separator->setText(DocText(run_.Rule().SplitSeparator));
    {
        // The blocker stops the spin box's valueChanged signal from firing for a value that comes
        // from the template rather than the user.
        QSignalBlocker block(SpinEdit_records);
        SpinEdit_records->setValue(run_.Rule().RecordsPerPage);
    }
    SelectTabForSplitType();
    RefreshItems();
    RefreshGrid();
    if (invalid)
        prompts_->Error(this, QStringLiteral("Invalid file format!"));
}

bool Tfrm_split::SaveTemplate(bool askName) {
    std::string name = run_.TemplateName();
    // A name is asked for when requested, when there is none yet, or when it is "untitled";
    // "untitled" is never offered as the default name.
    if (askName || name.empty() || name == "untitled") {
        int filter = 1;
        QString chosen = prompts_->SaveFileName(
            this, QStringLiteral("保存拆分格式"), QString::fromLatin1(kTemplateFilter),
            name == "untitled" ? QString() : FileNameText(name), filter);
        if (chosen.isEmpty())
            return false;
        // For example, "report" becomes "report.sft", while "report.txt" is kept as typed.
        if (QFileInfo(chosen).suffix().isEmpty())
            chosen += QStringLiteral(".sft");
        name = FileNameBytes(QFileInfo(chosen).absoluteFilePath());
    }
    // Any std::exception from saving is shown and turned into false, so AskTemplateQuestion also
    // treats the save as not done.
    try {
        run_.SaveTemplate(name);
    } catch (const std::exception &e) {
        ShowTemplateName();
        prompts_->Error(this, QStringLiteral("Save error!\n") + MessageText(e.what()));
        return false;
    }
    ShowTemplateName();
    return true;
}

// ---------------------------------------------------------------- item definitions

size_t Tfrm_split::RulerSelectionStart() const {
    // The ruler counts UTF-16 units, but the run works on bytes of GroupText, so the selection
    // start, or the cursor when nothing is selected, is converted; a negative position counts as
    // 0.
    const int pos = RichEdit_ruler->hasSelectedText() ? RichEdit_ruler->selectionStart()
                                                      : RichEdit_ruler->cursorPosition();
    return Utf16ToByteOffset(run_.GroupText(), static_cast<size_t>(std::max(pos, 0)));
}

void Tfrm_split::SelectInRuler(size_t byteStart, size_t byteLength) {
    const std::string &g = run_.GroupText();
    // Start and end are converted separately and the length is taken from their difference, since
    // a byte length need not equal a UTF-16 length.
    const size_t from = ByteToUtf16Offset(g, byteStart);
    const size_t to = ByteToUtf16Offset(g, byteStart + byteLength);
    RichEdit_ruler->setSelection(static_cast<int>(from), static_cast<int>(to - from));
}

void Tfrm_split::SetSplit() {
    const std::string &g = run_.GroupText();
    size_t from = RulerSelectionStart();
    // With no selection, from equals to, so the item added has length zero at the cursor.
    size_t to = from;
    if (RichEdit_ruler->hasSelectedText()) {
        const int end = RichEdit_ruler->selectionEnd();
        to = Utf16ToByteOffset(g, static_cast<size_t>(std::max(end, 0)));
    }
    run_.AddLengthItem(from, to - from);
    SelectTabForSplitType();
    RefreshItems();
    RefreshGrid();
}

void Tfrm_split::SeparatorSplit() {
    try {
        run_.UseSeparator(DocString(Edit_separator->text()));
    } catch (...) {
        // The tab is reselected whether UseSeparator succeeds or throws, so it follows the split
        // type the run now holds.
        SelectTabForSplitType();
        throw;
    }
    SelectTabForSplitType();
}

void Tfrm_split::DeleteItem() {
    const int k = ListBox_data->currentRow();
    // currentRow is -1 when no item is selected.
    if (k < 0)
        return;
    run_.DeleteItem(static_cast<size_t>(k));
    RefreshItems();
    RefreshGrid();
}

void Tfrm_split::ClearItems() {
    run_.ClearItems();
    RefreshItems();
    RefreshGrid();
}

// ---------------------------------------------------------------- associations

void Tfrm_split::Join() {
    const int row = ListBox_kpo->currentRow();
    const int item = ListBox_data->currentRow();
    // rows_ backs the grid, so the row is checked against it before its ObjectName is used.
    if (row < 0 || item < 0 || static_cast<size_t>(row) >= rows_.size())
        return;
    run_.Associate(rows_[size_t(row)].ObjectName, item);
    RefreshGrid();
    // After the grid is rebuilt, the row that was current is selected again.
    ListBox_kpo->setCurrentCell(row, 0);
}

void Tfrm_split::UnJoin() {
    const int row = ListBox_kpo->currentRow();
    if (row < 0 || static_cast<size_t>(row) >= rows_.size())
        return;
    const TAssociationRow &r = rows_[size_t(row)];
    // An asNoObject row goes around Unassociate: its lines are erased straight from the
    // association list, and the template is marked modified by hand.
    if (r.State == asNoObject) {
        // A line for an object the form does not have: taken out altogether.
        std::vector<std::string> lines = run_.Associations();
        std::erase_if(lines, [&](const std::string &l) {
            // The name is the text before '=': "Text1=3" gives "Text1". A line without '=' is
            // compared whole, since find gives npos and substr(0, npos) takes all of it. The match
            // ignores case.
            const std::string_view name = std::string_view(l).substr(0, l.find('='));
            return SameTextIgnoreCase(name, r.ObjectName);
        });
        run_.SetAssociations(std::move(lines));
        run_.MarkTemplateModified();
    } else {
        run_.Unassociate(r.ObjectName);
    }
    ListBox_data->setCurrentRow(-1);
    RefreshGrid();
    // Removing lines can shorten the grid, so the row is reselected only if it still exists.
    if (row < ListBox_kpo->rowCount())
        ListBox_kpo->setCurrentCell(row, 0);
}

// ---------------------------------------------------------------- navigation and find

void Tfrm_split::First() {
    // The four navigation commands only move the run's current record; none of them refreshes the
    // form here.
    run_.First();
}

void Tfrm_split::Prior() {
    run_.Previous();
}

void Tfrm_split::Next() {
    run_.Next();
}

void Tfrm_split::Last() {
    run_.Last();
}

void Tfrm_split::JumpTo() {
    QString answer;
    if (!prompts_->InputText(this, QStringLiteral("转到第..条"),
                             QStringLiteral("请输入记录号(从1开始)        "), answer))
        return;
    // An answer that is cancelled, empty or only spaces does nothing, and a non-number raises
    // EBatchError.
    answer = answer.trimmed();
    if (answer.isEmpty())
        return;
    bool ok = false;
    const qlonglong n = answer.toLongLong(&ok);
    if (!ok)
        throw EBatchError("请输入数字!");
    // The user counts from 1 and GoTo from 0, so "5" becomes index 4. Zero or a negative number
    // becomes the largest size_t, an index past every record.
    run_.GoTo(n >= 1 ? static_cast<size_t>(n - 1) : std::numeric_limits<size_t>::max());
}

void Tfrm_split::Find() {
    // The dialog is built on the first call and then kept and reused. Later calls only show it,
    // raise it and focus its edit.
    if (!FindDialog) {
        FindDialog = new QDialog(this);
        FindDialog->setObjectName(QStringLiteral("FindDialog"));
        FindDialog->setWindowTitle(QStringLiteral("查找"));
        auto *layout = new QVBoxLayout(FindDialog);
        auto *row = new QHBoxLayout;
        row->addWidget(new QLabel(QStringLiteral("查找内容")));
        FindEdit = new QLineEdit;
        FindEdit->setObjectName(QStringLiteral("FindEdit"));
        row->addWidget(FindEdit, 1);
        layout->addLayout(row);
        auto *directions = new QHBoxLayout;
        auto *up = new QRadioButton(QStringLiteral("向上"));
        FindDown = new QRadioButton(QStringLiteral("向下"));
        FindDown->setChecked(true);
        directions->addWidget(up);
        directions->addWidget(FindDown);
        layout->addLayout(directions);
        auto *buttons = new QDialogButtonBox;
        QPushButton *next =
            buttons->addButton(QStringLiteral("查找下一个"), QDialogButtonBox::AcceptRole);
        next->setObjectName(QStringLiteral("FindNextButton"));
        next->setDefault(true);
        buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
        layout->addWidget(buttons);
        // The button searches through Guard with the edit's text and the down button's state. The
        // up button is not kept, because the direction is read from FindDown alone.
        connect(next, &QPushButton::clicked, this,
                [this] { Guard([this] { FindText(FindEdit->text(), FindDown->isChecked()); }); });
        // Cancel only hides the dialog, so the text and direction stay for the next search.
        connect(buttons, &QDialogButtonBox::rejected, FindDialog, &QDialog::hide);
    }
    FindDialog->show();
    FindDialog->raise();
    FindEdit->setFocus();
}

void Tfrm_split::FindNext() {
    // Repeats the last search in its direction. While lastFind_ is empty, FindText returns at
    // once.
    FindText(lastFind_, lastFindDown_);
}

void Tfrm_split::FindText(const QString &text, bool downwards) {
    if (text.isEmpty())
        return;
    lastFind_ = text;
    lastFindDown_ = downwards;
    const std::string what = DocString(text);
    // The search starts at the selection start, or at the cursor, as a byte offset into the group
    // text.
    std::optional<size_t> pos = run_.Find(what, downwards, RulerSelectionStart());
    if (pos)
        SelectInRuler(*pos, what.size());
    else
        prompts_->Information(this, QStringLiteral("没有找到匹配的字符串"));
    RichEdit_ruler->setFocus();
    // The dialog is hidden after each search, whether or not text was found.
    if (FindDialog)
        FindDialog->hide();
}

// ---------------------------------------------------------------- output and the run

void Tfrm_split::SetPdfOutput(const QString &path) {
    // An empty path clears the PDF output, so Destination falls back to queue_, which is kept.
    pdfPath_ = path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
    lb_output->setText(OutputText());
}

void Tfrm_split::SetPrinterOutput(const QString &queue) {
    // The PDF path is cleared because Destination prefers it over any queue.
    pdfPath_.clear();
    queue_ = queue;
    lb_output->setText(OutputText());
}

// The output the job prints to: the PDF file chosen, else the queue chosen, else the
// program's current printer.
TBatchDestination Tfrm_split::Destination() const {
    if (!pdfPath_.isEmpty())
        return TBatchDestination::ToPdf(FileNameBytes(pdfPath_));
    if (!queue_.isEmpty())
        return TBatchDestination::ToQueue(queue_.toStdString());
    return {};
}

QString Tfrm_split::OutputText() const {
    if (!pdfPath_.isEmpty())
        return QStringLiteral("输出到 PDF 文件: ") + pdfPath_;
    if (!queue_.isEmpty())
        return QStringLiteral("打印机: ") + queue_;
    // With neither choice made, the label names the current backend printer, or the default
    // printer when there is none.
    if (TPrinterBackend *current = TPrinterBackend::Current())
        return QStringLiteral("打印机: ") + QString::fromStdString(current->PrinterName());
    return QStringLiteral("打印机: 默认打印机");
}

void Tfrm_split::SelectPrinter() {
    QPrinter printer;
    // The dialog opens on the current choice: the queue's name, plus PDF format and file when a
    // PDF path is set.
    if (!queue_.isEmpty())
        printer.setPrinterName(queue_);
    if (!pdfPath_.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdfPath_);
    }
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("设置打印机"));
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    AddCalibrationNote(dialog);
    AddBackgroundNote(dialog, HasOption(engine_->PaintOptions(), kpPrintBackground));
    if (prompts_->Exec(&dialog) != QDialog::Accepted)
        return;
    // Only PDF format with a file name is taken as PDF output; anything else takes the printer
    // name as the queue.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        SetPdfOutput(printer.outputFileName());
    else
        SetPrinterOutput(printer.printerName());
}

void Tfrm_split::PrintCurrent() {
    // A single print goes to the same destination a run would use, but never while a run is going.
    if (run_.Running())
        return;
    job_.SetDestination(Destination());
    job_.PrintOnce();
}

void Tfrm_split::StartRun(bool dryRun) {
    if (run_.Running())
        return;
    // The range, interval, destination and job limit are read from the form just before Start; the
    // queue text and spooler message left by the last run are cleared.
    run_.SetStartRecord(SpinEdit_start->value());
    run_.SetStopRecord(SpinEdit_stop->value());
    run_.SetInterval(SpinEdit_interval->value());
    job_.SetDestination(Destination());
    job_.SetMaxJobs(SpinEdit_maxjobs->value());
    queueState_ = {};
    spoolerFull_.clear();
    // If Start throws before the run began, the saved progress is restored. If the run is going
    // despite the exception, the new progress is kept.
    const TBatchProgress before = progress_;
    // The progress counts the groups as the run prints them: on paper once the queue
    // finished them when the run is paced.
    job_.OnStarting = [this] { progress_.Begin(run_); };
    try {
        job_.Start(dryRun);
    } catch (...) {
        if (!run_.Running())
            progress_ = before;
        RefreshProgress();
        throw;
    }
    UpdateActions();
    RefreshProgress();
}

void Tfrm_split::QueueWaits(const std::string &text) {
    TJobPacer *pacer = job_.Pacer();
    // Empty text or no pacer clears the queue state; otherwise the pacer's queue is asked for its
    // state.
    queueState_ = text.empty() || !pacer ? TQueueState{} : pacer->Queue().QueueState();
    RefreshProgress();
}

// While the spooler holds too many jobs the print waits for it, as the status says; a stop
// ends the wait.
bool Tfrm_split::SpoolerFull(const std::string &words) {
    // Returning false ends the wait: a stop is underway or no run is going. True records the
    // spooler's words for the progress display and asks for another try.
    if (run_.Stopping() || !run_.Running())
        return false;
    spoolerFull_ = QString::fromStdString(words);
    RefreshProgress();
    return true;
}

void Tfrm_split::WaitLive(int milliseconds) {
    QEventLoop loop;
    // A nested event loop keeps the window handling events until the timer fires or the stop
    // action is triggered.
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    // A stop pressed meanwhile ends the wait at once.
    QMetaObject::Connection stop = connect(Action(QStringLiteral("paStop")), &QAction::triggered,
                                           &loop, &QEventLoop::quit, Qt::QueuedConnection);
    loop.exec();
    // The stop connection lasts only for this wait.
    disconnect(stop);
}

void Tfrm_split::StopRun() {
    run_.Stop();
    RefreshProgress();
}

void Tfrm_split::RunFinished(const TBatchResult &result) {
    spoolerFull_.clear();
    UpdateActions();
    // The refresh timer and its pending flag are cleared before the final RefreshView.
    refreshTimer_->stop();
    refreshPending_ = false;
    RefreshView();
    // In quiet mode no message and no failure window is shown.
    if (quiet_)
        return;
    if (result.End == beError)
        prompts_->Error(this, MessageText(result.Message));
    else if (!result.Left.empty()) // a stop on a print queue: what is left, and where to go on
        prompts_->Information(this, lb_progress->text());
    else
        prompts_->Information(this, QStringLiteral("打印完毕!"));
    // The failure window gets both logs. For an error end, the reason is prefixed with the record
    // number: StoppedAtRecord 12 gives "第 12 条记录: " followed by the message.
    if (result.FailureSeen) {
        QString reason;
        if (result.End == beError)
            reason = QStringLiteral("第 %1 条记录: ").arg(result.StoppedAtRecord) +
                     MessageText(result.Message);
        failWindow_->Load(result.FailureLog, result.ReasonsLog, reason);
        prompts_->Exec(failWindow_);
    }
}

} // namespace pressel
