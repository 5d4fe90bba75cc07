#include "platform/net/internet.h"

#include "platform/files/file_access.h"
#include "platform/files/file_info.h"
#include "platform/host/file.h"
#include "platform/host/system.h"
#include "platform/host/transfer.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>

namespace velto {

namespace {

constexpr const char* default_agent = "Velto";

constexpr size_t mail_prefix_length = 7; // "mailto:"

thread_local std::string last_response;

bool starts_without_case(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

void wipe(std::string& secret)
{
    std::fill(secret.begin(), secret.end(), '\0');
    secret.clear();
}

host::TransferProgress progress_of(INProgressProc proc)
{
    if (!proc)
        return {};
    return [proc](host::TransferDirection direction, int64_t bytes) {
        proc(0, static_cast<int32_t>(direction), static_cast<int32_t>(std::min<int64_t>(bytes, INT32_MAX)));
    };
}

host::TransferCall ftp_call(const FtpConnection& connection, int32_t transfer_flags)
{
    host::TransferCall call;
    call.login = {connection.server, connection.user, connection.password};
    call.progress = progress_of(connection.progress);
    call.text = (transfer_flags & ftp_transfer_text) != 0;
    call.response = &last_response;
    return call;
}

host::TransferCall http_call(const HttpConnection& connection)
{
    host::TransferCall call;
    call.login = {connection.server, connection.user, connection.password};
    call.agent = connection.agent;
    call.response = &last_response;
    return call;
}

// The passing name a download is written under until it is whole.
Result passing_spec(const FileSpec& target, FileSpec& passing)
{
    passing = target;
    return FADecorateFileName(&passing, "", ".part");
}

// Writes what `fetch` hands to the sink into `target`, which appears only
// once the transfer is whole; an existing file stays unless replacing is asked.
template <class Fetch>
Result fetch_into_file(const FileSpec& target, int32_t options, Fetch fetch)
{
    bool replace = (options & in_replace_existing) != 0;
    if (!replace && FAGetFileKind(&target) == file_kind_file)
        return host::sys_file_exists;
    FileSpec passing;
    TRY(passing_spec(target, passing));
    FAFileHandle* file = FACreateAndOpenFile(&passing, Tag("R*ch"), Tag("TEXT"),
                                             fa_write | fa_delete_first | fa_open_after_create);
    if (!file || file == fa_created_not_opened)
        return failed(FAGetLastError(nullptr)) ? FAGetLastError(nullptr) : GEN_ERR_NOT_READY;
    Result result = fetch([file](std::span<const unsigned char> bytes) {
        return FAWriteExact(file, bytes.data(), static_cast<int32_t>(bytes.size()), fa_from_position, 0);
    });
    if (Result closed = FACloseFile(file); succeeded(result))
        result = closed;
    if (succeeded(result) && replace && FAGetFileKind(&target) == file_kind_file)
        result = FADeleteFile(&target);
    if (succeeded(result))
        result = FAMoveFileSpecs(&passing, &target);
    if (failed(result))
        (void)FADeleteFile(&passing);
    return result;
}

// A mail link names its recipient and nothing more: a '?' or '&' left as it
// stands would let a link add a subject, a body or an attached file.
std::string recipient_only(std::string_view address)
{
    static constexpr std::string_view kept = "@.-_+~!$'*,;=";
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : address) {
        auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80 || std::isalnum(byte) || kept.find(c) != std::string_view::npos)
            out += c;
        else
            out += {'%', hex[byte >> 4], hex[byte & 0xF]};
    }
    return out;
}

bool is_web_scheme(std::string_view text)
{
    size_t colon = text.find("://");
    if (colon == std::string_view::npos)
        return true; // "www.example.it": the browser adds http
    std::string_view scheme = text.substr(0, colon);
    return starts_without_case(scheme, "http") &&
           (scheme.size() == 4 || (scheme.size() == 5 && (scheme[4] | 0x20) == 's'));
}

} // namespace

