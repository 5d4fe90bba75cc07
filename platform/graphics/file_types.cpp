/*
 * Packs file types into one byte buffer of the caller's and turns them into dialog filters. After
 * an 8-byte header come the codes, the string positions and then the texts, which grow towards the
 * end. OSInitFileTypeList must run before OSAddFileType, which relies on its zeroed bytes and
 * header values. The filter builder and the lookup by name both read entries through
 * OSGetFileType.
 */
#include "platform/graphics/file_types.h"

#include "platform/graphics/ascii.h"
#include "platform/text/file_type.h"

#include <algorithm>
#include <cstring>

namespace velto {

namespace {

// Header fields, then the codes, then one string position per entry.
enum HeaderField : size_t
{
    // Values count 16-bit units, so capacity_field (2) lies at byte 4.
    total_size,
    free_bytes,
    capacity_field,
    count_field,
};
constexpr size_t header_size = 8;

uint16_t read16(const uint8_t* list, size_t offset)
{
    uint16_t v;
    std::memcpy(&v, list + offset, 2);
    return v;
}

void write16(uint8_t* list, size_t offset, size_t value)
{
    auto v = static_cast<uint16_t>(value);
    std::memcpy(list + offset, &v, 2);
}

uint16_t field(const uint8_t* list, HeaderField f)
{
    return read16(list, f * 2);
}

size_t code_offset(int32_t index)
{
    return header_size + 4 * static_cast<size_t>(index);
}

// The positions follow room for every code, used or not: with capacity 5, index 1 is at 8 + 20 + 2
// = 30.
size_t position_offset(const uint8_t* list, int32_t index)
{
    return header_size + 4 * size_t{field(list, capacity_field)} + 2 * static_cast<size_t>(index);
}

// The view ends at the first NUL, so a stored description must not contain one, or its extension
// would be sought too early.
std::string_view text_at(const uint8_t* list, size_t offset)
{
    return reinterpret_cast<const char*>(list + offset);
}

// A code's own characters; the blanks that pad a short code are no part of the extension.
std::string extension_of_code(Tag code)
{
    std::string text;
    (void)UTTypeCodeToText(code, &text, type_four_characters, nullptr);
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

std::string_view extension_of_name(std::string_view name)
{
    // A dot with a separator after it belongs to a folder: "a.b/read" has no extension, while
    // "x.tar.gz" gives "gz".
    size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || name.find_first_of("/\\:", dot) != std::string_view::npos)
        return {};
    return name.substr(dot + 1);
}

} // namespace

Result OSInitFileTypeList(std::span<uint8_t> buffer, int32_t capacity)
{
    // Each entry takes 4 bytes of code and 2 of position, so 100 bytes for 5 entries leave 62. The
    // 64-bit arithmetic keeps a huge capacity from overflowing.
    int64_t free = static_cast<int64_t>(buffer.size()) - 6 * int64_t{capacity} - 8;
    if (capacity < 0 || free < 0 || buffer.size() > 0xFFFF)
        return GEN_ERR_BUFFER_TOO_SMALL;
    // These zeros later serve as the NULs that end the texts.
    std::fill(buffer.begin(), buffer.end(), 0);
    write16(buffer.data(), total_size * 2, buffer.size());
    write16(buffer.data(), free_bytes * 2, static_cast<size_t>(free));
    write16(buffer.data(), capacity_field * 2, static_cast<size_t>(capacity));
    return static_cast<Result>(free);
}

Result OSAddFileType(uint8_t* list, Tag code, std::string_view description,
                     std::optional<std::string_view> extension)
{
    int32_t count = field(list, count_field);
    if (count >= field(list, capacity_field))
        return GEN_ERR_OUT_OF_RANGE;
    std::string ext = extension ? std::string(*extension) : extension_of_code(code);
    size_t needed = description.size() + ext.size() + 2;
    size_t free = field(list, free_bytes);
    if (needed > free)
        return GEN_ERR_BUFFER_TOO_SMALL;
    // Texts fill the free tail from its front: with 100 bytes and 62 free, the first goes to 38.
    // "Text" and "txt" take 9 bytes with their NULs, so the next goes to 47.
    size_t at = field(list, total_size) - free;
    std::memcpy(list + code_offset(count), &code.value, 4);
    write16(list, position_offset(list, count), at);
    std::memcpy(list + at, description.data(), description.size());
    std::memcpy(list + at + description.size() + 1, ext.data(), ext.size());
    write16(list, free_bytes * 2, free - needed);
    write16(list, count_field * 2, count + 1);
    return count + 1;
}

Result OSGetFileType(const uint8_t* list, int32_t n, Tag* code, std::string* description,
                     std::string* extension)
{
    if (!list)
        return GEN_ERR_NULL_POINTER;
    if (list == all_file_types)
        return GEN_ERR_UNSUPPORTED;
    if (n < 1 || n > field(list, capacity_field))
        return GEN_ERR_OUT_OF_RANGE;
    // Between count and capacity the slot exists but holds nothing, hence a different error.
    if (n > field(list, count_field))
        return GEN_ERR_NOT_FOUND;
    if (code)
        std::memcpy(&code->value, list + code_offset(n - 1), 4);
    // Needed even when no description is asked for, since its length locates the extension.
    std::string_view desc = text_at(list, read16(list, position_offset(list, n - 1)));
    if (description)
        *description = desc;
    if (extension)
        *extension = text_at(list, read16(list, position_offset(list, n - 1)) + desc.size() + 1);
    return 0;
}

std::vector<FileFilter> file_filters(const uint8_t* list)
{
    if (!list)
        return {};
    if (list == all_file_types)
        return {{"Tutti i file (*;*.)", "*;*.", ""}};
    std::vector<FileFilter> filters;
    for (int32_t n = 1; n <= field(list, count_field); ++n) {
        Tag code;
        FileFilter filter;
        (void)OSGetFileType(list, n, &code, &filter.description, &filter.extension);
        if (filter.description.empty())
            filter.description = "Files di tipo " + code.text();
        filter.pattern = "*." + filter.extension;
        filters.push_back(std::move(filter));
    }
    return filters;
}

int32_t OSBuildFileFilter(std::string* out, const uint8_t* list)
{
    out->clear();
    if (!list)
        return 0;
    for (const FileFilter& filter : file_filters(list)) {
        out->append(filter.description).push_back('\0');
        out->append(filter.pattern).push_back('\0');
    }
    // "Text" with "*.txt" gives 5 + 6 + 1 = 12 bytes; a list without entries gives 1.
    out->push_back('\0');
    return static_cast<int32_t>(out->size());
}

// The first match wins. The code is overwritten for each entry tried, so it counts only when the
// result is not 0.
int32_t find_file_type_of_name(const uint8_t* list, std::string_view name, Tag* code)
{
    if (!list || list == all_file_types)
        return 0;
    std::string_view ext = extension_of_name(name);
    std::string entry_ext;
    for (int32_t n = 1; n <= field(list, count_field); ++n)
        if (OSGetFileType(list, n, code, nullptr, &entry_ext) == 0 && same_ignoring_case(entry_ext, ext))
            return n;
    return 0;
}

} // namespace velto
