// A lock that only the processes of the user who runs the program can take: a lock file in
// a folder of that user's own (the runtime folder, else the cache folder), held with
// flock, so the system lets it go however the process ends, and another local user can
// neither hold it nor plant something under its name.
#pragma once
#include <string>

namespace pressel {

class TUserLock {
public:
    enum TTake { lkTaken, lkBusy, lkFailed }; // lkFailed leaves the reason in errno

    TUserLock() = default;
    ~TUserLock() { Release(); }
    TUserLock(const TUserLock &) = delete;
    TUserLock &operator=(const TUserLock &) = delete;

    // Takes the lock of this name (letters, digits, '-' and '.') without waiting.
    TTake Take(const std::string &name);
    void Release() noexcept;
    bool Held() const { return fd_ >= 0; }

    // The folder of the locks: made 0700 when missing; a folder that is not the user's own,
    // or that others may write to, is never used. Empty when none can be had (errno says
    // why).
    static std::string Folder();

private:
    int fd_ = -1;
    std::string path_;
};

} // namespace pressel
