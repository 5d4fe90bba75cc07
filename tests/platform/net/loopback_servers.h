#pragma once
// Small FTP and HTTP servers on the loopback address for the transfer tests:
// one thread each, files kept in memory.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace velto::testing {

class LoopbackServer
{
public:
    LoopbackServer();
    virtual ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

protected:
    void start();
    // Derived servers stop before their members go.
    void stop();
    virtual void serve(int client) = 0;
    uint16_t port_ = 0;

private:
    void accept_loop();
    int listener_ = -1;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

// Only the user and password given log in; passive mode only.
class FtpServer : public LoopbackServer
{
public:
    FtpServer(std::string user, std::string password);
    ~FtpServer() override;

    void put(const std::string& name, const std::string& bytes);
    bool has(const std::string& name);
    std::string get(const std::string& name);

private:
    void serve(int client) override;
    std::string user_, password_;
    std::mutex mutex_;
    std::map<std::string, std::string> files_;
};

struct HttpAnswer
{
    int status = 200;
    std::string body;
    size_t announced = std::string::npos; // Content-Length, when it should lie
    size_t piece = 0;                     // sent in pieces of this many bytes, 0 at once
};

class HttpServer : public LoopbackServer
{
public:
    HttpServer();
    ~HttpServer() override;

    void route(const std::string& path, HttpAnswer answer);
    std::string last_request();

private:
    void serve(int client) override;
    std::mutex mutex_;
    std::map<std::string, HttpAnswer> routes_;
    std::string last_request_;
};

} // namespace velto::testing
