/*
 * Reads and builds the short codes used in accounting records: account codes, document and causal
 * kinds, status flags, printed numbers, country and payment codes. Account codes are sorted by
 * shape, through their leading character or the place of their separators, and the ledger checks
 * and the choice of a party side rest on that classification. Trailing blanks are dropped before
 * account codes are compared, while leading ones count. No state is kept between calls.
 */
#include "business/codes.h"

#include "resources/shell/messages.h"

#include <algorithm>
#include <utility>

namespace velto::business {

namespace {

std::string_view trimmed(std::string_view text)
{
    size_t end = text.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1);
}

bool is_separator(char c)
{
    return c == '.' || c == ':';
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// Expects a code that starts with a digit. "10.20" is two-level and "10.20.300" three-level;
// "10.", "10..5" and a code with three separators are none. Only a code without separators is
// checked digit by digit.
AccountKind classify_numbered(std::string_view code)
{
    Separators separators = find_separators(code);
    if (separators.first == 0)
        return std::all_of(code.begin(), code.end(), is_digit) ? AccountKind::digits : AccountKind::none;
    if (separators.first < 0 || code.size() <= 2 || static_cast<size_t>(separators.first) == code.size())
        return AccountKind::none;
    if (separators.second == 0)
        return AccountKind::two_level;
    bool adjacent = separators.second == separators.first + 1;
    bool at_end = static_cast<size_t>(separators.second) == code.size();
    return adjacent || at_end ? AccountKind::none : AccountKind::three_level;
}

} // namespace

// Positions count from 1, so 0 can mean not found: "10.20.300" gives 3 and 6. A third separator
// turns the first position into -1.
Separators find_separators(std::string_view code)
{
    code = trimmed(code);
    Separators found;
    for (size_t i = 0; i < code.size(); ++i) {
        if (!is_separator(code[i]))
            continue;
        int position = static_cast<int>(i) + 1;
        if (found.first == 0)
            found.first = position;
        else if (found.second == 0)
            found.second = position;
        else
            return {-1, found.second};
    }
    return found;
}

AccountKind classify_account_code(std::string_view code)
{
    code = trimmed(code);
    if (code.empty())
        return AccountKind::none;
    bool party_length = code.size() >= 2 && code.size() <= 6;
    switch (code.front()) {
    case 'C':
        return party_length ? AccountKind::customer : AccountKind::none;
    case 'F':
        return party_length ? AccountKind::supplier : AccountKind::none;
    case '#':
        return AccountKind::hash;
    default:
        return is_digit(code.front()) ? classify_numbered(code) : AccountKind::none;
    }
}

AccountLevels split_account_levels(std::string_view code)
{
    code = trimmed(code);
    auto separator_at = [&](size_t from) {
        // The start is held to the code's length because, with no first separator, first + 1 would
        // step past the end.
        auto it = std::find_if(code.begin() + static_cast<ptrdiff_t>(std::min(from, code.size())), code.end(),
                               is_separator);
        return static_cast<size_t>(it - code.begin());
    };
    // These positions count from 0. "10.20.300" gives 2 and 5, hence group "10" and group account
    // "10.20"; without separators all three texts are the whole code.
    size_t first = separator_at(0);
    size_t second = separator_at(first + 1);
    AccountLevels levels;
    levels.whole = std::string(code);
    levels.group = std::string(code.substr(0, first));
    levels.group_account = std::string(code.substr(0, second));
    levels.separators = static_cast<int>(std::count_if(code.begin(), code.end(), is_separator));
    if (!code.empty() && is_separator(code.back()))
        levels.separators = -1;
    return levels;
}

// The result starts with the side taken, 1 or 2, or a refusal: 0 for a three-level account with a
// hash, -1 for two three-level accounts, -2 for two parties, -3 for two hashes or two blanks, -4
// otherwise. A party on side 2 is taken only against a three-level account or a hash on side 1.
PartySide pick_cf_account(std::string_view code1, std::string_view code2, const Amount& amount1,
                          const Amount& amount2)
{
    AccountKind first = classify_account_code(code1);
    AccountKind second = classify_account_code(code2);
    auto side = [&](int n) {
        PartySide taken{n, {}, n == 1 ? amount1 : amount2};
        taken.code.assign_cut(n == 1 ? code1 : code2);
        return taken;
    };
    auto refuse = [](int reason) { return PartySide{reason, {}, {}}; };
    if (is_party_account(first))
        return is_party_account(second) ? refuse(-2) : side(1);
    if (first == AccountKind::three_level) {
        if (is_party_account(second))
            return side(2);
        return refuse(second == AccountKind::three_level ? -1 : second == AccountKind::hash ? 0 : -4);
    }
    if (first == AccountKind::hash) {
        if (is_party_account(second))
            return side(2);
        return refuse(second == AccountKind::three_level ? 0 : second == AccountKind::hash ? -3 : -4);
    }
    return refuse(trimmed(code1).empty() && trimmed(code2).empty() ? -3 : -4);
}

int find_cf_summary_account(const SummaryAccounts& summaries, std::string_view code)
{
    code = trimmed(code);
    // A blank code would match an unused blank summary, so it is answered first.
    if (code.empty())
        return 0;
    // One index walks both lists, so suppliers must be at least as long as customers. Customers
    // return 1 onwards and suppliers 6 onwards; the ranges stay apart while there are at most five
    // customers.
    for (size_t i = 0; i < summaries.customers.size(); ++i) {
        if (trimmed(summaries.customers[i].view()) == code)
            return static_cast<int>(i) + 1;
        if (trimmed(summaries.suppliers[i].view()) == code)
            return static_cast<int>(i) + 6;
    }
    return 0;
}

Result check_ledger_account(const SummaryAccounts& summaries, std::string_view code)
{
    bool ledger = classify_account_code(code) == AccountKind::three_level &&
                  find_cf_summary_account(summaries, code) == 0;
    return ledger ? Result{0} : msg::not_a_ledger_account;
}

Result check_three_level_account(std::string_view code)
{
    return classify_account_code(code) == AccountKind::three_level ? Result{0}
                                                                   : msg::not_a_three_level_account;
}

int classify_tbcc_kind(int kind)
{
    if (kind == 2 || kind == 3)
        return 0;
    return kind >= 4 && kind <= 6 ? 256 : -1;
}

// The -1 for an unknown kind is true as a condition, so compare the result with 1.
int is_tbcc_kind_reversed(int kind)
{
    if (kind == 2 || kind == 5)
        return 1;
    return kind == 3 || kind == 4 || kind == 6 ? 0 : -1;
}

CausalClass get_causal_class(int kind)
{
    // Kinds 13 to 24 repeat the classes of 1 to 12, so kind 17 is unload like kind 5.
    if (kind < 1 || kind > 24)
        return CausalClass::none;
    if (kind <= 4 || (kind >= 13 && kind <= 16))
        return CausalClass::load;
    if (kind == 11 || kind == 23)
        return CausalClass::transfer_out;
    if (kind == 12 || kind == 24)
        return CausalClass::transfer_in;
    return CausalClass::unload;
}

bool is_credit_note_type(int document_kind)
{
    return document_kind == 3 || document_kind == 5;
}

OrderStatus get_order_status(uint32_t flags)
{
    constexpr uint32_t confirmed = 0x1, fulfilled = 0x2, partly_fulfilled = 0x4;
    if (!(flags & confirmed))
        return OrderStatus::unconfirmed;
    if (flags & fulfilled)
        return OrderStatus::fulfilled;
    return flags & partly_fulfilled ? OrderStatus::partly_fulfilled : OrderStatus::open;
}

DocumentStatus get_document_status(uint32_t flags, int kind, int sub_kind, bool forced)
{
    // Confirmed is 0x2 here but 0x1 for orders, so the two sets of flags can't be interchanged.
    constexpr uint32_t confirmed = 0x2;
    if (!(flags & confirmed))
        return DocumentStatus::unconfirmed;
    return kind == 1 && sub_kind == 2 && !forced ? DocumentStatus::confirmed_to_invoice
                                                 : DocumentStatus::confirmed;
}

std::string format_integer(int64_t value)
{
    return std::to_string(value);
}

std::string format_int_thousands(int64_t value, int width)
{
    // Negating as unsigned keeps the lowest int64_t value defined. The sign is added after
    // grouping so that it doesn't shift the dots: -1234567 at width 12 is "-1.234.567" after two
    // blanks.
    std::string digits =
        std::to_string(value < 0 ? -static_cast<uint64_t>(value) : static_cast<uint64_t>(value));
    std::string grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += '.';
        grouped += digits[i];
    }
    if (value < 0)
        grouped.insert(grouped.begin(), '-');
    if (grouped.size() < static_cast<size_t>(std::max(width, 0)))
        grouped.insert(0, static_cast<size_t>(width) - grouped.size(), ' ');
    return grouped;
}

