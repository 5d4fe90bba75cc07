// The header page of a fiscal document: what follows a type, customer,
// payment terms, agent or discount typed, and the customer orders whose rows
// it takes.
#include "app/documents/fiscal_document_card.h"

namespace velto::fiscal_card {

// ---- Header follow-ups

Result FiscalDocumentCard::type_typed(ArchiveDesc& desc, Header& page)
{
    // A failed read returns its own error and a code without a record the table's message; either
    // way the state and the page stay as they were.
    db::Found<DocumentType> type = find_by_code(DocumentType::by_code, page.type_code.view());
    if (!type)
        return type.error ? type.error : msg::table_code_not_found;
    DocumentState& state = document_state();
    state.type = *type;
    // Only a document not yet stored takes the next number and the suffix of the type. A stored
    // one keeps its own when the type is typed again.
    if (desc.record_id == 0) {
        page.number = next_number_of_type(*type);
        page.suffix = type->suffix;
    }
    TRY(take_type_causals(page, *type));
    offer_open_item_reference(desc, page);
    // These two fields stay open on a delivery note and are locked for the other kinds, so they
    // follow each change of type.
    bool delivery_note = type->kind == DocumentType::Kind::delivery_note;
    lock_card_field(desc, header_tags::to_be_invoiced, !delivery_note);
    lock_card_field(desc, header_tags::group_delivery_notes, !delivery_note);
    show_kind_marks(desc, state.type);
    show_marks(desc, marks_of(desc, page));
    return 0;
}

Result FiscalDocumentCard::customer_typed(ArchiveDesc& desc, Header& page)
{
    DocumentState& state = document_state();
    // A blank code empties the party, its destination and its codes in the state, and ends there:
    // no discount, credit or price step runs without a customer.
    if (is_blank(page.customer_code)) {
        for (auto* text : {&page.party_name, &page.party_name_2, &page.party_address, &page.party_town})
            *text = {};
        page.party_postcode = {};
        page.party_province = {};
        page.party_vat_number = {};
        page.destination_code = {};
        blank_destination(page);
        state.zone_code = {};
        state.customer_group_code = {};
        return 0;
    }
    db::Found<CustomerSupplier> found = find_by_code(CustomerSupplier::by_code, page.customer_code.view());
    if (!found)
        return found.error ? found.error : msg::code_not_found;
    const CustomerSupplier& party = *found;
    state.forced_vat_code = party.vat_code;
    // The customer's data goes in first, and the steps below build on it: the carrier and the
    // expenses here, then the discount, the payment terms and the class.
    take_customer(page, party);
    // The customer's carrier carries the goods.
    if (!is_blank(party.carrier_code)) {
        copy_text(page.carrier_code, party.carrier_code);
        if (std::optional<Carrier> carrier = shown_record(Carrier::by_code, party.carrier_code.view()))
            page.carrier_name.assign_cut(carrier->description.view());
        show_transport(page, TransportBy::carrier);
    }
    // Charged per customer: the customer's own transport expenses.
    if (transport_charging() == TransportCharging::per_customer) {
        page.transport_expenses = party.transport_expenses;
        update_expenses_total(page);
    }
    state.zone_code = party.zone_code;
    state.customer_group_code = party.group_code;
    // The customer's discount is the document's, or none.
    page.general_discount = {};
    // The old discount is emptied before this read, so that a customer without a discount code
    // leaves the field empty and the payment terms can still fill it. With "10" from the customer
    // the terms' own "5" is ignored; with nothing from the customer, "5" becomes the document's
    // discount.
    db::Found<DiscountCode> discount = record_named(DiscountCode::by_code, party.discount_code.view());
    TRY(discount.error);
    if (discount)
        copy_text(page.general_discount, discount->discount_formula);
    recompute_rows(desc, formula_of(page.general_discount), &page);
    TRY(apply_payment_terms(desc, page));
    // The class comes after both discounts because it computes the repriced rows with the page's
    // general discount as it then stands.
    TRY(class_changed(desc, page, discount_class_of(party)));
    (void)update_credit_status(desc, page, &party); // the party given: nothing to read
    // The tax ids are checked last: when their result is returned, the page and the state already
    // hold the new customer.
    if (company_state().status.document_options.has(SystemStatus::DocumentOptions::check_tax_numbers))
        return check_doc_tax_ids(party);
    return 0;
}

Result FiscalDocumentCard::class_changed(ArchiveDesc& desc, Header& page, const CustomerClass& party_class)
{
    // A class that failed to read ends here, before the comparison, so it is not mistaken for a
    // change to no class.
    TRY(party_class.error);
    DocumentState& state = document_state();
    if (party_class.id == state.discount_class_id)
        return 0;
    // The lines on the page go into the work rows first; otherwise what was just typed would be
    // missing from the rows repriced below.
    keep_shown_lines(desc);
    WorkRows rows(desc);
    std::vector<DocWorkRow> all = rows.all();
    bool priced =
        std::any_of(all.begin(), all.end(), [](const DocWorkRow& row) { return is_article_row(row); });
    // Without an article row there is nothing to ask about, and the branch runs without the
    // question. With one, the answer 0 reprices, and another answer leaves prices and discounts as
    // they are.
    if (!priced || ask_user(text::discount_class_changed, buttons::no_yes) == 0) {
        std::vector<FiscalDocumentRow> lines(all.size());
        for (size_t n = 0; n < all.size(); ++n)
            copy_by_tag(all[n].line, lines[n]);
        // Repricing works on copies of the lines, from which just the unit price and the discount
        // come back. If it fails, neither the work rows nor the class in the state have changed,
        // so the next call sees the change of class again.
        TRY(reprice_rows_for_class(lines, page.customer_code.stored(), party_class.has_class()));
        for (size_t n = 0; n < all.size(); ++n) {
            all[n].line.unit_price = lines[n].unit_price;
            all[n].line.discount = lines[n].discount;
            if (is_article_row(all[n]))
                compute_work_row(company_settings(), all[n], formula_of(page.general_discount));
        }
        rows.put_all(all);
        if (CardView* view = card_view_of(desc)) {
            show_detail_page(desc, *view, false);
            view->redisplay_page(lines_page);
        }
        // The totals follow once the rows are put back, since they have to be worked out from the
        // new prices.
        follow_money(desc, &page);
        show_row_details(desc, current_row_);
    }
    // The class is recorded even when the user kept the old prices, so the same question does not
    // come back for the same class.
    state.discount_class_id = party_class.id;
    return 0;
}

Result FiscalDocumentCard::payment_terms_typed(ArchiveDesc& desc, Header& page)
{
    TRY(check_rid_payment(page.payment_terms_code.view(), page.customer_code.view()));
    return apply_payment_terms(desc, page);
}

Result FiscalDocumentCard::apply_payment_terms(ArchiveDesc& desc, Header& page)
{
    Result read = 0;
    // The terms' discount fills an empty field and does not replace one. Once taken it counts as
    // the document's own: after terms giving "3", typing terms that give "5" leaves "3".
    if (!page.payment_terms_code.empty() && page.general_discount.empty()) {
        db::Found<PaymentTerms> terms = get_tbpg_record(page.payment_terms_code.view());
        read = terms.error;
        if (terms && !terms->discount_formula.empty()) {
            page.general_discount.assign_cut(terms->discount_formula.view());
            recompute_rows(desc, formula_of(page.general_discount), &page);
        }
    }
    if (succeeded(read))
        read = update_collection_charges(page);
    // These two steps run after a failed read too, so totals and maturities do not stay those of
    // the earlier terms; the error is held and returned at the end.
    follow_money(desc, &page);
    offer_maturities(desc, page.payment_terms_code);
    return read;
}

void FiscalDocumentCard::open_maturities(ArchiveDesc& desc)
{
    if (!desc.takes_changes()) {
        if (host::desktop())
            host::desktop()->beep();
        return;
    }
    // The lines being typed and then the totals are brought up to date first, because the window
    // starts from the total and the VAT held in the maturities.
    keep_shown_lines(desc);
    follow_money(desc);
    const DocumentMaturities& maturities = document_state().maturities;
    PresetInstallments preset{};
    preset.taxable = maturities.total;
    preset.vat = maturities.vat;
    preset.table = maturities.table;
    update_preset_totals(company_settings(), preset);
    open_installments_dialog(desc, preset);
}

void FiscalDocumentCard::take_maturities(ArchiveDesc& desc)
{
    take_typed_maturities(document_state().maturities, accepted_installments().table);
    edit_page<Header>(desc, [&](const PageEdit<Header>& edit) {
        show_first_maturities(edit.page, document_state().maturities);
    });
    // The maturities came from a window and not from a field typed on the page, so the card is
    // marked as changed here.
    desc.set(ADF_CHANGED);
}

Result FiscalDocumentCard::agent_typed(ArchiveDesc& desc, const Header& page)
{
    if (is_blank(page.agent_code))
        return 0;
    db::Found<Agent> agent = find_by_code(Agent::by_code, page.agent_code.view());
    // A failed read returns its error. A code without a record returns 0, and the rows keep the
    // agents they have.
    if (!agent)
        return agent.error;
    int mode = static_cast<int>(company_state().status.commission_mode);
    WorkRows rows(desc);
    for (size_t index = 0; index < rows.size(); ++index) {
        DocWorkRow row = rows.at(index);
        if ((row.flags & DocWorkRow::filled) == 0 || !is_blank(row.stored.agent_code))
            continue;
        row.stored.agent_code = page.agent_code;
        // The row is put back after its commission is worked out. On a failure this row stays
        // without the agent while the earlier ones keep theirs, and a second pass skips those
        // because their agent is no longer blank.
        if ((mode == 1 || mode == 2) && is_article_row(row))
            TRY(recompute_commission(desc, row));
        rows.put(index, row);
    }
    show_row_details(desc, current_row_);
    return 0;
}

Result FiscalDocumentCard::general_discount_typed(ArchiveDesc& desc, Header& page)
{
    std::string formula = formula_of(page.general_discount);
    if (!formula.empty()) {
        // A formula that starts with "=" sets a net price, which belongs to a single row, so it is
        // refused before parsing.
        if (formula.front() == '=')
            return msg::net_price_not_a_discount;
        business::ParsedFormula parsed = parse_discount_formula(formula);
        if (failed(parsed.result))
            return parsed.result;
        if (parsed.kind() == business::FormulaKind::table_entry)
            page.general_discount.assign_cut(parsed.entry_formula);
    }
    // The formula is read from the page again because a table entry may just have replaced it. An
    // empty one is recomputed as well, which takes the former discount off the rows.
    recompute_rows(desc, formula_of(page.general_discount), &page);
    return 0;
}

[[nodiscard]] Result FiscalDocumentCard::update_credit_status(ArchiveDesc& desc, Header& page,
                                                              const CustomerSupplier* given)
{
    // An authorisation given by hand is left alone, whatever the customer or the total has become.
    if (page.credit_status == Header::CreditStatus::authorised)
        return 0;
    db::Found<CustomerSupplier> read;
    if (!given)
        read = record_named(CustomerSupplier::by_code, page.customer_code.view());
    TRY(read.error);
    // The party given saves a read. Without it, a customer code that names no record passes a null
    // party on, while a failed read has already returned above.
    const CustomerSupplier* party = given ? given : (read ? &*read : nullptr);
    // The total is the one on the totals page, so callers bring the money up to date before this.
    // If that page cannot be read, the status is worked out on zero amounts.
    std::optional<Totals> totals = read_page<Totals>(desc, totals_page);
    bool confirmed = desc.record_id != 0 && document_state().flags.has(DocFlag::confirmed);
    page.credit_status = static_cast<Header::CreditStatus>(
        credit_status_of(party, totals ? totals->total : AmountPair{}, confirmed, company_settings()));
    return 0;
}

// ---- Customer orders

void FiscalDocumentCard::close_document_fulfilment()
{
    // The fulfilment window can serve another archive, and then it is left open.
    if (order_fulfilment_window_serves(FiscalDocument::tag))
        close_order_fulfilment_window();
}

Result FiscalDocumentCard::order_typed(ArchiveDesc& desc, Header& page)
{
    if (page.taken_order_number == 0)
        return 0;
    if (posted_and_confirmed(desc))
        return msg::order_into_confirmed_invoice;
    CustomerOrder order{};
    // No list of wanted rows is passed on below, which stands for the whole order; the fulfilment
    // window passes the rows chosen in it instead.
    TRY(find_order_for_document(page.taken_order_number, order));
    return take_order(desc, page, order, std::nullopt);
}

void FiscalDocumentCard::take_listed_order(ArchiveDesc& desc)
{
    std::optional<ListedOrderRows> listed = chosen_fulfilment_rows();
    if (!listed)
        return;
    db::Found<CustomerOrder> order = db::find_by_id<CustomerOrder>(listed->order_id);
    if (!order) {
        if (order.error)
            report_generic_error(order.error);
        return;
    }
    std::vector<OrderRowWanted> taken;
    Result result = 0;
    edit_page<Header>(desc, [&](const PageEdit<Header>& edit) {
        result = take_order(desc, edit.page, *order, listed->rows, &taken);
    });
    if (failed(result))
        show_message(result);
    // The list is filled at the very end of take_order, so an order refused or failed on the way
    // records an empty one here.
    record_fulfilment_taken(taken);
}

void FiscalDocumentCard::take_whole_order(ArchiveDesc& desc, int32_t order_id)
{
    db::Found<CustomerOrder> order = db::find_by_id<CustomerOrder>(order_id);
    if (!order) {
        if (order.error)
            report_generic_error(order.error);
        return;
    }
    Result result = 0;
    edit_page<Header>(desc, [&](const PageEdit<Header>& edit) {
        // The page shows the order by its number or by its id, as the company's recall setting has
        // it.
        edit.page.taken_order_number =
            company_state().status.customer_order_recall == 2 ? order->number : order_id;
        result = take_order(desc, edit.page, *order, std::nullopt);
    });
    if (failed(result))
        show_message(result);
}

Result FiscalDocumentCard::take_order(ArchiveDesc& desc, Header& page, const CustomerOrder& order,
                                      const std::optional<std::vector<OrderRowWanted>>& wanted,
                                      std::vector<OrderRowWanted>* taken)
{
    // Fewer than two characters in the code count as no customer, and the order then brings its
    // own header. The same customer has the header compared, and another one needs the answer 1. A
    // refusal returns 0: no error, and no rows taken.
    if (trimmed_size(page.customer_code) < 2) {
        if (!tax_ids_accepted(order))
            return 0;
        take_order_header(desc, page, order);
    } else if (page.customer_code == order.customer_code) {
        if (!accept_order_header(order, page, carriage_text(desc).view()))
            return 0;
    } else if (show_numbered_message(msg::order_of_another_customer) != 1)
        return 0;
    keep_shown_lines(desc);
    std::vector<DocWorkRow> all = WorkRows(desc).all();
    OrderRowsTaken rows;
    // The rows already in the document go in with the request, as stored rows under the current
    // general discount, so the order's rows are worked out against them.
    TRY(order_rows_for_document(company_settings(), order, wanted,
                                stored_rows_of(company_settings(), all, general_discount(desc)),
                                document_state().last_referenced_order, rows));
    std::vector<DocWorkRow> placed;
    // Every work row is made before one is placed, so an article that cannot be read leaves the
    // document's rows untouched.
    for (const FiscalDocumentRow& row : rows.rows)
        TRY(kit_work_row(desc, row, placed.emplace_back()));
    // The order's rows go after the last row with a code. With codes in rows 0, 1 and 3 of ten,
    // the search stops at 4, and the gap at row 2 stays. With no code at all it reaches 0.
    size_t at = all.size();
    while (at > 0 && !row_has_code(all[at - 1]))
        --at;
    TRY(place_rows(desc, all, at, placed));
    // The put_rows called next takes its current row from this field, so it must name the first
    // row placed, even though no kit is involved.
    kit_row_ = at;
    put_rows(desc, all);
    if (taken)
        *taken = rows.taken;
    return 0;
}

FixedText<30> FiscalDocumentCard::carriage_text(ArchiveDesc& desc) const
{
    const DocumentState& state = document_state();
    // The order whose header was taken is held in the state; until there is one, the text comes
    // from the stored record.
    return state.header_order ? state.header_order->carriage_text : master(desc).carriage_text;
}

bool FiscalDocumentCard::posted_and_confirmed(const ArchiveDesc& desc) const
{
    const DocumentState& state = document_state();
    if (desc.record_id == 0 || !state.flags.has(DocFlag::confirmed) || !state.type)
        return false;
    // The type's kind is cast to the document's, so both enumerations must keep the same values
    // for the same kinds.
    return posts_to_books(static_cast<Kind>(state.type->kind));
}

bool FiscalDocumentCard::posts_to_books(Kind kind)
{
    return kind == Kind::invoice || kind == Kind::credit_note || kind == Kind::debit_note ||
           kind == Kind::invoice_receipt;
}

bool FiscalDocumentCard::tax_ids_accepted(const CustomerOrder& order)
{
    if (!company_state().status.document_options.has(SystemStatus::DocumentOptions::check_tax_numbers))
        return true;
    db::Found<CustomerSupplier> party = find_by_code(CustomerSupplier::by_code, order.customer_code.view());
    if (!party) {
        if (party.error)
            report_generic_error(party.error);
        // A customer that does not exist has no ids to check and lets the order through; a failed
        // read is reported and stops it.
        return !party.error;
    }
    Result missing = check_doc_tax_ids(*party);
    // Here the answer 1 leaves the order out, the reverse of the question about another customer's
    // order, where 1 goes on.
    return missing == 0 || show_numbered_message(missing) != 1;
}

void FiscalDocumentCard::take_order_header(ArchiveDesc& desc, Header& page, const CustomerOrder& order)
{
    // The type goes in before the order's header is copied, so that the order's values are written
    // over what the type set. A type that cannot be read does not stop the header.
    if (document_state().flags.has(DocFlag::confirmed) == false &&
        order.fulfilment_kind == CustomerOrder::FulfilmentKind::fiscal_document &&
        !is_blank(order.document_type_code)) {
        page.type_code = order.document_type_code;
        (void)type_typed(desc, page);
    }
    copy_order_header(order, page);
    DocumentState& state = document_state();
    state.header_order = order;
    // The state takes the same codes as when a customer is typed, but the discount and the class
    // are not applied here. If the read fails, the header copied from the order stays and the
    // error is shown.
    db::Found<CustomerSupplier> party = find_by_code(CustomerSupplier::by_code, page.customer_code.view());
    if (party) {
        state.forced_vat_code = party->vat_code;
        state.zone_code = party->zone_code;
        state.customer_group_code = party->group_code;
        (void)update_credit_status(desc, page, &*party); // the party given: nothing to read
    } else if (party.error)
        report_generic_error(party.error);
}

// Blanks and null characters are left out wherever they stand, not just at the end: "A B" counts
// 2.
size_t FiscalDocumentCard::trimmed_size(const FixedText<6>& code)
{
    std::string_view text = code.view();
    size_t count = 0;
    for (char c : text)
        count += c != ' ' && c != '\0';
    return count;
}

} // namespace velto::fiscal_card
