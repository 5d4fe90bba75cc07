/*
 * Runs container storage on plain POSIX descriptors, so a test can use real files and still make
 * writes fail on demand. A place holds just a path: it looks up, creates or removes what is there,
 * and its open() hands out a file object that owns the descriptor from then on. create() leaves
 * nothing open, so a caller creates first and then opens.
 */
#pragma once
// Container files over plain POSIX files for tests and benchmarks, with a
// switch that makes writes fail.

#include "storage/container/file_place.h"

#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace velto::testing {

// Shared by the whole test program and checked before pwrite, so a refused write leaves the file's
// bytes as they were. Reads and set_length ignore it.
inline bool fail_writes = false;

class PosixFile : public BlockFile
{
public:
    explicit PosixFile(int fd) : fd_(fd) {}
    ~PosixFile() override { static_cast<void>(close()); }
    Result read(uint32_t offset, BlockBytes bytes) override
    {
        // A read past the end comes back short and counts as a failure, not as a partial success.
        auto n = ::pread(fd_, bytes.data(), bytes.size(), offset);
        return n == static_cast<ssize_t>(bytes.size()) ? 0 : -38;
    }
    Result write(uint32_t offset, ConstBlockBytes bytes) override
    {
        if (fail_writes)
            return -19;
        auto n = ::pwrite(fd_, bytes.data(), bytes.size(), offset);
        return n == static_cast<ssize_t>(bytes.size()) ? 0 : -112;
    }
    Result length(uint32_t& length) override
    {
        off_t end = ::lseek(fd_, 0, SEEK_END);
        length = static_cast<uint32_t>(end);
        return end < 0 ? -6 : 0;
    }
    Result set_length(uint32_t length) override { return ::ftruncate(fd_, length) == 0 ? 0 : -112; }
    Result flush() override { return 0; } // a killed process loses nothing the kernel holds
    Result close() override
    {
        if (fd_ >= 0)
            ::close(fd_);
        // Marks the descriptor as gone, so the destructor's own close() after an explicit one does
        // nothing.
        fd_ = -1;
        return 0;
    }

private:
    int fd_;
};

class PosixPlace : public FilePlace
{
public:
    explicit PosixPlace(std::filesystem::path path) : path_(std::move(path)) {}
    Result find(Found& found, uint32_t& length, Tag& creator) const override
    {
        std::error_code error;
        auto status = std::filesystem::status(path_, error);
        found = !std::filesystem::exists(status)        ? Found::nothing
                : std::filesystem::is_directory(status) ? Found::folder
                                                        : Found::file;
        length = found == Found::file ? static_cast<uint32_t>(std::filesystem::file_size(path_)) : 0;
        creator = Tag("VELT");
        return 0;
    }
    Result create(Tag, Tag) const override
    {
        // O_TRUNC empties a file that already exists; creating over it is no error.
        int fd = ::open(path_.c_str(), O_CREAT | O_TRUNC | O_RDWR, 0644);
        if (fd < 0)
            return -5;
        ::close(fd);
        return 0;
    }
    Result remove() const override
    {
        std::error_code error;
        std::filesystem::remove(path_, error);
        return 0;
    }
    Result open(std::unique_ptr<BlockFile>& file) const override
    {
        int fd = ::open(path_.c_str(), O_RDWR);
        if (fd < 0)
            return -2;
        file = std::make_unique<PosixFile>(fd);
        return 0;
    }
    std::unique_ptr<FilePlace> journal_place() const override
    {
        // The journal sits in the same folder, its name led by byte 0xFE: "dati.clu" gives
        // "\xFEdati.clu".
        return std::make_unique<PosixPlace>(path_.parent_path() / ("\xFE" + path_.filename().string()));
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace velto::testing
