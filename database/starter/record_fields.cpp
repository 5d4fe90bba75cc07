/*
 * Finds where a named value lies in a record's raw bytes and writes text there in the form its
 * type stores. `find_field` gives a FieldAt with offset, size and type word, and `set_field` picks
 * the setter by that type. Each setter checks the text before it writes, so a refusal returns a
 * message and leaves the record as it was, while an empty optional means success. `lookup_fields`
 * instead walks the shape for the values that refer to other records. A shape's `fields` and
 * `info` run in parallel, one index serving both.
 */
#include "database/starter/record_fields.h"

#include "platform/core/text.h"
#include "platform/dates/day_number.h"
#include "platform/numbers/decimal.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace velto::db::starter {

namespace {

FieldAt field_of(const FieldDesc& desc, const FieldInfo& info)
{
    return {std::string(info.name), desc.offset, desc.size, desc.type_word, info.lookup, info.lookup_key};
}

// "name[3]": the name and the element, for a field kept as one descriptor of several elements.
std::optional<FieldAt> element_of(const RecordShape& shape, std::string_view name)
{
    size_t open = name.find('[');
    // A member of a repeated group, such as "proposed_accounts[0].debit_account", does not end in
    // a bracket and is no element here; `find_field` matches it whole.
    if (open == std::string_view::npos || name.back() != ']')
        return std::nullopt;
    // For "days[1]" the bracket is at 4 and the size is 7, which leaves one character, "1". The
    // parse must use all of it, so "days[]" and "days[1][2]" are refused.
    std::string_view digits = name.substr(open + 1, name.size() - open - 2);
    int element = -1;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), element);
    if (error != std::errc() || end != digits.data() + digits.size() || element < 0)
        return std::nullopt;
    std::string_view base = name.substr(0, open);
    for (size_t i = 0; i < shape.fields.size(); ++i) {
        const FieldDesc& desc = shape.fields[i];
        if (shape.info[i].name != base || desc.is_group() || element >= desc.count)
            continue;
        FieldAt at = field_of(desc, shape.info[i]);
        at.name = std::string(name);
        // The descriptor's size is that of one element: with offset 40 and size 2, element 3 lies
        // at 46.
        at.offset = static_cast<uint16_t>(desc.offset + element * desc.size);
        return at;
    }
    return std::nullopt;
}

// The sign comes off first so that "-0x10" reads as -16, since `from_chars` takes no "0x" itself.
// Leftover text, a missing digit or a magnitude beyond int64_t gives an empty result.
std::optional<int64_t> integer_of(std::string_view text)
{
    int base = 10;
    bool negative = !text.empty() && text[0] == '-';
    if (negative)
        text.remove_prefix(1);
    if (text.starts_with("0x")) {
        base = 16;
        text.remove_prefix(2);
    }
    int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return negative ? -value : value;
}

// Copied bytewise, since a field's offset need not suit the alignment of Int.
template <class Int>
void store(unsigned char* at, Int value)
{
    std::memcpy(at, &value, sizeof value);
}

std::optional<std::string> set_integer(const FieldAt& field, std::string_view text, unsigned char* at)
{
    std::optional<int64_t> value = integer_of(text);
    if (!value)
        return "\"" + std::string(text) + "\" is not a whole number";
    // The range spans the signed and the unsigned reading of the width: -1 and 65535 both pass and
    // store the same two bytes, while 65536 is refused.
    if (field.size == 2 && (*value < INT16_MIN || *value > UINT16_MAX))
        return std::string(text) + " does not fit in 16 bits";
    if (field.size == 2)
        store(at, static_cast<uint16_t>(*value));
    else if (field.size == 4 && *value >= INT32_MIN && *value <= UINT32_MAX)
        store(at, static_cast<uint32_t>(*value));
    else
        return std::string(text) + " does not fit the field";
    return std::nullopt;
}

std::optional<std::string> set_text(const FieldAt& field, std::string_view text, unsigned char* at)
{
    // A character that code page 1252 lacks comes back as 0x1A, so finding that byte means a loss.
    // A text holding 0x1A itself is refused too.
    std::string stored = utf8_to_cp1252(text, '\x1A');
    if (stored.find('\x1A') != std::string::npos)
        return "\"" + std::string(text) + "\" holds a character that the archive cannot keep";
    // Measured in stored bytes, after the conversion: "é" is two bytes in UTF-8 but one here.
    if (stored.size() > field.size)
        return "\"" + std::string(text) + "\" is longer than " + std::to_string(field.size) + " characters";
    std::memset(at, ' ', field.size);
    std::memcpy(at, stored.data(), stored.size());
    return std::nullopt;
}

// A point needs digits on both sides: "-3" and "12.50" pass, "12.", ".5" and "1.2.3" do not.
// Emptiness is tested apart because `all_of` holds for an empty part.
bool is_decimal_text(std::string_view text)
{
    if (text.starts_with('-'))
        text.remove_prefix(1);
    size_t point = text.find('.');
    std::string_view whole = text.substr(0, point);
    std::string_view part = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    auto digits = [](std::string_view s) {
        return std::ranges::all_of(s, [](char c) { return c >= '0' && c <= '9'; });
    };
    return !whole.empty() && digits(whole) && digits(part) &&
           (point == std::string_view::npos || !part.empty());
}

