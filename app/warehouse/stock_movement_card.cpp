// The card of a stock movement: its header, its article rows a hundred to a
// page, and the details of the row the caret was last on with the
// movement's totals. The card only sends the movement: what it does to the
// stock is the archive's work, on the write and on the delete.
#include "app/cards/archive_card.h"
#include "app/cards/card_dialogs.h"
#include "app/cards/card_flows.h"
#include "app/cards/card_locks.h"
#include "app/cards/card_pages.h"
#include "app/cards/card_registry.h"
#include "app/cards/card_state.h"
#include "app/orders/order_fulfilment_window.h"
#include "app/print/label_window.h"
#include "app/shell/articles.h"
#include "app/shell/commands.h"
#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "app/shell/form_controls.h"
#include "app/shell/lookups.h"
#include "app/shell/messages.h"
#include "app/shell/prompts.h"
#include "app/shell/settings.h"
#include "app/shell/window_openers.h"
#include "app/warehouse/alternative_codes.h"
#include "app/warehouse/lot_entry.h"
#include "app/warehouse/movement_lots.h"
#include "app/warehouse/movement_orders.h"
#include "app/warehouse/stock_movement_print.h"
#include "app/warehouse/stock_movement_rows.h"
#include "business/amounts.h"
#include "business/prices.h"
#include "database/db.h"
#include "database/kit_rows.h"
#include "database/lots.h"
#include "database/results.h"
#include "platform/core/report.h"
#include "platform/dates/dates.h"
#include "platform/graphics/cursors.h"
#include "platform/host/desktop.h"
#include "records/customer_order.h"
#include "records/customer_supplier.h"
#include "records/fiscal_document.h"
#include "records/lot_movement.h"
#include "records/supplier_order.h"
#include "resources/cards/cards.h"
#include "resources/documents/documents.h"
#include "resources/shell/accounting_messages.h"
#include "resources/shell/messages.h"
#include "resources/shell/warehouse_messages.h"
#include "resources/warehouse/movements.h"
#include "ui/forms/item_dispatch.h"
#include "ui/grid/grid.h"
#include "ui/grid/grid_input.h"
#include "ui/grid/grid_item.h"

#include <charconv>

namespace velto {

namespace {

using Header = StockMovementPageBuffer;
using Lines = MovementArticleLines::Buffer;
using Figures = MovementRowFiguresBuffer;
using Kind = StockMovement::Kind;
using line_tags = MovementArticleLines::tags;
using figure_tags = MovementRowFigures::tags;
using WorkRows = PagedRows<StockWorkRow>;

constexpr int header_page = 1, lines_page = 2, figures_page = 3;
constexpr Tag kit_dialog{"HMKT"};

size_t first_row_shown(const ArchiveDesc& desc)
{
    return static_cast<size_t>(std::max(desc.page, 0)) * rows_per_page;
}

// ---- The header's own checks

Result date_typed(const PageEdit<Header>& edit)
{
    DayNumber date = edit.page.date;
    if (date.is_null())
        return 0;
    if (edit.page.accounting_date.is_null())
        edit.page.accounting_date = date;
    if (date > DTGetToday())
        return msg::registration_after_today;
    refresh_local_status();
    return date <= company_state().status.stock_cards_printed_date ? msg::stock_cards_printed : Result{0};
}

Result delivery_note_date_typed(const PageEdit<Header>& edit)
{
    const Header& page = edit.page;
    bool after =
        !page.date.is_null() && !page.delivery_note_date.is_null() && page.delivery_note_date > page.date;
    return after ? msg::delivery_note_after_movement : Result{0};
}

Result invoice_date_typed(const PageEdit<Header>& edit)
{
    const Header& page = edit.page;
    bool before = !page.delivery_note_date.is_null() && !page.invoice_date.is_null() &&
                  page.invoice_date < page.delivery_note_date;
    return before ? msg::invoice_before_delivery_note : Result{0};
}

constexpr PageCheck<Header> header_checks[] = {
    {StockMovementPage::tags::date, date_typed},
    {StockMovementPage::tags::delivery_note_date, delivery_note_date_typed},
    {StockMovementPage::tags::invoice_date, invoice_date_typed},
};

// A title of the goods of others begins with 5, and only those goods go there.
Result title_fits_causal(const FixedText<2>& title, const WarehouseCausal& causal)
{
    if (is_blank(title))
        return 0;
    bool others_title = title.view().front() == '5';
    return others_title == (causal.goods_kind == WarehouseCausal::GoodsKind::third_party)
               ? Result{0}
               : msg::deposit_title_unfit;
}

// The causal's proposals go into the fields of its kind that are still blank;
// a causal typed puts them over what was there too. A blank warehouse is the
// company's own.
void take_causal_proposals(Header& page, const WarehouseCausal& causal, Kind kind, bool typed = false)
{
    FixedText<2> own_warehouse, none;
    own_warehouse.assign_cut(std::string{static_cast<char>(company_state().warehouse_ref >> 8),
                                         static_cast<char>(company_state().warehouse_ref & 0xFF)});
    auto propose = [typed](FixedText<2>& field, const FixedText<2>& proposal, const FixedText<2>& fallback) {
        if (typed && !is_blank(proposal))
            field = proposal;
        else if (is_blank(field))
            field = is_blank(proposal) ? fallback : proposal;
    };
    bool entry = kind != Kind::unload, exit = kind != Kind::load;
    if (entry) {
        propose(page.entry_warehouse_code, causal.entry_warehouse_code, own_warehouse);
        propose(page.entry_depot_code, causal.entry_depot_code, none);
    } else {
        page.entry_warehouse_code = {};
        page.entry_depot_code = {};
    }
    if (exit) {
        propose(page.exit_warehouse_code, causal.exit_warehouse_code, own_warehouse);
        propose(page.exit_depot_code, causal.exit_depot_code, none);
    } else {
        page.exit_warehouse_code = {};
        page.exit_depot_code = {};
    }
    if (kind == Kind::between_titles)
        page.exit_warehouse_code = page.entry_warehouse_code;
}

// ---- The card

class StockMovementCard : public ArchiveCard<StockMovement, Header, StockMovementRow>
{
public:
    StockMovementCard()
    {
        movement_row_lots().mark = [this](StockWorkRow& row, const StockMovement& movement, size_t index) {
            mark_row_lots(row, movement, lots_at(index));
        };
    }
    CardDescription description() const override
    {
        CardDescription card = card_of_archive(StockMovement::tag);
        keep_paged_rows<MovementArticleLine, StockWorkRow>(card);
        card.flags |= ADF_COMPANY_QUANTITIES;
        return card;
    }

