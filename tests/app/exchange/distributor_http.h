#pragma once
// The distributor's web interface for the availability tests: a small HTTP
// server of the system's Python on a free loopback port, stopped with the
// object. It logs each path it is asked for.

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace velto::testing {

class DistributorHttp
{
public:
    explicit DistributorHttp(std::filesystem::path log);
    ~DistributorHttp();
    DistributorHttp(const DistributorHttp&) = delete;
    DistributorHttp& operator=(const DistributorHttp&) = delete;

    // Empty when the server did not start.
    std::string address() const { return port_ ? "127.0.0.1:" + std::to_string(port_) : std::string(); }
    std::vector<std::string> asked() const;

private:
    std::filesystem::path log_;
    pid_t server_ = -1;
    int port_ = 0;
};

} // namespace velto::testing
