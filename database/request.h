#pragma once
// A request carries a card's master record with all its rows to the server
// and brings the answer back. Its first bytes are a copy of the caller's
// header, and the answer lands in the same places: the status at 10, the new
// id at 14, the counts and lengths of what came back.

#include "platform/core/tag.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

namespace velto::db {

enum class RequestCode : uint16_t
{
    read_master = 3,    // by id, or with id 0 by the key number and the raw data as key
    write_record = 4,   // one single record by id, as a Put with the checks
    add_card = 6,       // checks of a new card while it is typed
    update_card = 7,    // checks of a stored card while it is typed
    add_record = 8,     // full checks, then the add
    read_card = 9,      // the master, its rows and its variant
    update_record = 10, // full checks, then the update
    archive_info = 13,  // entries in a key
    archive_list = 18,  // every archive with its count and change word
    complete_fields = 25,
};

// Added to the card checks: the check that code sends before its own write.
inline constexpr uint16_t check_only = 0x8000;

class SimpleHeader
{
public:
    static constexpr size_t size = 144;

    Tag tag() const { return Tag(get<uint32_t>(tag_at)); }
    uint16_t code() const { return get<uint16_t>(code_at); }
    int32_t id() const { return get<int32_t>(id_at); }
    int32_t status() const { return get<int32_t>(status_at); }
    int32_t new_id() const { return get<int32_t>(new_id_at); }
    int16_t variant() const { return get<int16_t>(variant_at); }
    int32_t key_number() const { return get<int32_t>(key_number_at); }
    int32_t entries() const { return get<int32_t>(entries_at); }
    int16_t masters() const { return get<int16_t>(masters_at); }
    int16_t rows() const { return get<int16_t>(rows_at); }
    int32_t master_length() const { return get<int32_t>(master_length_at); }
    int32_t row_length() const { return get<int32_t>(row_length_at); }
    int32_t completion() const { return get<int32_t>(completion_at); }

    void fill(Tag tag, uint16_t code, int32_t id)
    {
        bytes_.fill(0);
        set(tag_at, tag.value);
        set(code_at, code);
        set(id_at, id);
    }
    void set_status(int32_t value) { set(status_at, value); }
    void set_new_id(int32_t value) { set(new_id_at, value); }
    void set_variant(int16_t value) { set(variant_at, value); }
    void set_key_number(int32_t value) { set(key_number_at, value); }
    void set_entries(int32_t value) { set(entries_at, value); }
    void set_masters(int16_t value) { set(masters_at, value); }
    void set_rows(int16_t value) { set(rows_at, value); }
    void set_master_length(int32_t value) { set(master_length_at, value); }
    void set_row_length(int32_t value) { set(row_length_at, value); }
    void set_completion(int32_t value) { set(completion_at, value); }

private:
    static constexpr size_t tag_at = 0, code_at = 4, id_at = 6, status_at = 10, new_id_at = 14;
    static constexpr size_t variant_at = 64, key_number_at = 70, entries_at = 74, masters_at = 78;
    static constexpr size_t rows_at = 80, master_length_at = 86, row_length_at = 94, completion_at = 134;

    template <typename T>
    T get(size_t at) const
    {
        T value;
        std::memcpy(&value, bytes_.data() + at, sizeof value);
        return value;
    }
    template <typename T>
    void set(size_t at, T value)
    {
        std::memcpy(bytes_.data() + at, &value, sizeof value);
    }

    std::array<unsigned char, size> bytes_{};
};
static_assert(sizeof(SimpleHeader) == SimpleHeader::size && std::is_trivially_copyable_v<SimpleHeader>);

// What the caller appends and what the server answers. The header comes
// first, so that the status word is at byte 10 of the request itself.
struct Request
{
    SimpleHeader header;
    std::string data; // the master, then the rows
    std::string raw;
    std::string answer_master, answer_rows, answer_raw;
};
static_assert(std::is_standard_layout_v<Request> && offsetof(Request, header) == 0);

// The raw answers. Request 13: the entries of a key.
#pragma pack(push, 1)
struct ArchiveInfoAnswer
{
    int32_t key_number = 0;
    int32_t records = 0;
    int32_t entries = 0;
};
// Request 18: this head, one entry per archive, then the message.
struct ArchiveListHead
{
    char file[32]{};
    int16_t message_length = 0;
};
struct ArchiveListEntry
{
    uint32_t tag = 0;
    int32_t records = 0;
    uint32_t change_word = 0;
    int16_t shared = 0;
};
#pragma pack(pop)
static_assert(sizeof(ArchiveInfoAnswer) == 12 && offsetof(ArchiveInfoAnswer, entries) == 8);
static_assert(sizeof(ArchiveListHead) == 34 && sizeof(ArchiveListEntry) == 14);

// Request 25 carries list columns of this size.
inline constexpr size_t field_entry_size = 84;

// Every append together stays below this; more is refused as no memory.
inline constexpr size_t request_capacity = 64u << 20;

} // namespace velto::db
