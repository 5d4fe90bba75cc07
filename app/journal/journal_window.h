#pragma once
// The journal entry window's own parts: what each kind of entry is made of,
// the rows of every page, and the card handler whose work is spread over the
// files of this folder (header page, rows page, final checks, mirror sale).

#include "app/cards/archive_card.h"
#include "app/cards/card_flows.h"
#include "app/cards/card_handler.h"
#include "app/cards/card_locks.h"
#include "app/cards/card_pages.h"
#include "app/cards/card_requests.h"
#include "app/cards/card_view.h"
#include "app/costs/allocation_dialog.h"
#include "app/journal/installments_dialog.h"
#include "app/journal/journal_checks.h"
#include "app/journal/journal_costs.h"
#include "app/journal/journal_rows.h"
#include "app/shell/commands.h"
#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "app/shell/form_controls.h"
#include "app/shell/lookups.h"
#include "app/shell/messages.h"
#include "business/amounts.h"
#include "business/codes.h"
#include "records/accounting_causal.h"
#include "records/currency.h"
#include "records/customer_supplier.h"
#include "records/deferred_vat.h"
#include "records/journal_entry.h"
#include "records/journal_entry_forms.h"
#include "records/ledger_account.h"
#include "records/payment_terms.h"
#include "records/vat_code.h"
#include "records/vat_register.h"
#include "ui/forms/item_dispatch.h"
#include "ui/forms/item_messages.h"
#include "ui/forms/members.h"
#include "ui/grid/grid.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <type_traits>

