#include "app/journal/journal_card.h"

#include "app/cards/card_flows.h"
#include "app/cards/card_handler.h"
#include "app/cards/card_locks.h"
#include "app/cards/card_pages.h"
#include "app/cards/card_requests.h"
#include "app/cards/card_view.h"
#include "app/journal/journal_checks.h"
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
#include "records/journal_entry.h"
#include "records/journal_entry_forms.h"
#include "records/ledger_account.h"
#include "records/vat_code.h"
#include "records/vat_register.h"
#include "ui/forms/item_dispatch.h"
#include "ui/forms/item_messages.h"
#include "ui/forms/members.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

namespace velto {

namespace {

inline constexpr Tag kind_popup{"TIPO"};
inline constexpr Tag mark_generated{"AUTO"}, mark_other_year{"ALTR"}, mark_journal{"BOLL"}, mark_vat{"RIVA"};
inline constexpr int32_t page_row_stride = sizeof(GeneralPageRow); // the widest kind's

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

// Header and rows layouts by kind; kind 5 has no rows page.
constexpr int32_t header_grid_of[] = {0,
                                      GeneralHeaderPage::id,
                                      VatHeaderPage::id,
                                      EuHeaderPage::id,
                                      TakingsHeaderPage::id,
                                      DailyTakingsPage::id};
constexpr int32_t rows_grid_of[] = {
    0, GeneralRowsPage::id, VatRowsPage::id, EuRowsPage::id, TakingsRowsPage::id, 0};
constexpr int32_t page_row_len_of[] = {
    0, sizeof(GeneralPageRow), sizeof(VatPageRow), sizeof(EuPageRow), sizeof(TakingsPageRow), 0};
constexpr int16_t fields_per_row_of[] = {0,
                                         GeneralRowsPage::fields_per_row,
                                         VatRowsPage::fields_per_row,
                                         EuRowsPage::fields_per_row,
                                         TakingsRowsPage::fields_per_row,
                                         1};

EntryKind kind_of(const ArchiveDesc& desc)
{
    return static_cast<EntryKind>(std::clamp(desc.kind, 1, entry_kinds));
}

template <class Page>
Page page_of(const RecordImage& image)
{
    Page page{};
    std::memcpy(static_cast<void*>(&page), image.data, std::min<size_t>(sizeof page, image.length));
    return page;
}

template <class Page>
void put_page(const RecordImage& image, const Page& page)
{
    std::memcpy(image.data, &page, std::min<size_t>(sizeof page, image.length));
}

// The window's form, while the card is open in one.
Member* card_window_member(const ArchiveDesc& desc)
{
    Member* member = desc.card_member > 0 ? FMGetMember(desc.card_member) : nullptr;
    return member && member->form && member->window != no_window ? member : nullptr;
}

void set_control(const ArchiveDesc& desc, Tag control, uint32_t value)
{
    if (Member* member = card_window_member(desc))
        set_control_value(member->window, member->form, control, value);
}

void enable_control(const ArchiveDesc& desc, Tag control, bool on)
{
    if (Member* member = card_window_member(desc))
        enable_item(member->window, member->form, control, on);
}

// Every cell of the page shows its record again, now.
void refresh_page(const ArchiveDesc& desc, int page)
{
    Member* member = card_window_member(desc);
    if (FieldGrid* grid = member ? FMGetItemGrid(member->form, card_page_tag(page)) : nullptr)
        GRRefreshFields(grid);
    if (member)
        (void)FMSendItemMessage(member->window, member->form, card_page_tag(page), WRedraw, 0, 0);
}

void show_control(const ArchiveDesc& desc, Tag control, bool on)
{
    if (Member* member = card_window_member(desc))
        (void)FMSendItemMessage(member->window, member->form, control, on ? WShow : WHide, 0, 0);
}

class JournalCard : public CardHandler
{
public:
    CardDescription description() const override
    {
        return {.list_member = 13,
                .card_member = 138,
                .card_window_id = window::journal_card,
                .copy_form_tag = Tag("KOPN"),
                .flags = ADF_FM02_SCROLLER | ADF_PAGE1 | ADF_PAGE2 | ADF_ROWS | ADF_PAGED,
                .rows_tag = Tag("DBRN"),
                .paged_row_len = page_row_len_of[1],
                .paged_row_stride = page_row_stride};
    }

    Result described(ArchiveDesc& desc) override
    {
        describe_kind<GeneralEntryHeader, GeneralEntryRow>(desc, EntryKind::general);
        describe_kind<VatEntryHeader, VatEntryRow>(desc, EntryKind::vat_document);
        describe_kind<EuEntryHeader, EuEntryRow>(desc, EntryKind::eu_document);
        describe_kind<TakingsEntryHeader, TakingsEntryRow>(desc, EntryKind::takings);
        describe_kind<DailyTakingsEntry, void>(desc, EntryKind::daily_takings);
        return 0;
    }

    void created(ArchiveDesc& desc, Param) override
    {
        state_ = {};
        desc.kind = desc.variant = 1;
        state_.last_date = last_registration_date();
    }

