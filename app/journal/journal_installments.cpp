// The instalments of a VAT or EU document: proposed from its payment terms,
// changed in their own dialog and sent with the entry while its totals hold.
#include "app/journal/installments_dialog.h"
#include "app/journal/journal_window.h"
#include "app/shell/charges.h"
#include "app/shell/lookups.h"
#include "platform/host/desktop.h"

namespace velto::journal {

namespace {

// Only terms whose instalments each have their own days are set by hand.
db::Found<PaymentTerms> preset_terms_of(std::string_view code)
{
    db::Found<PaymentTerms> terms = code.empty() ? db::Found<PaymentTerms>{} : get_tbpg_record(code);
    if (terms && terms->interval_kind != PaymentTerms::IntervalKind::custom)
        return {};
    return terms;
}

} // namespace

std::string JournalCard::shown_payment_terms(ArchiveDesc& desc)
{
    CardView* view = card_view_of(desc);
    std::string code;
    if (view && view->has_page(1))
        with_header(kind_of(desc), view->page_image(1), [&](auto& page) {
            if constexpr (requires { page.payment_terms; })
                code = std::string(page.payment_terms.view());
        });
    return code;
}

void JournalCard::show_installments_button(ArchiveDesc& desc)
{
    enable_control(desc, installments_button, static_cast<bool>(preset_terms_of(shown_payment_terms(desc))));
}

// Other terms make other instalments: those kept so far no longer hold.
void JournalCard::payment_terms_changed(ArchiveDesc& desc)
{
    if (std::string terms = shown_payment_terms(desc); terms != state_.installments_terms) {
        state_.stored_installments.reset();
        state_.installments_terms = terms;
    }
    show_installments_button(desc);
}

template <class Page>
using DocumentRowOf = std::conditional_t<std::is_same_v<Page, EuHeaderPageBuffer>, EuPageRow, VatPageRow>;

// The instalments kept while the totals are those they were made for; else those the terms give now.
template <class Page>
PresetInstallments JournalCard::proposed_installments(ArchiveDesc& desc, const Page& page,
                                                      const PaymentTerms& terms)
{
    business::CompanySettings company = company_settings();
    DocumentTotals totals = document_totals(company, PagedRows<DocumentRowOf<Page>>(desc).all());
    PresetInstallments preset{};
    preset.taxable = business::set_amount_pair(company, totals.taxable);
    if (!vat_left_out_of_installments(page))
        preset.vat = business::set_amount_pair(company, totals.vat);
    if (state_.stored_installments && state_.stored_installments->totals_match(totals)) {
        preset.table = state_.stored_installments->table;
    } else {
        DayNumber date = page.document_date.is_null() ? page.date : page.document_date;
        preset.table = compute_installment_table(date, preset.taxable, preset.vat, terms);
    }
    update_preset_totals(company, preset);
    return preset;
}

// Reverse charge and self-invoicing, and a purchase from the EU, leave the VAT out of what falls due.
template <class Page>
bool JournalCard::vat_left_out_of_installments(const Page& page) const
{
    using Management = AccountingCausal::VatManagement;
    if constexpr (std::is_same_v<Page, EuHeaderPageBuffer>)
        return business::classify_account_code(page.party.view()) == business::AccountKind::supplier;
    else
        return state_.causal.vat_management == Management::reverse_charge ||
               state_.causal.vat_management == Management::self_invoice;
}

void JournalCard::open_installments(ArchiveDesc& desc)
{
    CardView* view = card_view_of(desc);
    bool editable = desc.takes_changes();
    std::optional<PresetInstallments> preset;
    Result failure = 0;
    if (view && view->has_page(1) && editable) {
        keep_shown_rows(desc);
        with_header(kind_of(desc), view->page_image(1), [&](auto& page) {
            using Page = std::decay_t<decltype(page)>;
            if constexpr (std::is_same_v<Page, VatHeaderPageBuffer> ||
                          std::is_same_v<Page, EuHeaderPageBuffer>) {
                db::Found<PaymentTerms> terms = preset_terms_of(page.payment_terms.view());
                if (terms)
                    preset = proposed_installments(desc, page, *terms);
                else if (failed(terms.error))
                    failure = terms.error;
            }
        });
    }
    if (failed(failure))
        return report_read_failure(failure, PaymentTerms::tag);
    if (!preset)
        return host::desktop()->beep();
    open_installments_dialog(desc, *preset);
}

// The instalments accepted go with the entry while its totals stay those they were made for.
void JournalCard::take_installments(ArchiveDesc& desc)
{
    with_kind(kind_of(desc), [&](auto types) {
        using PageRow = typename decltype(types)::PageRow;
        if constexpr (std::is_same_v<PageRow, VatPageRow> || std::is_same_v<PageRow, EuPageRow>) {
            state_.stored_installments =
                StoredInstallments{accepted_installments().table,
                                   document_totals(company_settings(), PagedRows<PageRow>(desc).all())};
            state_.installments_terms = shown_payment_terms(desc);
        }
    });
}

} // namespace velto::journal
