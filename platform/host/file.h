#pragma once
// Plain files and folders of the system, behind the framework's own numbers.
// Paths are UTF-8 POSIX paths; callers compare the system errors as the
// negated numbers below, whatever the system's own are.

#include "platform/core/error.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velto::host {

// System errors as callers compare them.
inline constexpr Result sys_file_not_found = -2;
inline constexpr Result sys_path_not_found = -3;
inline constexpr Result sys_too_many_open = -4;
inline constexpr Result sys_access_denied = -5;
inline constexpr Result sys_bad_handle = -6;
inline constexpr Result sys_no_memory = -8;
inline constexpr Result sys_not_same_device = -17;
inline constexpr Result sys_write_protected = -19;
inline constexpr Result sys_general_failure = -31;
inline constexpr Result sys_sharing_violation = -32;
inline constexpr Result sys_lock_violation = -33;
inline constexpr Result sys_end_of_file = -38;
inline constexpr Result sys_file_exists = -80;
inline constexpr Result sys_invalid_parameter = -87;
inline constexpr Result sys_disk_full = -112;
inline constexpr Result sys_folder_not_empty = -145;
inline constexpr Result sys_name_too_long = -206;

// The number for `error` (an errno value). A missing entry is -3 rather than
// -2 when the folder that should hold `path` is itself missing.
[[nodiscard]] Result translate_error(int error, const std::string& path = {});

enum class Access
{
    read,
    write,
    read_write,
};

// One open system file. Reads go through a buffer, so that reading a line a
// byte at a time costs no system call per byte. A writer holds an exclusive
// lock on the file: a second writer is refused with -32; readers are not.
class File
{
public:
    File() = default;
    ~File() { static_cast<void>(close()); }
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Opens an existing file.
    [[nodiscard]] Result open(const std::string& path, Access access);
    [[nodiscard]] Result close();
    [[nodiscard]] bool is_open() const { return fd_ >= 0; }

    // Bytes moved at the position, which advances; negative on failure.
    [[nodiscard]] int64_t read(void* data, int64_t count);
    [[nodiscard]] int64_t write(const void* data, int64_t count);
    // Methods: 0 from the beginning, 1 from the position, 2 from the end.
    [[nodiscard]] Result seek(int method, int64_t offset);
    [[nodiscard]] int64_t position() const { return position_; }
    // The size, or a negative error.
    [[nodiscard]] int64_t size() const;
    // Cuts or extends the file; the position stays where it is.
    [[nodiscard]] Result set_size(int64_t size);
    [[nodiscard]] Result sync();

private:
    void drop_buffer() { buffered_ = 0; }
    int64_t read_buffered(char* data, int64_t count);
    int64_t read_direct(char* data, int64_t count);

    static constexpr int64_t buffer_size = 16384;
    int fd_ = -1;
    int64_t position_ = 0;
    std::vector<char> buffer_;
    int64_t buffer_start_ = 0; // file offset of buffer_[0]
    int64_t buffered_ = 0;     // valid bytes in buffer_
    int64_t streamed_ = -1;    // bytes written so far to a file without positions; -1 for a positioned one
};

// A new empty file, readable and writable by its owner alone: what the program
// makes holds a firm's data; -80 when one is there already.
[[nodiscard]] Result create_file(const std::string& path);
// The same, for secrets, whatever create_file may come to allow.
[[nodiscard]] Result create_private_file(const std::string& path);
// A missing file is an error here (-2 or -3).
[[nodiscard]] Result delete_file(const std::string& path);
// Renames within or across folders of one volume; -80 when the target exists.
[[nodiscard]] Result move_file(const std::string& from, const std::string& to);
// One level; -80 when the folder exists, -3 when its parent is missing.
[[nodiscard]] Result make_folder(const std::string& path);

struct FileStatus
{
    bool folder = false;
    bool device = false; // a device, pipe or socket: neither a folder nor a regular file
    bool read_only = false;
    int64_t size = 0;
    int64_t created = 0; // seconds since 1970, universal time
    int64_t modified = 0;
};
[[nodiscard]] Result file_status(const std::string& path, FileStatus& status);

// A symbolic link (to a folder or anything else); false when it is none or missing.
[[nodiscard]] bool is_link(const std::string& path);

// Every entry of a folder, "." and ".." included, in byte order of the names.
[[nodiscard]] Result list_folder(const std::string& path, std::vector<std::string>& names);

// `path` itself when it exists; else the same path with its last component
// replaced by the first entry of its folder that equals it ignoring case
// (Windows-1252 letters); else `path`.
std::string match_ignoring_case(const std::string& path);

struct VolumeSpace
{
    uint64_t cluster_bytes = 0;
    uint64_t total_clusters = 0;
    uint64_t free_clusters = 0; // that the user may take
};
[[nodiscard]] Result volume_space(const std::string& path, VolumeSpace& space);
// The folder and every missing folder above it.
[[nodiscard]] Result make_folders(const std::string& path);

// The running program's own file.
std::string program_path();
// An environment variable; empty when unset.
std::string environment(const char* name);

} // namespace velto::host
