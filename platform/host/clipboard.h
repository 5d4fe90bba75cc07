#pragma once
// The system clipboard under the framework's format names: 'TEXT' is text,
// 'PICT' a picture; any other tag travels as data of its own kind.

#include "platform/core/error.h"
#include "platform/core/memory.h"
#include "platform/core/tag.h"

#include <cstdint>

namespace velto {

enum ClipboardFlags : int32_t
{
    clipboard_empty_first = 0x1,
};

// 1 when put; 0 for nothing to put or no clipboard. Null data only empties it when asked.
int32_t OSPutClipboard(Tag format, const void* data, int32_t length, int32_t flags);
// The size of what is there (copied into `handle` when given); 0 when the format is absent.
int32_t OSGetClipboard(Tag format, MemHandle handle);

} // namespace velto
