#pragma once
// Rules about the system's codes that many windows and reports share: the kind
// of an account code, which side of an entry is the customer or supplier, the
// classes of causals, the status of orders and documents, numbers as text, the
// EU country codes and the payment terms of the outside ERP's order format.
// Account codes are blank-filled fields: trailing blanks never count.

#include "platform/core/error.h"
#include "platform/numbers/decimal_value.h"
#include "platform/text/fixed_text.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace velto::business {

enum class AccountKind : int
{
    none = 0,
    customer = 1,     // "C" and 1 to 5 more characters
    supplier = 2,     // "F" and 1 to 5 more characters
    digits = 4,       // digits without a separator
    two_level = 8,    // group.account
    three_level = 16, // group.account.subaccount
    hash = 32,        // a code that begins with '#'
};

AccountKind classify_account_code(std::string_view code);
inline bool is_party_account(AccountKind kind)
{
    return kind == AccountKind::customer || kind == AccountKind::supplier;
}

// The 1-based positions of a code's separators ('.' or ':'); first is 0 with
// none and -1 with more than two.
struct Separators
{
    int first = 0;
    int second = 0;
};
Separators find_separators(std::string_view code);

// A code cut at its levels. `separators` is -1 when the code ends with one.
struct AccountLevels
{
    int separators = 0;
    std::string group;         // up to the first separator
    std::string group_account; // up to the second
    std::string whole;
};
AccountLevels split_account_levels(std::string_view code);

// Which of an entry's two accounts is the customer or supplier: side 1 or 2
// with its code and amount, or a refusal of 0 or below (see pick_cf_account).
struct PartySide
{
    int side = 0;
    FixedText<6> code;
    Amount amount;
};
PartySide pick_cf_account(std::string_view code1, std::string_view code2, const Amount& amount1,
                          const Amount& amount2);

// The five customer and five supplier summary accounts of the company's fixed data.
struct SummaryAccounts
{
    std::array<FixedText<10>, 5> customers;
    std::array<FixedText<10>, 5> suppliers;
};
// 1 to 5 for a customer summary account, 6 to 10 for a supplier one, else 0.
int find_cf_summary_account(const SummaryAccounts& summaries, std::string_view code);
// 0 for a three-level account that is no summary account, else msg::not_a_ledger_account.
[[nodiscard]] Result check_ledger_account(const SummaryAccounts& summaries, std::string_view code);
// 0 for a three-level account, else msg::not_a_three_level_account.
[[nodiscard]] Result check_three_level_account(std::string_view code);

// Accounting causal kinds 2 and 3 give 0, 4 to 6 give 256, others -1.
int classify_tbcc_kind(int kind);
// 1 for kinds 2 and 5, 0 for 3, 4 and 6, -1 outside 2 to 6: callers turn an
// amount's sign when the answer is not zero.
int is_tbcc_kind_reversed(int kind);

enum class CausalClass : int
{
    none = 0,
    load = 1,
    unload = 2,
    transfer_out = 3,
    transfer_in = 4,
};
// The class of a warehouse causal kind, 1 to 24.
CausalClass get_causal_class(int kind);

bool is_credit_note_type(int document_kind);

// An order's status by its flags word: bit 0 confirmed, bit 1 fulfilled, bit 2 partly.
enum class OrderStatus : int
{
    unconfirmed = 1,
    open = 2,
    partly_fulfilled = 3,
    fulfilled = 4,
};
OrderStatus get_order_status(uint32_t flags);

enum class DocumentStatus : int
{
    unconfirmed = 1,
    confirmed_to_invoice = 2, // a confirmed delivery note (kind 1, sub-kind 2) not forced
    confirmed = 3,
};
// By the document's flags word, whose bit 1 is its confirmation.
DocumentStatus get_document_status(uint32_t flags, int kind, int sub_kind, bool forced);

// The value in decimal, a minus sign for negatives.
std::string format_integer(int64_t value);
// With a '.' before every third digit from the right, right-aligned in `width`.
std::string format_int_thousands(int64_t value, int width);
// "125", or "125/BS" with a suffix that is not blank; cut to `size`.
std::string format_doc_number(int32_t number, std::string_view suffix, size_t size);
// Bytes below 9 or from 128 up become blanks, before an export.
void blank_control_chars(std::string& text);

// The two-letter code of an EU member state by its number in the tax files; IT for any other.
std::string_view get_eu_country_code(int number);

// The terms and method of a payment condition in the outside ERP's order format.
struct ErpPaymentTerms
{
    std::string_view terms;
    char method = 'B';
};
ErpPaymentTerms map_payment_to_sap_terms(std::string_view payment_code);

} // namespace velto::business
