#include "SplitFile/BatchRun.h"

#include "SplitFile/CsvSplit.h"
#include "SplitFile/DataConvert.h"
#include "SplitFile/SplitErrors.h"
#include "SplitFile/SplitFile.h"
#include "text/CodePage.h"
#include "text/OutputFile.h"
#include "text/TextFiles.h"
#include "text/TextHelpers.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <unordered_set>

namespace pressel {

namespace {

const char *const kEmptySource = "源文件为空!";
const char *const kOutOfRange = "记录超出了文件范围!";
const char *const kInvalidTemplate = "Invalid file format!";
const char *const kRunFinished = "打印完毕!";

int ClampRecordsPerPage(int n) {
    return std::clamp(n, 1, TBatchRun::kMaxRecordsPerPage);
}

// The name part of an objectName=itemNumber line.
std::string_view AssociationName(std::string_view line) {
    return line.substr(0, std::min(line.find('='), line.size()));
}

// A line of the job journal: "JOB<TAB>FIRST-LAST" (1-based records), or with the job
// kJournalLogged once the group is in the success or failure log.
std::string JournalLine(const std::string &job, size_t first, size_t last) {
    return job + "\t" + std::to_string(first + 1) + "-" + std::to_string(last + 1) + "\r\n";
}

} // namespace

// ---------------------------------------------------------------- data source

void TBatchRun::OpenDataFile(const std::string &fileName) {
    TDataLines lines = TDataLines::FromFile(fileName);
    dataFileName_ = fileName;
    LoadLines(std::move(lines), true);
}

void TBatchRun::SetDataLines(TDataLines lines) {
    LoadLines(std::move(lines), false);
}

void TBatchRun::LoadLines(TDataLines lines, bool fromFile) {
    lines_ = std::move(lines);
    fromFile_ = fromFile;
    index_ = 0;
    fileLines_ = lines_;
    ResolveEncoding();
    csvKey_.clear();
    ApplyCsv();
    if (!lines_.Empty()) {
        ShowGroup();
        return;
    }
    // Nothing of the previous data stays on show.
    groupText_.clear();
    items_.clear();
    accepted_ = false;
}

void TBatchRun::SetDataEncoding(const TDataEncodingChoice &choice) {
    encodingChoice_ = choice;
    ResolveEncoding();
    csvKey_.clear(); // the header row is read in the new encoding
    ApplyCsv();
    if (lines_.Has(index_))
        ShowGroup();
}

void TBatchRun::ResolveEncoding() {
    // Lines handed over in memory are the program's own: only a file's bytes are looked at.
    // A UTF-16 file was turned into UTF-8 as it was read, whatever the choice.
    encoding_ = lines_.FromUtf16() ? deUtf8
                : encodingChoice_.Auto && !fromFile_
                    ? deDocument
                    : ResolveDataEncoding(encodingChoice_, DataSample(fileLines_));
    converter_ = std::make_unique<TDataConverter>(encoding_);
}

// ---------------------------------------------------------------- split rule

void TBatchRun::SetRule(const TSplitRule &rule) {
    int32_t columns = rule_.CsvColumns; // a property of the data, not of the rule
    rule_ = rule;
    rule_.RecordsPerPage = ClampRecordsPerPage(rule.RecordsPerPage);
    rule_.CsvColumns = columns;
    ApplyCsv();
}

void TBatchRun::SetRecordsPerPage(int n) {
    rule_.RecordsPerPage = ClampRecordsPerPage(n);
    templateModified_ = true;
}

void TBatchRun::SelectSplitType(const std::string &splitType, std::string_view separatorText) {
    if (splitType == "stSeparator") {
        rule_.SplitType = "stSeparator";
        rule_.SplitSeparator = TrimBlanks(separatorText);
    } else if (splitType == kCsvSplitType) {
        auto sep = CsvSeparatorFromName(TrimBlanks(separatorText));
        rule_.SplitType = kCsvSplitType;
        rule_.SplitSeparator = sep ? *sep : ",";
    } else {
        rule_.SplitType = "stLength";
        rule_.SplitSeparator.clear();
    }
    ApplyCsv();
    templateModified_ = true;
    GoTo(index_);
}

void TBatchRun::AddLengthItem(size_t byteStart, size_t byteLength) {
    if (rule_.SplitType != "stLength") {
        rule_.Starts.clear();
        rule_.Lengths.clear();
        items_.clear();
        rule_.SplitType = "stLength";
        ApplyCsv();
    }
    byteStart = std::min(byteStart, groupText_.size());
    byteLength = std::min(byteLength, groupText_.size() - byteStart);
    items_.push_back(groupText_.substr(byteStart, byteLength));
    rule_.Starts.push_back(std::to_string(byteStart));
    rule_.Lengths.push_back(std::to_string(byteLength));
    templateModified_ = true;
}

void TBatchRun::DeleteItem(size_t k) {
    if (k < items_.size())
        items_.erase(items_.begin() + static_cast<ptrdiff_t>(k));
    if (k < rule_.Starts.size())
        rule_.Starts.erase(rule_.Starts.begin() + static_cast<ptrdiff_t>(k));
    if (k < rule_.Lengths.size())
        rule_.Lengths.erase(rule_.Lengths.begin() + static_cast<ptrdiff_t>(k));
}

void TBatchRun::ClearItems() {
    items_.clear();
    rule_.Starts.clear();
    rule_.Lengths.clear();
}

void TBatchRun::UseSeparator(std::string_view separatorText) {
    rule_.SplitSeparator = TrimBlanks(separatorText);
    rule_.SplitType = "stSeparator";
    ApplyCsv();
    GoTo(index_);
}

// ---------------------------------------------------------------- associations

int TBatchRun::AssociationOf(std::string_view objectName) const {
    for (const std::string &line : associations_) {
        if (SameTextIgnoreCase(AssociationName(line), objectName)) {
            size_t eq = line.find('=');
            if (eq == std::string::npos)
                return -1;
            return TryStrToInt32(TrimBlanks(std::string_view(line).substr(eq + 1))).value_or(-1);
        }
    }
    return -1;
}

void TBatchRun::Associate(const std::string &objectName, int item) {
    std::string line = objectName + "=" + std::to_string(item);
    auto it = std::find_if(associations_.begin(), associations_.end(), [&](const auto &l) {
        return SameTextIgnoreCase(AssociationName(l), objectName);
    });
    if (it != associations_.end())
        *it = line;
    else
        associations_.push_back(line);
    templateModified_ = true;
}

// ---------------------------------------------------------------- template

void TBatchRun::NewTemplate() {
    templateName_ = "untitled";
    rule_.MinItemNumber = 0;
    rule_.MinLineLength = 0;
    ClearItems();
    templateModified_ = false;
}

void TBatchRun::OpenTemplate(const std::string &fileName) {
    templateName_ = fileName;
    TSplitRule rule = rule_;
    std::vector<std::string> associations = associations_;
    TSplitFile file(fileName);
    bool valid = file.ReadTemplateInto(rule.SplitType, rule.SplitSeparator, associations,
                                       rule.Lengths, rule.Starts, rule.MinItemNumber,
                                       rule.MinLineLength, rule.RecordsPerPage);
    rule.CsvHeader = file.CsvHeader;
    associations_ = std::move(associations);
    SetRule(rule);
    AssociateByColumnNames();
    if (valid && lines_.Has(index_))
        ShowGroup();
    templateModified_ = false;
    if (!valid)
        throw EBatchError(kInvalidTemplate);
}

void TBatchRun::SaveTemplate(const std::string &fileName) {
    templateName_ = fileName;
    TSplitFile file(fileName);
    if (rule_.SplitType == kCsvSplitType) {
        // With a header row the columns set the item count; without, the group shown does.
        rule_.MinItemNumber =
            rule_.CsvHeader ? 0 : static_cast<int32_t>(std::min<size_t>(items_.size(), INT32_MAX));
        file.WriteCsvTemplate(rule_.SplitSeparator, rule_.CsvHeader, associations_,
                              rule_.MinItemNumber, rule_.RecordsPerPage);
    } else if (rule_.SplitType == "stSeparator") {
        rule_.MinItemNumber = static_cast<int32_t>(std::min<size_t>(items_.size(), INT32_MAX));
        file.WriteSeparatorTemplate(rule_.SplitSeparator, associations_, rule_.MinItemNumber,
                                    rule_.RecordsPerPage);
    } else {
        rule_.MinLineLength = static_cast<int32_t>(std::min<size_t>(groupText_.size(), INT32_MAX));
        file.WriteLengthTemplate(rule_.Starts, rule_.Lengths, rule_.MinLineLength,
                                 rule_.RecordsPerPage, associations_);
    }
    // Only a template that reached the disk counts as saved.
    templateModified_ = false;
}

// ---------------------------------------------------------------- navigation

void TBatchRun::RequireData() const {
    if (lines_.Empty())
        throw EBatchError(kEmptySource);
}

void TBatchRun::First() {
    RequireData();
    index_ = 0;
    ShowGroup();
}

void TBatchRun::Previous() {
    RequireData();
    size_t rpp = static_cast<size_t>(rule_.RecordsPerPage);
    if (index_ >= rpp)
        index_ -= rpp;
    ShowGroup();
}

void TBatchRun::Next() {
    RequireData();
    size_t rpp = static_cast<size_t>(rule_.RecordsPerPage);
    if (lines_.Has(index_ + rpp))
        index_ += rpp;
    else if (running_)
        Finish(beDone, kRunFinished);
    ShowGroup();
}

void TBatchRun::Last() {
    RequireData();
    index_ = lines_.Count() - 1;
    ShowGroup();
}

void TBatchRun::GoTo(size_t index) {
    RequireData();
    if (!lines_.Has(index))
        throw EBatchError(kOutOfRange);
    index_ = index;
    ShowGroup();
}

std::optional<size_t> TBatchRun::Find(std::string_view text, bool downwards,
                                      size_t selectionStart) {
    if (text.empty() || lines_.Empty())
        return std::nullopt;
    size_t i = index_;
    while (i > 0 && !lines_.Has(i))
        --i;
    for (;;) {
        // The line as the ruler shows it: converted into the document code page, so that
        // the text and the offset are those of the group text (a line that cannot be
        // converted is shown, and searched, as read).
        std::string failure;
        std::optional<std::string> converted =
            ConvertRecord(lines_[i], i + 1, converter_.get(), failure);
        size_t pos = FindOnBoundary(converted ? std::string_view(*converted) : lines_[i], text);
        bool counts = pos != std::string_view::npos &&
                      (i != index_ || (downwards ? pos > selectionStart : pos < selectionStart));
        if (counts) {
            GoTo(i);
            return pos;
        }
        if (downwards ? !lines_.Has(i + 1) : i == 0)
            return std::nullopt;
        downwards ? ++i : --i;
    }
}

// ---------------------------------------------------------------- showing a group

void TBatchRun::ShowGroup() {
    const size_t rpp = static_cast<size_t>(rule_.RecordsPerPage);
    // A loop, not Next: a long stretch of rejected groups must not deepen the stack.
    for (;;) {
        std::string failure;
        std::optional<TSplitItems> items;
        if (auto text = BuildConvertedGroupText(lines_, index_, rule_.RecordsPerPage,
                                                rule_.SplitSeparator, converter_.get(), failure)) {
            groupText_ = std::move(*text);
            items = SplitGroup(rule_, groupText_);
        } else {
            // Shown as read; never cut or printed.
            groupText_ =
                BuildShownGroupText(lines_, index_, rule_.RecordsPerPage, rule_.SplitSeparator);
        }
        groupProblem_ = failure;
        accepted_ = items.has_value();
        if (accepted_) {
            items_ = std::move(*items);
            if (!running_) {
                FillForm();
                break;
            }
            if (AcceptInRun(failure) != acFailed)
                break;
        } else {
            items_.clear();
            if (!running_)
                break;
        }
        if (!LogGroup(*failureLog_))
            break;
        failureSeen_ = result_.FailureSeen = true;
        if (!LogReason(failure.empty() ? RejectionReason(rule_, groupText_) : failure))
            break;
        if (failure.empty()) {
            ++result_.GroupsRejected;
        } else {
            ++result_.GroupsFailed;
            if (OnGroupFailed)
                OnGroupFailed(index_, failure);
            if (!running_) // the handler may have stopped the run
                break;
        }
        // The range ends with the first group at or past the stop line; a rejected group
        // there ends the run instead of pulling in records beyond the range.
        if (static_cast<int64_t>(index_) >= stopRecord_ - 1 || !lines_.Has(index_ + rpp)) {
            Finish(beDone, kRunFinished);
            break;
        }
        index_ += rpp;
    }
    if (OnGroupShown)
        OnGroupShown();
}

size_t TBatchRun::FillForm() {
    std::unordered_set<std::string> done;
    std::vector<std::pair<std::string, std::string>> texts;
    for (const std::string &name : target_.ObjectNames()) {
        if (!done.insert(name).second)
            continue;
        int n = AssociationOf(name);
        if (n >= 0 && static_cast<size_t>(n) < items_.size())
            texts.emplace_back(name, items_[static_cast<size_t>(n)]);
    }
    target_.SetObjectTexts(texts);
    return texts.size();
}

std::vector<std::string> TBatchRun::UnmatchedAssociations() {
    std::vector<std::string> names = target_.ObjectNames();
    std::vector<std::string> unmatched;
    for (const std::string &line : associations_) {
        std::string_view name = AssociationName(line);
        if (std::none_of(names.begin(), names.end(),
                         [&](const std::string &n) { return SameTextIgnoreCase(n, name); }))
            unmatched.push_back(line);
    }
    return unmatched;
}

// An accepted group during a run: fill the form, then either log it at once (dry run) or
// leave it for the next step to print and log. A group that fills no object, or whose
// texts an object cannot take, fails with the reason.
TBatchRun::TAccept TBatchRun::AcceptInRun(std::string &failure) {
    size_t filled = 0;
    std::vector<std::string> problems;
    try {
        filled = FillForm();
        if (filled > 0)
            problems = target_.FillProblems();
    } catch (const std::exception &e) {
        std::string message = e.what();
        try {
            AppendGroup(*failureLog_);
            AppendReason(*reasons_, index_, message);
        } catch (const std::exception &logError) {
            message += "\n" + std::string(logError.what());
            logFailed_ = true;
        }
        failureSeen_ = result_.FailureSeen = true;
        Finish(beError, message);
        return acEnded;
    }
    if (filled == 0) {
        failure = "the group fills no object of the form";
        return acFailed;
    }
    if (!problems.empty()) {
        for (const std::string &p : problems)
            failure += (failure.empty() ? "" : "; ") + p;
        return acFailed;
    }
    if (!dryRun_) {
        pending_ = true;
        return acReady;
    }
    if (!LogGroup(*successLog_))
        return acEnded;
    NoteLogged(index_);
    ++result_.GroupsDone;
    return acReady;
}

// ---------------------------------------------------------------- logs

std::string TBatchRun::GroupLogText(size_t index) const {
    std::string text;
    for (size_t k = 0; k < static_cast<size_t>(rule_.RecordsPerPage); ++k) {
        if (!lines_.Has(index + k))
            break;
        text += lines_[index + k];
        text += "\r\n";
    }
    return text;
}

void TBatchRun::AppendGroup(TBatchLog &log) const {
    log.Append(GroupLogText(index_));
}

// Appends the group; a log that cannot be written ends the run with the error.
bool TBatchRun::LogGroup(TBatchLog &log) {
    try {
        AppendGroup(log);
        return true;
    } catch (const std::exception &e) {
        logFailed_ = true;
        Finish(beError, e.what());
        return false;
    }
}

size_t TBatchRun::LastLineOf(size_t index) const {
    size_t last = index;
    while (last + 1 < index + static_cast<size_t>(rule_.RecordsPerPage) && lines_.Has(last + 1))
        ++last;
    return last;
}

void TBatchRun::AppendReason(TBatchReasons &reasons, size_t index, const std::string &reason) {
    reasons.Append(index + 1, LastLineOf(index) + 1, reason);
    if (&reasons == reasons_.get())
        result_.ReasonsLog = reasons.Path();
}

bool TBatchRun::LogReason(const std::string &reason) {
    try {
        AppendReason(*reasons_, index_, reason);
        return true;
    } catch (const std::exception &e) {
        logFailed_ = true;
        Finish(beError, e.what());
        return false;
    }
}

void TBatchRun::NoteLogged(size_t index) {
    size_t last = LastLineOf(index);
    if (result_.FirstRecord == 0 || index + 1 < result_.FirstRecord)
        result_.FirstRecord = index + 1;
    result_.LastRecord = std::max(result_.LastRecord, last + 1);
}

void TBatchRun::AddError(const std::string &message) {
    if (message.empty())
        return;
    if (result_.End == beError) {
        if (result_.Message.find(message) == std::string::npos)
            result_.Message += "\n" + message;
    } else {
        result_.End = beError;
        result_.Message = message;
    }
}

// A target that keeps the printed groups for one output: the logs are completed and flushed
// first, then the output takes the place of the previous one, and its records' log at once
// takes the place of the empty success log. A log that cannot be written leaves the
// previous output as it was; an output that cannot be completed logs no group as printed.
void TBatchRun::CompleteOutput() {
    if (dryRun_ || !target_.DefersOutput() || !pendingLog_)
        return;
    std::shared_ptr<TBatchLog> pending = std::move(pendingLog_);
    pendingLog_.reset();
    std::string failed;
    if (!logFailed_) {
        try {
            failureLog_->Sync();
            reasons_->Sync();
            pending->Prepare();
        } catch (const std::exception &e) {
            failed = e.what();
            logFailed_ = true;
        }
    }
    if (logFailed_) {
        try {
            target_.AbandonOutput();
        } catch (const std::exception &e) {
            failed += (failed.empty() ? "" : "\n") + std::string(e.what());
        }
        pending->Discard();
        result_.OutputKept = true;
        result_.GroupsLost = pendingGroups_;
        AddError(failed);
        return;
    }
    bool placed = false;
    std::string publishError;
    auto publish = [&] {
        placed = true;
        try {
            pending->Publish();
        } catch (const std::exception &e) {
            publishError = e.what();
        }
    };
    try {
        // A note of the output that is about to take its place lets the next run in the
        // folder finish the log's publication when this process is killed in between.
        auto note = [&](const std::string &target, dev_t device, ino_t inode) {
            try {
                pending->NoteOutput(target, device, inode);
            } catch (const std::exception &) {
                // Without the note only that gap stays open; the log itself is complete.
            }
        };
        TOutputFile::TPlacedHook hook(publish, note);
        target_.FinishOutput();
        if (!placed) // an output that is no file of this process (or no page at all)
            publish();
    } catch (const std::exception &e) {
        failed = e.what();
    }
    if (!placed) {
        pending->Discard();
        result_.GroupsLost = pendingGroups_;
        AddError(failed);
        return;
    }
    // The output is in place: its groups are printed, whatever was reported after.
    AddError(failed);
    AddError(publishError);
    if (pendingGroups_ > 0) {
        if (result_.FirstRecord == 0 || pendingFirst_ < result_.FirstRecord)
            result_.FirstRecord = pendingFirst_;
        result_.LastRecord = std::max(result_.LastRecord, pendingLast_);
    }
    result_.GroupsDone += pendingGroups_;
}

// ---------------------------------------------------------------- the run

void TBatchRun::Start(bool dryRun) {
    std::time_t t = std::time(nullptr);
    std::tm now{};
    localtime_r(&t, &now);
    Start(dryRun, now);
}

void TBatchRun::CheckStart() const {
    RequireData();
    if (startRecord_ < 1 || !lines_.Has(static_cast<size_t>(startRecord_ - 1)))
        throw EBatchError(kOutOfRange);

    // A template that fills nothing would print every page unfilled.
    std::vector<std::string> names = target_.ObjectNames();
    bool fillsSomething = std::any_of(names.begin(), names.end(),
                                      [&](const std::string &n) { return AssociationOf(n) >= 0; });
    if (!fillsSomething)
        throw EBatchError("The split template associates no text or barcode object of the form");
}

void TBatchRun::Start(bool dryRun, const std::tm &now) {
    if (running_)
        return;
    CheckStart();

    auto folder = std::make_shared<TLogFolder>(logFolder_);
    TBatchLog::RollForward(*folder); // runs killed as their output took its place
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d-%02d-%02d-%02d", now.tm_year + 1900,
                  now.tm_mon + 1, now.tm_mday, now.tm_hour, now.tm_min, now.tm_sec);
    // Without both logs the run could not account for its records: refuse to start. Every
    // run makes logs of its own: new files, under names no other run has.
    std::shared_ptr<TBatchLog> success, failure, pending;
    std::string name;
    for (int n = 0; !failure; ++n) {
        name = std::string(stamp) + "-" + RandomLogTag();
        if (n > 100)
            throw EFileError("Create file failed! " + folder->File(name + "_成功.txt") + ": " +
                             "every name tried exists");
        success = TBatchLog::Create(folder, name + "_成功.txt");
        if (!success)
            continue;
        try {
            failure = TBatchLog::Create(folder, name + "_失败.txt");
            if (failure && !dryRun && target_.DefersOutput())
                pending = TBatchLog::CreateUnpublished(folder, name + "_成功.txt");
        } catch (...) {
            success->Remove();
            if (failure)
                failure->Remove();
            throw;
        }
        if (!failure)
            success->Remove();
    }