std::string format_doc_number(int32_t number, std::string_view suffix, size_t size)
{
    std::string text = std::to_string(number);
    if (!trimmed(suffix).empty())
        text += "/" + std::string(trimmed(suffix.substr(0, 2)));
    return text.substr(0, size);
}

void blank_control_chars(std::string& text)
{
    for (char& c : text) {
        // Where char is signed, bytes from 128 up are negative and the upper test would miss them
        // without this cast.
        auto byte = static_cast<unsigned char>(c);
        if (byte < 9 || byte >= 128)
            c = ' ';
    }
}

std::string_view get_eu_country_code(int number)
{
    // The position is the number passed in, so the order must stay and new codes go at the end;
    // the empty entry makes "BE" number 1.
    static constexpr std::string_view codes[] = {"",   "BE", "DE", "DK", "EL", "ES", "FR", "GB", "IE", "IT",
                                                 "LU", "NL", "PT", "AT", "FI", "SE", "SM", "CY", "EE", "LV",
                                                 "LT", "MT", "PL", "SK", "SI", "CZ", "HU", "BG", "RO"};
    if (number < 1 || number >= static_cast<int>(std::size(codes)))
        return "IT";
    return codes[number];
}

ErpPaymentTerms map_payment_to_sap_terms(std::string_view payment_code)
{
    static constexpr std::pair<std::string_view, ErpPaymentTerms> table[] = {
        {"B       ", {"Z060", 'B'}}, {"B***    ", {"X090", 'B'}}, {"B30/60  ", {"R001", 'B'}},
        {"B45     ", {"X045", 'B'}}, {"BB      ", {"Z030", 'B'}}, {"BD      ", {"V000", 'B'}},
        {"RD      ", {"V000", 'D'}}, {"CC      ", {"V006", 'E'}}, {"ONLINE  ", {"V005", 'N'}},
        {"RB      ", {"X030", 'R'}}, {"RB *    ", {"X060", 'R'}}, {"RB 30/60", {"R001", 'R'}},
        {"RDVF    ", {"V004", 'D'}},
    };
    // Keys are eight characters with trailing blanks, so the input is cut or padded to match: "BB"
    // finds its row, and an unlisted code gets the same terms as "B".
    std::string code(payment_code.substr(0, 8));
    code.resize(8, ' ');
    for (const auto& [key, terms] : table)
        if (key == code)
            return terms;
    return {"Z060", 'B'};
}

} // namespace velto::business
