#pragma once
// File transfers with FTP and HTTP servers. Each call is one blocking
// exchange with time-outs; only the named protocol is allowed, and a server
// may be given as "host:port". Failures come back as internet errors.

#include "platform/core/error.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace velto::host {

// A failure of the transfer library: its code, negated, above this base.
inline constexpr int32_t internet_error_base = 12000;
inline constexpr Result internet_error(int32_t code)
{
    return -(internet_error_base + code);
}

struct TransferLogin
{
    std::string server; // "host" or "host:port"
    std::string user;
    std::string password;
};

// Bytes as they come; a failure stops the transfer and becomes its result.
using TransferSink = std::function<Result(std::span<const unsigned char> bytes)>;
// Fills the buffer and says how many bytes it gave: 0 at the end, negative on failure.
using TransferSource = std::function<int32_t(std::span<unsigned char> buffer)>;
enum class TransferDirection : int32_t
{
    received = 1,
    sent = 2,
};
using TransferProgress = std::function<void(TransferDirection direction, int64_t bytes)>;

struct TransferCall
{
    TransferLogin login;
    TransferProgress progress;       // may be empty
    bool text = false;               // FTP: line ends converted by the server
    std::string agent;               // HTTP: the name the program gives itself
    std::string* response = nullptr; // the server's last answer, when given
};

// Logs in and out again: tells whether the server takes the user.
[[nodiscard]] Result ftp_check_login(const TransferCall& call);
[[nodiscard]] Result ftp_download(const TransferCall& call, std::string_view remote,
                                  const TransferSink& sink);
[[nodiscard]] Result ftp_upload(const TransferCall& call, std::string_view remote,
                                const TransferSource& source);
[[nodiscard]] Result ftp_delete(const TransferCall& call, std::string_view remote);
// An HTTP/1.0 GET. An error status, or a body shorter than announced, fails.
[[nodiscard]] Result http_get(const TransferCall& call, std::string_view object, const TransferSink& sink);

} // namespace velto::host
