// The header page of each kind: its defaults, the date, causal and party it
// accepts, and the rows a causal proposes.
#include "app/journal/journal_window.h"
#include "app/shell/charges.h"
#include "platform/dates/dates.h"
#include "resources/cards/open_items.h"

namespace velto::journal {

void JournalCard::preset_header(ArchiveDesc& desc, const RecordImage& record)
{
    CardState card = get_card_state(desc);
    refresh_local_status();
    with_header(kind_of(desc), record, [&](auto& page) {
        if constexpr (requires { page.vat_regime; })
            if (card != card_state_new && page.vat_regime == JournalVatRegime{})
                page.vat_regime =
                    kind_of(desc) == EntryKind::general ? JournalVatRegime::none : JournalVatRegime::normal;
        // The page is preset again whenever it is redrawn: only a cleared one takes the defaults.
        if (card == card_state_stored || page.number != 0)
            return;
        page.number = company_state().status.last_journal_number + 1;
        if (card == card_state_new)
            put_new_header(page);
        if constexpr (requires { page.takings; })
            if (card == card_state_new)
                (void)put_takings_causal(page, false);
    });
    state_.stored_classes = causal_classes(state_.causal);
}

template <class Page>
void JournalCard::put_new_header(Page& page)
{
    page.date = state_.last_date;
    if constexpr (requires { page.payment_state; })
        page.payment_state = PaymentState::normal;
    if constexpr (requires { page.party; }) {
        page.document_date = state_.last_date;
        page.services = YesNo::no;
        page.variation_note = YesNo::no;
    }
}

// Takings to ventilate take the causal of the fixed codes and its register; the protocol is only
// proposed, for the date or else today, so a save keeps the one typed. The register's final print
// refuses a typed date, not the proposal.
template <class Page>
Result JournalCard::put_takings_causal(Page& page, bool final)
{
    refresh_local_fixed_codes();
    page.causal = company_state().fixed.takings_causal_code;
    Result kind = page.causal.empty() ? Result{0} : get_tbcc_kind(page.causal.view(), &state_.causal);
    if (kind <= 0)
        return failed(kind) ? kind : msg::takings_causal_missing;
    if (page.description.empty())
        page.description.assign_cut(state_.causal.journal_description.view());
    ProposedProtocol proposed =
        propose_protocol(state_.causal, page.date.is_null() ? DTGetToday() : page.date);
    if (proposed.register_code.empty())
        return proposed.refused; // none without a register, or the register's failed read
    if (!final)
        page.protocol = proposed.number;
    page.vat_register.assign_cut(proposed.register_code);
    return 0;
}

template <class Page>
Result JournalCard::put_protocol(Page& page)
{
    ProposedProtocol proposed = propose_protocol(state_.causal, page.date);
    if (failed(proposed.refused))
        return proposed.refused;
    if (proposed.number > 0) {
        page.protocol = proposed.number;
        page.vat_register.assign_cut(proposed.register_code);
    }
    return 0;
}

// Each field's steps run in the order listed.
const JournalCard::HeaderFollowUp JournalCard::header_follow_ups[] = {
    {HeaderTags::causal,
     [](JournalCard& card, ArchiveDesc& desc, DayNumber) { card.propose_rows_from_causal(desc); }},
    {HeaderTags::party,
     [](JournalCard& card, ArchiveDesc& desc, DayNumber) { card.put_party_counter_account(desc); }},
    {HeaderTags::party,
     [](JournalCard& card, ArchiveDesc& desc, DayNumber) { card.payment_terms_changed(desc); }},
    {HeaderTags::payment_terms,
     [](JournalCard& card, ArchiveDesc& desc, DayNumber) { card.payment_terms_changed(desc); }},
    {HeaderTags::date,
     [](JournalCard& card, ArchiveDesc& desc, DayNumber date) {
         card.costs_date_changed(desc, card.state_.costs.date, date);
         card.state_.costs.date = date;
     }},
    // A general entry that makes deferred VAT fall due goes from its document date to the record.
    {HeaderTags::document_date,
     [](JournalCard& card, ArchiveDesc& desc, DayNumber) {
         if (kind_of(desc) == EntryKind::general && card.makes_vat_fall_due())
             tab_on_to(desc, 1, HeaderTags::document_date, HeaderTags::deferred_vat);
     }},
    {HeaderTags::document_date, follow_allocation_date},
    {HeaderTags::date, follow_allocation_date},
};

void JournalCard::follow_allocation_date(JournalCard& card, ArchiveDesc& desc, DayNumber)
{
    DayNumber allocated = card.allocation_date(desc);
    follow_document_date(card.state_.costs, card.state_.costs.allocation_date, allocated);
    card.state_.costs.allocation_date = allocated;
}

Result JournalCard::header_field_accepted(ArchiveDesc& desc, const RecordImage& record, Tag field)
{
    Result result = 0;
    DayNumber date{};
    with_header(kind_of(desc), record, [&](auto& page) {
        result = header_field(desc, page, field);
        if (!failed(result) &&
            (field == HeaderTags::causal || field == HeaderTags::party || field == HeaderTags::payment_terms))
            result = put_collection_causal(page);
        date = page.date;
    });
    if (!failed(result))
        for (const HeaderFollowUp& step : header_follow_ups)
            if (step.field == field)
                step.follow(*this, desc, date);
    refresh_page(desc, 1);
    return result;
}

// The header's field checks, over each kind's page; a field the kind's page lacks has no check there.
template <class Page>
Result JournalCard::header_field(ArchiveDesc& desc, Page& page, Tag field)
{
    using Check = Result (*)(JournalCard & card, ArchiveDesc & desc, Page & page);
    static constexpr std::pair<Tag, Check> checks[] = {
        {HeaderTags::date,
         [](JournalCard& card, ArchiveDesc& d, Page& p) { return card.date_accepted(p, kind_of(d)); }},
        {HeaderTags::causal,
         [](JournalCard& card, ArchiveDesc& d, Page& p) { return card.causal_accepted(d, p, kind_of(d)); }},
        {HeaderTags::collection_causal,
         [](JournalCard&, ArchiveDesc&, Page& p) -> Result {
             if constexpr (requires { p.collection_causal; })
                 if (!p.collection_causal.empty())
                     return check_causal_for_kind(p.collection_causal.view(), EntryKind::general);
             return 0;
         }},
        {HeaderTags::party,
         [](JournalCard& card, ArchiveDesc&, Page& p) -> Result {
             if constexpr (requires { p.party; })
                 if (!p.party.empty())
                     return card.party_accepted(p);
             return 0;
         }},
        {HeaderTags::item_reference,
         [](JournalCard& card, ArchiveDesc&, Page& p) -> Result {
             if constexpr (requires { p.item_reference; })
                 if (!p.item_reference.empty()) {
                     TRY(header_item_typed(p.party.view(), p.item_reference.view()));
                     TRY(card.show_header_deferred_vat(p));
                 }
             return 0;
         }},
        {HeaderTags::deferred_vat,
         [](JournalCard&, ArchiveDesc&, Page& p) -> Result {
             if constexpr (requires { p.deferred_vat; })
                 return check_deferred_vat_number(p.deferred_vat);
             return 0;
         }},
    };
    for (const auto& [tag, check] : checks)
        if (tag == field)
            return check(*this, desc, page);
    return 0;
}

// A document paid at once is collected under the collection causal, the fixed codes' unless one is
// typed; any other leaves it blank and closed. Terms that could not be read leave it as it was.
template <class Page>
Result JournalCard::put_collection_causal(Page& page)
{
    if constexpr (requires { page.payment_terms; }) {
        db::Found<PaymentTerms> terms = page.payment_terms.empty()
                                            ? db::Found<PaymentTerms>{}
                                            : get_tbpg_record(page.payment_terms.view());
        TRY(terms.error);
        state_.collection_open = collection_causal_in_use(state_.causal, terms ? &*terms : nullptr);
        if (!state_.collection_open)
            page.collection_causal.clear();
        else if (page.collection_causal.empty())
            page.collection_causal = company_state().fixed.collection_causal_code;
    }
    return 0;
}

template <class Page>
Result JournalCard::date_accepted(Page& page, EntryKind kind)
{
    Result checked = check_registration_date(page.date, kind != EntryKind::general);
    if (!failed(checked) && kind == EntryKind::daily_takings)
        checked = propose_protocol(state_.causal, page.date).refused;
    // A document dated after its registration is dated back to it, and one without a date takes the
    // registration's; a general movement has a document date only when one is typed.
    if constexpr (requires { page.document_date; }) {
        bool undated_document = page.document_date.is_null() && kind != EntryKind::general;
        if (!failed(checked) && (page.date < page.document_date || undated_document))
            page.document_date = page.date;
    }
    return checked;
}

template <class Page>
Result JournalCard::causal_accepted(ArchiveDesc& desc, Page& page, EntryKind kind)
{
    AccountingCausal causal{};
    if (Result suits = check_causal_for_kind(page.causal.view(), kind, &causal); failed(suits)) {
        // Takings still number their protocol from the causal in effect.
        if constexpr (requires { page.protocol; })
            if (kind == EntryKind::takings)
                TRY(put_protocol(page));
        return suits;
    }
    if (desc.record_id != 0)
        TRY(check_causal_classes_kept(state_.stored_classes, causal_classes(causal)));
    state_.causal = causal;
    enable_header_fields(desc);
    if constexpr (requires { page.vat_regime; })
        page.vat_regime = static_cast<JournalVatRegime>(causal.vat_management);
    if constexpr (requires { page.protocol; })
        TRY(put_protocol(page));
    if constexpr (requires { page.party; }) {
        if (page.party.empty())
            page.party.assign_cut(proposed_party(causal));
        else
            TRY(check_header_party(page.party.view(), causal));
    }
    return 0;
}

// A sale proposes the causal's first debit account, a purchase its first credit one, when it is a party
// of that side.
std::string JournalCard::proposed_party(const AccountingCausal& causal)
{
    bool purchase = business::classify_tbcc_kind(static_cast<int>(causal.kind)) == 0;
    const CausalAccountPair& first = causal.proposed_accounts[0];
    std::string_view account = purchase ? first.credit_account.view() : first.debit_account.view();
    return failed(check_header_party(account, causal)) ? std::string() : std::string(account);
}

template <class Page>
Result JournalCard::party_accepted(Page& page)
{
    TRY(check_header_party(page.party.view(), state_.causal));
    db::Found<CustomerSupplier> party = find_by_code(CustomerSupplier::by_code, page.party.view());
    if (!party)
        return party.error_or(msg::code_not_found);
    // The party's terms and agent replace what the document held: it is now made out to another.
    page.payment_terms = party->payment_terms_code;
    page.agent = party->agent_code;
    TRY(mark_withholding(page.party.view(), EntryFlags::withholding_credit, true));
    if constexpr (std::is_same_v<Page, EuHeaderPageBuffer>)
        page.currency = party->currency_code;
    page.item_reference.assign_cut(header_item_reference(page.party.view()));
    return show_header_deferred_vat(page);
}

Result JournalCard::mark_withholding(std::string_view account, EntryFlags side, bool needs_payee)
{
    Result bears = bears_withholding(account, needs_payee);
    if (bears <= 0)
        return bears;
    state_.added_flags &=
        ~(flag_bit(EntryFlags::withholding_debit) | flag_bit(EntryFlags::withholding_credit));
    state_.added_flags |= flag_bit(side);
    return 0;
}

Result JournalCard::mark_fixed_asset(std::string_view account)
{
    Result moves = moves_fixed_assets(account);
    if (moves > 0)
        state_.added_flags |= flag_bit(EntryFlags::fixed_asset_account);
    return moves < 0 ? moves : Result{0};
}

// A party whose item brings no deferred VAT drops a link to another party's record; one of its own stays.
template <class Page>
Result JournalCard::show_header_deferred_vat(Page& page) const
{
    db::Found<DeferredVat> deferred = item_deferred_vat(page.party.view(), page.item_reference.view());
    TRY(deferred.error);
    if (deferred) {
        page.deferred_vat = deferred->header.id;
        return 0;
    }
    Result other = deferred_vat_of_other_party(page.deferred_vat, page.party.view());
    if (other > 0)
        page.deferred_vat = 0;
    return other < 0 ? other : Result{0};
}

// A party's counter account fills a blank first row, as a typed one would.
void JournalCard::put_party_counter_account(ArchiveDesc& desc)
{
    CardView* view = card_view_of(desc);
    std::optional<CustomerSupplier> party = shown_record(CustomerSupplier::by_code, shown_party(desc));
    if (!view || !view->has_page(2) || !party || party->counter_account_code.empty())
        return;
    RecordImage rows = view->page_image(2);
    bool put = false;
    with_rows_page(kind_of(desc), rows, [&](auto& page, auto) {
        if constexpr (requires { page[0].account; })
            if (page[0].account.empty()) {
                page[0].account = party->counter_account_code;
                put = true;
            }
    });
    if (!put)
        return;
    if (Result marked = mark_fixed_asset(party->counter_account_code.view()); failed(marked))
        report_read_failure(marked, LedgerAccount::tag);
    keep_detail_page(desc, rows);
    show_account_name(desc, party->counter_account_code.view(), debit_account_shown);
    allocate_proposed_rows(desc);
    refresh_page(desc, 2);
}

void JournalCard::enable_header_fields(ArchiveDesc& desc) const
{
    enable_open_item_fields(desc);
    EntryKind kind = kind_of(desc);
    bool deferred = settles_deferred_vat(state_.causal);
    if (kind == EntryKind::general)
        set_page_field_option(desc, 1, GeneralHeaderPage::tags::vat_falling_due, cell_disabled, !deferred);
    if (kind != EntryKind::general && kind != EntryKind::vat_document && kind != EntryKind::eu_document)
        return;
    set_page_field_option(desc, 1, HeaderTags::deferred_vat, cell_disabled, !deferred);
    if (kind == EntryKind::general)
        return;
    set_page_field_option(desc, 1, HeaderTags::collection_causal, cell_disabled, !state_.collection_open);
    if (kind == EntryKind::eu_document)
        set_page_field_option(
            desc, 1, HeaderTags::foreign_supplier, cell_disabled,
            !names_foreign_supplier(shown_party(desc), company_state().fixed.eu_mirror_customer_code.view()));
}

std::string JournalCard::shown_party(ArchiveDesc& desc)
{
    CardView* view = card_view_of(desc);
    std::string party;
    if (view && view->has_page(1))
        with_header(kind_of(desc), view->page_image(1), [&](auto& page) {
            if constexpr (requires { page.party; })
                party = std::string(page.party.view());
        });
    return party;
}

void JournalCard::propose_rows_from_causal(ArchiveDesc& desc)
{
    CardView* view = card_view_of(desc);
    if (!view || !view->has_page(2) || kind_of(desc) == EntryKind::daily_takings)
        return;
    RecordImage rows = view->page_image(2);
    with_rows_page(kind_of(desc), rows, [&](auto& page, auto) {
        propose_rows(page);
        // A row the causal proposes shows its accounts as a typed one does.
        if constexpr (requires { page[0].debit_account; }) {
            show_account_name(desc, page[0].debit_account.view(), debit_account_shown);
            show_account_name(desc, page[0].credit_account.view(), credit_account_shown);
        } else {
            show_account_name(desc, page[0].account.view(), debit_account_shown);
        }
    });
    keep_detail_page(desc, rows);
    allocate_proposed_rows(desc);
    refresh_page(desc, 2);
}

// A proposed account fills only a blank cell, and marks the entry as a typed one would.
template <class Cell, class Proposed>
void JournalCard::propose_account(Cell& cell, const Proposed& proposed)
{
    if (!cell.empty() || proposed.empty())
        return;
    cell = proposed;
    if (Result marked = mark_fixed_asset(cell.view()); failed(marked))
        report_read_failure(marked, LedgerAccount::tag);
}

// The causal's proposed accounts fill the rows left blank, and its description the first row's.
template <class Rows>
void JournalCard::propose_rows(Rows& rows)
{
    bool purchase = business::classify_tbcc_kind(static_cast<int>(state_.causal.kind)) == 0;
    for (size_t i = 0; i < state_.causal.proposed_accounts.size() && i < rows.size(); ++i) {
        const CausalAccountPair& proposed = state_.causal.proposed_accounts[i];
        auto& row = rows[i];
        if constexpr (requires { row.debit_account; }) {
            // A proposed supplier marks the entry even where the row already names an account.
            for (Result marked :
                 {mark_withholding(proposed.debit_account.view(), EntryFlags::withholding_debit, false),
                  mark_withholding(proposed.credit_account.view(), EntryFlags::withholding_credit, false)})
                if (failed(marked))
                    report_read_failure(marked, CustomerSupplier::tag);
            propose_account(row.debit_account, proposed.debit_account);
            propose_account(row.credit_account, proposed.credit_account);
        } else if constexpr (requires { row.takings; }) {
            propose_account(row.account, proposed.credit_account);
        } else {
            propose_account(row.account, purchase ? proposed.debit_account : proposed.credit_account);
        }
    }
    if (rows[0].description.empty())
        rows[0].description.assign_cut(state_.causal.journal_description.view());
}

// A day's takings need the takings causal of the fixed codes.
Result JournalCard::daily_takings_check(ArchiveDesc& desc, const RecordImage& record)
{
    Result result = 0;
    with_header(kind_of(desc), record, [&](auto& page) {
        if constexpr (requires { page.takings; })
            result = put_takings_causal(page, true);
    });
    refresh_page(desc, 1);
    return failed(result) ? result : check_card_record(desc.tag);
}

} // namespace velto::journal
