#include "platform/net/interfaces.h"
#include "platform/net/network.h"

#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace velto {
namespace {

// Every wait is bounded, so that a fault fails the test instead of hanging it.
constexpr int32_t patience_ms = 3000;

// The span points into the caller's text and ends before the terminating zero, so bytes_of("fine")
// is four bytes long. The text must outlive the call, as string literals do.
std::span<const std::byte> bytes_of(std::string_view text)
{
    return std::as_bytes(std::span(text.data(), text.size()));
}

NLAddress loopback(uint16_t port)
{
    NLAddress address;
    address.ipv4 = NLSocketAddress::from({0x7F000001, port});
    return address;
}

// A listener on a free loopback port and a client endpoint of the same kind.
struct Loopback
{
    // Both are owned here until the destructor moves them into their closing calls.
    std::unique_ptr<NLListener> listener;
    std::unique_ptr<NLEndpoint> endpoint;
    NLConnection server;
    NLConnection client;

    // Port 0 leaves the choice to the system, so no test depends on a fixed port being free. The
    // listener is blocking whatever the client is, and 42 is the caller value read back later.
    // EXPECT is used because the fatal ASSERT macros cannot return from a constructor.
    Loopback(NLKind kind, bool client_blocking)
    {
        EXPECT_EQ(NLOpenListener(&listener, kind, 0, 42, true), 0);
        EXPECT_NE(listener->port, 0);
        EXPECT_EQ(NLNewEndpoint(&endpoint, kind, client_blocking), 0);
    }
    // The results of closing the connections are dropped, because a test may have closed one
    // already or never have opened it. The endpoint and the listener exist in every test, so
    // theirs must be 0.
    ~Loopback()
    {
        (void)NLCloseConnection(1, &client);
        (void)NLCloseConnection(1, &server);
        EXPECT_EQ(NLDisposeEndpoint(std::move(endpoint)), 0);
        EXPECT_EQ(NLCloseListener(std::move(listener)), 0);
    }
    // Returns void because ASSERT_EQ leaves the function with a plain return.
    void connect()
    {
        ASSERT_EQ(NLConnect(endpoint.get(), loopback(listener->port), &client), 0);
        // One thread can connect first and accept afterwards, since the system completes a TCP
        // handshake while the connection still waits in the listener's queue. A UDP test calls
        // NLAccept itself.
        if (listener->kind == NLKind::tcp) {
            ASSERT_EQ(NLAccept(listener.get(), &server), 0);
        }
        // Only the client's wait is bounded here; a test that reads on the server side sets that
        // timeout on its own.
        ASSERT_EQ(NLSetReceiveTimeout(&client, patience_ms), 0);
    }
};

TEST(NetworkTcp, StreamsAWholeBufferBothWays)
{
    Loopback link(NLKind::tcp, true);
    link.connect();
    EXPECT_EQ(link.listener->caller_value, 42);
    EXPECT_EQ(link.listener->address.ipv4.address(), 0x7F000001u);
    ASSERT_EQ(NLSetReceiveTimeout(&link.server, patience_ms), 0);

    // More than the socket buffers hold, so that sending and receiving must overlap.
    std::vector<std::byte> sent(4 << 20);
    // i * 7 alone would repeat every 256 bytes; the slow term i / 251 makes blocks differ, so a
    // lost or swapped block shows. Byte 0 is 0, while byte 256 is 1792 + 1, cut to 1.
    for (size_t i = 0; i < sent.size(); ++i)
        sent[i] = static_cast<std::byte>(i * 7 + i / 251);
    // Written by the sender thread and read only after join(), which is what makes the plain
    // variable enough.
    Result send_result = 0;
    std::thread sender([&] { send_result = NLSendAll(&link.client, sent); });
    std::vector<std::byte> received(sent.size());
    // Starts at a value no complete read gives, so a call that leaves it alone counts as a
    // failure.
    int32_t size = -1;
    EXPECT_EQ(NLReceiveAll(&link.server, received, &size), static_cast<Result>(sent.size()));
    if (size != static_cast<int32_t>(sent.size()))
        (void)NLCloseConnection(1, &link.server); // so that a stuck sender fails instead of waiting
    sender.join();
    EXPECT_EQ(send_result, static_cast<Result>(sent.size()));
    EXPECT_EQ(size, static_cast<int32_t>(sent.size()));
    EXPECT_EQ(received, sent);

    // The same connection now carries data the other way. The reply has no terminating zero, hence
    // the explicit length of 4 in the comparison.
    ASSERT_EQ(NLSendAll(&link.server, bytes_of("fine")), 4);
    char reply[4];
    EXPECT_EQ(NLReceiveAll(&link.client, std::as_writable_bytes(std::span(reply)), &size), 4);
    EXPECT_EQ(std::string_view(reply, 4), "fine");

    // A peer that closes half-way: what arrived is not reported as the whole.
    ASSERT_EQ(NLSendAll(&link.client, bytes_of("ab")), 2);
    ASSERT_EQ(NLCloseConnection(1, &link.client), 0);
    char more[8];
    // Eight bytes are asked for and only two arrive before the end of the stream, so both the
    // result and the size are 0.
    EXPECT_EQ(NLReceiveAll(&link.server, std::as_writable_bytes(std::span(more)), &size), 0);
    EXPECT_EQ(size, 0);
}

TEST(NetworkTcp, NonBlockingEndpointConnectsAndTimesOut)
{
    Loopback link(NLKind::tcp, false);
    link.connect();
    // The accepted side waits, as its listener does, so this read ends by its own 100 ms limit,
    // well inside the patience allowed.
    ASSERT_EQ(NLSetReceiveTimeout(&link.server, 100), 0);
    char buffer[4];
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(NLReceive(&link.server, std::as_writable_bytes(std::span(buffer))), NL_ERR_TIMED_OUT);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(patience_ms));
    // The client is non-blocking: nothing to read answers at once.
    EXPECT_EQ(NLReceive(&link.client, std::as_writable_bytes(std::span(buffer))), NL_ERR_TIMED_OUT);
    // The code of the failed call can also be read afterwards.
    EXPECT_EQ(NLLastError(), NL_ERR_TIMED_OUT);
}

