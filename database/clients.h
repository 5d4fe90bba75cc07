#pragma once
// What the server tells of a connected client: the row of the connected
// clients window. Only the id and the name have places the callers know.

#include "platform/core/tag.h"

#include <cstddef>
#include <cstdint>

namespace velto::db {

#pragma pack(push, 1)
struct ClientData
{
    int32_t kind = 0;
    uint32_t state = 0; // ClientState bits
    int32_t requests = 0;
    uint32_t last_activity_time = 0; // milliseconds of the day
    uint16_t last_activity_day = 0;
    uint16_t login_day = 0;
    uint32_t login_time = 0;
    unsigned char spare_24[2]{};
    int32_t id = 0;
    uint32_t address = 0;
    int32_t port = 0;
    int32_t company = 0;
    int32_t user = 0;
    uint32_t busy = 0; // the tag it declared, 0 idle
    unsigned char spare_50[40]{};
    char name[38]{}; // zero-terminated
};
#pragma pack(pop)
static_assert(sizeof(ClientData) == 128 && offsetof(ClientData, id) == 26 &&
              offsetof(ClientData, name) == 90);

enum ClientState : uint32_t
{
    client_busy = 0x1, // it declared what it is doing
    client_in_transaction = 0x2,
    client_connected = 0x8,
};

inline constexpr int32_t library_version = 0x17B00;

} // namespace velto::db
