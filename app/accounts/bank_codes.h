#pragma once
// Bank coordinates as the cards type them: the check letter of ABI, CAB and
// account, the Italian IBAN put together from its parts, the bank of an IBAN
// and a free code for a new bank.

#include "database/db.h"
#include "records/bank.h"

#include <optional>
#include <string>
#include <string_view>

namespace velto {

// The check letter of the first 5 characters of ABI and CAB and the first 12
// of the account, each blank-filled to its width: a blank when a part is short.
char bank_check_letter(std::string_view abi, std::string_view cab, std::string_view account);
// Country (2), check digits (2), CIN (1), ABI (5), CAB (5) and account (12), each blank-filled.
std::string company_bank_iban(std::string_view country, std::string_view check_digits, std::string_view cin,
                              std::string_view abi, std::string_view cab, std::string_view account);

// The parts of a national IBAN of 27 characters.
struct IbanParts
{
    std::string_view country, check_digits, cin, abi, cab, account;
};
// Nothing unless the text is 27 characters without its trailing blanks.
std::optional<IbanParts> split_iban(std::string_view iban);

// The bank with the IBAN's ABI, CAB and country.
db::Found<Bank> find_bank_by_iban(std::string_view iban);
// The first of the codes from `seed` that no bank has, raising its last five
// characters one at a time up to "Z"; nothing once every one is "Z" and taken,
// nor when the banks cannot be read (the failure is reported).
std::optional<std::string> find_free_bank_code(std::string_view seed);
// The code a new bank of a customer or supplier starts from: "B", then the
// party's code after its letter, then zeros (C12 gives B12000).
std::string bank_code_seed(std::string_view party_code);

} // namespace velto
