// Name=value lines and the appending file helpers of the batch logs.
#include "text/TextHelpers.h"
#include "base/Errors.h"
#include "text/StringList.h"
#include "text/TextFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

using namespace pressel;

namespace {

// A fresh, empty folder for one test, removed afterwards.
class ScratchDir {
public:
    // Naming the folder after the process id keeps test processes running side by side apart.
    // Removing it first clears whatever an earlier process with the same id left behind.
    ScratchDir() {
        path_ = std::filesystem::temp_directory_path() /
                ("pressel-texthelpers-" + std::to_string(::getpid()));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchDir() { std::filesystem::remove_all(path_); }
    std::string File(const std::string &name) const { return (path_ / name).string(); }
    std::string Path() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

} // namespace

TEST(TextHelpers, NameValueLinesAndFiles) {
    struct Case {
        std::string line;
        bool ok;
        std::string name, value;
    } cases[] = {
        {"a = b", true, "a", "b"}, {"ObjectIndex = T=0", true, "ObjectIndex", "T=0"},
        {"a=", true, "a", ""},     {"=b", false, "", ""},
        {"plain", false, "", ""},
    };
    // The value is everything after the first '=', so "ObjectIndex = T=0" keeps its second '='.
    // Spaces around both parts go, an empty name fails, and a line without '=' fails. Name and
    // value are checked only on success.
    for (const Case &c : cases) {
        std::string name, value;
        EXPECT_EQ(ParseNameValueLine(c.line, name, value), c.ok) << c.line;
        if (c.ok) {
            EXPECT_EQ(name, c.name);
            EXPECT_EQ(value, c.value);
        }
    }

    ScratchDir dir;
    std::string log = dir.File("log.txt");
    AppendToTextFile(log, "lost"); // missing: swallowed, nothing created
    EXPECT_FALSE(std::filesystem::exists(log));
    CreateEmptyFileIfMissing(log);
    AppendToTextFile(log, "a\r\n");
    CreateEmptyFileIfMissing(log); // existing content stays
    AppendToTextFileChecked(log, "b\r\n");
    EXPECT_EQ(ReadFileBytes(log), "a\r\nb\r\n");
    try {
        // A path that is a folder cannot be created as a file, and the error carries this fixed
        // text.
        CreateEmptyFileIfMissing(dir.Path());
        ADD_FAILURE();
    } catch (const EFileError &e) {
        EXPECT_STREQ(e.what(), "Create file failed!");
    }
    EXPECT_THROW(CreateEmptyFileIfMissing(dir.File("no/log.txt")), EFileError);
    EXPECT_THROW(AppendToTextFileChecked(dir.File("no/log.txt"), "x"), EFileError);

    // EnsureFolder is true for a folder made now or already there, as the second call shows. It is
    // false when the parent is missing or the path is a file.
    EXPECT_TRUE(EnsureFolder(dir.File("tmp")));
    EXPECT_TRUE(FolderExists(dir.File("tmp")));
    EXPECT_TRUE(EnsureFolder(dir.File("tmp")));
    EXPECT_FALSE(EnsureFolder(dir.File("a/b"))); // only the last level is created
    EXPECT_FALSE(EnsureFolder(log));
    EXPECT_FALSE(FolderExists(log));
}