    ++runId_;
    result_ = TBatchResult{};
    successLog_ = success;
    failureLog_ = failure;
    pendingLog_ = pending;
    pendingGroups_ = pendingFirst_ = pendingLast_ = 0;
    logFailed_ = false;
    reasons_ = std::make_shared<TBatchReasons>(folder, name + "_失败原因.txt");
    // The failure log is data to feed back: it starts with the header row.
    if (!csvHeader_.empty())
        failure->Append(csvHeader_ + "\r\n");
    result_.SuccessLog = success->Path();
    result_.FailureLog = failure->Path();
    journal_.reset();
    draining_ = false;
    waitText_.clear();
    if (pacer_ && !dryRun) {
        journal_ = TBatchLog::Create(folder, name + "_作业.txt");
        if (!journal_)
            throw EFileError("Create file failed! " + folder->File(name + "_作业.txt") +
                             ": the name exists");
        result_.JobJournal = journal_->Path();
        std::string text;
        for (const auto &[job, first, last] : adopted_) {
            pacer_->Adopt(job, first, last);
            text += JournalLine(pacer_->Queue().JobName(job), first, last);
        }
        adopted_.clear();
        if (!text.empty())
            journal_->Append(text);
    }
    target_.RunBegins();
    running_ = true;
    stopAsked_ = false;
    settling_ = false;
    dryRun_ = dryRun;
    failureSeen_ = false;
    pending_ = false;
    timer_.SetEnabled(false);
    timer_.SetInterval(interval_);
    index_ = static_cast<size_t>(startRecord_ - 1);
    ShowGroup();
    TimerStep();
}

