#pragma once
// The bills' portfolio prints: the list, the bank-receipt and direct-debit
// files with their lists, the bills paid, and the presentation schedule.
// Each ends by offering to record what was done on every bill it took.

#include "business/bill_prints.h"
#include "platform/core/error.h"

#include <functional>
#include <span>
#include <string>

namespace velto {

struct BillPrintRun
{
    business::BillPrint type = business::BillPrint::list;
    business::BillSelection selection;
    int order = 1;              // the list's: by number, due date or customer
    std::string group;          // of the customers' banks, for the files
    std::string place_and_date; // of issue, on the forms
    bool line_ends = false;
    bool cbi = true; // the current interbank layout, else the older one
};

Result print_effects(const BillPrintRun& run);

struct PresentationRun
{
    business::ScheduleSelection selection;
    std::string bank_name, place, place_and_date;
    int16_t kind = 1;
};

Result print_presentation_schedule(const PresentationRun& run);

// Sets the flag on each bill, or deletes it. A bill that cannot be read or
// written is logged and its number shown: it would otherwise be sent to
// the bank again unnoticed.
Result mark_effects(std::span<const int32_t> bills, Bill::Flags flag, bool remove = false);
// The same for any change to each bill.
Result change_bills(std::span<const int32_t> bills, const std::function<void(Bill&)>& change);

struct AssignmentRun
{
    business::BillSelection selection;
    std::string bank; // the company bank they go to
    int16_t presentation_kind = 1;
    Amount limit; // zero: none
    bool definitive = false;
};

// Lists the bills the bank takes and, in a definitive run, assigns them.
Result assign_effetti_to_bank(const AssignmentRun& run);

void register_bill_prints();

} // namespace velto
