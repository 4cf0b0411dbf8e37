// The batch printing window: a data file cut into items, the items associated with the
// text and barcode objects of the designer's form, split templates, and the timed run that
// fills and prints the form group by group with its success and failure logs. The window
// is a view over a batch job (TBatchJob): the cutting, association, logging and stop rules
// live in its run, the output's decisions in the job, which prints through its own
// printer. The run goes on in steps of the window's timer, so the window stays live while
// the queue is full and while a stop waits for the job printing.
#pragma once
#include "QtBatchBackends.h"
#include "SplitFile/BatchRun.h"
#include "SplitFile/BatchView.h"
#include "SplitFile/FormBatchTarget.h"
#include "SplitFile/JobPacing.h"
#include "batchjob/BatchJob.h"
#include "common/ActionSet.h"
#include "common/Prompts.h"

#include <QMainWindow>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSpinBox;
class QStatusBar;
class QTabWidget;
class QTableWidget;

namespace pressel {

class TKPDisplay;
class TKPEngine;
class Tfrm_print_fail;

// The run's timer on a QTimer: it fires on the GUI thread and steps the run.
class TQtBatchTimer : public IBatchTimer {
public:
    explicit TQtBatchTimer(QObject *parent);
    void SetInterval(int milliseconds) override { timer_->setInterval(milliseconds); }
    void SetEnabled(bool enabled) override;
    bool Enabled() const { return timer_->isActive(); }
    QTimer *Timer() const { return timer_; }

private:
    QTimer *timer_;
};

class Tfrm_split : public QMainWindow {
    Q_OBJECT
public:
    // Works on the engine's form (not owned; it must outlive the window).
    explicit Tfrm_split(TKPEngine *engine, QWidget *parent = nullptr);
    // A run still going is finished quietly: its output completed and its logs closed.
    ~Tfrm_split() override;

    void SetPrompts(TDesignerPrompts *prompts) { prompts_ = prompts; }
    TBatchRun &Run() { return run_; }
    TBatchJob &Job() { return job_; }
    // Runs `save` with the form's texts as designed: the texts the window lent to the form
    // (the record shown) are given back for it and shown again after.
    void WithDesignedTexts(const std::function<void()> &save) {
        target_.PutBackLent();
        try {
            save();
        } catch (...) {
            target_.LendAgain();
            throw;
        }
        target_.LendAgain();
    }
    const TBatchProgress &Progress() const { return progress_; }
    QAction *Action(const QString &name) const;
    const TActionSet &Actions() const { return actions_; }
    // What the window's state meets of the actions' needs (the enabling pass reads it).
    TActionNeeds ActionState() const;
    Tfrm_print_fail *FailureWindow() const { return failWindow_; }
    TQtBatchTimer &PrintTimer() { return timer_; }

    // Where the pages go: a PDF file that holds every group of a run, or, for an empty
    // path, the printer (SetPrinterOutput's queue, else the program's current printer).
    void SetPdfOutput(const QString &path);
    void SetPrinterOutput(const QString &queue);
    // A run to a printer paces its jobs on the printer's queue of the spooler; this queue
    // stands in for it (a printer the program does not reach through the spooler). Not owned.
    void SetPrintQueue(IPrintQueue *queue) { job_.SetPrintQueue(queue); }
    const QString &PdfOutput() const { return pdfPath_; }
    QString OutputText() const;
    TBatchDestination Destination() const; // of the output chosen
    // The check box 打印背景 works the owner's toggle of it (the designer's View menu item),
    // and follows it; without one it switches the engine's option itself.
    void SetPrintBackgroundAction(QAction *action);

    // Shows the window maximised: the object list refreshed and the tab of the split type.
    void ShowWindow();

    // Commands (each is the handler of its action).
    void NewTemplate();
    void OpenSource();
    void OpenTemplate();
    bool SaveTemplate(bool askName); // false when cancelled or not written
    void PrintCurrent();
    void StartRun(bool dryRun);
    void StopRun();
    void Join();
    void UnJoin();
    void DeleteItem();
    void ClearItems();
    void First();
    void Prior();
    void Next();
    void Last();
    void JumpTo();
    void Find();
    void FindNext();
    void SetSplit();
    void SeparatorSplit();
    void CsvSplit();  // cut as CSV with the separator and header row of the CSV tab
    void CheckData(); // the check run: its problems listed in the check window
    void SelectPrinter();
    // 重打失败记录: the last run's failure log becomes the data file, from its first record.
    void ReprintFailures();
    // The search of the find dialog: text (screen text) downwards or upwards.
    void FindText(const QString &text, bool downwards);

