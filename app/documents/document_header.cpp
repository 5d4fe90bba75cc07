/*
 * Checks the fields of a fiscal document's header page and fills in what a typed code or amount
 * brings with it. A table pairs field tags with check functions; a check works on the page being
 * edited and answers 0, a message or a read error. Checks that touch the date, the expenses, the
 * advances or the carried items end in follow_money, which works out the summary again and spreads
 * the maturities. Totals held on the page must be brought up to date before that call, as the
 * functions that fill the page do not make it. The document's type, its maturities and two flags
 * are shared through document_state().
 */
#include "app/documents/document_header.h"

#include "app/cards/card_controls.h"
#include "app/cards/card_pages.h"
#include "app/documents/document_hand_overs.h"
#include "app/documents/document_maturities.h"
#include "app/documents/document_rows.h"
#include "app/documents/document_state.h"
#include "app/orders/order_card_parts.h"
#include "app/shell/charges.h"
#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "app/shell/lookups.h"
#include "app/shell/settings.h"
#include "app/warehouse/stock_movement_rows.h"
#include "business/amounts.h"
#include "business/charges.h"
#include "database/db.h"
#include "records/accounting_causal.h"
#include "records/carrier.h"
#include "records/currency.h"
#include "records/delivery_terms.h"
#include "records/open_item.h"
#include "records/warehouse_causal.h"
#include "resources/cards/cards.h"
#include "resources/cards/open_items.h"
#include "resources/shell/accounting_messages.h"
#include "resources/shell/messages.h"
#include "resources/tables/table_messages.h"
#include "ui/forms/item_messages.h"

#include <string>

