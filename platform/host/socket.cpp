/*
 * Wraps the system's IPv4 socket calls so that callers see only handles, endpoints and signed
 * results. Failures go through fail(), which turns errno into the negative answer and remembers it
 * per thread; a later success leaves the remembered value alone, so it means something only after
 * a call has failed. Endpoints become sockaddr_in on the way in and are turned back on the way
 * out. A server opens, binds, listens and accepts, while a client opens and connects. Listing the
 * interfaces needs no socket at all.
 */
#include "platform/host/socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velto::host {

namespace {

// One value per thread, so a failure on one thread cannot replace the error another is about to
// read.
thread_local Result last_error = 0;

// Must run straight after the failing call, because any system call in between may overwrite
// errno. A refused connection, for instance, is stored and answered as -ECONNREFUSED.
Result fail()
{
    last_error = -errno;
    return last_error;
}

// A system call's answer: its value, or the negated errno on -1.
Result checked(ssize_t value)
{
    return value < 0 ? fail() : static_cast<Result>(value);
}

// The handle's number is the file descriptor itself. SocketHandle::none becomes -1, which the
// system rejects with EBADF.
int fd(SocketHandle socket)
{
    return static_cast<int>(socket);
}

// Port and address are swapped to network order here and nowhere else: on a little-endian machine
// port 80 (0x0050) is stored as 0x5000. The value-initialisation also zeroes the padding.
sockaddr_in to_sockaddr(Ipv4Endpoint endpoint)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(endpoint.port);
    address.sin_addr.s_addr = htonl(endpoint.address);
    return address;
}

Ipv4Endpoint from_sockaddr(const sockaddr_in& address)
{
    return {ntohl(address.sin_addr.s_addr), ntohs(address.sin_port)};
}

Ipv4Endpoint from_sockaddr(const sockaddr* address)
{
    if (!address || address->sa_family != AF_INET)
        return {};
    sockaddr_in ipv4{};
    // Copied rather than read through a cast pointer, which avoids relying on the alignment and
    // type of the caller's storage.
    std::memcpy(&ipv4, address, sizeof ipv4);
    return from_sockaddr(ipv4);
}

Result set_option(SocketHandle socket, int level, int name, const void* value, socklen_t size)
{
    return checked(::setsockopt(fd(socket), level, name, value, size));
}

Result set_flag(SocketHandle socket, int name)
{
    int on = 1;
    return set_option(socket, SOL_SOCKET, name, &on, sizeof on);
}

// A non-blocking connect goes on in the background: wait for its outcome.
Result finish_connect(SocketHandle socket)
{
    // The socket turns writable when the attempt ends, whether it succeeded or failed, so
    // readiness alone does not prove a connection. The -1 means no time limit of our own: the wait
    // lasts until the system gives up.
    pollfd watch{fd(socket), POLLOUT, 0};
    int ready;
    // A signal may interrupt poll without saying anything about the connection, so the wait starts
    // again.
    while ((ready = ::poll(&watch, 1, -1)) < 0 && errno == EINTR) {
    }
    if (ready < 0)
        return fail();
    int error = 0;
    socklen_t size = sizeof error;
    // SO_ERROR holds the real outcome, and reading it also clears it on the socket.
    if (::getsockopt(fd(socket), SOL_SOCKET, SO_ERROR, &error, &size) < 0)
        return fail();
    if (error == 0)
        return 0;
    // The outcome arrives as a value, not in errno; putting it there lets fail() record it like
    // any other failure.
    errno = error;
    return fail();
}

struct FlagPair
{
    unsigned int system;
    InterfaceFlags ours;
};

constexpr FlagPair flag_pairs[] = {
    {IFF_UP, interface_up},
    {IFF_BROADCAST, interface_broadcast},
    {IFF_LOOPBACK, interface_loopback},
    {IFF_POINTOPOINT, interface_point_to_point},
    {IFF_MULTICAST, interface_multicast},
};

// Translates bit by bit through flag_pairs, so system flags absent from that table are dropped. An
// interface that is up and loopback gives 1 | 4 = 5.
uint32_t interface_flags(unsigned int system)
{
    uint32_t flags = 0;
    for (const FlagPair& pair : flag_pairs)
        if (system & pair.system)
            flags |= pair.ours;
    return flags;
}

HostInterface interface_of(const ifaddrs& entry)
{
    HostInterface interface;
    interface.address = from_sockaddr(entry.ifa_addr);
    interface.netmask = from_sockaddr(entry.ifa_netmask);
    // The broadcast address shares its storage with the peer address of a point-to-point link, so
    // it is read only when the flag says which of the two is there.
    if (entry.ifa_flags & IFF_BROADCAST)
        interface.broadcast = from_sockaddr(entry.ifa_broadaddr);
    interface.flags = interface_flags(entry.ifa_flags);
    return interface;
}

} // namespace

// Expects the negative result of a failed call and undoes the negation. A success value matches no
// case and comes out as `other`.
SocketErrorKind socket_error_kind(Result system_error)
{
    switch (-system_error) {
    case EINTR:
        return SocketErrorKind::interrupted;
    case ETIMEDOUT:
    // A receive that runs into SO_RCVTIMEO reports EAGAIN, not ETIMEDOUT.
    case EAGAIN:
        return SocketErrorKind::timed_out;
    case ECONNRESET:
        return SocketErrorKind::reset;
    default:
        return SocketErrorKind::other;
    }
}

Result socket_last_error()
{
    return last_error;
}

