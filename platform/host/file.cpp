/*
 * Wraps the system's file, folder and volume calls so that failures come back as the framework's
 * negative numbers: errno goes through last_error into translate_error. File keeps its own
 * position_ and hands it to pread and pwrite, so a seek only changes that number. Small reads are
 * served from one buffer, which large reads, write and set_size drop first so that stale bytes are
 * not served. Files without positions are written in sequence instead, with streamed_ counting the
 * bytes. The functions on paths keep nothing between calls.
 */
#include "platform/host/file.h"

#include "platform/core/text.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <utility>

namespace velto::host {

namespace {

bool folder_of_exists(const std::string& path)
{
    // A bare name lies in the current folder, which counts as present. For "/x" the part before
    // the slash is empty, and stat refuses an empty path, hence the explicit "/".
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return true;
    std::string folder = slash == 0 ? "/" : path.substr(0, slash);
    struct stat info = {};
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

Result last_error(const std::string& path = {})
{
    // Reads errno, so it must run before any other system call, even a cleanup close, can
    // overwrite it. Without a path, ENOENT comes out as -2.
    return translate_error(errno, path);
}

// Restarts a call that a signal interrupted.
template <typename Call>
auto retry_interrupted(Call call)
{
    decltype(call()) result;
    do
        result = call();
    while (result < 0 && errno == EINTR);
    return result;
}

int open_flags(Access access)
{
    switch (access) {
    case Access::read:
        return O_RDONLY;
    case Access::write:
        return O_WRONLY;
    case Access::read_write:
        break;
    }
    return O_RDWR;
}

} // namespace

Result translate_error(int error, const std::string& path)
{
    switch (error) {
    case 0:
        return 0;
    // With "/a/b.txt", a missing /a gives -3, and a present /a without b.txt gives -2. The stat
    // behind this test may change errno, but `error` already holds the number.
    case ENOENT:
        return path.empty() || folder_of_exists(path) ? sys_file_not_found : sys_path_not_found;
    case ENOTDIR:
        return sys_path_not_found;
    case EACCES:
    case EPERM:
    case EISDIR:
        return sys_access_denied;
    case EROFS:
        return sys_write_protected;
    // flock with LOCK_NB reports a lock held elsewhere this way.
    case EWOULDBLOCK:
        return sys_sharing_violation;
    case EEXIST:
        return sys_file_exists;
    case ENOSPC:
    case EDQUOT:
        return sys_disk_full;
    case EMFILE:
    case ENFILE:
        return sys_too_many_open;
    case EBADF:
        return sys_bad_handle;
    case ENOMEM:
        return sys_no_memory;
    case EXDEV:
        return sys_not_same_device;
    case EINVAL:
        return sys_invalid_parameter;
    case ENOTEMPTY:
        return sys_folder_not_empty;
    case ENAMETOOLONG:
        return sys_name_too_long;
    default:
        return sys_general_failure;
    }
}

// ---- File ------------------------------------------------------------------

namespace {

// Pipes, sockets and most character devices have no positions to write at.
bool seekable(int fd, const struct stat& info)
{
    return S_ISREG(info.st_mode) || S_ISBLK(info.st_mode) || ::lseek(fd, 0, SEEK_CUR) >= 0;
}

} // namespace

// The source is left with fd_ -1, so its destructor closes nothing, and with buffered_ 0, because
// its buffer has moved away.
File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), position_(other.position_), buffer_(std::move(other.buffer_)),
      buffer_start_(other.buffer_start_), buffered_(std::exchange(other.buffered_, 0)),
      streamed_(std::exchange(other.streamed_, -1))
{}

File& File::operator=(File&& other) noexcept
{
    // Moving a file onto itself must not reach close(), which would lose the descriptor. Otherwise
    // the file held so far is closed first, and its result is dropped because an assignment cannot
    // report it.
    if (this != &other) {
        static_cast<void>(close());
        fd_ = std::exchange(other.fd_, -1);
        position_ = other.position_;
        buffer_ = std::move(other.buffer_);
        buffer_start_ = other.buffer_start_;
        buffered_ = std::exchange(other.buffered_, 0);
        streamed_ = std::exchange(other.streamed_, -1);
    }
    return *this;
}

// Takes over the descriptor only after every check has passed; each earlier return leaves the
// object closed. Nothing is created here: a new file has to come from create_file first.
Result File::open(const std::string& path, Access access)
{
    TRY(close());
    int fd = retry_interrupted([&] { return ::open(path.c_str(), open_flags(access) | O_CLOEXEC); });
    if (fd < 0)
        return last_error(path);
    struct stat info = {};
    bool known = ::fstat(fd, &info) == 0;
    // POSIX lets a folder be opened for reading, so it is turned away here with the same number
    // EISDIR gets for writing.
    if (known && S_ISDIR(info.st_mode)) {
        ::close(fd);
        return sys_access_denied;
    }
    // The lock belongs to this opening of the file, so a second writer is refused even within the
    // same process. It is advisory, and readers never ask for it. Closing the descriptor releases
    // it.
    if (access != Access::read && retry_interrupted([&] { return ::flock(fd, LOCK_EX | LOCK_NB); }) != 0) {
        // The error is taken before the close below, which could change errno.
        Result error = errno == EWOULDBLOCK ? sys_sharing_violation : last_error();
        ::close(fd);
        return error;
    }
    fd_ = fd;
    position_ = 0;
    buffered_ = 0;
    streamed_ = !known || seekable(fd, info) ? -1 : 0;
    return 0;
}

Result File::close()
{
    if (fd_ < 0)
        return 0;
    // fd_ is cleared before the call, so a failed close is not tried again: Linux frees the
    // descriptor even then, and its number may soon belong to another file.
    int fd = std::exchange(fd_, -1);
    buffered_ = 0;
    return ::close(fd) == 0 ? Result{0} : last_error();
}

// Hands out at most what the buffer holds from position_ on and leaves the rest to the loop in
// read. With 16384 bytes buffered from 0, position 16380 and count 10, it gives 4; the next call
// finds offset 16384 outside the buffer and refills from there. 0 means the end of the file.
int64_t File::read_buffered(char* data, int64_t count)
{
    int64_t offset = position_ - buffer_start_;
    if (offset < 0 || offset >= buffered_) {
        if (buffer_.empty())
            buffer_.resize(buffer_size);
        ssize_t got = retry_interrupted([&] { return ::pread(fd_, buffer_.data(), buffer_size, position_); });
        if (got < 0)
            return last_error();
        buffer_start_ = position_;
        buffered_ = got;
        offset = 0;
    }
    int64_t take = std::min(count, buffered_ - offset);
    std::memcpy(data, buffer_.data() + offset, static_cast<size_t>(take));
    position_ += take;
    // A fill shorter than buffer_size marks a possible end: in a 100-byte file this holds once
    // position_ reaches 100.
    if (buffered_ < buffer_size && position_ == buffer_start_ + buffered_)
        drop_buffer(); // the end was met: ask the system again next time, the file may have grown
    return take;
}

int64_t File::read_direct(char* data, int64_t count)
{
    // Nothing in the buffer is used here, even if it covers position_; the bytes go straight to
    // the caller.
    drop_buffer();
    ssize_t got = retry_interrupted([&] { return ::pread(fd_, data, count, position_); });
    if (got < 0)
        return last_error();
    position_ += got;
    return got;
}

int64_t File::read(void* data, int64_t count)
{
    if (fd_ < 0)
        return sys_bad_handle;
    auto* out = static_cast<char*>(data);
    int64_t done = 0;
    while (done < count) {
        int64_t left = count - done;
        // The choice is made anew each round: a request for 20000 goes direct, and if that yields
        // 18000, the remaining 2000 go through the buffer.
        int64_t got = left >= buffer_size ? read_direct(out + done, left) : read_buffered(out + done, left);
        // Bytes already delivered win over the error, since position_ has moved past them. A
        // caller sees the error only when a call fails before moving anything.
        if (got < 0)
            return done ? done : got;
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

int64_t File::write(const void* data, int64_t count)
{
    if (fd_ < 0)
        return sys_bad_handle;
    // The buffer may cover the range about to be written, and a later read would return the old
    // bytes.
    drop_buffer();
    // A pipe or a printer takes its bytes in order, and cannot go back to rewrite any.
    if (streamed_ >= 0 && position_ != streamed_)
        return sys_invalid_parameter;
    const auto* in = static_cast<const char*>(data);
    int64_t done = 0;
    while (done < count) {
        // A call may take fewer bytes than offered, so the loop goes on from `done`. As in read, a
        // failure after some progress returns the count so far.
        ssize_t put = retry_interrupted([&] {
            return streamed_ >= 0 ? ::write(fd_, in + done, count - done)
                                  : ::pwrite(fd_, in + done, count - done, position_);
        });
        if (put < 0)
            return done ? done : int64_t{last_error()};
        if (put == 0)
            return done ? done : int64_t{sys_disk_full};
        done += put;
        position_ += put;
        if (streamed_ >= 0)
            streamed_ += put;
    }
    return done;
}

Result File::seek(int method, int64_t offset)
{
    if (fd_ < 0)
        return sys_bad_handle;
    int64_t base = 0;
    if (method == 1)
        base = position_;
    else if (method == 2)
        base = size();
    else if (method != 0)
        return sys_invalid_parameter;
    // Only size() can make the base negative, and then it is an error number to pass on.
    if (base < 0)
        return static_cast<Result>(base);
    if (base + offset < 0)
        return -131; // negative seek
    // With size 100, method 2 and offset -10 this gives 90, while -120 would give -20 and is
    // refused above. Positions past the end are accepted.
    position_ = base + offset;
    return 0;
}

int64_t File::size() const
{
    struct stat info = {};
    if (fd_ < 0)
        return sys_bad_handle;
    return ::fstat(fd_, &info) == 0 ? info.st_size : int64_t{last_error()};
}

Result File::set_size(int64_t size)
{
    if (fd_ < 0)
        return sys_bad_handle;
    // After a cut the buffer could still hold bytes that are no longer in the file.
    drop_buffer();
    return retry_interrupted([&] { return ::ftruncate(fd_, size); }) == 0 ? Result{0} : last_error();
}

Result File::sync()
{
    if (fd_ < 0)
        return sys_bad_handle;
    return ::fsync(fd_) == 0 ? Result{0} : last_error();
}

// ---- Names -----------------------------------------------------------------

namespace {

Result create_empty(const std::string& path, mode_t mode)
{
    // O_EXCL makes the existence check and the creation one step, so an existing file is reported
    // as -80 and left untouched.
    int fd = retry_interrupted(
        [&] { return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode); });
    if (fd < 0)
        return last_error(path);
    ::close(fd);
    return 0;
}

} // namespace

Result create_file(const std::string& path)
{
    return create_empty(path, 0600);
}

Result create_private_file(const std::string& path)
{
    return create_empty(path, 0600);
}

Result delete_file(const std::string& path)
{
    return ::unlink(path.c_str()) == 0 ? Result{0} : last_error(path);
}

Result move_file(const std::string& from, const std::string& to)
{
    // A hard link fails when the target exists, so nothing is ever replaced.
    if (::link(from.c_str(), to.c_str()) == 0)
        return ::unlink(from.c_str()) == 0 ? Result{0} : last_error(from);
    // These three errors can mean that hard links are not possible here, as for folders or some
    // file systems, so rename gets its turn below. Any other error is final.
    if (errno != EPERM && errno != EXDEV && errno != ENOTSUP)
        return last_error(errno == ENOENT ? from : to);
    // rename would silently replace a file at the target, so the name is looked up first. lstat
    // also finds a symbolic link whose own target is missing.
    struct stat info = {};
    if (::lstat(to.c_str(), &info) == 0)
        return sys_file_exists;
    return ::rename(from.c_str(), to.c_str()) == 0 ? Result{0} : last_error(from);
}

Result make_folder(const std::string& path)
{
    return ::mkdir(path.c_str(), 0777) == 0 ? Result{0} : last_error(path);
}

bool is_link(const std::string& path)
{
    struct stat info = {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// Follows symbolic links, unlike is_link. `created` is never later than `modified`: with a
// modification at 1000 and a status change at 5000, both become 1000.
Result file_status(const std::string& path, FileStatus& status)
{
    struct stat info = {};
    if (::stat(path.c_str(), &info) != 0)
        return last_error(path);
    status.folder = S_ISDIR(info.st_mode);
    status.device = !S_ISDIR(info.st_mode) && !S_ISREG(info.st_mode);
    status.read_only = ::access(path.c_str(), W_OK) != 0;
    status.size = info.st_size;
    status.modified = info.st_mtim.tv_sec;
    // The system keeps no creation time here; the last status change is the nearest.
    status.created = std::min(info.st_ctim.tv_sec, info.st_mtim.tv_sec);
    return 0;
}

Result list_folder(const std::string& path, std::vector<std::string>& names)
{
    names.clear();
    DIR* folder = ::opendir(path.c_str());
    if (!folder)
        return last_error(path);
    while (const dirent* entry = ::readdir(folder))
        names.emplace_back(entry->d_name);
    ::closedir(folder);
    // The system returns entries in no set order; sorting makes the first match in
    // match_ignoring_case the same on each run.
    std::sort(names.begin(), names.end());
    return 0;
}

namespace {

unsigned char fold_case(unsigned char c)
{
    // 0xD7 is the multiplication sign, which sits among the capital letters but has no small form.
    // 0xC9 becomes 0xE9.
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return static_cast<unsigned char>(c + 0x20);
    switch (c) {
    case 0x8A:
    case 0x8C:
    case 0x8E:
        return static_cast<unsigned char>(c + 0x10);
    // This capital's small form is at 0xFF, outside both fixed distances used above.
    case 0x9F:
        return 0xFF;
    default:
        return c;
    }
}

std::string folded(std::string_view utf8)
{
    std::string text = utf8_to_cp1252(utf8);
    for (char& c : text)
        c = static_cast<char>(fold_case(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

// Only the last component is matched; the folders before it must be spelled exactly. If /data
// holds report.txt, "/data/Report.TXT" becomes "/data/report.txt". When REPORT.TXT is there too,
// it wins, as capitals sort first.
std::string match_ignoring_case(const std::string& path)
{
    struct stat info = {};
    auto slash = path.find_last_of('/');
    if (::lstat(path.c_str(), &info) == 0 || slash == std::string::npos)
        return path;
    std::string folder = slash == 0 ? "/" : path.substr(0, slash);
    std::string wanted = folded(std::string_view(path).substr(slash + 1));
    std::vector<std::string> names;
    if (failed(list_folder(folder, names)))
        return path;
    for (const std::string& name : names)
        if (folded(name) == wanted)
            return path.substr(0, slash + 1) + name;
    return path;
}

Result volume_space(const std::string& path, VolumeSpace& space)
{
    struct statvfs info = {};
    if (::statvfs(path.c_str(), &info) != 0)
        return last_error(path);
    // statvfs counts its blocks in units of f_frsize, so clusters times cluster_bytes gives bytes.
    space.cluster_bytes = info.f_frsize;
    space.total_clusters = info.f_blocks;
    space.free_clusters = info.f_bavail;
    return 0;
}

Result make_folders(const std::string& path)
{
    // The search starts at 1 to pass over a leading slash. "/a/b/c" makes /a, then /a/b, and the
    // call after the loop makes the whole path.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        if (::mkdir(path.substr(0, slash).c_str(), 0777) != 0 && errno != EEXIST)
            return last_error(path.substr(0, slash));
    if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST)
        return last_error(path);
    return 0;
}

std::string program_path()
{
    std::string path(PATH_MAX, '\0');
    ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0)
        return {};
    // readlink writes no terminating zero, so its length is what cuts the string. A failure gives
    // an empty path.
    path.resize(static_cast<size_t>(length));
    return path;
}

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

} // namespace velto::host
