#include "SplitFile/BatchRun.h"

#include "SplitFile/SplitErrors.h"
#include "SplitFile/SplitFile.h"
#include "text/CodePage.h"
#include "text/TextFiles.h"
#include "text/TextHelpers.h"

#include <algorithm>
#include <cstdio>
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

std::string JoinPath(const std::string &folder, const std::string &name) {
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The name part of an objectName=itemNumber line.
std::string_view AssociationName(std::string_view line) {
    return line.substr(0, std::min(line.find('='), line.size()));
}

} // namespace

// ---------------------------------------------------------------- data source

void TBatchRun::OpenDataFile(const std::string &fileName) {
    TDataLines lines = TDataLines::FromFile(fileName);
    dataFileName_ = fileName;
    SetDataLines(std::move(lines));
}

void TBatchRun::SetDataLines(TDataLines lines) {
    lines_ = std::move(lines);
    index_ = 0;
    if (!lines_.Empty())
        ShowGroup();
}

// ---------------------------------------------------------------- split rule

void TBatchRun::SetRule(const TSplitRule &rule) {
    rule_ = rule;
    rule_.RecordsPerPage = ClampRecordsPerPage(rule.RecordsPerPage);
}

void TBatchRun::SetRecordsPerPage(int n) {
    rule_.RecordsPerPage = ClampRecordsPerPage(n);
    templateModified_ = true;
}

void TBatchRun::SelectSplitType(const std::string &splitType, std::string_view separatorText) {
    if (splitType == "stSeparator") {
        rule_.SplitType = "stSeparator";
        rule_.SplitSeparator = TrimBlanks(separatorText);
    } else {
        rule_.SplitType = "stLength";
        rule_.SplitSeparator.clear();
    }
    templateModified_ = true;
    GoTo(index_);
}

