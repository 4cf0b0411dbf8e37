// One log file of a batch run, open for the whole run and held with an exclusive lock, so
// that two runs never write into one log. Every append is all of its lines or nothing: a
// write that fails halfway (a full disk) is cut off again, so no line is left half written.
#pragma once
#include <memory>
#include <string>
#include <string_view>

namespace pressel {

class TBatchLog {
public:
    // Opens the file for appending, creating it when missing. Nothing when another run
    // holds it; raises EFileError "Create file failed!" when it cannot be created or opened,
    // or is not a regular file.
    static std::shared_ptr<TBatchLog> Open(const std::string &path);
    ~TBatchLog();
    TBatchLog(const TBatchLog &) = delete;
    TBatchLog &operator=(const TBatchLog &) = delete;

    const std::string &Path() const { return path_; }
    // Appends text; raises EFileError "Cannot write file "PATH". REASON" with the file as
    // it was before.
    void Append(std::string_view text);
    // Flushes what was appended to the disk; raises as Append.
    void Sync();

private:
    TBatchLog(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
    [[noreturn]] void Fail(int err) const;

    std::string path_;
    int fd_ = -1;
};

// The reasons of a failure log, in a file beside it: the failure log itself holds only the
// data lines of its groups, so that it can be read again as a data file to reprint them.
// Each line is "FIRST<TAB>REASON" or "FIRST-LAST<TAB>REASON" (the 1-based record numbers
// of the group, the reason in UTF-8) followed by CR LF. The file is made at the first reason.
class TBatchReasons {
public:
    explicit TBatchReasons(std::string path) : path_(std::move(path)) {}
    // "2024-03-05-07-08-09_失败.txt" -> "2024-03-05-07-08-09_失败原因.txt"
    static std::string NameFor(const std::string &failureLog);

    const std::string &Path() const { return path_; }
    bool Written() const { return log_ != nullptr; }
    // Appends one line (line breaks in the reason become "; "); raises EFileError as
    // TBatchLog does when the file cannot be made or written.
    void Append(size_t firstRecord, size_t lastRecord, std::string_view reason);

private:
    std::string path_;
    std::shared_ptr<TBatchLog> log_;
};

} // namespace pressel
