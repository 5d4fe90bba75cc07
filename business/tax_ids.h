#pragma once
// Check characters of Italian identifiers: the VAT number, the fiscal code and
// the bank code (BBAN) with its check letter. Trailing blanks never count, since
// the fields that hold them are blank-filled.

#include "platform/core/error.h"

#include <string_view>

namespace velto::business {

// 0, or msg::invalid_vat_number. A blank text or a single "0" is accepted: a
// party with no VAT number is entered so.
[[nodiscard]] Result check_vat_number(std::string_view text);
// 0, msg::invalid_vat_number for a wrong 11-character text (a firm's VAT number
// stands in for its fiscal code), or msg::invalid_fiscal_code.
[[nodiscard]] Result check_fiscal_code(std::string_view text);

// The check letter of the 22 characters of ABI, CAB and account; a blank when
// they are fewer or hold a character other than a digit or an upper-case letter.
char compute_cin(std::string_view bank_code);
// 0 for 23 characters, upper case, whose first is the check letter of the rest; else -1.
[[nodiscard]] Result check_bban(std::string_view bban);
// 0 for an IBAN of its country's form, else -1: an Italian or San Marino one has
// 27 characters and a BBAN that checks; another country's, 15 to 34 characters,
// is letters and digits after its country and check digits. Those two digits are
// not tested: the cards take them as typed.
[[nodiscard]] Result check_iban(std::string_view iban);

} // namespace velto::business
