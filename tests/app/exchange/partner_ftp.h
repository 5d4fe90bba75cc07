#pragma once
// A partner's FTP area for the link's tests: Debian's FTP server library run
// by the system's Python on a free loopback port, serving a folder of the
// test's own, and stopped with the object.

#include <filesystem>
#include <string>
#include <sys/types.h>

namespace velto::testing {

class PartnerFtp
{
public:
    PartnerFtp(std::filesystem::path root, std::string user, std::string password);
    ~PartnerFtp();
    PartnerFtp(const PartnerFtp&) = delete;
    PartnerFtp& operator=(const PartnerFtp&) = delete;

    // Empty when the server did not start, with the reason in `failure`.
    std::string address() const { return port_ ? "127.0.0.1:" + std::to_string(port_) : std::string(); }
    const std::string& failure() const { return failure_; }
    const std::filesystem::path& root() const { return root_; }

private:
    std::filesystem::path root_;
    pid_t server_ = -1;
    int port_ = 0;
    std::string failure_;
};

} // namespace velto::testing