void TBatchRun::SetJobPacer(TJobPacer *pacer, int pollMilliseconds, int settleMilliseconds) {
    pacer_ = pacer;
    pollInterval_ = std::max(1, pollMilliseconds);
    settleTime_ = std::max(0, settleMilliseconds);
}

std::string TBatchRun::LogOutcomes() {
    try {
        for (const TJobPacer::TOutcome &o : pacer_->Poll()) {
            if (o.Printed) {
                successLog_->Append(GroupLogText(o.First));
                NoteLogged(o.First);
                ++result_.GroupsDone;
            } else {
                failureLog_->Append(GroupLogText(o.First));
                failureSeen_ = result_.FailureSeen = true;
                ++result_.GroupsFailed;
                AppendReason(*reasons_, o.First, o.Reason);
                if (OnGroupFailed)
                    OnGroupFailed(o.First, o.Reason);
            }
            // The journal tells a resumed run that the group is in a log already.
            if (journal_)
                journal_->Append(JournalLine(kJournalLogged, o.First, o.Last));
        }
    } catch (const std::exception &e) {
        return e.what();
    }
    return {};
}

// With a pacer: logs what the queue finished, and tells whether the step may go on. It
// waits while the queue holds as many of the run's jobs as allowed, and at the end until
// the queue finished them all.
bool TBatchRun::PaceJobs() {
    // The queue is asked at most once a poll interval while there is room for more jobs.
    const auto now = std::chrono::steady_clock::now();
    if (draining_ || pacer_->Full() ||
        now - lastPoll_ >= std::chrono::milliseconds(pollInterval_)) {
        lastPoll_ = now;
        if (std::string error = LogOutcomes(); !error.empty()) {
            Finish(beError, error);
            return false;
        }
    }
    bool wait = draining_ ? !pacer_->Empty() : pending_ && pacer_->Full();
    if (!wait) {
        if (!waitText_.empty()) {
            waitText_.clear();
            if (OnQueueWait)
                OnQueueWait({});
        }
        timer_.SetInterval(interval_);
        if (draining_) {
            draining_ = false;
            Finish(beDone, kRunFinished);
            return false;
        }
        return true;
    }
    std::string text = QueueWaitText(pacer_->Queue().Name(), pacer_->Queue().QueueState());
    if (text != waitText_) {
        waitText_ = text;
        if (OnQueueWait)
            OnQueueWait(text);
    }
    timer_.SetInterval(pollInterval_);
    timer_.SetEnabled(true);
    return false;
}

