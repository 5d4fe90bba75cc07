#pragma once
// The network layer: TCP streams and UDP datagrams over IPv4. A listener
// accepts connections on a local port; an endpoint connects to a peer. Both
// hand out an `NLConnection`, the caller's record of one conversation, which
// one thread uses at a time. Sockets are non-blocking unless asked otherwise.
//
//     std::unique_ptr<NLEndpoint> endpoint;
//     NLConnection connection;
//     if (failed(NLNewEndpoint(&endpoint, NLKind::tcp, true)) ||
//         failed(NLConnect(endpoint.get(), peer, &connection)))
//         return NLLastError();

#include "platform/net/address.h"

#include <memory>

namespace velto {

struct NLListener
{
    NLKind kind = NLKind::tcp;
    uint16_t port = 0; // host byte order
    Param caller_value = 0;
    host::SocketHandle socket = host::SocketHandle::none;
    NLAddress address; // local at creation; the last peer once a connection is accepted
    int16_t blocking = 0;

    NLListener() = default;
    ~NLListener();
    NLListener(const NLListener&) = delete;
    NLListener& operator=(const NLListener&) = delete;
};

struct NLEndpoint
{
    NLKind kind = NLKind::tcp;
    NLSocketAddress local;
    int16_t blocking = 0;
};

struct NLConnection
{
    NLKind kind = NLKind::tcp;
    host::SocketHandle socket = host::SocketHandle::none;
    NLAddress peer;
};

// The socket library's version, minor number in the high byte.
inline constexpr uint16_t socket_library_version = 0x0202;

[[nodiscard]] Result NLStartup(uint16_t version);
[[nodiscard]] Result NLInit();
Result NLCleanup();

// Turns the system's time-out, reset and interruption numbers into this layer's codes.
[[nodiscard]] Result NLMapError(Result code);
[[nodiscard]] Result NLCheckResult(Result value);
[[nodiscard]] Result NLLastError();

[[nodiscard]] Result NLNewSocket(host::SocketHandle* out, host::SocketType type, bool blocking);

// Binds `port` (0: any free one) on every local address; TCP also listens.
[[nodiscard]] Result NLOpenListener(std::unique_ptr<NLListener>* out, NLKind kind, uint16_t port,
                                    Param caller_value, bool blocking);
// TCP: the next connection. UDP: the listener's own port, through a handle of its own.
[[nodiscard]] Result NLAccept(NLListener* listener, NLConnection* out);
Result NLCloseListener(std::unique_ptr<NLListener> listener);

[[nodiscard]] Result NLNewEndpoint(std::unique_ptr<NLEndpoint>* out, NLKind kind, bool blocking);
Result NLDisposeEndpoint(std::unique_ptr<NLEndpoint> endpoint);
// TCP connects to `peer`; UDP only notes it, as the address its datagrams go to.
[[nodiscard]] Result NLConnect(const NLEndpoint* endpoint, const NLAddress& peer, NLConnection* out);
// `flag` must be non-zero. The record stays the caller's, its socket closed.
Result NLCloseConnection(int32_t flag, NLConnection* connection);

// Bytes sent (a datagram goes to the connection's address).
[[nodiscard]] Result NLSend(NLConnection* connection, std::span<const std::byte> data);
[[nodiscard]] Result NLSendAll(NLConnection* connection, std::span<const std::byte> data);
// Bytes received, 0 once the peer has closed; the sender's address goes into the connection.
[[nodiscard]] Result NLReceive(NLConnection* connection, std::span<std::byte> buffer);
// The whole buffer: its size, with `received` the same. A closed or interrupted
// connection answers 0, any other failure its error; `received` is then 0.
[[nodiscard]] Result NLReceiveAll(NLConnection* connection, std::span<std::byte> buffer, int32_t* received);
[[nodiscard]] Result NLSetReceiveTimeout(NLConnection* connection, int32_t milliseconds);

} // namespace velto
