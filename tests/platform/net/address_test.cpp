/*
 * Checks network addresses as text, as socket addresses and as raw port bytes, then the result
 * codes and the start-up versions. Parsing fills an NLAddress that formatting and the socket
 * copies read, so the tests fix its byte order as well as its text. Output arguments are often
 * filled with odd values first, to show what a call writes and what it leaves alone.
 */
#include "platform/net/address.h"
#include "platform/net/network.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

namespace velto {
namespace {

TEST(NetworkAddress, ParsesDottedAddressAndPort)
{
    NLAddress address;
    ASSERT_EQ(NLParseAddress(NLKind::tcp, "10.0.0.5:8080", &address), 0);
    EXPECT_EQ(address.ipv4.family, 2);
    // The port is kept high byte first: 8080 is 0x1F90, so 0x1F comes before 0x90.
    EXPECT_EQ(address.ipv4.port_bytes, (std::array<uint8_t, 2>{0x1F, 0x90}));
    EXPECT_EQ(address.ipv4.address_bytes, (std::array<uint8_t, 4>{10, 0, 0, 5}));

    ASSERT_EQ(NLParseAddress(NLKind::udp, "192.168.1.255", &address), 0);
    // The record still held 8080, so a text without a port must reset it to 0.
    EXPECT_EQ(address.ipv4.port(), 0);
    EXPECT_EQ(address.ipv4.address(), 0xC0A801FFu);
}

TEST(NetworkAddress, RefusesWhatIsNoAddress)
{
    // A lax reader would turn these into 255.255.255.255 or a truncated port.
    for (const char* text : {"", "10.0.5", "10.0.0.5.1", "256.0.0.1", "10.0.0.x",
                             "10.0.0.5:", "10.0.0.5:70000", "10.0.0.5:80a", " 10.0.0.5"}) {
        NLAddress address;
        EXPECT_EQ(NLParseAddress(NLKind::tcp, text, &address), GEN_ERR_BAD_PARAM) << text;
    }
    NLAddress untouched;
    untouched.ipv4.set_port(77);
    // Kind none succeeds without reading the text or touching the record, so port 77 stays.
    EXPECT_EQ(NLParseAddress(NLKind::none, "10.0.0.5:1", &untouched), 0);
    EXPECT_EQ(untouched.ipv4.port(), 77);
    EXPECT_EQ(NLParseAddress(static_cast<NLKind>(3), "10.0.0.5", &untouched), NL_ERR_BAD_ADDRESS_KIND);
}

TEST(NetworkAddress, FormatsOnlyWhatFits)
{
    NLAddress address;
    ASSERT_EQ(NLParseAddress(NLKind::tcp, "10.0.0.5", &address), 0);
    char text[16] = "unchanged";
    EXPECT_EQ(NLFormatAddress(address, std::span(text, 8)), nullptr);
    EXPECT_EQ(NLFormatAddress(address, std::span(text, 9)), text);
    EXPECT_STREQ(text, "10.0.0.5");

    address.ipv4.set_port(80);
    // With ":80" the text has 11 characters, so 12 bytes are the least that will do.
    EXPECT_EQ(NLFormatAddress(address, std::span(text, 11)), nullptr);
    EXPECT_EQ(NLFormatAddress(address, std::span(text, 12)), text);
    EXPECT_STREQ(text, "10.0.0.5:80");

    address.kind = static_cast<NLAddressKind>(1);
    std::strcpy(text, "other");
    // A kind it can't format returns the buffer with its old text, not nullptr.
    EXPECT_EQ(NLFormatAddress(address, text), text);
    EXPECT_STREQ(text, "other");
}

TEST(NetworkAddress, SocketAddressCopiesAndPortBytes)
{
    // 513 is 0x0201, whose two bytes differ, so a swapped port would show.
    NLSocketAddress socket_address = NLSocketAddress::from({0x7F000001, 513});
    NLAddress address;
    address.kind = static_cast<NLAddressKind>(9);
    ASSERT_EQ(NLAddressFromSockaddr(&address, &socket_address), 0);
    EXPECT_EQ(address.kind, NLAddressKind::ipv4);
    NLSocketAddress back;
    ASSERT_EQ(NLSockaddrFromAddress(&back, &address), 0);
    // Compares the whole structure, so bytes outside address and port must match too.
    EXPECT_EQ(std::memcmp(&back, &socket_address, sizeof back), 0);
    EXPECT_EQ(NLAddressFromSockaddr(nullptr, &socket_address), GEN_ERR_BAD_PARAM);
    EXPECT_EQ(NLSockaddrFromAddress(&back, nullptr), GEN_ERR_BAD_PARAM);

    // The nines reveal a write beyond the first two bytes.
    uint8_t record[4] = {9, 9, 9, 9};
    NLSetPort(record, 0x1234);
    EXPECT_EQ(record[0], 0x12);
    EXPECT_EQ(record[1], 0x34);
    EXPECT_EQ(record[2], 9);
    NLSetPort(nullptr, 1);
}

TEST(NetworkErrors, MapsOnlyTheThreeNamedSystemErrors)
{
    struct Case
    {
        Result code;
        Result mapped;
    };
    // Four system codes fall on three results, since ETIMEDOUT and EAGAIN both mean timed out.
    // Other values pass through unchanged, including codes already mapped and positive counts.
    const Case cases[] = {
        {-ETIMEDOUT, NL_ERR_TIMED_OUT},
        {-EAGAIN, NL_ERR_TIMED_OUT},
        {-ECONNRESET, NL_ERR_RESET},
        {-EINTR, NL_ERR_INTERRUPTED},
        {-ECONNREFUSED, -ECONNREFUSED},
        {GEN_ERR_BAD_PARAM, GEN_ERR_BAD_PARAM},
        {NL_ERR_RESET, NL_ERR_RESET},
        {0, 0},
        {17, 17},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NLMapError(c.code), c.mapped) << c.code;
    EXPECT_EQ(NLCheckResult(5), 5);
}

TEST(NetworkErrors, StartupRefusesOtherVersions)
{
    EXPECT_EQ(NLInit(), 0);
    EXPECT_EQ(NLStartup(0x0202), 0);
    EXPECT_EQ(NLStartup(0x0101), 0);
    // Read as WSAStartup reads it, with the major number in the low byte, this is 2.3, while
    // 0x0202 is 2.2.
    EXPECT_EQ(NLStartup(0x0302), GEN_ERR_BAD_VERSION);
    EXPECT_EQ(NLStartup(0x0003), GEN_ERR_BAD_VERSION);
    EXPECT_EQ(NLStartup(0x0000), GEN_ERR_BAD_VERSION);
    // Three start-ups succeeded above, so the fourth clean-up is one too many and still answers 0.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(NLCleanup(), 0);
}

} // namespace
} // namespace velto