// ---- Links

Result INOpenBrowserSession(LinkSession* session)
{
    if (!session)
        return GEN_ERR_BAD_PARAM;
    session->open = true;
    return 0;
}

void INCloseBrowserSession(LinkSession* session)
{
    if (session)
        session->open = false;
}

Result INOpenUrl(LinkSession*, std::string_view text)
{
    if (text.size() > mail_prefix_length - 1 && starts_without_case(text, "mailto:"))
        return OSLaunchFile("mailto:" + recipient_only(text.substr(mail_prefix_length)));
    if (text.empty() || !is_web_scheme(text))
        return GEN_ERR_BAD_PARAM;
    return OSLaunchFile(text.find("://") == std::string_view::npos ? "http://" + std::string(text)
                                                                   : std::string(text));
}

// ---- Sessions

Result INOpenInternet(InternetSession* session, INProgressProc progress, const char* agent)
{
    if (!session)
        return GEN_ERR_BAD_PARAM;
    session->open = true;
    session->progress = progress;
    session->agent = agent ? agent : default_agent;
    return 0;
}

void INCloseInternet(InternetSession* session)
{
    if (session)
        *session = {};
}

void INCloseInternet(FtpConnection* connection)
{
    if (!connection)
        return;
    wipe(connection->password);
    *connection = {};
}

void INCloseInternet(HttpConnection* connection)
{
    if (!connection)
        return;
    wipe(connection->password);
    *connection = {};
}

// ---- FTP

Result INConnectFtp(InternetSession* session, FtpConnection* connection, std::string_view server,
                    std::string_view user, std::string_view password)
{
    if (!session || !session->open || !connection)
        return GEN_ERR_BAD_PARAM;
    connection->server = server;
    connection->user = user;
    connection->password = password;
    connection->progress = session->progress;
    Result logged = host::ftp_check_login(ftp_call(*connection, 0));
    connection->connected = succeeded(logged);
    if (failed(logged))
        INCloseInternet(connection);
    return logged;
}

void INDisconnectFtp(FtpConnection*) {}

Result INFtpGetFile(FtpConnection* connection, std::string_view remote, const FileSpec* local,
                    int32_t transfer_flags, int32_t options)
{
    if (!connection || !connection->connected || !local)
        return GEN_ERR_BAD_PARAM;
    host::TransferCall call = ftp_call(*connection, transfer_flags);
    return fetch_into_file(*local, options, [&](const host::TransferSink& sink) {
        return host::ftp_download(call, remote, sink);
    });
}

Result INFtpGetFileInto(FtpConnection* connection, std::string_view remote, const FileSpec* folder,
                        std::string_view local_name, int32_t transfer_flags, int32_t options)
{
    if (!folder)
        return GEN_ERR_BAD_PARAM;
    FileSpec local = *folder;
    TRY(local.set_name(local_name));
    return INFtpGetFile(connection, remote, &local, transfer_flags, options);
}

Result INFtpPutFile(FtpConnection* connection, const FileSpec* local, std::string_view remote,
                    int32_t transfer_flags)
{
    if (!connection || !connection->connected || !local)
        return GEN_ERR_BAD_PARAM;
    FAFileHandle* file = FAOpenFile(local, fa_read);
    if (!file)
        return FAGetLastError(nullptr);
    Result result = host::ftp_upload(
        ftp_call(*connection, transfer_flags), remote, [file](std::span<unsigned char> buffer) -> int32_t {
            int32_t got =
                FAReadFile(file, buffer.data(), static_cast<int32_t>(buffer.size()), fa_from_position, 0);
            Result why = FAGetLastError(file);
            return got > 0 || why == FA_ERR_EOF || succeeded(why) ? Result{got} : why;
        });
    (void)FACloseFile(file);
    return result;
}