Result socket_open(SocketType type, SocketHandle* out)
{
    int kind = type == SocketType::stream ? SOCK_STREAM : SOCK_DGRAM;
    // Close-on-exec is set in the same call, so a program started by another thread cannot inherit
    // the descriptor in between.
    int socket = ::socket(AF_INET, kind | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return fail();
    *out = SocketHandle{socket};
    return 0;
}

Result socket_close(SocketHandle socket)
{
    return checked(::close(fd(socket)));
}

// Both descriptors share one open socket, including its blocking mode: socket_set_blocking on
// either changes both.
Result socket_duplicate(SocketHandle socket, SocketHandle* out)
{
    int copy = ::fcntl(fd(socket), F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        return fail();
    *out = SocketHandle{copy};
    return 0;
}

Result socket_set_blocking(SocketHandle socket, bool blocking)
{
    // The present flags are read first because F_SETFL replaces the whole set; only O_NONBLOCK is
    // meant to change.
    int flags = ::fcntl(fd(socket), F_GETFL);
    if (flags < 0)
        return fail();
    flags = blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK;
    return checked(::fcntl(fd(socket), F_SETFL, flags));
}

Result socket_set_reuse_address(SocketHandle socket)
{
    return set_flag(socket, SO_REUSEADDR);
}

Result socket_set_broadcast(SocketHandle socket)
{
    return set_flag(socket, SO_BROADCAST);
}

Result socket_set_receive_timeout(SocketHandle socket, int32_t milliseconds)
{
    // Split into whole seconds and microseconds: 2500 ms becomes 2 s and 500000 µs. Zero in both
    // parts means no time limit to the system, so 0 makes a blocking receive wait for ever.
    timeval wait{milliseconds / 1000, (milliseconds % 1000) * 1000};
    return set_option(socket, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
}

Result socket_bind(SocketHandle socket, Ipv4Endpoint local)
{
    sockaddr_in address = to_sockaddr(local);
    return checked(::bind(fd(socket), reinterpret_cast<const sockaddr*>(&address), sizeof address));
}

// After a bind to port 0 this tells which port the system chose.
Result socket_local_endpoint(SocketHandle socket, Ipv4Endpoint* out)
{
    sockaddr_in address{};
    socklen_t size = sizeof address;
    if (::getsockname(fd(socket), reinterpret_cast<sockaddr*>(&address), &size) < 0)
        return fail();
    *out = from_sockaddr(address);
    return 0;
}

Result socket_listen(SocketHandle socket, int32_t backlog)
{
    return checked(::listen(fd(socket), backlog));
}

Result socket_accept(SocketHandle socket, SocketHandle* out, Ipv4Endpoint* peer)
{
    sockaddr_in address{};
    socklen_t size = sizeof address;
    // Close-on-exec is asked for again because the accepted socket does not take it from the
    // listening one. On Linux it does not take over non-blocking mode either.
    int accepted = ::accept4(fd(socket), reinterpret_cast<sockaddr*>(&address), &size, SOCK_CLOEXEC);
    if (accepted < 0)
        return fail();
    *out = SocketHandle{accepted};
    *peer = from_sockaddr(address);
    return 0;
}

Result socket_connect(SocketHandle socket, Ipv4Endpoint peer)
{
    sockaddr_in address = to_sockaddr(peer);
    if (::connect(fd(socket), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return 0;
    if (errno == EINPROGRESS)
        return finish_connect(socket);
    return fail();
}

Result socket_send(SocketHandle socket, std::span<const std::byte> data)
{
    // The answer may be less than data.size(), above all on a non-blocking stream; the caller
    // sends the rest. Without MSG_NOSIGNAL, writing to a closed stream would raise SIGPIPE and by
    // default end the process.
    return checked(::send(fd(socket), data.data(), data.size(), MSG_NOSIGNAL));
}

Result socket_send_to(SocketHandle socket, std::span<const std::byte> data, Ipv4Endpoint peer)
{
    sockaddr_in address = to_sockaddr(peer);
    return checked(::sendto(fd(socket), data.data(), data.size(), MSG_NOSIGNAL,
                            reinterpret_cast<const sockaddr*>(&address), sizeof address));
}

Result socket_receive_from(SocketHandle socket, std::span<std::byte> buffer, Ipv4Endpoint* from,
                           bool* has_from)
{
    sockaddr_in address{};
    // Goes in as the room available and comes back as the length of the sender's address. A
    // connected stream leaves it short of a full sockaddr_in, and then `from` keeps its old value.
    socklen_t size = sizeof address;
    ssize_t received =
        ::recvfrom(fd(socket), buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&address), &size);
    if (received < 0)
        return fail();
    *has_from = size >= sizeof address && address.sin_family == AF_INET;
    if (*has_from)
        *from = from_sockaddr(address);
    return static_cast<Result>(received);
}

Result socket_interfaces(std::vector<HostInterface>* out, size_t limit)
{
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) < 0)
        return fail();
    // Reached only once the list exists, so a failed call leaves the caller's vector untouched.
    out->clear();
    // The limit counts IPv4 entries kept, not entries seen. An interface with two IPv4 addresses
    // appears twice, and one without an address is passed over.
    for (ifaddrs* entry = list; entry && out->size() < limit; entry = entry->ifa_next)
        if (entry->ifa_addr && entry->ifa_addr->sa_family == AF_INET)
            out->push_back(interface_of(*entry));
    ::freeifaddrs(list);
    return static_cast<Result>(out->size());
}

} // namespace velto::host
