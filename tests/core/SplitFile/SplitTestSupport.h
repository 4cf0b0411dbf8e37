// Shared pieces of the splitter tests: a scratch folder per test and GBK text from UTF-8.
#pragma once
#include "text/CodePage.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace pressel::test {

// A fresh, empty folder for one test, removed afterwards; named by the process too, so that
// test runs of several builds at once do not share it.
class ScratchDir {
public:
    ScratchDir() {
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        path_ = std::filesystem::temp_directory_path() /
                ("pressel_split_" + std::to_string(::getpid()) + "_" +
                 std::string(info->test_suite_name()) + "_" + info->name());
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchDir() { std::filesystem::remove_all(path_); }
    std::string File(const std::string &name) const { return (path_ / name).string(); }
    std::string Path() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

// The GBK bytes of a UTF-8 literal.
inline std::string Gbk(const std::string &utf8) {
    return CodePage("936").FromUtf8(utf8);
}

// Runs every test of a suite with GBK as the system code page.
class GbkTest : public ::testing::Test {
protected:
    void SetUp() override { CodePage::SetSystem("936"); }
    void TearDown() override { CodePage::SetSystem("936"); }
};

} // namespace pressel::test
