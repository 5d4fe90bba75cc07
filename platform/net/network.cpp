#include "platform/net/network.h"

#include <atomic>
#include <new>

namespace velto {

using host::SocketHandle;

namespace {

std::atomic<int32_t> startups{0};

bool has_socket(SocketHandle socket)
{
    return socket != SocketHandle::none;
}

// Closes a socket once; a record without one has nothing to close.
Result close_socket(SocketHandle& socket)
{
    if (!has_socket(socket))
        return 0;
    Result result = host::socket_close(socket);
    socket = SocketHandle::none;
    return NLMapError(result);
}

host::SocketType socket_type(NLKind kind)
{
    return kind == NLKind::tcp ? host::SocketType::stream : host::SocketType::datagram;
}

bool is_known(NLKind kind)
{
    return kind == NLKind::tcp || kind == NLKind::none || kind == NLKind::udp;
}

// The socket of a new listener: reusable address, bound, and for TCP listening.
Result open_listener_socket(NLListener& listener, uint16_t port)
{
    Result result = NLNewSocket(&listener.socket, socket_type(listener.kind), listener.blocking != 0);
    if (failed(result))
        return result;
    host::Ipv4Endpoint local{0, port};
    if (failed(result = host::socket_set_reuse_address(listener.socket)) ||
        failed(result = host::socket_bind(listener.socket, local)) ||
        failed(result = host::socket_local_endpoint(listener.socket, &local)))
        return NLMapError(result);
    if (listener.kind == NLKind::tcp && failed(result = host::socket_listen(listener.socket, 1024)))
        return NLMapError(result);
    listener.port = local.port;
    listener.address.ipv4 = NLSocketAddress::from(local);
    return 0;
}

Result connect_socket(const NLEndpoint& endpoint, const NLAddress& peer, SocketHandle* socket)
{
    Result result = NLNewSocket(socket, socket_type(endpoint.kind), endpoint.blocking != 0);
    if (failed(result))
        return result;
    if (endpoint.kind == NLKind::udp)
        result = host::socket_set_broadcast(*socket);
    else
        result = host::socket_connect(*socket, peer.ipv4.endpoint());
    if (failed(result)) {
        (void)host::socket_close(*socket);
        *socket = SocketHandle::none;
    }
    return NLMapError(result);
}

} // namespace

NLListener::~NLListener()
{
    if (has_socket(socket))
        (void)host::socket_close(socket);
}

Result NLStartup(uint16_t version)
{
    int major = version & 0xFF;
    int minor = version >> 8;
    if (major < 1 || major > 2 || (major == 2 && minor > 2))
        return GEN_ERR_BAD_VERSION;
    ++startups;
    return 0;
}

Result NLInit()
{
    return NLStartup(2);
}

Result NLCleanup()
{
    int32_t count = startups.load();
    while (count > 0 && !startups.compare_exchange_weak(count, count - 1)) {
    }
    return 0;
}

Result NLMapError(Result code)
{
    if (code >= 0 || (static_cast<uint32_t>(code) & package_mask) != package_mask)
        return code;
    switch (host::socket_error_kind(code)) {
    case host::SocketErrorKind::interrupted:
        return NL_ERR_INTERRUPTED;
    case host::SocketErrorKind::timed_out:
        return NL_ERR_TIMED_OUT;
    case host::SocketErrorKind::reset:
        return NL_ERR_RESET;
    default:
        return code;
    }
}

Result NLCheckResult(Result value)
{
    return value == -1 ? NLLastError() : value;
}

Result NLLastError()
{
    return NLMapError(host::socket_last_error());
}

Result NLNewSocket(SocketHandle* out, host::SocketType type, bool blocking)
{
    Result result = host::socket_open(type, out);
    if (succeeded(result) && !blocking && failed(result = host::socket_set_blocking(*out, false))) {
        (void)host::socket_close(*out);
        *out = SocketHandle::none;
    }
    return NLMapError(result);
}

Result NLOpenListener(std::unique_ptr<NLListener>* out, NLKind kind, uint16_t port, Param caller_value,
                      bool blocking)
{
    if (!is_known(kind))
        return NL_ERR_BAD_KIND;
    auto listener = std::unique_ptr<NLListener>(new (std::nothrow) NLListener);
    if (!listener)
        return GEN_ERR_NO_MEMORY;
    listener->kind = kind;
    listener->port = port;
    listener->caller_value = caller_value;
    listener->blocking = blocking ? 1 : 0;
    if (kind != NLKind::none)
        TRY(open_listener_socket(*listener, port));
    *out = std::move(listener);
    return 0;
}

Result NLAccept(NLListener* listener, NLConnection* out)
{
    if (!listener || !out)
        return GEN_ERR_NOT_CONNECTED;
    SocketHandle socket = SocketHandle::none;
    Result result = 0;
    if (listener->kind == NLKind::tcp) {
        host::Ipv4Endpoint peer;
        if (failed(result = host::socket_accept(listener->socket, &socket, &peer)))
            return NLMapError(result);
        // The system's accepted socket blocks; a non-blocking listener's connections must not.
        if (!listener->blocking && failed(result = host::socket_set_blocking(socket, false))) {
            (void)host::socket_close(socket);
            return NLMapError(result);
        }
        listener->address.ipv4 = NLSocketAddress::from(peer);
    } else if (listener->kind == NLKind::udp) {
        // A handle of its own, so that closing the connection leaves the listener's open.
        if (failed(result = host::socket_duplicate(listener->socket, &socket)))
            return NLMapError(result);
    } else if (listener->kind != NLKind::none) {
        return NL_ERR_BAD_KIND;
    }
    *out = NLConnection{listener->kind, socket, listener->address};
    return 0;
}

Result NLCloseListener(std::unique_ptr<NLListener> listener)
{
    if (!listener)
        return GEN_ERR_NOT_CONNECTED;
    return close_socket(listener->socket);
}

Result NLNewEndpoint(std::unique_ptr<NLEndpoint>* out, NLKind kind, bool blocking)
{
    auto endpoint = std::unique_ptr<NLEndpoint>(new (std::nothrow) NLEndpoint);
    if (!endpoint)
        return GEN_ERR_NO_MEMORY;
    endpoint->kind = kind;
    endpoint->blocking = blocking ? 1 : 0;
    *out = std::move(endpoint);
    return 0;
}

Result NLDisposeEndpoint(std::unique_ptr<NLEndpoint> endpoint)
{
    return endpoint ? Result{0} : GEN_ERR_NOT_CONNECTED;
}

Result NLConnect(const NLEndpoint* endpoint, const NLAddress& peer, NLConnection* out)
{
    if (!endpoint || !out)
        return GEN_ERR_NOT_CONNECTED;
    SocketHandle socket = SocketHandle::none;
    if (endpoint->kind != NLKind::none)
        TRY(connect_socket(*endpoint, peer, &socket));
    *out = NLConnection{endpoint->kind, socket, peer};
    return 0;
}

Result NLCloseConnection(int32_t flag, NLConnection* connection)
{
    if (!flag || !connection)
        return GEN_ERR_NOT_CONNECTED;
    return close_socket(connection->socket);
}

Result NLSend(NLConnection* connection, std::span<const std::byte> data)
{
    if (!connection)
        return GEN_ERR_NOT_CONNECTED;
    if (connection->kind == NLKind::udp)
        return NLMapError(host::socket_send_to(connection->socket, data, connection->peer.ipv4.endpoint()));
    return NLMapError(host::socket_send(connection->socket, data));
}

Result NLSendAll(NLConnection* connection, std::span<const std::byte> data)
{
    size_t sent = 0;
    while (sent < data.size()) {
        Result result = NLSend(connection, data.subspan(sent));
        if (result == NL_ERR_INTERRUPTED)
            continue;
        if (failed(result))
            return result;
        sent += static_cast<size_t>(result);
    }
    return static_cast<Result>(data.size());
}

Result NLReceive(NLConnection* connection, std::span<std::byte> buffer)
{
    if (!connection)
        return GEN_ERR_NOT_CONNECTED;
    host::Ipv4Endpoint from;
    bool has_from = false;
    Result result = host::socket_receive_from(connection->socket, buffer, &from, &has_from);
    if (succeeded(result) && has_from)
        connection->peer = NLAddress{NLAddressKind::ipv4, NLSocketAddress::from(from)};
    return NLMapError(result);
}

Result NLReceiveAll(NLConnection* connection, std::span<std::byte> buffer, int32_t* received)
{
    size_t filled = 0;
    *received = 0;
    while (filled < buffer.size()) {
        Result result = NLReceive(connection, buffer.subspan(filled));
        if (result == 0 || result == NL_ERR_INTERRUPTED)
            return 0;
        if (failed(result))
            return result;
        filled += static_cast<size_t>(result);
    }
    *received = static_cast<int32_t>(buffer.size());
    return *received;
}

Result NLSetReceiveTimeout(NLConnection* connection, int32_t milliseconds)
{
    if (!connection)
        return GEN_ERR_NOT_CONNECTED;
    return NLMapError(host::socket_set_receive_timeout(connection->socket, milliseconds));
}

} // namespace velto
