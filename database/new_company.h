#pragma once
// What a company starts with besides its own record: its status record, its
// fixed codes, its registers and document types (the starter tables each
// company keeps) and its first warehouse. The server makes them as the company
// record is added, for the first companies of a new archive and for one added
// to an archive in use alike.

#include "database/starter/starter_data.h"
#include "platform/dates/day_number.h"
#include "records/system_status.h"
#include "records/warehouse.h"

namespace velto::db {

// The starter tables that the server writes with each company record.
bool comes_with_company(const starter::Table& table);

// The starter status of a company whose current fiscal year begins on `year_start`
// (today's year when that is not set): the VAT year and the first inventory year
// are that year.
SystemStatus new_company_status(SystemStatus starter, DayNumber year_start);
// Warehouse "01" is the main one; the others are named by their number.
Warehouse new_warehouse(int number);

} // namespace velto::db
