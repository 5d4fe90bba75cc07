/*
 * Moves files over FTP and fetches objects over HTTP with libcurl, one blocking call at a time.
 * Each public function checks its arguments, sets up an Exchange, gets a prepared handle from
 * start(), adds its own options and lets run() carry out the transfer. Meanwhile libcurl calls
 * back into take_header, take_body or give_body, which reach the caller's sink, source and
 * progress through the Exchange. A failure of the sink or source is kept there, so run() can
 * answer it in place of libcurl's general code. No connection is kept between calls.
 */
#include "platform/host/transfer.h"

#include <curl/curl.h>
#include <memory>
#include <mutex>

namespace velto::host {

namespace {

// Limits only the phase of making the connection; the transfer itself has no total limit, just the
// one on stalling below.
constexpr long connect_seconds = 15;
constexpr long stalled_seconds = 60; // less than a byte a second for this long fails

struct EasyDeleter
{
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListDeleter
{
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;
using List = std::unique_ptr<curl_slist, ListDeleter>;

// What the callbacks share with the call that set them.
struct Exchange
{
    // Borrowed from the caller, which is sound because the transfer ends before the public
    // function returns. The Exchange is declared before the handle, so it also outlives the
    // handle's clean-up, during which libcurl may still call back.
    const TransferCall* call = nullptr;
    const TransferSink* sink = nullptr;
    const TransferSource* source = nullptr;
    Result stopped = 0; // the sink's or source's own failure
    // The last non-empty header or server reply line, handed to the caller by run().
    std::string last_line;
};

// FTP commands and HTTP header lines end at a line break, so a name containing one would be cut
// into two commands.
bool has_line_break(std::string_view text)
{
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// Each segment escaped; a leading '/' is the server's root, not the login folder.
std::string url_path(CURL* easy, std::string_view path)
{
    // A plain leading slash would only separate the server from the path, so the root is written
    // in escaped form: "/pub/a b" becomes "%2Fpub/a%20b", while "pub/a b" stays relative to the
    // login folder.
    std::string out = path.starts_with('/') ? "%2F" : "";
    size_t start = path.starts_with('/') ? 1 : 0;
    while (start <= path.size()) {
        // When no slash remains, find gives npos and min brings it down to the end of the path.
        // `start` then moves one past the size, which ends the loop.
        size_t end = std::min(path.find('/', start), path.size());
        std::string_view segment = path.substr(start, end - start);
        char* escaped = curl_easy_escape(easy, segment.data(), static_cast<int>(segment.size()));
        out += escaped ? escaped : "";
        // The escaped text is allocated by libcurl and must go back through its own free; null is
        // accepted.
        curl_free(escaped);
        if (end < path.size())
            out += '/';
        start = end + 1;
    }
    return out;
}

// Called once for each header line or, with FTP, each reply line. The data has no closing zero, so
// its length comes from the two counts.
size_t take_header(char* data, size_t size, size_t count, void* user)
{
    auto* exchange = static_cast<Exchange*>(user);
    std::string_view line(data, size * count);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    // The blank line that closes HTTP headers must not wipe out the line before it.
    if (!line.empty())
        exchange->last_line = line;
    // The untrimmed length is answered, since any other count makes libcurl fail the transfer.
    return size * count;
}

size_t take_body(char* data, size_t size, size_t count, void* user)
{
    auto* exchange = static_cast<Exchange*>(user);
    size_t length = size * count;
    // The sink sees a piece of the body at a time, in order, and must use or copy it before
    // returning. Progress is reported only for pieces it accepted.
    Result result = (*exchange->sink)({reinterpret_cast<const unsigned char*>(data), length});
    if (failed(result)) {
        exchange->stopped = result;
        return 0; // any count but `length` stops the transfer
    }
    if (exchange->call->progress)
        exchange->call->progress(TransferDirection::received, static_cast<int64_t>(length));
    return length;
}

// The source may fill less than the room offered. Zero ends the upload, and a negative value is
// kept as the failure and aborts it.
size_t give_body(char* data, size_t size, size_t count, void* user)
{
    auto* exchange = static_cast<Exchange*>(user);
    int32_t given = (*exchange->source)({reinterpret_cast<unsigned char*>(data), size * count});
    if (given < 0) {
        exchange->stopped = given;
        return CURL_READFUNC_ABORT;
    }
    if (given > 0 && exchange->call->progress)
        exchange->call->progress(TransferDirection::sent, given);
    return static_cast<size_t>(given);
}

// curl_easy_init would otherwise do this set-up itself on first use, which is not thread-safe in
// every libcurl; call_once makes simultaneous first transfers wait for one set-up.
void global_init()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Holds the options common to all transfers. An empty handle means libcurl could not make one, and
// callers answer that as lack of memory. The handle keeps the address of `exchange`, which
// therefore must not move.
Easy start(const TransferCall& call, Exchange& exchange, const char* protocols)
{
    global_init();
    Easy easy(curl_easy_init());
    if (!easy)
        return easy;
    CURL* e = easy.get();
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, protocols);
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // Keeps libcurl from using signals for its time limits, which would disturb a program with
    // several threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, connect_seconds);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, stalled_seconds);
    // With no user name the password is ignored too, and libcurl logs in to FTP as anonymous. It
    // copies both strings.
    if (!call.login.user.empty()) {
        curl_easy_setopt(e, CURLOPT_USERNAME, call.login.user.c_str());
        curl_easy_setopt(e, CURLOPT_PASSWORD, call.login.password.c_str());
    }
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, take_header);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &exchange);
    exchange.call = &call;
    return easy;
}

Result run(CURL* easy, std::string_view url, Exchange& exchange)
{
    // libcurl needs a closing zero, which a string_view does not promise.
    std::string text(url);
    curl_easy_setopt(easy, CURLOPT_URL, text.c_str());
    CURLcode code = curl_easy_perform(easy);
    // Filled in before the outcome is looked at, so the caller gets the server's last line after a
    // failure as well.
    if (exchange.call->response)
        *exchange.call->response = exchange.last_line;
    if (code == CURLE_OK)
        return 0;
    // Comes before libcurl's own code, which would say only that a callback stopped the transfer.
    if (failed(exchange.stopped))
        return exchange.stopped;
    return internet_error(static_cast<int32_t>(code));
}

bool bad_call(const TransferCall& call, std::string_view path)
{
    return call.login.server.empty() || has_line_break(call.login.server) || has_line_break(path) ||
           has_line_break(call.login.user) || has_line_break(call.login.password);
}

std::string ftp_url(CURL* easy, const TransferCall& call, std::string_view remote)
{
    return "ftp://" + call.login.server + "/" + url_path(easy, remote);
}

} // namespace

Result ftp_check_login(const TransferCall& call)
{
    if (bad_call(call, {}))
        return GEN_ERR_BAD_PARAM;
    Exchange exchange;
    Easy easy = start(call, exchange, "ftp");
    if (!easy)
        return GEN_ERR_NO_MEMORY;
    // Nothing is listed or fetched: connecting and logging in are the whole test.
    curl_easy_setopt(easy.get(), CURLOPT_NOBODY, 1L);
    return run(easy.get(), "ftp://" + call.login.server + "/", exchange);
}

Result ftp_download(const TransferCall& call, std::string_view remote, const TransferSink& sink)
{
    // An empty name would make the URL point at the login folder instead of a file.
    if (bad_call(call, remote) || remote.empty())
        return GEN_ERR_BAD_PARAM;
    Exchange exchange;
    exchange.sink = &sink;
    Easy easy = start(call, exchange, "ftp");
    if (!easy)
        return GEN_ERR_NO_MEMORY;
    // Text mode asks for an FTP ASCII transfer, in which line ends may be converted, so the byte
    // count can differ from the file's size.
    curl_easy_setopt(easy.get(), CURLOPT_TRANSFERTEXT, call.text ? 1L : 0L);
    curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, take_body);
    curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &exchange);
    return run(easy.get(), ftp_url(easy.get(), call, remote), exchange);
}

