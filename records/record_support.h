#pragma once
// What every generated record declaration stands on: the stored value types,
// flag sets, keys, the field information beside the descriptors, and the
// columns of the record's exchange map.
//
//     Bank bank;
//     bank.apply_defaults();
//     RecordImage image = record_image(bank);        // for layouts, grids, reports
//     std::vector<uint8_t> iems = exchange_map_of<Bank>();

#include "platform/core/error.h"
#include "platform/core/tag.h"
#include "platform/dates/day_number.h"
#include "platform/numbers/decimal_value.h"
#include "platform/text/fixed_text.h"
#include "records/archive_layout.h"
#include "storage/layout/field_desc.h"
#include "storage/layout/record.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

namespace velto {

// The named bits of a flags field, stored little-endian in the field's bytes.
template <class Bit>
class FlagSet
{
public:
    using Bits = std::underlying_type_t<Bit>;

    constexpr FlagSet() = default;
    constexpr bool has(Bit bit) const { return (bits() & static_cast<Bits>(bit)) != 0; }
    constexpr void set(Bit bit, bool on = true)
    {
        store(on ? bits() | static_cast<Bits>(bit) : bits() & ~static_cast<Bits>(bit));
    }
    // A part: the number kept in the bits of a mask of several bits.
    template <class Value = Bits>
    constexpr Value part(Bit mask) const
    {
        auto m = static_cast<Bits>(mask);
        return static_cast<Value>((bits() & m) / lowest_bit(m));
    }
    template <class Value>
    constexpr void set_part(Bit mask, Value value)
    {
        auto m = static_cast<Bits>(mask);
        store(static_cast<Bits>((bits() & ~m) | ((static_cast<Bits>(value) * lowest_bit(m)) & m)));
    }
    constexpr void set_bits(Bits value) { store(value); }
    constexpr Bits bits() const
    {
        Bits value = 0;
        for (size_t i = sizeof(Bits); i-- > 0;)
            value = static_cast<Bits>(value << 8 | bytes_[i]);
        return value;
    }
    friend constexpr bool operator==(const FlagSet&, const FlagSet&) = default;

private:
    static constexpr Bits lowest_bit(Bits mask) { return static_cast<Bits>(mask & (~mask + 1)); }
    constexpr void store(Bits value)
    {
        for (size_t i = 0; i < sizeof(Bits); ++i)
            bytes_[i] = static_cast<unsigned char>(value >> (8 * i));
    }
    unsigned char bytes_[sizeof(Bits)]{};
};

// A key's bytes, in the order they are compared.
struct KeyPart
{
    uint16_t offset = 0;
    uint16_t size = 0;
};

inline constexpr size_t max_key_parts = 6;

// A key of one archive; the record type lets a scan hand back typed records.
template <class Record>
struct RecordKey
{
    uint16_t number = 0;
    bool unique = false;
    std::array<KeyPart, max_key_parts> part_list{};
    uint8_t part_count = 0;
    Result duplicate = 0; // what a duplicate of a unique key is refused with

    constexpr std::span<const KeyPart> parts() const { return std::span(part_list).first(part_count); }
    constexpr uint16_t length() const
    {
        uint16_t total = 0;
        for (const KeyPart& part : parts())
            total = static_cast<uint16_t>(total + part.size);
        return total;
    }
};

// What a field descriptor does not say: the field's name, its caption and the
// archive its code is looked up in. Each record's `info` runs beside its `fields`.
struct FieldInfo
{
    Tag tag;
    std::string_view name;
    std::string_view caption; // Windows-1252
    Tag lookup;
    uint8_t lookup_key = 1;       // the key of `lookup` the code is found by
    std::string_view export_name; // what exports call it; empty: its name
};

// A column a list shows until its user chooses.
struct DefaultColumn
{
    Tag field;
    bool described = false; // the text of the record the code names, not the code
    uint8_t width = 0;      // characters; 0 keeps the field's own
};

// One named value of a choice field: `field` as `FieldInfo::name` gives it.
struct ChoiceName
{
    std::string_view field;
    std::string_view name;
    int32_t value = 0;
};

inline constexpr size_t max_exchange_path = 6;

// One column of an exchange line: the path of the value and its heading name.
struct ExchangeColumn
{
    std::array<uint32_t, max_exchange_path> items{};
    uint8_t length = 0;
    std::string_view name;

    constexpr FieldPath path() const { return std::span(items).first(length); }
};

template <class Record>
RecordImage record_image(Record& record)
{
    static_assert(std::is_trivially_copyable_v<Record> && alignof(Record) == 1);
    return {Record::fields, Record::size, reinterpret_cast<uint8_t*>(&record)};
}

// `from`'s fields into those of `to` under the same tags, each converted to its field's type.
template <class From, class To>
void copy_by_tag(From from, To& to)
{
    RLCopyFieldsByTag(record_image(from), record_image(to));
}

// A record as a new one starts: texts blank, numbers and dates zero.
template <class Record>
Record cleared_record()
{
    Record record{};
    RLClearRecord(record_image(record));
    return record;
}

// The stored 'iems' map whose default list is these columns.
std::vector<uint8_t> exchange_map_of(std::span<const ExchangeColumn> columns);

template <class Record>
std::vector<uint8_t> exchange_map_of()
{
    return exchange_map_of(Record::exchange);
}

// Records are packed, so a member may sit at any address: these read and write
// one through its member pointer byte by byte instead of by an unaligned access.
template <class Record, class T>
size_t member_offset(T Record::*member)
{
    static const Record probe{};
    return static_cast<size_t>(reinterpret_cast<const unsigned char*>(&(probe.*member)) -
                               reinterpret_cast<const unsigned char*>(&probe));
}

// The record is of the member's class, or a page that holds that record.
template <class Record, class T>
T get_member(const std::type_identity_t<Record>& record, T Record::*member)
{
    T value;
    std::memcpy(&value, reinterpret_cast<const unsigned char*>(&record) + member_offset(member),
                sizeof value);
    return value;
}

template <class Record, class T>
void set_member(std::type_identity_t<Record>& record, T Record::*member, T value)
{
    std::memcpy(reinterpret_cast<unsigned char*>(&record) + member_offset(member), &value, sizeof value);
}

// The stored bytes of a key's first `parts` fields of a record, in key order:
// where a scan of that key starts.
template <class Record>
std::vector<unsigned char> key_prefix(const RecordKey<Record>& key, const Record& record, size_t parts)
{
    std::vector<unsigned char> bytes;
    const auto* data = reinterpret_cast<const unsigned char*>(&record);
    for (const KeyPart& part : key.parts().first(std::min(parts, key.parts().size())))
        bytes.insert(bytes.end(), data + part.offset, data + part.offset + part.size);
    return bytes;
}

} // namespace velto
