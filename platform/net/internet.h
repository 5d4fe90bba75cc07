#pragma once
// Links and internet file transfers. A link opens a new mail to an address
// ("mailto:...") or shows a web page in the user's browser. An internet
// session transfers files with FTP servers (get, put, delete) and fetches
// objects from HTTP servers into a file or a memory handle.
//
//     InternetSession session;
//     FtpConnection ftp;
//     if (succeeded(INOpenInternet(&session, nullptr, nullptr)) &&
//         succeeded(INConnectFtp(&session, &ftp, "ftp.example.it", user, password)))
//         result = INFtpGetFile(&ftp, "listino.txt", &local, ftp_transfer_binary, 0);

#include "platform/core/error.h"
#include "platform/core/memory.h"
#include "platform/files/file_spec.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velto {

// (0, kind, bytes): kind 1 bytes received, 2 bytes sent.
using INProgressProc = void (*)(Param context, int32_t kind, int32_t bytes);

inline constexpr int32_t in_progress_received = 1;
inline constexpr int32_t in_progress_sent = 2;

enum FtpTransferFlags : int32_t
{
    ftp_transfer_text = 0x1,
    ftp_transfer_binary = 0x2,
};

// Options of the get calls: an existing local file is replaced, not kept.
inline constexpr int32_t in_replace_existing = 0x1000;

// No count address was given to a read.
inline constexpr Result IN_ERR_NO_COUNT = -111;
// What FTP transfers report for a size: a fixed guess, the servers give none.
inline constexpr int32_t in_transfer_size = 512000;

struct LinkSession
{
    bool open = false;
};

struct InternetSession
{
    bool open = false;
    INProgressProc progress = nullptr;
    std::string agent;
};

struct FtpConnection
{
    std::string server, user, password;
    INProgressProc progress = nullptr;
    bool connected = false;
};

struct HttpConnection
{
    std::string server, user, password, agent;
    bool connected = false;
    // The body of the last request, handed out by INHttpRead.
    std::vector<unsigned char> body;
    size_t read_at = 0;
    bool requested = false;
};

[[nodiscard]] Result INOpenBrowserSession(LinkSession* session);
void INCloseBrowserSession(LinkSession* session);
// "mailto:" in any case makes a new mail; http and https addresses (or one
// with no scheme) go to the browser; any other scheme is refused.
[[nodiscard]] Result INOpenUrl(LinkSession* session, std::string_view text);

// The agent names the program to HTTP servers; null gives the program's name.
[[nodiscard]] Result INOpenInternet(InternetSession* session, INProgressProc progress, const char* agent);
void INCloseInternet(InternetSession* session);
void INCloseInternet(FtpConnection* connection);
void INCloseInternet(HttpConnection* connection);

// Logs in: a wrong user or an unreachable server fails here.
[[nodiscard]] Result INConnectFtp(InternetSession* session, FtpConnection* connection,
                                  std::string_view server, std::string_view user, std::string_view password);
void INDisconnectFtp(FtpConnection* connection);
// The file is written under a passing name and put in place once whole; an
// existing local file makes it fail unless `options` has in_replace_existing.
[[nodiscard]] Result INFtpGetFile(FtpConnection* connection, std::string_view remote, const FileSpec* local,
                                  int32_t transfer_flags, int32_t options);
[[nodiscard]] Result INFtpGetFileInto(FtpConnection* connection, std::string_view remote,
                                      const FileSpec* folder, std::string_view local_name,
                                      int32_t transfer_flags, int32_t options);
[[nodiscard]] Result INFtpPutFile(FtpConnection* connection, const FileSpec* local, std::string_view remote,
                                  int32_t transfer_flags);
// The result is also stored in `error_out` when given (0 on success).
[[nodiscard]] Result INFtpDeleteFile(FtpConnection* connection, std::string_view remote, Result* error_out);
// 1 when the server's last answer on this thread was copied (cut to length - 1
// and terminated), 0 when there is none; `error_out` gets its reply number.
int32_t INGetLastResponse(int32_t* error_out, char* buffer, int32_t length);
Result INGetTransferSize(int32_t* size_out, std::string_view server, std::string_view user,
                         std::string_view password, std::string_view path);

[[nodiscard]] Result INConnectHttp(InternetSession* session, HttpConnection* connection,
                                   std::string_view server, std::string_view user, std::string_view password);
// A GET of the object, its whole body kept for INHttpRead.
[[nodiscard]] Result INHttpRequest(HttpConnection* connection, std::string_view object);
// Up to `size` bytes of the body; 0 read at its end.
[[nodiscard]] Result INHttpRead(HttpConnection* connection, void* buffer, int32_t size, int32_t* read_out);
void INCloseHttpConnection(HttpConnection* connection);
// The body into a file (written under a passing name, then put in place), or
// into a handle resized to hold it. Options as for INFtpGetFile.
[[nodiscard]] Result INHttpGetFile(HttpConnection* connection, std::string_view object, const FileSpec* file,
                                   int32_t options);
[[nodiscard]] Result INHttpGetMemory(HttpConnection* connection, std::string_view object, MemHandle memory,
                                     int32_t options);

} // namespace velto