    void cleared(ArchiveDesc& desc) override
    {
        figures_row_ = 0;
        causal_.reset();
        kind_ = Kind::load;
        lots_.clear();
        lot_movement_ = 0;
        taken_order_.reset();
        stored_titles_.reset();
        party_.reset();
        party_agent_ = {};
        just_chosen_ = false;
        show_lots_column(desc);
        show_marks(desc, {});
        desc.page1_lock_code = 0;
        if (CardView* view = card_view_of(desc))
            set_card_lock_message(desc, *view, 0);
    }
    // The fulfilment window lives as long as the new movement it was opened for.
    void new_record(ArchiveDesc& desc, Param form) override
    {
        close_movement_fulfilment();
        ArchiveCard::new_record(desc, form);
        classes_ = read_depot_slot_classes();
        show_figures(desc, 0);
        // The counterparts are those of a stored movement.
        enable_button(desc, item::stock_movement_card::xbu2, false);
    }
    void record_shown(ArchiveDesc& desc) override
    {
        close_movement_fulfilment();
        ArchiveCard::record_shown(desc);
        show_movement(desc, false);
        enable_button(desc, item::stock_movement_card::xbu2, kind_ == Kind::load || kind_ == Kind::unload);
    }
    void closing_window(ArchiveDesc&) override { close_movement_fulfilment(); }
    void duplicated(ArchiveDesc& desc) override
    {
        close_movement_fulfilment();
        ArchiveCard::duplicated(desc);
        show_movement(desc, true);
    }
    void form_collected(ArchiveDesc& desc) override
    {
        ArchiveCard::form_collected(desc);
        keep_shown_lines(desc);
        (void)set_rows(desc, stored_rows_of(company_settings(), WorkRows(desc).all(), master(desc)));
    }
    void page_changed(ArchiveDesc& desc) override { show_figures(desc, first_row_shown(desc)); }
    void init_row(ArchiveDesc&, unsigned char* row) override
    {
        StockWorkRow cleared{};
        clear_mv_work_row(cleared);
        WorkRows::fill(row, cleared);
    }
    void notes_title(ArchiveDesc& desc, NotesTitle& title) override
    {
        StockMovement movement = master(desc);
        set_notes_title(title, std::to_string(movement.header.id), movement.delivery_note_number.view());
    }
    void command(ArchiveDesc& desc, Tag control, int32_t) override
    {
        // With Ctrl held the summary by counterpart follows the movement.
        bool ctrl = host::desktop() && (host::desktop()->modifier_word() & modifier_ctrl) != 0;
        if (control == Tag("xbut"))
            print_shown_movement(desc, ctrl ? MovementPrintParts::movement_and_counterparts
                                            : MovementPrintParts::movement);
        else if (control == Tag("xbu2"))
            print_counterparts(desc);
        else if (control == item::stock_movement_card::xbu3)
            open_row_lots(desc);
        else if (control == item::stock_movement_card::xbu4)
            print_labels(desc, ctrl);
        else if (control == take_listed_order_command)
            take_listed_order(desc);
    }
    // Ctrl with "$" or "@": the rows of the page take the supplier's price or the last purchase's.
    // AltGr with the up arrow: the document the movement came from, with Shift its lots'
    // movement; with the down arrow the order of the row the caret is on.
    void key(ArchiveDesc& desc, int32_t modifiers, int32_t character) override
    {
        if ((modifiers & (modifier_alt | modifier_right_alt)) != 0 &&
            (character == char_up || character == char_down)) {
            if (character == char_down)
                open_row_order(desc);
            else if ((modifiers & modifier_shift) != 0)
                open_lot_movement(desc);
            else
                open_linked_document(desc);
            return;
        }
        if ((modifiers & modifier_ctrl) == 0 || (character != '$' && character != '@'))
            return;
        reprice_page(desc, character == '$' ? KeyedPrice::supplier : KeyedPrice::last_purchase);
        for (int beeps = character == '$' ? 1 : 2; beeps > 0 && host::desktop(); --beeps)
            host::desktop()->beep();
    }
    void dialog_closed(ArchiveDesc& desc, Tag dialog, bool confirmed) override
    {
        if (dialog == kit_dialog && confirmed)
            expand_kit_into_mv_rows(desc, kit_row_, dialog_values().answer);
        if (dialog == lot_entry_tag && confirmed)
            take_row_lots(desc);
    }

    Result check_field(ArchiveDesc& desc, int page, const RecordImage& image, Tag field) override
    {
        if (page == header_page) {
            if (field == StockMovementPage::tags::party_code)
                return edit_page<Header>(
                    desc, image, [&](const PageEdit<Header>& edit) { return party_typed(desc, edit.page); });
            if (field == StockMovementPage::tags::date) {
                Result checked = ArchiveCard::check_field(desc, page, image, field);
                if (std::optional<Header> header = read_page<Header>(image))
                    mark_rows_for_date(desc, header->date);
                return checked;
            }
            if (field == StockMovementPage::tags::order_to_take)
                return edit_page<Header>(
                    desc, image, [&](const PageEdit<Header>& edit) { return order_typed(desc, edit.page); });
            if (field == StockMovementPage::tags::causal_code ||
                field == StockMovementPage::tags::entry_depot_code ||
                field == StockMovementPage::tags::exit_depot_code)
                return edit_page<Header>(desc, image, [&](const PageEdit<Header>& edit) {
                    return field == StockMovementPage::tags::causal_code ? causal_typed(desc, edit.page)
                                                                         : titles_fit(edit.page);
                });
        }
        return ArchiveCard::check_field(desc, page, image, field);
    }
    Result check_cell(ArchiveDesc& desc, int page, const RecordImage& image, Tag field, int32_t cell) override
    {
        if (page == figures_page)
            return figures_typed(desc, image, field);
        if (page != lines_page)
            return check_field(desc, page, image, field);
        return row_cell_typed<Lines>(
            desc, lines_page, image, cell, MovementArticleLines::fields_per_row,
            [&](Lines& lines, size_t row) { return line_typed(desc, lines, row, field); });
    }
    // The caret on another row brings that row's details.
    void caret_moved(ArchiveDesc& desc, int page, const RecordImage&) override
    {
        FieldGrid* grid = lines_grid(desc);
        if (page != lines_page || !grid || GRGetCurrentFieldIndex(grid) < 0)
            return;
        size_t index = first_row_shown(desc) + static_cast<size_t>(GRGetCurrentRow(grid));
        if (index != figures_row_)
            show_figures(desc, index);
        else
            enable_row_lots(desc);
    }
    Result check_before_save(ArchiveDesc& desc) override
    {
        keep_shown_lines(desc);
        std::vector<StockWorkRow> rows = WorkRows(desc).all();
        StockMovement movement = shown_movement(desc);
        // An initial stock is taken as it stands, without its lots.
        if (!causal_ || causal_->type != WarehouseCausal::Type::initial_stock)
            TRY(check_rows_lots(rows, movement));
        TRY(check_rows_without_article(rows));
        return check_date_in_working_year(movement.date);
    }
    bool writes_alongside() const override { return true; }
    Result save_alongside(ArchiveDesc& desc, int32_t id, bool new_record) override
    {
        StockMovement movement = master(desc);
        movement.header.id = id;
        // A copy's lots are its own: the lot movement read belongs to the movement copied.
        int32_t lot_movement = new_record ? 0 : lot_movement_;
        Result saved = save_movement_lots(movement, WorkRows(desc).all(), lots_, lot_movement);
        TRY(saved);
        lot_movement_ = saved;
        saved_id_ = id;
        return 0;
    }
    Result delete_alongside(ArchiveDesc&, int32_t id) override
    {
        int32_t lot_movement = 0;
        TRY(db::find_lot_movement_of_movement(id, lot_movement));
        return db::delete_lot_movement(lot_movement);
    }

protected:
    PageCollect page_collect() const override { return PageCollect::over_record_read; }
    std::span<const PageCheck<Header>> checks() const override { return header_checks; }
    void defaults(const PageEdit<Header>& edit) override
    {
        edit.page.number = next_number<StockMovement>();
        refresh_local_status();
        edit.page.date = company_state().status.last_movement_date;
        if (edit.page.date.is_null())
            edit.page.date = DTGetToday();
        edit.page.accounting_date = edit.page.date;
    }
    // The kind is the causal's; a move between titles stays in its warehouse.
    void collected(ArchiveDesc& desc, StockMovement& movement) override
    {
        movement.kind = kind_;
        if (is_blank(movement.destination_code))
            movement.destination_code = movement.party_code;
        if (kind_ == Kind::between_titles)
            movement.entry_warehouse_code = movement.exit_warehouse_code;
        if (desc.record_id == 0)
            movement.flags = {};
        if (company_state().previous_year && desc.record_id == 0)
            movement.flags.set(StockMovement::Flags::previous_year);
        if (party_)
            take_party_terms(*party_, movement);
        if (taken_order_)
            take_order_terms(*taken_order_, movement);
    }

private:
    bool others_goods() const
    {
        return causal_ && causal_->goods_kind == WarehouseCausal::GoodsKind::third_party;
    }
    FixedText<2> rows_warehouse(ArchiveDesc& desc) const
    {
        std::optional<Header> header = read_page<Header>(desc, header_page);
        if (!header)
            return article_warehouse(master(desc));
        return kind_ == Kind::load ? header->entry_warehouse_code : header->exit_warehouse_code;
    }
    // The class of a title; an unknown title counts as class 0.
    int class_of(const FixedText<2>& title) const
    {
        std::optional<int> slot = business::get_deposit_title_slot(business::code2_of(title.view()));
        return slot && *slot >= 0 && *slot < static_cast<int>(classes_.size()) ? int{classes_[*slot]} : 0;
    }
    // The classes of the titles the rows' article leaves and enters, now and as stored.
    MovementTitleClasses title_classes(ArchiveDesc& desc) const
    {
        std::optional<Header> header = read_page<Header>(desc, header_page);
        if (!header)
            return {};
        MovementTitleClasses titles{class_of(header->exit_depot_code), class_of(header->entry_depot_code)};
        if (stored_titles_) {
            titles.stored_exit = stored_titles_->exit;
            titles.stored_entry = stored_titles_->entry;
        }
        return titles;
    }