// A run that ends before its jobs finished: the jobs not started are cancelled, the ones
// printing are waited for a little, and what the queue then says is logged. The rest is
// in neither log and named in the result.
void TBatchRun::SettleJobs() {
    BeginSettle();
    while (!SettlePoll())
        std::this_thread::sleep_for(std::chrono::milliseconds(pollInterval_));
    EndSettle();
}

void TBatchRun::BeginSettle() {
    settleLeft_ = pacer_->CancelWaiting();
    settleUntil_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(settleTime_);
    settleError_.clear();
}

bool TBatchRun::SettlePoll() {
    std::string e = LogOutcomes();
    if (!e.empty() && settleError_.empty())
        settleError_ = e;
    return pacer_->Empty() || std::chrono::steady_clock::now() >= settleUntil_;
}

void TBatchRun::EndSettle() {
    std::vector<TJobPacer::TLeft> left = std::move(settleLeft_);
    settleLeft_.clear();
    const std::string error = std::move(settleError_);
    settleError_.clear();
    for (TJobPacer::TLeft &l : pacer_->Abandon())
        left.push_back(std::move(l));
    std::sort(left.begin(), left.end(),
              [](const auto &a, const auto &b) { return a.First < b.First; });
    for (const TJobPacer::TLeft &l : left) {
        TBatchResult::TLeftGroup g{l.First + 1, l.Last + 1, l.Cancelled, {}};
        for (int job : l.Jobs)
            g.Jobs += (g.Jobs.empty() ? "" : ", ") + pacer_->Queue().JobName(job);
        result_.Left.push_back(std::move(g));
    }
    if (!result_.Left.empty())
        result_.StoppedAtRecord = std::min(result_.StoppedAtRecord, result_.Left.front().First);
    if (!error.empty()) {
        if (result_.End == beError)
            result_.Message += "\n" + error;
        else {
            result_.End = beError;
            result_.Message = error;
        }
    }
}

