// The journal entry card: five kinds of entry, each with its header page and
// rows page. The window sends the entry in its kind's form; the server stores
// its rows, balances, protocol, open items and deferred VAT.
#include "app/account_reports/journal_entries_print.h"
#include "app/cards/card_registry.h"
#include "app/journal/journal_area.h"
#include "app/journal/journal_window.h"
#include "platform/graphics/cursors.h"
#include "ui/grid/grid_input.h"
#include "ui/grid/layout.h"

namespace velto {

namespace journal {

CardDescription JournalCard::description() const
{
    CardDescription card = card_of_archive(JournalEntry::tag);
    keep_paged_rows<GeneralPageRow, WidestPageRow>(card);
    return card;
}

Result JournalCard::described(ArchiveDesc& desc)
{
    describe_kind<GeneralEntryHeader, GeneralEntryRow>(desc, EntryKind::general);
    describe_kind<VatEntryHeader, VatEntryRow>(desc, EntryKind::vat_document);
    describe_kind<EuEntryHeader, EuEntryRow>(desc, EntryKind::eu_document);
    describe_kind<TakingsEntryHeader, TakingsEntryRow>(desc, EntryKind::takings);
    // A day's takings have a header and no rows; void leaves this kind's row layout and length as
    // they were.
    describe_kind<DailyTakingsEntry, void>(desc, EntryKind::daily_takings);
    return 0;
}

void JournalCard::created(ArchiveDesc& desc, Param)
{
    state_ = {};
    desc.kind = desc.variant = 1;
    state_.last_date = last_registration_date();
}

void JournalCard::pages_ready(ArchiveDesc& desc)
{
    auto kind = static_cast<size_t>(kind_of(desc));
    desc.page_form_ids[0] = header_grid_of[kind];
    // Where the table has 0 for the kind's rows grid, that of kind 1 is borrowed, so the second
    // page still has a form id to be placed with.
    desc.page_form_ids[1] = rows_grid_of[kind] != 0 ? rows_grid_of[kind] : rows_grid_of[1];
    place_kind_pages(desc, desc.page_form_ids[1]);
    desc.paged_row_len = page_row_len_of[kind];
    desc.set(ADF_FM02_SCROLLER, kind_of(desc) != EntryKind::daily_takings);
    // A day's takings are one total: no rows to show.
    bool rows = kind_of(desc) != EntryKind::daily_takings;
    for (Tag item : {card_page_tag(2), control::vsfm, control::scbt, control::pags})
        show_control(desc, item, rows);
    show_cost_buttons(desc);
}

int32_t JournalCard::kind_in_form(ArchiveDesc& desc, Param)
{
    Member* member = card_window_member(desc);
    // Without a window the popup counts as 0. That, or a number beyond entry_kinds, falls back to
    // the kind the card already has.
    auto chosen = member ? static_cast<int32_t>(control_value(member->form, kind_popup)) : 0;
    return chosen >= 1 && chosen <= entry_kinds ? chosen : desc.kind;
}

int32_t JournalCard::kind_of_record(ArchiveDesc& desc)
{
    int32_t kind = static_cast<int32_t>(master(desc).kind);
    return kind >= 1 && kind <= entry_kinds ? kind : desc.kind;
}

void JournalCard::kind_changed(ArchiveDesc& desc, int32_t kind)
{
    // Kind and variant move together, and a number out of range is pulled to the nearest kind: 0
    // becomes 1.
    desc.kind = desc.variant = std::clamp(kind, 1, entry_kinds);
    // The popup may be the one that asked: it already shows the kind.
    if (kind_in_form(desc, 0) != desc.kind)
        set_control(desc, kind_popup, static_cast<uint32_t>(desc.kind));
}

// Wipes what belongs to the entry shown so far. Stored instalments left behind could match the
// next entry's totals and be saved with it, and a lock left behind would keep a new entry
// read-only. The causal stays: new_record and show_entry reset it themselves.
void JournalCard::cleared(ArchiveDesc& desc)
{
    std::fill(desc.paged_rows.begin(), desc.paged_rows.end(), 0);
    desc.page_count = 1;
    state_.added_flags = 0;
    state_.stored_flags = 0;
    state_.stored_date = {};
    state_.stored_installments.reset();
    state_.installments_terms.clear();
    state_.costs = {};
    state_.rows_cut = false;
    state_.collection_open = false;
    for (Tag mark : {mark_generated, mark_other_year, mark_journal, mark_vat})
        set_control(desc, mark, 0);
    for (Tag button : {installments_button, costs_button})
        enable_control(desc, button, false);
    desc.lock_code = 0;
}

// "C. Costo" splits the side under the caret, so it waits for one with centres; "PCC" is for centres
// that follow the accounts' own mark.
void JournalCard::show_cost_buttons(ArchiveDesc& desc)
{
    enable_control(desc, costs_button, caret_cost_side(desc).has_value());
    show_control(desc, propose_costs_button,
                 kind_of(desc) == EntryKind::general && cost_centres_managed() && flag_mode());
}

// The rows' marks of cost centres mean nothing to a company that keeps none.
void JournalCard::show_cost_mark_column(const ArchiveDesc& desc)
{
    if (kind_of(desc) != EntryKind::daily_takings)
        set_page_field_option(desc, 2, GeneralRowTags::cost_marks, cell_hidden, !cost_centres_managed());
}

void JournalCard::new_record(ArchiveDesc& desc, Param data)
{
    ArchiveCard::new_record(desc, data);
    // The kind can be chosen just for a new entry; record_shown closes the popup, because a stored
    // entry is already in the form of its kind.
    enable_control(desc, kind_popup, true);
    show_cost_buttons(desc);
    enable_control(desc, installments_button, false);
    state_.causal = {};
    state_.collection_open = false;
    enable_header_fields(desc);
}

void JournalCard::record_shown(ArchiveDesc& desc)
{
    ArchiveCard::record_shown(desc);
    enable_control(desc, kind_popup, false);
    show_cost_buttons(desc);
    show_entry(desc, false);
    show_installments_button(desc);
}

void JournalCard::duplicated(ArchiveDesc& desc)
{
    // Shown as a copy: it gets a new number and date, and none of the locks the books put on the
    // original.
    ArchiveCard::duplicated(desc);
    show_entry(desc, true);
}

// Where centres follow the accounts' mark, sides the user never allocated by hand are proposed.
void JournalCard::form_collected(ArchiveDesc& desc)
{
    if (!state_.costs.edited_by_hand)
        propose_costs(desc);
    collect_entry(desc);
}

void JournalCard::command(ArchiveDesc& desc, Tag pressed, int32_t)
{
    using Press = void (*)(JournalCard&, ArchiveDesc&);
    static constexpr std::pair<Tag, Press> presses[] = {
        {installments_button, [](JournalCard& card, ArchiveDesc& d) { card.open_installments(d); }},
        {costs_button, [](JournalCard& card, ArchiveDesc& d) { card.open_costs_dialog(d); }},
        {propose_costs_button, [](JournalCard& card, ArchiveDesc& d) { card.propose_costs(d); }},
        {print_button, [](JournalCard&, ArchiveDesc& d) { (void)print_journal_entry(d.record_id); }},
    };
    for (const auto& [button, press] : presses)
        if (button == pressed)
            return press(*this, desc);
}

void JournalCard::dialog_closed(ArchiveDesc& desc, Tag dialog, bool confirmed)
{
    // Cancelling the instalments needs no step, since the dialog worked on a copy; the allocation
    // dialog has to be freed when cancelled.
    if (dialog == installments_dialog_tag && confirmed)
        take_installments(desc);
    if (dialog != allocation_dialog_tag)
        return;
    if (confirmed)
        take_dialog_costs(desc);
    else
        free_allocation_dialog();
}

Result JournalCard::before_delete(ArchiveDesc&, int32_t id)
{
    // Taken while the entry still exists, for after_delete to use once it is gone; a failure here
    // goes back to the caller.
    return remember_movement(id);
}

void JournalCard::after_delete(ArchiveDesc&)
{
    delete_remembered_movement();
}

// Alt with a digit picks the kind of a new entry, as the popup would; Alt with an arrow shows an open item.
void JournalCard::key(ArchiveDesc& desc, int32_t modifiers, int32_t character)
{
    CardKey pressed{static_cast<uint8_t>(character), static_cast<uint16_t>(modifiers)};
    bool alt = (modifiers & (modifier_alt | modifier_right_alt)) != 0;
    if (alt && (character == char_up || character == char_down))
        return open_linked_item(desc, character == char_up);
    // '3' gives 3; a character that is no digit, or a digit beyond the kinds, falls outside the
    // range tested below.
    int32_t kind = character - '0';
    CardView* view = card_view_of(desc);
    if (!view || desc.record_id != 0 || kind < 1 || kind > entry_kinds ||
        !pressed.alt_with(static_cast<char>(character)))
        return;
    // The popup goes first because kind_in_form reads the kind from it.
    set_control(desc, kind_popup, static_cast<uint32_t>(kind));
    change_card_kind(desc, *view);
}

int32_t JournalCard::find_by_key(ArchiveDesc&, const uint8_t* image)
{
    return VDXKey2RecID(JournalEntry::tag, 1, image, sizeof(int32_t));
}

void JournalCard::notes_title(ArchiveDesc& desc, NotesTitle& title)
{
    GeneralEntryHeader entry = master(desc);
    int32_t number = entry.header.id;
    CalendarDate date = entry.registration_date.date();
    char ddmmyy[16];
    // The remainders keep each part to two digits: 5 March 2024 gives 050324.
    std::snprintf(ddmmyy, sizeof ddmmyy, "%02d%02d%02d", date.day % 100, date.month % 100, date.year % 100);
    set_notes_title(title, std::to_string(number), ddmmyy);
}

Result JournalCard::check_cell(ArchiveDesc& desc, int page, const RecordImage& record, Tag field,
                               int32_t cell)
{
    if (page == 1)
        return header_field_accepted(desc, record, field);
    if (page != 2)
        return 0;
    // Cells count from 1 along the rows. With six fields to a row, cell 8 is (8 - 1) / 6 = 1, the
    // second row; on page 2 with ten rows to a page, the number shown is 2 * 10 + 1 + 1 = 22.
    int32_t row = (cell - 1) / fields_per_row_of[static_cast<size_t>(kind_of(desc))];
    Result result = row_field_accepted(desc, record, field, row);
    show_row_number(desc, desc.page * rows_per_page + row + 1);
    show_totals(desc);
    return result;
}

void JournalCard::page_preset(ArchiveDesc& desc, int page, const RecordImage& record)
{
    if (page == 1) {
        preset_header(desc, record);
    } else if (page == 2) {
        show_cost_mark_column(desc);
        show_totals(desc);
    }
    enable_header_fields(desc);
}

void JournalCard::caret_moved(ArchiveDesc& desc, int page, const RecordImage& record)
{
    if (page == 2)
        show_caret_row(desc, record);
    show_cost_buttons(desc);
}

Result JournalCard::final_check(ArchiveDesc& desc, int page, const RecordImage& record)
{
    if (page == 1)
        return header_final_check(desc, record);
    // Leaving the rows page refuses nothing: the rows are kept, and check_before_save judges them
    // together.
    if (page == 2)
        keep_detail_page(desc, record);
    return 0;
}

Result JournalCard::check_before_save(ArchiveDesc& desc)
{
    CardView* view = card_view_of(desc);
    if (kind_of(desc) == EntryKind::daily_takings)
        return view && view->has_page(1) ? daily_takings_check(desc, view->page_image(1)) : Result{0};
    // The rows still in the window are stored first, or the check would miss the last ones typed.
    keep_shown_rows(desc);
    return rows_final_check(desc);
}

template <class Header, class Row>
void JournalCard::describe_kind(ArchiveDesc& desc, EntryKind kind)
{
    auto k = static_cast<size_t>(kind);
    desc.master_layout[k] = Header::fields;
    desc.master_len[k] = sizeof(Header);
    // The maximum only grows from kind to kind, so after described() it fits the longest header
    // whichever kind the entry has.
    desc.max_master_len = std::max<int32_t>(desc.max_master_len, sizeof(Header));
    if constexpr (!std::is_void_v<Row>) {
        desc.row_layout[k] = Row::fields;
        desc.row_len[k] = sizeof(Row);
        desc.max_row_len = std::max<int32_t>(desc.max_row_len, sizeof(Row));
    }
}

DayNumber JournalCard::last_registration_date()
{
    const SystemStatus& status = company_state().status;
    return company_state().previous_year ? status.previous_last_registration_date
                                         : status.last_registration_date;
}

void JournalCard::show_entry(ArchiveDesc& desc, bool copy)
{
    GeneralEntryHeader common = master(desc);
    uint32_t flags = common.flags;
    if (copy) {
        // A copy is the user's own entry, so it drops the generated mark, and its previous-year
        // mark comes from the year being worked in instead of the original.
        flags &= ~(flag_bit(EntryFlags::generated) | flag_bit(EntryFlags::previous_year));
        if (company_state().previous_year)
            flags |= flag_bit(EntryFlags::previous_year);
    }
    state_.stored_flags = flags;
    state_.stored_date = copy ? DayNumber{} : common.registration_date;
    // A causal that cannot be read leaves nothing to check a change against: the entry is only shown.
    state_.causal = {};
    state_.unread = 0;
    // A causal that is merely absent is no failure: it leaves an empty causal and sets no lock
    // here.
    if (Result causal_read = get_tbcc_kind(common.causal_code.view(), &state_.causal); failed(causal_read)) {
        report_read_failure(causal_read, AccountingCausal::tag);
        state_.unread = causal_read;
    }
    state_.stored_classes = causal_classes(state_.causal);
    state_.collection_open = stored_collection_causal(desc);
    enable_header_fields(desc);
    // Must come after unread is reset and before the locks: show_rows can set both rows_cut and
    // unread, which are turned into locks below.
    with_kind(kind_of(desc), [&](auto types) { show_rows(desc, types); });
    if (copy)
        date_copy(desc);
    else
        lock_stored_entry(desc, common);
    // Rows the window could not take would be lost by a save: the entry is only shown.
    if (state_.rows_cut)
        desc.lock_code = msg::entry_rows_cut;
    // Set after lock_stored_entry, which assigns lock_code outright and would wipe an earlier
    // lock. When rows were cut and a read failed too, the failure is the code that remains.
    if (failed(state_.unread))
        desc.lock_code = msg::entry_not_read; // the failure itself was reported as it happened
}

// A stored document keeps its collection causal open when it has one.
bool JournalCard::stored_collection_causal(ArchiveDesc& desc)
{
    bool typed = false;
    // Header types without a collection causal drop the test at compile time and answer false.
    with_kind(kind_of(desc), [&](auto types) {
        auto master = card_master<typename decltype(types)::Header>(desc);
        if constexpr (requires { master.collection_causal_code; })
            typed = !master.collection_causal_code.empty();
    });
    return typed;
}

template <class Types>
void JournalCard::show_rows(ArchiveDesc& desc, Types)
{
    using PageRow = typename Types::PageRow;
    std::vector<typename Types::SentRow> sent = card_rows<typename Types::SentRow>(desc);
    PagedRows<PageRow> paged(desc);
    std::vector<PageRow> rows(paged.size());
    // Compared with the room in the window: with 120 stored rows and room for 100, the last 20 do
    // not fit and the entry must not be saved from here.
    state_.rows_cut = sent.size() > rows.size();
    rows_to_page<PageRow>(std::span<const typename Types::SentRow>(sent), std::span<PageRow>(rows));
    paged.put_all(rows);
    // Both sides of each general row are looked at, but a single failure is reported and kept.
    // Further ones, or those after an unread causal, stay silent so that a broken read does not
    // bring one message per row.
    if constexpr (std::is_same_v<PageRow, GeneralPageRow>)
        for (const GeneralPageRow& row : rows)
            for (Result marked :
                 {mark_withholding(row.debit_account.view(), EntryFlags::withholding_debit, false),
                  mark_withholding(row.credit_account.view(), EntryFlags::withholding_credit, false)})
                if (failed(marked) && succeeded(state_.unread)) {
                    // Whether the entry bears withholding cannot be told: it is only shown.
                    report_read_failure(marked, CustomerSupplier::tag);
                    state_.unread = marked;
                }
    GeneralEntryHeader entry = master(desc);
    rebuild_costs(desc, entry.header.id, entry.registration_date);
    if constexpr (requires { card_master<typename Types::Header>(desc).installments; }) {
        // Kept with the totals of the rows as loaded, so collect_rows can tell whether the amounts
        // have changed since.
        state_.stored_installments =
            StoredInstallments{card_master<typename Types::Header>(desc).installments,
                               document_totals(company_settings(), rows)};
        state_.installments_terms =
            std::string(card_master<typename Types::Header>(desc).payment_terms_code.view());
    }
    if (CardView* view = card_view_of(desc))
        show_detail_page(desc, *view, true);
    show_totals(desc);
}

void JournalCard::date_copy(ArchiveDesc& desc)
{
    CardView* view = card_view_of(desc);
    if (!view || !view->has_page(1))
        return;
    with_header(kind_of(desc), view->page_image(1), [&](auto& page) {
        // If the last journal number is 41, the copy is offered 42.
        page.number = company_state().status.last_journal_number + 1;
        page.date = state_.last_date;
    });
    refresh_page(desc, 1);
}

// A stored entry that the books have gone past is shown read-only, with the mark that says why.
void JournalCard::lock_stored_entry(ArchiveDesc& desc, const GeneralEntryHeader& entry)
{
    // The tests run in turn and a later one overwrites the lock of an earlier. An entry that is
    // both generated and in a printed journal gets both marks, but its lock is
    // entry_in_printed_journal.
    Result lock = 0;
    DayNumber date = entry.registration_date;
    const SystemStatus& status = company_state().status;
    if ((state_.stored_flags & flag_bit(EntryFlags::generated)) != 0) {
        set_control(desc, mark_generated, 1);
        lock = msg::entry_generated;
    }
    if (kind_of(desc) != EntryKind::general) {
        // Three answers: a failure, 1 for closed, 0 for open. General entries are not asked,
        // having no VAT register.
        Result closed = vat_period_closed(desc, date);
        if (failed(closed)) {
            // Whether the period is closed cannot be told: the entry is only shown.
            report_read_failure(closed, VatRegister::tag);
            state_.unread = closed;
        } else if (closed > 0) {
            set_control(desc, mark_vat, 1);
            lock = msg::vat_period_settled;
        }
    }
    // A null date locks nothing. The last day printed is included: with the journal printed to 31
    // March, an entry of 31 March is locked and one of 1 April is not.
    if (!status.journal_printed_date.is_null() && status.journal_printed_date >= date) {
        set_control(desc, mark_journal, 1);
        lock = msg::entry_in_printed_journal;
    }
    bool previous = (state_.stored_flags & flag_bit(EntryFlags::previous_year)) != 0;
    // It works both ways: a previous-year entry opened in the current year is locked, and so is a
    // current-year entry opened in the previous one.
    if (previous != company_state().previous_year) {
        set_control(desc, mark_other_year, 1);
        lock = msg::previous_year_closed;
    }
    desc.lock_code = lock;
}

Result JournalCard::vat_period_closed(ArchiveDesc& desc, DayNumber date)
{
    std::string register_code = entry_register_code(desc);
    db::Found<VatRegister> found = find_by_code(VatRegister::by_code, register_code);
    TRY(found.error);
    DayNumber settled = company_state().status.last_vat_settlement_date;
    // Either limit is enough, the register's last printing or the last VAT settlement, each
    // including its own day. A register that is not on file leaves the settlement to decide alone.
    return (found && !found->last_printed_date.is_null() && found->last_printed_date >= date) ||
                   (!settled.is_null() && settled >= date)
               ? 1
               : 0;
}

std::string JournalCard::entry_register_code(ArchiveDesc& desc)
{
    switch (kind_of(desc)) {
    case EntryKind::vat_document:
        return std::string(card_master<VatEntryHeader>(desc).vat_register_code.view());
    case EntryKind::eu_document:
        return std::string(card_master<EuEntryHeader>(desc).vat_register_code.view());
    case EntryKind::takings:
        return std::string(card_master<TakingsEntryHeader>(desc).vat_register_code.view());
    case EntryKind::daily_takings:
        return std::string(card_master<DailyTakingsEntry>(desc).vat_register_code.view());
    case EntryKind::general:
        break;
    }
    return {};
}

void JournalCard::collect_entry(ArchiveDesc& desc)
{
    desc.variant = desc.kind;
    // The rows in the window go to the paged rows first, since collect_rows reads them from there.
    keep_shown_rows(desc);
    GeneralEntryHeader entry = master(desc);
    entry.kind = static_cast<uint16_t>(desc.kind);
    // A stored entry goes back with the flags it was loaded with, and not with those of the form's
    // header; a new one starts with at most the previous-year mark.
    uint32_t flags = desc.record_id != 0             ? state_.stored_flags
                     : company_state().previous_year ? flag_bit(EntryFlags::previous_year)
                                                     : 0;
    entry.flags = flags | state_.added_flags;
    // Written before the rows are collected, because collect_rows reads the header back to add the
    // instalments or the agent.
    set_master(desc, entry);
    desc.row_count = 0;
    with_kind(kind_of(desc), [&](auto types) { collect_rows(desc, types); });
}

template <class Types>
void JournalCard::collect_rows(ArchiveDesc& desc, Types)
{
    using PageRow = typename Types::PageRow;
    std::vector<PageRow> page = PagedRows<PageRow>(desc).all();
    auto sent = rows_to_send<typename Types::SentRow, PageRow>(page);
    (void)set_card_rows<typename Types::SentRow>(desc, sent);
    if constexpr (requires { card_master<typename Types::Header>(desc).installments; }) {
        auto header = card_master<typename Types::Header>(desc);
        // The stored instalments are put back only while the document's totals are those they were
        // loaded with. An entry loaded at 122 and changed to 150 does not get them again, and the
        // header keeps the instalments it holds.
        if (state_.stored_installments &&
            state_.stored_installments->totals_match(document_totals(company_settings(), page)))
            header.installments = state_.stored_installments->table;
        set_card_master(desc, header);
    }
    if constexpr (std::is_same_v<typename Types::Header, GeneralEntryHeader>) {
        auto header = card_master<typename Types::Header>(desc);
        // Without rows the header's agent code stays as it is.
        if (!sent.empty())
            header.agent_code = agent_of_row(sent.front());
        set_card_master(desc, header);
    }
}

// A general entry's agent is that of the first row's customer or supplier, debit side first.
FixedText<4> JournalCard::agent_of_row(const GeneralEntryRow& row)
{
    // With a bank account in debit and a customer in credit, the debit is passed over and the
    // customer's agent is taken. The search ends at the first party on file, even if its agent
    // code is empty.
    for (const auto& account : {row.debit_account, row.credit_account}) {
        if (!business::is_party_account(business::classify_account_code(account.view())))
            continue;
        // The first six characters of the account are the party's code.
        if (std::optional<CustomerSupplier> party =
                shown_record(CustomerSupplier::by_code, account.view().substr(0, 6)))
            return party->agent_code;
    }
    return {};
}

} // namespace journal

const CardMaker declared_card::journal_card = made_card<journal::JournalCard>;

} // namespace velto
