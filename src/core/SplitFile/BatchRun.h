// The batch printing run: data lines, the split rule, the association of form objects with
// item numbers, stepping through the groups, and the timer-driven run that fills and prints
// the form group by group with its success and failure logs. The batch window and the
// command-line tool both drive this class; it reaches the form only through IBatchTarget.
#pragma once
#include "SplitFile/BatchLog.h"
#include "SplitFile/BatchTarget.h"
#include "SplitFile/DataLines.h"
#include "SplitFile/JobPacing.h"
#include "SplitFile/SplitCut.h"
#include "text/DataEncoding.h"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace pressel {

enum TBatchEnd { beDone, beStopped, beError };

// How a run ended.
struct TBatchResult {
    TBatchEnd End = beDone;
    std::string Message;        // "打印完毕!", or the error that ended the run (UTF-8)
    size_t StoppedAtRecord = 0; // 1-based first line of the group the run ended on
    size_t GroupsDone = 0;      // groups printed and logged (in a dry run: filled)
    size_t GroupsRejected = 0;  // groups that could not be cut
    size_t GroupsFailed = 0;    // groups cut but not printable: they fill no object, or an
                                // object cannot take its text (FillProblems)
    size_t GroupsLost = 0;      // groups printed into an output that could not be completed
    bool OutputKept = false;    // the logs could not be written, so the output was not
                                // completed: the previous file is left as it was
    size_t FirstRecord = 0;     // 1-based first and last line of the groups logged as
    size_t LastRecord = 0;      // printed (0 when none)
    bool FailureSeen = false;   // the failure log received lines
    std::string SuccessLog, FailureLog;
    std::string ReasonsLog; // why each group of the failure log failed; empty when none did
    // Groups sent to a print queue that are in neither log when the run ended: cancelled
    // by the stop before they printed, or still unfinished (1-based records).
    struct TLeftGroup {
        size_t First = 0, Last = 0;
        bool Cancelled = false;
        std::string Jobs; // the queue's names of their jobs, comma-separated
    };
    std::vector<TLeftGroup> Left;
    std::string JobJournal; // where the jobs of the run and their groups are written
};

class TBatchRun {
public:
    static constexpr int kMaxRecordsPerPage = 10;
    static constexpr int64_t kMaxRecord = 10000000;

    TBatchRun(IBatchTarget &target, IBatchTimer &timer) : target_(target), timer_(timer) {}

    // --- data source
    // Reads the file (EFileError when it cannot), goes to line 0 and shows it when any.
    void OpenDataFile(const std::string &fileName);
    // As OpenDataFile, from lines in memory (taken in the document code page unless an
    // encoding is chosen).
    void SetDataLines(TDataLines lines);
    const TDataLines &DataLines() const { return lines_; }
    // How the records are read: a chosen encoding, or (the default) the one their bytes show
    // (DetectDataEncoding). They are converted into the document code page before they are
    // cut; the logs keep them as read.
    void SetDataEncoding(const TDataEncodingChoice &choice);
    const TDataEncodingChoice &DataEncodingChoice() const { return encodingChoice_; }
    TDataEncoding DataEncoding() const { return encoding_; } // as resolved for the data
    // Why the group shown cannot be used as it is (a record holds a character the document
    // code page lacks); empty otherwise.
    const std::string &GroupProblem() const { return groupProblem_; }
    const std::string &DataFileName() const { return dataFileName_; }

    // --- split rule and item definitions
    const TSplitRule &Rule() const { return rule_; }
    void SetRule(const TSplitRule &rule); // RecordsPerPage is kept within 1..10
    void SetRecordsPerPage(int n);
    // The user picks the length or separator tab: the rule follows and the group is shown
    // again ("源文件为空!" without data).
    void SelectSplitType(const std::string &splitType, std::string_view separatorText);
    // Adds the ruler selection (byte offsets in the group text) as the next item.
    void AddLengthItem(size_t byteStart, size_t byteLength);
    void DeleteItem(size_t k);
    void ClearItems();
    // Cuts at the trimmed separator from now on and shows the group again.
    void UseSeparator(std::string_view separatorText);

    // --- comma-separated data (BatchRunCsv.cpp): with the split type "stCsv" the records
    // are those of the file's lines (a quoted item may hold line breaks); with a header row
    // the first record names the columns and is no record of its own.
    // Cuts as CSV from now on (the separator by name, CsvSeparatorFromName; "," when it
    // names none) and shows the group again when there is data.
    void UseCsv(std::string_view separatorName, bool header);
    // The column names of the header row (trimmed, document code page); empty without one.
    const std::vector<std::string> &CsvColumnNames() const { return csvNames_; }
    // The header row as read, without its line break; empty without one.
    const std::string &CsvHeaderText() const { return csvHeader_; }
    // The column name of item k of a group (records after the first count on after the
    // record marker); empty when there is no header row or no such column.
    std::string ColumnOfItem(size_t k) const;
    // Every object that has no association line and whose name is that of a column is
    // associated with that column's item; gives the number of objects associated.
    size_t AssociateByColumnNames();

