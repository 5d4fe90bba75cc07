/*
 * Works out which instalments of a schedule are still open by running the total down one
 * instalment at a time and comparing what is left with the balance, and supplies the comparisons
 * that put the resulting records in order. The amounts are handled as magnitudes, and the
 * balance's sign goes back on at the end. Both record orderings fall back on the document number
 * comparison, which weighs the leading digits as a number before it looks at the rest.
 */
#include "business/maturities.h"

#include "business/amounts.h"

#include <cctype>
#include <tuple>

namespace velto::business {

namespace {

// Both halves turned the way that makes the working half not negative.
AmountPair magnitude(const CompanySettings& company, const AmountPair& pair)
{
    return working_half(company, pair).sign() < 0 ? negate_amount_pair(pair) : pair;
}

AmountPair signed_like(int sign, const AmountPair& pair)
{
    // Turning twice with the same sign gives the pair back, which is how the open amounts regain
    // the balance's direction.
    return sign < 0 ? negate_amount_pair(pair) : pair;
}

} // namespace

std::vector<MaturityRecord> open_instalments(const CompanySettings& company,
                                             std::span<const Installment> schedule, const AmountPair& total,
                                             const AmountPair& balance)
{
    // Worked out on magnitudes in the balance's direction, then given its sign back.
    const int sign = working_half(company, balance).sign();
    const AmountPair still_open = magnitude(company, balance);
    AmountPair unscheduled = signed_like(sign, total);
    AmountPair taken{};
    std::vector<MaturityRecord> out;
    for (size_t k = 0; k < schedule.size(); ++k) {
        const AmountPair scheduled = signed_like(sign, schedule[k].amount);
        unscheduled = subtract_amount_pair_from(company, unscheduled, scheduled);
        const AmountPair after = magnitude(company, unscheduled);
        // Payments have covered this instalment when what the schedule leaves after it is no less
        // than the balance. With 300 in three parts of 100 and a balance of 150, the first leaves
        // 200 and is skipped, the second leaves 100 and is open. A zero balance opens none, since
        // no magnitude is below it.
        if (!(working_half(company, after) < working_half(company, still_open)))
            continue;
        MaturityRecord record;
        record.due_date = schedule[k].due_date;
        record.number = static_cast<int>(k) + 1;
        record.scheduled = schedule[k].amount;
        // Only the first open instalment can be partly paid: in that example it keeps 150 - 100 =
        // 50, and the third stays open for its whole 100.
        record.open = out.empty() ? subtract_amount_pair_from(company, still_open, after) : scheduled;
        taken = add_amount_pair_to(company, taken, record.open);
        out.push_back(record);
    }
    // A schedule that does not add up to the total leaves its difference to the last one.
    if (!out.empty()) {
        // Instalments of 100 and 100 against a total and balance of 210 give 100 and 100 above;
        // the last becomes 210 - 100 = 110.
        MaturityRecord& last = out.back();
        const AmountPair others = subtract_amount_pair_from(company, taken, last.open);
        last.open = subtract_amount_pair_from(company, still_open, others);
    }
    for (MaturityRecord& record : out)
        record.open = signed_like(sign, record.open);
    return out;
}

namespace {

size_t digit_run(std::string_view text)
{
    size_t n = 0;
    // The cast matters because isdigit is undefined for negative char values.
    while (n < text.size() && std::isdigit(static_cast<unsigned char>(text[n])))
        ++n;
    return n;
}

int compare_folded(std::string_view a, std::string_view b)
{
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        int ca = std::tolower(static_cast<unsigned char>(a[i]));
        int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    // When one text begins the other, the shorter comes first.
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Fixed-width fields end in blanks or zeros; they do not take part.
std::string_view trimmed(std::string_view text, size_t length)
{
    text = text.substr(0, std::min(length, text.size()));
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0'))
        text.remove_suffix(1);
    return text;
}

int compare_numbers(std::string_view a, std::string_view b)
{
    // The digits are compared as text, so no length can overflow; with leading zeros gone, the
    // longer run is the larger number. One digit is kept so that "000" reads as "0".
    while (a.size() > 1 && a.front() == '0')
        a.remove_prefix(1);
    while (b.size() > 1 && b.front() == '0')
        b.remove_prefix(1);
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

} // namespace

int compare_document_numbers(std::string_view a, std::string_view b, size_t length)
{
    a = trimmed(a, length);
    b = trimmed(b, length);
    const size_t digits_a = digit_run(a), digits_b = digit_run(b);
    // Without digits in front of both, the whole texts are compared character by character, so
    // "A10" comes before "A9".
    if (digits_a == 0 || digits_b == 0)
        return compare_folded(a, b);
    if (int c = compare_numbers(a.substr(0, digits_a), b.substr(0, digits_b)))
        return c;
    if (int c = compare_folded(a.substr(digits_a), b.substr(digits_b)))
        return c;
    // Equal values written with different zeros still need an order: "7" comes before "007".
    return digits_a == digits_b ? 0 : (digits_a < digits_b ? -1 : 1);
}

// Records that tie on all keys come before each other in neither direction, as sorting requires.
bool maturity_before(const MaturityRecord& a, const MaturityRecord& b)
{
    if (a.due_date.count() != b.due_date.count())
        return a.due_date.count() < b.due_date.count();
    if (int c = a.party.compare(b.party))
        return c < 0;
    return compare_document_numbers(a.document_number, b.document_number) < 0;
}

bool bank_maturity_before(const MaturityRecord& a, const MaturityRecord& b)
{
    if (int c = a.bank.compare(b.bank))
        return c < 0;
    if (a.due_date.count() != b.due_date.count())
        return a.due_date.count() < b.due_date.count();
    return compare_document_numbers(a.document_number, b.document_number) < 0;
}

} // namespace velto::business