    void pages_ready(ArchiveDesc& desc) override
    {
        auto kind = static_cast<size_t>(kind_of(desc));
        desc.page_form_ids[0] = header_grid_of[kind];
        desc.page_form_ids[1] = rows_grid_of[kind] != 0 ? rows_grid_of[kind] : rows_grid_of[1];
        desc.paged_row_len = page_row_len_of[kind];
        desc.set(ADF_FM02_SCROLLER, kind_of(desc) != EntryKind::daily_takings);
        // A day's takings are one total: no rows to show.
        bool rows = kind_of(desc) != EntryKind::daily_takings;
        for (Tag item : {card_page_tag(2), Tag("VSFM"), Tag("SCBT"), Tag("PAGS")})
            show_control(desc, item, rows);
    }

    int32_t kind_in_form(ArchiveDesc& desc, Param) override
    {
        Member* member = card_window_member(desc);
        auto chosen = member ? static_cast<int32_t>(control_value(member->form, kind_popup)) : 0;
        return chosen >= 1 && chosen <= entry_kinds ? chosen : desc.kind;
    }

    int32_t kind_of_record(ArchiveDesc& desc) override
    {
        int32_t kind = static_cast<int32_t>(Card<GeneralEntryHeader>(desc).master().kind);
        return kind >= 1 && kind <= entry_kinds ? kind : desc.kind;
    }

    void kind_changed(ArchiveDesc& desc, int32_t kind) override
    {
        desc.kind = desc.variant = std::clamp(kind, 1, entry_kinds);
        // The popup may be the one that asked: it already shows the kind.
        if (kind_in_form(desc, 0) != desc.kind)
            set_control(desc, kind_popup, static_cast<uint32_t>(desc.kind));
    }

    void cleared(ArchiveDesc& desc) override
    {
        std::fill(desc.paged_rows.begin(), desc.paged_rows.end(), 0);
        desc.page_count = 1;
        state_.added_flags = 0;
        state_.stored_flags = 0;
        state_.stored_installments.reset();
        for (Tag mark : {mark_generated, mark_other_year, mark_journal, mark_vat})
            set_control(desc, mark, 0);
        desc.lock_code = 0;
    }

    void new_record(ArchiveDesc& desc, Param) override
    {
        enable_control(desc, kind_popup, true);
        state_.causal = {};
    }

    void record_shown(ArchiveDesc& desc) override
    {
        enable_control(desc, kind_popup, false);
        show_entry(desc, false);
    }

    void duplicated(ArchiveDesc& desc) override { show_entry(desc, true); }

    void form_collected(ArchiveDesc& desc) override { collect_entry(desc); }

    // A new purchase under reverse charge, self-invoicing or from the EU is mirrored by a sale to
    // the company's own customer for it; a failed mirror leaves the purchase as saved.
    void after_save(ArchiveDesc& desc, bool new_record) override
    {
        if (!new_record || business::classify_tbcc_kind(static_cast<int>(state_.causal.kind)) != 0)
            return;
        const FixedCodes& fixed = company_state().fixed;
        using Regime = AccountingCausal::VatManagement;
        Regime regime = state_.causal.vat_management;
        if (kind_of(desc) == EntryKind::eu_document)
            post_mirror<EuEntryHeader, EuEntryRow>(desc, fixed.eu_mirror_causal_code,
                                                   fixed.eu_mirror_customer_code, false);
        else if (kind_of(desc) == EntryKind::vat_document &&
                 (regime == Regime::reverse_charge || regime == Regime::reverse_charge_by_vat_code))
            post_mirror<VatEntryHeader, VatEntryRow>(desc, fixed.reverse_charge_causal_code,
                                                     fixed.reverse_charge_customer_code,
                                                     regime == Regime::reverse_charge_by_vat_code);
        else if (kind_of(desc) == EntryKind::vat_document && regime == Regime::self_invoice)
            post_mirror<VatEntryHeader, VatEntryRow>(desc, fixed.self_invoice_causal_code,
                                                     fixed.self_invoice_customer_code, false);
    }

    // Instalments, cost centres and the entry's print are not in this version.
    void command(ArchiveDesc&, Tag control, int32_t value) override
    {
        if (value == 1 && (control == Tag("xbut") || control == Tag("xbu2") || control == Tag("xbu3") ||
                           control == Tag("xbu4")))
            (void)command_not_available();
    }

    // Alt with a digit picks the kind of a new entry, as the popup would.
    void key(ArchiveDesc& desc, int32_t modifiers, int32_t character) override
    {
        CardKey pressed{static_cast<uint8_t>(character), static_cast<uint16_t>(modifiers)};
        int32_t kind = character - '0';
        CardView* view = card_view_of(desc);
        if (!view || desc.record_id != 0 || kind < 1 || kind > entry_kinds ||
            !pressed.alt_with(static_cast<char>(character)))
            return;
        set_control(desc, kind_popup, static_cast<uint32_t>(kind));
        change_card_kind(desc, *view);
    }