TEST(NetworkTcp, ANonBlockingListenerAcceptsNonBlockingConnections)
{
    std::unique_ptr<NLListener> listener;
    ASSERT_EQ(NLOpenListener(&listener, NLKind::tcp, 0, 0, false), 0);
    std::unique_ptr<NLEndpoint> endpoint;
    ASSERT_EQ(NLNewEndpoint(&endpoint, NLKind::tcp, true), 0);
    NLConnection client;
    ASSERT_EQ(NLConnect(endpoint.get(), loopback(listener->port), &client), 0);
    NLConnection server;
    Result accepted = NL_ERR_TIMED_OUT;
    // On a non-blocking listener NL_ERR_TIMED_OUT means that no connection is waiting yet. A
    // hundred tries with pauses of 10 ms give it about a second; any other result ends the loop at
    // once.
    for (int tries = 0; tries < 100 && accepted == NL_ERR_TIMED_OUT; ++tries) {
        if ((accepted = NLAccept(listener.get(), &server)) == NL_ERR_TIMED_OUT)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(accepted, 0);
    ASSERT_EQ(NLSetReceiveTimeout(&server, patience_ms), 0);
    char buffer[4];
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(NLReceive(&server, std::as_writable_bytes(std::span(buffer))), NL_ERR_TIMED_OUT);
    // The read has a limit of 3000 ms but must return within 1000 ms, which tells a non-blocking
    // connection from one that waits its timeout out.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(patience_ms / 3));
    EXPECT_EQ(NLCloseConnection(1, &server), 0);
    EXPECT_EQ(NLCloseConnection(1, &client), 0);
    EXPECT_EQ(NLCloseListener(std::move(listener)), 0);
}

TEST(NetworkTcp, UnreadDataClosedAwayResetsThePeer)
{
    Loopback link(NLKind::tcp, true);
    link.connect();
    ASSERT_EQ(NLSendAll(&link.client, bytes_of("unread")), 6);
    // Gives the six bytes time to reach the server's receive buffer, so that the close finds them
    // there unread.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // TCP answers a close over unread input with a reset in place of an orderly end. The client
    // must see that as an error and not as the end of the stream.
    ASSERT_EQ(NLCloseConnection(1, &link.server), 0);
    char buffer[8];
    EXPECT_EQ(NLReceive(&link.client, std::as_writable_bytes(std::span(buffer))), NL_ERR_RESET);
}

TEST(NetworkTcp, RefusedConnectionKeepsTheSystemNumber)
{
    // A port just freed has nobody listening on it.
    std::unique_ptr<NLListener> listener;
    ASSERT_EQ(NLOpenListener(&listener, NLKind::tcp, 0, 0, true), 0);
    // Copied first, because the listener is moved away by the close.
    uint16_t port = listener->port;
    ASSERT_EQ(NLCloseListener(std::move(listener)), 0);
    std::unique_ptr<NLEndpoint> endpoint;
    ASSERT_EQ(NLNewEndpoint(&endpoint, NLKind::tcp, false), 0);
    NLConnection connection;
    Result result = NLConnect(endpoint.get(), loopback(port), &connection);
    EXPECT_LT(result, 0);
    // Being negative is not enough: all bits of package_mask must be set in the result. The cast
    // keeps the comparison unsigned.
    EXPECT_EQ(static_cast<uint32_t>(result) & package_mask, package_mask);
    // A failed connect leaves no socket in the record, so there is nothing to close.
    EXPECT_EQ(connection.socket, host::SocketHandle::none);
}

TEST(NetworkUdp, DatagramsGoBothWaysAndTheSenderIsNoted)
{
    Loopback link(NLKind::udp, true);
    link.connect();
    // For UDP this succeeds before any datagram has been sent. The peer is checked only after the
    // first receive.
    ASSERT_EQ(NLAccept(link.listener.get(), &link.server), 0);
    ASSERT_EQ(NLSetReceiveTimeout(&link.server, patience_ms), 0);

    ASSERT_EQ(NLSend(&link.client, bytes_of("ping")), 4);
    char buffer[16];
    ASSERT_EQ(NLReceive(&link.server, std::as_writable_bytes(std::span(buffer))), 4);
    EXPECT_EQ(std::string_view(buffer, 4), "ping");
    EXPECT_EQ(link.server.peer.ipv4.address(), 0x7F000001u);

    ASSERT_EQ(NLSendAll(&link.server, bytes_of("pong!")), 5);
    ASSERT_EQ(NLReceive(&link.client, std::as_writable_bytes(std::span(buffer))), 5);
    EXPECT_EQ(std::string_view(buffer, 5), "pong!");

    // Closing a connection handed out by the listener leaves the listener's port open.
    ASSERT_EQ(NLCloseConnection(1, &link.server), 0);
    ASSERT_EQ(NLAccept(link.listener.get(), &link.server), 0);
    ASSERT_EQ(NLSetReceiveTimeout(&link.server, patience_ms), 0);
    ASSERT_EQ(NLSend(&link.client, bytes_of("again")), 5);
    EXPECT_EQ(NLReceive(&link.server, std::as_writable_bytes(std::span(buffer))), 5);
}

TEST(NetworkRecords, NullsAndKinds)
{
    NLConnection connection;
    char buffer[1];
    EXPECT_EQ(NLSend(nullptr, bytes_of("x")), GEN_ERR_NOT_CONNECTED);
    EXPECT_EQ(NLReceive(nullptr, std::as_writable_bytes(std::span(buffer))), GEN_ERR_NOT_CONNECTED);
    // A first argument of 0 is refused even with a record present, and so is a null record with 1.
    EXPECT_EQ(NLCloseConnection(0, &connection), GEN_ERR_NOT_CONNECTED);
    EXPECT_EQ(NLCloseConnection(1, nullptr), GEN_ERR_NOT_CONNECTED);
    EXPECT_EQ(NLConnect(nullptr, loopback(1), &connection), GEN_ERR_NOT_CONNECTED);
    EXPECT_EQ(NLDisposeEndpoint(nullptr), GEN_ERR_NOT_CONNECTED);
    EXPECT_EQ(NLAccept(nullptr, &connection), GEN_ERR_NOT_CONNECTED);

    std::unique_ptr<NLListener> listener;
    EXPECT_EQ(NLOpenListener(&listener, static_cast<NLKind>(5), 0, 0, false), NL_ERR_BAD_KIND);
    // Kind none is valid, unlike 5 above: the listener opens, and accepting yields a connection
    // without a socket instead of waiting.
    ASSERT_EQ(NLOpenListener(&listener, NLKind::none, 0, 0, false), 0);
    ASSERT_EQ(NLAccept(listener.get(), &connection), 0);
    EXPECT_EQ(connection.kind, NLKind::none);
    EXPECT_EQ(connection.socket, host::SocketHandle::none);
    // NLAccept looks at the kind on each call, so a value changed after opening is still refused,
    // while closing succeeds.
    listener->kind = static_cast<NLKind>(7);
    EXPECT_EQ(NLAccept(listener.get(), &connection), NL_ERR_BAD_KIND);
    EXPECT_EQ(NLCloseListener(std::move(listener)), 0);
}

TEST(NetworkHost, ListsTheLoopbackInterface)
{
    NLInterfaceList list;
    Result count = NLListInterfaces(&list);
    // The result is the number of entries, and valid indices run from 0 to count - 1; count itself
    // and -1 are tried below.
    ASSERT_GE(count, 1);
    ASSERT_LE(count, 8);
    bool loopback_seen = false;
    for (int32_t i = 0; i < count; ++i) {
        NLInterface entry;
        ASSERT_EQ(NLGetInterface(list, i, &entry), 0);
        if (entry.flags & host::interface_loopback)
            loopback_seen = entry.address.ipv4.address() == 0x7F000001u && entry.netmask.ipv4.address() != 0;
    }
    EXPECT_TRUE(loopback_seen);
    NLInterface entry;
    EXPECT_EQ(NLGetInterface(list, count, &entry), GEN_ERR_NOT_FOUND);
    EXPECT_EQ(NLGetInterface(list, -1, &entry), GEN_ERR_NOT_FOUND);
    NLFreeInterfaceList(&list);
    EXPECT_EQ(list.count, 0);
}

TEST(NetworkHost, FindsTwoNeighbouringFreePorts)
{
    // A UDP port held open: the pair starting there is taken, the search moves on.
    std::unique_ptr<NLListener> held;
    ASSERT_EQ(NLOpenListener(&held, NLKind::udp, 0, 0, true), 0);
    uint16_t taken = held->port;
    // Keeps the held port away from the top of the range, so that the search has ports above it to
    // try.
    ASSERT_LT(taken, 65500);
    int32_t tcp = 0;
    int32_t udp = 0;
    // With a single try only the pair starting at the held port is looked at, and both outputs
    // become -1.
    EXPECT_EQ(NLFindFreePortPair(false, taken, 1, &tcp, &udp), NL_ERR_NO_FREE_PORT);
    EXPECT_EQ(tcp, -1);
    EXPECT_EQ(udp, -1);

    ASSERT_EQ(NLFindFreePortPair(false, taken, 40, &tcp, &udp), 0);
    // The ports come in network order: their two bytes, most significant first.
    uint8_t bytes[2];
    auto network_order = static_cast<uint16_t>(udp);
    std::memcpy(bytes, &network_order, 2);
    // Port 50000 is 0xC350: the bytes are 0xC3 and 0x50, and 0xC3 << 8 | 0x50 gives 50000 on a
    // machine of either byte order.
    auto udp_port = static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
    EXPECT_GT(udp_port, taken);
    // The TCP port is the one directly above the UDP port, again in network order.
    EXPECT_EQ(tcp, network_order_port(static_cast<uint16_t>(udp_port + 1)));

    EXPECT_EQ(NLFindFreePortPair(true, taken, 40, &tcp, &udp), NL_ERR_NO_FREE_PORT);
    // tcp held the port found above, so -1 here shows that a failed search overwrites its outputs.
    EXPECT_EQ(tcp, -1);
    // 65535 is the last port, and no second port follows it to complete a pair.
    EXPECT_EQ(NLFindFreePortPair(false, 65535, 5, &tcp, &udp), NL_ERR_NO_FREE_PORT);
    EXPECT_EQ(NLCloseListener(std::move(held)), 0);
}

} // namespace
} // namespace velto
