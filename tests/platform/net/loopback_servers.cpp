/*
 * Small FTP and HTTP servers that tests talk to over 127.0.0.1. Each runs one background thread,
 * which accepts a client, hands it to the virtual serve() and takes the next only when that
 * returns. Tests fill and read the files or routes from their own thread while serve() uses them,
 * so both sides take mutex_. The derived constructors start the thread and the derived destructors
 * stop it.
 */
#include "platform/net/loopback_servers.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

namespace velto::testing {

namespace {

int listen_on_loopback(uint16_t& port)
{
    // The zeroed address asks for port 0, so the kernel picks a free one and getsockname tells
    // which. Tests running side by side therefore don't collide. On failure the answer is -1 and
    // `port` is unchanged.
    int socket_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(socket_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(socket_fd, 8) != 0 ||
        ::getsockname(socket_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(socket_fd);
        return -1;
    }
    port = ntohs(address.sin_port);
    return socket_fd;
}

void send_all(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        // One send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a vanished
        // peer into an error, where SIGPIPE would end the test program.
        ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0)
            return;
        bytes.remove_prefix(static_cast<size_t>(sent));
    }
}

// One line ending in CRLF, without it; false when the peer went.
bool read_line(int fd, std::string& line)
{
    line.clear();
    char c = 0;
    // Reads byte by byte so that nothing after the line end is taken from the socket.
    while (::recv(fd, &c, 1, 0) == 1) {
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            return true;
        }
        line += c;
    }
    return false;
}

