/*
 * Turns the text of a discount formula into a number, and that number into what is taken off an
 * amount. Parsing trims the field, looks a leading "/" up in the table, and reads the rest as one
 * number after "=" or "*" or else as a chain of terms. Errors travel up as negative results, which
 * the value functions turn into a zero amount. Nothing is kept between calls.
 */
#include "business/discount_formula.h"

#include "business/exact.h"
#include "resources/shell/messages.h"

#include <algorithm>

namespace velto::business {

namespace {

const Amount hundred{100, 0};

// An optional minus, digits and at most one decimal comma.
bool is_plain_number(std::string_view text)
{
    if (!text.empty() && text.front() == '-')
        text.remove_prefix(1);
    if (text.empty())
        return false;
    bool comma = false;
    for (char c : text) {
        if (c == ',' && !comma)
            comma = true;
        else if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// The decimal reader takes "." whatever the separator setting.
Amount read_number(std::string_view text, int scale)
{
    std::string plain(text);
    std::replace(plain.begin(), plain.end(), ',', '.');
    return Amount::from_text(plain, scale, Rounding::half_up);
}

// A discount multiplies what is left by (100 - term) / 100, a surcharge by (100 + term) / 100.
Result apply_term(std::string_view digits, bool surcharge, Amount& running)
{
    if (!digits.empty() && !is_plain_number(digits))
        return msg::badly_written_number;
    // An empty term counts as zero and leaves the running value as it was, so "10+" gives the same
    // as "10".
    Amount term = digits.empty() ? Amount(0, 3) : read_number(digits, 3);
    Amount factor = surcharge ? hundred + term : hundred - term;
    // Exactly 100 is still accepted and leaves nothing; only a discount above it makes the factor
    // negative.
    if (factor.sign() < 0)
        return msg::discount_over_hundred;
    running = over(times(running, factor, 4, Rounding::toward_zero), hundred, 4, Rounding::toward_zero);
    return 0;
}

// The total discount of a chain; a leading "-" makes the whole a surcharge.
Result apply_chain(std::string_view chain, Amount& value)
{
    // The chain must not be empty here; parse_text returns earlier for a blank formula.
    bool negative = chain.front() == '-';
    if (negative)
        chain.remove_prefix(1);
    // What is left of 100, to four decimals. For "10+5" it goes 100, 90, 85,5, so the total is
    // -14,5 and the value 14,5. For "-10" the minus is cut off first, 90 is left, and the value
    // becomes -10, a surcharge.
    Amount running(1000000, 4);
    bool surcharge = false;
    size_t start = 0;
    // Runs one step past the end so that the last term, which has no sign after it, is applied
    // too.
    for (size_t i = 0; i <= chain.size(); ++i) {
        if (i < chain.size() && chain[i] != '+' && chain[i] != '-')
            continue;
        if (Result failed = apply_term(chain.substr(start, i - start), surcharge, running); failed < 0)
            return failed;
        if (i < chain.size()) {
            // A sign belongs to the term that follows it, so it is stored only after the term
            // before it has been applied.
            surcharge = chain[i] == '-';
            start = i + 1;
        }
    }
    Amount total = running - hundred;
    value = negative ? total : -total;
    return 0;
}

// The kind in `so_far` stands unless the text begins with "=", so a table entry written as "=5"
// comes back as a unit amount, not as a table entry.
ParsedFormula parse_text(const CompanySettings& company, std::string_view text, Result so_far)
{
    ParsedFormula out{so_far, Amount(0, 4), {}};
    if (text.empty())
        return out;
    if (text.front() == '=' || text.front() == '*') {
        std::string_view number = text.substr(1);
        if (!is_plain_number(number))
            return {msg::badly_written_number, {}, {}};
        bool amount = text.front() == '=';
        out.value = read_number(number, amount ? company.working_price_decimals() : 3);
        if (amount)
            out.result = static_cast<int32_t>(FormulaKind::unit_amount);
        return out;
    }
    if (Result failed = apply_chain(text, out.value); failed < 0)
        return {failed, {}, {}};
    return out;
}

} // namespace

std::string_view formula_text(std::string_view formula)
{
    // The explicit length of 2 makes the zero byte part of the set; without it the literal would
    // end there and only blanks would be trimmed.
    size_t end = formula.find_last_not_of(std::string_view(" \0", 2));
    return end == std::string_view::npos ? std::string_view{} : formula.substr(0, end + 1);
}

ParsedFormula parse_discount_formula(const CompanySettings& company, std::string_view formula,
                                     const DiscountTable& table)
{
    std::string_view text = formula_text(formula);
    if (text.empty() || text.front() != '/')
        return parse_text(company, text, static_cast<int32_t>(FormulaKind::percentage));
    // Two characters at most form the code. An empty table function is treated like an unknown
    // code.
    std::optional<std::string> entry = table ? table(text.substr(1, 2)) : std::nullopt;
    if (!entry)
        return {msg::table_code_not_found, {}, {}};
    // The entry goes to parse_text and not back through this function, so an entry that itself
    // begins with "/" is refused as a badly written number instead of being followed.
    ParsedFormula out =
        parse_text(company, formula_text(*entry), static_cast<int32_t>(FormulaKind::table_entry));
    out.entry_formula = *entry;
    return out;
}

DiscountValue compute_discount_value(const CompanySettings& company, std::string_view formula,
                                     const std::optional<Quantity>& quantity, const Amount& amount,
                                     DiscountFlags flags, const DiscountTable& table)
{
    if (formula_text(formula).empty())
        return {};
    ParsedFormula parsed = parse_discount_formula(company, formula, table);
    if (parsed.result < 0)
        return {Amount{}, true};
    // Table entries take this branch too, since their value is a percentage.
    if (parsed.kind() != FormulaKind::unit_amount) {
        PercentFlags percent{.euro = flags.euro, .unit_prices = flags.unit_prices};
        return {compute_percent_value(company, parsed.value, amount, percent), false};
    }
    // With no quantity to multiply by, the amount of one unit is returned with the decimals it was
    // read with.
    if (!quantity || quantity->is_zero())
        return {parsed.value, true};
    Currency currency = flags.euro ? Currency::euro : Currency::lire;
    int decimals = flags.unit_prices ? company.price_decimals(currency) : company.amount_decimals(currency);
    // The product of 4 and 3 decimals needs 7, so it is kept at that scale, up to max_scale, and
    // brought to the currency's decimals only afterwards.
    int exact = std::min(parsed.value.scale() + quantity->scale(), max_scale);
    return {at(times(parsed.value, *quantity, exact, Rounding::toward_zero), decimals), true};
}

DiscountValue compute_discount_value_lire(const CompanySettings& company, std::string_view formula,
                                          const std::optional<Quantity>& quantity, const AmountPair& amount,
                                          bool unit_prices, const DiscountTable& table)
{
    return compute_discount_value(company, formula, quantity, amount.lire, {false, unit_prices}, table);
}

DiscountValue compute_discount_value_euro(const CompanySettings& company, std::string_view formula,
                                          const std::optional<Quantity>& quantity, const AmountPair& amount,
                                          bool unit_prices, const DiscountTable& table)
{
    return compute_discount_value(company, formula, quantity, amount.euro, {true, unit_prices}, table);
}

} // namespace velto::business
