#pragma once
// The dictionary of keyed files: a resource file whose 'fdic' resources
// describe, per file number, the data file's name, its record size and
// options, its field list and its keys.
//
//     FIDictionary dictionary;
//     if (Result r = FIOpenDictionary(dictionary, nullptr, spec, &location, 0); failed(r))
//         return r;
//     FIDictEntry entry;
//     Result loaded = FILoadDictEntry(dictionary, 12, entry, load_descriptors);

#include "platform/files/location.h"
#include "platform/resources/resource_file.h"
#include "storage/keyed/key_desc.h"
#include "storage/layout/field_desc.h"

#include <array>
#include <string>
#include <vector>

namespace velto {

inline constexpr Tag dictionary_resource{"fdic"};
inline constexpr Tag dictionary_file_type{"DICT"};
inline constexpr size_t dict_entry_header_size = 116;
inline constexpr size_t data_name_size = 64; // with its NUL

enum DictionaryFlags : uint32_t
{
    dictionary_other_order = 0x20000,
};

enum DictEntryFlags : uint16_t
{
    entry_loaded = 0x0001,
    entry_has_keys = 0x4000,
    entry_has_fields = 0x8000,
};

enum DataFileOptions : uint32_t
{
    data_has_slots = 0x0001,
    data_other_order = 0x8000,
};

enum LoadFlags : int
{
    load_descriptors = 0x8000,
};

struct FIDictionary
{
    FILocation* location = nullptr; // of the keyed files
    FileSpec spec;
    uint32_t flags = 0;
    RFFile file;

    ByteOrder order() const { return {(flags & dictionary_other_order) != 0}; }
};

// One tree's key entry: a carried word; the tree's open handle lives with the keyed file.
struct KeyTreeEntry
{
    uint32_t carried = 0;
};

struct FIDictEntry
{
    uint32_t first_word = 0;
    uint16_t flags = 0;
    std::array<std::byte, 6> carried{};
    uint32_t word_12 = 0;
    int32_t record_size = 0;
    uint32_t options = 0;
    std::array<uint32_t, 2> carried_24{};
    int32_t tree_count = 0;
    // In the resource: the sizes of the descriptor data's parts.
    uint32_t field_list_size = 0;
    uint32_t key_desc_size = 0;
    uint32_t third_size = 0;
    std::string name; // of the data file; a '*' stands for the caller's name

    // Loaded with the descriptor data.
    std::vector<FieldDesc> fields;
    uint16_t fields_length = 0; // the record length the field list gives
    KeyDescription keys;
    std::vector<KeyTreeEntry> trees;

    bool has_slots() const { return options & data_has_slots; }
    ByteOrder file_order() const { return {(options & data_other_order) != 0}; }
};

[[nodiscard]] Result FICreateDictionaryFile(const FileSpec& spec, Tag creator,
                                            Tag type = dictionary_file_type);
// The dictionary file is in `holder` when given (a member of its container, or
// a file of its folder), else the plain file at `spec`; the holder stays open
// until the dictionary is closed.
[[nodiscard]] Result FIOpenDictionary(FIDictionary& dictionary, FILocation* holder, const FileSpec& spec,
                                      FILocation* location, uint32_t flags);
[[nodiscard]] Result FICloseDictionary(FIDictionary& dictionary);
[[nodiscard]] Result FILoadDictEntry(FIDictionary& dictionary, int32_t file_number, FIDictEntry& entry,
                                     int flags);

// The data file's spec: the name spec's folder, and the entry's name with its
// first '*' replaced by the name spec's last component.
[[nodiscard]] Result data_file_spec(const FIDictEntry& entry, const FileSpec& name_spec, FileSpec& out);

} // namespace velto