    int32_t find_by_key(ArchiveDesc&, const uint8_t* image) override
    {
        Result id = VDXKey2RecID(JournalEntry::tag, 1, image, sizeof(int32_t));
        return id > 0 ? id : 0;
    }

    void notes_title(ArchiveDesc& desc, NotesTitle& title) override
    {
        GeneralEntryHeader entry = Card<GeneralEntryHeader>(desc).master();
        int32_t number = get_member(entry.header, &RecordHeader::id);
        CalendarDate date = entry.registration_date.date();
        char ddmmyy[16];
        std::snprintf(ddmmyy, sizeof ddmmyy, "%02d%02d%02d", date.day % 100, date.month % 100,
                      date.year % 100);
        set_notes_title(title, std::to_string(number), ddmmyy);
    }

    Result check_cell(ArchiveDesc& desc, int page, const RecordImage& record, Tag field,
                      int32_t cell) override
    {
        if (page == 1)
            return header_field_accepted(desc, record, field);
        if (page != 2)
            return 0;
        int32_t row = (cell - 1) / fields_per_row_of[static_cast<size_t>(kind_of(desc))];
        Result result = row_field_accepted(desc, record, field, row);
        show_row_number(desc, desc.page * rows_per_page + row + 1);
        show_totals(desc);
        return result;
    }

    void page_preset(ArchiveDesc& desc, int page, const RecordImage& record) override
    {
        if (page == 1)
            preset_header(desc, record);
        else if (page == 2)
            show_totals(desc);
    }

    Result final_check(ArchiveDesc& desc, int page, const RecordImage& record) override
    {
        if (page == 1)
            return header_final_check(desc, record);
        if (page == 2)
            keep_page_rows(desc, record);
        return 0;
    }

    Result check_before_save(ArchiveDesc& desc) override
    {
        CardView* view = card_view_of(desc);
        if (kind_of(desc) == EntryKind::daily_takings)
            return view && view->has_page(1) ? daily_takings_check(desc, view->page_image(1)) : 0;
        keep_shown_rows(desc);
        return rows_final_check(desc);
    }

private:
    struct WindowState
    {
        DayNumber last_date{};
        uint32_t stored_flags = 0;
        uint32_t added_flags = 0;
        AccountingCausal causal{};
        CausalClasses stored_classes{};
        // A stored document's instalments, sent again while its totals stay as they were.
        std::optional<StoredInstallments> stored_installments;
    };

    template <class Header, class Row>
    static void describe_kind(ArchiveDesc& desc, EntryKind kind)
    {
        auto k = static_cast<size_t>(kind);
        desc.master_layout[k] = Header::fields;
        desc.master_len[k] = sizeof(Header);
        desc.max_master_len = std::max<int32_t>(desc.max_master_len, sizeof(Header));
        if constexpr (!std::is_void_v<Row>) {
            desc.row_layout[k] = Row::fields;
            desc.row_len[k] = sizeof(Row);
            desc.max_row_len = std::max<int32_t>(desc.max_row_len, sizeof(Row));
        }
    }

    static DayNumber last_registration_date()
    {
        const SystemStatus& status = company_state().status;
        return company_state().previous_year ? status.previous_last_registration_date
                                             : status.last_registration_date;
    }

    // ---- The page rows, all pages of them

    static size_t paged_row_count(const ArchiveDesc& desc)
    {
        return desc.paged_rows.size() / static_cast<size_t>(page_row_stride);
    }

    // What the grid holds of the page shown goes back among all the rows.
    static void keep_page_rows(ArchiveDesc& desc, const RecordImage& page)
    {
        auto length = static_cast<size_t>(desc.paged_row_len);
        for (size_t row = 0; length > 0 && row < static_cast<size_t>(rows_per_page); ++row) {
            size_t to = (static_cast<size_t>(desc.page) * rows_per_page + row) * page_row_stride;
            if ((row + 1) * length > page.length || to + length > desc.paged_rows.size())
                return;
            std::memcpy(desc.paged_rows.data() + to, page.data + row * length, length);
        }
    }

    static void keep_shown_rows(ArchiveDesc& desc)
    {
        CardView* view = card_view_of(desc);
        if (view && view->has_page(2) && kind_of(desc) != EntryKind::daily_takings)
            keep_page_rows(desc, view->page_image(2));
    }

    template <class PageRow>
    static std::vector<PageRow> all_rows(const ArchiveDesc& desc)
    {
        std::vector<PageRow> rows(paged_row_count(desc));
        for (size_t i = 0; i < rows.size(); ++i)
            std::memcpy(static_cast<void*>(&rows[i]), desc.paged_rows.data() + i * page_row_stride,
                        sizeof(PageRow));
        return rows;
    }

    template <class PageRow>
    static void put_all_rows(ArchiveDesc& desc, std::span<const PageRow> rows)
    {
        for (size_t i = 0; i < rows.size() && i < paged_row_count(desc); ++i)
            std::memcpy(desc.paged_rows.data() + i * page_row_stride, &rows[i], sizeof(PageRow));
    }