namespace velto::journal {

namespace control = item::journal_card;
inline constexpr Tag kind_popup = control::tipo;

// The fields the card answers. A field keeps its tag on every kind's page that shows it: the header's
// are named after an EU document's, which shows them all, and a VAT document's rows after an EU one's.
using HeaderTags = EuHeaderPage::tags;
using GeneralRowTags = GeneralRowsPage::tags;
using DocumentRowTags = EuRowsPage::tags;
static_assert(GeneralHeaderPage::tags::date == HeaderTags::date &&
              DailyTakingsPage::tags::collection_causal == HeaderTags::collection_causal &&
              VatHeaderPage::tags::party == HeaderTags::party &&
              VatRowsPage::tags::vat == DocumentRowTags::vat &&
              TakingsRowsPage::tags::account == DocumentRowTags::account);
// The header's lines that show the accounts of the row the caret is in.
inline constexpr Tag debit_account_shown = GeneralHeaderPage::tags::debit_name,
                     credit_account_shown = GeneralHeaderPage::tags::credit_name;
inline constexpr Tag mark_generated = control::auto_, mark_other_year = control::altr,
                     mark_journal = control::boll, mark_vat = control::riva;
// The buttons at the right of the rows' page buttons.
inline constexpr Tag installments_button = control::xbut, costs_button = control::xbu2,
                     print_button = control::xbu3, propose_costs_button = control::xbu4;

using EntryFlags = JournalEntry::Flags;

constexpr uint32_t flag_bit(EntryFlags flag)
{
    return static_cast<uint32_t>(flag);
}

// What one kind of entry is made of: the form it is sent in, its pages.
template <class HeaderT, class HeaderPageT, class RowsPageT, class SentRowT>
struct KindTypes
{
    using Header = HeaderT;
    using HeaderPage = HeaderPageT;
    using RowsPage = RowsPageT;
    using SentRow = SentRowT;
    using PageRow = typename RowsPageT::Buffer::value_type;
};
using GeneralKind = KindTypes<GeneralEntryHeader, GeneralHeaderPageBuffer, GeneralRowsPage, GeneralEntryRow>;
using VatKind = KindTypes<VatEntryHeader, VatHeaderPageBuffer, VatRowsPage, VatEntryRow>;
using EuKind = KindTypes<EuEntryHeader, EuHeaderPageBuffer, EuRowsPage, EuEntryRow>;
using TakingsKind = KindTypes<TakingsEntryHeader, TakingsHeaderPageBuffer, TakingsRowsPage, TakingsEntryRow>;
// Every kind's rows are kept at the general row's stride, the widest.
using WidestPageRow = GeneralPageRow;
static_assert(sizeof(VatPageRow) <= sizeof(WidestPageRow) && sizeof(EuPageRow) <= sizeof(WidestPageRow) &&
              sizeof(TakingsPageRow) <= sizeof(WidestPageRow));

// Header and rows layouts by kind; kind 5 has no rows page.
inline constexpr int32_t header_grid_of[] = {0,
                                             GeneralHeaderPage::id,
                                             VatHeaderPage::id,
                                             EuHeaderPage::id,
                                             TakingsHeaderPage::id,
                                             DailyTakingsPage::id};
inline constexpr int32_t rows_grid_of[] = {
    0, GeneralRowsPage::id, VatRowsPage::id, EuRowsPage::id, TakingsRowsPage::id, 0};
inline constexpr int32_t page_row_len_of[] = {
    0, sizeof(GeneralPageRow), sizeof(VatPageRow), sizeof(EuPageRow), sizeof(TakingsPageRow), 0};
inline constexpr int16_t fields_per_row_of[] = {0,
                                                GeneralRowsPage::fields_per_row,
                                                VatRowsPage::fields_per_row,
                                                EuRowsPage::fields_per_row,
                                                TakingsRowsPage::fields_per_row,
                                                1};

inline EntryKind kind_of(const ArchiveDesc& desc)
{
    return static_cast<EntryKind>(std::clamp(desc.kind, 1, entry_kinds));
}

// The window's form, while the card is open in one.
Member* card_window_member(const ArchiveDesc& desc);
void set_control(const ArchiveDesc& desc, Tag control, uint32_t value);
void enable_control(const ArchiveDesc& desc, Tag control, bool on);
void show_control(const ArchiveDesc& desc, Tag control, bool on);
// Sets or clears option bits of a field of the page, in every row of a rows page, and shows the page again.
void set_page_field_option(const ArchiveDesc& desc, int page, Tag field, uint16_t bits, bool set);
// Every cell of the page shows its record again, now.
void refresh_page(const ArchiveDesc& desc, int page);
// Tab from the field being accepted goes on to `to`, passing the fields between.
void tab_on_to(const ArchiveDesc& desc, int page, Tag from, Tag to);
// Before the kind's pages open: its rows page, with its scroller, over the page buttons at the foot of the
// window, and the header in the room above, which holds every kind's header whole at the card's size.
void place_kind_pages(const ArchiveDesc& desc, int32_t rows_grid);
// Where the header begins, under the kind popup and the entry's marks, and where the rows end, counted
// from the foot of the window.
inline constexpr int32_t header_top = 52, rows_bottom = -94;
// The customer or supplier whose open items the reference cell of a general row lists:
// its one account that is one; none when both or neither are.
std::string open_items_party_of_row(const FieldGrid& grid);

// ---- The page rows, all pages of them

// What the rows page shows goes back among all the rows; a day's takings have none.
inline void keep_shown_rows(ArchiveDesc& desc)
{
    CardView* view = card_view_of(desc);
    if (view && view->has_page(2) && kind_of(desc) != EntryKind::daily_takings)
        keep_detail_page(desc, view->page_image(2));
}

template <class Fn>
inline void with_kind(EntryKind kind, Fn&& fn)
{
    switch (kind) {
    case EntryKind::general:
        fn(GeneralKind{});
        break;
    case EntryKind::vat_document:
        fn(VatKind{});
        break;
    case EntryKind::eu_document:
        fn(EuKind{});
        break;
    case EntryKind::takings:
        fn(TakingsKind{});
        break;
    case EntryKind::daily_takings:
        break;
    }
}

// The header page of the entry's kind, typed, changed by `fn` and put back.
template <class Fn>
inline void with_header(EntryKind kind, const RecordImage& record, Fn&& fn)
{
    auto run = [&]<class Page>(std::type_identity<Page>) { (void)edit_page<Page>(record, fn); };
    switch (kind) {
    case EntryKind::general:
        run(std::type_identity<GeneralHeaderPageBuffer>{});
        break;
    case EntryKind::vat_document:
        run(std::type_identity<VatHeaderPageBuffer>{});
        break;
    case EntryKind::eu_document:
        run(std::type_identity<EuHeaderPageBuffer>{});
        break;
    case EntryKind::takings:
        run(std::type_identity<TakingsHeaderPageBuffer>{});
        break;
    case EntryKind::daily_takings:
        run(std::type_identity<DailyTakingsPageBuffer>{});
        break;
    }
}

// The rows page of the entry's kind, typed, changed by `fn` and put back; a day's takings have none.
template <class Fn>
inline void with_rows_page(EntryKind kind, const RecordImage& record, Fn&& fn)
{
    with_kind(kind, [&](auto types) {
        using Page = typename decltype(types)::RowsPage::Buffer;
        (void)edit_page<Page>(record, [&](Page& page) { fn(page, types); });
    });
}

// Each kind's header and rows are its own; the general kind's are what every kind begins with.
class JournalCard : public ArchiveCard<GeneralEntryHeader, GeneralHeaderPageBuffer, GeneralEntryRow>
{
public:
    CardDescription description() const override;
    Result described(ArchiveDesc& desc) override;
    void created(ArchiveDesc& desc, Param) override;
    void pages_ready(ArchiveDesc& desc) override;
    int32_t kind_in_form(ArchiveDesc& desc, Param) override;
    int32_t kind_of_record(ArchiveDesc& desc) override;
    void kind_changed(ArchiveDesc& desc, int32_t kind) override;
    void cleared(ArchiveDesc& desc) override;
    void new_record(ArchiveDesc& desc, Param) override;
    void record_shown(ArchiveDesc& desc) override;
    void duplicated(ArchiveDesc& desc) override;
    void form_collected(ArchiveDesc& desc) override;
    // A new purchase under reverse charge, self-invoicing or from the EU is mirrored by a sale to
    // the company's own customer for it; a failed mirror leaves the purchase as saved.
    void after_save(ArchiveDesc& desc, bool new_record) override;
    // The window's own buttons; "Stampa" shows the stored entry on the screen.
    void command(ArchiveDesc&, Tag control, int32_t value) override;
    // Alt with a digit picks the kind of a new entry, as the popup would.
    void key(ArchiveDesc& desc, int32_t modifiers, int32_t character) override;
    int32_t find_by_key(ArchiveDesc&, const uint8_t* image) override;
    void notes_title(ArchiveDesc& desc, NotesTitle& title) override;
    Result check_cell(ArchiveDesc& desc, int page, const RecordImage& record, Tag field,
                      int32_t cell) override;
    void page_preset(ArchiveDesc& desc, int page, const RecordImage& record) override;
    void caret_moved(ArchiveDesc& desc, int page, const RecordImage& record) override;
    Result final_check(ArchiveDesc& desc, int page, const RecordImage& record) override;
    Result check_before_save(ArchiveDesc& desc) override;
    Result before_delete(ArchiveDesc& desc, int32_t id) override;
    void after_delete(ArchiveDesc& desc) override;
    void dialog_closed(ArchiveDesc& desc, Tag dialog, bool confirmed) override;

private:
    struct WindowState
    {
        DayNumber last_date{};
        DayNumber stored_date{}; // of the entry as stored; none for a new one or a copy
        uint32_t stored_flags = 0;
        uint32_t added_flags = 0;
        AccountingCausal causal{};
        CausalClasses stored_classes{};
        // A stored document's instalments, sent again while its totals stay as they were.
        std::optional<StoredInstallments> stored_installments;
        std::string installments_terms; // the payment terms the instalments kept were made with
        CostStates costs;
        bool rows_cut = false;        // the stored entry has more rows than the window holds
        Result unread = 0;            // a read that failed as the stored entry was shown: it is only shown
        bool collection_open = false; // the document is collected as it is entered
    };

