#pragma once
// The demonstration firm's year, posted day by day through the program: the
// journal's entries as its window sends them, and the sales, made as a person
// makes them at the document card: each customer's order, then its invoice
// or delivery note of the firm's articles, saved through the archive's rules
// (which move the stock and fulfil the order) and confirmed (number, journal,
// bills); the credit notes for goods that came back, and the payments that
// close the invoices. Some notes of the last weeks are still to be invoiced,
// the last two invoices are not confirmed yet, and two orders have not gone out.

#include "platform/core/error.h"
#include "platform/dates/day_number.h"

#include <string>

namespace velto::demo {

// The year's postings and sales up to `until`, day by day, on the archive
// the program has open.
[[nodiscard]] Result post_demo_year(int year, DayNumber until);

// The same for a program already running: the archive at `path`, made by
// make_demo_archive, is opened, its year posted, and unloaded.
[[nodiscard]] Result post_in_demo_archive(const std::string& path, DayNumber until);

} // namespace velto::demo
