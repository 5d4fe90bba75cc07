// The checks that stop a save, once every page has accepted its fields.
#include "app/journal/journal_window.h"

namespace velto::journal {

// Refuses nothing: it only remembers the date of the page being accepted, whichever page type the
// entry's kind has.
Result JournalCard::header_final_check(ArchiveDesc& desc, const RecordImage& record)
{
    with_header(kind_of(desc), record, [&](auto& page) { state_.last_date = page.date; });
    return 0;
}

Result JournalCard::rows_final_check(ArchiveDesc& desc)
{
    CardView* view = card_view_of(desc);
    // Without a view or its page 1 there are no fields to check locally, so the card record's
    // check alone decides.
    if (!view || !view->has_page(1))
        return check_card_record(desc.tag);
    // Called before the page image is taken below, since the local checks compare the page's
    // totals with its control total.
    show_totals(desc);
    std::vector<Result> findings;
    with_header(kind_of(desc), view->page_image(1),
                [&](auto& page) { findings = local_final_checks(desc, page); });
    // A local error stops the save before the server is asked; a warning waits for its answer.
    if (Result local = worst_of(findings); is_error_code(local) != 0)
        return local;
    // Reached with no local error, though perhaps with a warning; the more serious of that and
    // this answer is returned.
    findings.push_back(check_card_record(desc.tag));
    return worst_of(findings);
}

// Only a date the user gave now: a stored entry keeps the place it has among the register's.
template <class Page>
Result JournalCard::register_order_check(const Page& page) const
{
    if (page.date == state_.stored_date)
        return 0;
    return check_register_order(page.vat_register.view(), page.date, page.number);
}

// The branch is chosen at compile time by the fields the page type has, and their order matters:
// the pages with foreign_total or total_taxable also have control_total, so testing that field
// earlier would take them into the takings branch and skip their register checks.
template <class Page>
std::vector<Result> JournalCard::local_final_checks(ArchiveDesc& desc, const Page& page)
{
    // The cost centre check comes before the branches because it applies to every kind of entry.
    std::vector<Result> findings{costs_final_check(desc, page.date)};
    if constexpr (requires { page.imbalance; }) {
        findings.push_back(rows_have_accounts<GeneralPageRow>(PagedRows<GeneralPageRow>(desc).all()));
        findings.push_back(check_date_in_working_year(page.date));
    } else if constexpr (requires { page.foreign_total; }) {
        findings.push_back(rows_have_accounts<EuPageRow>(PagedRows<EuPageRow>(desc).all()));
        findings.push_back(vat_codes_given<EuPageRow>(PagedRows<EuPageRow>(desc).all()));
        // With a currency given, the control total is compared in that currency: a document of 100
        // foreign worth 92 in working currency needs a control total of 100, not 92.
        findings.push_back(control_total_matches(page.control_total,
                                                 page.currency.empty() ? page.total : page.foreign_total));
        findings.push_back(register_order_check(page));
    } else if constexpr (requires { page.total_taxable; }) {
        // A missing party is collected like the other findings, so the remaining checks still run.
        findings.push_back(page.party.empty() ? msg::party_required : Result{0});
        findings.push_back(rows_have_accounts<VatPageRow>(PagedRows<VatPageRow>(desc).all()));
        findings.push_back(vat_codes_given<VatPageRow>(PagedRows<VatPageRow>(desc).all()));
        findings.push_back(control_total_matches(page.control_total, page.total));
        findings.push_back(register_order_check(page));
        findings.push_back(check_sales_number_unused(page.vat_register.view(), page.document_number.view(),
                                                     page.document_date, page.number));
    } else if constexpr (requires { page.control_total; }) {
        findings.push_back(rows_have_accounts<TakingsPageRow>(PagedRows<TakingsPageRow>(desc).all()));
        findings.push_back(vat_codes_given<TakingsPageRow>(PagedRows<TakingsPageRow>(desc).all()));
        findings.push_back(control_total_matches(page.control_total, page.total));
    }
    // Passed checks stay in the list as 0; the caller reduces it to the worst one.
    return findings;
}

} // namespace velto::journal
