#pragma once
// A stored record's fields by the names its declaration gives them, for code
// that fills records from text: "code", "days[1]", "proposed_accounts[0].debit_account".

#include "records/record_support.h"

#include <optional>
#include <string>
#include <string_view>

namespace velto::db::starter {

// What a declaration says of its record's fields.
struct RecordShape
{
    Tag tag;
    uint16_t size = 0;
    std::span<const FieldDesc> fields;
    std::span<const FieldInfo> info;
    std::span<const ChoiceName> choices;
};

template <class R>
constexpr RecordShape shape_of()
{
    return {R::tag, R::size, R::fields, R::info, R::choice_names};
}

// One value of a record: a field, or an element of one.
struct FieldAt
{
    std::string name;
    uint16_t offset = 0;
    uint16_t size = 0;
    uint16_t type_word = 0;
    Tag lookup; // the archive a code names, if any
    uint8_t lookup_key = 1;
};

std::optional<FieldAt> find_field(const RecordShape& shape, std::string_view name);

// Writes the text's value into the field; the reason when it cannot.
std::optional<std::string> set_field(const RecordShape& shape, const FieldAt& field, std::string_view value,
                                     unsigned char* record);

// Every value of the record that names a record of another archive.
std::vector<FieldAt> lookup_fields(const RecordShape& shape);

} // namespace velto::db::starter
