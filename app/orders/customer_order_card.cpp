// The card of an order from a customer: its header, its hundred rows, and
// the details of the row the caret was last on beside the order's totals.
// The order takes its number when it is confirmed; what has been delivered
// against it is the archive's work, from the documents and movements that
// name its rows. It shares its rows and most of its header's rules with the
// order to a supplier.
#include "app/orders/customer_order_card.h"

namespace velto {
namespace customer_order_card {
namespace {

constexpr Tag margins_right("VIMA");
// The windows of a fulfilment into a fiscal document and into a stock movement.
constexpr int32_t document_fulfilment_member = 203, movement_fulfilment_member = 208;

} // namespace

void CustomerOrderCard::cleared(ArchiveDesc& desc)
{
    // Without the right, the six cost and margin fields are hidden. With it they are shown, but
    // all except the reference cost stay locked.
    bool margins = get_user_right(margins_right, 1) != 0;
    for (Tag field : {detail_tags::row_margin, detail_tags::purchase_price, detail_tags::reference_cost,
                      detail_tags::row_cost, detail_tags::margin_total, detail_tags::cost_total}) {
        hide_card_field(desc, details_page, field, !margins);
        if (field != detail_tags::reference_cost)
            lock_card_field(desc, field, true, details_page);
    }
    OrderCard::cleared(desc);
    // Drops the payment terms, the installments and the totals they were worked out from, so the
    // next order does not start with this one's maturities.
    state_ = {};
}

void CustomerOrderCard::record_shown(ArchiveDesc& desc)
{
    OrderCard::record_shown(desc);
    show_order(desc, RowCopy::none);
}

void CustomerOrderCard::duplicated(ArchiveDesc& desc)
{
    OrderCard::duplicated(desc);
    show_order(desc, RowCopy::whole);
}

void CustomerOrderCard::command(ArchiveDesc& desc, Tag control, int32_t)
{
    if (control == card_items::xbut)
        run_confirmation(desc, false);
    else if (control == card_items::xbu5)
        open_description_lines(desc);
    else if (control == card_items::xbu3)
        open_maturities(desc);
    else if (control == card_items::xbu2)
        fulfil(desc);
    else if (control == card_items::xbu1)
        run_confirmation(desc, true);
    else if (control == card_items::xbu4)
        (void)print_order_situation(situation_title(master(desc)));
    else if (control == card_items::xbu6)
        (void)command_not_available(); // the edition's consignment-stock exchange is not built yet
}

void CustomerOrderCard::dialog_closed(ArchiveDesc& desc, Tag dialog, bool confirmed)
{
    // A dialog that was cancelled changes nothing here, but the base class is told of every
    // closing, confirmed or not.
    if (dialog == area_dialog && confirmed)
        area_given(desc);
    if (dialog == installments_dialog_tag && confirmed) {
        // The accepted table replaces the card's own and reaches the record through collected. The
        // header repeats the first maturities, so it is refreshed as well.
        state_.installments = accepted_installments().table;
        desc.set(ADF_CHANGED);
        edit_page<Header>(desc, [&](const PageEdit<Header>& edit) { show_first_maturities(edit.page); });
    }
    OrderCard::dialog_closed(desc, dialog, confirmed);
}

Result CustomerOrderCard::check_before_save(ArchiveDesc& desc)
{
    // Must come before the rows are read: the checks below work on the copy taken from the work
    // rows, which would lack the lines still on the page.
    keep_shown_lines(desc);
    std::vector<CustomerOrderWorkRow> all = WorkRows(desc).all();
    // The edition's missing cost comes first: a warning gone past on the rows would skip it.
    if (order_card_options().edition)
        TRY(check_reference_costs(all));
    TRY(check_order_rows(company_settings(), std::span<const CustomerOrderWorkRow>(all),
                         msg::entry_without_rows));
    // Comes last, when the rows have passed. Its outcome does not enter the result, so the save
    // goes on from here whatever it finds.
    edit_page<Header>(desc, [&](const PageEdit<Header>& edit) { check_customer_credit(desc, edit.page); });
    return 0;
}

void CustomerOrderCard::collected(ArchiveDesc& desc, CustomerOrder& order)
{
    // The type the card holds fills in for a blank code; a code already in the record is kept.
    if (order_.type && is_blank(order.type_code))
        order.type_code = order_.type->code;
    order.flags = order_.flags; // a new order's are none, unless it was confirmed as it was saved
    // Emptied first, so that an order saved without the edition carries no markers from an earlier
    // save.
    order.agreement_markers = {};
    if (order_card_options().edition)
        order.agreement_markers = agreement_markers(order, WorkRows(desc).all());
    if (std::optional<Header> header = read_page<Header>(desc, header_page))
        order.transport_by = transport_shown<TransportBy>(*header);
    if (std::optional<Details> details = read_page<Details>(desc, details_page)) {
        order.total = details->total;
        order.deposit_paid = details->deposit_paid;
        order.cash_on_delivery = details->cash_on_delivery;
        // The installments are worked out again when either total has moved since they were made:
        // made for 1000 and 220, they are redone for 1000 and 100. With equal totals they stay,
        // including any set by hand. This has to come before they are copied into the record
        // below.
        if (state_.terms && (!(details->taxable_total == state_.maturities_taxable) ||
                             !(details->vat_total == state_.maturities_vat)))
            work_out_maturities(order.date, details->taxable_total, details->vat_total);
    }
    order.installments = state_.installments;
}

// ---- The customer edition

Result CustomerOrderCard::check_reference_costs(std::span<const CustomerOrderWorkRow> rows)
{
    // A row is refused when it is in use, has a VAT code and a price, and lacks a reference cost.
    // A price of 10 with no cost stops the save; a price of zero with no cost passes. The first
    // such row ends the search.
    for (const CustomerOrderWorkRow& row : rows)
        if ((row.figures.flags & OrderRowFigures::in_use) != 0 &&
            (row.figures.flags & OrderRowFigures::has_vat_code) != 0 &&
            business::is_amount_pair_nonzero(row.line.unit_price) &&
            !business::is_amount_pair_nonzero(row.stored.reference_cost))
            return msg::reference_cost_missing;
    return 0;
}

FixedText<4> CustomerOrderCard::agreement_markers(const CustomerOrder& order,
                                                  std::span<const CustomerOrderWorkRow> rows)
{
    // Rows without a code are not stored as rows of the order, so their agreements are left out,
    // as are blank agreement codes.
    std::vector<std::string> codes;
    for (const CustomerOrderWorkRow& row : rows)
        if (row_has_code(row) && !is_blank(row.stored.agreement_code))
            codes.emplace_back(row.stored.agreement_code.view());
    // The qualified name is needed because this method hides the function of the same name. The
    // callback says yes for an agreement that belongs to another party; any other answer of the
    // check, an error included, counts as no.
    return velto::agreement_markers(codes, [&](const std::string& code) {
        return check_framework_agreement(code, order.date, order.customer_code.view(), false) ==
               msg::agreement_for_other_party;
    });
}

bool CustomerOrderCard::loaded_fulfilled() const
{
    return order_.flags.has(OrderFlag::fulfilled) || order_.flags.has(OrderFlag::partly_fulfilled);
}

// ---- Fulfilment

bool CustomerOrderCard::fulfilment_under_way()
{
    if (order_fulfilment_window_open())
        return true;
    // A member without a window does not count, so a fulfilment window that has been closed does
    // not block the next one.
    for (int32_t member : {document_fulfilment_member, movement_fulfilment_member})
        if (Member* open = FMGetMember(member); open && open->window != no_window)
            return true;
    return false;
}

void CustomerOrderCard::fulfil(ArchiveDesc& desc)
{
    refresh_local_status();
    // One fulfilment at a time: the user is told and nothing is opened or saved.
    if (fulfilment_under_way()) {
        (void)ask_user(text::fulfilment_window_open, buttons::go_on);
        return;
    }
    Header header = header_of(desc);
    if (header.fulfilment_kind != FulfilmentKind::stock_movement) {
        // The order is saved first and read again through master, so the fulfilment works on what
        // was stored. If the save fails, no fulfilment starts.
        if (save_shown_order(desc))
            (void)fulfil_customer_order(master(desc));
        return;
    }
    ArchiveDesc* movement = get_archive_desc(StockMovement::tag);
    if (!movement ||
        open_archive_window(movement->list_member, list_window_of(*movement), movement->card_member) == 0)
        return;
    (void)open_card_window(*movement);
    CardView* view = card_view_of(*movement);
    if (!view || !archive_window_hooks().tell_card)
        return;
    archive_window_hooks().tell_card(*movement, card_msg_new_record, 0);
    CardHandler* handler = find_card_handler(StockMovement::tag);
    // Goes on only if the movement card now holds a new record; otherwise the values below would
    // be typed over a stored movement.
    if (!handler || movement->record_id != 0)
        return;
    // The movement is an unload by the order's causal, which decides its kind.
    auto type_in_movement = [&](Tag field, auto put) {
        // Imitates typing: the value is put on the page, then the movement card's own check runs
        // on the page image with that value in it, so everything that follows from typing the
        // field happens here too.
        edit_page<StockMovementPageBuffer>(
            *movement, [&](const PageEdit<StockMovementPageBuffer>& edit) { put(edit.page); });
        return handler->check_field(*movement, 1, view->page_image(1), field);
    };
    // The causal goes in before the order number, and the order is not tried when the causal is
    // refused.
    Result typed = type_in_movement(StockMovementPage::tags::causal_code, [&](StockMovementPageBuffer& page) {
        page.causal_code.assign_cut(header.warehouse_causal_code.view());
    });
    if (succeeded(typed) && company_state().status.propose_all_order_rows != 0) {
        // As the movement looks it up: by the progressive number only when the company says so.
        bool by_internal_number = company_state().status.customer_order_recall != 2;
        // With a recall setting of 2 the movement is given the order's number, with any other
        // setting its record id: an order numbered 12 with id 57 is recalled as 12 or as 57.
        int32_t number = by_internal_number ? desc.record_id : header.number;
        typed = type_in_movement(StockMovementPage::tags::order_to_take,
                                 [&](StockMovementPageBuffer& page) { page.order_to_take = number; });
    }
    // Done before the result is looked at, so a refused value is also visible beside its message.
    view->redisplay_page(1);
    if (failed(typed))
        show_message(typed);
    // Tells the fulfilment window whether the rows have already been taken by the step above. The
    // window opens only when everything typed was accepted.
    bool rows_taken = company_state().status.propose_all_order_rows != 0;
    if (succeeded(typed))
        (void)open_order_fulfilment_window(master(desc), false, rows_taken);
}

// ---- Maturities

void CustomerOrderCard::open_maturities(ArchiveDesc& desc)
{
    std::optional<Details> details = read_page<Details>(desc, details_page);
    Header header = header_of(desc);
    // Without payment terms there is nothing to divide the total by, so the dialog does not open.
    if (!details || !state_.terms)
        return;
    // The same comparison as in collected: the dialog starts from installments that match the
    // totals on the page, and those set by hand survive as long as the totals have not moved. What
    // the user accepts comes back through dialog_closed.
    if (!(details->taxable_total == state_.maturities_taxable) ||
        !(details->vat_total == state_.maturities_vat))
        work_out_maturities(header.date, details->taxable_total, details->vat_total);
    PresetInstallments preset;
    preset.taxable = details->taxable_total;
    preset.vat = details->vat_total;
    preset.table = state_.installments;
    update_preset_totals(company_settings(), preset);
    open_installments_dialog(desc, preset);
}

// ---- Showing a stored order

void CustomerOrderCard::show_order(ArchiveDesc& desc, RowCopy copy)
{
    CustomerOrder order = master(desc);
    take_shown_order(order, copy);
    db::Found<PaymentTerms> terms = find_by_code(PaymentTerms::by_code, order.payment_terms_code.view());
    // An error in reading the terms is noted with the order's state and does not stop the order
    // from being shown.
    order_.keep_unread(terms.error, PaymentTerms::tag);
    state_.terms = terms.record;
    // Taken as stored and not worked out again, so installments changed by hand come back as they
    // were.
    state_.installments = order.installments;
    show_rows(desc, order, copy);
    edit_page<Header>(desc, [&](const PageEdit<Header>& edit) {
        Header& page = edit.page;
        // The expenses total is the four expenses, never the stamp duty the order also keeps.
        show_order_header(desc, page, order, copy);
        update_advance_totals(page);
        show_first_maturities(page);
    });
    edit_page<Details>(desc, details_page, [&](const PageEdit<Details>& edit) {
        edit.page.stamp_duty = order.stamp_duty;
        edit.page.deposit_paid = order.deposit_paid;
        edit.page.cash_on_delivery = order.cash_on_delivery;
    });
    // Needs the rows, the header and the amounts above in place, since the totals are read back
    // just below.
    refresh_totals(desc);
    if (std::optional<Details> details = read_page<Details>(desc, details_page)) {
        // The stored installments are taken to belong to the totals just worked out. Recording
        // these makes the later comparisons find no difference in an unchanged order, so saving it
        // does not replace its installments.
        state_.maturities_taxable = details->taxable_total;
        state_.maturities_vat = details->vat_total;
    }
    show_row_details(desc, 0);
    show_state(desc, copy);
}

void CustomerOrderCard::enable_commands(const ArchiveDesc& desc, bool stored) const
{
    CardView* view = card_view_of(desc);
    if (!view || !view->window_form())
        return;
    // Confirmation is offered for a stored order not yet confirmed, and fulfilment for one not
    // wholly fulfilled, so a partly fulfilled order can go on.
    bool confirmed = order_.flags.has(OrderFlag::confirmed);
    bool fulfilled = order_.flags.has(OrderFlag::fulfilled);
    enable_item(view->window_id(), view->window_form(), card_items::xbut, stored && !confirmed);
    enable_item(view->window_id(), view->window_form(), card_items::xbu2, stored && !fulfilled);
    enable_item(view->window_id(), view->window_form(), card_items::xbu4, stored);
    show_item(view->window_id(), view->window_form(), card_items::xbu6, order_card_options().edition);
    // Installments can be opened when the terms leave the intervals to the user. This does not
    // depend on the order being stored, so a new order may set them too.
    bool by_hand = state_.terms && state_.terms->interval_kind == PaymentTerms::IntervalKind::custom;
    enable_item(view->window_id(), view->window_form(), card_items::xbu3, by_hand);
}

} // namespace customer_order_card

const CardMaker declared_card::customer_order_card = made_card<customer_order_card::CustomerOrderCard>;

} // namespace velto
