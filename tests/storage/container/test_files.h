#pragma once
// A fresh folder per test. Containers live in File Access files; the POSIX
// files are for the tests that need writes to fail.

#include "storage/container/container.h"
#include "storage/container/file_access_place.h"
#include "storage/container/lock.h"
#include "storage/container/posix_files.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

namespace velto::testing {

class ContainerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static_cast<void>(FIInitPackage());
        // A parameterised test's name holds a "/", which would leave its parent folder behind.
        std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(test.begin(), test.end(), '/', '-');
        folder_ = std::filesystem::temp_directory_path() /
                  ("velto-containers-" + std::to_string(::getpid()) + "-" + test);
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        fail_writes = false;
    }
    void TearDown() override
    {
        fail_writes = false;
        std::filesystem::remove_all(folder_);
    }
    // `name` in Windows-1252.
    FileSpec spec(std::string_view name = "dati.clu") const
    {
        FileSpec spec;
        EXPECT_EQ(FAPathToFileSpec(&spec, folder_.string() + "/", true), 0);
        EXPECT_EQ(spec.set_name(name), 0);
        return spec;
    }
    FileAccessPlace place(std::string_view name = "dati.clu") const { return FileAccessPlace(spec(name)); }
    PosixPlace posix_place(const std::string& name = "dati.clu") const { return PosixPlace(path(name)); }
    std::filesystem::path path(const std::string& name = "dati.clu") const { return folder_ / name; }

    std::filesystem::path folder_;
};

} // namespace velto::testing
