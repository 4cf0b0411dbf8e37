// Whole-file writes: the target holds the old or the new bytes, keeps its permissions, and
// nothing is left next to it.
#include "base/Errors.h"
#include "text/OutputFile.h"
#include "text/StringList.h"
#include "text/UserLock.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace pressel;

namespace {

struct FileWrite : ::testing::Test {
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() / ("pressel-write-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto &e : fs::directory_iterator(dir))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(FileWrite, ReplacesKeepsModeAndLeavesNoTemporaryFile) {
    std::string file = (dir / "form.kpt").string();
    WriteFileAtomic(file, "old");
    ::chmod(file.c_str(), 0640);
    std::string big(3 << 20, 'x');
    WriteFileAtomic(file, big);
    EXPECT_EQ(ReadFileBytes(file), big);
    struct stat st;
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    WriteFileAtomic(file, "");
    EXPECT_EQ(ReadFileBytes(file), "");
    EXPECT_EQ(Names(), std::vector<std::string>{"form.kpt"});
}

TEST_F(FileWrite, NewFileGetsOrdinaryModeAndFailuresKeepTheOldFile) {
    std::string file = (dir / "new.kpb").string();
    mode_t mask = ::umask(022);
    WriteFileAtomic(file, "data");
    ::umask(mask);
    struct stat st;
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);