    Result causal_typed(ArchiveDesc& desc, Header& page)
    {
        db::Found<WarehouseCausal> causal = find_by_code(WarehouseCausal::by_code, page.causal_code.view());
        if (!causal)
            return causal.error ? causal.error : msg::code_not_found;
        Kind kind = kind_of_causal(*causal);
        // A stored movement keeps its kind: only a causal of that kind fits it.
        if (desc.record_id != 0 && kind != master(desc).kind)
            return msg::causal_unfit_for_document;
        causal_ = *causal;
        kind_ = kind;
        show_lots_column(desc);
        take_causal_proposals(page, *causal, kind, true);
        return titles_fit(page);
    }
    // The customer or supplier's terms go with the movement; where agents
    // follow the customer, his agent goes to the rows that have none.
    Result party_typed(ArchiveDesc& desc, const Header& page)
    {
        refresh_local_status();
        party_.reset();
        db::Found<CustomerSupplier> party = find_by_code(CustomerSupplier::by_code, page.party_code.view());
        if (failed(party.error))
            return party.error;
        party_ = party.record;
        if (!company_state().status.agent_source.has(SystemStatus::AgentSource::customer))
            return 0;
        party_agent_ = {};
        if (party)
            party_agent_.assign_cut(party->agent_code.view());
        spread_party_agent(desc);
        return 0;
    }
    void spread_party_agent(ArchiveDesc& desc)
    {
        WorkRows rows(desc);
        for (size_t n = 0; n < rows.size(); ++n) {
            StockWorkRow row = rows.at(n);
            if (!has_article(row) || !is_blank(row.stored.agent_code))
                continue;
            row.stored.agent_code.assign_cut(party_agent_.view());
            rows.put(n, row);
        }
        show_figures(desc, figures_row_);
    }
    static void take_party_terms(const CustomerSupplier& party, StockMovement& movement)
    {
        movement.transport_mode = static_cast<uint16_t>(party.transport_mode);
        movement.delivery_terms_code.assign_cut(party.delivery_terms_code.view());
        movement.intra_eu = party_intra_eu(party);
        movement.payment_terms_code.assign_cut(party.payment_terms_code.view());
    }
    // The rows' marks follow the date: lots are kept from their starting date on.
    void mark_rows_for_date(ArchiveDesc& desc, DayNumber date)
    {
        keep_shown_lines(desc);
        StockMovement movement = shown_movement(desc);
        movement.date = date;
        WorkRows rows(desc);
        for (size_t n = 0; n < rows.size(); ++n) {
            StockWorkRow row = rows.at(n);
            if (!has_article(row))
                continue;
            movement_row_lots().mark(row, movement, n);
            rows.put(n, row);
        }
        if (CardView* view = card_view_of(desc)) {
            show_detail_page(desc, *view, false);
            view->redisplay_page(lines_page);
        }
    }
    Result titles_fit(const Header& page) const
    {
        if (!causal_)
            return 0;
        TRY(title_fits_causal(page.entry_depot_code, *causal_));
        return title_fits_causal(page.exit_depot_code, *causal_);
    }

    // ---- Taken from an order

    // The order's causal must make a movement of the card's kind; a blank one leaves the card's.
    Result order_causal_fits(const OrderToTake& order, std::optional<WarehouseCausal>& causal) const
    {
        if (is_blank(order.causal_code))
            return 0;
        db::Found<WarehouseCausal> found = find_by_code(WarehouseCausal::by_code, order.causal_code.view());
        if (found.error)
            return found.error;
        if (!found || kind_of_causal(*found) != kind_)
            return msg::causal_unfit_for_document;
        causal = *found;
        return 0;
    }

    // The header takes the order's party, causal, warehouses and titles, and the
    // rows its open rows; the terms of delivery and payment go with the movement.
    Result order_typed(ArchiveDesc& desc, Header& page)
    {
        if (page.order_to_take == 0)
            return 0;
        OrderToTake order;
        TRY(find_order_to_take(company_settings(), kind_, page.order_to_take, order));
        std::optional<WarehouseCausal> causal;
        Result fits = order_causal_fits(order, causal);
        if (fits == 0) {
            if (!is_blank(page.party_code) && page.party_code != order.party_code &&
                (kind_ == Kind::load || kind_ == Kind::unload)) {
                if (show_numbered_message(msg::order_of_another_party) == 1)
                    return 0;
            } else
                take_order_header(order, causal, page);
            if (take_order_rows(desc, order, all_open_rows(order), page).empty())
                (void)show_numbered_message(msg::order_without_rows_to_take);
        }
        taken_order_ = order;
        return fits;
    }

