#pragma once
// The texts that the data dictionary keeps: numbered messages and code lists.
// The resource compiler gathers them from every source (resources/texts.h).

#include "platform/core/error.h"
#include "platform/core/tag.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace velto {

struct MessageText
{
    Result code; // negative, as msg::duplicate_code
    std::string_view name;
    std::string_view text; // Windows-1252
};

// A code is stored as its 1-based position in the list.
struct CodeListEntry
{
    uint16_t position = 0;
    std::string_view text;
};

struct CodeListText
{
    int32_t id = 0;
    std::string_view name;
    std::string_view caption;
    std::span<const CodeListEntry> entries;
};

// A text of the data dictionary: its table and, in it, a tag or a 1-based position.
struct TextKey
{
    Tag table;
    uint32_t key = 0;
};

} // namespace velto
