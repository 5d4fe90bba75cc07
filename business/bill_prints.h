#pragma once
// Which bills a print of the portfolio takes, and which the presentation
// schedule puts before a bank within its limit.

#include "records/bill.h"
#include "resources/shell/lists.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace velto::business {

enum class BillPrint
{
    list = 1,
    receipt_forms = 2,
    exchange_forms = 3,
    receipts_file = 4,
    paid = 5,
    bank_summary = 6,
    debits_file = 7,
};

// The kinds chosen, as the window's boxes set them.
enum BillKinds : uint32_t
{
    kind_receipt = 1,
    kind_exchange = 2,
    kind_promissory = 4,
    kind_debit = 8,
    kind_all = 15,
};

struct BillSelection
{
    DayNumber from_due, to_due;              // to_due null: no limit
    uint32_t from_number = 0, to_number = 0; // to_number 0: no limit
    std::string from_customer, to_customer;  // blank: no limit
    std::string bank;                        // the company bank collecting them
    bool every_bank = false;                 // all bills go to that bank
    uint32_t kinds = kind_all;
    bool delete_paid = false; // the list takes the paid bills, to delete them
    bool forced = false;      // the print dialog's forced mode takes issued bills again
};

bool print_takes_bill(BillPrint print, const BillSelection& selection, const Bill& bill);

// The schedule's bills: issued, not yet presented, of the kinds chosen,
// due by the last date, of the bank when one is given.
struct ScheduleSelection
{
    std::string bank;
    DayNumber last_due; // null: none is taken
    uint32_t kinds = kind_all;
    Amount limit; // zero: none
};

bool schedule_takes_bill(const ScheduleSelection& selection, const Bill& bill);

// Within the limit, a bill that would pass it is left out; a later, smaller one may still fit.
class ScheduleLimit
{
public:
    explicit ScheduleLimit(Amount limit) : limit_(limit) {}
    bool fits(const Amount& amount);
    const Amount& total() const { return total_; }

private:
    Amount limit_, total_;
};

// The bills an assignment to a bank takes: in the ranges and kinds chosen,
// neither presented nor issued, and not yet assigned to any bank.
bool assignment_takes_bill(const BillSelection& selection, const Bill& bill);
// By kind, then due date, then number.
bool assignment_before(const Bill& a, const Bill& b);

// An amount in words as a pre-printed form takes it, each text ending in
// "#" so that nothing can be added after it: in two lines, the first of 44
// characters and a "-" when the words go on, the second of the next 43;
// and whole in one line of at most `long_line` characters.
struct FormWords
{
    std::string first, second, whole;
};
FormWords form_words(std::string_view words, size_t long_line);

// "RB", "TR", "PG", "RI".
std::string bill_kind_code(BillKind kind);

} // namespace velto::business
