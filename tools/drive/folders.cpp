#include "tools/drive/folders.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velto::drive {

namespace {

int watcher = -1; // the driver's end of the line to the watcher

// "+PATH" starts watching a folder, "-PATH" stops; each a line.
void tell(char what, const std::string& folder)
{
    if (watcher < 0 || folder.empty())
        return;
    std::string line = what + folder + '\n';
    (void)!send(watcher, line.data(), line.size(), MSG_NOSIGNAL);
}

void remove_folder(const std::string& folder)
{
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

// Until the driver's end closes, which it does when the driver ends in any way.
[[noreturn]] void watch(int line)
{
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        std::signal(signal, SIG_IGN);
    // Nothing the driver was given stays open here, or whoever reads its output would wait for us.
    int nowhere = open("/dev/null", O_RDWR);
    for (int fd : {0, 1, 2})
        dup2(nowhere, fd);
    if (line > 3)
        close_range(3, static_cast<unsigned>(line) - 1, 0);
    close_range(static_cast<unsigned>(line) + 1, ~0u, 0);
    (void)!chdir("/");
    std::set<std::string> folders;
    std::string pending;
    char chunk[4096];
    for (ssize_t got; (got = read(line, chunk, sizeof chunk)) != 0;) {
        if (got < 0)
            continue; // interrupted
        pending.append(chunk, static_cast<size_t>(got));
        for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
            std::string folder = pending.substr(1, end - 1);
            if (pending[0] == '+')
                folders.insert(folder);
            else
                folders.erase(folder);
        }
    }
    for (const std::string& folder : folders)
        remove_folder(folder);
    _exit(0);
}

} // namespace

bool watch_folders()
{
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return false;
    pid_t middle = fork();
    if (middle == 0) {
        // Out of the driver's process group and off its tree of children, so that
        // what ends those does not reach the watcher.
        close(ends[0]);
        setsid();
        if (fork() == 0)
            watch(ends[1]);
        _exit(0);
    }
    close(ends[1]);
    if (middle < 0) {
        close(ends[0]);
        return false;
    }
    int status = 0;
    waitpid(middle, &status, 0);
    watcher = ends[0];
    return true;
}

std::string make_folder(const char* prefix, bool watched)
{
    std::string pattern =
        (std::filesystem::absolute(std::filesystem::temp_directory_path()) / (std::string(prefix) + "XXXXXX"))
            .string();
    if (!mkdtemp(pattern.data())) // made for the owner only
        return {};
    if (watched)
        tell('+', pattern);
    return pattern;
}

void throw_away(std::string& folder)
{
    if (folder.empty())
        return;
    remove_folder(folder);
    tell('-', folder);
    folder.clear();
}

void keep(std::string& folder)
{
    tell('-', folder);
    folder.clear();
}

} // namespace velto::drive