std::string read_to_end(int fd)
{
    std::string bytes;
    char buffer[4096];
    ssize_t got = 0;
    // The peer marks the end of an upload by closing its data connection, so a result of 0 ends
    // the loop.
    while ((got = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
        bytes.append(buffer, static_cast<size_t>(got));
    return bytes;
}

int accept_one(int listener)
{
    // Waits at most 5 seconds, so a client that asks for a transfer and then doesn't connect can't
    // hold the thread for good.
    pollfd waiting{listener, POLLIN, 0};
    if (::poll(&waiting, 1, 5000) != 1)
        return -1;
    return ::accept(listener, nullptr, nullptr);
}

} // namespace

LoopbackServer::LoopbackServer() = default;

LoopbackServer::~LoopbackServer()
{
    // Does nothing when a derived destructor has already stopped the thread.
    stop();
}

void LoopbackServer::start()
{
    // Called from the derived constructors and not from this class's own, because the thread calls
    // serve(), which needs the derived object's members.
    listener_ = listen_on_loopback(port_);
    thread_ = std::thread([this] { accept_loop(); });
}

void LoopbackServer::stop()
{
    // Makes a second stop harmless, since a joined thread is no longer joinable.
    if (!thread_.joinable())
        return;
    // The flag goes up before the shutdown wakes the poll, so the loop finds it set. The listener
    // is closed only after the join, when the thread has stopped using its number.
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    thread_.join();
    ::close(listener_);
}

void LoopbackServer::accept_loop()
{
    while (!stopping_) {
        pollfd waiting{listener_, POLLIN, 0};
        // The wait ends every 50 ms, so stopping_ is seen even when no client comes.
        if (::poll(&waiting, 1, 50) != 1 || stopping_)
            continue;
        int client = ::accept(listener_, nullptr, nullptr);
        if (client < 0)
            continue;
        // Further clients wait in the listen queue meanwhile, and stop() waits for this call too.
        serve(client);
        ::close(client);
    }
}

// ---- FTP

FtpServer::FtpServer(std::string user, std::string password)
    : user_(std::move(user)), password_(std::move(password))
{
    start();
}

FtpServer::~FtpServer()
{
    // Has to happen here and not only in the base: by then files_ would be destroyed and serve()
    // would no longer be this class's.
    stop();
}

void FtpServer::put(const std::string& name, const std::string& bytes)
{
    std::lock_guard lock(mutex_);
    files_[name] = bytes;
}

bool FtpServer::has(const std::string& name)
{
    std::lock_guard lock(mutex_);
    return files_.contains(name);
}

std::string FtpServer::get(const std::string& name)
{
    std::lock_guard lock(mutex_);
    // An unknown name reads as an empty string, just like an empty file; has() tells them apart.
    // The count test keeps [] from adding an entry.
    return files_.count(name) ? files_[name] : std::string();
}

void FtpServer::serve(int client)
{
    auto reply = [client](std::string_view text) { send_all(client, std::string(text) + "\r\n"); };
    reply("220 loopback ready");
    std::string line, user;
    bool logged_in = false;
    int passive = -1;
    uint16_t passive_port = 0;
    while (read_line(client, line)) {
        // "RETR a.txt" splits into "RETR" and "a.txt". Without a space the whole line is the verb
        // and the argument is empty.
        std::string verb = line.substr(0, line.find(' '));
        std::string argument = line.size() > verb.size() ? line.substr(verb.size() + 1) : "";
        if (verb == "USER") {
            user = argument;
            reply("331 password please");
        } else if (verb == "PASS") {
            // USER is accepted whatever the name; only here are both compared.
            logged_in = user == user_ && argument == password_;
            reply(logged_in ? "230 welcome" : "530 login incorrect");
        } else if (verb == "QUIT") {
            reply("221 bye");
            break;
        } else if (!logged_in) {
            // The branches below are reached only after a login, so new commands that need one
            // belong after this.
            reply("530 not logged in");
        } else if (verb == "PWD") {
            reply("257 \"/\"");
        } else if (verb == "CWD" || verb == "TYPE" || verb == "NOOP") {
            reply("200 ok");
        } else if (verb == "EPSV") {
            // A repeated EPSV replaces the listener, which would otherwise stay open. The port
            // stands between bars, as in "(|||40123|)".
            if (passive >= 0)
                ::close(passive);
            passive = listen_on_loopback(passive_port);
            reply("229 passive (|||" + std::to_string(passive_port) + "|)");
        } else if (verb == "SIZE") {
            std::lock_guard lock(mutex_);
            reply(files_.count(argument) ? "213 " + std::to_string(files_[argument].size())
                                         : "550 no such file");
        } else if (verb == "RETR" || verb == "STOR") {
            // has(), get() and put() lock mutex_ themselves. Holding it around this branch would
            // deadlock, as std::mutex can't be locked twice by one thread.
            if (verb == "RETR" && !has(argument)) {
                reply("550 no such file");
                continue;
            }
            reply("150 opening data connection");
            int data = accept_one(passive);
            if (verb == "RETR")
                send_all(data, get(argument));
            else
                put(argument, read_to_end(data));
            ::close(data);
            ::close(passive);
            // Marks the listener as closed, so that neither the next EPSV nor the end of serve()
            // closes the same number again.
            passive = -1;
            reply("226 transfer complete");
        } else if (verb == "DELE") {
            std::lock_guard lock(mutex_);
            reply(files_.erase(argument) ? "250 deleted" : "550 no such file");
        } else {
            reply("502 not implemented");
        }
    }
    if (passive >= 0)
        ::close(passive);
}

// ---- HTTP

HttpServer::HttpServer()
{
    start();
}

HttpServer::~HttpServer()
{
    stop();
}

void HttpServer::route(const std::string& path, HttpAnswer answer)
{
    std::lock_guard lock(mutex_);
    // The key is the request target with its query, so "/disp?art=1" and "/disp" are separate
    // routes.
    routes_[path] = std::move(answer);
}

std::string HttpServer::last_request()
{
    std::lock_guard lock(mutex_);
    return last_request_;
}

void HttpServer::serve(int client)
{
    std::string line, request;
    if (!read_line(client, request))
        return;
    // The headers aren't used but must be read: closing a socket with unread input can reset the
    // connection and lose the answer.
    while (read_line(client, line) && !line.empty()) {
    }
    std::istringstream words(request);
    std::string verb, path;
    words >> verb >> path;
    HttpAnswer answer{404, "not found"};
    {
        std::lock_guard lock(mutex_);
        // Stored before the answer goes out, so a test whose request has been answered finds it in
        // last_request().
        last_request_ = request;
        // The answer is copied under the lock and sent after it, so a slow body doesn't block
        // route() or last_request().
        if (routes_.count(path))
            answer = routes_[path];
    }
    // A route may announce another length than it sends. With npos the true size is used.
    size_t announced = answer.announced == std::string::npos ? answer.body.size() : answer.announced;
    send_all(client, "HTTP/1.0 " + std::to_string(answer.status) +
                         " answer\r\nContent-Length: " + std::to_string(announced) + "\r\n\r\n");
    // A piece of 0 sends the body at once. For an empty body the step would be 0 too, but then the
    // loop isn't entered.
    size_t piece = answer.piece ? answer.piece : answer.body.size();
    for (size_t at = 0; at < answer.body.size(); at += piece) {
        send_all(client, std::string_view(answer.body).substr(at, piece));
        // The pause makes it likely that the client receives the pieces apart, not merged into one
        // read.
        if (answer.piece)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

} // namespace velto::testing
