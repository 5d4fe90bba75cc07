#pragma once
// A file-type list: (type code, description, extension) entries laid out in a
// small buffer of the caller's, from which the file dialogs build their filters.

#include "platform/core/error.h"
#include "platform/core/tag.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velto {

// Stands in for a list: every file.
inline const uint8_t* const all_file_types = reinterpret_cast<const uint8_t*>(intptr_t{-1});

// Initialises `buffer` for `capacity` entries; answers the free bytes.
[[nodiscard]] Result OSInitFileTypeList(std::span<uint8_t> buffer, int32_t capacity);
// An extension of nullopt is derived from the code. Answers the count.
[[nodiscard]] Result OSAddFileType(uint8_t* list, Tag code, std::string_view description,
                                   std::optional<std::string_view> extension);
// n counts from 1. Each out argument may be null.
[[nodiscard]] Result OSGetFileType(const uint8_t* list, int32_t n, Tag* code, std::string* description,
                                   std::string* extension);
// The filter as NUL-ended description and pattern texts, and one more NUL; answers its length.
int32_t OSBuildFileFilter(std::string* out, const uint8_t* list);

struct FileFilter
{
    std::string description; // Windows-1252
    std::string pattern;     // "*.txt", or "*;*." for every file
    std::string extension;   // without the dot; empty for every file
};
std::vector<FileFilter> file_filters(const uint8_t* list);

// The entry (from 1) whose extension matches the name's, ignoring case; 0 when none.
int32_t find_file_type_of_name(const uint8_t* list, std::string_view name, Tag* code);

} // namespace velto
