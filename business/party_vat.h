#pragma once
// The VAT totals a journal row gives its customer or supplier. The postings of
// an entry and the verification that rebuilds the totals both go through here,
// so that the two never disagree.

#include "business/company_settings.h"
#include "records/balances.h"
#include "records/journal_row.h"

#include <array>

namespace velto::business {

// Running and starting blocks for the VAT year, then for the next.
using PartyVatBlocks = std::array<VatTotals, 4>;

// Whether the row feeds its party's totals: a register line of a VAT document.
bool counts_in_party_vat(const JournalRow& row);

// Adds the row (sign 1) or takes it off (-1). The registration year picks the
// running block, the document date its column; a row of any other year counts
// nowhere.
void post_party_vat_row(const CompanySettings& company, PartyVatBlocks& blocks, const JournalRow& row,
                        DayNumber document_date, int vat_list_kind, int vat_year, int sign);

// a - b, field by field: what the totals hold beyond the rows counted in b.
VatTotals vat_totals_less(const VatTotals& a, const VatTotals& b);

} // namespace velto::business
