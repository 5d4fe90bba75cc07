/*
 * Builds dictionary entries as raw bytes and gives tests a fresh folder to use them in.
 * dict_entry() assembles an entry with put16() and put32(); KeyedTest::make_dictionary() stores it
 * as file 1 of a new dictionary and opens that. Tests then create and open data files through
 * dictionary_, naming them with spec() for the library and path() for the file system, both in the
 * same folder.
 */
#pragma once
// A dictionary with one keyed file in a fresh folder, written byte by byte
// as a dictionary editor would store it.

#include "storage/container/lock.h"
#include "storage/keyed/keyed_file.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <vector>

namespace velto::testing {

using Bytes = std::vector<std::byte>;

// Least significant byte first, whatever the compiler's target; put32() keeps the same order by
// writing the low half first, so 0x01020304 becomes 04 03 02 01.
inline void put16(Bytes& out, uint16_t v)
{
    out.push_back(std::byte(v));
    out.push_back(std::byte(v >> 8));
}
inline void put32(Bytes& out, uint32_t v)
{
    put16(out, uint16_t(v));
    put16(out, uint16_t(v >> 16));
}

// One key as dict_entry() writes it. Negative tree_flags give the key a tree of its own. The
// length is stored as given and not compared with the segments, so a test has to keep them in
// step.
struct StoredKey
{
    int16_t tree_flags;
    uint16_t key_type;
    Tag tag;
    uint16_t key_length;
    std::vector<KeySegment> segments;
};

// An 'fdic' entry in the machine's order.
inline Bytes dict_entry(int32_t record_size, uint32_t options, std::string_view name,
                        const std::vector<StoredKey>& keys = {},
                        const std::vector<FieldDesc>& field_list = {})
{
    // Four bytes of header, then 12 bytes for each key and 6 for each of its segments.
    Bytes keydesc;
    put16(keydesc, uint16_t(keys.size()));
    put16(keydesc, 0);
    int trees = 0;
    for (const StoredKey& key : keys) {
        trees += key.tree_flags < 0;
        put16(keydesc, uint16_t(key.segments.size()));
        put16(keydesc, uint16_t(key.tree_flags));
        put16(keydesc, key.key_type);
        put32(keydesc, key.tag.value);
        put16(keydesc, key.key_length);
        for (const KeySegment& s : key.segments) {
            put16(keydesc, s.offset);
            put16(keydesc, s.length);
            put16(keydesc, s.type_word);
        }
    }
    // A header of 12 bytes is written even without fields, followed by 12 bytes for each field.
    Bytes fields;
    put16(fields, uint16_t(field_list.size()));
    put16(fields, uint16_t(record_size));
    put32(fields, 0);
    put32(fields, 0);
    for (const FieldDesc& field : field_list) {
        put32(fields, field.tag.value);
        put16(fields, field.type_word);
        put16(fields, field.size);
        put16(fields, field.offset);
        put16(fields, field.count);
    }
    // The fixed part takes 52 bytes and the name 64, so the field list starts at 116. The key
    // description follows it, then 8 zero bytes for each tree. The damage tests patch by these
    // offsets.
    Bytes out;
    put32(out, 0);
    put16(out, uint16_t(keys.empty() ? entry_has_fields : entry_has_fields | entry_has_keys));
    out.resize(out.size() + 10);
    put32(out, uint32_t(record_size));
    put32(out, options);
    put32(out, 0);
    put32(out, 0);
    put32(out, uint32_t(trees));
    put32(out, 0);
    put32(out, uint32_t(fields.size()));
    // The key description has 4 bytes even with no keys, so its size is written as 0 and the block
    // is left out below, in step with the flag above.
    put32(out, uint32_t(keys.empty() ? 0 : keydesc.size()));
    put32(out, 0);
    Bytes text(64);
    // The name must fit in 64 bytes, as its length is not checked; the rest of the field stays
    // zero.
    std::memcpy(text.data(), name.data(), name.size());
    out.insert(out.end(), text.begin(), text.end());
    out.insert(out.end(), fields.begin(), fields.end());
    if (!keys.empty())
        out.insert(out.end(), keydesc.begin(), keydesc.end());
    out.resize(out.size() + 8 * trees);
    return out;
}

class KeyedTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static_cast<void>(FIInitPackage());
        ASSERT_EQ(FIInitKeyedFiles(nullptr), 0);
        // Process number and test name keep tests that run at the same time apart. Whatever an
        // earlier run left under that name is removed first.
        folder_ = std::filesystem::temp_directory_path() /
                  ("velto-keyed-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        // spec() builds on folder_, so this has to come after the folder is set.
        location_.folder = spec("");
    }
    void TearDown() override
    {
        // The dictionary file lies in the folder, so it is closed before the folder is removed.
        static_cast<void>(FICloseDictionary(dictionary_));
        static_cast<void>(FIExitKeyedFiles());
        std::filesystem::remove_all(folder_);
    }
    FileSpec spec(std::string_view name) const
    {
        FileSpec spec;
        // The closing slash marks the path as a folder; the file name is set separately.
        EXPECT_EQ(FAPathToFileSpec(&spec, folder_.string() + "/", true), 0);
        EXPECT_EQ(spec.set_name(name), 0);
        return spec;
    }
    // Writes the dictionary with `entry` as file 1 and opens it.
    void make_dictionary(const Bytes& entry)
    {
        // A test may call this several times. The dictionary opened before is closed first, since
        // the new one is written under the same name.
        static_cast<void>(FICloseDictionary(dictionary_));
        ASSERT_EQ(FICreateDictionaryFile(spec("dati.dict"), Tag("VELT")), 0);
        RFFile rf;
        ASSERT_EQ(RFOpenFile(rf, spec("dati.dict"), 3), 0);
        ASSERT_EQ(RFPutResource(rf, dictionary_resource, 1, entry.data(), int32_t(entry.size())), 0);
        ASSERT_EQ(RFCloseFile(rf), 0);
        ASSERT_EQ(FIOpenDictionary(dictionary_, nullptr, spec("dati.dict"), &location_, 0), 0);
    }
    std::filesystem::path path(const std::string& name) const { return folder_ / name; }

    std::filesystem::path folder_;
    FILocation location_;
    FIDictionary dictionary_;
};

inline Bytes record_of(int32_t size, uint32_t value)
{
    // The size must be at least 4, as the value is copied over the first four bytes; the rest
    // stays blank.
    Bytes record(size_t(size), std::byte{' '});
    std::memcpy(record.data(), &value, 4);
    return record;
}

} // namespace velto::testing