    template <class Fn>
    static void with_kind(EntryKind kind, Fn&& fn)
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

    // ---- Showing and collecting the entry

    void show_entry(ArchiveDesc& desc, bool copy)
    {
        GeneralEntryHeader common = Card<GeneralEntryHeader>(desc).master();
        uint32_t flags = common.flags;
        if (copy) {
            flags &= ~(flag_bit(EntryFlags::generated) | flag_bit(EntryFlags::previous_year));
            if (company_state().previous_year)
                flags |= flag_bit(EntryFlags::previous_year);
        }
        state_.stored_flags = flags;
        (void)get_tbcc_kind(common.causal_code.view(), &state_.causal);
        state_.stored_classes = causal_classes(common.causal_code.view());
        with_kind(kind_of(desc), [&](auto types) { show_rows(desc, types); });
        if (copy)
            date_copy(desc);
        else
            lock_stored_entry(desc, common);
    }

    template <class Types>
    void show_rows(ArchiveDesc& desc, Types)
    {
        using PageRow = typename Types::PageRow;
        Card<typename Types::Header, typename Types::SentRow> card(desc);
        std::vector<typename Types::SentRow> sent = card.rows();
        std::vector<PageRow> rows(paged_row_count(desc));
        rows_to_page<PageRow>(std::span<const typename Types::SentRow>(sent), std::span<PageRow>(rows));
        put_all_rows<PageRow>(desc, rows);
        if constexpr (requires { card.master().installments; })
            state_.stored_installments =
                StoredInstallments{card.master().installments, document_totals(company_settings(), rows)};
        if (CardView* view = card_view_of(desc))
            show_detail_page(desc, *view, true);
        show_totals(desc);
    }

    void date_copy(ArchiveDesc& desc)
    {
        CardView* view = card_view_of(desc);
        if (!view || !view->has_page(1))
            return;
        with_header(kind_of(desc), view->page_image(1), [&](auto& page) {
            page.number = company_state().status.last_journal_number + 1;
            page.date = state_.last_date;
        });
        refresh_page(desc, 1);
    }

    // A stored entry that the books have gone past is shown read-only, with the mark that says why.
    void lock_stored_entry(ArchiveDesc& desc, const GeneralEntryHeader& entry)
    {
        Result lock = 0;
        DayNumber date = entry.registration_date;
        const SystemStatus& status = company_state().status;
        if ((state_.stored_flags & flag_bit(EntryFlags::generated)) != 0) {
            set_control(desc, mark_generated, 1);
            lock = msg::entry_generated;
        }
        if (kind_of(desc) != EntryKind::general && vat_period_closed(desc, date)) {
            set_control(desc, mark_vat, 1);
            lock = msg::vat_period_settled;
        }
        if (!status.journal_printed_date.is_null() && status.journal_printed_date >= date) {
            set_control(desc, mark_journal, 1);
            lock = msg::entry_in_printed_journal;
        }
        bool previous = (state_.stored_flags & flag_bit(EntryFlags::previous_year)) != 0;
        if (previous != company_state().previous_year) {
            set_control(desc, mark_other_year, 1);
            lock = msg::previous_year_closed;
        }
        desc.lock_code = lock;
    }

    static bool vat_period_closed(ArchiveDesc& desc, DayNumber date)
    {
        std::string register_code = entry_register_code(desc);
        db::Found<VatRegister> found = find_by_code(VatRegister::by_code, register_code);
        DayNumber settled = company_state().status.last_vat_settlement_date;
        return (found && !found->last_printed_date.is_null() && found->last_printed_date >= date) ||
               (!settled.is_null() && settled >= date);
    }

    static std::string entry_register_code(ArchiveDesc& desc)
    {
        switch (kind_of(desc)) {
        case EntryKind::vat_document:
            return std::string(Card<VatEntryHeader>(desc).master().vat_register_code.view());
        case EntryKind::eu_document:
            return std::string(Card<EuEntryHeader>(desc).master().vat_register_code.view());
        case EntryKind::takings:
            return std::string(Card<TakingsEntryHeader>(desc).master().vat_register_code.view());
        case EntryKind::daily_takings:
            return std::string(Card<DailyTakingsEntry>(desc).master().vat_register_code.view());
        case EntryKind::general:
            break;
        }
        return {};
    }

    void collect_entry(ArchiveDesc& desc)
    {
        desc.variant = desc.kind;
        keep_shown_rows(desc);
        Card<GeneralEntryHeader> common(desc);
        GeneralEntryHeader entry = common.master();
        entry.kind = static_cast<uint16_t>(desc.kind);
        uint32_t flags = desc.record_id != 0             ? state_.stored_flags
                         : company_state().previous_year ? flag_bit(EntryFlags::previous_year)
                                                         : 0;
        entry.flags = flags | state_.added_flags;
        common.set_master(entry);
        desc.row_count = 0;
        with_kind(kind_of(desc), [&](auto types) { collect_rows(desc, types); });
    }

