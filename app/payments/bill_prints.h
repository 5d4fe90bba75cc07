#pragma once
// The bills' portfolio prints: the list, the bank-receipt and direct-debit
// files with their lists, the bills paid, and the presentation schedule.
// Each ends by offering to record what was done on every bill it took.

#include "business/bill_prints.h"
#include "platform/core/error.h"

#include <span>
#include <string>

namespace velto {

struct BillPrintRun
{
    business::BillPrint type = business::BillPrint::list;
    business::BillSelection selection;
    std::string group; // of the customers' banks, for the files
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

void register_bill_prints();

} // namespace velto
