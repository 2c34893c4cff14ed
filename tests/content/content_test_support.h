#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "tools/lib/output_file.h"

namespace qrn::tools::testing {

// A fresh folder per test and process (two builds may test side by side),
// removed afterwards, and a way to run the tool programs.
class ScratchFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = "qrn_content_" + std::to_string(::getpid()) + "_" + info->test_suite_name() + "_" + info->name();
        for (char& c : name) c = c == '/' ? '_' : c;  // parameterised names hold slashes
        folder_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string path(const std::string& name) const { return (folder_ / name).string(); }
    std::string write(const std::string& name, const std::string& bytes) const
    {
        write_file(path(name), bytes);
        return path(name);
    }

    // Runs a shell command with its output and errors in files of the folder;
    // answers the exit status (-1 when it did not exit normally).
    int run(const std::string& command)
    {
        const int status = std::system((command + " >" + path("stdout.txt") + " 2>" + path("stderr.txt")).c_str());
        output_ = read_file(path("stdout.txt"));
        errors_ = read_file(path("stderr.txt"));
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::filesystem::path folder_;
    std::string output_;
    std::string errors_;
};

}  // namespace qrn::tools::testing
