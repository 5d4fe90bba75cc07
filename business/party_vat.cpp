#include "business/party_vat.h"

#include "business/charges.h"

#include <bit>

namespace velto::business {

namespace {

// Every document is posted as a sale or purchase of the party's own: the
// causal's kind would drop suppliers' credit notes and count no customer's.
constexpr int document_registration = 2;

} // namespace

bool counts_in_party_vat(const JournalRow& row)
{
    using F = JournalRow::Flags;
    return row.flags.has(F::vat_row) && !row.flags.has(F::not_in_register) && !row.party_code.empty();
}

void post_party_vat_row(const CompanySettings& company, PartyVatBlocks& blocks, const JournalRow& row,
                        DayNumber document_date, int vat_list_kind, int vat_year, int sign)
{
    if (!counts_in_party_vat(row))
        return;
    int year = row.registration_date.date().year;
    if (year != vat_year && year != vat_year + 1)
        return;
    VatTotals& block = blocks[year == vat_year ? 0 : 2];
    auto totals = std::bit_cast<CfVatTotals>(block);
    CfVatEntry entry{
        row.taxable,   row.vat, document_date, document_registration, static_cast<int>(row.flags.bits()),
        vat_list_kind, sign};
    // At the current year's decimals whichever year the caller works in, as
    // the server posts them: a year in lire must not round a euro year's cents.
    CompanySettings posting = company;
    posting.working_in_previous_year = false;
    update_cf_vat_data(posting, totals, entry, year);
    block = std::bit_cast<VatTotals>(totals);
}

VatTotals vat_totals_less(const VatTotals& a, const VatTotals& b)
{
    VatTotals out = a;
    Amount VatTotals::*amounts[] = {&VatTotals::taxable_other_year,     &VatTotals::taxable,
                                    &VatTotals::exempt_other_year,      &VatTotals::exempt,
                                    &VatTotals::non_taxable_other_year, &VatTotals::non_taxable,
                                    &VatTotals::vat_other_year,         &VatTotals::vat};
    for (Amount VatTotals::*field : amounts)
        out.*field = a.*field - b.*field;
    out.document_count_other_year =
        static_cast<int16_t>(a.document_count_other_year - b.document_count_other_year);
    out.document_count = static_cast<int16_t>(a.document_count - b.document_count);
    return out;
}

} // namespace velto::business