namespace velto {

namespace {

using Header = DocumentHeaderPageBuffer;
using header_tags = DocumentHeaderPage::tags;
using WorkRows = PagedRows<DocWorkRow>;
using TransportBy = FiscalDocument::TransportBy;

// ---- The header's own checks

// Where the company says so, the agent is the destination's, not the customer's.
bool agent_from_destination()
{
    // Asked in two places that must agree: destination_typed takes the destination's agent when
    // this is true, and take_customer takes the customer's own when it is false.
    return company_state().status.document_options.has(SystemStatus::DocumentOptions::destination_agent);
}

Result date_typed(const PageEdit<Header>& edit)
{
    // The date is tested against the document type first, so a refused date leaves the money as it
    // was. An accepted one changes the maturities, which are spread from the page's date.
    TRY(check_date_after_last_of_type(document_state().type, edit.page.date));
    follow_money(edit.desc, &edit.page);
    return 0;
}

Result destination_typed(const PageEdit<Header>& edit)
{
    Header& page = edit.page;
    // A blank code clears the destination lines but leaves the agent as it stands, even where the
    // agent comes from the destination.
    if (is_blank(page.destination_code)) {
        blank_destination(page);
        return 0;
    }
    db::Found<CustomerSupplier> party = find_by_code(CustomerSupplier::by_code, page.destination_code.view());
    if (party) {
        take_destination(page, *party);
        if (agent_from_destination())
            copy_text(page.agent_code, party->agent_code);
    }
    // A code that is not found carries no error, so it is accepted and the destination lines stay
    // as they are. Only a failed read is answered.
    return party.error;
}

Result expenses_typed(const PageEdit<Header>& edit)
{
    // The total comes first, so that the page handed to follow_money already agrees with the
    // amount just typed.
    update_expenses_total(edit.page);
    follow_money(edit.desc, &edit.page);
    return 0;
}

Result charge_expenses_typed(const PageEdit<Header>& edit)
{
    // This also renews the expenses' total, so update_expenses_total need not be called here. When
    // the payment terms cannot be read the check ends before the money is touched.
    TRY(update_collection_charges(edit.page));
    follow_money(edit.desc, &edit.page);
    return 0;
}

Result weight_typed(const PageEdit<Header>& edit)
{
    // Set on every check and not only switched on: any other text in the field turns the flag off
    // again.
    document_state().second_description = edit.page.weight_text.view() == "CFBNL   ";
    return 0;
}

// Only a causal of sales invoices or credit notes posts a document.
Result accounting_causal_typed(const PageEdit<Header>& edit)
{
    // A blank causal is accepted, and the open item reference then stays offered or hidden as it
    // was.
    if (is_blank(edit.page.accounting_causal_code))
        return 0;
    // The answer is a kind when positive. Zero becomes the "not found" message, and a failure is
    // passed on as it came, so that a read error is not shown as a missing code.
    Result kind = get_tbcc_kind(edit.page.accounting_causal_code.view());
    if (kind <= 0)
        return failed(kind) ? kind : msg::table_code_not_found;
    if (kind != 4 && kind != 5)
        return msg::causal_not_for_documents;
    // Reached with kind 4 or 5 only, the same two kinds that offer_open_item_reference tests
    // again, because it can also be called without this check before it.
    offer_open_item_reference(edit.desc, edit.page);
    return 0;
}

// ---- Who carries the goods: the sender, the recipient or carriers, one at a time

// A carrier's line typed as "=" and its code takes the carrier's name and code;
// the field just left names a party while another is set: refused.
Result transport_typed(const PageEdit<Header>& edit, bool filled)
{
    Header& page = edit.page;
    // Both lines are resolved whichever field was left, so the test below sees the names as they
    // will stand. The two carriers count as one party there: a first and a second carrier together
    // do not clash, while a carrier and a sender's mark do.
    carrier_by_code(page.carrier_name, &page.carrier_code);
    carrier_by_code(page.second_carrier_name, &page.second_carrier_code);
    return transport_clash(!is_blank(page.by_sender), !is_blank(page.by_recipient),
                           !is_blank(page.carrier_name) || !is_blank(page.second_carrier_name), filled);
}

Result mark_typed(const PageEdit<Header>& edit, FixedText<2>& mark)
{
    // Whatever character was typed becomes "X", the same mark that show_transport writes; a blank
    // stays blank and so withdraws the party.
    if (!is_blank(mark))
        mark.assign_cut("X");
    return transport_typed(edit, !is_blank(mark));
}
Result sender_typed(const PageEdit<Header>& edit)
{
    return mark_typed(edit, edit.page.by_sender);
}
Result recipient_typed(const PageEdit<Header>& edit)
{
    return mark_typed(edit, edit.page.by_recipient);
}
Result carrier_name_typed(const PageEdit<Header>& edit)
{
    // Whether the line is filled is judged on the text as typed, before transport_typed replaces a
    // code with the carrier's name.
    return transport_typed(edit, !is_blank(edit.page.carrier_name));
}
Result second_carrier_name_typed(const PageEdit<Header>& edit)
{
    return transport_typed(edit, !is_blank(edit.page.second_carrier_name));
}

// A carrier's code gives its line the carrier's name; a blank code blanks the line.
Result carrier_code_typed(const PageEdit<Header>& edit, const FixedText<2>& code, FixedText<50>& line)
{
    // A code with no record to show leaves the line's present text alone. The clash is then judged
    // on the line and not on the code, since the line is what names the carrier.
    if (is_blank(code))
        line = {};
    else if (std::optional<Carrier> carrier = shown_record(Carrier::by_code, code.view()))
        line.assign_cut(carrier->description.view());
    return transport_typed(edit, !is_blank(line));
}
Result carrier_typed(const PageEdit<Header>& edit)
{
    return carrier_code_typed(edit, edit.page.carrier_code, edit.page.carrier_name);
}
Result second_carrier_typed(const PageEdit<Header>& edit)
{
    return carrier_code_typed(edit, edit.page.second_carrier_code, edit.page.second_carrier_name);
}

// ---- Advance invoices and the customer's earlier open items, deducted from the document

// The advance invoice named by its internal number gives its number, date and first VAT line.
Result advance_typed(const PageEdit<Header>& edit, AdvanceInvoice& advance)
{
    // The order matters: the invoice's amounts are taken first, the page's totals are added up
    // from them, and the money is worked out last. A failure in the first step leaves both totals
    // and money untouched.
    TRY(take_advance_invoice(advance));
    update_advance_totals(edit.page);
    follow_money(edit.desc, &edit.page);
    return 0;
}
Result first_advance_typed(const PageEdit<Header>& edit)
{
    return advance_typed(edit, edit.page.advance_invoices[0]);
}
Result second_advance_typed(const PageEdit<Header>& edit)
{
    return advance_typed(edit, edit.page.advance_invoices[1]);
}
Result advance_amount_typed(const PageEdit<Header>& edit)
{
    // Amounts typed by hand are kept: the invoice is not read again here, only the totals that
    // rest on its amounts are renewed.
    update_advance_totals(edit.page);
    follow_money(edit.desc, &edit.page);
    return 0;
}

// One of the customer's open items, by year and number, collected with the document.
db::Found<OpenItem> customers_open_item(const Header& page, const FixedText<12>& reference)
{
    // The two parts are joined with no separator, so the customer's code goes in its stored form
    // for the reference to fall where the index expects it. The same reference under another
    // customer's code is another key, so the page's customer must be in place before this is
    // called.
    std::string key = std::string(page.customer_code.stored()) + std::string(reference.stored());
    return db::find<OpenItem>(OpenItem::by_party_code_document_year_document_number.number,
                              db::key_bytes(key));
}

// What the item is still owed, with its document, is collected with this document.
Result carried_item_typed(const PageEdit<Header>& edit, size_t n)
{
    Header& page = edit.page;
    CarriedOpenItem& carried = page.carried_open_items[n];
    CarriedOpenItemDocument& shown = page.carried_open_item_documents[n];
    // An emptied reference takes its document and amount away with it, and the money is still
    // worked out again below; otherwise the summary would go on counting an item no longer named.
    if (is_blank(carried.reference)) {
        shown = {};
        carried.amount = {};
    } else {
        db::Found<OpenItem> item = customers_open_item(page, carried.reference);
        // Leaving here keeps the document and amount shown before, and the money is not worked out
        // again.
        if (!item)
            return item.error ? item.error : msg::open_item_not_found;
        shown.document_number = item->document_number;
        shown.document_date = item->document_date;
        // The balance replaces whatever amount stood here, so checking the reference again undoes
        // an amount changed by hand.
        carried.amount = item->balance;
    }
    follow_money(edit.desc, &edit.page);
    return 0;
}
Result first_carried_item_typed(const PageEdit<Header>& edit)
{
    return carried_item_typed(edit, 0);
}
Result second_carried_item_typed(const PageEdit<Header>& edit)
{
    return carried_item_typed(edit, 1);
}
Result carried_money_typed(const PageEdit<Header>& edit)
{
    // Nothing else on the page is derived from these fields, so only the money has to follow.
    follow_money(edit.desc, &edit.page);
    return 0;
}

// An earlier document of the customer: one of its open items, by year and number.
Result open_item_reference_typed(const PageEdit<Header>& edit)
{
    const Header& page = edit.page;
    if (is_blank(page.open_item_reference))
        return 0;
    // Only the item's existence counts here. Unlike a carried item it brings no amount to the
    // page, so the money does not follow.
    db::Found<OpenItem> item = customers_open_item(page, page.open_item_reference);
    if (item)
        return 0;
    return item.error ? item.error : msg::open_item_not_found;
}

// The agreement that prices the rows: valid on the document's date, and the customer's unless accepted.
Result agreement_typed(const PageEdit<Header>& edit)
{
    const Header& page = edit.page;
    return check_framework_agreement(page.agreement_code.view(), page.date, page.customer_code.view(), false,
                                     nullptr);
}

Result delivery_terms_typed(const PageEdit<Header>& edit)
{
    // The description is filled in by the call; a code that is not found is accepted, because only
    // a read error is answered.
    return take_delivery_terms(edit.page);
}

Result currency_typed(const PageEdit<Header>& edit)
{
    // Only the page's rates are renewed. Neither the rows nor the money are worked out again by
    // this check.
    return take_exchange_rate(edit.page);
}

// Fields that need the same follow-up share a function, as the four expenses do. Where the page
// holds an array, the tag picks the element: AD03 leads to carried item 0 and AD04 to item 1, so a
// tag paired with the wrong function would fill the other item. The customer's and the payment
// terms' codes have no entry here.
constexpr PageCheck<Header> header_checks[] = {
    {header_tags::agreement_code, agreement_typed},
    {header_tags::open_item_reference, open_item_reference_typed},
    {header_tags::accounting_causal_code, accounting_causal_typed},
    {header_tags::carrier_code, carrier_typed},
    {header_tags::second_carrier_code, second_carrier_typed},
    {header_tags::carrier_name, carrier_name_typed},
    {header_tags::second_carrier_name, second_carrier_name_typed},
    {header_tags::by_sender, sender_typed},
    {header_tags::by_recipient, recipient_typed},
    {Tag("DFN1"), first_advance_typed},
    {Tag("DFN2"), second_advance_typed},
    {Tag("DFM1"), advance_amount_typed},
    {Tag("DFM2"), advance_amount_typed},
    {Tag("DFX1"), advance_amount_typed},
    {Tag("DFX2"), advance_amount_typed},
    {Tag("AD03"), first_carried_item_typed},
    {Tag("AD04"), second_carried_item_typed},
    {header_tags::carried_items_payment, carried_money_typed},
    {Tag("DFT3"), carried_money_typed},
    {Tag("DFT4"), carried_money_typed},
    {header_tags::currency_code, currency_typed},
    {header_tags::delivery_terms_code, delivery_terms_typed},
    {header_tags::charge_expenses, charge_expenses_typed},
    {header_tags::date, date_typed},
    {header_tags::destination_code, destination_typed},
    {header_tags::packing_expenses, expenses_typed},
    {header_tags::transport_expenses, expenses_typed},
    {header_tags::collection_expenses, expenses_typed},
    {header_tags::other_expenses, expenses_typed},
    {header_tags::weight_text, weight_typed},
};

} // namespace

// An earlier document is named only under a causal of sales that adds to one
// of the customer's open items or takes from one; a causal that is none of
// them, or cannot be read, leaves the field as it is.
void offer_open_item_reference(ArchiveDesc& desc, const Header& page)
{
    if (is_blank(page.accounting_causal_code))
        return;
    AccountingCausal causal{};
    // This call serves for both the kind and the record. A failed read or a code not found gives
    // neither 4 nor 5, so the record is not looked at unless it was found.
    Result kind = get_tbcc_kind(page.accounting_causal_code.view(), &causal);
    if (kind != 4 && kind != 5)
        return;
    using Items = AccountingCausal::OpenItemManagement;
    bool offered = causal.open_item_management == Items::increase_item ||
                   causal.open_item_management == Items::decrease_item;
    // Locked and hidden go together in both directions, so a field hidden under one causal comes
    // back under the next that uses it. Text already in the field is not cleared.
    lock_card_field(desc, header_tags::open_item_reference, !offered);
    hide_card_field(desc, 1, header_tags::open_item_reference, !offered);
}

// The destination is a customer: its other address, or its own when it has none.
void take_destination(Header& page, const CustomerSupplier& party)
{
    // One test decides for all the lines, so that the two addresses are not mixed: a name or an
    // address alone is enough to take the other address whole. The destination's code is left to
    // the caller.
    bool other = !is_blank(party.destination_name) || !is_blank(party.destination_address);
    copy_text(page.destination_name, other ? party.destination_name : party.name);
    copy_text(page.destination_name_2, other ? party.destination_name_2 : party.name_2);
    copy_text(page.destination_address, other ? party.destination_address : party.address);
    copy_text(page.destination_town, other ? party.destination_town : party.town);
    copy_text(page.destination_postcode, other ? party.destination_postcode : party.postcode);
    copy_text(page.destination_province, other ? party.destination_province : party.province);
}

// Only the lines are blanked; the code and the agent are not touched.
void blank_destination(Header& page)
{
    page.destination_name = {};
    page.destination_name_2 = {};
    page.destination_address = {};
    page.destination_town = {};
    page.destination_postcode = {};
    page.destination_province = {};
}

void update_expenses_total(Header& page)
{
    // Added pair by pair under the company's settings: packing 10, transport 20, collection 2 and
    // other 5 give 30, then 32, then 37. The total is not kept in step by itself, so whoever
    // changes one of the four amounts calls this afterwards.
    business::CompanySettings company = company_settings();
    AmountPair total = business::add_amount_pair_to(company, page.packing_expenses, page.transport_expenses);
    total = business::add_amount_pair_to(company, total, page.collection_expenses);
    page.expenses_total = business::add_amount_pair_to(company, total, page.other_expenses);
}

// The summary and the totals worked out again, the maturities spread from
// them and the first three shown; `editing` is the header page while one of
// its fields is being checked.
void follow_money(ArchiveDesc& desc, Header* editing)
{
    // With no card shown there are no rows or page to work from, and the call does nothing.
    if (!card_view_of(desc))
        return;
    // The rows come from the card's work rows, while the header comes from `editing` when given,
    // so that a value still being checked counts already.
    DocumentMoney money = refresh_document_summary(desc, WorkRows(desc).all(), editing);
    auto follow = [&](Header& page) {
        DocumentMaturities& maturities = document_state().maturities;
        // Stamp duty is spread together with the taxable amount and VAT is handed over separately:
        // taxable 1000, stamp duty 2 and VAT 220 go on as 1002 and 220.
        AmountPair total =
            business::add_amount_pair_to(company_settings(), money.totals.taxable, money.totals.stamp_duty);
        follow_maturities(maturities, {page.payment_terms_code, page.date, total, money.totals.vat});
        show_first_maturities(page, maturities);
    };
    // A check writes to the page it was handed. Outside a check the shown page has to be opened
    // for editing, or the maturities would not reach it.
    if (editing)
        follow(*editing);
    else
        edit_page<Header>(desc, [&](const PageEdit<Header>& edit) { follow(edit.page); });
}

// The maturities window is offered for terms whose maturities are typed by hand.
void offer_maturities(ArchiveDesc& desc, const FixedText<8>& payment_terms_code)
{
    // Enables or greys the control and nothing more, so it has to be called again whenever the
    // terms' code changes.
    send_card_control(desc, item::fiscal_document_card::scad, WEnable, 0,
                      maturities_typed_by_hand(payment_terms_code) ? 1 : 0);
}

// The company's collection charges for the terms' maturities, when the customer is charged them;
// terms that could not be read leave the charges as they were.
Result update_collection_charges(Header& page)
{
    // Stays empty when the code is empty or the terms are not found, and the collection expenses
    // are then set to zero below. A failed read returns before that.
    std::optional<AmountPair> charges;
    if (!page.payment_terms_code.empty()) {
        db::Found<PaymentTerms> terms = get_tbpg_record(page.payment_terms_code.view());
        TRY(terms.error);
        // Terms that give no installment count are charged as one installment: a count of 0 is
        // passed as 1, a count of 3 as 3.
        if (terms)
            charges = business::compute_collection_charges(
                company_settings(), static_cast<int>(terms->payment_kind),
                std::max<int>(terms->installment_count, 1), static_cast<int>(page.charge_expenses));
    }
    // An amount typed by hand is overwritten here. The expenses' total is renewed at once, but the
    // summary is not: the caller follows with follow_money, as charge_expenses_typed does.
    page.collection_expenses = charges.value_or(AmountPair{});
    update_expenses_total(page);
    return 0;
}

// The first party found wins, in the order sender, recipient, carriers. A page with both a
// sender's mark and a carrier's name therefore answers sender; the field checks are what refuse
// such a mix while typing.
TransportBy transport_shown(const Header& page)
{
    if (!is_blank(page.by_sender))
        return TransportBy::sender;
    if (!is_blank(page.by_recipient))
        return TransportBy::recipient;
    if (!is_blank(page.carrier_name) || !is_blank(page.second_carrier_name))
        return TransportBy::carrier;
    return TransportBy::none;
}

// Both marks are written, so an old one goes when the party changes. A carrier has no mark of its
// own: for it, as for none, both are blanked, and the carriers' names, which this leaves alone,
// make the difference when transport_shown reads the page back.
void show_transport(Header& page, TransportBy by)
{
    page.by_sender.assign_cut(by == TransportBy::sender ? "X" : "");
    page.by_recipient.assign_cut(by == TransportBy::recipient ? "X" : "");
}

// Both totals are renewed whichever advance changed, so the callers need not say which. A taxable
// amount of 100 with VAT of 22 shows 122.
void update_advance_totals(Header& page)
{
    business::CompanySettings company = company_settings();
    page.first_advance_total = business::add_amount_pair_to(company, page.advance_invoices[0].taxable_amount,
                                                            page.advance_invoices[0].vat_amount);
    page.second_advance_total = business::add_amount_pair_to(company, page.advance_invoices[1].taxable_amount,
                                                             page.advance_invoices[1].vat_amount);
}

// The delivery terms' description beside their code; terms not found leave it, terms that
// cannot be read are the answer.
Result take_delivery_terms(Header& page)
{
    // The description is replaced only when a record is found, so text typed by hand stays under a
    // code that is not in the table.
    db::Found<DeliveryTerms> terms = record_named(DeliveryTerms::by_code, page.delivery_terms_code.view());
    if (terms)
        copy_text(page.carriage_text, terms->description);
    return terms.error;
}

// A foreign currency's two rates go with the document.
Result take_exchange_rate(Header& page)
{
    // Cleared before the look-up, so that a code without a record does not keep the rates of the
    // currency named before it.
    page.exchange_rate = {};
    db::Found<Currency> currency = record_named(Currency::by_code, page.currency_code.view());
    if (currency) {
        page.exchange_rate.lire = currency->lire_rate;
        page.exchange_rate.euro = currency->euro_rate;
    }
    return currency.error;
}

// The span points into a constant table that lasts as long as the program, so the caller may keep
// it.
std::span<const PageCheck<DocumentHeaderPageBuffer>> document_header_checks()
{
    return header_checks;
}

Result take_type_causals(Header& page, const DocumentType& type)
{
    // Both codes replace those on the page, blank ones included, before anything is checked. When
    // the warehouse causal is then refused, the page already holds the type's codes. The
    // accounting causal is neither checked here nor used to offer the open item reference.
    page.warehouse_causal_code = type.warehouse_causal_code;
    page.accounting_causal_code = type.accounting_causal_code;
    return take_warehouse_causal(page);
}

Result take_warehouse_causal(Header& page)
{
    // Cleared first, so that a blank, missing or refused causal does not leave the flag of the one
    // before it.
    document_state().vat_only = false;
    if (is_blank(page.warehouse_causal_code))
        return 0;
    db::Found<WarehouseCausal> causal =
        find_by_code(WarehouseCausal::by_code, page.warehouse_causal_code.view());
    if (!causal)
        return causal.error ? causal.error : msg::table_code_not_found;
    // Tested before the causal's values are copied, so a causal that does not suit the type's kind
    // leaves the page's warehouses and transport reason as they were. With no type chosen yet the
    // test is left out.
    if (const std::optional<DocumentType>& type = document_state().type)
        TRY(check_causal_for_doc_kind(static_cast<int>(type->kind), *causal));
    document_state().vat_only = causal->type == WarehouseCausal::Type::gift_unload;
    page.transport_reason = causal->transport_reason;
    page.exit_warehouse_code = causal->exit_warehouse_code;
    page.entry_warehouse_code = causal->entry_warehouse_code;
    StockMovement::Kind kind = kind_of_causal(*causal);
    FixedText<2> own;
    uint16_t ref = company_state().warehouse_ref;
    // The warehouse worked in is held as two characters in one 16-bit number, the first in the
    // high byte: 0x3031 gives 0x30 and 0x31, the text "01".
    own.assign_cut(std::string{static_cast<char>(ref >> 8), static_cast<char>(ref & 0xFF)});
    // A load needs no warehouse to leave from and an unload none to enter, so those stay blank if
    // the causal leaves them so. A kind that is neither gets both sides filled. This must follow
    // the copying of the causal's own warehouses above, which take precedence.
    if (kind != StockMovement::Kind::load && is_blank(page.exit_warehouse_code))
        page.exit_warehouse_code = own;
    if (kind != StockMovement::Kind::unload && is_blank(page.entry_warehouse_code))
        page.entry_warehouse_code = own;
    // Depots are taken as the causal gives them, blank included, with no fallback like that of the
    // warehouses.
    page.exit_depot_code = causal->exit_depot_code;
    page.entry_depot_code = causal->entry_depot_code;
    page.to_be_invoiced = causal->to_be_invoiced;
    return 0;
}

void take_customer(Header& page, const CustomerSupplier& party)
{
    copy_text(page.party_name, party.name);
    copy_text(page.party_name_2, party.name_2);
    copy_text(page.party_address, party.address);
    copy_text(page.party_town, party.town);
    copy_text(page.party_postcode, party.postcode);
    copy_text(page.party_province, party.province);
    copy_text(page.party_vat_number, party.vat_number);
    // Where the agent is the destination's, the one on the page is kept here and is replaced
    // further down only if the destination is filled from this customer.
    if (!agent_from_destination())
        copy_text(page.agent_code, party.agent_code);
    copy_text(page.payment_terms_code, party.payment_terms_code);
    copy_text(page.bank_code, party.bank_code);
    copy_text(page.company_bank_code, party.company_bank_code);
    copy_text(page.einvoice_office_code, party.einvoice_office_code);
    // The terms and this choice are what the collection charges rest on, but the charges are not
    // worked out here; update_collection_charges has to be called afterwards, and then
    // follow_money.
    page.charge_expenses = party.charge_expenses;
    page.group_delivery_notes = party.group_delivery_notes;
    page.price_list_number = party.price_list_number;
    copy_text(page.delivery_terms_code, party.delivery_terms_code);
    // The code has to be on the page before this call, which looks up the page's code and not the
    // customer's. A failed read is reported and the rest of the customer is still taken; the
    // currency below is handled in the same way.
    if (Result read = take_delivery_terms(page); failed(read))
        report_read_failure(read, DeliveryTerms::tag);
    copy_text(page.currency_code, party.currency_code);
    if (Result read = take_exchange_rate(page); failed(read))
        report_read_failure(read, Currency::tag);
    // A destination already chosen is kept together with its agent. With none, the customer
    // becomes its own destination, under its own code.
    if (is_blank(page.destination_code)) {
        copy_text(page.destination_code, party.code);
        take_destination(page, party);
        if (agent_from_destination())
            copy_text(page.agent_code, party.agent_code);
    }
}

} // namespace velto
