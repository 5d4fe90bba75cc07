#pragma once
// A fresh folder for one test, removed with everything in it afterwards.

#include "platform/files/file_spec.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace velto::testing {

class TempFolder
{
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "velto-files-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~TempFolder() { std::filesystem::remove_all(path_); }

    const std::string& path() const { return path_; }
    // A spec of `name` (Windows-1252) in the folder.
    FileSpec spec(std::string_view name = {}) const
    {
        FileSpec spec;
        EXPECT_EQ(FAPathToFileSpec(&spec, path_ + "/", true), 0);
        EXPECT_EQ(spec.set_name(name), 0);
        return spec;
    }
    void write(const std::string& name, std::string_view bytes) const
    {
        std::ofstream(path_ + "/" + name, std::ios::binary) << bytes;
    }
    std::string read(const std::string& name) const
    {
        std::ifstream in(path_ + "/" + name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

private:
    std::string path_;
};

} // namespace velto::testing
