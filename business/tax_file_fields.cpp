/*
 * Builds the fixed-width text that the tax files are made of. Free functions turn a number, an
 * amount or a date into text; FixedRecord writes such text over a record prepared with blanks, and
 * FieldSlots puts it behind a field code in slots of 24 characters. Nothing separates one field
 * from the next, so the widths carry the format and values are cut or filled to fit. slot_record
 * joins a head and the collected slots into one record.
 */
#include "business/tax_file_fields.h"

#include "business/vat_models.h"

#include <algorithm>
#include <cstdio>

namespace velto::business {

namespace {

constexpr size_t code_size = 8, value_size = slot_size - code_size;

std::string_view trimmed(std::string_view text)
{
    size_t end = text.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1);
}

} // namespace

std::string right_aligned(std::string_view text, size_t width, char fill)
{
    std::string field(width, fill);
    // A text that fills or overruns the field returns here, which also keeps the copy below from
    // starting before the field's first byte.
    if (text.size() >= width)
        return std::string(text.substr(0, width));
    std::copy(text.begin(), text.end(), field.end() - static_cast<std::ptrdiff_t>(text.size()));
    return field;
}

std::string fixed_number(int64_t value, size_t width, char fill)
{
    return right_aligned(std::to_string(value), width, fill);
}

std::string upcase_fixed_text(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string fixed_amount(const Amount& amount, size_t width, AmountForm form, char fill)
{
    switch (form) {
    case AmountForm::whole_truncated:
        return right_aligned(amount.with_scale(0, Rounding::toward_zero).text(), width, fill);
    case AmountForm::whole_rounded:
        return right_aligned(whole_units(amount).text(), width, fill);
    case AmountForm::with_decimals:
        break;
    }
    return right_aligned(amount.text(), width, fill);
}

std::string fixed_date(DayNumber day)
{
    if (day.is_null())
        return "00000000";
    CalendarDate date = day.date();
    char text[16];
    // The remainders hold the parts to two, two and four digits, so the text fits the buffer and
    // its field: 7 March 2024 gives 07032024.
    std::snprintf(text, sizeof text, "%02d%02d%04d", date.day % 100, date.month % 100, date.year % 10000);
    return text;
}

FixedRecord::FixedRecord(size_t length, char kind) : bytes_(length, ' ')
{
    bytes_[0] = kind;
    bytes_.replace(length - 3, 3, "A\r\n");
}

void FixedRecord::put(size_t position, std::string_view field)
{
    if (position < 1 || position > bytes_.size())
        return;
    // Positions count from 1, offsets from 0. A field that starts before the closing three bytes
    // is cut where they begin, so a long value there does not overwrite "A", CR, LF.
    size_t room = std::min(field.size(), bytes_.size() - 3 - (position - 1));
    bytes_.replace(position - 1, room, field.substr(0, room));
}

// A shorter text replaces only its own length. The rest of the field keeps what the record already
// holds, so a caller can lay zeros first.
void FixedRecord::put_text(size_t position, size_t width, std::string_view text)
{
    put(position, text.substr(0, std::min(width, text.size())));
}

void FixedRecord::put_upper(size_t position, size_t width, std::string_view text)
{
    put_text(position, width, upcase_fixed_text(text));
}

void FixedRecord::put_right(size_t position, size_t width, std::string_view text)
{
    if (text.empty() || position < 1 || position - 1 + width > bytes_.size())
        return;
    // The field is read back so that positions the text does not reach keep their content: "12"
    // over "00000" gives "00012".
    std::string field = bytes_.substr(position - 1, width);
    size_t n = std::min(text.size(), width);
    field.replace(width - n, n, text.substr(0, n));
    put(position, field);
}

void FixedRecord::put_number(size_t position, size_t width, int64_t value, char fill)
{
    put(position, fixed_number(value, width, fill));
}

void FixedRecord::put_amount(size_t position, size_t width, const Amount& amount, AmountForm form)
{
    put(position, fixed_amount(amount, width, form));
}

void FixedRecord::put_date(size_t position, DayNumber day)
{
    put(position, fixed_date(day));
}

void FixedRecord::put_flag(size_t position, bool yes)
{
    put(position, yes ? "1" : "0");
}

std::string FieldSlots::field_code(std::string_view section, int row, std::string_view column)
{
    char number[8];
    // The literal zero and two digits make three characters of a row held to 0-99. With two of
    // section and three of column they fill the eight of the code.
    std::snprintf(number, sizeof number, "0%02d", std::clamp(row, 0, 99));
    std::string code = right_aligned(section, 2, ' ') + number + std::string(column.substr(0, 3));
    code.resize(code_size, ' ');
    return code;
}

void FieldSlots::add(std::string_view section, int row, std::string_view column, std::string_view value)
{
    // Cutting the value to 16 and then filling the slot gives exactly 24 characters, which
    // slot_record needs to keep later slots in place.
    std::string slot = field_code(section, row, column) + std::string(value.substr(0, value_size));
    slot.resize(slot_size, ' ');
    slots_.push_back(std::move(slot));
}

void FieldSlots::add_flag(std::string_view section, int row, std::string_view column)
{
    add(section, row, column, right_aligned("1", value_size, ' '));
}

void FieldSlots::add_text(std::string_view section, int row, std::string_view column, std::string_view text)
{
    std::string_view rest = trimmed(text);
    if (rest.empty())
        return;
    // The first slot takes 16 characters, the later ones 15 after their "+": a text of 40 goes out
    // as 16, 15 and 9.
    add(section, row, column, rest.substr(0, value_size));
    rest.remove_prefix(std::min(rest.size(), value_size));
    while (!rest.empty()) {
        size_t n = std::min(rest.size(), value_size - 1);
        add(section, row, column, "+" + std::string(rest.substr(0, n)));
        rest.remove_prefix(n);
    }
}

void FieldSlots::add_date(std::string_view section, int row, std::string_view column, DayNumber day)
{
    if (!day.is_null())
        add(section, row, column, right_aligned(fixed_date(day), value_size, ' '));
}

void FieldSlots::add_amount(std::string_view section, int row, std::string_view column, const Amount& amount)
{
    // A zero amount still gets its slot, unlike a null date or a blank text, so a caller that
    // wants it absent must not add it.
    add(section, row, column, fixed_amount(amount, value_size, AmountForm::whole_truncated));
}

void FieldSlots::add_number(std::string_view section, int row, std::string_view column, int64_t value)
{
    add(section, row, column, fixed_number(value, value_size, ' '));
}

void FieldSlots::add_code3(std::string_view section, int row, std::string_view column, std::string_view code)
{
    std::string_view kept = trimmed(code);
    std::string digits = "000";
    // Cut to three before the subtraction below, which would wrap for a longer code.
    kept = kept.substr(0, 3);
    digits.replace(3 - kept.size(), kept.size(), kept);
    add(section, row, column, right_aligned(digits, value_size, ' '));
}

std::string slot_record(std::string_view head, std::span<const std::string> slots)
{
    std::string record(head.substr(0, slot_record_head));
    record.resize(slot_record_head, ' ');
    // Blanks stand in for absent slots, so the record is 89 + 75 * 24 + 11 = 1900 characters
    // however few are given. Slots past the 75th are not written.
    for (size_t i = 0; i < slots_per_record; ++i)
        record += i < slots.size() ? slots[i] : std::string(slot_size, ' ');
    record += std::string(slot_record_tail - 3, ' ') + "A\r\n";
    return record;
}

} // namespace velto::business
