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

} // namespace pressel