void TBatchRun::TimerStep() {
    if (!running_)
        return;
    timer_.SetEnabled(false);
    if (settling_) {
        if (!SettlePoll()) {
            timer_.SetEnabled(true);
            return;
        }
        settling_ = false;
        EndSettle();
        Complete();
        return;
    }
    if (pacer_ && !dryRun_ && !PaceJobs())
        return;
    if (!dryRun_ && pending_) {
        pending_ = false;
        // The print pipeline may let the user stop, move or restart the run while it prints:
        // the group that was filled is what gets logged, in the logs of its own run.
        const uint64_t run = runId_;
        const size_t printed = index_;
        const std::string group = GroupLogText(index_);
        const std::shared_ptr<TBatchLog> successLog = successLog_, failureLog = failureLog_,
                                         pendingLog = pendingLog_;
        const std::shared_ptr<TBatchReasons> reasons = reasons_;
        try {
            if (pacer_ && journal_ && run == runId_) {
                const long long now = std::chrono::duration_cast<std::chrono::seconds>(
                                          std::chrono::system_clock::now().time_since_epoch())
                                          .count();
                journal_->Append(
                    JournalLine(std::string(1, kJournalSubmitting) + std::to_string(now), printed,
                                LastLineOf(printed)));
            }
            printing_ = true;
            target_.PrintAll();
            printing_ = false;
        } catch (const std::exception &e) {
            printing_ = false;
            if (stopAsked_ && run == runId_ && running_) {
                // The stop broke the print off: the group is in neither log, and the run
                // ends on it.
                stopAsked_ = false;
                Finish(beStopped, kRunFinished);
                return;
            }
            std::string message = e.what();
            try {
                failureLog->Append(group);
                AppendReason(*reasons, printed, message);
            } catch (const std::exception &logError) {
                message += "\n" + std::string(logError.what());
                if (run == runId_)
                    logFailed_ = true;
            }
            if (run == runId_) {
                failureSeen_ = result_.FailureSeen = true;
                ++result_.GroupsFailed;
                if (running_)
                    Finish(beError, message);
            }
            return;
        }
        if (pacer_) {
            // Logged once the queue finished its jobs (PaceJobs).
            if (run == runId_) {
                std::vector<int> jobs = pacer_->Submitted(printed, LastLineOf(printed));
                std::string text;
                for (int job : jobs)
                    text += JournalLine(pacer_->Queue().JobName(job), printed, LastLineOf(printed));
                try {
                    if (journal_ && !text.empty())
                        journal_->Append(text);
                } catch (const std::exception &e) {
                    if (running_)
                        Finish(beError, e.what());
                    return;
                }
            }
        } else if (target_.DefersOutput()) {
            // Logged now, into the success log without a name: on paper only once the
            // output is complete (CompleteOutput).
            if (run == runId_ && pendingLog) {
                try {
                    pendingLog->Append(group);
                } catch (const std::exception &e) {
                    logFailed_ = true;
                    ++pendingGroups_; // printed, and lost with the others
                    if (running_)
                        Finish(beError, e.what());
                    return;
                }
                ++pendingGroups_;
                if (pendingFirst_ == 0 || printed + 1 < pendingFirst_)
                    pendingFirst_ = printed + 1;
                pendingLast_ = std::max(pendingLast_, LastLineOf(printed) + 1);
            }
        } else {
            try {
                successLog->Append(group);
            } catch (const std::exception &e) {
                if (run == runId_) {
                    logFailed_ = true;
                    if (running_)
                        Finish(beError, e.what());
                }
                return;
            }
            if (run == runId_) {
                NoteLogged(printed);
                ++result_.GroupsDone;
            }
        }
        if (run != runId_ || !running_)
            return;
    }
    stepIndex_ = index_;
    if (OnStep)
        OnStep(index_);
    if (!running_) // OnStep may have stopped the run
        return;
    const size_t rpp = static_cast<size_t>(rule_.RecordsPerPage);
    const bool more = lines_.Has(index_ + rpp) && static_cast<int64_t>(index_) < stopRecord_ - 1;
    if (stopAsked_) {
        // Asked while the group printed: the run ends before the next one.
        stopAsked_ = false;
        if (more)
            Next();
        if (running_)
            Finish(beStopped, kRunFinished);
    } else if (more) {
        timer_.SetEnabled(true);
        Next();
    } else {
        Finish(beDone, kRunFinished);
    }
}

