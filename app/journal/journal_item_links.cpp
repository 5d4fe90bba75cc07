// The open items a general row settles: the reference typed must name an item
// of the row's customer or supplier; a party with a single open item proposes
// it, with its balance as the row's amount.
#include "app/journal/journal_window.h"
#include "app/shell/lookups.h"
#include "app/shell/window_openers.h"
#include "platform/dates/dates.h"
#include "platform/host/desktop.h"
#include "records/deferred_vat.h"
#include "records/open_item.h"
#include "resources/cards/open_items.h"
#include "ui/grid/grid.h"
#include "ui/grid/layout.h"

namespace velto::journal {

namespace {

inline constexpr size_t party_width = 6, reference_width = 12;

std::string_view party_of(std::string_view account)
{
    if (!business::is_party_account(business::classify_account_code(account)))
        return {};
    return account.substr(0, std::min(account.size(), party_width));
}

db::Found<OpenItem> find_item(std::string_view party, std::string_view reference)
{
    std::string key = key_text(party, party_width) + key_text(reference, reference_width);
    return db::find<OpenItem>(OpenItem::by_party_code_document_year_document_number.number,
                              db::key_bytes(key));
}

Amount working_half(const AmountPair& pair)
{
    return company_settings().get_working_currency() == business::Currency::lire ? pair.lire : pair.euro;
}

Amount working_balance(const OpenItem& item)
{
    return working_half(item.balance);
}

// The party's only item still open; settled items are not proposed.
// A read that fails is shown, and proposes none.
std::optional<OpenItem> single_open_item(std::string_view party)
{
    std::string key = key_text(party, party_width);
    std::optional<OpenItem> found;
    bool several = false;
    const auto& by_party = OpenItem::by_party_code_document_year_document_number;
    Result read = db::each<OpenItem>(by_party.number, db::key_bytes(key), [&](const OpenItem& item) {
        if (key_text(item.party_code.view(), party_width) != key)
            return false;
        if (working_balance(item).is_zero())
            return true;
        several = found.has_value();
        found = item;
        return !several;
    });
    if (failed(read))
        report_read_failure(read, OpenItem::tag);
    return failed(read) || several ? std::nullopt : found;
}

std::string reference_of(const OpenItem& item)
{
    return key_text(item.document_year.view(), 2) + std::string(item.document_number.view());
}

// The item's balance fills the side's amount when it is empty, and the other side's too.
void put_item_balance(GeneralPageRow& row, int side, const Amount& balance)
{
    Amount& own = side == 0 ? row.debit_amount : row.credit_amount;
    Amount& other = side == 0 ? row.credit_amount : row.debit_amount;
    if (!own.is_zero())
        return;
    own = balance;
    if (other.is_zero())
        other = balance;
}

// A general row's item belongs to its debit side's customer or supplier, else its credit side's.
std::string_view row_item_party(const GeneralPageRow& row)
{
    for (std::string_view account : {row.debit_account.view(), row.credit_account.view()})
        if (!party_of(account).empty() && find_by_code(CustomerSupplier::by_code, party_of(account)))
            return party_of(account);
    return {};
}

// The item's card comes up on it; a beep when there is no item to show.
void show_item_card(std::string_view party, std::string_view reference)
{
    std::string key = key_text(party, party_width) + key_text(reference, reference_width);
    if (party.empty() ||
        open_archive_at_record(OpenItem::tag, 2, key.data(), static_cast<int32_t>(key.size())) != -1)
        host::desktop()->beep();
}

// The item a document opens is named by its party, its year and its number.
std::string document_reference(DayNumber date, std::string_view number)
{
    char year[8];
    std::snprintf(year, sizeof year, "%02d", date.is_null() ? 0 : DTGetShortYear(date) % 100);
    return year + std::string(number);
}

} // namespace

std::string open_items_party_of_row(const FieldGrid& grid)
{
    if (grid.current < 0 || !grid.layout)
        return {};
    auto first = static_cast<int16_t>(grid.current / grid.fields_per_row() * grid.fields_per_row());
    auto at = static_cast<size_t>(grid.desc(first).offset);
    if (at >= grid.record.size())
        return {};
    std::optional<GeneralPageRow> row = read_page<GeneralPageRow>(std::span(grid.record).subspan(at));
    if (!row)
        return {};
    std::string_view debit = party_of(row->debit_account.view());
    std::string_view credit = party_of(row->credit_account.view());
    if (debit.empty() == credit.empty())
        return {};
    return key_text(debit.empty() ? credit : debit, party_width);
}

void JournalCard::open_linked_item(ArchiveDesc& desc, bool document)
{
    using Management = AccountingCausal::OpenItemManagement;
    CardView* view = card_view_of(desc);
    EntryKind kind = kind_of(desc);
    bool wanted =
        document ? state_.causal.open_item_management == Management::new_item : settles_open_items();
    if (!view || !view->has_page(1) || !wanted)
        return host::desktop()->beep();
    if (kind == EntryKind::general && !document) {
        keep_shown_rows(desc);
        std::vector<GeneralPageRow> rows = PagedRows<GeneralPageRow>(desc).all();
        size_t slot = caret_slot(desc);
        if (slot >= rows.size())
            return host::desktop()->beep();
        return show_item_card(row_item_party(rows[slot]), rows[slot].item_reference.view());
    }
    if (kind != EntryKind::vat_document && kind != EntryKind::eu_document)
        return host::desktop()->beep();
    // The item's card opens once the header is put back, not from inside its edit.
    std::string party, reference;
    with_header(kind, view->page_image(1), [&](const auto& page) {
        if constexpr (requires { page.party, page.document_number, page.item_reference; }) {
            party = std::string(party_of(page.party.view()));
            reference = document
                            ? std::string(document_reference(page.document_date, page.document_number.view()))
                            : std::string(page.item_reference.view());
        }
    });
    show_item_card(party, reference);
}

// The slot, among all pages' rows, of the row the rows page's caret is in.
size_t JournalCard::caret_slot(const ArchiveDesc& desc) const
{
    Member* member = card_window_member(desc);
    FieldGrid* grid = member ? FMGetItemGrid(member->form, card_page_tag(2)) : nullptr;
    int32_t cell = grid ? GRGetCurrentFieldIndex(grid) : 0;
    int16_t per_row = fields_per_row_of[static_cast<size_t>(kind_of(desc))];
    return static_cast<size_t>(desc.page) * rows_per_page + static_cast<size_t>(std::max(cell, 0) / per_row);
}

// An account accepted on a side: the reference stays when it names an item of either account,
// else a single open item of this side's party proposes itself.
void JournalCard::link_open_item(GeneralPageRow& row, int side)
{
    std::string_view own = side == 0 ? row.debit_account.view() : row.credit_account.view();
    std::string_view other = side == 0 ? row.credit_account.view() : row.debit_account.view();
    std::string_view reference = row.item_reference.view();
    if (!row.item_reference.empty() && ((!party_of(own).empty() && find_item(party_of(own), reference)) ||
                                        (!party_of(other).empty() && find_item(party_of(other), reference))))
        return;
    std::optional<OpenItem> single =
        settles_open_items() && !party_of(own).empty() ? single_open_item(party_of(own)) : std::nullopt;
    if (!single) {
        row.item_reference.clear();
        return;
    }
    row.item_reference.assign_cut(reference_of(*single));
    put_item_balance(row, side, working_balance(*single));
}

bool JournalCard::settles_open_items() const
{
    using Management = AccountingCausal::OpenItemManagement;
    return state_.causal.open_item_management == Management::increase_item ||
           state_.causal.open_item_management == Management::decrease_item;
}

// A reference is typed only where the causal's rows or document settle open items.
void JournalCard::enable_open_item_fields(const ArchiveDesc& desc) const
{
    EntryKind kind = kind_of(desc);
    if (kind == EntryKind::general)
        set_page_field_option(desc, 2, GeneralRowTags::item_reference, cell_disabled, !settles_open_items());
    else if (kind == EntryKind::vat_document || kind == EntryKind::eu_document)
        set_page_field_option(desc, 1, HeaderTags::item_reference, cell_disabled, !settles_open_items());
}

// A reference typed names an item of the row's one customer or supplier.
Result JournalCard::open_item_typed(GeneralPageRow& row)
{
    std::string_view debit = party_of(row.debit_account.view());
    std::string_view credit = party_of(row.credit_account.view());
    if (!debit.empty() && !credit.empty())
        return msg::party_rows_unfit;
    if (debit.empty() && credit.empty())
        return row.debit_account.empty() && row.credit_account.empty() ? msg::party_rows_unfit
                                                                       : msg::open_item_not_found;
    db::Found<OpenItem> item = find_item(debit.empty() ? credit : debit, row.item_reference.view());
    if (!item)
        return failed(item.error) ? item.error : msg::open_item_not_found;
    put_item_balance(row, debit.empty() ? 1 : 0, working_balance(*item));
    return 0;
}

// A document that pays back or adds to an item proposes the party's only open one.
std::string JournalCard::header_item_reference(std::string_view party) const
{
    std::optional<OpenItem> single = settles_open_items() ? single_open_item(party_of(party)) : std::nullopt;
    return single ? reference_of(*single) : std::string();
}

Result JournalCard::header_item_typed(std::string_view party, std::string_view reference)
{
    db::Found<OpenItem> item = find_item(party_of(party), reference);
    return item ? Result{0} : failed(item.error) ? item.error : msg::open_item_not_found;
}

bool JournalCard::makes_vat_fall_due() const
{
    using Regime = AccountingCausal::VatManagement;
    Regime regime = state_.causal.vat_management;
    return regime == Regime::deferred_vat_due || regime == Regime::cash_vat_due;
}

// The deferred VAT of a document shares its item's key; only a causal that makes VAT fall due
// looks for it.
db::Found<DeferredVat> JournalCard::item_deferred_vat(std::string_view party,
                                                      std::string_view reference) const
{
    if (!makes_vat_fall_due() || party_of(party).empty())
        return {};
    std::string key = key_text(party_of(party), party_width) + key_text(reference, reference_width);
    return db::find<DeferredVat>(DeferredVat::by_party_code_document_year_document_number.number,
                                 db::key_bytes(key));
}

// A collection names the deferred VAT of the item it settles and proposes what is still due.
Result JournalCard::deferred_vat_shown(ArchiveDesc& desc, const GeneralPageRow& row, Result linked)
{
    if (linked != 0 || row.item_reference.empty())
        return linked;
    std::string_view debit = row.debit_account.view(), credit = row.credit_account.view();
    db::Found<DeferredVat> deferred =
        item_deferred_vat(party_of(debit).empty() ? credit : debit, row.item_reference.view());
    TRY(deferred.error);
    CardView* view = card_view_of(desc);
    if (!deferred || !view || !view->has_page(1))
        return 0;
    with_header(kind_of(desc), view->page_image(1), [&](auto& page) {
        if constexpr (requires { page.vat_falling_due; }) {
            page.deferred_vat = deferred->header.id;
            page.vat_falling_due = working_half(deferred->balance);
        }
    });
    refresh_page(desc, 1);
    return 0;
}

} // namespace velto::journal