    void take_order_header(const OrderToTake& order, const std::optional<WarehouseCausal>& causal,
                           Header& page)
    {
        if (causal) {
            page.causal_code = causal->code;
            causal_ = causal;
        }
        switch (kind_) {
        case Kind::load:
        case Kind::unload:
            page.party_code = order.party_code;
            if (kind_ == Kind::load) {
                page.entry_warehouse_code = order.entry_warehouse_code;
                page.entry_depot_code = order.entry_depot_code;
            } else {
                page.exit_warehouse_code = order.exit_warehouse_code;
                page.exit_depot_code = order.exit_depot_code;
            }
            break;
        case Kind::between_titles:
            page.exit_warehouse_code = order.entry_warehouse_code;
            page.entry_warehouse_code = order.entry_warehouse_code;
            page.exit_depot_code = order.exit_depot_code;
            page.entry_depot_code = order.entry_depot_code;
            break;
        case Kind::between_warehouses:
            page.exit_warehouse_code = order.exit_warehouse_code;
            page.entry_warehouse_code = order.entry_warehouse_code;
            page.exit_depot_code = order.exit_depot_code;
            page.entry_depot_code = order.entry_depot_code;
            break;
        }
        if (causal_)
            take_causal_proposals(page, *causal_, kind_);
    }

    static void take_order_terms(const OrderToTake& order, StockMovement& movement)
    {
        movement.transport_mode = order.transport_mode;
        movement.delivery_terms_code = order.delivery_terms_code;
        movement.payment_terms_code = order.payment_terms_code;
        movement.transport_expenses = order.transport_expenses;
        movement.intra_eu = order.intra_eu;
        if (order.destination_code)
            movement.destination_code = *order.destination_code;
    }

    // How much of the row the stock lets go out, when the company limits fulfilment to it;
    // none when nothing is there to go.
    std::optional<Quantity> quantity_available(const OrderToTake& order, const OrderRowToTake& from,
                                               const Quantity& wanted, const Article& article,
                                               std::span<const StockWorkRow> rows, const Header& page) const
    {
        refresh_local_status();
        bool limited = !order.from_supplier && article.stock_management == YesNo::yes &&
                       (company_state().status.check_stock_on_fulfilment & 1) != 0;
        if (!limited)
            return wanted;
        std::optional<int> slot =
            business::get_deposit_title_slot(business::code2_of(page.exit_depot_code.view()));
        Quantity available = slot ? article.stock[0].depot_stock[static_cast<size_t>(*slot)] : Quantity{};
        available -= quantity_of_article_in_rows(rows, from.article_code);
        if (available.sign() <= 0)
            return std::nullopt;
        if (available >= wanted)
            return wanted;
        return order.partial_fulfilment ? std::optional<Quantity>(available) : std::nullopt;
    }
    // Counted from the first row up to the first row without an article.
    static Quantity quantity_of_article_in_rows(std::span<const StockWorkRow> rows,
                                                const decltype(StockMovementRow::article_code)& code)
    {
        Quantity sum;
        for (const StockWorkRow& row : rows) {
            if (!has_article(row))
                break;
            if (row.line.article_code.view() == code.view())
                sum += row.line.quantity;
        }
        return sum;
    }

    StockWorkRow order_work_row(const OrderToTake& order, const OrderRowToTake& from, const Article& article,
                                const Quantity& quantity) const
    {
        business::CompanySettings company = company_settings();
        StockWorkRow row{};
        fill_mv_row_from_article(company, row, article, from.net_unit_price, others_goods(), classes_);
        row.line.unit.assign_cut(from.unit.view());
        row.line.order_number = order.order_id;
        row.line.quantity = quantity;
        row.stored.order_row_number = from.row_number;
        row.stored.vat_code = from.vat_code;
        row.stored.vat_rate = from.vat_rate;
        row.stored.internal_reference = from.internal_reference;
        row.stored.agreement_code = from.agreement_code;
        row.stored.agent_code = order.agent_code;
        recompute_mv_row(company, row);
        row.stored.unit_price_with_vat = from.unit_price_with_vat;
        row.total_with_vat = business::compute_line_amount(company, quantity, from.unit_price_with_vat);
        return row;
    }

    static std::vector<OrderRowWanted> all_open_rows(const OrderToTake& order)
    {
        std::vector<OrderRowWanted> wanted;
        for (const OrderRowToTake& row : order.rows)
            wanted.push_back({row.row_number, row.remaining});
        return wanted;
    }
    static const OrderRowToTake* open_row(const OrderToTake& order, int16_t row_number)
    {
        auto found = std::find_if(order.rows.begin(), order.rows.end(),
                                  [&](const OrderRowToTake& row) { return row.row_number == row_number; });
        return found == order.rows.end() ? nullptr : &*found;
    }

    // Each row wanted that the order still has open goes into the next row
    // without an article; what went in, and how much, is returned.
    std::vector<OrderRowWanted> take_order_rows(ArchiveDesc& desc, const OrderToTake& order,
                                                std::span<const OrderRowWanted> wanted, const Header& page)
    {
        FixedText<2> warehouse = kind_ == Kind::load ? page.entry_warehouse_code : page.exit_warehouse_code;
        StockMovement movement = shown_movement(desc);
        movement.date = page.date;
        std::vector<StockWorkRow> all = WorkRows(desc).all();
        size_t at = 0;
        std::vector<OrderRowWanted> taken;
        for (const OrderRowWanted& one : wanted) {
            const OrderRowToTake* from = open_row(order, one.row_number);
            if (!from || one.quantity.sign() <= 0)
                continue;
            db::Found<Article> article = find_article_in(from->article_code.view(), warehouse);
            if (failed(article.error)) {
                // An article that could not be read takes none of the order's rows.
                report_read_failure(article.error, Article::tag);
                return {};
            }
            if (!article)
                continue;
            std::optional<Quantity> quantity =
                quantity_available(order, *from, one.quantity, *article, all, page);
            if (!quantity)
                continue;
            while (at < all.size() && has_article(all[at]))
                ++at;
            if (at == all.size())
                all.emplace_back();
            all[at] = order_work_row(order, *from, *article, *quantity);
            lots_at(at).clear();
            movement_row_lots().mark(all[at], movement, at);
            taken.push_back({from->row_number, *quantity});
        }
        CardView* view = card_view_of(desc);
        while (all.size() > WorkRows(desc).size() && view && grow_rows(desc, *view))
            ;
        all.resize(std::min(all.size(), WorkRows(desc).size()));
        WorkRows(desc).put_all(all);
        if (view) {
            show_detail_page(desc, *view, false);
            view->redisplay_page(lines_page);
        }
        show_figures(desc, 0);
        return taken;
    }

    // ---- Taken from the fulfilment window

    static constexpr Tag take_listed_order_command{"EVA1"};

    // The order or the row chosen in the fulfilment window; what it took goes back into the list.
    void take_listed_order(ArchiveDesc& desc)
    {
        std::optional<ListedOrderRows> listed = chosen_fulfilment_rows();
        if (!listed)
            return;
        db::Found<CustomerOrder> found = db::find_by_id<CustomerOrder>(listed->order_id);
        OrderToTake order;
        Result read = found ? customer_order_to_take(company_settings(), *found, order) : found.error;
        if (failed(read)) {
            report_generic_error(read);
            return;
        }
        if (!found)
            return;
        std::vector<OrderRowWanted> taken;
        bool go_on = true;
        edit_page<Header>(desc, [&](const PageEdit<Header>& edit) {
            go_on = take_listed_header(order, edit.page);
            if (go_on)
                taken = take_order_rows(desc, order, listed->rows, edit.page);
        });
        if (!taken.empty())
            desc.set(ADF_CHANGED);
        else if (go_on)
            (void)show_numbered_message(msg::order_without_rows_to_take);
        record_fulfilment_taken(taken);
    }

