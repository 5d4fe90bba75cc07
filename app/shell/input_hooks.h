#pragma once
// What the program adds to the field checks of forms and grids: Italian
// number entry with the comma, amounts in the company's two currencies, dates
// typed as digits, account codes split into levels, VAT numbers and fiscal
// codes with their check characters, and the keys that adjust a value in place.

#include "business/company_settings.h"
#include "platform/core/error.h"

#include <functional>
#include <optional>
#include <string_view>

namespace velto {

// The character kinds, syntax kinds and adjust kinds the program registers.
enum InputKind : int32_t
{
    kind_integer = 1,
    kind_long_integer = 2,
    kind_signed_amount = 3,
    kind_unsigned_amount = 4,
    kind_date = 5,
    kind_code = 16,       // character kind: account and article codes
    kind_vat_number = 16, // syntax kind
    kind_fiscal_code = 17,
    kind_account_code = 32,
};

// Adjust codes that keys give a numeric field.
enum AdjustCode : int32_t
{
    adjust_none = 0,
    adjust_times_thousand = -1, // '*' in an amount; '+' in a date: a day on
    adjust_from_euro = -2,      // 'E'; '-' in a date: a day back
    adjust_from_lire = -3,      // 'L'
};

// What the hooks read of the open company.
struct InputSettings
{
    business::CompanySettings company;
    bool split_account_codes = false; // bit 0 of the first account counter
    int first_level_length = 0;
    int second_level_length = 0;
    // Whether the window being typed in shows its amounts in euro.
    std::function<bool()> window_shows_euro = [] { return true; };
};
// Fixes what the hooks read, for tests and tools; without it (nullopt) they
// read the open company: its decimals and rate, its account levels and the
// currency its windows show.
void set_input_settings(std::optional<InputSettings> settings);
InputSettings input_settings();
InputSettings input_settings_of_open_company();

// Registers everything with the field checks.
void register_input_hooks();

int32_t numeric_key_filter(int32_t kind, int32_t character);
Result map_code_char(Param grid, Param field, int32_t character);
Result decimal_char_signed(Param grid, Param field, int32_t character);
Result decimal_char_unsigned(Param grid, Param field, int32_t character);

Result check_date_text(std::string_view text, int32_t field_type);
Result check_digits(std::string_view text, bool minus_allowed);
Result check_vat_number_text(std::string_view text, int32_t field_type);
Result check_fiscal_code_text(std::string_view text, int32_t field_type);

// Each answers the value's new length, or 0 when it changed nothing.
Result adjust_integer(int32_t code, char* value, int32_t size);
Result adjust_date(int32_t code, char* value, int32_t length);
Result adjust_account_code(int32_t code, char* text, int32_t length);
Result adjust_amount(int32_t code, char* value, int32_t size);

// Answers the names a field's check expression asks the program for: `xvar`
// the value being checked, `fild`(n) field n of its record (-1 when there is
// none), `indb`(archive, key) 1 when the value is a key of that archive.
// `context` is the grid's record image; other names give 0.
void eval_app_name(int32_t event, Param argument, Param context);

} // namespace velto