    template <class Header, class Row>
    static void describe_kind(ArchiveDesc& desc, EntryKind kind);
    static DayNumber last_registration_date();
    void show_entry(ArchiveDesc& desc, bool copy);
    static bool stored_collection_causal(ArchiveDesc& desc);
    template <class Types>
    void show_rows(ArchiveDesc& desc, Types);
    void date_copy(ArchiveDesc& desc);
    // A stored entry that the books have gone past is shown read-only, with the mark that says why.
    void lock_stored_entry(ArchiveDesc& desc, const GeneralEntryHeader& entry);
    // 1 when the entry's register is printed or its period settled up to the date, 0 when not, or
    // the register's failed read.
    [[nodiscard]] static Result vat_period_closed(ArchiveDesc& desc, DayNumber date);
    static std::string entry_register_code(ArchiveDesc& desc);
    void collect_entry(ArchiveDesc& desc);
    template <class Types>
    void collect_rows(ArchiveDesc& desc, Types);
    // A general entry's agent is that of the first row's customer or supplier, debit side first.
    static FixedText<4> agent_of_row(const GeneralEntryRow& row);
    template <class Header, class Row, class Causal, class Customer>
    void post_mirror(ArchiveDesc& desc, const Causal& causal_code, const Customer& customer,
                     bool by_vat_code);
    // A code not on file is reversed too.
    static bool needs_reverse_charge(const std::optional<VatCode>& code);
    template <class Row>
    static void negate_amounts(Row& row);
    void preset_header(ArchiveDesc& desc, const RecordImage& record);
    template <class Page>
    void put_new_header(Page& page);
    // Takings to ventilate take the causal of the fixed codes, and its register's next protocol until saved.
    template <class Page>
    Result put_takings_causal(Page& page, bool final);
    template <class Page>
    Result put_protocol(Page& page);
    Result header_field_accepted(ArchiveDesc& desc, const RecordImage& record, Tag field);
    // What an accepted header field sets going.
    struct HeaderFollowUp
    {
        Tag field;
        void (*follow)(JournalCard& card, ArchiveDesc& desc, DayNumber date);
    };
    static const HeaderFollowUp header_follow_ups[];
    static void follow_allocation_date(JournalCard& card, ArchiveDesc& desc, DayNumber date);
    template <class Page>
    Result header_field(ArchiveDesc& desc, Page& page, Tag field);
    template <class Page>
    Result date_accepted(Page& page, EntryKind kind);
    template <class Page>
    Result causal_accepted(ArchiveDesc& desc, Page& page, EntryKind kind);
    // A sale proposes the causal's first debit account, a purchase its first credit one, when it is a party
    // of that side.
    static std::string proposed_party(const AccountingCausal& causal);
    template <class Page>
    Result party_accepted(Page& page);
    // A supplier whose fees bear withholding marks the entry on its side; the entry keeps one side's mark.
    // An account that could not be read marks nothing and is answered: the mark would be lost unseen.
    [[nodiscard]] Result mark_withholding(std::string_view account, EntryFlags side, bool needs_payee);
    // An account that moves the fixed assets marks the entry for the asset procedures.
    [[nodiscard]] Result mark_fixed_asset(std::string_view account);
    template <class Page>
    [[nodiscard]] Result put_collection_causal(Page& page);
    // The header fields the causal and the party open: the open item, the collection causal, the
    // deferred VAT and the foreign supplier.
    void enable_header_fields(ArchiveDesc& desc) const;
    static std::string shown_party(ArchiveDesc& desc);
    void propose_rows_from_causal(ArchiveDesc& desc);
    // The causal's proposed accounts fill the rows left blank, and its description the first row's.
    template <class Rows>
    void propose_rows(Rows& rows);
    template <class Cell, class Proposed>
    void propose_account(Cell& cell, const Proposed& proposed);
    Result header_final_check(ArchiveDesc& desc, const RecordImage& record);
    // A day's takings need the takings causal of the fixed codes.
    Result daily_takings_check(ArchiveDesc& desc, const RecordImage& record);
    Result row_field_accepted(ArchiveDesc& desc, const RecordImage& record, Tag field, int32_t row);
    Result row_field(ArchiveDesc& desc, GeneralPageRow& row, Tag field);
    template <class Row>
    Result row_field(ArchiveDesc& desc, Row& row, Tag field);
    Result account_accepted(ArchiveDesc& desc, std::string_view account, Tag shown_in);
    template <class Row>
    Result put_row_vat(Row& row, Tag field);
    template <class Row>
    static bool typed_with_vat(const Row& row, Tag field);
    bool is_purchase_causal() const;
    [[nodiscard]] static Result in_working_currency(ArchiveDesc& desc, const Amount& foreign, Amount& out);
    static void show_account_name(ArchiveDesc& desc, std::string_view account, Tag shown_in);
    static void show_row_number(ArchiveDesc& desc, int32_t number);
    // The row the caret enters shows its accounts and its number in the header.
    void show_caret_row(ArchiveDesc& desc, const RecordImage& record);
    void show_totals(ArchiveDesc& desc);
    Result rows_final_check(ArchiveDesc& desc);
    template <class Page>
    std::vector<Result> local_final_checks(ArchiveDesc& desc, const Page& page);
    template <class Page>
    Result register_order_check(const Page& page) const;

