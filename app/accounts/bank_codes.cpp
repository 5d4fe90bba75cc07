/*
 * Cuts and joins bank coordinates at fixed widths, and finds a bank or an unused bank code.
 * Joining goes through blank_filled, so a short part does not shift the ones after it; split_iban
 * cuts at the same widths, and find_bank_by_iban searches with the result. For a new bank,
 * bank_code_seed builds the first code to try and find_free_bank_code raises it until no bank has
 * it. Nothing is written here, so a free code is not reserved.
 */
#include "app/accounts/bank_codes.h"

#include "app/shell/lookups.h"
#include "business/tax_ids.h"
#include "database/db.h"

namespace velto {

namespace {

inline constexpr size_t iban_length = 27, bank_code_length = 6;
inline constexpr char last_raised = 'Z';

std::string blank_filled(std::string_view text, size_t width)
{
    std::string out(text.substr(0, width));
    out.resize(width, ' ');
    return out;
}

std::string_view trimmed(std::string_view text)
{
    size_t end = text.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1);
}

// The last of the five raisable characters that is not yet "Z"; false when all are.
bool raise(std::string& code)
{
    // Stops at 1, so the first character never changes. A "Z" is passed over, not reset: B1200Z
    // becomes B1201Z. The code must not be empty, or size() - 1 would wrap.
    for (size_t at = code.size() - 1; at >= 1; --at)
        if (code[at] < last_raised) {
            ++code[at];
            return true;
        }
    return false;
}

} // namespace

char bank_check_letter(std::string_view abi, std::string_view cab, std::string_view account)
{
    return business::compute_cin(blank_filled(abi, 5) + blank_filled(cab, 5) + blank_filled(account, 12));
}

std::string company_bank_iban(std::string_view country, std::string_view check_digits, std::string_view cin,
                              std::string_view abi, std::string_view cab, std::string_view account)
{
    return blank_filled(country, 2) + blank_filled(check_digits, 2) + blank_filled(cin, 1) +
           blank_filled(abi, 5) + blank_filled(cab, 5) + blank_filled(account, 12);
}

std::optional<IbanParts> split_iban(std::string_view iban)
{
    iban = trimmed(iban);
    if (iban.size() != iban_length)
        return std::nullopt;
    // These are views into the caller's text, valid only while it lives.
    // IT60X0542811101000000123456 gives IT, 60, X, 05428, 11101 and 000000123456.
    return IbanParts{iban.substr(0, 2), iban.substr(2, 2),  iban.substr(4, 1),
                     iban.substr(5, 5), iban.substr(10, 5), iban.substr(15, 12)};
}

db::Found<Bank> find_bank_by_iban(std::string_view iban)
{
    std::optional<IbanParts> parts = split_iban(iban);
    if (!parts)
        return {};
    std::string abi(parts->abi);
    db::Found<Bank> found;
    found.error = db::each<Bank>(Bank::by_abi.number, db::key_bytes(abi), [&](const Bank& bank) {
        // The scan follows the ABI index, so the first bank with another ABI ends the search.
        if (bank.abi.view().substr(0, 5) != parts->abi)
            return false;
        if (bank.cab.view().substr(0, 5) == parts->cab && bank.iban_country.view() == parts->country)
            found.record = bank;
        return !found;
    });
    return found;
}

std::optional<std::string> find_free_bank_code(std::string_view seed)
{
    std::string code = blank_filled(seed, bank_code_length);
    // An answer of 0 means the code is free and ends the loop; a failed read and a taken code are
    // both nonzero and are told apart inside.
    for (Result taken; (taken = code_found(Bank::by_code, code)) != 0;) {
        if (failed(taken)) {
            report_read_failure(taken, Bank::tag); // a code proposed unchecked could be taken
            return std::nullopt;
        }
        if (!raise(code))
            return std::nullopt;
    }
    return code;
}

std::string bank_code_seed(std::string_view party_code)
{
    std::string seed(bank_code_length, '0');
    // Without the trim, blanks after a short code would replace the zeros, and C12 would give B12
    // and three blanks.
    std::string_view code = trimmed(party_code);
    seed.replace(0, std::min(code.size(), seed.size()), code.substr(0, seed.size()));
    seed[0] = 'B';
    return seed;
}

} // namespace velto