    // The order's header, unless the movement is another party's and the user
    // keeps it so (false: nothing is taken). An unfit causal leaves the header
    // as it is, and the rows still go in.
    bool take_listed_header(const OrderToTake& order, Header& page)
    {
        std::optional<WarehouseCausal> causal;
        if (failed(order_causal_fits(order, causal)))
            return true;
        bool party_kind = kind_ == Kind::load || kind_ == Kind::unload;
        if (party_kind && !is_blank(page.party_code) && page.party_code != order.party_code)
            return show_numbered_message(msg::order_of_another_party) != 1;
        take_order_header(order, causal, page);
        return true;
    }

    static void close_movement_fulfilment()
    {
        if (order_fulfilment_window_serves(StockMovement::tag))
            close_order_fulfilment_window();
    }

    // ---- Rows

    void keep_shown_lines(ArchiveDesc& desc)
    {
        std::optional<Lines> lines = read_page<Lines>(desc, lines_page);
        if (!lines)
            return;
        WorkRows rows(desc);
        for (size_t n = 0; n < lines->size(); ++n) {
            StockWorkRow row = rows.at(first_row_shown(desc) + n);
            row.line = (*lines)[n];
            rows.put(first_row_shown(desc) + n, row);
        }
    }

    Result line_typed(ArchiveDesc& desc, Lines& lines, size_t row, Tag field)
    {
        business::CompanySettings company = company_settings();
        size_t index = first_row_shown(desc) + row;
        WorkRows rows(desc);
        StockWorkRow work = rows.at(index);
        business::ArticleCode before = work.line.article_code;
        work.line = lines[row];
        Result result = 0;
        if (field == line_tags::article_code) {
            ArticleTaken taken = ArticleTaken::none;
            result = article_typed(desc, lines, work, index, taken);
            // Another article's row keeps none of the lots of the one before.
            if (work.line.article_code != before || !has_article(work))
                lots_at(index).clear();
            if (result == 0)
                count_scan(desc, lines, work, taken);
        } else if (field == line_tags::unit)
            result = unit_typed(company, work);
        else if (field == line_tags::quantity)
            recompute_mv_row(company, work);
        else if (field == line_tags::unit_price)
            unit_price_changed(company, work);
        else if (field == line_tags::total)
            set_unit_value_from_total(company, work);
        if (has_article(work) &&
            (field == line_tags::article_code || field == line_tags::quantity || field == line_tags::unit))
            movement_row_lots().mark(work, shown_movement(desc), index);
        lines[row] = work.line;
        rows.put(index, work);
        show_figures(desc, index);
        return result;
    }

    // What a typed code did to its row.
    enum class ArticleTaken
    {
        none,
        taken,
        kit,            // the kit dialog asks how many
        on_earlier_row, // scanned again: the earlier row takes the unit
    };
    Result article_typed(ArchiveDesc& desc, const Lines& lines, StockWorkRow& row, size_t index,
                         ArticleTaken& taken)
    {
        std::string_view typed = row.line.article_code.view();
        if (!has_article(row)) {
            clear_mv_work_row(row);
            return 0;
        }
        if (typed.front() == '#')
            return msg::article_code_reserved;
        business::ArticleCode code = row.line.article_code;
        Article article{};
        TRY(find_article_named(code, article, msg::code_not_found));
        TRY(reach_group_head(code, article, msg::substitute_not_found));
        row.line.article_code = code;
        // A code that several articles share asks which one is meant; the chosen one is typed anew.
        if (!just_chosen_) {
            ArchiveDesc* card = &desc;
            Result offered =
                offer_articles_sharing_codes(article, [this, card, index](std::string_view chosen) {
                    take_chosen_article(*card, index, chosen);
                });
            if (offered != 0)
                return offered > 0 ? Result{0} : offered;
        }
        just_chosen_ = false;
        if (scans_merge()) {
            if (std::optional<size_t> earlier = earlier_row_of(rows_as_typed(desc, lines), index, code)) {
                scanned_row_ = *earlier;
                clear_mv_work_row(row);
                taken = ArticleTaken::on_earlier_row;
                return 0;
            }
        }
        if (article.kind == Article::Kind::kit) {
            open_kit_dialog(desc, index);
            taken = ArticleTaken::kit;
            return 0;
        }
        db::Found<Article> stocked = find_article_in(code.view(), rows_warehouse(desc));
        if (!stocked)
            return stocked.error_or(msg::code_not_found);
        business::CompanySettings company = company_settings();
        fill_mv_row_from_article(company, row, *stocked,
                                 get_article_price_for_causal(company, *stocked, causal_, kind_),
                                 others_goods(), classes_);
        take_row_agent(row, *stocked);
        taken = ArticleTaken::taken;
        return 0;
    }
    // The chosen article goes through the row's checks again, as if typed.
    void take_chosen_article(ArchiveDesc& desc, size_t index, std::string_view code)
    {
        std::optional<Lines> lines = read_page<Lines>(desc, lines_page);
        size_t first = first_row_shown(desc);
        if (!lines || index < first || index - first >= lines->size())
            return;
        size_t row = index - first;
        (*lines)[row].article_code.assign_cut(code);
        just_chosen_ = true;
        Result typed = line_typed(desc, *lines, row, line_tags::article_code);
        just_chosen_ = false;
        write_page(desc, lines_page, *lines);
        desc.set(ADF_CHANGED);
        if (CardView* view = card_view_of(desc))
            view->redisplay_page(lines_page);
        if (failed(typed))
            show_message(typed);
    }
    // The row's agent is the article's where the company ties agents to articles, else the customer's.
    void take_row_agent(StockWorkRow& row, const Article& article) const
    {
        bool by_article = company_state().status.agent_source.has(SystemStatus::AgentSource::article);
        row.stored.agent_code.assign_cut(by_article ? article.agent_code.view() : party_agent_.view());
    }
    // Scanning fills a movement one unit at a time: each code is one unit,
    // and a code scanned again adds its unit to the article's row, the caret
    // staying where the next code is scanned.
    static bool scans_merge()
    {
        return company_state().status.barcode_options.has(SystemStatus::BarcodeOptions::scanner);
    }
    std::vector<StockWorkRow> rows_as_typed(ArchiveDesc& desc, const Lines& lines) const
    {
        std::vector<StockWorkRow> all = WorkRows(desc).all();
        size_t first = first_row_shown(desc);
        for (size_t n = 0; n < lines.size() && first + n < all.size(); ++n)
            all[first + n].line = lines[n];
        return all;
    }
    void count_scan(ArchiveDesc& desc, Lines& lines, StockWorkRow& row, ArticleTaken taken)
    {
        if (!scans_merge() || taken == ArticleTaken::none || taken == ArticleTaken::kit)
            return;
        business::CompanySettings company = company_settings();
        if (taken == ArticleTaken::taken) {
            add_one_unit(company, row);
            GRSetNextFieldStep(MovementArticleLines::fields_per_row);
            return;
        }
        WorkRows rows(desc);
        size_t first = first_row_shown(desc);
        bool shown = scanned_row_ >= first && scanned_row_ < first + lines.size();
        StockWorkRow earlier = rows.at(scanned_row_);
        if (shown)
            earlier.line = lines[scanned_row_ - first];
        add_one_unit(company, earlier);
        movement_row_lots().mark(earlier, shown_movement(desc), scanned_row_);
        rows.put(scanned_row_, earlier);
        if (shown)
            lines[scanned_row_ - first] = earlier.line;
        GRSetNextFieldStep(grid_step_stay);
        if (host::desktop())
            host::desktop()->beep();
    }
    static Result unit_typed(const business::CompanySettings& company, StockWorkRow& row)
    {
        std::string_view unit = row.line.unit.view();
        if (unit != row.main_unit.view() && (row.second_unit.empty() || unit != row.second_unit.view()))
            return msg::unit_not_the_article_s;
        recompute_mv_row(company, row);
        return 0;
    }