    // ---- Open items of general rows
    void enable_open_item_fields(const ArchiveDesc& desc) const;
    bool settles_open_items() const;
    Result account_linked(ArchiveDesc& desc, GeneralPageRow& row, int side);
    void link_open_item(GeneralPageRow& row, int side);
    static Result open_item_typed(GeneralPageRow& row);
    std::string header_item_reference(std::string_view party) const;
    static Result header_item_typed(std::string_view party, std::string_view reference);
    // The deferred VAT of the item a document settles is named in its header, whose VAT stays its own.
    template <class Page>
    [[nodiscard]] Result show_header_deferred_vat(Page& page) const;
    bool makes_vat_fall_due() const;
    db::Found<DeferredVat> item_deferred_vat(std::string_view party, std::string_view reference) const;
    Result deferred_vat_shown(ArchiveDesc& desc, const GeneralPageRow& row, Result linked);
    // Alt with an arrow: the item the document opens (up) or the one the caret's row settles (down),
    // shown in its card.
    void open_linked_item(ArchiveDesc& desc, bool document);
    size_t caret_slot(const ArchiveDesc& desc) const;

    // ---- Cost centres of the rows
    bool purchase() const;
    static DayNumber registration_date(ArchiveDesc& desc);
    static DayNumber allocation_date(ArchiveDesc& desc);
    DayNumber dated(ArchiveDesc& desc);
    template <class Row>
    Result row_costs(ArchiveDesc& desc, Row& row, size_t slot, Tag field);
    Result costs_after_cell(ArchiveDesc& desc, const RecordImage& record, Tag field, int32_t row);
    void rebuild_costs(ArchiveDesc& desc, int32_t entry_number, DayNumber date);
    template <class Row>
    void rebuild_row_costs(ArchiveDesc& desc, Row& row, size_t slot, int32_t entry_number);
    Result costs_final_check(ArchiveDesc& desc, DayNumber date);
    void write_costs(ArchiveDesc& desc);
    // The movement's header for the entry as stored; the entry's failed read is the answer.
    [[nodiscard]] static Result movement_header(ArchiveDesc& desc, const GeneralEntryHeader& entry,
                                                CostCentreMovement& header);
    // The cost-centre movement the entry's delete takes with it; the failed read is the answer.
    [[nodiscard]] Result remember_movement(int32_t entry_id);
    void delete_remembered_movement();
    void open_costs_dialog(ArchiveDesc& desc);
    // The page row and side under the caret, when it has centres the user may split anew.
    std::optional<std::pair<size_t, int>> caret_cost_side(ArchiveDesc& desc);
    std::optional<AllocationSubject> costs_subject(ArchiveDesc& desc, size_t slot, int side);
    void take_dialog_costs(ArchiveDesc& desc);
    static void show_paged_rows(ArchiveDesc& desc);
    void costs_date_changed(ArchiveDesc& desc, DayNumber before, DayNumber after);
    void propose_costs(ArchiveDesc& desc);
    void allocate_proposed_rows(ArchiveDesc& desc);
    void put_party_counter_account(ArchiveDesc& desc);
    void show_cost_buttons(ArchiveDesc& desc);
    static void show_cost_mark_column(const ArchiveDesc& desc);

    // ---- Instalments of VAT and EU documents
    static std::string shown_payment_terms(ArchiveDesc& desc);
    static void show_installments_button(ArchiveDesc& desc);
    void payment_terms_changed(ArchiveDesc& desc);
    template <class Page>
    PresetInstallments proposed_installments(ArchiveDesc& desc, const Page& page, const PaymentTerms& terms);
    template <class Page>
    bool vat_left_out_of_installments(const Page& page) const;
    void open_installments(ArchiveDesc& desc);
    void take_installments(ArchiveDesc& desc);

    // Each kind has a header page of its own, which takes its defaults in its preset.
    bool first_page_is_typed(const ArchiveDesc&) const override { return false; }

    WindowState state_;
};

} // namespace velto::journal
