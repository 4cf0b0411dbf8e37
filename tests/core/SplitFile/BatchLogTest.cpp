/*
 * Tests TBatchLog::RollForward, which finishes what a killed earlier run left in a log folder: a
 * hidden pending log and its commit note naming an output file. A forked child writes both and
 * ends without clean-up. The parent then checks two rules: the log is published only when the
 * noted output took its place, and notes of a live run, or files that are not notes, are left
 * alone.
 */
#include "SplitFile/BatchLog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pressel {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

size_t HiddenFiles(const fs::path &dir) {
    size_t n = 0;
    for (const auto &e : fs::directory_iterator(dir))
        n += e.path().filename().string()[0] == '.';
    return n;
}

// A child process that gets as far as a batch's last writes and is killed (it ends without
// any clean-up) either before or after its output took the place of the previous one.
void KilledRun(const fs::path &logs, const fs::path &out, bool outputPlaced) {
    // A forked child can end through _exit with no destructors, as a kill would, while the test
    // process goes on to check.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto folder = std::make_shared<TLogFolder>(logs.string());
        auto empty = TBatchLog::Create(folder, "run_成功.txt");
        auto pending = TBatchLog::CreateUnpublished(folder, "run_成功.txt");
        pending->Append("NO000001\r\nNO000002\r\n");
        pending->Prepare();
        const fs::path temp = out.string() + ".new";
        std::ofstream(temp) << "new pdf";
        struct stat st;
        ::stat(temp.c_str(), &st);
        // The temporary file's device and inode are noted; a rename keeps them, so the output path
        // carries them only when it was placed.
        pending->NoteOutput(out.string(), st.st_dev, st.st_ino);
        if (outputPlaced)
            fs::rename(temp, out);
        ::_exit(0); // killed: no destructor runs
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
}

TEST(BatchLog, TheNextRunFinishesTheLogOfARunKilledAsItsOutputTookItsPlace) {
    for (bool placed : {false, true}) {
        SCOPED_TRACE(placed ? "killed after the output's rename" : "killed before it");
        const fs::path dir =
            fs::temp_directory_path() /
            ("pressel-rollforward-" + std::to_string(::getpid()) + (placed ? "a" : "b"));
        fs::remove_all(dir);
        fs::create_directories(dir / "logs");
        std::ofstream(dir / "out.pdf") << "old pdf";
        KilledRun(dir / "logs", dir / "out.pdf", placed);
        ASSERT_EQ(Slurp(dir / "logs" / "run_成功.txt"), "") << "the gap the note covers";
        EXPECT_EQ(HiddenFiles(dir / "logs"), 2u) << "the hidden log and its note";

        // Before the rename the old output is still in place, so the pending records are dropped
        // rather than published.
        TBatchLog::RollForward(TLogFolder((dir / "logs").string()));
        EXPECT_EQ(Slurp(dir / "out.pdf"), placed ? "new pdf" : "old pdf");
        EXPECT_EQ(Slurp(dir / "logs" / "run_成功.txt"), placed ? "NO000001\r\nNO000002\r\n" : "");
        EXPECT_EQ(HiddenFiles(dir / "logs"), 0u);
        fs::remove_all(dir);
    }
}

TEST(BatchLog, ANoteOfARunThatStillGoesOnOrOfSomethingElseIsLeftAlone) {
    const fs::path dir = fs::temp_directory_path() / ("pressel-note-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / ".x_成功.txt.abcdef") << "NO000001\r\n";
    // This process's parent is alive: its note stays, as does a note that is no note of ours.
    std::ofstream(dir / ".x_成功.txt.abcdef.commit") << ::getppid() << "\n1 2\n"
                                                     << (dir / "out.pdf").string() << "\n";
    // Content that is not in a note's form is left as it is.
    std::ofstream(dir / ".y_成功.txt.abcdef.commit") << "not a note";
    TBatchLog::RollForward(TLogFolder(dir.string()));
    EXPECT_TRUE(fs::exists(dir / ".x_成功.txt.abcdef"));
    EXPECT_TRUE(fs::exists(dir / ".x_成功.txt.abcdef.commit"));
    EXPECT_TRUE(fs::exists(dir / ".y_成功.txt.abcdef.commit"));
    EXPECT_FALSE(fs::exists(dir / "x_成功.txt"));
    fs::remove_all(dir);
}

} // namespace
} // namespace pressel
