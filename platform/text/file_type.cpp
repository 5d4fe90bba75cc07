/*
 * Turns a file name's extension into a Tag and back, replaces extensions, and copies text into
 * fixed-size buffers. Both UTChangeFileExtension overloads find and perhaps strip the extension
 * through trimmed_name, then append a new one if asked; the first gets its text from
 * UTTypeCodeToText. UTCopyString stands apart: it copies, pads or shortens first and applies the
 * case options last, to the text but not to the padding.
 */
#include "platform/text/file_type.h"

#include "platform/text/strings.h"

#include <algorithm>
#include <cstring>

namespace velto {

namespace {

const char* table_text(Tag code, const TypeTextEntry* table)
{
    // Code 0 ends the table, so a zero code is never found in it; a null table counts as empty.
    for (; table && table->code != 0; ++table)
        if (table->code == code.value)
            return table->text;
    return nullptr;
}

// Where the extension begins (after its '.'), or npos when the name has none.
size_t extension_start(std::string_view name)
{
    // A ':' or '\' after the last dot means the dot belongs to a directory: C:\a.b\file has no
    // extension. A name that ends in its dot gives name.size(), an empty extension.
    size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || name.find_first_of(":\\", dot) != std::string_view::npos)
        return std::string_view::npos;
    return dot + 1;
}

Tag extension_code(std::string_view extension, int32_t flags)
{
    if (extension.empty() || extension.size() > 4)
        return Tag();
    return UTParseTag(extension, (flags & type_blank_fill) ? tag_blank_fill : 0);
}

// The name without its extension when the flags ask for that, and the code of the extension.
std::string trimmed_name(std::string_view name, int32_t flags, Tag code, Tag* found)
{
    size_t start = extension_start(name);
    *found = start == std::string_view::npos ? Tag() : extension_code(name.substr(start), flags);
    bool remove = (flags & type_remove_extension) || ((flags & type_remove_matching) && *found == code);
    // start lies after the dot, so start - 1 drops the dot too: report.txt has start 7 and keeps 6
    // characters.
    if (start != std::string_view::npos && remove)
        name = name.substr(0, start - 1);
    return std::string(name);
}

char change_case(char c, bool upper)
{
    if (upper && c >= 'a' && c <= 'z')
        return static_cast<char>(c - 'a' + 'A');
    if (!upper && c >= 'A' && c <= 'Z')
        return static_cast<char>(c - 'A' + 'a');
    return c;
}

// One option applies at most, tested in the order lower, upper, capitalise, swap. Only ASCII
// letters change.
void apply_case(char* text, int32_t count, int32_t flags)
{
    for (int32_t i = 0; i < count; ++i) {
        char c = text[i];
        if (flags & copy_lower)
            c = change_case(c, false);
        else if (flags & copy_upper)
            c = change_case(c, true);
        else if (flags & copy_capitalise)
            c = change_case(c, i == 0);
        else if (flags & copy_swap_case)
            c = change_case(c, c >= 'a' && c <= 'z');
        text[i] = c;
    }
}

// A text that does not fit: size - 1 characters, shortened as the flags ask, and a NUL.
void copy_shortened(char* buffer, std::string_view text, int32_t size, int32_t flags)
{
    // size must be at least 2, or room - 1 below would wrap around; UTCopyString handles size 1
    // itself. With size 5 and copy_cut_with_dot, abcdefg becomes "abc." and a NUL.
    auto room = static_cast<size_t>(size - 1);
    if (flags & copy_cut_with_dot) {
        std::memcpy(buffer, text.data(), room - 1);
        buffer[room - 1] = '.';
    } else if (flags & copy_dot_in_middle) {
        size_t head = room / 2;
        std::memcpy(buffer, text.data(), head);
        buffer[head] = '.';
        std::memcpy(buffer + head + 1, text.data() + head, room - head - 1);
    } else {
        std::memcpy(buffer, text.data(), room);
    }
    buffer[room] = '\0';
}

} // namespace

int32_t UTTypeCodeToText(Tag code, std::string* out, int32_t flags, const TypeTextEntry* table)
{
    std::string text;
    if (const char* known = table_text(code, table)) {
        text = known;
    } else {
        // This limit is for codes spelled out here; a text from the table is taken whole, whatever
        // its length.
        size_t most = (flags & type_four_characters) ? 4 : 3;
        for (char c : code.chars()) {
            if (c == '\0' || text.size() == most)
                break;
            text += c;
        }
    }
    if (out)
        *out = text;
    return static_cast<int32_t>(text.size());
}

// *out is assigned last, from a separate string, so name may be a view of that same string.
Tag UTChangeFileExtension(std::string_view name, int32_t flags, Tag code, std::string* out,
                          const TypeTextEntry* table)
{
    Tag found;
    std::string changed = trimmed_name(name, flags, code, &found);
    if (!out)
        return found;
    if (flags & type_append_extension) {
        std::string extension;
        (void)UTTypeCodeToText(code, &extension, flags, table);
        changed += '.' + extension;
    }
    *out = std::move(changed);
    return found;
}

// Has no code to compare with and passes Tag(). An extension of more than four characters also
// gives Tag(), so it would count as matching if type_remove_matching were left in the flags.
Tag UTChangeFileExtension(std::string_view name, int32_t flags, std::string_view extension, std::string* out)
{
    Tag found;
    // A text is never the code of an extension, so only an unconditional removal applies.
    std::string changed = trimmed_name(name, flags & ~type_remove_matching, Tag(), &found);
    if (!out)
        return found;
    if (flags & type_append_extension)
        changed += '.' + std::string(extension);
    *out = std::move(changed);
    return found;
}

int32_t UTCopyString(char* buffer, std::string_view text, int32_t size, int32_t flags)
{
    text = text.substr(0, text.find('\0'));
    auto length = static_cast<int32_t>(text.size());
    if (size == -1)
        size = length + 1;
    if (size <= 0)
        return 0;
    if (size == 1) {
        buffer[0] = '\0';
        return 0;
    }
    // Stays at size when the buffer is filled, by padding or by a shortened text with its NUL. An
    // unpadded text that fits answers its length without the NUL: abc in size 8 gives 3, abcdef in
    // size 4 gives 4.
    int32_t result = size;
    // Strictly less, to leave room for the NUL. Padding begins on that NUL, so with blanks abc in
    // size 6 becomes abc and three blanks.
    if (length < size) {
        std::memcpy(buffer, text.data(), text.size());
        buffer[length] = '\0';
        if (flags & copy_pad_with_nuls)
            std::fill(buffer + length, buffer + size, '\0');
        else if (flags & copy_pad_with_blanks)
            std::fill(buffer + length, buffer + size, ' ');
        else
            result = length;
    } else {
        copy_shortened(buffer, text, size, flags);
        length = size - 1;
    }
    apply_case(buffer, length, flags);
    return result;
}

} // namespace velto
