#include "platform/net/address.h"

#include <charconv>
#include <cstring>
#include <optional>
#include <string>

namespace velto {

namespace {

// A decimal number of at most `limit`, the whole text and nothing else.
std::optional<uint32_t> parse_number(std::string_view text, uint32_t limit)
{
    uint32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value > limit)
        return std::nullopt;
    return value;
}

std::optional<uint32_t> parse_dotted(std::string_view text)
{
    uint32_t address = 0;
    for (int part = 0; part < 4; ++part) {
        size_t dot = part < 3 ? text.find('.') : text.size();
        if (dot == std::string_view::npos)
            return std::nullopt;
        auto byte = parse_number(text.substr(0, dot), 255);
        if (!byte)
            return std::nullopt;
        address = address << 8 | *byte;
        text.remove_prefix(part < 3 ? dot + 1 : dot);
    }
    return address;
}

std::string dotted_text(const NLSocketAddress& address)
{
    std::string text;
    for (uint8_t byte : address.address_bytes)
        text += (text.empty() ? "" : ".") + std::to_string(byte);
    if (address.port() != 0)
        text += ":" + std::to_string(address.port());
    return text;
}

} // namespace

uint16_t NLSocketAddress::port() const
{
    return static_cast<uint16_t>(port_bytes[0] << 8 | port_bytes[1]);
}

void NLSocketAddress::set_port(uint16_t port)
{
    port_bytes = {static_cast<uint8_t>(port >> 8), static_cast<uint8_t>(port)};
}

uint32_t NLSocketAddress::address() const
{
    uint32_t value = 0;
    for (uint8_t byte : address_bytes)
        value = value << 8 | byte;
    return value;
}

void NLSocketAddress::set_address(uint32_t address)
{
    for (int i = 0; i < 4; ++i)
        address_bytes[i] = static_cast<uint8_t>(address >> (24 - 8 * i));
}

NLSocketAddress NLSocketAddress::from(host::Ipv4Endpoint endpoint)
{
    NLSocketAddress address;
    address.set_address(endpoint.address);
    address.set_port(endpoint.port);
    return address;
}

Result NLParseAddress(NLKind kind, std::string_view text, NLAddress* out)
{
    if (kind == NLKind::none)
        return 0;
    if (kind != NLKind::tcp && kind != NLKind::udp)
        return NL_ERR_BAD_ADDRESS_KIND;
    size_t colon = text.find(':');
    auto address = parse_dotted(text.substr(0, colon));
    auto port = colon == std::string_view::npos ? std::optional<uint32_t>(0)
                                                : parse_number(text.substr(colon + 1), 65535);
    if (!address || !port || !out)
        return GEN_ERR_BAD_PARAM;
    *out = NLAddress{};
    out->ipv4 = NLSocketAddress::from({*address, static_cast<uint16_t>(*port)});
    return 0;
}

char* NLFormatAddress(const NLAddress& address, std::span<char> out)
{
    if (address.kind != NLAddressKind::ipv4)
        return out.data();
    std::string text = dotted_text(address.ipv4);
    if (text.size() + 1 > out.size())
        return nullptr;
    std::memcpy(out.data(), text.c_str(), text.size() + 1);
    return out.data();
}

Result NLAddressFromSockaddr(NLAddress* out, const NLSocketAddress* socket_address)
{
    if (!out || !socket_address)
        return GEN_ERR_BAD_PARAM;
    out->kind = NLAddressKind::ipv4;
    out->ipv4 = *socket_address;
    return 0;
}

Result NLSockaddrFromAddress(NLSocketAddress* out, const NLAddress* address)
{
    if (!out || !address)
        return GEN_ERR_BAD_PARAM;
    *out = address->ipv4;
    return 0;
}

void NLSetPort(void* record, uint16_t port)
{
    if (!record)
        return;
    const uint8_t bytes[2] = {static_cast<uint8_t>(port >> 8), static_cast<uint8_t>(port)};
    std::memcpy(record, bytes, sizeof bytes);
}

uint16_t network_order_port(uint16_t port)
{
    uint16_t value;
    NLSetPort(&value, port);
    return value;
}

} // namespace velto
