#pragma once
// File type codes and names: a file name's extension as a four-character code
// and back, and copying a text into a fixed-size buffer with padding,
// shortening and case options.

#include "platform/core/tag.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace velto {

// Longer or irregular extensions for some codes; a table ends with code 0.
struct TypeTextEntry
{
    uint32_t code;
    const char* text;
};

enum FileTypeFlags : int32_t
{
    type_remove_extension = 0x01,
    type_remove_matching = 0x02, // only when the extension's code is the one given
    type_append_extension = 0x04,
    type_blank_fill = 0x08,      // missing characters of a short extension are blanks, else zero bytes
    type_four_characters = 0x10, // a code becomes up to four characters, else three
};

// The text of a code (from the table when it has one); answers its length.
int32_t UTTypeCodeToText(Tag code, std::string* out, int32_t flags, const TypeTextEntry* table);
// The code of the name's extension (0 when it has none, or one of more than
// four characters); with `out`, the name with its extension changed as the flags say.
Tag UTChangeFileExtension(std::string_view name, int32_t flags, Tag code, std::string* out,
                          const TypeTextEntry* table);
// The same, appending `extension` as it is written.
Tag UTChangeFileExtension(std::string_view name, int32_t flags, std::string_view extension, std::string* out);

enum CopyStringFlags : int32_t
{
    copy_cut_with_dot = 0x01,  // a text too long ends with '.'
    copy_dot_in_middle = 0x02, // a text too long loses characters in the middle, marked by '.'
    copy_lower = 0x08,
    copy_upper = 0x10,
    copy_capitalise = 0x20, // the first character upper, the rest lower
    copy_swap_case = 0x40,
    copy_pad_with_nuls = 0x80,
    copy_pad_with_blanks = 0x100, // no NUL follows then
};

// Copies the text (up to its first NUL) into `size` bytes of `buffer` (size -1:
// the text's length + 1); answers the bytes used.
int32_t UTCopyString(char* buffer, std::string_view text, int32_t size, int32_t flags);

} // namespace velto
