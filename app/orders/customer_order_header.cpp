// The header page of an order from a customer: its checks, and what its
// type, customer, agent and payment terms bring to it, the maturities included.
#include "app/orders/customer_order_card.h"

namespace velto::customer_order_card {
namespace {

// ---- The header's own checks

bool agent_from_destination()
{
    // With this flag set the agent comes from the destination; otherwise customer_typed takes it
    // from the customer.
    return (company_state().status.flags.bits() & 0x8) != 0;
}

// A blank code empties the destination's fields. A code with no record leaves them as they are,
// and what is returned is the error of the read itself.
Result destination_typed(const PageEdit<Header>& edit)
{
    Header& p = edit.page;
    if (is_blank(p.destination_code)) {
        destination_fields(p).clear();
        return 0;
    }
    db::Found<CustomerSupplier> party = find_by_code(CustomerSupplier::by_code, p.destination_code.view());
    if (party) {
        take_destination(p, *party);
        if (agent_from_destination())
            copy_text(p.agent_code, party->agent_code);
    }
    return party.error;
}

// The causal's transport reason, warehouses, titles and invoicing; a causal not found leaves them. One
// that does not suit the kind of document the order goes into is refused, as the document would refuse it;
// so is one, or a type, that cannot be read.
Result causal_typed(const PageEdit<Header>& edit)
{
    Header& p = edit.page;
    if (is_blank(p.warehouse_causal_code))
        return 0;
    db::Found<WarehouseCausal> causal =
        find_by_code(WarehouseCausal::by_code, p.warehouse_causal_code.view());
    if (!causal)
        return causal.error;
    // The causal is checked before anything is copied, so a refused one leaves the page's reason
    // and warehouses untouched. Orders fulfilled by a stock movement, or without a document type,
    // skip the check.
    if (p.fulfilment_kind != FulfilmentKind::stock_movement && !is_blank(p.document_type_code)) {
        db::Found<DocumentType> type = find_by_code(DocumentType::by_code, p.document_type_code.view());
        TRY(type.error);
        if (type)
            TRY(check_causal_for_doc_kind(static_cast<int>(type->kind), *causal));
    }
    copy_text(p.transport_reason, causal->transport_reason);
    take_causal_warehouses(p, *causal);
    p.to_be_invoiced = causal->to_be_invoiced;
    return 0;
}

// An earlier document's open item may be referred to only under a causal of kind 3 or more.
void lock_open_item_reference(ArchiveDesc& desc, const Header& page)
{
    if (is_blank(page.accounting_causal_code))
        return;
    // Kind 2 locks the reference and kind 3 opens it. A negative kind, like a blank causal, leaves
    // the lock as it was.
    int kind = get_tbcc_kind(page.accounting_causal_code.view());
    if (kind >= 0)
        lock_card_field(desc, header_tags::open_item_reference, kind < 3);
}
void lock_corrective_actions(ArchiveDesc& desc, const Header& page)
{
    // The corrective actions can be typed just while the review outcome is 1.
    lock_card_field(desc, header_tags::corrective_actions, page.review_outcome != 1);
}
void lock_document_type(ArchiveDesc& desc, const Header& page)
{
    // An order fulfilled by a stock movement makes no fiscal document, so its type is locked.
    lock_card_field(desc, header_tags::document_type_code,
                    page.fulfilment_kind == FulfilmentKind::stock_movement);
}

Result agreement_typed(const PageEdit<Header>& edit)
{
    // The agreement is only checked here; the rows are not repriced by it. A row takes its own
    // agreement on the details page.
    if (is_blank(edit.page.agreement_code))
        return 0;
    return check_framework_agreement(edit.page.agreement_code.view(), edit.page.date,
                                     edit.page.customer_code.view(), false);
}

// The fiscal document of an advance invoice gives its number, date and first VAT line.
Result advance_typed(const PageEdit<Header>& edit, AdvanceInvoice& advance)
{
    // A failed invoice returns before the advance totals are touched.
    TRY(take_advance_invoice(advance));
    update_advance_totals(edit.page);
    return 0;
}

// These rules need nothing but the page being edited. Fields whose rules reach the card's state,
// rows or totals are handled in check_field instead.
constexpr PageCheck<Header> header_checks[] = {
    {header_tags::destination_code, destination_typed},
    {header_tags::warehouse_causal_code, causal_typed},
    {header_tags::agreement_code, agreement_typed},
    {header_tags::delivery_terms_code, delivery_terms_typed<Header>},
    {header_tags::by_sender, sender_typed<Header>},
    {header_tags::by_recipient, recipient_typed<Header>},
    {header_tags::carrier_name, carrier_typed<Header>},
    {header_tags::second_carrier_name, second_carrier_typed<Header>},
};

} // namespace

std::span<const PageCheck<Header>> CustomerOrderCard::checks() const
{
    // The table has static storage, so the span stays valid after the call.
    return header_checks;
}

// Fields of the header that move rows, totals, maturities or locks are handled here, each through
// edit_page on the image given. Other fields and pages go on to the order card's own check.
Result CustomerOrderCard::check_field(ArchiveDesc& desc, int page, const RecordImage& image, Tag field)
{
    if (page == header_page) {
        auto on_header = [&](auto rule) { return edit_page<Header>(desc, image, rule); };
        if (field == header_tags::type_code)
            return on_header([&](const PageEdit<Header>& edit) { return type_typed(desc, edit.page); });
        if (field == header_tags::customer_code)
            return on_header([&](const PageEdit<Header>& edit) { return customer_typed(desc, edit.page); });
        if (field == header_tags::agent_code)
            return on_header([&](const PageEdit<Header>& edit) { return agent_typed(desc, edit.page); });
        if (field == header_tags::general_discount)
            return on_header([&](const PageEdit<Header>& edit) {
                // The discount is checked first, then the rows are priced with it, and the
                // maturities come last because they are worked out from the new totals.
                TRY(take_general_discount(edit.page.general_discount));
                recompute_rows(desc, edit.page);
                apply_payment_terms(desc, edit.page);
                return Result{0};
            });
        if (field == header_tags::payment_terms_code)
            return on_header([&](const PageEdit<Header>& edit) {
                // Refused terms return before the maturities are replaced. The collection charges
                // come after apply_payment_terms, since they read the terms it leaves in state_.
                TRY(check_rid_payment(edit.page.payment_terms_code.view(), edit.page.customer_code.view()));
                apply_payment_terms(desc, edit.page);
                show_collection_charges(edit.page);
                enable_commands(desc, desc.record_id != 0);
                return Result{0};
            });
        if (field == header_tags::charge_expenses)
            return on_header([&](const PageEdit<Header>& edit) {
                // The collection charges change the expenses total, so the order's totals are
                // refreshed after them, from the page being edited.
                show_collection_charges(edit.page);
                refresh_totals(desc, &edit.page);
                return Result{0};
            });
        if (field == Tag("ORN1") || field == Tag("ORN2"))
            return on_header([&](const PageEdit<Header>& edit) {
                // ORN1 fills the first advance and ORN2 the second. The result is held back until
                // the totals are refreshed, so they are refreshed even when the invoice could not
                // be taken.
                Result taken = advance_typed(edit, edit.page.advance_invoices[field == Tag("ORN1") ? 0 : 1]);
                refresh_totals(desc, &edit.page);
                return taken;
            });
        if (field == Tag("ORM1") || field == Tag("ORM2") || field == Tag("ORX1") || field == Tag("ORX2"))
            return on_header([&](const PageEdit<Header>& edit) {
                // These fields only add the advances up again; the invoices are not read, which
                // would replace what was typed.
                update_advance_totals(edit.page);
                refresh_totals(desc, &edit.page);
                return Result{0};
            });
        if (field == header_tags::carrier_code)
            return on_header([&](const PageEdit<Header>& edit) {
                return carrier_code_typed(edit, edit.page.carrier_code, edit.page.carrier_name);
            });
        if (field == header_tags::second_carrier_code)
            return on_header([&](const PageEdit<Header>& edit) {
                return carrier_code_typed(edit, edit.page.second_carrier_code, edit.page.second_carrier_name);
            });
        if (field == header_tags::fulfilment_kind || field == header_tags::review_outcome ||
            field == header_tags::accounting_causal_code)
            return on_header([&](const PageEdit<Header>& edit) {
                // All three locks are set whichever of the three fields changed; each depends on
                // the page alone, so setting one again does no harm.
                lock_document_type(desc, edit.page);
                lock_corrective_actions(desc, edit.page);
                lock_open_item_reference(desc, edit.page);
                return Result{0};
            });
    }
    return OrderCard::check_field(desc, page, image, field);
}

// Prepares a new order's header. The type is proposed early because type_typed brings the number,
// suffix and causals with it, and its result is ignored so that the remaining defaults are still
// set.
void CustomerOrderCard::defaults(const PageEdit<Header>& edit)
{
    Header& page = edit.page;
    refresh_local_status();
    page.internal_number = next_number<CustomerOrder>();
    propose_first_type(page.type_code, DocumentType::Kind::customer_order);
    if (!is_blank(page.type_code))
        (void)type_typed(edit.desc, page);
    // The document type is proposed after type_typed has run, so on a page where it was still
    // blank the causal is taken without being checked against one.
    propose_first_type(page.document_type_code, DocumentType::Kind::delivery_note);
    page.date = DTGetToday();
    page.fulfilment_kind = FulfilmentKind::fiscal_document;
    page.credit_status = CreditStatus::within_credit;
    page.group_orders = YesNo::yes;
    page.partial_fulfilment = YesNo::yes;
    page.extra_option = 1;
}

void CustomerOrderCard::preset(const PageEdit<Header>& edit)
{
    // A stored order shows its record id as internal number: record 57 shows 57. A new one keeps
    // the number proposed by defaults.
    if (!edit.is_new())
        edit.page.internal_number = edit.desc.record_id;
    // The locks follow values that were loaded or proposed rather than typed, so check_field has
    // not set them.
    lock_document_type(edit.desc, edit.page);
    lock_corrective_actions(edit.desc, edit.page);
    lock_open_item_reference(edit.desc, edit.page);
}

// ---- Header follow-ups

Result CustomerOrderCard::type_typed(ArchiveDesc& desc, Header& page)
{
    db::Found<DocumentType> type = find_by_code(DocumentType::by_code, page.type_code.view());
    // A failed read returns its own error; a code that simply has no record gets the message for
    // an unknown code.
    if (!type)
        return type.error ? type.error : msg::table_code_not_found;
    order_.type = *type;
    // Just a new order takes the type's next number and suffix; a stored one keeps its number when
    // its type changes.
    if (desc.record_id == 0) {
        page.number = next_number_of_type(*type);
        page.suffix = type->suffix;
    }
    // The type's causals replace those on the page, even with blanks. The causal's follow-up is
    // then run by hand, and its refusal does not refuse the type.
    page.warehouse_causal_code = type->warehouse_causal_code;
    page.accounting_causal_code = type->accounting_causal_code;
    (void)causal_typed(PageEdit<Header>{desc, page});
    // The accounting causal was set by code and not typed, so its lock has to be brought up to
    // date here.
    lock_open_item_reference(desc, page);
    return 0;
}

// Brings the customer's terms to the header and then runs what depends on them. The order of the
// calls matters: each later step reads what the earlier ones left on the pages or in state_.
Result CustomerOrderCard::customer_typed(ArchiveDesc& desc, Header& p)
{
    std::optional<CustomerSupplier> named;
    if (Result typed = party_typed(p, named); typed != 0)
        return typed;
    // With no customer, the destination and the account are emptied and the follow-ups are
    // skipped; agent and conditions stay as they were.
    if (!named) {
        p.destination_code = {};
        destination_fields(p).clear();
        order_.party_account = {};
        return 0;
    }
    const CustomerSupplier& party = *named;
    if (order_card_options().edition)
        order_.party_account = party.counter_account_code;
    if (!agent_from_destination())
        copy_text(p.agent_code, party.agent_code);
    copy_text(p.einvoice_office_code, party.einvoice_office_code);
    p.group_delivery_notes = party.group_delivery_notes;
    take_party_conditions(desc, p, party, company_state().status.transport_charge_mode.bits() <= 1);
    p.transport_mode = static_cast<Header::TransportMode>(party.transport_mode);
    // Without a destination the goods go to the customer's own address. One already given is kept,
    // and when the agent comes from the destination, the agent is kept with it.
    if (is_blank(p.destination_code)) {
        p.destination_code = party.code;
        take_destination(p, party);
        if (agent_from_destination())
            copy_text(p.agent_code, party.agent_code);
    }
    // The discount class comes before the rows are priced, the rows before the maturities, and the
    // terms before the collection charges that read them. The credit check closes the chain
    // because it subtracts the order's total.
    TRY(class_changed(desc, p, discount_class_of(party)));
    recompute_rows(desc, p);
    apply_payment_terms(desc, p);
    show_collection_charges(p);
    check_customer_credit(desc, p, &party);
    // The tax identifiers are checked last, so a complaint about them comes when the header is
    // already filled in.
    if ((company_state().status.flags.bits() & 0x4) != 0)
        return check_doc_tax_ids(party);
    return 0;
}

// Gives the header's agent to the rows in use that have none. With rows holding blank, A2 and
// blank, the first and third take it and A2 stays. A blank or unknown agent changes nothing.
Result CustomerOrderCard::agent_typed(ArchiveDesc& desc, const Header& p)
{
    if (is_blank(p.agent_code) || !find_by_code(Agent::by_code, p.agent_code.view()))
        return 0;
    WorkRows rows(desc);
    for (size_t index = 0; index < rows.size(); ++index) {
        CustomerOrderWorkRow row = rows.at(index);
        if ((row.figures.flags & OrderRowFigures::in_use) == 0 || !is_blank(row.stored.agent_code))
            continue;
        row.stored.agent_code.assign_cut(p.agent_code.view());
        // The commissions are worked out on the copy before it is put back, so a failure leaves
        // this row without the agent, while the rows before it keep theirs.
        TRY(compute_commissions(row));
        rows.put(index, row);
    }
    // The details page may be showing a row that has just changed.
    show_row_details(desc, current_row_);
    return 0;
}

void CustomerOrderCard::check_customer_credit(ArchiveDesc& desc, Header& p, const CustomerSupplier* given)
{
    // An authorisation already given outlasts a change of customer, terms or totals.
    if (p.credit_status == CreditStatus::authorised)
        return;
    std::optional<CustomerSupplier> read;
    if (!given) {
        db::Found<CustomerSupplier> found = find_by_code(CustomerSupplier::by_code, p.customer_code.view());
        if (failed(found.error)) {
            // A customer whose credit cannot be read is not one within it: the order waits.
            report_read_failure(found.error, CustomerSupplier::tag);
            p.credit_status = CreditStatus::to_authorise;
            return;
        }
        read = found.record;
    }
    // A customer already in the caller's hands spares the read. A null pointer here means that
    // none was found, the failed read having returned above.
    const CustomerSupplier* party = given ? given : (read ? &*read : nullptr);
    if (!party) {
        p.credit_status = CreditStatus::within_credit;
        return;
    }
    // Tested before the limit, so a blocked customer waits for an authorisation even with no limit
    // set.
    if (party->credit_rating == CustomerSupplier::CreditRating::blocked) {
        p.credit_status = CreditStatus::to_authorise;
        return;
    }
    // A limit of zero means no limit, not no credit.
    if (business::working_half(company_settings(), party->credit_limit).is_zero()) {
        p.credit_status = CreditStatus::within_credit;
        return;
    }
    business::CompanySettings company = company_settings();
    // From a limit of 10,000, open items of 6,000, bills of 2,000 and 1,000 not yet invoiced leave
    // 1,000. An order of 1,200 brings that to -200 and has to be authorised; one of exactly 1,000
    // leaves zero and is within credit.
    AmountPair left =
        business::subtract_amount_pair_from(company, party->credit_limit, party->open_items_exposure);
    left = business::subtract_amount_pair_from(company, left, party->bills_exposure);
    left = business::subtract_amount_pair_from(company, left, party->uninvoiced_exposure);
    // Without a details page to read, the order's own total is left out and the exposure alone
    // decides.
    std::optional<Details> details = read_page<Details>(desc, details_page);
    if (details)
        left = business::subtract_amount_pair_from(company, left, details->total);
    p.credit_status = business::working_half(company, left) < Amount{} ? CreditStatus::to_authorise
                                                                       : CreditStatus::within_credit;
}

void CustomerOrderCard::apply_payment_terms(ArchiveDesc& desc, Header& p)
{
    // Old terms and maturities go first, so that each early return below shows empty maturities
    // and leaves no earlier terms for the collection charges.
    state_.terms.reset();
    state_.installments = {};
    if (is_blank(p.payment_terms_code)) {
        show_first_maturities(p);
        return;
    }
    db::Found<PaymentTerms> terms = find_by_code(PaymentTerms::by_code, p.payment_terms_code.view());
    if (!terms) {
        if (failed(terms.error))
            report_read_failure(terms.error, PaymentTerms::tag); // no maturities from terms unread
        show_first_maturities(p);
        return;
    }
    state_.terms = *terms;
    // A discount already on the header wins over the terms' one. When the terms' is taken, the
    // rows are priced again before the details page is read, so that the maturities start from the
    // discounted totals.
    if (!is_blank(terms->discount_formula) && is_blank(p.general_discount)) {
        copy_text(p.general_discount, terms->discount_formula);
        recompute_rows(desc, p);
    }
    // Without a details page the maturities stay empty, though the terms are kept.
    if (std::optional<Details> details = read_page<Details>(desc, details_page))
        work_out_maturities(p.date, details->taxable_total, details->vat_total);
    show_first_maturities(p);
}

void CustomerOrderCard::work_out_maturities(DayNumber date, const AmountPair& taxable, const AmountPair& vat)
{
    // The totals are remembered with the table they produced, and are replaced even when there are
    // no terms and the table is emptied.
    state_.maturities_taxable = taxable;
    state_.maturities_vat = vat;
    state_.installments = state_.terms ? compute_installment_table(date, taxable, vat, *state_.terms)
                                       : std::array<Installment, business::max_instalments>{};
}

// Rebuilds the whole table from the details page's totals and the header's date, so earlier
// instalments do not survive the call. Without terms or a details page the maturities stay as they
// are.
void CustomerOrderCard::refresh_maturities(ArchiveDesc& desc)
{
    std::optional<Details> details = read_page<Details>(desc, details_page);
    if (!state_.terms || !details)
        return;
    edit_page<Header>(desc, [&](const PageEdit<Header>& edit) {
        work_out_maturities(edit.page.date, details->taxable_total, details->vat_total);
        show_first_maturities(edit.page);
    });
}

void CustomerOrderCard::show_first_maturities(Header& p) const
{
    // The header has room for the first three instalments; later ones stay in state_. Entries the
    // terms do not fill show as they were initialised.
    p.first_due_date = state_.installments[0].due_date;
    p.first_due_amount = state_.installments[0].amount;
    p.second_due_date = state_.installments[1].due_date;
    p.second_due_amount = state_.installments[1].amount;
    p.third_due_date = state_.installments[2].due_date;
    p.third_due_amount = state_.installments[2].amount;
}

void CustomerOrderCard::show_collection_charges(Header& p) const
{
    // Starting from empty charges wipes those of earlier terms when there are no terms now, or
    // when none are due.
    AmountPair charges{};
    if (state_.terms)
        if (std::optional<AmountPair> due = business::compute_collection_charges(
                company_settings(), static_cast<int>(state_.terms->payment_kind),
                static_cast<int>(state_.terms->installment_count), static_cast<int>(p.charge_expenses)))
            charges = *due;
    p.collection_expenses = charges;
    // The collection charges are part of the expenses, so their total is brought up to date here.
    // The order's totals are not; a caller that needs them calls refresh_totals afterwards.
    update_expenses_total(p);
}

} // namespace velto::customer_order_card
