// Naming keys and building search keys from values.
#include "storage/keyed/keys.h"

#include <cstring>

namespace velto {

namespace {

bool is_text_segment(const KeySegment& segment)
{
    return field_type_of(segment.type_word) == FieldType::text;
}

// A key is named by its tag, from first_tag_key upwards, or by its 1-based tree number. With
// entries that open, join, open, number 2 names the third entry; the joining second one can be
// reached only by its tag.
bool names_entry(const KeyDescription& keys, size_t entry, KeyName key)
{
    if (key >= first_tag_key)
        return keys.entries[entry].tag.value == key;
    return keys.entries[entry].opens_tree() && tree_of_entry(keys, entry) + 1 == static_cast<int>(key);
}

// One segment from a value: a text blank-padded, anything else copied and, unless raw, turned.
void put_value(const KeySegment& segment, const void* value, bool raw, char* to)
{
    if (is_text_segment(segment)) {
        // The text ends at its NUL or at the segment's length, whichever comes first, so a longer
        // text is cut. "ab" in a segment of 5 becomes "ab" and three blanks.
        size_t length = strnlen(static_cast<const char*>(value), segment.length);
        std::memcpy(to, value, length);
        std::memset(to + length, ' ', segment.length - length);
        return;
    }
    // The value must supply at least segment.length bytes. Turning happens at the destination, so
    // the caller's value stays as it was.
    std::memcpy(to, value, segment.length);
    if (!raw)
        flip_segment(segment, reinterpret_cast<std::byte*>(to));
}

// Where the key bytes begin in a key record: after the length of a text key.
size_t key_start(const FITreeHandle& tree)
{
    return is_text_key(tree.desc.key_type) ? 1 : 0;
}

} // namespace

// Returns the 1-based number of the tree, which for a joining entry is the tree it shares. A file
// without keys gives GEN_ERR_NOT_FOUND, a name that matches no entry GEN_ERR_BAD_PARAM. `entry`
// may be null; otherwise it receives a pointer into the file's own description, not a copy.
Result FIFindKey(const FIKeyedFile& file, KeyName key, const KeyEntryDesc** entry)
{
    const KeyDescription& keys = file.entry.keys;
    if (keys.entries.empty() || file.entry.tree_count <= 0)
        return GEN_ERR_NOT_FOUND;
    for (size_t i = 0; i < keys.entries.size(); ++i) {
        if (!names_entry(keys, i, key))
            continue;
        if (entry)
            *entry = &keys.entries[i];
        return tree_of_entry(keys, i) + 1;
    }
    return GEN_ERR_BAD_PARAM;
}

// On success the result is the positive tree number, not 0. The handle belongs to file.trees and
// is gone once close_key_trees has run.
Result key_tree(FIKeyedFile& file, KeyName key, FITreeHandle** tree, const KeyEntryDesc** entry)
{
    Result number = FIFindKey(file, key, entry);
    if (failed(number))
        return number;
    if (static_cast<size_t>(number) > file.trees.size())
        return GEN_ERR_NOT_OPEN; // opened without its keys
    *tree = &file.trees[static_cast<size_t>(number) - 1];
    return number;
}

Result FIGetKeyLength(const FIKeyedFile& file, KeyName key, std::span<const std::byte> record,
                      std::span<std::byte> buffer)
{
    const KeyEntryDesc* entry = nullptr;
    TRY(FIFindKey(file, key, &entry));
    auto length = static_cast<Result>(entry->length());
    // With either span empty the call only reports the length, so a caller can size its buffer
    // first.
    if (buffer.empty() || record.empty())
        return length;
    if (buffer.size() < entry->length())
        return GEN_ERR_BAD_PARAM;
    size_t at = 0;
    for (const KeySegment& segment : entry->segments) {
        if (segment.offset + segment.length > record.size())
            return GEN_ERR_BAD_PARAM;
        // Copied as stored, without the turning build_key_bytes does, so these bytes are not in
        // the order the tree compares.
        std::memcpy(buffer.data() + at, record.data() + segment.offset, segment.length);
        at += segment.length;
    }
    return length;
}

// Builds a search key from the first `given` segments, with one value for each. Flags above
// key_flip_flags_limit mean that values which are not text are already in key order and are copied
// unchanged.
Result FIMakeKeyPart(FIKeyedFile& file, KeyPosition& at, int flags, int given, KeyName key,
                     std::initializer_list<const void*> values)
{
    FITreeHandle* tree = nullptr;
    const KeyEntryDesc* entry = nullptr;
    TRY(key_tree(file, key, &tree, &entry));
    // Zero or less asks for all segments, and more than exist is cut down: with three segments, 0
    // gives 3, 2 gives 2 and 5 gives 3.
    size_t wanted = given <= 0 ? entry->segments.size() : std::min<size_t>(given, entry->segments.size());
    if (values.size() < wanted)
        return GEN_ERR_BAD_PARAM;
    // Segments without a value stay zero, the lowest bytes in a byte-by-byte comparison, so a
    // partial key sorts no later than full keys that begin the same way.
    std::string bytes(entry->length(), '\0');
    size_t offset = 0;
    // The step adds the current segment's length before moving `i` on, so `offset` is the start of
    // segment `i` in the key.
    for (size_t i = 0; i < entry->segments.size(); offset += entry->segments[i++].length)
        if (i < wanted)
            put_value(entry->segments[i], values.begin()[i], flags > key_flip_flags_limit,
                      bytes.data() + offset);
    return FIBuildKey(*tree, at, bytes, 0);
}

Result FIMakeKey(FIKeyedFile& file, KeyPosition& at, KeyName key, std::initializer_list<const void*> values)
{
    return FIMakeKeyPart(file, at, 0, 0, key, values);
}

Result FIMakeKeyFromText(FIKeyedFile& file, KeyPosition& at, KeyName key, std::string_view text)
{
    FITreeHandle* tree = nullptr;
    const KeyEntryDesc* entry = nullptr;
    TRY(key_tree(file, key, &tree, &entry));
    std::string bytes(entry->length(), '\0');
    // Only the first segment takes the text; the ones after it stay zero. An entry without
    // segments has no room, and nothing is copied.
    size_t room = entry->segments.empty() ? 0 : entry->segments.front().length;
    // Cut at the first NUL, then at the segment's length. Without a NUL, find gives npos and the
    // whole text is kept.
    text = text.substr(0, text.find('\0')).substr(0, room);
    std::memcpy(bytes.data(), text.data(), text.size());
    std::memset(bytes.data() + text.size(), ' ', room - text.size());
    return FIBuildKey(*tree, at, bytes, 0);
}

// Turns a key's bytes back into stored order in place. Since turning is its own inverse, a second
// call restores key order. Flags above key_flip_flags_limit leave the bytes alone, as in
// FIMakeKeyPart.
Result FIUnflipKey(const FIKeyedFile& file, KeyName key, int flags, KeyPosition& at)
{
    const KeyEntryDesc* entry = nullptr;
    Result number = FIFindKey(file, key, &entry);
    if (failed(number) || flags > key_flip_flags_limit)
        return failed(number) ? number : Result{0};
    // The length byte of a text key must not be turned along with the segments. When the tree is
    // not open its type cannot be asked, and the offset starts at 0.
    size_t offset = static_cast<size_t>(number) <= file.trees.size() ? key_start(file.trees[number - 1]) : 0;
    for (const KeySegment& segment : entry->segments) {
        // A key shorter than its description has only its leading whole segments turned; the rest
        // is left and the call still succeeds.
        if (offset + segment.length > at.bytes.size())
            break;
        flip_segment(segment, at.bytes.data() + offset);
        offset += segment.length;
    }
    return 0;
}

} // namespace velto