void TBatchRun::Stop() {
    if (!running_)
        return;
    if (stopInSteps_ && printing_) {
        stopAsked_ = true;
        return;
    }
    if (settling_) {
        // Asked again while waiting for the job printing: no more waiting.
        settleUntil_ = std::chrono::steady_clock::now();
        TimerStep();
        return;
    }
    Finish(beStopped, kRunFinished);
}

void TBatchRun::StopNow() {
    const bool steps = stopInSteps_;
    stopInSteps_ = false;
    try {
        if (settling_) {
            settling_ = false;
            while (!SettlePoll())
                std::this_thread::sleep_for(std::chrono::milliseconds(pollInterval_));
            EndSettle();
            Complete();
        } else if (running_) {
            Finish(beStopped, kRunFinished);
        }
    } catch (...) {
        stopInSteps_ = steps;
        throw;
    }
    stopInSteps_ = steps;
}

void TBatchRun::Finish(TBatchEnd end, const std::string &message) {
    if (pacer_ && !dryRun_ && end == beDone && running_ && !pacer_->Empty()) {
        // Every group is printed: the run ends once the queue finished their jobs.
        draining_ = true;
        pending_ = false;
        timer_.SetInterval(pollInterval_);
        timer_.SetEnabled(true);
        return;
    }
    if (settling_)
        return; // ends when the wait for the job printing is over
    const bool settle = pacer_ && !dryRun_ && successLog_;
    stopAsked_ = false;
    draining_ = false;
    pending_ = false;
    timer_.SetEnabled(false);
    result_.End = end;
    result_.Message = message;
    result_.StoppedAtRecord = index_ + 1;
    if (settle && stopInSteps_) {
        // The run goes on until the queue finished the job printing, in steps of the timer.
        BeginSettle();
        if (!SettlePoll()) {
            settling_ = true;
            timer_.SetInterval(pollInterval_);
            timer_.SetEnabled(true);
            return;
        }
        EndSettle();
        Complete();
        return;
    }
    running_ = false;
    if (settle)
        SettleJobs();
    Complete();
}

void TBatchRun::Complete() {
    running_ = false;
    settling_ = false;
    timer_.SetEnabled(false);
    CompleteOutput();
    for (const auto &log : {successLog_, failureLog_}) {
        try {
            if (log)
                log->Sync();
        } catch (const std::exception &e) {
            AddError(e.what());
        }
    }
    try {
        if (reasons_)
            reasons_->Sync();
    } catch (const std::exception &e) {
        AddError(e.what());
    }
    result_.FailureSeen = failureSeen_;
    try {
        target_.RunEnds();
    } catch (const std::exception &e) {
        // Whoever follows the form failed to show it; the run itself is accounted for.
        if (result_.End != beError) {
            result_.End = beError;
            result_.Message = e.what();
        }
    }
    // The logs are free for the next run (a step still printing keeps its own hold).
    successLog_.reset();
    failureLog_.reset();
    pendingLog_.reset();
    reasons_.reset();
    journal_.reset();
    if (OnFinish)
        OnFinish(result_);
}

} // namespace pressel
