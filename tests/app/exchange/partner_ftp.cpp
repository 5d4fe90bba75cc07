/*
 * Runs the FTP server script as a child process and learns its port through a pipe. The
 * constructor waits for the first line, so the address can be used as soon as the object exists; a
 * port left at 0 means failure. The destructor ends the child and collects it.
 */
#include "partner_ftp.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velto::testing {

namespace {

// The server binds port 0 and tells the port it got on its first line.
constexpr const char* server_script = VELTO_TEST_DATA "/ftp/partner_ftp.py";
constexpr const char* python = "/usr/bin/python3";

} // namespace

PartnerFtp::PartnerFtp(std::filesystem::path root, std::string user, std::string password)
    : root_(std::move(root))
{
    std::filesystem::create_directories(root_);
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) {
        failure_ = "no pipe";
        return;
    }
    server_ = fork();
    if (server_ == 0) {
        dup2(pipe_ends[1], STDOUT_FILENO);
        close(pipe_ends[0]);
        close(pipe_ends[1]);
        execl(python, python, server_script, root_.c_str(), user.c_str(), password.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    // The parent must drop its write end, or a child that dies early would not show as end of file
    // on the read below.
    close(pipe_ends[1]);
    std::string line;
    pollfd ready{pipe_ends[0], POLLIN, 0};
    char c = 0;
    while (poll(&ready, 1, 10000) > 0 && read(pipe_ends[0], &c, 1) == 1 && c != '\n')
        line += c;
    close(pipe_ends[0]);
    port_ = std::atoi(line.c_str());
    if (port_ == 0)
        failure_ = "the FTP server did not start: is python3-pyftpdlib installed?";
}

PartnerFtp::~PartnerFtp()
{
    // With no child the pid may be -1, which `kill` takes as every process it may signal.
    if (server_ <= 0)
        return;
    kill(server_, SIGTERM);
    int status = 0;
    waitpid(server_, &status, 0);
}

} // namespace velto::testing
