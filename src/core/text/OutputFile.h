// An output file that is either completely written or not written at all. A regular (or
// missing) target is written into an unnamed file beside it and renamed into place only
// once every byte, the flush and the close succeeded, so a failure or a killed process
// leaves the previous file as it was. A symbolic link is written through: the file it
// points to is replaced, the link stays. A FIFO, a device or any other file that is not a
// regular file is written directly and never replaced. A file with several hard links is
// written through once complete, so every link keeps seeing it. A read-only file is refused
// unless replacing such files was allowed (SetReplaceReadOnly). While the output is open it
// is claimed (a lock of this user's that the system drops when the process ends, or a lock
// on a FIFO), so a second writer of the same file, in this process or another of the same
// user, is refused.
#pragma once
#include <sys/types.h>
#include "text/UserLock.h"

#include <functional>
#include <string>
#include <string_view>

namespace pressel {

class TOutputFile {
public:
    TOutputFile() = default;
    // Opens path for writing; raises EFileError "Cannot create file PATH: REASON".
    explicit TOutputFile(const std::string &path) { Open(path); }
    ~TOutputFile() { Abort(); }
    TOutputFile(const TOutputFile &) = delete;
    TOutputFile &operator=(const TOutputFile &) = delete;

    void Open(const std::string &path);
    bool IsOpen() const { return fd_ >= 0; }
    // The name the caller gave, for messages.
    const std::string &Path() const { return path_; }
    // True when the bytes go straight into a FIFO, a device or another special file.
    bool Direct() const { return direct_; }

    // Writes every byte or raises EFileError naming the file and the reason.
    void Write(std::string_view data);
    // Writes what it can: the bytes written, or -1 with the reason kept for Commit.
    long WriteSome(const char *data, size_t size);
    // The first write error so far (0: none).
    int Error() const { return error_; }

    // Flushes, closes and puts the file in place; raises EFileError and leaves the previous
    // file untouched when any of it fails, or when a write failed before.
    void Commit();
    // Throws the written bytes away (nothing when already committed).
    void Abort() noexcept;

    // Whether a read-only file may be replaced (off by default), and what the refusal adds
    // to its reason (", use --force to replace it").
    static void SetReplaceReadOnly(bool replace, std::string refusalHint = {});

    // While one lives, the next output this thread puts in place calls `placed` at once,
    // before the folder is flushed: a file that must appear together with that output (the
    // log of the records it holds) follows it with the smallest gap.
    // `placing`, when given, is called just before the rename with the target and the
    // identity of the file that is about to take its place (device and inode), so a
    // companion can note what it waits for; it is not called for an output written through
    // its links or directly (a FIFO, a device).
    class TPlacedHook {
    public:
        explicit TPlacedHook(
            std::function<void()> placed,
            std::function<void(const std::string &target, dev_t device, ino_t inode)> placing = {});
        ~TPlacedHook();
        TPlacedHook(const TPlacedHook &) = delete;
        TPlacedHook &operator=(const TPlacedHook &) = delete;
    };

private:
    [[noreturn]] void Fail(int err);
    [[noreturn]] void InUse();
    void ReleaseLock() noexcept;
    void WriteThrough();

    std::string path_;   // as given
    std::string target_; // the file that is replaced: path_ with its links followed
    std::string dir_;    // target_'s folder
    std::string temp_;   // a named temporary file, when no unnamed one could be made
    int fd_ = -1;
    TUserLock lock_;
    bool direct_ = false;
    bool unnamed_ = false;
    bool through_ = false; // the target has other hard links: written through
    int error_ = 0;
};

// Writes data to path as TOutputFile does: completely or not at all.
void WriteOutputFile(const std::string &path, std::string_view data);

// The path with the symbolic links of its last part followed (the links may dangle).
std::string FollowLinks(const std::string &path);

} // namespace pressel