    template <class Types>
    void collect_rows(ArchiveDesc& desc, Types)
    {
        using PageRow = typename Types::PageRow;
        std::vector<PageRow> page = all_rows<PageRow>(desc);
        auto sent = rows_to_send<typename Types::SentRow, PageRow>(page);
        Card<typename Types::Header, typename Types::SentRow> card(desc);
        (void)card.set_rows(sent);
        if constexpr (requires { card.master().installments; }) {
            auto header = card.master();
            if (state_.stored_installments &&
                state_.stored_installments->totals_match(document_totals(company_settings(), page)))
                header.installments = state_.stored_installments->table;
            card.set_master(header);
        }
        if constexpr (std::is_same_v<typename Types::Header, GeneralEntryHeader>) {
            auto header = card.master();
            if (!sent.empty())
                header.agent_code = agent_of_row(sent.front());
            card.set_master(header);
        }
    }

    // A general entry's agent is that of the first row's customer or supplier, debit side first.
    static FixedText<4> agent_of_row(const GeneralEntryRow& row)
    {
        for (const auto& account : {row.debit_account, row.credit_account}) {
            if (!business::is_party_account(business::classify_account_code(account.view())))
                continue;
            if (auto party = find_by_code(CustomerSupplier::by_code, account.view().substr(0, 6)))
                return party->agent_code;
        }
        return {};
    }

    // ---- Mirror entries

    template <class Header, class Row, class Causal, class Customer>
    void post_mirror(ArchiveDesc& desc, const Causal& causal_code, const Customer& customer, bool by_vat_code)
    {
        AccountingCausal causal{};
        if (causal_code.empty() || get_tbcc_kind(causal_code.view(), &causal) == 0)
            return;
        Card<Header, Row> card(desc);
        Header entry = card.master();
        bool credit_note = state_.causal.kind == AccountingCausal::Kind::supplier_credit_note;
        // Only the EU mirror keeps the real supplier beside its own customer.
        if constexpr (std::is_same_v<Header, EuEntryHeader>)
            entry.foreign_supplier_code.assign_cut(entry.party_code.view().substr(0, 6));
        entry.causal_code = causal.code;
        entry.party_code.assign_cut(customer.view());
        if constexpr (std::is_same_v<Header, VatEntryHeader>)
            entry.vat_management = 0;
        ProposedProtocol protocol = propose_protocol(causal, entry.registration_date);
        if (protocol.number > 0) {
            entry.vat_register_code.assign_cut(protocol.register_code);
            entry.vat_protocol = protocol.number;
        }
        entry.flags = company_state().previous_year ? flag_bit(EntryFlags::previous_year) : 0;
        std::vector<Row> rows;
        for (Row row : card.rows()) {
            if (by_vat_code && !needs_reverse_charge(row.vat_code.view()))
                continue;
            row.counter_account.assign_cut(customer.view());
            if (credit_note)
                negate_amounts(row);
            rows.push_back(row);
        }
        card.set_master(entry);
        (void)card.set_rows(rows);
        desc.record_id = 0;
        // The mirror is checked first: an error stops it, a warning is the user's to accept.
        if (Result checked = write_card_record(desc, true, 0, false); failed(checked))
            if (show_numbered_message(checked) != 1 || is_error_code(checked) != 0)
                return;
        if (Result written = write_card_record(desc, true, 0, true); failed(written))
            (void)show_numbered_message(written);
    }

    static bool needs_reverse_charge(std::string_view vat_code)
    {
        db::Found<VatCode> code = find_by_code(VatCode::by_code, vat_code);
        return !code || code->reverse_charge_required == YesNo::yes;
    }

    template <class Row>
    static void negate_amounts(Row& row)
    {
        row.taxable = -row.taxable;
        row.vat = -row.vat;
        if constexpr (requires { row.foreign_taxable; })
            row.foreign_taxable = -row.foreign_taxable;
    }

    // ---- The header page

    template <class Fn>
    static void with_header(EntryKind kind, const RecordImage& record, Fn&& fn)
    {
        auto run = [&](auto page) {
            fn(page);
            put_page(record, page);
        };
        switch (kind) {
        case EntryKind::general:
            run(page_of<GeneralHeaderPageBuffer>(record));
            break;
        case EntryKind::vat_document:
            run(page_of<VatHeaderPageBuffer>(record));
            break;
        case EntryKind::eu_document:
            run(page_of<EuHeaderPageBuffer>(record));
            break;
        case EntryKind::takings:
            run(page_of<TakingsHeaderPageBuffer>(record));
            break;
        case EntryKind::daily_takings:
            run(page_of<DailyTakingsPageBuffer>(record));
            break;
        }
    }

