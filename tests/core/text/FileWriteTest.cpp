// Whole-file writes: the target holds the old or the new bytes, keeps its permissions, and
// nothing is left next to it.
#include "base/Errors.h"
#include "text/StringList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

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
        EXPECT_EQ(std::string(e.what()), "Cannot create file " + (dir / "taken").string());
    }
    EXPECT_TRUE(fs::is_directory(dir / "taken" / "inside"));
    EXPECT_THROW(WriteFileAtomic((dir / "missing" / "a.kpt").string(), "x"), EFileError);
    EXPECT_EQ(Names(), (std::vector<std::string>{"new.kpb", "taken"}));
}

} // namespace