    // The window's controls, under the names the batch window's design gives them.
    QLineEdit *RichEdit_ruler = nullptr;
    QTabWidget *PageControl_source = nullptr;
    QLineEdit *Edit_separator = nullptr;
    QComboBox *ComboBox_csv_separator = nullptr; // ",", ";" or tab (Tfrm_splitCheck.cpp)
    QCheckBox *CheckBox_csv_header = nullptr;
    QDialog *CheckDialog = nullptr; // the problems of the last check, a line each
    QTableWidget *Table_check = nullptr;
    QLabel *lb_check = nullptr;
    QSpinBox *SpinEdit_records = nullptr;
    QComboBox *ComboBox_encoding = nullptr; // how the data file is read: found or chosen
    QLabel *lb_encoding = nullptr;
    QLabel *lb_group_problem = nullptr; // the group shown cannot be used as it is
    QLabel *lb_dataidx = nullptr;
    QStatusBar *StatusBar_data_src = nullptr;
    QSpinBox *SpinEdit_start = nullptr;
    QSpinBox *SpinEdit_stop = nullptr;
    QSpinBox *SpinEdit_interval = nullptr;
    QSpinBox *SpinEdit_maxjobs = nullptr; // the run's jobs a print queue holds at most
    QLabel *lb_idx = nullptr;
    QListWidget *ListBox_data = nullptr;
    QTableWidget *ListBox_kpo = nullptr; // the association grid: object, item, content
    QLabel *lb_no_fill = nullptr;        // the group shown fills no object
    TKPDisplay *Display_page = nullptr;  // the form as the group shown fills it
    QScrollArea *ScrollBox_page = nullptr;
    QSpinBox *SpinEdit_page = nullptr;
    QLabel *lb_progress = nullptr;
    QLabel *lb_success_log = nullptr;
    QLabel *lb_failure_log = nullptr;
    QPushButton *Button_reprint = nullptr; // 重打失败记录
    QLabel *lb_output = nullptr;
    QCheckBox *CheckBox_printbackground = nullptr; // the pages print their backgrounds
    QStatusBar *StatusBar_split = nullptr;
    QLabel *StatusPanel[2] = {};
    QDialog *FindDialog = nullptr;
    QLineEdit *FindEdit = nullptr;
    QRadioButton *FindDown = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TActionTable ActionTable();
    void CreateActions();
    void CreateControls();
    void Guard(const std::function<void()> &f);
    void UpdateActions();
    void SelectTabForSplitType();
    QWidget *CreateCsvTab();
    void ShowCsvRule(); // the CSV tab's controls show a CSV rule's separator and header row
    void CreateCheckDialog();
    void CheckRowActivated(int row); // shows the record of that problem
    void UserChangedTab(int index);
    void GroupShown();
    void ScheduleRefresh();
    void RefreshView(); // the group shown and the progress
    void RefreshItems();
    void RefreshGrid();
    void RefreshPage();
    void RefreshProgress();
    void ItemClicked(int row);
    void ObjectClicked(int row);
    void ShowTemplateName();
    void ShowPrintBackground();
    bool AskTemplateQuestion(); // false: cancelled
    size_t RulerSelectionStart() const;
    void SelectInRuler(size_t byteStart, size_t byteLength);
    void RunFinished(const TBatchResult &result);
    void QueueWaits(const std::string &text);   // the run waits for its queue, or goes on
    bool SpoolerFull(const std::string &words); // false: the run stops
    void WaitLive(int milliseconds);            // the window goes on meanwhile

    TKPEngine *engine_;
    TQtBatchTimer timer_;
    TQtBatchBackends backends_;
    TBatchJob job_;
    TFormBatchTarget &target_;
    TBatchRun &run_;
    TBatchProgress progress_;
    TQtDesignerPrompts qtPrompts_;
    TDesignerPrompts *prompts_ = &qtPrompts_;
    TActionSet actions_;
    Tfrm_print_fail *failWindow_ = nullptr;
    std::vector<TAssociationRow> rows_;
    QString pdfPath_, queue_;
    TQueueState queueState_; // as the queue said when the run last waited for it
    QString spoolerFull_;    // the spooler holds too many jobs: its words
    QAction *printBackground_ = nullptr;
    QString lastFind_;
    bool lastFindDown_ = true;
    bool selectingTab_ = false;
    bool quiet_ = false; // closing for good: no boxes
    static constexpr int kRunRefreshMs = 200;
    QTimer *refreshTimer_ = nullptr;
    bool refreshPending_ = false;
};

} // namespace pressel