    // --- associations: objectName=itemNumber lines, -1 for none
    const std::vector<std::string> &Associations() const { return associations_; }
    void SetAssociations(std::vector<std::string> lines) { associations_ = std::move(lines); }
    int AssociationOf(std::string_view objectName) const;
    void Associate(const std::string &objectName, int item);
    void Unassociate(const std::string &objectName) { Associate(objectName, -1); }

    // --- split template
    const std::string &TemplateName() const { return templateName_; }
    bool TemplateModified() const { return templateModified_; }
    void MarkTemplateModified() { templateModified_ = true; }
    void NewTemplate();
    // Takes over the template's rule and associations even when it is invalid and then raises
    // EBatchError "Invalid file format!". A file or number error leaves the rule unchanged.
    void OpenTemplate(const std::string &fileName);
    // The group now shown sets the acceptance limit: its byte length in length mode, its item
    // count in separator mode.
    void SaveTemplate(const std::string &fileName);

    // --- the current group; navigation raises EBatchError "源文件为空!" without data lines
    size_t CurrentIndex() const { return index_; }
    const std::string &GroupText() const { return groupText_; }
    const TSplitItems &Items() const { return items_; }
    bool GroupAccepted() const { return accepted_; }
    void First();
    void Previous();
    void Next(); // at the end of the data, finishes a run
    void Last();
    // Shows the group at a 0-based line; "记录超出了文件范围!" leaves the index as it was.
    void GoTo(size_t index);
    // The first occurrence of text in a line, downwards or upwards from the current line (in
    // the current line only after / before selectionStart). Shows that line's group and gives
    // the byte offset in the line as the ruler shows it (converted into the document code
    // page); nothing when there is no match.
    std::optional<size_t> Find(std::string_view text, bool downwards, size_t selectionStart);

    // --- the run
    void SetStartRecord(int64_t record) { startRecord_ = record; } // 1-based
    void SetStopRecord(int64_t record) { stopRecord_ = record; }   // 1-based
    void SetInterval(int milliseconds) { interval_ = milliseconds < 0 ? 0 : milliseconds; }
    void SetLogFolder(std::string folder) { logFolder_ = std::move(folder); }
    int64_t StartRecord() const { return startRecord_; }
    int64_t StopRecord() const { return stopRecord_; }
    int Interval() const { return interval_; }
    const std::string &LogFolder() const { return logFolder_; }

    // Refuses ("源文件为空!", "记录超出了文件范围!", "Create file failed! ...", a template
    // that associates no object of the form) before anything changes; otherwise creates
    // the logs, new files named from `now` and a random part of their own
    // ("yyyy-mm-dd-hh-nn-ss-XXXXXXXX_成功.txt", "..._失败.txt"), shows the start group and
    // runs the first step at once. When the printed groups reach one output at the end
    // (IBatchTarget::DefersOutput), their records are written as they are printed into a
    // success log without a name, which takes the place of the empty success log only
    // once it is complete and on the disk and the output is in place.
    void Start(bool dryRun, const std::tm &now);
    // The refusals of Start that need no log: no data, a start beyond it, nothing filled.
    void CheckStart() const;
    void Start(bool dryRun);
    // Prints the prepared group (not in a dry run), logs it as done, and prepares the next
    // group or finishes. Does nothing when no run is active.
    void TimerStep();
    // Ends an active run. A run that stops in steps (SetStopInSteps) and is printing a group
    // ends once that group is accounted for; one waiting for the job printing after a stop
    // ends at once.
    void Stop();
    // Ends an active run now, waiting for the job printing here if need be.
    void StopNow();
    void PrintCurrent() { target_.PrintAll(); }

    // --- pacing on a print queue (JobPacing): a printed group is logged once its jobs
    // completed, or as failed with the queue's reason; no more jobs than the pacer allows
    // wait in the queue at once; a stop cancels the jobs that have not started printing and
    // waits up to settleMilliseconds for the ones printing. Each job and its group are
    // written to a journal beside the logs ("..._作业.txt") as it is accepted.
    void SetJobPacer(TJobPacer *pacer, int pollMilliseconds = 250, int settleMilliseconds = 15000);
    TJobPacer *JobPacer() const { return pacer_; }
    // A stop waits for the job printing in steps of the timer, the run going on (Running)
    // until the queue finished it or the wait is over, rather than at once; a stop asked
    // while a group prints takes effect once that group is accounted for, and a group whose
    // print the stop broke off (a spooler that was full) is in neither log.
    void SetStopInSteps(bool on) { stopInSteps_ = on; }
    // A stop was asked and the run has not ended yet.
    bool Stopping() const { return running_ && (stopAsked_ || settling_); }
    // A resumed run: these groups' jobs are already in the queue (JOB, first, last line,
    // 0-based); they are waited for and logged as the run's own, before its new groups.
    void AdoptJobs(std::vector<std::tuple<int, size_t, size_t>> jobs) {
        adopted_ = std::move(jobs);
    }
    // The queue stopped or reports an error while the run waits for it (the text says
    // so), or goes on again (empty text).
    std::function<void(const std::string &text)> OnQueueWait;

