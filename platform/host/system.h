#pragma once
// Facts about the system the program runs on, and handing a file to the desktop.

#include "platform/core/error.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace velto {

// Opens a document in its program, starts a program or opens a web address.
[[nodiscard]] Result OSLaunchFile(std::string_view path);
// Kinds 1 to 8 name old systems of another family; this one is always -1, with its kernel version.
int32_t OSGetSystemVersion(int32_t* kind, int32_t* major, int32_t* minor);
// Pinning to one processor was needed on old systems only: nothing to do here.
int32_t OSSetProcessAffinity(uint32_t mask);
// The name in at most size - 1 characters of a zero-filled buffer; -1 when the system refuses.
int32_t OSGetUserName(char* buffer, size_t size);
int32_t OSGetComputerName(char* buffer, size_t size);
void OSGetMemoryStatus(uint64_t* total, uint64_t* available, uint64_t* available_again);
// The local calendar fields of a time in seconds since 1970; false when the system cannot say.
struct LocalTimeFields
{
    int year, month, day, weekday, hour, minute, second;
};
bool host_local_time(int64_t seconds, LocalTimeFields& out);
// 1 when input of a wanted kind waits (1 mouse press, 2 key, 8 activation, 4 paint).
int32_t OSHasPendingEvents(int32_t flags);

} // namespace velto
