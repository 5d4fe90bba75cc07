#pragma once
// The fields of the tax agency's files, which are text files of fixed-length
// records: a value at a fixed position of its record, or, in the relevant VAT
// operations file, a field code with its value in a slot of 24 characters.
// Every record is blanks, its kind in the first character, and "A", CR, LF at
// its end. Positions count from 1, as the agency's layouts give them.

#include "platform/dates/day_number.h"
#include "platform/numbers/decimal_value.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velto::business {

// The text in the last positions of a field of `width`, over `fill`; a text
// longer than the field keeps its leading characters.
std::string right_aligned(std::string_view text, size_t width, char fill);
// "-12" in 6 zero-filled positions is "000-12", as the agency reads it.
std::string fixed_number(int64_t value, size_t width, char fill);
// a to z in capitals; accented letters and every other byte as they are.
std::string upcase_fixed_text(std::string_view text);

enum class AmountForm
{
    whole_truncated, // toward zero, no separator
    whole_rounded,   // half away from zero, no separator
    with_decimals,   // as it is, with the decimal comma
};
std::string fixed_amount(const Amount& amount, size_t width, AmountForm form, char fill = ' ');
// DDMMYYYY; eight zeros for no date.
std::string fixed_date(DayNumber day);

class FixedRecord
{
public:
    FixedRecord(size_t length, char kind);

    // Left-aligned, cut to the field; an empty text leaves the blanks.
    void put_text(size_t position, size_t width, std::string_view text);
    void put_upper(size_t position, size_t width, std::string_view text);
    // Right-aligned over what the field holds, as a postcode over "00000".
    void put_right(size_t position, size_t width, std::string_view text);
    void put_number(size_t position, size_t width, int64_t value, char fill = '0');
    void put_amount(size_t position, size_t width, const Amount& amount, AmountForm form);
    void put_date(size_t position, DayNumber day);
    // "1" when the answer is yes, "0" otherwise.
    void put_flag(size_t position, bool yes);

    size_t length() const { return bytes_.size(); }
    const std::string& bytes() const { return bytes_; }

private:
    void put(size_t position, std::string_view field);
    std::string bytes_;
};

inline constexpr size_t slot_size = 24, slots_per_record = 75;
inline constexpr size_t slot_record_head = 89, slot_record_tail = 11;

// The non-positional fields of a record, in the order they are added; a
// long text takes further slots of the same field code, each after a "+".
class FieldSlots
{
public:
    // Section "FE", row 1, column "001" give "FE001001"; rows run from 1 to 99.
    static std::string field_code(std::string_view section, int row, std::string_view column);

    void add_flag(std::string_view section, int row, std::string_view column);
    void add_text(std::string_view section, int row, std::string_view column, std::string_view text);
    void add_date(std::string_view section, int row, std::string_view column, DayNumber day);
    // In whole units toward zero: -1234,99 is "-1234".
    void add_amount(std::string_view section, int row, std::string_view column, const Amount& amount);
    void add_number(std::string_view section, int row, std::string_view column, int64_t value);
    // "5" gives "005", a blank text "000".
    void add_code3(std::string_view section, int row, std::string_view column, std::string_view code);

    const std::vector<std::string>& slots() const { return slots_; }

private:
    void add(std::string_view section, int row, std::string_view column, std::string_view value);
    std::vector<std::string> slots_;
};

// A record of slots: its head, up to 75 slots (blank where none) and its tail.
std::string slot_record(std::string_view head, std::span<const std::string> slots);

} // namespace velto::business
