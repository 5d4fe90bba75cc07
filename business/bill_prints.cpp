/*
 * Decides bill by bill which bills a print, a bank assignment or a presentation schedule takes,
 * and shapes the words and codes printed on the forms. The predicates share the range, kind and
 * bank tests and change neither the bill nor the selection. ScheduleLimit alone keeps state, a
 * running total, so its answers depend on the order in which bills are offered.
 */
#include "business/bill_prints.h"

namespace velto::business {

namespace {

std::string_view trimmed(std::string_view text)
{
    size_t end = text.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1);
}

// Kind 3 gives 1 << 2 = 4; a kind outside 1 to 4 gives 0, which kind_passes lets through but
// schedule_takes_bill refuses.
uint32_t kind_bit(BillKind kind)
{
    int k = int(kind);
    return k >= 1 && k <= 4 ? 1u << (k - 1) : 0;
}

bool in_ranges(const BillSelection& s, const Bill& bill)
{
    if (bill.due_date < s.from_due || (!s.to_due.is_null() && bill.due_date > s.to_due))
        return false;
    auto number = uint32_t(bill.header.id);
    if (number < s.from_number || (s.to_number != 0 && number > s.to_number))
        return false;
    // Codes compare as text without trailing blanks, so "10" comes before "9"; both bounds are
    // included.
    std::string_view customer = trimmed(bill.customer_code.stored());
    if (!trimmed(s.from_customer).empty() && customer < trimmed(s.from_customer))
        return false;
    if (!trimmed(s.to_customer).empty() && customer > trimmed(s.to_customer))
        return false;
    return s.every_bank || trimmed(s.bank).empty() ||
           trimmed(bill.company_bank_code.stored()) == trimmed(s.bank);
}

// A kind outside the four known is not filtered by kind.
bool kind_passes(uint32_t kinds, const Bill& bill)
{
    uint32_t bit = kind_bit(bill.kind);
    return bit == 0 || (kinds & bit) != 0;
}

} // namespace

bool print_takes_bill(BillPrint print, const BillSelection& s, const Bill& bill)
{
    if (!in_ranges(s, bill))
        return false;
    bool issued = bill.flags.has(Bill::Flags::issued), paid = bill.flags.has(Bill::Flags::paid);
    // Forced mode reopens issued bills for the forms and files only; the list and the paid print
    // ignore it.
    bool not_issued = !issued || s.forced;
    switch (print) {
    case BillPrint::list:
        if (!kind_passes(s.kinds, bill))
            return false;
        return s.delete_paid ? paid && !bill.flags.has(Bill::Flags::unpaid) : !issued;
    case BillPrint::receipt_forms:
    case BillPrint::receipts_file:
        return kind_passes(kind_receipt, bill) && not_issued;
    case BillPrint::exchange_forms:
        return kind_passes(kind_exchange, bill) && not_issued;
    case BillPrint::debits_file:
        return kind_passes(kind_debit, bill) && not_issued;
    case BillPrint::paid:
        if (!kind_passes(s.kinds, bill) || paid)
            return false;
        // Only a promissory note is paid without having gone to the bank.
        return bill.kind == BillKind::promissory_note || (issued && bill.flags.has(Bill::Flags::presented));
    case BillPrint::bank_summary:
        return false;
    }
    return false;
}

bool assignment_takes_bill(const BillSelection& s, const Bill& bill)
{
    // Bills open to assignment have a blank bank, so testing them against a given bank would
    // refuse every one.
    BillSelection any_bank = s;
    any_bank.every_bank = true;
    if (!in_ranges(any_bank, bill) || !kind_passes(s.kinds, bill))
        return false;
    if (bill.flags.has(Bill::Flags::presented) || bill.flags.has(Bill::Flags::issued))
        return false;
    return trimmed(bill.company_bank_code.stored()).empty();
}

bool assignment_before(const Bill& a, const Bill& b)
{
    if (a.kind != b.kind)
        return int(a.kind) < int(b.kind);
    if (a.due_date != b.due_date)
        return a.due_date < b.due_date;
    return a.header.id < b.header.id;
}

bool schedule_takes_bill(const ScheduleSelection& s, const Bill& bill)
{
    if (s.last_due.is_null() || bill.due_date > s.last_due)
        return false;
    if (bill.flags.has(Bill::Flags::presented) || !bill.flags.has(Bill::Flags::issued))
        return false;
    if ((s.kinds & kind_bit(bill.kind)) == 0)
        return false;
    return trimmed(s.bank).empty() || trimmed(bill.company_bank_code.stored()) == trimmed(s.bank);
}

bool ScheduleLimit::fits(const Amount& amount)
{
    // Accepting adds to the total, so call this once per bill. With limit 100, 60 is taken, 50 is
    // refused at 110, and 30 then brings the total to 90.
    Amount after = total_ + amount;
    if (limit_.sign() != 0 && after > limit_)
        return false;
    total_ = after;
    return true;
}

FormWords form_words(std::string_view words, size_t long_line)
{
    constexpr size_t first_line = 44, second_line = 43;
    std::string text(trimmed(words));
    FormWords out;
    // One place is kept for the "#", so long_line must be at least 1.
    out.whole = text.substr(0, long_line - 1) + '#';
    if (text.size() <= first_line) {
        out.first = text + '#';
        return out;
    }
    // Fifty characters give 44 and "-", then 6 and "#"; anything past 87 is dropped from the
    // second line.
    out.first = text.substr(0, first_line) + '-';
    out.second = text.substr(first_line, second_line) + '#';
    return out;
}

std::string bill_kind_code(BillKind kind)
{
    switch (kind) {
    case BillKind::bank_receipt:
        return "RB";
    case BillKind::bill_of_exchange:
        return "TR";
    case BillKind::promissory_note:
        return "PG";
    case BillKind::direct_debit:
        return "RI";
    }
    return "";
}

} // namespace velto::business
