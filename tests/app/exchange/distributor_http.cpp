/*
 * Runs a Python web server as a child process and learns its port from the first line it prints
 * into a pipe. The constructor waits for that line, and the destructor ends the child. The paths
 * asked for come back through the log file, which the child writes and asked() reads.
 */
#include "distributor_http.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velto::testing {

namespace {

constexpr const char* server_script = VELTO_TEST_DATA "/http/distributor.py";
constexpr const char* python = "/usr/bin/python3";

} // namespace

DistributorHttp::DistributorHttp(std::filesystem::path log) : log_(std::move(log))
{
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0)
        return;
    server_ = fork();
    if (server_ == 0) {
        dup2(pipe_ends[1], STDOUT_FILENO);
        close(pipe_ends[0]);
        close(pipe_ends[1]);
        execl(python, python, server_script, log_.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // With the write end open here too, the read would not notice a child that has died.
    close(pipe_ends[1]);
    std::string line;
    pollfd ready{pipe_ends[0], POLLIN, 0};
    char c = 0;
    while (poll(&ready, 1, 10000) > 0 && read(pipe_ends[0], &c, 1) == 1 && c != '\n')
        line += c;
    close(pipe_ends[0]);
    // A text without digits gives 0, which address() shows as empty.
    port_ = std::atoi(line.c_str());
}

DistributorHttp::~DistributorHttp()
{
    if (server_ <= 0)
        return;
    kill(server_, SIGTERM);
    int status = 0;
    waitpid(server_, &status, 0);
}

std::vector<std::string> DistributorHttp::asked() const
{
    std::vector<std::string> paths;
    std::ifstream in(log_);
    for (std::string line; std::getline(in, line);)
        paths.push_back(line);
    return paths;
}

} // namespace velto::testing