Result INFtpDeleteFile(FtpConnection* connection, std::string_view remote, Result* error_out)
{
    Result result = connection && connection->connected ? host::ftp_delete(ftp_call(*connection, 0), remote)
                                                        : GEN_ERR_BAD_PARAM;
    if (error_out)
        *error_out = result;
    return result;
}

int32_t INGetLastResponse(int32_t* error_out, char* buffer, int32_t length)
{
    if (error_out) {
        int32_t number = 0;
        std::from_chars(last_response.data(), last_response.data() + last_response.size(), number);
        *error_out = number;
    }
    if (last_response.empty() || !buffer || length < 1)
        return 0;
    size_t copied = std::min(last_response.size(), static_cast<size_t>(length - 1));
    std::memcpy(buffer, last_response.data(), copied);
    buffer[copied] = '\0';
    return 1;
}

Result INGetTransferSize(int32_t* size_out, std::string_view, std::string_view, std::string_view,
                         std::string_view)
{
    if (size_out)
        *size_out = in_transfer_size;
    return 0;
}

// ---- HTTP

Result INConnectHttp(InternetSession* session, HttpConnection* connection, std::string_view server,
                     std::string_view user, std::string_view password)
{
    if (!session || !session->open || !connection || server.empty())
        return GEN_ERR_BAD_PARAM;
    connection->server = server;
    connection->user = user;
    connection->password = password;
    connection->agent = session->agent;
    connection->connected = true;
    return 0;
}

Result INHttpRequest(HttpConnection* connection, std::string_view object)
{
    if (!connection || !connection->connected)
        return GEN_ERR_BAD_PARAM;
    connection->body.clear();
    connection->read_at = 0;
    connection->requested = false;
    Result result =
        host::http_get(http_call(*connection), object, [connection](std::span<const unsigned char> bytes) {
            connection->body.insert(connection->body.end(), bytes.begin(), bytes.end());
            return Result{0};
        });
    connection->requested = succeeded(result);
    if (failed(result))
        connection->body.clear();
    return result;
}

Result INHttpRead(HttpConnection* connection, void* buffer, int32_t size, int32_t* read_out)
{
    if (!read_out)
        return IN_ERR_NO_COUNT;
    *read_out = 0;
    if (!connection || !connection->requested || (!buffer && size > 0) || size < 0)
        return GEN_ERR_BAD_PARAM;
    size_t count = std::min(static_cast<size_t>(size), connection->body.size() - connection->read_at);
    if (count > 0)
        std::memcpy(buffer, connection->body.data() + connection->read_at, count);
    connection->read_at += count;
    *read_out = static_cast<int32_t>(count);
    return 0;
}

void INCloseHttpConnection(HttpConnection* connection)
{
    INCloseInternet(connection);
}

Result INHttpGetFile(HttpConnection* connection, std::string_view object, const FileSpec* file,
                     int32_t options)
{
    if (!connection || !connection->connected || !file)
        return GEN_ERR_BAD_PARAM;
    host::TransferCall call = http_call(*connection);
    return fetch_into_file(
        *file, options, [&](const host::TransferSink& sink) { return host::http_get(call, object, sink); });
}

Result INHttpGetMemory(HttpConnection* connection, std::string_view object, MemHandle memory, int32_t)
{
    if (!connection || !connection->connected || is_null(memory))
        return GEN_ERR_BAD_PARAM;
    TRY(MHResizeHandle(memory, 0));
    Result result =
        host::http_get(http_call(*connection), object, [memory](std::span<const unsigned char> bytes) {
            size_t had = MHGetHandleSize(memory);
            TRY(MHResizeHandle(memory, had + bytes.size()));
            HandleLock lock(memory);
            std::memcpy(lock.get<unsigned char>() + had, bytes.data(), bytes.size());
            return Result{0};
        });
    // A body cut short is not handed on as if it were the object.
    if (failed(result))
        (void)MHResizeHandle(memory, 0);
    return result;
}

} // namespace velto
