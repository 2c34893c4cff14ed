#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tools/lib/output_file.h"

namespace qrn::tools::testing {

// A fresh folder per test, removed afterwards.
class ScratchFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = std::filesystem::temp_directory_path() /
                  ("qrn_content_" + std::string(info->test_suite_name()) + "_" + info->name());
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

    std::filesystem::path folder_;
};

}  // namespace qrn::tools::testing
