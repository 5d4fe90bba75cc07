#pragma once
// Shared by the File Access sources; not for callers of the package.

#include "platform/files/file_access.h"

namespace velto {

// Stores a result as the handle's (when given) and the package's last one.
Result store_result(FAFileHandle* handle, Result result);

// The memory copy of a file opened in memory mode.
[[nodiscard]] Result load_memory_copy(FAFileHandle& handle);
void free_memory_copy(FAFileHandle& handle);
[[nodiscard]] int64_t read_memory_copy(FAFileHandle& handle, void* buffer, int32_t count);
[[nodiscard]] int64_t write_memory_copy(FAFileHandle& handle, const void* buffer, int32_t count);
[[nodiscard]] Result seek_memory_copy(FAFileHandle& handle, int method, int32_t offset);
[[nodiscard]] Result resize_memory_copy(FAFileHandle& handle, int32_t size);

} // namespace velto
