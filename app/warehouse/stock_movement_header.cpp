// The header page of a stock movement: its checks, what its causal proposes,
// the terms of its customer or supplier, and the orders whose rows it takes,
// typed in the header or chosen in the fulfilment window.
#include "app/warehouse/stock_movement_card.h"

namespace velto::movement_card {
namespace {

// ---- The header's own checks

Result date_typed(const PageEdit<Header>& edit)
{
    DayNumber date = edit.page.date;
    if (date.is_null())
        return 0;
    // Only a blank accounting date follows the movement's date; one already there is kept.
    if (edit.page.accounting_date.is_null())
        edit.page.accounting_date = date;
    if (date > DTGetToday())
        return msg::registration_after_today;
    refresh_local_status();
    // The printed date itself counts as closed: with cards printed up to 31 March, a movement of
    // 31 March brings the message and one of 1 April passes.
    return date <= company_state().status.stock_cards_printed_date ? msg::stock_cards_printed : Result{0};
}

Result delivery_note_date_typed(const PageEdit<Header>& edit)
{
    const Header& page = edit.page;
    // The two dates are compared only when both are there, and a note of the same day as the
    // movement passes.
    bool after =
        !page.date.is_null() && !page.delivery_note_date.is_null() && page.delivery_note_date > page.date;
    return after ? msg::delivery_note_after_movement : Result{0};
}

Result invoice_date_typed(const PageEdit<Header>& edit)
{
    const Header& page = edit.page;
    // An invoice of the delivery note's own day passes; with either date blank there is nothing to
    // compare.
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
    // A blank title fits any causal. The test also has to come before front(), which needs at
    // least one character.
    if (is_blank(title))
        return 0;
    bool others_title = title.view().front() == '5';
    // The rule holds both ways: title "51" is unfit for a causal of the company's own goods, and
    // title "12" is unfit for one of third-party goods.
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
    // The reference packs the two characters of the code into one number, the first in the high
    // byte: 0x3031 gives "01".
    own_warehouse.assign_cut(std::string{static_cast<char>(company_state().warehouse_ref >> 8),
                                         static_cast<char>(company_state().warehouse_ref & 0xFF)});
    // With "02" in the field and "05" proposed, a typed causal leaves "05" and an untyped one
    // keeps "02". A blank proposal never clears a field: "02" stays, and only a blank field takes
    // the fallback.
    auto propose = [typed](FixedText<2>& field, const FixedText<2>& proposal, const FixedText<2>& fallback) {
        if (typed && !is_blank(proposal))
            field = proposal;
        else if (is_blank(field))
            field = is_blank(proposal) ? fallback : proposal;
    };
    // A load has only the entry side and an unload only the exit side; both kinds of move have the
    // two. The side a kind lacks is blanked below, so codes left from an earlier causal don't stay
    // in the movement.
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
    // This comes after the proposals so that the entry warehouse wins over whatever was proposed
    // for the exit.
    if (kind == Kind::between_titles)
        page.exit_warehouse_code = page.entry_warehouse_code;
}

} // namespace

std::span<const PageCheck<Header>> StockMovementCard::checks() const
{
    return header_checks;
}

bool StockMovementCard::others_goods() const
{
    // Until a causal is known the goods count as the company's own.
    return causal_ && causal_->goods_kind == WarehouseCausal::GoodsKind::third_party;
}

FixedText<2> StockMovementCard::rows_warehouse(ArchiveDesc& desc) const
{
    // Without a header page to read, the warehouse comes from the movement record instead.
    std::optional<Header> header = read_page<Header>(desc, header_page);
    if (!header)
        return article_warehouse(master(desc));
    // Moves count as exits here: their rows look at the warehouse the goods leave.
    return kind_ == Kind::load ? header->entry_warehouse_code : header->exit_warehouse_code;
}

int StockMovementCard::class_of(const FixedText<2>& title) const
{
    // The title's slot is the index into classes_, so it is checked against both ends of the array
    // before use. A title with slot 3 gets classes_[3].
    std::optional<int> slot = business::get_deposit_title_slot(business::code2_of(title.view()));
    return slot && *slot >= 0 && *slot < static_cast<int>(classes_.size()) ? int{classes_[*slot]} : 0;
}

MovementTitleClasses StockMovementCard::title_classes(ArchiveDesc& desc) const
{
    std::optional<Header> header = read_page<Header>(desc, header_page);
    if (!header)
        return {};
    MovementTitleClasses titles{class_of(header->exit_depot_code), class_of(header->entry_depot_code)};
    // The stored classes are added only when stored_titles_ is set; otherwise those two members
    // keep their initial values.
    if (stored_titles_) {
        titles.stored_exit = stored_titles_->exit;
        titles.stored_entry = stored_titles_->entry;
    }
    return titles;
}

Result StockMovementCard::causal_typed(ArchiveDesc& desc, Header& page)
{
    db::Found<WarehouseCausal> causal = find_by_code(WarehouseCausal::by_code, page.causal_code.view());
    // A failed read returns its own error, so that it isn't taken for a code that doesn't exist.
    if (!causal)
        return causal.error ? causal.error : msg::code_not_found;
    Kind kind = kind_of_causal(*causal);
    // A stored movement keeps its kind: only a causal of that kind fits it.
    if (desc.record_id != 0 && kind != master(desc).kind)
        return msg::causal_unfit_for_document;
    // The card's causal and kind change only once the causal has passed, so a refused code leaves
    // both as they were. They must be set before show_lots_column, because the kind decides
    // whether that column is shown.
    causal_ = *causal;
    kind_ = kind;
    show_lots_column(desc);
    take_causal_proposals(page, *causal, kind, true);
    // The titles are checked last, as the causal's proposals have left them, and not as they stood
    // when the code was typed.
    return titles_fit(page);
}

Result StockMovementCard::party_typed(ArchiveDesc& desc, const Header& page)
{
    refresh_local_status();
    // The previous party is dropped before the search, so a failed read can't leave the old
    // party's terms to go with the movement. A code that is not found also leaves party_ empty,
    // and this method gives no message for it.
    party_.reset();
    db::Found<CustomerSupplier> party = find_by_code(CustomerSupplier::by_code, page.party_code.view());
    if (failed(party.error))
        return party.error;
    party_ = party.record;
    if (!company_state().status.agent_source.has(SystemStatus::AgentSource::customer))
        return 0;
    // Cleared first, so that a party not found doesn't hand on the agent of the one before.
    party_agent_ = {};
    if (party)
        party_agent_.assign_cut(party->agent_code.view());
    spread_party_agent(desc);
    return 0;
}

void StockMovementCard::spread_party_agent(ArchiveDesc& desc)
{
    WorkRows rows(desc);
    for (size_t n = 0; n < rows.size(); ++n) {
        StockWorkRow row = rows.at(n);
        // A row that already has an agent keeps it, even one that came from a customer typed
        // earlier; only blank agents are filled.
        if (!has_article(row) || !is_blank(row.stored.agent_code))
            continue;
        row.stored.agent_code.assign_cut(party_agent_.view());
        rows.put(n, row);
    }
    // The details page shows the row's agent, so it is drawn again from the changed rows.
    show_figures(desc, figures_row_);
}

void StockMovementCard::take_party_terms(const CustomerSupplier& party, StockMovement& movement)
{
    movement.transport_mode = static_cast<uint16_t>(party.transport_mode);
    movement.delivery_terms_code.assign_cut(party.delivery_terms_code.view());
    movement.intra_eu = party_intra_eu(party);
    movement.payment_terms_code.assign_cut(party.payment_terms_code.view());
}

void StockMovementCard::mark_rows_for_date(ArchiveDesc& desc, DayNumber date)
{
    keep_shown_lines(desc);
    StockMovement movement = shown_movement(desc);
    // The date passed in replaces the one shown_movement gives, so the marks are decided by the
    // new date whatever the header page holds at this point.
    movement.date = date;
    WorkRows rows(desc);
    for (size_t n = 0; n < rows.size(); ++n) {
        StockWorkRow row = rows.at(n);
        if (!has_article(row))
            continue;
        movement_row_lots().mark(row, movement, n);
        rows.put(n, row);
    }
    // The marks were changed only in the work rows; the lines page has to be filled from them and
    // redrawn to show them.
    if (CardView* view = card_view_of(desc)) {
        show_detail_page(desc, *view, false);
        view->redisplay_page(lines_page);
    }
}

Result StockMovementCard::titles_fit(const Header& page) const
{
    if (!causal_)
        return 0;
    // The entry title is checked first and its message ends the check, so with both titles unfit
    // only the entry's is told.
    TRY(title_fits_causal(page.entry_depot_code, *causal_));
    return title_fits_causal(page.exit_depot_code, *causal_);
}

// ---- Taken from an order

Result StockMovementCard::order_causal_fits(const OrderToTake& order,
                                            std::optional<WarehouseCausal>& causal) const
{
    // The causal is left empty here, which take_order_header reads as keeping the card's own.
    if (is_blank(order.causal_code))
        return 0;
    db::Found<WarehouseCausal> found = find_by_code(WarehouseCausal::by_code, order.causal_code.view());
    if (found.error)
        return found.error;
    // An unknown causal and one of another kind bring the same message, and in both cases the
    // caller's causal stays empty.
    if (!found || kind_of_causal(*found) != kind_)
        return msg::causal_unfit_for_document;
    causal = *found;
    return 0;
}

Result StockMovementCard::order_typed(ArchiveDesc& desc, Header& page)
{
    // Zero means that no order was typed, so there is nothing to look up.
    if (page.order_to_take == 0)
        return 0;
    OrderToTake order;
    TRY(find_order_to_take(company_settings(), kind_, page.order_to_take, order));
    std::optional<WarehouseCausal> causal;
    // The result is held until the end: an unfit causal skips both header and rows, and is then
    // returned to the caller.
    Result fits = order_causal_fits(order, causal);
    if (fits == 0) {
        // When a load or unload already names another party, answer 1 takes nothing. Any other
        // answer takes the rows but leaves the header's party, causal, warehouses and titles
        // alone. Moves skip this question and take the order's header.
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

void StockMovementCard::take_order_header(const OrderToTake& order,
                                          const std::optional<WarehouseCausal>& causal, Header& page)
{
    // Only the causal is set and not kind_, since order_causal_fits has already made sure that the
    // two agree.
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
        // Both warehouses come from the order's entry side, because a move between titles stays in
        // one warehouse; only the titles differ.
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
    // The causal counts as not typed here, so it fills only what the order left blank and the
    // order's own codes stand.
    if (causal_)
        take_causal_proposals(page, *causal_, kind_);
}

void StockMovementCard::take_order_terms(const OrderToTake& order, StockMovement& movement)
{
    movement.transport_mode = order.transport_mode;
    movement.delivery_terms_code = order.delivery_terms_code;
    movement.payment_terms_code = order.payment_terms_code;
    movement.transport_expenses = order.transport_expenses;
    movement.intra_eu = order.intra_eu;
    // An order without a destination leaves the movement's own in place.
    if (order.destination_code)
        movement.destination_code = *order.destination_code;
}

std::optional<Quantity> StockMovementCard::quantity_available(const OrderToTake& order,
                                                              const OrderRowToTake& from,
                                                              const Quantity& wanted, const Article& article,
                                                              std::span<const StockWorkRow> rows,
                                                              const Header& page) const
{
    refresh_local_status();
    // The limit needs all three: a customer's order, an article under stock management, and the
    // lowest bit of the company's setting. Otherwise the wanted quantity goes out whole, whatever
    // the stock.
    bool limited = !order.from_supplier && article.stock_management == YesNo::yes &&
                   (company_state().status.check_stock_on_fulfilment & 1) != 0;
    if (!limited)
        return wanted;
    std::optional<int> slot =
        business::get_deposit_title_slot(business::code2_of(page.exit_depot_code.view()));
    // An exit title without a slot counts as no stock, so under the limit nothing goes out from
    // it.
    Quantity available = slot ? article.stock[0].depot_stock[static_cast<size_t>(*slot)] : Quantity{};
    // What the movement's rows already hold is taken off first. With 10 in stock and 4 in the
    // rows, 6 are left: 5 wanted gives 5, while 8 wanted gives 6 if the order allows partial
    // fulfilment and nothing if it doesn't. Rows just added from the same order count too, so two
    // order rows of one article share the stock.
    available -= quantity_of_article_in_rows(rows, from.article_code);
    if (available.sign() <= 0)
        return std::nullopt;
    if (available >= wanted)
        return wanted;
    return order.partial_fulfilment ? std::optional<Quantity>(available) : std::nullopt;
}

Quantity StockMovementCard::quantity_of_article_in_rows(std::span<const StockWorkRow> rows,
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

StockWorkRow StockMovementCard::order_work_row(const OrderToTake& order, const OrderRowToTake& from,
                                               const Article& article, const Quantity& quantity) const
{
    business::CompanySettings company = company_settings();
    StockWorkRow row{};
    // The article fills the row first and the order's values go over it, so the order's unit, VAT,
    // references and agent are the ones that stand.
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
    // Set after the recomputation so that the order's own price with VAT stands. The total is
    // worked out from the quantity actually taken, which may be less than the order row's.
    row.stored.unit_price_with_vat = from.unit_price_with_vat;
    row.total_with_vat = business::compute_line_amount(company, quantity, from.unit_price_with_vat);
    return row;
}

std::vector<OrderRowWanted> StockMovementCard::all_open_rows(const OrderToTake& order)
{
    std::vector<OrderRowWanted> wanted;
    for (const OrderRowToTake& row : order.rows)
        wanted.push_back({row.row_number, row.remaining});
    return wanted;
}

const OrderRowToTake* StockMovementCard::open_row(const OrderToTake& order, int16_t row_number)
{
    auto found = std::find_if(order.rows.begin(), order.rows.end(),
                              [&](const OrderRowToTake& row) { return row.row_number == row_number; });
    // The pointer leads into the order's own rows, so it is good only while that order lives and
    // its rows are not changed.
    return found == order.rows.end() ? nullptr : &*found;
}

std::vector<OrderRowWanted> StockMovementCard::take_order_rows(ArchiveDesc& desc, const OrderToTake& order,
                                                               std::span<const OrderRowWanted> wanted,
                                                               const Header& page)
{
    // Warehouse and date come from the page passed in, which take_order_header may have changed a
    // moment ago, rather than from the page as the card holds it.
    FixedText<2> warehouse = kind_ == Kind::load ? page.entry_warehouse_code : page.exit_warehouse_code;
    StockMovement movement = shown_movement(desc);
    movement.date = page.date;
    // The rows are built in a copy and written back only at the end, so returning early on a
    // failed read leaves the work rows untouched.
    std::vector<StockWorkRow> all = WorkRows(desc).all();
    size_t at = 0;
    std::vector<OrderRowWanted> taken;
    for (const OrderRowWanted& one : wanted) {
        const OrderRowToTake* from = open_row(order, one.row_number);
        // A row that the order no longer has open, or that is wanted with zero or less, is passed
        // over without a message.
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
        // The search goes on from the last place filled, as earlier rows all have articles. With
        // rows 0 and 2 filled and row 1 free, the first order row goes into 1 and the second into
        // a new row 3.
        while (at < all.size() && has_article(all[at]))
            ++at;
        if (at == all.size())
            all.emplace_back();
        all[at] = order_work_row(order, *from, *article, *quantity);
        // Lots are kept by row index, so any left at this index from an earlier row are dropped
        // before the new row is marked.
        lots_at(at).clear();
        movement_row_lots().mark(all[at], movement, at);
        taken.push_back({from->row_number, *quantity});
    }
    CardView* view = card_view_of(desc);
    // The work rows are counted again after each growth. The loop ends when they hold the whole
    // copy, when there is no view, or when grow_rows can add no more.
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

void StockMovementCard::take_listed_order(ArchiveDesc& desc)
{
    std::optional<ListedOrderRows> listed = chosen_fulfilment_rows();
    if (!listed)
        return;
    db::Found<CustomerOrder> found = db::find_by_id<CustomerOrder>(listed->order_id);
    OrderToTake order;
    // A read error and an order that no longer exists are told apart: the first is reported, the
    // second ends quietly at the check for found below.
    Result read = found ? customer_order_to_take(company_settings(), *found, order) : found.error;
    if (failed(read)) {
        report_generic_error(read);
        return;
    }
    if (!found)
        return;
    std::vector<OrderRowWanted> taken;
    bool go_on = true;
    // Header and rows are taken within one edit of the page, so the rows get the warehouse, title
    // and date the order has just put there.
    edit_page<Header>(desc, [&](const PageEdit<Header>& edit) {
        go_on = take_listed_header(order, edit.page);
        if (go_on)
            taken = take_order_rows(desc, order, listed->rows, edit.page);
    });
    if (!taken.empty())
        desc.set(ADF_CHANGED);
    else if (go_on)
        (void)show_numbered_message(msg::order_without_rows_to_take);
    // The fulfilment list is told even when nothing was taken; it then gets an empty list.
    record_fulfilment_taken(taken);
}

bool StockMovementCard::take_listed_header(const OrderToTake& order, Header& page)
{
    std::optional<WarehouseCausal> causal;
    if (failed(order_causal_fits(order, causal)))
        return true;
    bool party_kind = kind_ == Kind::load || kind_ == Kind::unload;
    // Answer 1 turns the order down. Any other answer returns true before the header is filled, so
    // the rows go in under the party already there.
    if (party_kind && !is_blank(page.party_code) && page.party_code != order.party_code)
        return show_numbered_message(msg::order_of_another_party) != 1;
    take_order_header(order, causal, page);
    return true;
}

void StockMovementCard::close_movement_fulfilment()
{
    // The fulfilment window is closed only while it serves a stock movement; one opened for
    // another kind of record stays open.
    if (order_fulfilment_window_serves(StockMovement::tag))
        close_order_fulfilment_window();
}

} // namespace velto::movement_card