    // An article whose price is zero keeps the row's value.
    void reprice_page(ArchiveDesc& desc, KeyedPrice price)
    {
        business::CompanySettings company = company_settings();
        WorkRows rows(desc);
        FixedText<2> warehouse = rows_warehouse(desc);
        size_t first = first_row_shown(desc);
        for (size_t index = first; index < first + rows_per_page && index < rows.size(); ++index) {
            StockWorkRow row = rows.at(index);
            db::Found<Article> article = has_article(row)
                                             ? find_article_in(row.line.article_code.view(), warehouse)
                                             : db::Found<Article>{};
            if (failed(article.error)) {
                report_read_failure(article.error, Article::tag);
                break;
            }
            if (!article || !business::is_amount_pair_nonzero(keyed_price(*article, price)))
                continue;
            row.line.unit_price = keyed_price(*article, price);
            unit_price_changed(company, row);
            rows.put(index, row);
        }
        if (CardView* view = card_view_of(desc)) {
            show_detail_page(desc, *view, false);
            view->redisplay_page(lines_page);
        }
        show_figures(desc, figures_row_);
    }

    // ---- Kits

    void open_kit_dialog(ArchiveDesc& desc, size_t index)
    {
        kit_row_ = index;
        dialog_card() = &desc;
        open_card_dialog(kit_window);
    }
    // The kit's row becomes its components' rows; the rows after it move down.
    void expand_kit_into_mv_rows(ArchiveDesc& desc, size_t index, const Quantity& kits)
    {
        business::CompanySettings company = company_settings();
        WorkRows rows(desc);
        std::vector<StockMovementRow> components;
        if (index >= rows.size() ||
            db::kit_movement_rows(company, rows.at(index).line.article_code, kits, components) != 0 ||
            components.empty())
            return;
        std::vector<StockWorkRow> all = rows.all();
        std::vector<StockWorkRow> placed(all.begin(), all.begin() + static_cast<ptrdiff_t>(index));
        FixedText<2> warehouse = rows_warehouse(desc);
        for (const StockMovementRow& component : components) {
            StockWorkRow row{};
            db::Found<Article> article = find_article_in(component.article_code.view(), warehouse);
            if (failed(article.error))
                return report_read_failure(article.error, Article::tag); // the kit's row stays
            if (article) {
                fill_mv_row_from_article(company, row, *article, component.unit_price, others_goods(),
                                         classes_);
                take_row_agent(row, *article);
            }
            row.line.quantity = component.quantity;
            unit_price_changed(company, row);
            placed.push_back(row);
        }
        placed.insert(placed.end(), all.begin() + static_cast<ptrdiff_t>(index) + 1, all.end());
        // The rows after the kit keep their own lots where they move to; the components start with none.
        lots_at(all.size());
        std::vector<LotList> moved(lots_.begin(), lots_.begin() + static_cast<ptrdiff_t>(index));
        moved.resize(index + components.size());
        moved.insert(moved.end(), lots_.begin() + static_cast<ptrdiff_t>(index) + 1, lots_.end());
        lots_ = std::move(moved);
        while (!placed.empty() && !has_article(placed.back()) && placed.size() > all.size())
            placed.pop_back();
        CardView* view = card_view_of(desc);
        while (placed.size() > WorkRows(desc).size() && view && grow_rows(desc, *view))
            ;
        WorkRows(desc).put_all(placed);
        if (view) {
            show_detail_page(desc, *view, false);
            view->redisplay_page(lines_page);
        }
        show_figures(desc, index);
    }
    static bool grow_rows(ArchiveDesc& desc, CardView& view)
    {
        size_t before = WorkRows(desc).size();
        int32_t page = desc.page;
        change_detail_page(desc, view, detail_page_append);
        if (desc.page != page)
            change_detail_page(desc, view, detail_page_previous);
        return WorkRows(desc).size() > before;
    }

    // ---- The details and totals

    void show_figures(ArchiveDesc& desc, size_t index)
    {
        figures_row_ = index;
        CardView* view = card_view_of(desc);
        if (!view)
            return;
        business::CompanySettings company = company_settings();
        std::vector<StockWorkRow> rows = WorkRows(desc).all();
        enable_lots_button(desc, index < rows.size() && row_takes_lots(desc, rows[index]));
        Figures figures{};
        RLClearRecord(record_image(figures));
        if (index < rows.size() && !!has_article(rows[index])) {
            const StockWorkRow& row = rows[index];
            RowAvailability shown =
                compute_mv_row_availability(company, rows, index, kind_, title_classes(desc));
            figures.stock = shown.stock;
            figures.available = shown.classes.available;
            figures.committed = shown.classes.committed;
            figures.held_by_others = shown.classes.held_by_others;
            figures.vat_rate = row.stored.vat_rate;
            figures.main_unit.assign_cut(row.main_unit.view());
            figures.order_row = row.stored.order_row_number;
            figures.fiscal_quantity = row.stored.fiscal_quantity;
            figures.unit_price_with_vat = row.stored.unit_price_with_vat;
            figures.total_with_vat = row.total_with_vat;
            figures.agent_code = row.stored.agent_code;
            figures.fixed_commission = row.stored.fixed_commission;
            figures.variable_commission = row.stored.variable_commission;
            figures.internal_reference = row.stored.internal_reference;
            figures.agreement_code = row.stored.agreement_code;
            figures.alternative_code.assign_cut(row.alternative_code.view());
            figures.article_description = row.description;
        }
        MovementTotals totals = movement_totals(company, rows);
        figures.total_quantity = totals.quantity;
        figures.total_fiscal = totals.fiscal_quantity;
        figures.total_value = totals.value;
        figures.total_value_with_vat = totals.value_with_vat;
        write_page(*view, figures_page, figures);
        // The agent and commissions are a sale's.
        bool sale = kind_ == Kind::unload;
        for (Tag tag :
             {figure_tags::agent_code, figure_tags::fixed_commission, figure_tags::variable_commission})
            lock_card_field(desc, tag, !sale);
    }
    Result figures_typed(ArchiveDesc& desc, const RecordImage& image, Tag field)
    {
        std::optional<Figures> figures = read_page<Figures>(image);
        WorkRows rows(desc);
        if (!figures || figures_row_ >= rows.size())
            return 0;
        StockWorkRow row = rows.at(figures_row_);
        if (!has_article(row))
            return 0;
        business::CompanySettings company = company_settings();
        if (field == figure_tags::vat_rate)
            vat_rate_changed(company, row, figures->vat_rate);
        else if (field == figure_tags::unit_price_with_vat)
            row.stored.unit_price_with_vat = figures->unit_price_with_vat;
        else if (field == figure_tags::total_with_vat)
            row.total_with_vat = figures->total_with_vat;
        row.stored.order_row_number = figures->order_row;
        row.stored.agent_code = figures->agent_code;
        row.stored.fixed_commission = figures->fixed_commission;
        row.stored.variable_commission = figures->variable_commission;
        row.stored.internal_reference = figures->internal_reference;
        row.stored.agreement_code = figures->agreement_code;
        rows.put(figures_row_, row);
        show_figures(desc, figures_row_);
        return 0;
    }