Result ftp_upload(const TransferCall& call, std::string_view remote, const TransferSource& source)
{
    if (bad_call(call, remote) || remote.empty())
        return GEN_ERR_BAD_PARAM;
    Exchange exchange;
    exchange.source = &source;
    Easy easy = start(call, exchange, "ftp");
    if (!easy)
        return GEN_ERR_NO_MEMORY;
    curl_easy_setopt(easy.get(), CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(easy.get(), CURLOPT_TRANSFERTEXT, call.text ? 1L : 0L);
    curl_easy_setopt(easy.get(), CURLOPT_READFUNCTION, give_body);
    curl_easy_setopt(easy.get(), CURLOPT_READDATA, &exchange);
    return run(easy.get(), ftp_url(easy.get(), call, remote), exchange);
}

Result ftp_delete(const TransferCall& call, std::string_view remote)
{
    if (bad_call(call, remote) || remote.empty())
        return GEN_ERR_BAD_PARAM;
    Exchange exchange;
    Easy easy = start(call, exchange, "ftp");
    if (!easy)
        return GEN_ERR_NO_MEMORY;
    // The name goes into the command as given, without the escaping that URLs need. It is sent
    // right after login, so a relative name starts from the login folder.
    std::string command = "DELE " + std::string(remote);
    List quote(curl_slist_append(nullptr, command.c_str()));
    if (!quote)
        return GEN_ERR_NO_MEMORY;
    curl_easy_setopt(easy.get(), CURLOPT_NOBODY, 1L);
    // libcurl keeps only the pointer, so the list has to live until run() returns. If the server
    // refuses the command, the transfer fails.
    curl_easy_setopt(easy.get(), CURLOPT_QUOTE, quote.get());
    return run(easy.get(), "ftp://" + call.login.server + "/", exchange);
}

Result http_get(const TransferCall& call, std::string_view object, const TransferSink& sink)
{
    // Unlike the FTP calls, an empty object is allowed and asks for the server's root.
    if (bad_call(call, object))
        return GEN_ERR_BAD_PARAM;
    Exchange exchange;
    exchange.sink = &sink;
    Easy easy = start(call, exchange, "http,https");
    if (!easy)
        return GEN_ERR_NO_MEMORY;
    CURL* e = easy.get();
    curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
    // A status of 400 or more becomes a failure; without this the server's error page would reach
    // the sink as if it were the object.
    curl_easy_setopt(e, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
    if (!call.agent.empty())
        curl_easy_setopt(e, CURLOPT_USERAGENT, call.agent.c_str());
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, take_body);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &exchange);
    // The slash is added back when the URL is joined, so "/a/b" and "a/b" ask for the same object.
    // The object is not escaped here; it must already be in URL form.
    std::string_view path = object.starts_with('/') ? object.substr(1) : object;
    std::string server = call.login.server;
    // Decided before the loop strips the scheme from the server name. A server given without a
    // scheme is reached over plain HTTP.
    bool secure = server.starts_with("https://");
    for (std::string_view scheme : {"http://", "https://"})
        if (server.starts_with(scheme))
            server.erase(0, scheme.size());
    return run(e, (secure ? "https://" : "http://") + server + "/" + std::string(path), exchange);
}

} // namespace velto::host
