#pragma once
// A fresh folder per test, over the POSIX container files.

#include "storage/container/container.h"
#include "storage/container/lock.h"
#include "storage/container/posix_files.h"

#include <gtest/gtest.h>

namespace velto::testing {

class ContainerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static_cast<void>(FIInitPackage());
        folder_ = std::filesystem::temp_directory_path() /
                  ("velto-containers-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        fail_writes = false;
    }
    void TearDown() override
    {
        fail_writes = false;
        std::filesystem::remove_all(folder_);
    }
    PosixPlace place(const std::string& name = "dati.clu") const { return PosixPlace(folder_ / name); }

    std::filesystem::path folder_;
};

} // namespace velto::testing