    // ---- Showing a stored movement

    void show_movement(ArchiveDesc& desc, bool copy)
    {
        figures_row_ = 0;
        classes_ = read_depot_slot_classes();
        StockMovement movement = master(desc);
        kind_ = movement.kind;
        show_lots_column(desc);
        causal_.reset();
        db::Found<WarehouseCausal> causal =
            find_by_code(WarehouseCausal::by_code, movement.causal_code.view());
        if (causal)
            causal_ = *causal;
        stored_titles_.reset();
        if (copy)
            start_copy(desc);
        else {
            lock_as_stored(desc, movement);
            stored_titles_ = {class_of(movement.exit_depot_code), class_of(movement.entry_depot_code)};
        }
        party_.reset();
        party_agent_ = {};
        db::Found<CustomerSupplier> party =
            find_by_code(CustomerSupplier::by_code, movement.party_code.view());
        if (party)
            party_agent_.assign_cut(party->agent_code.view());
        Result lots_read = show_rows(desc, movement, copy);
        // Without its causal, its party or its lots a change could not be told from what is stored: it is
        // only shown.
        for (auto [read, archive] : {std::pair{causal.error, WarehouseCausal::tag},
                                     {party.error, CustomerSupplier::tag},
                                     {lots_read, LotMovement::tag}})
            if (failed(read)) {
                report_read_failure(read, archive);
                if (CardView* view = card_view_of(desc))
                    set_card_lock_message(desc, *view, msg::card_part_not_read);
            }
    }
    // A copy is made by nobody's document and belongs to no order.
    static void start_copy(ArchiveDesc& desc)
    {
        if (std::optional<Header> header = read_page<Header>(desc, header_page)) {
            header->number = next_number<StockMovement>();
            write_page(desc, header_page, *header);
        }
        show_marks(desc, {});
    }
    static void lock_as_stored(ArchiveDesc& desc, const StockMovement& movement)
    {
        Marks marks{};
        marks.automatic = movement.flags.has(StockMovement::Flags::automatic);
        refresh_local_status();
        DayNumber printed = company_state().status.stock_cards_printed_date;
        marks.printed = !printed.is_null() && movement.date <= printed;
        marks.other_year =
            movement.flags.has(StockMovement::Flags::previous_year) != company_state().previous_year;
        show_marks(desc, marks);
        // Worked in the previous year, a movement of the current one lies outside it.
        Result other_year =
            company_state().previous_year ? msg::date_outside_working_year : msg::previous_year_closed;
        Result reason = marks.other_year  ? other_year
                        : marks.printed   ? msg::movement_in_printed_cards
                        : marks.automatic ? msg::movement_from_document
                                          : Result{0};
        if (CardView* view = card_view_of(desc); view && reason != 0)
            set_card_lock_message(desc, *view, reason);
    }
    // The read of the rows' lots that failed, told by the caller.
    Result show_rows(ArchiveDesc& desc, const StockMovement& movement, bool copy)
    {
        business::CompanySettings company = company_settings();
        std::vector<StockMovementRow> stored = rows(desc);
        WorkRows rows(desc);
        FixedText<2> warehouse = article_warehouse(movement);
        StoredMovementLots lots;
        Result lots_read = read_movement_lots(movement.header.id, stored.size(), lots);
        lots_ = std::move(lots.rows);
        lot_movement_ = copy ? 0 : lots.lot_movement;
        // A copy moves its lots anew: none of them is stored yet.
        if (copy)
            for (LotList& list : lots_)
                for (LotEntry& entry : list) {
                    entry.stored_code = {};
                    entry.stored_quantity = Quantity(0, 0);
                }
        for (size_t n = 0; n < stored.size() && n < rows.size(); ++n) {
            if (copy) {
                stored[n].order_link = 0;
                stored[n].order_row_number = 0;
                stored[n].order_number = 0;
            }
            StockWorkRow row = stock_row_of(company, stored[n], warehouse, others_goods(), classes_);
            movement_row_lots().mark(row, movement, n);
            // A copy moves the stock anew: none of it is the stored movement's.
            if (copy)
                row.stored_article_id = 0;
            rows.put(n, row);
        }
        if (CardView* view = card_view_of(desc)) {
            show_detail_page(desc, *view, true);
            show_page_label(desc, *view);
        }
        show_figures(desc, 0);
        return lots_read;
    }

    struct Marks
    {
        bool automatic = false, printed = false, other_year = false;
    };
    static void show_marks(const ArchiveDesc& desc, Marks marks)
    {
        CardView* view = card_view_of(desc);
        if (!view || !view->window_form())
            return;
        set_control_value(view->window_id(), view->window_form(), item::stock_movement_card::auto_,
                          marks.automatic ? item::stock_movement_card::tuto_bit : 0);
        set_control_value(view->window_id(), view->window_form(), item::stock_movement_card::defi,
                          marks.printed ? item::stock_movement_card::tdef_bit : 0);
        set_control_value(view->window_id(), view->window_form(), item::stock_movement_card::altr,
                          marks.other_year ? item::stock_movement_card::tltr_bit : 0);
    }
    static FieldGrid* lines_grid(const ArchiveDesc& desc)
    {
        CardView* view = card_view_of(desc);
        return view && view->window_form() ? FMGetItemGrid(view->window_form(), card_page_tag(lines_page))
                                           : nullptr;
    }

    // What is printed is the movement as stored: a changed card is saved first.
    void print_shown_movement(ArchiveDesc& desc, MovementPrintParts parts)
    {
        CardView* view = card_view_of(desc);
        if (!view)
            return;
        if (desc.record_id == 0 || view->modified()) {
            bool new_record = desc.record_id == 0;
            saved_id_ = 0;
            save_card(desc, *view);
            if (view->modified() || saved_id_ == 0)
                return;
            // A new movement saved leaves the card on the next new one: it prints by the id it was given.
            if (new_record) {
                (void)print_stock_movement(saved_id_, parts);
                return;
            }
        }
        (void)print_stock_movement(desc.record_id, parts);
    }

    // ---- What the movement came from

    // A movement a document made names it; one typed names its delivery note or invoice.
    void open_linked_document(ArchiveDesc& desc) const
    {
        StockMovement movement = master(desc);
        if (movement.flags.has(StockMovement::Flags::automatic)) {
            int32_t id = movement.document_id;
            open_archive_at_record_or_beep(FiscalDocument::tag, 1, &id, sizeof id, id != 0);
            return;
        }
        bool by_note = !is_blank(movement.delivery_note_number);
        std::string_view number =
            by_note ? movement.delivery_note_number.view() : movement.invoice_number.view();
        FiscalDocument::keys::by_date_number key{
            by_note ? movement.delivery_note_date : movement.invoice_date, 0};
        number = number.substr(std::min(number.find_first_not_of(' '), number.size()));
        auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), key.number);
        open_archive_at_record_or_beep(FiscalDocument::tag, FiscalDocument::by_date_number.number,
                                       key.bytes().data(), static_cast<int32_t>(key.bytes().size()),
                                       error == std::errc{} && end != number.data());
    }
    void open_row_order(ArchiveDesc& desc)
    {
        keep_shown_lines(desc);
        WorkRows rows(desc);
        int32_t order = figures_row_ < rows.size() ? rows.at(figures_row_).line.order_number : 0;
        open_archive_at_record_or_beep(kind_ == Kind::load ? SupplierOrder::tag : CustomerOrder::tag, 1,
                                       &order, sizeof order, order != 0);
    }
    void open_lot_movement(ArchiveDesc& desc) const
    {
        int32_t lot_movement = 0;
        if (desc.record_id != 0 && failed(db::find_lot_movement_of_movement(desc.record_id, lot_movement)))
            lot_movement = 0;
        open_archive_at_record_or_beep(LotMovement::tag, 1, &lot_movement, sizeof lot_movement,
                                       lot_movement != 0);
    }

