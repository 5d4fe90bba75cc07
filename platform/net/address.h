#pragma once
// Network addresses as the network layer keeps them: an IPv4 socket address
// image (port and address in network byte order) inside a wider record, and
// its text form "10.0.0.5:8080".

#include "platform/core/error.h"
#include "platform/host/socket.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace velto {

inline constexpr Result NL_ERR_INTERRUPTED = package_error(Package::network, -1);
inline constexpr Result NL_ERR_BAD_ADDRESS_KIND = package_error(Package::network, -2);
inline constexpr Result NL_ERR_BAD_KIND = package_error(Package::network, -3);
inline constexpr Result NL_ERR_TIMED_OUT = package_error(Package::network, -4);
inline constexpr Result NL_ERR_RESET = package_error(Package::network, -5);
inline constexpr Result NL_ERR_NO_FREE_PORT = package_error(Package::network, -6);

// Kinds of endpoint. `none` is accepted where a kind is asked for and does nothing.
enum class NLKind : int32_t
{
    tcp = 0,
    none = 1,
    udp = 2,
};

// The 16-byte IPv4 socket address: family 2, then port and address most significant byte first.
struct NLSocketAddress
{
    uint16_t family = ipv4_family;
    std::array<uint8_t, 2> port_bytes{};
    std::array<uint8_t, 4> address_bytes{};
    std::array<uint8_t, 8> zero{};

    static constexpr uint16_t ipv4_family = 2;

    uint16_t port() const;
    void set_port(uint16_t port);
    uint32_t address() const;
    void set_address(uint32_t address);
    host::Ipv4Endpoint endpoint() const { return {address(), port()}; }
    static NLSocketAddress from(host::Ipv4Endpoint endpoint);
};
static_assert(sizeof(NLSocketAddress) == 16);

enum class NLAddressKind : int32_t
{
    ipv4 = 0,
};

struct NLAddress
{
    NLAddressKind kind = NLAddressKind::ipv4;
    NLSocketAddress ipv4;
    std::array<uint8_t, 112> room{};
};
static_assert(sizeof(NLAddress) == 132);

// Kinds tcp and udp read "a.b.c.d[:port]" (port 0 without a colon); kind none leaves
// `out` as it is. Text that is no dotted address or no port gives GEN_ERR_BAD_PARAM.
[[nodiscard]] Result NLParseAddress(NLKind kind, std::string_view text, NLAddress* out);
// "a.b.c.d", with ":port" unless the port is 0, NUL-terminated into `out`; null when it
// does not fit. An address of another kind leaves `out` untouched.
char* NLFormatAddress(const NLAddress& address, std::span<char> out);

[[nodiscard]] Result NLAddressFromSockaddr(NLAddress* out, const NLSocketAddress* socket_address);
[[nodiscard]] Result NLSockaddrFromAddress(NLSocketAddress* out, const NLAddress* address);

// Stores `port` most significant byte first in the first two bytes of `record` (nothing for null).
void NLSetPort(void* record, uint16_t port);
// A port as its two bytes in network order read back as a native number.
uint16_t network_order_port(uint16_t port);

} // namespace velto