    bool Running() const { return running_; }
    bool DryRun() const { return dryRun_; }
    bool FailureSeen() const { return failureSeen_; }
    const std::string &SuccessLogPath() const { return result_.SuccessLog; }
    const std::string &FailureLogPath() const { return result_.FailureLog; }
    // The reasons beside the failure log (TBatchReasons); empty until a group failed.
    const std::string &ReasonsLogPath() const { return result_.ReasonsLog; }
    // 0-based first line of the group the last step handled.
    size_t StepIndex() const { return stepIndex_; }
    const TBatchResult &LastResult() const { return result_; }
    // The association lines whose object name matches no text or barcode object of the form.
    std::vector<std::string> UnmatchedAssociations();

    std::function<void()> OnGroupShown;                 // ruler, items, current line changed
    std::function<void(size_t index)> OnStep;           // a group was printed (dry run: passed)
    std::function<void(const TBatchResult &)> OnFinish; // the run ended
    // A group went to the failure log for this reason (not for a cutting rejection).
    std::function<void(size_t index, const std::string &reason)> OnGroupFailed;

private:
    enum TAccept { acReady, acEnded, acFailed };
    void ShowGroup();
    size_t FillForm(); // the number of objects filled
    TAccept AcceptInRun(std::string &failure);
    std::string GroupLogText(size_t index) const; // the group's real lines, each with CR LF
    void AppendGroup(TBatchLog &log) const;
    bool LogGroup(TBatchLog &log);
    size_t LastLineOf(size_t index) const; // 0-based last real line of a group
    void AppendReason(TBatchReasons &reasons, size_t index, const std::string &reason);
    bool LogReason(const std::string &reason); // for the group shown; ends the run on error
    void NoteLogged(size_t index);
    void CompleteOutput();
    bool PaceJobs();           // false when the step must wait (or the run ended)
    std::string LogOutcomes(); // logs the groups the queue decided; the error, if any
    void SettleJobs();         // a run that ends early: cancel, wait briefly, account
    void BeginSettle();        // SettleJobs in parts: cancels what has not started,
    bool SettlePoll();         // logs what the queue finished (true: nothing left to wait for)
    void EndSettle();          // and names what is left
    void Complete();           // the end of Finish: output, logs, the form, OnFinish
    void AddError(const std::string &message);
    void Finish(TBatchEnd end, const std::string &message);
    void RequireData() const;

    IBatchTarget &target_;
    IBatchTimer &timer_;

    void LoadLines(TDataLines lines, bool fromFile);
    void ApplyCsv(); // the records of the file's lines as the rule asks for (BatchRunCsv.cpp)
    void ResolveEncoding();

    TDataLines lines_;
    TDataLines fileLines_; // the lines as read; lines_ holds the CSV records cut from them
    std::string csvKey_;   // separator and header flag lines_ was cut with; empty: not CSV
    std::string csvHeader_;
    std::vector<std::string> csvNames_;
    TDataEncodingChoice encodingChoice_;
    TDataEncoding encoding_ = deDocument;
    bool fromFile_ = false; // the lines were read from a file
    std::unique_ptr<TDataConverter> converter_;
    std::string groupProblem_;
    std::string dataFileName_;
    size_t index_ = 0;
    TSplitRule rule_;
    std::vector<std::string> associations_;
    std::string groupText_;
    TSplitItems items_;
    bool accepted_ = false;

    std::string templateName_ = "untitled";
    bool templateModified_ = false;

    int64_t startRecord_ = 1;
    int64_t stopRecord_ = kMaxRecord;
    int interval_ = 50;
    std::string logFolder_ = "tmp";

    bool running_ = false;
    bool dryRun_ = false;
    bool failureSeen_ = false;
    bool pending_ = false; // the group shown is filled and waits for the printer
    uint64_t runId_ = 0;   // counts started runs
    size_t stepIndex_ = 0;
    TBatchResult result_;
    std::shared_ptr<TBatchLog> successLog_, failureLog_;
    std::shared_ptr<TBatchReasons> reasons_;
    TJobPacer *pacer_ = nullptr;
    int pollInterval_ = 250, settleTime_ = 15000;
    bool draining_ = false; // all groups printed: waiting for the queue to finish them
    bool stopInSteps_ = false;
    bool printing_ = false;  // the target prints a group
    bool stopAsked_ = false; // while it printed
    bool settling_ = false;  // stopped: waiting in steps for the job printing
    std::chrono::steady_clock::time_point settleUntil_;
    std::vector<TJobPacer::TLeft> settleLeft_;
    std::string settleError_;
    std::chrono::steady_clock::time_point lastPoll_;
    std::string waitText_;
    std::vector<std::tuple<int, size_t, size_t>> adopted_;
    std::shared_ptr<TBatchLog> journal_;
    // A run into one output: the printed groups' records, unpublished until it is complete.
    std::shared_ptr<TBatchLog> pendingLog_;
    size_t pendingGroups_ = 0, pendingFirst_ = 0, pendingLast_ = 0; // 1-based records
    bool logFailed_ = false; // a log could not be written: the output is not completed
};

} // namespace pressel
