// An output file that is either completely written or not written at all. A regular (or
// missing) target is written into an unnamed file beside it and renamed into place only
// once every byte, the flush and the close succeeded, so a failure or a killed process
// leaves the previous file as it was. A symbolic link is written through: the file it
// points to is replaced, the link stays. A FIFO, a device or any other file that is not a
// regular file is written directly and never replaced. While the output is open it is
// claimed with an exclusive lock, so a second writer of the same file is refused.
#pragma once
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

private:
    [[noreturn]] void Fail(int err);
    [[noreturn]] void InUse();
    void ReleaseLock() noexcept;

    std::string path_;   // as given
    std::string target_; // the file that is replaced: path_ with its links followed
    std::string dir_;    // target_'s folder
    std::string temp_;   // a named temporary file, when no unnamed one could be made
    std::string lockPath_;
    int fd_ = -1;
    int lockFd_ = -1;
    bool direct_ = false;
    bool unnamed_ = false;
    int error_ = 0;
};

// Writes data to path as TOutputFile does: completely or not at all.
void WriteOutputFile(const std::string &path, std::string_view data);

// The path with the symbolic links of its last part followed (the links may dangle).
std::string FollowLinks(const std::string &path);

} // namespace pressel
