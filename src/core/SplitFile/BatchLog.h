// The log files of a batch run. Every log is a new file, made exclusively in a folder that
// was opened once and checked: a name that exists (a file of another run, a planted
// symbolic link or FIFO) is never opened, followed or appended to. Every append is all of
// its lines or nothing: a write that fails halfway (a full disk) is cut off again, so no
// line is left half written.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace pressel {

// The folder of a run's logs, held open for the run. A folder that is a symbolic link owned
// by another user (not the superuser) is refused: whoever planted it would choose where
// customer records go. New logs get permissions 0600, unless the folder says otherwise: in
// a folder with a default access list the list decides, in a folder whose group is shared
// (set-group-ID) the group may read and write them (as the umask allows).
class TLogFolder {
public:
    // Opens the folder, making it (0700) when missing; raises EFileError "Create file
    // failed! FOLDER: REASON".
    explicit TLogFolder(const std::string &path);
    ~TLogFolder();
    TLogFolder(const TLogFolder &) = delete;
    TLogFolder &operator=(const TLogFolder &) = delete;

    const std::string &Path() const { return path_; }
    int Fd() const { return fd_; }
    mode_t NewFileMode() const { return mode_; }
    std::string File(const std::string &name) const;

private:
    std::string path_;
    int fd_ = -1;
    mode_t mode_ = 0600;
};

class TBatchLog {
public:
    // Makes the file `name` in the folder, new and empty. Nothing when the name exists;
    // raises EFileError "Create file failed! PATH: REASON" for any other failure.
    static std::shared_ptr<TBatchLog> Create(std::shared_ptr<TLogFolder> folder,
                                             const std::string &name);
    // A log that gets the name `name` only when it is published: until then it is a file
    // without a name (or, where the file system has none, a hidden one), so a process that
    // ends before leaves nothing under `name` but what was there. `name` must exist (made
    // with Create): Publish replaces it.
    static std::shared_ptr<TBatchLog> CreateUnpublished(std::shared_ptr<TLogFolder> folder,
                                                        const std::string &name);
    ~TBatchLog();
    TBatchLog(const TBatchLog &) = delete;
    TBatchLog &operator=(const TBatchLog &) = delete;

    const std::string &Path() const { return path_; }
    // Appends text; raises EFileError "Cannot write file "PATH". REASON" with the file as
    // it was before.
    void Append(std::string_view text);
    // Flushes what was appended to the disk; raises as Append.
    void Sync();
    // Removes the file again (a log of a run that did not start).
    void Remove() noexcept;

    // An unpublished log: Prepare flushes it and gives it a hidden name beside `name` (the
    // step that can fail for want of room); Publish then renames it onto `name` in one
    // step; Discard throws it away. Raise EFileError naming the file and the reason.
    void Prepare();
    void Publish();
    void Discard() noexcept;
    // The hidden name of a prepared log, for messages.
    const std::string &HiddenPath() const { return hiddenPath_; }
    // Notes, beside the prepared log, the output that is about to take its place (its path,
    // device and inode) and this process: a run killed between the output's rename and
    // Publish leaves the note, and the next run in the folder finishes what it began
    // (RollForward). Publish and Discard remove it. Raises as Prepare.
    void NoteOutput(const std::string &target, dev_t device, ino_t inode);
    // Finishes the runs in the folder that were killed between their output's rename and
    // their log's: a log whose output is in place is published, one whose output never
    // took its place is thrown away. Notes of a process that still runs are left alone.
    static void RollForward(const TLogFolder &folder) noexcept;

private:
    TBatchLog(std::shared_ptr<TLogFolder> folder, std::string name, int fd)
        : folder_(std::move(folder)), name_(std::move(name)), path_(folder_->File(name_)), fd_(fd) {
    }
    [[noreturn]] void Fail(int err) const;

    std::shared_ptr<TLogFolder> folder_;
    std::string name_, path_;
    int fd_ = -1;
    bool unpublished_ = false;
    std::string hidden_;     // the hidden name in the folder, once it has one
    std::string hiddenPath_; // the same with the folder
    std::string note_;       // the note of NoteOutput in the folder, once written
    void DropNote() noexcept;
};

// The part of the log names that sets a run's logs apart from those of any other run that
// started in the same second: 8 random hexadecimal digits.
std::string RandomLogTag();

// The reasons of a failure log, in a file beside it: the failure log itself holds only the
// data lines of its groups, so that it can be read again as a data file to reprint them.
// Each line is "FIRST<TAB>REASON" or "FIRST-LAST<TAB>REASON" (the 1-based record numbers
// of the group, the reason in UTF-8) followed by CR LF. The file is made at the first reason.
class TBatchReasons {
public:
    TBatchReasons(std::shared_ptr<TLogFolder> folder, std::string name)
        : folder_(std::move(folder)), name_(std::move(name)), path_(folder_->File(name_)) {}
    // "2024-03-05-07-08-09-1a2b3c4d_失败.txt" -> "2024-03-05-07-08-09-1a2b3c4d_失败原因.txt"
    static std::string NameFor(const std::string &failureLog);

    const std::string &Path() const { return path_; }
    bool Written() const { return log_ != nullptr; }
    // Appends one line (line breaks in the reason become "; "); raises EFileError as
    // TBatchLog does when the file cannot be made or written.
    void Append(size_t firstRecord, size_t lastRecord, std::string_view reason);
    void Sync() {
        if (log_)
            log_->Sync();
    }

private:
    std::shared_ptr<TLogFolder> folder_;
    std::string name_, path_;
    std::shared_ptr<TBatchLog> log_;
};

} // namespace pressel