    void preset_header(ArchiveDesc& desc, const RecordImage& record)
    {
        CardState card = get_card_state(desc);
        refresh_local_status();
        with_header(kind_of(desc), record, [&](auto& page) {
            // The page is preset again whenever it is redrawn: only a cleared one takes the defaults.
            if (card == card_state_stored || page.number != 0)
                return;
            page.number = company_state().status.last_journal_number + 1;
            if (card == card_state_new)
                put_new_header(page);
            if constexpr (requires { page.takings; })
                if (card == card_state_new)
                    (void)put_takings_causal(page);
        });
        state_.stored_classes = causal_classes(state_.causal.code.view());
    }

    template <class Page>
    void put_new_header(Page& page)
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

    // Takings to ventilate take the causal of the fixed codes, and its register's next protocol.
    template <class Page>
    Result put_takings_causal(Page& page)
    {
        refresh_local_fixed_codes();
        page.causal = company_state().fixed.takings_causal_code;
        if (page.causal.empty() || get_tbcc_kind(page.causal.view(), &state_.causal) == 0)
            return msg::takings_causal_missing;
        if (page.description.empty())
            page.description.assign_cut(state_.causal.journal_description.view());
        put_protocol(page);
        return 0;
    }

    template <class Page>
    Result put_protocol(Page& page)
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

    Result header_field_accepted(ArchiveDesc& desc, const RecordImage& record, Tag field)
    {
        Result result = 0;
        bool causal_taken = false;
        with_header(kind_of(desc), record, [&](auto& page) {
            result = header_field(desc, page, field);
            causal_taken = field == Tag("MOCA") && !failed(result);
        });
        if (causal_taken)
            propose_rows_from_causal(desc, record);
        refresh_page(desc, 1);
        return result;
    }

    template <class Page>
    Result header_field(ArchiveDesc& desc, Page& page, Tag field)
    {
        EntryKind kind = kind_of(desc);
        if (field == Tag("MODT"))
            return date_accepted(page, kind);
        if (field == Tag("MOCA"))
            return causal_accepted(desc, page, kind);
        if constexpr (requires { page.collection_causal; })
            if (field == Tag("MOCN") && !page.collection_causal.empty())
                return check_causal_for_kind(page.collection_causal.view(), EntryKind::general);
        if constexpr (requires { page.party; })
            if (field == Tag("MOCF") && !page.party.empty())
                return party_accepted(page);
        return 0;
    }

    template <class Page>
    static Result date_accepted(Page& page, EntryKind kind)
    {
        Result checked = check_registration_date(page.date, kind != EntryKind::general);
        if constexpr (requires { page.document_date; })
            if (!failed(checked) && (page.date < page.document_date || page.document_date.is_null()))
                page.document_date = page.date;
        return checked;
    }

    template <class Page>
    Result causal_accepted(ArchiveDesc& desc, Page& page, EntryKind kind)
    {
        AccountingCausal causal{};
        if (Result suits = check_causal_for_kind(page.causal.view(), kind, &causal); failed(suits))
            return suits;
        if (desc.record_id != 0)
            if (Result kept =
                    check_causal_classes_kept(state_.stored_classes, causal_classes(page.causal.view()));
                failed(kept))
                return kept;
        state_.causal = causal;
        if constexpr (requires { page.vat_regime; })
            page.vat_regime = static_cast<JournalVatRegime>(causal.vat_management);
        if constexpr (requires { page.protocol; })
            if (Result proposed = put_protocol(page); failed(proposed))
                return proposed;
        if constexpr (requires { page.party; }) {
            if (page.party.empty())
                page.party.assign_cut(proposed_party(causal));
            else if (Result side = check_header_party(page.party.view(), causal); failed(side))
                return side;
        }
        return 0;
    }

    // A sale proposes the causal's first debit account, a purchase its first credit one, when it is a party
    // of that side.
    static std::string proposed_party(const AccountingCausal& causal)
    {
        bool purchase = business::classify_tbcc_kind(static_cast<int>(causal.kind)) == 0;
        const CausalAccountPair& first = causal.proposed_accounts[0];
        std::string_view account = purchase ? first.credit_account.view() : first.debit_account.view();
        return failed(check_header_party(account, causal)) ? std::string() : std::string(account);
    }

    template <class Page>
    Result party_accepted(Page& page)
    {
        if (Result side = check_header_party(page.party.view(), state_.causal); failed(side))
            return side;
        db::Found<CustomerSupplier> party = find_by_code(CustomerSupplier::by_code, page.party.view());
        if (!party)
            return msg::code_not_found;
        if (page.payment_terms.empty())
            page.payment_terms = party->payment_terms_code;
        if (page.agent.empty())
            page.agent = party->agent_code;
        page.item_reference.clear();
        return 0;
    }

    void propose_rows_from_causal(ArchiveDesc& desc, const RecordImage& header)
    {
        CardView* view = card_view_of(desc);
        if (!view || !view->has_page(2) || kind_of(desc) == EntryKind::daily_takings)
            return;
        RecordImage rows = view->page_image(2);
        with_kind(kind_of(desc), [&](auto types) {
            using Types = decltype(types);
            auto page = page_of<typename Types::RowsPage::Buffer>(rows);
            propose_rows(page, page_of<typename Types::HeaderPage>(header));
            put_page(rows, page);
        });
        keep_page_rows(desc, rows);
        refresh_page(desc, 2);
    }

