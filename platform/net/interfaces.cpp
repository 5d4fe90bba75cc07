#include "platform/net/interfaces.h"

#include "platform/net/network.h"

#include <vector>

namespace velto {

using host::SocketHandle;

namespace {

NLAddress address_of(host::Ipv4Endpoint endpoint)
{
    return NLAddress{NLAddressKind::ipv4, NLSocketAddress::from(endpoint)};
}

// Closes a trial socket when the search moves on or ends.
class TrialSocket
{
public:
    ~TrialSocket()
    {
        if (socket_ != SocketHandle::none)
            (void)host::socket_close(socket_);
    }
    // 0 when bound, 1 when the port is taken, or an error when no socket could be made.
    Result bind(host::SocketType type, int32_t port)
    {
        Result result = host::socket_open(type, &socket_);
        if (failed(result))
            return NLMapError(result);
        return failed(host::socket_bind(socket_, {0, static_cast<uint16_t>(port)})) ? 1 : 0;
    }

private:
    SocketHandle socket_ = SocketHandle::none;
};

// 0 when both ports are free, 1 when either is taken, or an error.
Result try_port_pair(int32_t udp_port)
{
    TrialSocket udp;
    TrialSocket tcp;
    Result result = udp.bind(host::SocketType::datagram, udp_port);
    if (result == 0)
        result = tcp.bind(host::SocketType::stream, udp_port + 1);
    return result;
}

} // namespace

Result NLListInterfaces(NLInterfaceList* out)
{
    std::vector<host::HostInterface> found;
    Result result = host::socket_interfaces(&found, NLInterfaceList::capacity);
    if (failed(result))
        return NLMapError(result);
    *out = NLInterfaceList{};
    for (const host::HostInterface& interface : found) {
        NLInterface& entry = out->entries[out->count++];
        entry.address = address_of(interface.address);
        entry.netmask = address_of(interface.netmask);
        entry.broadcast = address_of(interface.broadcast);
        entry.flags = interface.flags;
    }
    return out->count;
}

Result NLGetInterface(const NLInterfaceList& list, int32_t index, NLInterface* out)
{
    if (index < 0 || index >= list.count)
        return GEN_ERR_NOT_FOUND;
    *out = list.entries[index];
    return 0;
}

void NLFreeInterfaceList(NLInterfaceList* list)
{
    if (list)
        *list = NLInterfaceList{};
}

Result NLFindFreePortPair(bool skip, uint16_t first_port, int32_t count, int32_t* tcp_port, int32_t* udp_port)
{
    *tcp_port = -1;
    *udp_port = -1;
    for (int32_t i = 0; !skip && i < count && first_port + i + 1 <= 65535; ++i) {
        Result result = try_port_pair(first_port + i);
        if (failed(result))
            return result;
        if (result == 0) {
            *udp_port = network_order_port(static_cast<uint16_t>(first_port + i));
            *tcp_port = network_order_port(static_cast<uint16_t>(first_port + i + 1));
            return 0;
        }
    }
    return NL_ERR_NO_FREE_PORT;
}

} // namespace velto