void TBatchRun::AddLengthItem(size_t byteStart, size_t byteLength) {
    if (rule_.SplitType != "stLength") {
        rule_.Starts.clear();
        rule_.Lengths.clear();
        items_.clear();
        rule_.SplitType = "stLength";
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
    SetRule(rule);
    associations_ = std::move(associations);
    if (valid && index_ < lines_.Count())
        ShowGroup();
    templateModified_ = false;
    if (!valid)
        throw EBatchError(kInvalidTemplate);
}

void TBatchRun::SaveTemplate(const std::string &fileName) {
    templateName_ = fileName;
    TSplitFile file(fileName);
    if (rule_.SplitType == "stSeparator") {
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
    if (index_ + rpp < lines_.Count())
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
    if (index >= lines_.Count())
        throw EBatchError(kOutOfRange);
    index_ = index;
    ShowGroup();
}

std::optional<size_t> TBatchRun::Find(std::string_view text, bool downwards,
                                      size_t selectionStart) {
    if (text.empty() || lines_.Empty())
        return std::nullopt;
    size_t i = std::min(index_, lines_.Count() - 1);
    for (;;) {
        size_t pos = FindOnBoundary(lines_[i], text);
        bool counts = pos != std::string_view::npos &&
                      (i != index_ || (downwards ? pos > selectionStart : pos < selectionStart));
        if (counts) {
            GoTo(i);
            return pos;
        }
        if (downwards ? i + 1 >= lines_.Count() : i == 0)
            return std::nullopt;
        downwards ? ++i : --i;
    }
}

// ---------------------------------------------------------------- showing a group

void TBatchRun::ShowGroup() {
    const size_t rpp = static_cast<size_t>(rule_.RecordsPerPage);
    // A loop, not Next: a long stretch of rejected groups must not deepen the stack.
    for (;;) {
        groupText_ = BuildGroupText(lines_, index_, rule_.RecordsPerPage, rule_.SplitSeparator);
        auto items = SplitGroup(rule_, groupText_);
        accepted_ = items.has_value();
        if (accepted_) {
            items_ = std::move(*items);
            if (!running_)
                FillForm();
            else
                AcceptInRun();
            break;
        }
        items_.clear();
        if (!running_)
            break;
        if (!LogGroup(result_.FailureLog))
            break;
        failureSeen_ = result_.FailureSeen = true;
        ++result_.GroupsRejected;
        // The range ends with the first group at or past the stop line; a rejected group
        // there ends the run instead of pulling in records beyond the range.
        if (static_cast<int64_t>(index_) >= stopRecord_ - 1 || index_ + rpp >= lines_.Count()) {
            Finish(beDone, kRunFinished);
            break;
        }
        index_ += rpp;
    }
    if (OnGroupShown)
        OnGroupShown();
}

void TBatchRun::FillForm() {
    std::unordered_set<std::string> done;
    for (const std::string &name : target_.ObjectNames()) {
        if (!done.insert(name).second)
            continue;
        int n = AssociationOf(name);
        if (n >= 0 && static_cast<size_t>(n) < items_.size())
            target_.SetObjectText(name, items_[static_cast<size_t>(n)]);
    }
}

// An accepted group during a run: fill the form, then either log it at once (dry run) or
// leave it for the next step to print and log.
bool TBatchRun::AcceptInRun() {
    try {
        FillForm();
    } catch (const std::exception &e) {
        std::string message = e.what();
        try {
            AppendGroup(result_.FailureLog);
        } catch (const std::exception &logError) {
            message += "\n" + std::string(logError.what());
        }
        failureSeen_ = result_.FailureSeen = true;
        Finish(beError, message);
        return false;
    }
    if (!dryRun_) {
        pending_ = true;
        return true;
    }
    if (!LogGroup(result_.SuccessLog))
        return false;
    ++result_.GroupsDone;
    return true;
}

// ---------------------------------------------------------------- logs

std::string TBatchRun::GroupLogText(size_t index) const {
    std::string text;
    for (size_t k = 0; k < static_cast<size_t>(rule_.RecordsPerPage); ++k) {
        if (index + k >= lines_.Count())
            break;
        text += lines_[index + k];
        text += "\r\n";
    }
    return text;
}

void TBatchRun::AppendGroup(const std::string &logFile) const {
    AppendToTextFileChecked(logFile, GroupLogText(index_));
}

// Appends the group; a log that cannot be written ends the run with the error.
bool TBatchRun::LogGroup(const std::string &logFile) {
    try {
        AppendGroup(logFile);
        return true;
    } catch (const std::exception &e) {
        Finish(beError, e.what());
        return false;
    }
}

// ---------------------------------------------------------------- the run

void TBatchRun::Start(bool dryRun) {
    std::time_t t = std::time(nullptr);
    std::tm now{};
    localtime_r(&t, &now);
    Start(dryRun, now);
}

void TBatchRun::Start(bool dryRun, const std::tm &now) {
    if (running_)
        return;
    RequireData();
    if (startRecord_ < 1 || static_cast<uint64_t>(startRecord_) > lines_.Count())
        throw EBatchError(kOutOfRange);

    EnsureFolder(logFolder_);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d-%02d-%02d-%02d", now.tm_year + 1900,
                  now.tm_mon + 1, now.tm_mday, now.tm_hour, now.tm_min, now.tm_sec);
    std::string successLog = JoinPath(logFolder_, std::string(stamp) + "_成功.txt");
    std::string failureLog = JoinPath(logFolder_, std::string(stamp) + "_失败.txt");
    // Without both logs the run could not account for its records: refuse to start.
    CreateEmptyFileIfMissing(successLog);
    CreateEmptyFileIfMissing(failureLog);

    ++runId_;
    result_ = TBatchResult{};
    result_.SuccessLog = successLog;
    result_.FailureLog = failureLog;
    running_ = true;
    dryRun_ = dryRun;
    failureSeen_ = false;
    pending_ = false;
    timer_.SetEnabled(false);
    timer_.SetInterval(interval_);
    index_ = static_cast<size_t>(startRecord_ - 1);
    ShowGroup();
    TimerStep();
}

void TBatchRun::TimerStep() {
    if (!running_)
        return;
    timer_.SetEnabled(false);
    if (!dryRun_ && pending_) {
        pending_ = false;
        // The print pipeline may let the user stop, move or restart the run while it prints:
        // the group that was filled is what gets logged, in the logs of its own run.
        const uint64_t run = runId_;
        const std::string group = GroupLogText(index_);
        const std::string successLog = result_.SuccessLog, failureLog = result_.FailureLog;
        try {
            target_.PrintAll();
        } catch (const std::exception &e) {
            std::string message = e.what();
            try {
                AppendToTextFileChecked(failureLog, group);
            } catch (const std::exception &logError) {
                message += "\n" + std::string(logError.what());
            }
            if (run == runId_) {
                failureSeen_ = result_.FailureSeen = true;
                if (running_)
                    Finish(beError, message);
            }
            return;
        }
        try {
            AppendToTextFileChecked(successLog, group);
        } catch (const std::exception &e) {
            if (run == runId_ && running_)
                Finish(beError, e.what());
            return;
        }
        if (run != runId_)
            return;
        ++result_.GroupsDone;
        if (!running_)
            return;
    }
    stepIndex_ = index_;
    if (OnStep)
        OnStep(index_);
    if (!running_) // OnStep may have stopped the run
        return;
    const size_t rpp = static_cast<size_t>(rule_.RecordsPerPage);
    if (index_ + rpp < lines_.Count() && static_cast<int64_t>(index_) < stopRecord_ - 1) {
        timer_.SetEnabled(true);
        Next();
    } else {
        Finish(beDone, kRunFinished);
    }
}

void TBatchRun::Stop() {
    if (running_)
        Finish(beStopped, kRunFinished);
}

void TBatchRun::Finish(TBatchEnd end, const std::string &message) {
    running_ = false;
    pending_ = false;
    timer_.SetEnabled(false);
    result_.End = end;
    result_.Message = message;
    result_.StoppedAtRecord = index_ + 1;
    result_.FailureSeen = failureSeen_;
    if (OnFinish)
        OnFinish(result_);
}

} // namespace pressel