    // The causal's proposed accounts fill the rows left blank, and its description the first row's.
    template <class Rows, class HeaderPage>
    void propose_rows(Rows& rows, const HeaderPage&)
    {
        bool purchase = business::classify_tbcc_kind(static_cast<int>(state_.causal.kind)) == 0;
        for (size_t i = 0; i < state_.causal.proposed_accounts.size() && i < rows.size(); ++i) {
            const CausalAccountPair& proposed = state_.causal.proposed_accounts[i];
            auto& row = rows[i];
            if constexpr (requires { row.debit_account; }) {
                if (row.debit_account.empty())
                    row.debit_account = proposed.debit_account;
                if (row.credit_account.empty())
                    row.credit_account = proposed.credit_account;
            } else if constexpr (requires { row.takings; }) {
                if (row.account.empty())
                    row.account = proposed.credit_account;
            } else if (row.account.empty()) {
                row.account = purchase ? proposed.debit_account : proposed.credit_account;
            }
        }
        if (rows[0].description.empty())
            rows[0].description.assign_cut(state_.causal.journal_description.view());
    }

    Result header_final_check(ArchiveDesc& desc, const RecordImage& record)
    {
        with_header(kind_of(desc), record, [&](auto& page) { state_.last_date = page.date; });
        return 0;
    }

    // A day's takings need the takings causal of the fixed codes.
    Result daily_takings_check(ArchiveDesc& desc, const RecordImage& record)
    {
        Result result = 0;
        with_header(kind_of(desc), record, [&](auto& page) {
            if constexpr (requires { page.takings; })
                result = put_takings_causal(page);
        });
        refresh_page(desc, 1);
        return failed(result) ? result : check_card_record(desc.tag);
    }

    // ---- The rows page

    Result row_field_accepted(ArchiveDesc& desc, const RecordImage& record, Tag field, int32_t row)
    {
        Result result = 0;
        keep_page_rows(desc, record);
        with_kind(kind_of(desc), [&](auto types) {
            using Types = decltype(types);
            auto page = page_of<typename Types::RowsPage::Buffer>(record);
            if (row < 0 || static_cast<size_t>(row) >= page.size())
                return;
            result = row_field(desc, page[static_cast<size_t>(row)], field);
            put_page(record, page);
        });
        keep_page_rows(desc, record);
        refresh_page(desc, 2);
        return result;
    }

    Result row_field(ArchiveDesc& desc, GeneralPageRow& row, Tag field)
    {
        if (field == Tag("RNDA") && !row.debit_account.empty())
            return account_accepted(desc, row.debit_account.view(), Tag("MOKD"));
        if (field == Tag("RNAV") && !row.credit_account.empty())
            return account_accepted(desc, row.credit_account.view(), Tag("MOKA"));
        if (field == Tag("RNID") && row.credit_amount.is_zero()) {
            Amount imbalance = general_totals(company_settings(), all_rows<GeneralPageRow>(desc)).imbalance;
            if (!imbalance.is_zero())
                row.credit_amount = imbalance;
        }
        return 0;
    }

    template <class Row>
    Result row_field(ArchiveDesc& desc, Row& row, Tag field)
    {
        if (field == Tag("RNCP") && !row.account.empty()) {
            if (Result ledger = check_ledger_account(row.account.view()); failed(ledger))
                return ledger;
            show_account_name(desc, row.account.view(), Tag("MOKD"));
            return 0;
        }
        if constexpr (requires { row.foreign_taxable; })
            if (field == Tag("RNVM"))
                row.taxable = in_working_currency(desc, row.foreign_taxable);
        if constexpr (requires { row.vat; })
            if (field == Tag("RNIM") || field == Tag("RNCI") || field == Tag("RNVM"))
                return put_row_vat(row);
        return 0;
    }

    Result account_accepted(ArchiveDesc& desc, std::string_view account, Tag shown_in)
    {
        if (Result checked = check_row_account_code(account); failed(checked))
            return checked;
        show_account_name(desc, account, shown_in);
        return 0;
    }

    template <class Row>
    Result put_row_vat(Row& row)
    {
        db::Found<VatCode> code = find_by_code(VatCode::by_code, row.vat_code.view());
        if (!code)
            return 0;
        row.vat = business::compute_percent_of_amount(company_settings(), code->rate, row.taxable);
        bool purchase = business::classify_tbcc_kind(static_cast<int>(state_.causal.kind)) == 0;
        return !code->non_deductible_percentage.is_zero() && !purchase ? msg::non_deductible_in_sales : 0;
    }

