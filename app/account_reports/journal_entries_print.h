#pragma once
// The journal-entry print ("Prima Nota"): the entries of a selection, each
// with its header and one line for each side of its rows, VAT rows with their
// taxable and VAT. The entry's window prints the entry it shows the same way,
// on the screen, followed by its cost-centre movement. Typed as the causal,
// "$$$$$$" selects every causal and writes the journal flat file as well.

#include "business/record_filter.h"
#include "platform/core/error.h"
#include "platform/dates/day_number.h"

#include <cstdint>
#include <string>

namespace velto {

inline constexpr int32_t journal_entries_member = 68;
// Bit k-1 stands for causal kind k, from general movements (1) to takings (6).
inline constexpr uint32_t all_causal_kinds = 0x3f;

struct JournalEntrySelection
{
    enum class Order
    {
        by_number = 1,
        by_date = 2,
    };
    Order order = Order::by_number;
    uint32_t causal_kinds = all_causal_kinds;
    int32_t from_number = 0, to_number = 0; // 0 is an open bound
    DayNumber from_date, to_date;           // a null bound is open
    std::string causal;                     // the causal or its beginning; blank: every causal
    const business::SelectionFilter* extra = nullptr;
};

// 0, print_stopped, or why nothing or not all was printed.
Result print_journal_entries(const JournalEntrySelection& selection);
// The stored entry on the screen, with its cost-centre movement.
Result print_journal_entry(int32_t record_id);

// Toggled by right Alt and '*' in the print's window: only the entries that
// carry the special mark are printed then.
bool& lipn_special_switch();

void register_journal_entries_window();

} // namespace velto