    // A folder in the way of the target: the rename fails, the folder stays, no leftovers.
    fs::create_directories(dir / "taken" / "inside");
    try {
        WriteFileAtomic((dir / "taken").string(), "x");
        FAIL() << "no error";
    } catch (const EFileError &e) {
        EXPECT_EQ(std::string(e.what()),
                  "Cannot create file " + (dir / "taken").string() + ": Is a directory");
    }
    EXPECT_TRUE(fs::is_directory(dir / "taken" / "inside"));
    EXPECT_THROW(WriteFileAtomic((dir / "missing" / "a.kpt").string(), "x"), EFileError);
    EXPECT_EQ(Names(), (std::vector<std::string>{"new.kpb", "taken"}));
}

TEST_F(FileWrite, SymbolicLinksAreWrittenThrough) {
    fs::create_directories(dir / "real");
    std::string target = (dir / "real" / "out.pdf").string();
    WriteFileAtomic(target, "old");
    fs::create_symlink("real/out.pdf", dir / "link.pdf");     // relative, to a file
    fs::create_symlink(dir / "link.pdf", dir / "chain.pdf");  // absolute, to a link
    fs::create_symlink("real/new.pdf", dir / "dangling.pdf"); // to nothing yet
    WriteFileAtomic((dir / "chain.pdf").string(), "new");
    WriteFileAtomic((dir / "dangling.pdf").string(), "made");
    EXPECT_TRUE(fs::is_symlink(dir / "link.pdf"));
    EXPECT_TRUE(fs::is_symlink(dir / "chain.pdf"));
    EXPECT_TRUE(fs::is_symlink(dir / "dangling.pdf"));
    EXPECT_EQ(ReadFileBytes(target), "new");
    EXPECT_EQ(ReadFileBytes((dir / "real" / "new.pdf").string()), "made");
    EXPECT_EQ(FollowLinks((dir / "chain.pdf").string()), (dir / "real/out.pdf").string());
    fs::create_symlink("loop.pdf", dir / "loop.pdf");
    EXPECT_THROW(WriteFileAtomic((dir / "loop.pdf").string(), "x"), EFileError);
    EXPECT_EQ(Names(), (std::vector<std::string>{"chain.pdf", "dangling.pdf", "link.pdf",
                                                 "loop.pdf", "real"}));
}

TEST_F(FileWrite, SpecialFilesAreWrittenDirectlyAndKept) {
    // A FIFO with a reader gets the bytes and stays a FIFO.
    std::string fifo = (dir / "pipe").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string got;
    std::thread reader([&] { got = ReadFileBytes(fifo); });
    WriteFileAtomic(fifo, "through the pipe");
    reader.join();
    EXPECT_EQ(got, "through the pipe");
    EXPECT_TRUE(fs::is_fifo(fifo));
    // A device that is full reports its reason and is not replaced.
    if (fs::exists("/dev/full")) {
        try {
            WriteFileAtomic("/dev/full", "x");
            ADD_FAILURE() << "no error";
        } catch (const EFileError &e) {
            EXPECT_EQ(std::string(e.what()),
                      "Cannot create file /dev/full: No space left on device");
        }
        EXPECT_TRUE(fs::is_character_file("/dev/full"));
    }
    WriteFileAtomic("/dev/null", "gone");
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_EQ(Names(), std::vector<std::string>{"pipe"});
}

TEST_F(FileWrite, ASecondWriterOfTheSameFileIsRefused) {
    std::string file = (dir / "out.pdf").string();
    WriteFileAtomic(file, "old");
    fs::create_symlink("out.pdf", dir / "alias.pdf");
    {
        TOutputFile first(file);
        first.Write("first");
        for (const fs::path &other : {dir / "out.pdf", dir / "alias.pdf"}) {
            try {
                TOutputFile second(other.string());
                ADD_FAILURE() << "second writer accepted";
            } catch (const EFileError &e) {
                EXPECT_EQ(std::string(e.what()), "Cannot create file " + other.string() +
                                                     ": another process is writing this file");
            }
        }
        EXPECT_EQ(ReadFileBytes(file), "old"); // nothing shows before the commit
        first.Commit();
    }
    EXPECT_EQ(ReadFileBytes(file), "first");
    {
        TOutputFile dropped(file); // the claim is free again; dropping keeps the old file
        dropped.Write("dropped");
    }
    EXPECT_EQ(ReadFileBytes(file), "first");
    EXPECT_EQ(Names(), (std::vector<std::string>{"alias.pdf", "out.pdf"}));
}

// The claim is a lock file in a folder of the user's own, never one that others may write
// to, and it goes with the output.
TEST_F(FileWrite, TheClaimIsALockOfTheUsersOwn) {
    const char *old = std::getenv("XDG_RUNTIME_DIR");
    std::string saved = old ? old : "";
    fs::create_directories(dir / "run");
    fs::permissions(dir / "run", fs::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
    auto locks = [&] {
        size_t n = 0;
        if (fs::exists(dir / "run" / "pressel"))
            for (const auto &e : fs::directory_iterator(dir / "run" / "pressel"))
                n += e.path().extension() == ".lock";
        return n;
    };
    {
        TOutputFile out((dir / "out.pdf").string());
        EXPECT_EQ(locks(), 1u);
        EXPECT_THROW(TOutputFile((dir / "out.pdf").string()), EFileError);
        out.Commit();
    }
    EXPECT_EQ(locks(), 0u);
    // A runtime folder that others may write to is not used.
    fs::permissions(dir / "run", fs::perms::all);
    EXPECT_EQ(TUserLock::Folder().rfind((dir / "run").string(), 0), std::string::npos);
    if (old)
        ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");
}

// A read-only file is refused unless replacing one was allowed; a file with several hard
// links is written through, so every name shows the new bytes.
TEST_F(FileWrite, ReadOnlyFilesAreKeptAndHardLinksWrittenThrough) {
    std::string file = (dir / "ro.pdf").string();
    WriteFileAtomic(file, "old");
    ::chmod(file.c_str(), 0444);
    try {
        WriteFileAtomic(file, "new");
        ADD_FAILURE() << "a read-only file was replaced";
    } catch (const EFileError &e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create file " + file + ": the file is read-only");
    }
    EXPECT_EQ(ReadFileBytes(file), "old");
    TOutputFile::SetReplaceReadOnly(true);
    WriteFileAtomic(file, "new");
    TOutputFile::SetReplaceReadOnly(false);
    EXPECT_EQ(ReadFileBytes(file), "new");

    std::string a = (dir / "a.pdf").string(), b = (dir / "b.pdf").string();
    WriteFileAtomic(a, "old old old old");
    fs::create_hard_link(a, b);
    std::string big(1 << 20, 'y');
    WriteFileAtomic(b, big);
    EXPECT_EQ(ReadFileBytes(a), big);
    EXPECT_EQ(fs::hard_link_count(a), 2u);
    WriteFileAtomic(a, "short");
    EXPECT_EQ(ReadFileBytes(b), "short");
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.pdf", "b.pdf", "ro.pdf"}));
}

} // namespace