    // ---- Labels

    // Price labels are not made here yet; article labels go to the label printer.
    void print_labels(ArchiveDesc& desc, bool price_labels)
    {
        if (price_labels) {
            (void)command_not_available();
            return;
        }
        keep_shown_lines(desc);
        std::vector<MovementLabelRow> labelled;
        for (const StockWorkRow& row : WorkRows(desc).all())
            if (has_article(row))
                labelled.push_back({std::string(row.line.article_code.view()), row.line.quantity});
        (void)print_movement_labels(shown_header(desc), labelled);
    }
    // The movement as the header page holds it, for what the labels take from it.
    StockMovement shown_header(ArchiveDesc& desc) const
    {
        StockMovement movement = shown_movement(desc);
        if (std::optional<Header> header = read_page<Header>(desc, header_page)) {
            movement.header.id = header->number;
            movement.causal_code = header->causal_code;
            movement.delivery_note_number = header->delivery_note_number;
            movement.delivery_note_date = header->delivery_note_date;
            movement.invoice_number = header->invoice_number;
            movement.invoice_date = header->invoice_date;
            movement.exit_warehouse_code = header->exit_warehouse_code;
            movement.exit_depot_code = header->exit_depot_code;
            movement.entry_warehouse_code = header->entry_warehouse_code;
            movement.entry_depot_code = header->entry_depot_code;
            movement.party_code = header->party_code;
        }
        return movement;
    }

    // Only a load or an unload has counterparts.
    void print_counterparts(ArchiveDesc& desc)
    {
        if (kind_ == Kind::load || kind_ == Kind::unload)
            print_shown_movement(desc, MovementPrintParts::counterparts_only);
        else if (host::desktop())
            host::desktop()->beep();
    }

    // ---- Lots

    LotList& lots_at(size_t index)
    {
        if (index >= lots_.size())
            lots_.resize(index + 1);
        return lots_[index];
    }
    // The movement as the header shows it now: its kind and date decide whether rows keep lots.
    StockMovement shown_movement(ArchiveDesc& desc) const
    {
        StockMovement movement = master(desc);
        movement.kind = kind_;
        if (std::optional<Header> header = read_page<Header>(desc, header_page))
            movement.date = header->date;
        return movement;
    }
    bool row_takes_lots(ArchiveDesc& desc, const StockWorkRow& row) const
    {
        return has_article(row) && row.keeps_lots == static_cast<int16_t>(YesNo::yes) &&
               movement_keeps_lots(shown_movement(desc)) && desc.edit_state != CARD_IDLE;
    }
    // The lots mark is hidden where the company follows no lots for the movement's kind.
    void show_lots_column(ArchiveDesc& desc) const
    {
        if (CardView* view = card_view_of(desc))
            view->set_field_option(lines_page, line_tags::lots_mark,
                                   cell_hidden | (lots_followed_for(kind_) ? 0 : field_opt_set));
    }
    // The lots of the row the caret is on, while the movement is being edited.
    void enable_row_lots(ArchiveDesc& desc)
    {
        WorkRows rows(desc);
        enable_lots_button(desc, figures_row_ < rows.size() && row_takes_lots(desc, rows.at(figures_row_)));
    }
    void enable_lots_button(ArchiveDesc& desc, bool on)
    {
        enable_button(desc, item::stock_movement_card::xbu3, on);
    }
    // The buttons here have one part each, so all of them is 1.
    static void enable_button(ArchiveDesc& desc, Tag button, bool on)
    {
        static_assert(item::stock_movement_card::xbu2_all == 1 && item::stock_movement_card::xbu3_all == 1);
        if (CardView* view = card_view_of(desc); view && view->window_form())
            (void)FMSendItemMessage(view->window_id(), view->window_form(), button, WEnableParts, 0,
                                    on ? 1 : 0);
    }
    void open_row_lots(ArchiveDesc& desc)
    {
        keep_shown_lines(desc);
        std::vector<StockWorkRow> rows = WorkRows(desc).all();
        size_t index = figures_row_;
        if (index >= rows.size() || !row_takes_lots(desc, rows[index])) {
            if (host::desktop())
                host::desktop()->beep();
            return;
        }
        const StockWorkRow& row = rows[index];
        StockMovement movement = shown_movement(desc);
        lots_at(rows.size() - 1);
        LotEntryRequest request{.card = &desc,
                                .entry_case = lot_case_of(kind_),
                                .row_position = index,
                                .article_code = std::string(row.line.article_code.view()),
                                .description = std::string(row.description.view()),
                                .quantity = row.line.quantity,
                                .date = movement.date,
                                .lots = lots_at(index),
                                .changed_elsewhere = {}};
        std::vector<LotList> lots = lots_;
        request.changed_elsewhere = [rows, lots, index](std::string_view article, std::string_view code) {
            return lots_changed_by_rows(rows, lots, index, article, code);
        };
        lots_row_ = index;
        open_lot_entry(std::move(request));
    }
    // The window's lots become the row's; the mark says whether they make up its quantity.
    void take_row_lots(ArchiveDesc& desc)
    {
        WorkRows rows(desc);
        if (lots_row_ >= rows.size())
            return;
        lots_at(lots_row_) = accepted_lots();
        StockWorkRow row = rows.at(lots_row_);
        row.line.lots_mark.assign_cut(quantity_without_lots().is_zero() ? "* " : "  ");
        rows.put(lots_row_, row);
        if (CardView* view = card_view_of(desc)) {
            show_detail_page(desc, *view, false);
            view->redisplay_page(lines_page);
        }
    }

    std::optional<WarehouseCausal> causal_;
    Kind kind_ = Kind::load;
    DepotSlotClasses classes_{};
    size_t figures_row_ = 0;                 // the work row the details page shows, from 0
    size_t scanned_row_ = 0;                 // the earlier row a code scanned again adds its unit to
    size_t kit_row_ = 0;                     // the row whose kit the kit dialog asks the number of
    std::vector<LotList> lots_;              // by work row
    int32_t lot_movement_ = 0;               // the lot movement the stored rows' lots are in
    int32_t saved_id_ = 0;                   // the movement the last save wrote
    size_t lots_row_ = 0;                    // the row whose lots the lot window shows
    std::optional<OrderToTake> taken_order_; // the order the header was last filled from
    std::optional<MovementTitleClasses> stored_titles_; // the classes of the stored movement's titles
    std::optional<CustomerSupplier> party_; // the customer or supplier typed, whose terms the movement takes
    FixedText<4> party_agent_;              // the customer's agent, where agents follow the customer
    bool just_chosen_ = false;              // the code typed again was chosen among those a code names
};

} // namespace

const CardMaker declared_card::stock_movement_card = made_card<StockMovementCard>;

} // namespace velto