    // A foreign amount at the header currency's rate: units for one euro, a divisor.
    static Amount in_working_currency(ArchiveDesc& desc, const Amount& foreign)
    {
        CardView* view = card_view_of(desc);
        if (!view || !view->has_page(1))
            return foreign;
        EuHeaderPageBuffer header = page_of<EuHeaderPageBuffer>(view->page_image(1));
        db::Found<Currency> currency = find_by_code(Currency::by_code, header.currency.view());
        int decimals = company_settings().decimals.euro_amounts;
        if (!currency || currency->euro_rate.is_zero())
            return subtract(foreign, Amount{}, decimals, Rounding::half_up);
        return divide(foreign, currency->euro_rate, decimals, Rounding::half_up);
    }

    static void show_account_name(ArchiveDesc& desc, std::string_view account, Tag shown_in)
    {
        CardView* view = card_view_of(desc);
        if (!view || !view->has_page(1))
            return;
        std::string name;
        if (auto party = find_by_code(CustomerSupplier::by_code, account.substr(0, 6));
            party && business::is_party_account(business::classify_account_code(account)))
            name = party->name.str();
        else if (auto ledger = find_by_code(LedgerAccount::by_code, account))
            name = ledger->description.str();
        RecordImage header = view->page_image(1);
        with_header(kind_of(desc), header, [&](auto& page) {
            if constexpr (requires { page.credit_name; })
                (shown_in == Tag("MOKA") ? page.credit_name : page.debit_name).assign_cut(name);
            else if constexpr (requires { page.account_name; })
                page.account_name.assign_cut(name);
        });
        refresh_page(desc, 1);
    }

    static void show_row_number(ArchiveDesc& desc, int32_t number)
    {
        CardView* view = card_view_of(desc);
        if (!view || !view->has_page(1))
            return;
        with_header(kind_of(desc), view->page_image(1), [&](auto& page) {
            if constexpr (requires { page.row_number; })
                page.row_number = static_cast<int16_t>(number);
        });
    }

    void show_totals(ArchiveDesc& desc)
    {
        CardView* view = card_view_of(desc);
        if (!view || !view->has_page(1))
            return;
        RecordImage header = view->page_image(1);
        const business::CompanySettings company = company_settings();
        with_header(kind_of(desc), header, [&](auto& page) {
            if constexpr (requires { page.imbalance; }) {
                GeneralTotals totals = general_totals(company, all_rows<GeneralPageRow>(desc));
                page.total_debit = totals.debit;
                page.total_credit = totals.credit;
                page.imbalance = totals.imbalance;
            } else if constexpr (requires { page.foreign_total; }) {
                DocumentTotals totals = document_totals(company, all_rows<EuPageRow>(desc));
                page.total_taxable = totals.taxable;
                page.total_vat = totals.vat;
                page.total = totals.total;
                page.foreign_taxable = totals.foreign;
                page.foreign_total = totals.foreign;
            } else if constexpr (requires { page.total_taxable; }) {
                DocumentTotals totals = document_totals(company, all_rows<VatPageRow>(desc));
                page.total_taxable = totals.taxable;
                page.total_vat = totals.vat;
                page.total = totals.total;
            } else if constexpr (requires { page.control_total; }) {
                page.total = takings_total(company, all_rows<TakingsPageRow>(desc));
            }
        });
        refresh_page(desc, 1);
    }

    Result rows_final_check(ArchiveDesc& desc)
    {
        CardView* view = card_view_of(desc);
        if (!view || !view->has_page(1))
            return check_card_record(desc.tag);
        show_totals(desc);
        std::vector<Result> findings;
        with_header(kind_of(desc), view->page_image(1),
                    [&](auto& page) { findings = local_final_checks(desc, page); });
        // A local error stops the save before the server is asked; a warning waits for its answer.
        if (Result local = worst_of(findings); is_error_code(local) != 0)
            return local;
        findings.push_back(check_card_record(desc.tag));
        return worst_of(findings);
    }

    template <class Page>
    std::vector<Result> local_final_checks(ArchiveDesc& desc, const Page& page)
    {
        std::vector<Result> findings;
        if constexpr (requires { page.imbalance; }) {
            findings.push_back(check_date_in_working_year(page.date));
        } else if constexpr (requires { page.foreign_total; }) {
            findings.push_back(vat_codes_given<EuPageRow>(all_rows<EuPageRow>(desc)));
            findings.push_back(control_total_matches(
                page.control_total, page.currency.empty() ? page.total : page.foreign_total));
        } else if constexpr (requires { page.total_taxable; }) {
            findings.push_back(page.party.empty() ? msg::party_required : 0);
            findings.push_back(vat_codes_given<VatPageRow>(all_rows<VatPageRow>(desc)));
            findings.push_back(control_total_matches(page.control_total, page.total));
        } else if constexpr (requires { page.control_total; }) {
            findings.push_back(vat_codes_given<TakingsPageRow>(all_rows<TakingsPageRow>(desc)));
            findings.push_back(control_total_matches(page.control_total, page.total));
        }
        return findings;
    }

    WindowState state_;
};

} // namespace

CardHandler& journal_card()
{
    static JournalCard card;
    return card;
}

void register_journal_card()
{
    register_card_handler(JournalEntry::tag, journal_card(), JournalEntry::caption);
}

} // namespace velto
