#pragma once
// IPv4 sockets of the host. Every call answers 0 or more for success, or the
// negated system error number, which it also keeps as this thread's last
// socket error. Addresses and ports here are in host byte order.

#include "platform/core/error.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace velto::host {

enum class SocketHandle : int32_t
{
    none = -1
};

enum class SocketType
{
    stream,
    datagram,
};

struct Ipv4Endpoint
{
    uint32_t address = 0;
    uint16_t port = 0;
};

// The system errors that callers tell apart; everything else is `other`.
enum class SocketErrorKind
{
    other,
    interrupted,
    timed_out, // also a receive time-out and "would block" on a non-blocking socket
    reset,
};

SocketErrorKind socket_error_kind(Result system_error);
// The last failure of a socket call on this thread, negated; 0 when none failed.
Result socket_last_error();

[[nodiscard]] Result socket_open(SocketType type, SocketHandle* out);
[[nodiscard]] Result socket_close(SocketHandle socket);
// A second handle on the same socket, closed independently of the first.
[[nodiscard]] Result socket_duplicate(SocketHandle socket, SocketHandle* out);

[[nodiscard]] Result socket_set_blocking(SocketHandle socket, bool blocking);
[[nodiscard]] Result socket_set_reuse_address(SocketHandle socket);
[[nodiscard]] Result socket_set_broadcast(SocketHandle socket);
[[nodiscard]] Result socket_set_receive_timeout(SocketHandle socket, int32_t milliseconds);

[[nodiscard]] Result socket_bind(SocketHandle socket, Ipv4Endpoint local);
[[nodiscard]] Result socket_local_endpoint(SocketHandle socket, Ipv4Endpoint* out);
[[nodiscard]] Result socket_listen(SocketHandle socket, int32_t backlog);
[[nodiscard]] Result socket_accept(SocketHandle socket, SocketHandle* out, Ipv4Endpoint* peer);
// On a non-blocking socket this still waits until the connection is made or refused.
[[nodiscard]] Result socket_connect(SocketHandle socket, Ipv4Endpoint peer);

// Bytes sent. A peer that has gone away gives an error, never a signal.
[[nodiscard]] Result socket_send(SocketHandle socket, std::span<const std::byte> data);
[[nodiscard]] Result socket_send_to(SocketHandle socket, std::span<const std::byte> data, Ipv4Endpoint peer);
// Bytes received, 0 when the peer closed. `from` is set, and true returned in
// `has_from`, only when the system names a sender (datagrams do, streams do not).
[[nodiscard]] Result socket_receive_from(SocketHandle socket, std::span<std::byte> buffer, Ipv4Endpoint* from,
                                         bool* has_from);

enum InterfaceFlags : uint32_t
{
    interface_up = 1,
    interface_broadcast = 2,
    interface_loopback = 4,
    interface_point_to_point = 8,
    interface_multicast = 16,
};

struct HostInterface
{
    Ipv4Endpoint address;
    Ipv4Endpoint netmask;
    Ipv4Endpoint broadcast;
    uint32_t flags = 0;
};

// The IPv4 interfaces of the host, at most `limit`.
[[nodiscard]] Result socket_interfaces(std::vector<HostInterface>* out, size_t limit);

} // namespace velto::host