std::optional<std::string> set_decimal(const FieldAt& field, std::string_view text, unsigned char* at)
{
    if (!is_decimal_text(text))
        return "\"" + std::string(text) + "\" is not a number such as 22 or 12.50";
    DNTextToDecimal(field.size, -1, Rounding::half_up, text, at);
    return std::nullopt;
}

// "2026-01-31".
std::optional<std::string> set_date(std::string_view text, unsigned char* at)
{
    std::optional<int64_t> year, month, day;
    // The hyphens' places fix the widths at 4, 2 and 2, so "2026-1-31" is refused.
    if (text.size() == 10 && text[4] == '-' && text[7] == '-') {
        year = integer_of(text.substr(0, 4));
        month = integer_of(text.substr(5, 2));
        day = integer_of(text.substr(8, 2));
    }
    std::optional<DayNumber> date;
    if (year && month && day)
        date =
            DayNumber::from_date(static_cast<int>(*day), static_cast<int>(*month), static_cast<int>(*year));
    if (!date)
        return "\"" + std::string(text) + "\" is not a date such as 2026-01-31";
    std::memcpy(at, &*date, sizeof *date);
    return std::nullopt;
}

// The names of the field's choices, matched by the element's name or the whole field's.
std::vector<ChoiceName> choices_of(const RecordShape& shape, std::string_view name)
{
    std::vector<ChoiceName> out;
    // For "days[1]" the base is "days", so choices declared for the whole field serve its
    // elements. The bracket test keeps "rows[0].kind" from taking the choices of "rows".
    std::string_view base = name.substr(0, name.find('['));
    for (const ChoiceName& choice : shape.choices)
        if (choice.field == name || (choice.field == base && name.ends_with(']')))
            out.push_back(choice);
    return out;
}

std::optional<std::string> set_choice(const RecordShape& shape, const FieldAt& field, std::string_view text,
                                      unsigned char* at)
{
    std::vector<ChoiceName> choices = choices_of(shape, field.name);
    // Without declared choices the field takes a number; with them, only their exact names.
    if (choices.empty())
        return set_integer(field, text, at);
    auto named = std::ranges::find(choices, text, &ChoiceName::name);
    if (named != choices.end()) {
        store(at, static_cast<uint16_t>(named->value));
        return std::nullopt;
    }
    std::string known;
    for (const ChoiceName& choice : choices)
        known += (known.empty() ? "" : ", ") + std::string(choice.name);
    return "\"" + std::string(text) + "\" is none of " + known;
}

} // namespace

// Whole names go first, because a group's members carry their index inside the name; only then is
// a closing "[n]" read as an element. A group itself is never given.
std::optional<FieldAt> find_field(const RecordShape& shape, std::string_view name)
{
    if (name.starts_with("header."))
        return std::nullopt; // the server's
    for (size_t i = 0; i < shape.fields.size(); ++i)
        if (shape.info[i].name == name && !shape.fields[i].is_group())
            return field_of(shape.fields[i], shape.info[i]);
    return element_of(shape, name);
}

std::optional<std::string> set_field(const RecordShape& shape, const FieldAt& field, std::string_view value,
                                     unsigned char* record)
{
    unsigned char* at = record + field.offset;
    switch (field_type_of(field.type_word)) {
    case FieldType::text:
    case FieldType::coded_text:
        return set_text(field, value, at);
    case FieldType::integer:
        return set_integer(field, value, at);
    case FieldType::date:
        return set_date(value, at);
    case FieldType::coded_number:
        return set_choice(shape, field, value, at);
    case FieldType::decimal:
        return set_decimal(field, value, at);
    default:
        return "a field of this kind is not written from text";
    }
}

std::vector<FieldAt> lookup_fields(const RecordShape& shape)
{
    std::vector<FieldAt> out;
    for (size_t i = 0; i < shape.fields.size(); ++i) {
        const FieldDesc& desc = shape.fields[i];
        // Of descriptors that begin at the same offset only the first counts, so that one value is
        // not listed twice.
        bool alias = std::ranges::any_of(shape.fields.first(i),
                                         [&](const FieldDesc& d) { return d.offset == desc.offset; });
        if (shape.info[i].lookup == Tag() || desc.is_group() || alias)
            continue;
        for (uint16_t element = 0; element < desc.count; ++element) {
            FieldAt at = field_of(desc, shape.info[i]);
            at.offset = static_cast<uint16_t>(desc.offset + element * desc.size);
            // The name takes the form `find_field` reads back. With offset 100, size 6 and count
            // 3, "[2]" lies at 112.
            if (desc.count > 1)
                at.name += "[" + std::to_string(element) + "]";
            out.push_back(std::move(at));
        }
    }
    return out;
}

} // namespace velto::db::starter
