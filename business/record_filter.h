#pragma once
// The extra selections of a report, compiled into one stored block: for each
// archive a list of conditions on a record's fields, all of which must hold.
// Also the routine that turns what the user typed for a key field into the
// key's stored form.

#include "platform/core/error.h"
#include "platform/core/tag.h"
#include "storage/layout/field_desc.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velto::business {

enum class FilterOperator : int32_t
{
    no_test = 0,
    less = 1,
    less_or_equal = 2,
    greater = 3,
    greater_or_equal = 4,
    equal = 5,
    between = 6,
    begins_with = 7,
    not_equal = 8,
    contains = 9,
    in_list = 10,
};

struct FilterCondition
{
    FilterOperator op = FilterOperator::no_test;
    FieldType type = FieldType::text;
    uint32_t offset = 0;
    uint32_t size = 0;
    std::string first;      // in the field's stored form
    std::string second;     // the upper end of a range
    int32_t list_items = 0; // an in-list condition's item count, this one included
    Tag tag;
};

struct ArchiveConditions
{
    Tag archive;
    std::vector<FilterCondition> conditions;
};

struct SelectionFilter
{
    std::vector<ArchiveConditions> archives;
};

// The stored block: a count of archives, 12-byte entries {tag, count, offset
// of the first condition}, then 128-byte conditions.
inline constexpr size_t stored_condition_size = 128;
std::optional<SelectionFilter> read_selection_filter(std::span<const uint8_t> stored);
std::vector<uint8_t> write_selection_filter(const SelectionFilter& filter);

// 1 when the record passes every condition of its archive (or its archive has
// none), 0 when not. A condition on bytes past the record fails it.
int match_record_filter(Tag archive, std::span<const uint8_t> record, const SelectionFilter& filter);

// Whether a record of one of the archives' own types passes a report's extra
// selections; a report without them takes every record.
template <class Record>
bool passes_selections(const Record& record, const SelectionFilter* filter)
{
    auto bytes = std::span(reinterpret_cast<const uint8_t*>(&record), sizeof record);
    return !filter || match_record_filter(Record::tag, bytes, *filter) == 1;
}

// 0 when `part` occurs in `text` compared without case, 1 otherwise.
int text_contains(std::string_view text, std::string_view part);

// The key's stored form of a typed text, by the key field's type: texts and
// raw bytes are copied and cut to the field's size; numbers, dates and
// decimals are converted and take the field's size. Its length, or a failure
// of the conversion; any other type copies nothing and answers the text's length.
[[nodiscard]] Result build_key_from_text(std::string_view text, std::vector<uint8_t>& key,
                                         const FieldDesc& field);

} // namespace velto::business
