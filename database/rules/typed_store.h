#pragma once
// Declared records through a rule's store: read, found by a key, written and
// cards taken apart, so that the rules speak in fields and never in offsets.

#include "database/results.h"
#include "database/rules/rule.h"
#include "database/rules/zeroed_record.h"
#include "records/record_support.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

namespace velto::db {

template <class R>
R record_of(const Bytes& bytes)
{
    // Every byte given: nothing to clear first, which costs on the large records.
    if constexpr (std::is_trivially_copyable_v<R>)
        if (bytes.size() >= sizeof(R)) {
            std::array<unsigned char, sizeof(R)> raw;
            std::memcpy(raw.data(), bytes.data(), sizeof(R));
            return std::bit_cast<R>(raw);
        }
    R record{};
    std::memcpy(static_cast<void*>(&record), bytes.data(), std::min(bytes.size(), sizeof record));
    return record;
}

template <class R>
Bytes bytes_of_record(const R& record)
{
    return Bytes(reinterpret_cast<const char*>(&record), sizeof record);
}

// Straight into the record when the bytes cover it, without a copy between.
template <class R>
void copy_record(const Bytes& bytes, R& out)
{
    if constexpr (std::is_trivially_copyable_v<R>)
        if (bytes.size() >= sizeof(R)) {
            std::memcpy(static_cast<void*>(&out), bytes.data(), sizeof(R));
            return;
        }
    out = record_of<R>(bytes);
}

// The bytes of one typed read or write, from buffers the thread reuses: a rule
// reads many records a write, and each fresh buffer was an allocation. A read
// made while another is still open takes a buffer of its own.
class ScratchBytes
{
public:
    ScratchBytes()
    {
        if (!spare().empty()) {
            bytes = std::move(spare().back());
            spare().pop_back();
        }
    }
    ~ScratchBytes()
    {
        bytes.clear();
        spare().push_back(std::move(bytes));
    }
    ScratchBytes(const ScratchBytes&) = delete;
    ScratchBytes& operator=(const ScratchBytes&) = delete;

    Bytes bytes;

private:
    static std::vector<Bytes>& spare()
    {
        thread_local std::vector<Bytes> buffers;
        return buffers;
    }
};

// The fields a key's search form holds (`find_last_key` gives it), as its first
// listing places them in a record; the rest zero.
template <class R>
requires std::is_trivially_copyable_v<R> R record_of_key(const RecordKey<R>& by, std::string_view raw)
{
    std::array<unsigned char, sizeof(R)> bytes{};
    size_t at = 0;
    for (const KeyPart& part : by.parts()) {
        if (at + part.size > raw.size() || size_t{part.offset} + part.size > bytes.size())
            break;
        std::memcpy(bytes.data() + part.offset, raw.data() + at, part.size);
        at += part.size;
    }
    return std::bit_cast<R>(bytes);
}

template <class R>
std::vector<R> rows_of_card(const Card& card)
{
    std::vector<R> rows;
    rows.reserve(card.rows.size());
    for (const Bytes& row : card.rows)
        rows.push_back(record_of<R>(row));
    return rows;
}

template <class R>
[[nodiscard]] Result read_record(RuleStore& store, int32_t id, R& out)
{
    ScratchBytes scratch;
    TRY(store.read(R::tag, id, scratch.bytes));
    copy_record(scratch.bytes, out);
    return 0;
}

// The first record whose key begins with `key`; no_record when none does.
template <class R>
[[nodiscard]] Result find_record(RuleStore& store, const RecordKey<R>& by, std::string_view key, R& out,
                                 int32_t* id = nullptr)
{
    ScratchBytes scratch;
    auto raw = std::span(reinterpret_cast<const unsigned char*>(key.data()), key.size());
    TRY(store.find(R::tag, by.number, raw, scratch.bytes, id));
    copy_record(scratch.bytes, out);
    return 0;
}

// The id of that record, without reading it.
template <class R>
[[nodiscard]] Result find_record_id(RuleStore& store, const RecordKey<R>& by, std::string_view key,
                                    int32_t& id)
{
    auto raw = std::span(reinterpret_cast<const unsigned char*>(key.data()), key.size());
    return store.find_id(R::tag, by.number, raw, id);
}

// A record looked up by its code: none when no record has it, and a failed read
// as `error`, so that a rule never goes on as if the record were missing.
template <class R>
struct FoundByCode
{
    std::optional<R> record;
    Result error = 0;
    explicit operator bool() const { return record.has_value(); }
    const R& operator*() const { return *record; }
    const R* operator->() const { return &*record; }
};

template <class R>
FoundByCode<R> find_by_code(RuleStore& store, const RecordKey<R>& by, std::string_view code)
{
    R record{};
    Result found = find_record(store, by, code, record);
    if (found == no_record)
        return {};
    if (failed(found))
        return {std::nullopt, found};
    return {record, 0};
}

// Id 0 adds; the record comes back as stored. Gives the id.
template <class R>
[[nodiscard]] Result write_record(RuleStore& store, int32_t id, R& record)
{
    ScratchBytes scratch;
    scratch.bytes.assign(reinterpret_cast<const char*>(&record), sizeof record);
    Result written = store.write(R::tag, id, scratch.bytes);
    if (succeeded(written))
        copy_record(scratch.bytes, record);
    return written;
}

// The same for a record the rule is done with: what the store made of it is not copied back.
template <class R>
[[nodiscard]] Result write_record_once(RuleStore& store, int32_t id, const R& record)
{
    ScratchBytes scratch;
    scratch.bytes.assign(reinterpret_cast<const char*>(&record), sizeof record);
    return store.write(R::tag, id, scratch.bytes);
}

// A key's integer as its search bytes.
template <class Integer>
requires std::is_integral_v<Integer> std::string integer_key(Integer value)
{
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

// A key's integer, choice or packed fields as the raw bytes the store searches by;
// they live as long as `value`.
template <class Key>
requires std::is_trivially_copyable_v<Key> std::span<const unsigned char> key_bytes(const Key& value)
{
    return {reinterpret_cast<const unsigned char*>(&value), sizeof value};
}

// A key built through its declaration (`Record::keys::by_...`), as the finds take it.
template <class Key>
requires requires(const Key& key)
{
    key.bytes();
}
std::string_view key_text(const Key& key)
{
    std::span<const unsigned char> bytes = key.bytes();
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// A code as stored, without the blanks or zero bytes after it.
inline std::string_view trimmed_code(std::string_view stored)
{
    size_t end = stored.size(); // codes are short: a plain loop beats a search of a set of two
    while (end > 0 && (stored[end - 1] == ' ' || stored[end - 1] == '\0'))
        --end;
    return stored.substr(0, end);
}

} // namespace velto::db
