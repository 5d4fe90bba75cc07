#pragma once
// The host's IPv4 interfaces, and a search for two neighbouring free ports.

#include "platform/net/address.h"

namespace velto {

struct NLInterface
{
    int32_t reserved = 0;
    NLAddress address;
    NLAddress netmask;
    NLAddress broadcast;
    uint32_t flags = 0; // host::InterfaceFlags
};

struct NLInterfaceList
{
    static constexpr int32_t capacity = 8;
    std::array<NLInterface, capacity> entries{};
    int32_t count = 0;
};

// The number of interfaces found (at most eight), or an error.
[[nodiscard]] Result NLListInterfaces(NLInterfaceList* out);
[[nodiscard]] Result NLGetInterface(const NLInterfaceList& list, int32_t index, NLInterface* out);
void NLFreeInterfaceList(NLInterfaceList* list);

// Tries first_port + i for UDP and first_port + i + 1 for TCP, i = 0 .. count - 1,
// and gives the first pair both bind to, as network-order numbers; -1 until found.
// With `skip` set nothing is tried. The trial sockets are closed again.
[[nodiscard]] Result NLFindFreePortPair(bool skip, uint16_t first_port, int32_t count, int32_t* tcp_port,
                                        int32_t* udp_port);

} // namespace velto
