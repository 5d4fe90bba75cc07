/*
 * Turns a stored selection block into conditions and back, and tests raw records against them.
 * read_selection_filter decodes the whole block or refuses it; match_record_filter then finds the
 * archive's conditions, cuts each field out of the record bytes and stops at the first condition
 * that fails. Comparisons yield a sign, with 0 for a match, which holds turns into pass or fail
 * for the operator, while lists go through holds_in_list. build_key_from_text stands apart from
 * this path.
 */
#include "business/record_filter.h"

#include "platform/graphics/stored_bytes.h"
#include "platform/numbers/decimal.h"
#include "storage/layout/field_value.h"

#include <algorithm>
#include <cstring>

namespace velto::business {

namespace {

// Offsets of a stored condition.
enum ConditionOffset : size_t
{
    // Both value areas are 50 bytes, each followed directly by its length: 16 + 50 = 66 and 70 +
    // 50 = 120. The length at 66 is therefore not on a four-byte boundary, and the tag ends the
    // condition at 128 bytes.
    at_operator = 0,
    at_type = 4,
    at_offset = 8,
    at_size = 12,
    at_first = 16,
    at_first_length = 66,
    at_second = 70,
    at_second_length = 120,
    at_tag = 124,
};
constexpr size_t value_capacity = 50;
constexpr size_t archive_entry_size = 12;

int sign(int value)
{
    return (value > 0) - (value < 0);
}

char folded(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Where one text begins the other, the shorter is the lesser: "AB" against "ABC" gives -1.
int compare_folded(std::string_view a, std::string_view b)
{
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (folded(a[i]) != folded(b[i]))
            return folded(a[i]) < folded(b[i]) ? -1 : 1;
    return sign(static_cast<int>(a.size()) - static_cast<int>(b.size()));
}

std::string_view without_trailing_blanks(std::string_view text)
{
    size_t end = text.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1);
}

bool is_text(FieldType type)
{
    return type == FieldType::text || type == FieldType::coded_text;
}

uint64_t unsigned_integer(std::string_view bytes)
{
    uint64_t value = 0;
    size_t n = std::min<size_t>(bytes.size(), 8);
    for (size_t i = 0; i < n; ++i)
        value |= uint64_t{static_cast<uint8_t>(bytes[i])} << (8 * i);
    return value;
}

int64_t signed_integer(std::string_view bytes)
{
    uint64_t value = unsigned_integer(bytes);
    size_t n = std::min<size_t>(bytes.size(), 8);
    // Copies the sign bit into the unused upper bytes: FE FF reads as 65534 and becomes -2.
    // Lengths 0 and 8 are kept out because their shifts would be undefined.
    if (n > 0 && n < 8 && (value >> (8 * n - 1)) & 1)
        value |= ~uint64_t{0} << (8 * n);
    return static_cast<int64_t>(value);
}

// The field compared with one value, as the condition's type and operator say.
int compare_value(const FilterCondition& condition, std::string_view field, std::string_view value)
{
    if (is_text(condition.type)) {
        switch (condition.op) {
        case FilterOperator::equal:
        case FilterOperator::not_equal:
        case FilterOperator::in_list: {
            // Only the field is trimmed of its padding, so "AB  " equals a value "AB". The
            // operators that come here ask only whether the result is 0, so lengths may decide
            // before the letters do.
            std::string_view trimmed = without_trailing_blanks(field);
            if (trimmed.size() != value.size())
                return sign(static_cast<int>(trimmed.size()) - static_cast<int>(value.size()));
            return compare_folded(trimmed, value);
        }
        case FilterOperator::contains:
            return text_contains(field, value);
        default:
            // Only as many bytes as the value has take part, which makes ranges work on
            // beginnings: ROSSI lies between A and R, because its first letter equals R. An empty
            // value compares equal to every field.
            return compare_folded(field.substr(0, std::min(value.size(), field.size())), value);
        }
    }
    if (condition.type == FieldType::decimal) {
        // DNCompareDecimal is given one size for both operands, so the value is padded with zeros,
        // or cut, to the field's size.
        std::string padded(value);
        padded.resize(field.size(), '\0');
        return sign(DNCompareDecimal(static_cast<int>(field.size()),
                                     reinterpret_cast<const uint8_t*>(field.data()),
                                     reinterpret_cast<const uint8_t*>(padded.data())));
    }
    if (condition.type == FieldType::date) {
        // Day numbers count up from 1900 unsigned: as signed words every date after 1989 would fall before
        // it.
        uint64_t a = unsigned_integer(field), b = unsigned_integer(value);
        return (a > b) - (a < b);
    }
    // Each side is widened from its own length, so a two-byte value can be compared with a
    // four-byte field.
    int64_t a = signed_integer(field), b = signed_integer(value);
    return (a > b) - (a < b);
}

bool holds(FilterOperator op, int first, int second)
{
    switch (op) {
    case FilterOperator::less:
        return first < 0;
    case FilterOperator::less_or_equal:
        return first <= 0;
    case FilterOperator::greater:
        return first > 0;
    case FilterOperator::greater_or_equal:
        return first >= 0;
    // compare_value has already narrowed the comparison to the beginning or searched the text, so
    // 0 means a match for these three alike.
    case FilterOperator::equal:
    case FilterOperator::begins_with:
    case FilterOperator::contains:
        return first == 0;
    case FilterOperator::not_equal:
        return first != 0;
    case FilterOperator::between:
        return first >= 0 && second <= 0;
    default:
        return true;
    }
}

// An in-list condition holds when the field equals its own value or that of
// one of the item conditions after it; the item conditions hold by themselves.
bool holds_in_list(std::span<const FilterCondition> conditions, size_t at, std::string_view field)
{
    const FilterCondition& head = conditions[at];
    // An item condition that carries a count of 0 ends here and passes, leaving the decision to
    // the head of its list.
    if (head.list_items <= 0)
        return true;
    // The count includes the head: with at = 2 and list_items = 3, entries 2 to 4 are read, so at
    // least five conditions must exist. A list that runs past the end fails the record.
    if (at + static_cast<size_t>(head.list_items) > conditions.size())
        return false;
    // Items lend only their first value; the type and operator are the head's.
    for (size_t i = at; i < at + static_cast<size_t>(head.list_items); ++i)
        if (compare_value(head, field, conditions[i].first) == 0)
            return true;
    return false;
}

const ArchiveConditions* conditions_of(const SelectionFilter& filter, Tag archive)
{
    auto it = std::find_if(filter.archives.begin(), filter.archives.end(),
                           [&](const ArchiveConditions& entry) { return entry.archive == archive; });
    return it == filter.archives.end() ? nullptr : &*it;
}

std::string stored_value(const StoredBytes& in, size_t at, size_t length_at)
{
    // Read as unsigned, a negative length becomes huge and is cut to 50, so the copy stays inside
    // the value area.
    size_t length = std::min<size_t>(static_cast<uint32_t>(in.i32(length_at)), value_capacity);
    return std::string(reinterpret_cast<const char*>(in.bytes_at(at)), length);
}

FilterCondition read_condition(const StoredBytes& in)
{
    FilterCondition condition;
    condition.op = static_cast<FilterOperator>(in.i32(at_operator));
    condition.type = static_cast<FieldType>(in.i32(at_type));
    condition.offset = in.u32(at_offset);
    condition.size = in.u32(at_size);
    condition.first = stored_value(in, at_first, at_first_length);
    if (condition.op == FilterOperator::between)
        condition.second = stored_value(in, at_second, at_second_length);
    // The word at 120 has two uses: an item count for a list, the second value's length for the
    // other operators.
    if (condition.op == FilterOperator::in_list)
        condition.list_items = in.i32(at_second_length);
    condition.tag = in.tag(at_tag);
    return condition;
}

void put32(std::vector<uint8_t>& out, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// The caller provides 128 bytes at out. Values beyond 50 bytes are cut, and whatever is not filled
// is written as zeros.
void write_condition(const FilterCondition& condition, uint8_t* out)
{
    std::vector<uint8_t> bytes(stored_condition_size, 0);
    put32(bytes, at_operator, static_cast<uint32_t>(condition.op));
    put32(bytes, at_type, static_cast<uint32_t>(condition.type));
    put32(bytes, at_offset, condition.offset);
    put32(bytes, at_size, condition.size);
    size_t first = std::min(condition.first.size(), value_capacity);
    size_t second = std::min(condition.second.size(), value_capacity);
    std::memcpy(bytes.data() + at_first, condition.first.data(), first);
    put32(bytes, at_first_length, static_cast<uint32_t>(first));
    std::memcpy(bytes.data() + at_second, condition.second.data(), second);
    bool list = condition.op == FilterOperator::in_list;
    put32(bytes, at_second_length,
          list ? static_cast<uint32_t>(condition.list_items) : static_cast<uint32_t>(second));
    put32(bytes, at_tag, condition.tag.value);
    std::memcpy(out, bytes.data(), bytes.size());
}

} // namespace

// Tries each starting point in turn; an empty part is found at once, even in an empty text.
int text_contains(std::string_view text, std::string_view part)
{
    if (part.size() > text.size())
        return 1;
    for (size_t at = 0; at + part.size() <= text.size(); ++at)
        if (compare_folded(text.substr(at, part.size()), part) == 0)
            return 0;
    return 1;
}

int match_record_filter(Tag archive, std::span<const uint8_t> record, const SelectionFilter& filter)
{
    const ArchiveConditions* entry = conditions_of(filter, archive);
    if (!entry)
        return 1;
    std::span<const FilterCondition> conditions = entry->conditions;
    for (size_t i = 0; i < conditions.size(); ++i) {
        const FilterCondition& condition = conditions[i];
        // Skipped before the bounds check, so an unused condition cannot fail a record whatever
        // its offset says. List items do go through that check unless they are no_test.
        if (condition.op == FilterOperator::no_test)
            continue;
        // Subtracting rather than adding avoids wrap-around: offset 4294967290 plus size 10 would
        // come to 4 in 32 bits and look valid.
        if (condition.offset > record.size() || condition.size > record.size() - condition.offset)
            return 0;
        std::string_view field(reinterpret_cast<const char*>(record.data()) + condition.offset,
                               condition.size);
        bool passes = condition.op == FilterOperator::in_list
                          ? holds_in_list(conditions, i, field)
                          : holds(condition.op, compare_value(condition, field, condition.first),
                                  compare_value(condition, field, condition.second));
        if (!passes)
            return 0;
    }
    return 1;
}

std::optional<SelectionFilter> read_selection_filter(std::span<const uint8_t> stored)
{
    StoredBytes in(stored);
    int32_t archives = in.i32(0);
    if (archives < 0 || !in.fits(4, size_t(archives) * archive_entry_size))
        return std::nullopt;
    SelectionFilter filter;
    for (int32_t a = 0; a < archives; ++a) {
        size_t entry = 4 + size_t(a) * archive_entry_size;
        ArchiveConditions conditions{in.tag(entry), {}};
        int32_t count = in.i32(entry + 4);
        uint32_t first = in.u32(entry + 8);
        // The offset counts from the start of the block. One entry that does not fit rejects the
        // whole block, so no caller works with part of the conditions.
        if (count < 0 || !in.fits(first, size_t(count) * stored_condition_size))
            return std::nullopt;
        for (int32_t c = 0; c < count; ++c) {
            size_t at = first + size_t(c) * stored_condition_size;
            conditions.conditions.push_back(
                read_condition(StoredBytes(stored.subspan(at, stored_condition_size))));
        }
        filter.archives.push_back(std::move(conditions));
    }
    return filter;
}

std::vector<uint8_t> write_selection_filter(const SelectionFilter& filter)
{
    size_t conditions = 0;
    for (const ArchiveConditions& entry : filter.archives)
        conditions += entry.conditions.size();
    // Two archives with three conditions in all give a header of 4 + 24 = 28 and a block of 28 +
    // 384 = 412 bytes. Sizing the buffer once means it never moves while conditions are written
    // into it.
    size_t header = 4 + filter.archives.size() * archive_entry_size;
    std::vector<uint8_t> out(header + conditions * stored_condition_size, 0);
    put32(out, 0, static_cast<uint32_t>(filter.archives.size()));
    size_t next = header;
    for (size_t a = 0; a < filter.archives.size(); ++a) {
        const ArchiveConditions& entry = filter.archives[a];
        put32(out, 4 + a * archive_entry_size, entry.archive.value);
        put32(out, 8 + a * archive_entry_size, static_cast<uint32_t>(entry.conditions.size()));
        put32(out, 12 + a * archive_entry_size, static_cast<uint32_t>(next));
        for (const FilterCondition& condition : entry.conditions) {
            write_condition(condition, out.data() + next);
            next += stored_condition_size;
        }
    }
    return out;
}

Result build_key_from_text(std::string_view text, std::vector<uint8_t>& key, const FieldDesc& field)
{
    switch (field.type()) {
    case FieldType::text:
    case FieldType::coded_text:
        // No padding is added, so a short text gives a key shorter than the field.
        key.assign(text.begin(),
                   text.begin() + static_cast<ptrdiff_t>(std::min<size_t>(text.size(), field.size)));
        return static_cast<Result>(key.size());
    case FieldType::integer:
    case FieldType::date:
    case FieldType::coded_number:
    case FieldType::decimal: {
        FieldDesc source{Tag(), static_cast<uint16_t>(FieldType::text), static_cast<uint16_t>(text.size()), 0,
                         1};
        FieldDesc target = field;
        // The key holds this field alone, so the value goes to its start and not to the field's
        // place in the record.
        target.offset = 0;
        target.count = 1;
        key.assign(field.size, 0);
        Result result =
            RLTransferField(source, reinterpret_cast<const uint8_t*>(text.data()), target, key.data());
        return result < 0 ? result : static_cast<Result>(field.size);
    }
    default:
        key.clear();
        return static_cast<Result>(text.size());
    }
}

} // namespace velto::business
