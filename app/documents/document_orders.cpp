/*
 * Takes a customer order into a fiscal document, header and rows apart. The header is either
 * copied onto the page field by field or compared with it through one table of captions and tests,
 * whose hits are listed to the user. Each row passes a chain: rows not worth taking are dropped,
 * the article is read, the stock may reduce or refuse the quantity, and what is left becomes a
 * document row that points back to its order row. The stock check counts the document's rows plus
 * those taken so far, so the order of taking decides which row gets scarce stock.
 */
#include "app/documents/document_orders.h"

#include "app/cards/description_rows.h"
#include "app/documents/document_header.h"
#include "app/orders/order_card_parts.h"
#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "app/shell/dictionary.h"
#include "app/shell/lookups.h"
#include "app/shell/message_boxes.h"
#include "app/shell/prompts.h"
#include "app/warehouse/movement_orders.h"
#include "app/warehouse/stock_movement_rows.h"
#include "business/amounts.h"
#include "business/order_fulfilment.h"
#include "business/stock.h"
#include "database/db.h"
#include "records/currency.h"
#include "records/customer_order_row.h"
#include "records/delivery_terms.h"
#include "resources/documents/document_orders.h"

#include <cstdio>
#include <functional>
#include <string>

namespace velto {

namespace {

using Header = DocumentHeaderPageBuffer;

// A field never typed holds zeros, which the page would show as such.
template <class To, class From>
void copy_text(To& to, const From& from)
{
    // A text without a zero is kept whole: find then answers npos, and substr(0, npos) takes
    // everything.
    std::string_view text = from.view();
    to.assign_cut(text.substr(0, text.find('\0')));
}

// Both sides go through stored_text, so the two fields may be of different types and lengths.
template <class A, class B>
bool same_text(const A& a, const B& b)
{
    return stored_text(a.view()) == stored_text(b.view());
}

// ---- The header

// The document's header as the order is compared with: its page, and the
// carriage text it keeps beside it.
struct HeaderShown
{
    // Held by reference, as the view below holds its text, so a HeaderShown must not outlive what
    // it was made from; accept_order_header builds one for the length of a single test.
    const Header& page;
    std::string_view carriage_text;
};

// An order field the document's header may differ from, by its tag and caption.
struct HeaderDifference
{
    const char* caption;
    // True puts the caption on the user's list. The order is the first argument and the document's
    // header the second.
    std::function<bool(const CustomerOrder&, const HeaderShown&)> differs;
};

// The two members are template arguments, so each pair of fields makes a plain function that can
// stand in the table without a lambda of its own.
template <auto OrderField, auto PageField>
bool texts_differ(const CustomerOrder& order, const HeaderShown& shown)
{
    return !same_text(order.*OrderField, shown.page.*PageField);
}

// For fields that are not text, such as the price list number or the yes/no marks. Only operator==
// is asked of them.
template <auto OrderField, auto PageField>
bool values_differ(const CustomerOrder& order, const HeaderShown& shown)
{
    return !(order.*OrderField == shown.page.*PageField);
}

// Built at the first call and kept; the order of the lines is the order of the captions in the
// message. copy_order_header has its own list of fields, so a new header field that is both copied
// and compared has to be added in both places.
const std::vector<HeaderDifference>& header_differences()
{
    using O = CustomerOrder;
    using H = Header;
    using S = HeaderShown;
    static const std::vector<HeaderDifference> all = {
        {"Destinazione", texts_differ<&O::destination_code, &H::destination_code>},
        {"Causale di magazzino", texts_differ<&O::warehouse_causal_code, &H::warehouse_causal_code>},
        {"Causale del trasporto", texts_differ<&O::transport_reason, &H::transport_reason>},
        {"Magazzino di uscita", texts_differ<&O::exit_warehouse_code, &H::exit_warehouse_code>},
        {"Titolo di deposito di uscita", texts_differ<&O::exit_depot_code, &H::exit_depot_code>},
        {"Magazzino di entrata", texts_differ<&O::entry_warehouse_code, &H::entry_warehouse_code>},
        {"Titolo di deposito di entrata", texts_differ<&O::entry_depot_code, &H::entry_depot_code>},
        {"Agente", texts_differ<&O::agent_code, &H::agent_code>},
        {"Riferimento ordine", texts_differ<&O::order_reference, &H::order_reference>},
        {"Condizioni di pagamento", texts_differ<&O::payment_terms_code, &H::payment_terms_code>},
        {"Banca del cliente", texts_differ<&O::bank_code, &H::bank_code>},
        {"Banca dell'azienda", texts_differ<&O::company_bank_code, &H::company_bank_code>},
        {"Listino", values_differ<&O::price_list_number, &H::price_list_number>},
        {"Valuta", texts_differ<&O::currency_code, &H::currency_code>},
        {"Sconto generale", texts_differ<&O::general_discount, &H::general_discount>},
        {"Addebito spese", values_differ<&O::charge_expenses, &H::charge_expenses>},
        {"Raggruppa DdT", values_differ<&O::group_delivery_notes, &H::group_delivery_notes>},
        {"DdT da fatturare", values_differ<&O::to_be_invoiced, &H::to_be_invoiced>},
        {"Trasporto a cura del mittente",
         [](const O& order, const S& shown) {
             // Only a mark the page carries is tested: with by_sender blank this line never
             // differs, whoever the order names. A page marked by_sender is listed against an
             // order carried by the recipient or by a carrier. The recipient's test below mirrors
             // it.
             return !is_blank(shown.page.by_sender) && order.transport_by != O::TransportBy::sender;
         }},
        {"Trasporto a cura del destinatario",
         [](const O& order, const S& shown) {
             return !is_blank(shown.page.by_recipient) && order.transport_by != O::TransportBy::recipient;
         }},
        {"Vettore", texts_differ<&O::carrier_name, &H::carrier_name>},
        {"2° vettore", texts_differ<&O::second_carrier_name, &H::second_carrier_name>},
        {"Resa",
         [](const O& order, const S& shown) {
             // The carriage text is not a member of the page, so texts_differ cannot reach it and
             // the comparison is written out.
             return stored_text(order.carriage_text.view()) != stored_text(shown.carriage_text);
         }},
        // An order not to be grouped with others is pointed out to a document that already has rows of its
        // customer.
        {"Raggruppa ordini", [](const O& order, const S&) { return order.group_orders == YesNo::no; }},
    };
    return all;
}

// ---- The rows

bool descriptive(const CustomerOrderRow& row)
{
    // Asked here for the whole take-up, so that the choice of quantity, the article lookup and the
    // copying agree on which rows are text alone.
    return business::is_text_row(row);
}

// Makes a row of text: the shared descriptive code and -1 in place of an article's id. The
// reference rows and the order's own text rows both come from here.
FiscalDocumentRow descriptive_row(std::string_view text)
{
    FiscalDocumentRow row{};
    row.article_code.assign_cut(descriptive_row_code);
    row.article_id = -1;
    row.description.assign_cut(text);
    // The flags are cleared first, so the row ends with these four print marks and no other.
    row.flags = {};
    for (auto bit :
         {FiscalDocumentRow::Flags::print_on_orders, FiscalDocumentRow::Flags::print_on_delivery_notes,
          FiscalDocumentRow::Flags::print_on_other_documents,
          FiscalDocumentRow::Flags::print_on_fulfilment_list})
        row.flags.set(bit);
    return row;
}

// "Ordine Nr.57/12 del 03/03/17", as the company's reference options compose it,
// and the customer's own reference on a row of its own.
std::vector<FiscalDocumentRow> reference_rows(const CustomerOrder& order, uint16_t options)
{
    constexpr size_t date_follows_up_to = 17; // a longer text leaves the date to a row of its own
    std::vector<FiscalDocumentRow> rows;
    std::string text = "Ordine";
    // Bits 0x2 and 0x4 choose the order's id and its number; "Nr." is written when either is
    // there, the slash only when both are. With id 57 and number 12, 0x6 gives "Ordine Nr.57/12",
    // 0x2 gives "Ordine Nr.57", 0x4 gives "Ordine Nr.12", and neither leaves "Ordine" alone.
    if (options & 0x6)
        text += " Nr.";
    if (options & 0x2)
        text += std::to_string(order.header.id);
    if (options & 0x4)
        text += ((options & 0x2) ? "/" : "") + std::to_string(order.number);
    if (options & 0x8) {
        std::string date = " del " + short_date(order.date);
        // The length is measured before the date is added. "Ordine Nr.1057/12" has 17 characters
        // and keeps the date beside it; "Ordine Nr.1057/123" has 18, so it goes out as a row and
        // the date starts the next one.
        if (text.size() > date_follows_up_to) {
            rows.push_back(descriptive_row(text));
            // Drops the leading space, which is there only to join the date to a text before it.
            text = date.substr(1);
        } else
            text += date;
    }
    rows.push_back(descriptive_row(text));
    if (options & 0x10) {
        std::string reference = stored_text(order.order_reference.view());
        // Up to 23 characters the reference follows the prefix "Vs Rif "; from 24 on it stands
        // without it, leaving the room to the customer's text.
        rows.push_back(
            descriptive_row(reference.size() > 23 ? reference : "Vs Rif " + reference.substr(0, 23)));
    }
    return rows;
}

// The order row as the document row that fulfils it, `quantity` of it.
FiscalDocumentRow document_row_of(const CustomerOrder& order, const CustomerOrderRow& from,
                                  const Quantity& quantity)
{
    FiscalDocumentRow row{};
    // A text row gets its code, article id and print marks from descriptive_row; an article row
    // brings its own. Prices, VAT and the links to the order are filled for both below.
    if (descriptive(from)) {
        row = descriptive_row(from.description.view());
    } else {
        copy_text(row.article_code, from.article_code);
        copy_text(row.description, from.description);
        row.article_id = from.article_id;
    }
    copy_text(row.unit, from.unit);
    row.quantity = quantity;
    row.unit_price = from.unit_price;
    copy_text(row.discount, from.discount);
    copy_text(row.vat_code, from.vat_code);
    row.vat_rate = from.vat_rate;
    // These fields lead from the document back to what it fulfils. The row is named by its own
    // row_number, not by its position among the order's rows, just as OrderRowWanted names it.
    row.order_id = order.header.id;
    row.order_row_number = from.row_number;
    row.order_number = order.number;
    copy_text(row.agent_code, from.agent_code);
    row.fixed_commission = from.fixed_commission;
    row.variable_commission = from.variable_commission;
    copy_text(row.internal_reference, from.internal_reference);
    copy_text(row.agreement_code, from.agreement_code);
    row.surcharge_percent = from.surcharge_percent;
    copy_text(row.account_code, from.account_code);
    copy_text(row.currency_code, from.currency_code);
    row.net_unit_price = from.net_unit_price;
    // What is delivered now, not all that was ordered: packages, weight and
    // transport per unit follow it.
    row.fiscal_quantity = quantity;
    row.fiscal_unit_price = from.fiscal_unit_price;
    row.unit_price_with_vat = from.unit_price_with_vat;
    row.purchase_price = from.purchase_price;
    row.sale_price = from.sale_price;
    row.reference_cost = from.reference_cost;
    row.extra_number = from.extra_number;
    row.extra_quantity = from.extra_quantity;
    if (!descriptive(from)) {
        using From = CustomerOrderRow::Flags;
        using To = FiscalDocumentRow::Flags;
        // Order rows and document rows have separate flag types, so each mark is carried over by
        // name instead of copying the bits whole. Other flags of the order row stay behind.
        row.flags.set(To::print_on_orders, from.flags.has(From::print_on_orders));
        row.flags.set(To::print_on_delivery_notes, from.flags.has(From::print_on_delivery_notes));
        row.flags.set(To::print_on_other_documents, from.flags.has(From::print_on_other_documents));
        row.flags.set(To::print_on_fulfilment_list, from.flags.has(From::print_on_fulfilment_list));
    }
    return row;
}

// Adds up one article's quantity over the rows. A blank article code ends the list, so a row
// placed after one is not counted; whoever adds rows to be counted must put them before it.
Quantity quantity_in_rows(std::span<const FiscalDocumentRow> rows, const FixedText<16>& code)
{
    Quantity sum;
    for (const FiscalDocumentRow& row : rows) {
        if (is_blank(row.article_code))
            break;
        if (row.article_code == code)
            sum += row.quantity;
    }
    return sum;
}

// What the stock lets go out of `wanted`, when the company limits fulfilment to it; none skips the row.
std::optional<Quantity> available_quantity(const CustomerOrder& order, const Article& article,
                                           const Quantity& wanted, std::span<const FiscalDocumentRow> rows)
{
    // Both conditions are needed: the article is managed by stock and the company has the check's
    // lowest bit on. Otherwise the wanted quantity passes untouched.
    bool limited =
        article.stock_management == YesNo::yes && (company_state().status.check_stock_on_fulfilment & 1) != 0;
    if (!limited)
        return wanted;
    // An order without an exit depot is checked against depot "01". A depot title that has no slot
    // counts as holding nothing, so a limited article is then skipped rather than let through.
    std::string_view depot = is_blank(order.exit_depot_code) ? "01" : order.exit_depot_code.view();
    std::optional<int> slot = business::get_deposit_title_slot(business::code2_of(depot));
    // The stock figures follow the year worked in: index 2 while the company works in the previous
    // year, 0 otherwise.
    size_t year = company_state().previous_year ? 2 : 0;
    Quantity available = slot ? article.stock[year].depot_stock[static_cast<size_t>(*slot)] : Quantity{};
    // The rows already in the document, and those taken earlier in this run, still have to leave
    // the same stock.
    available -= quantity_in_rows(rows, article.code);
    // Tested before the wanted quantity, so stock that is used up, or negative after the
    // subtraction, skips the row even when partial fulfilment is allowed.
    if (available < Quantity::from_text("1", 3))
        return std::nullopt;
    if (available >= wanted)
        return wanted;
    // With 10 in stock and 4 in the rows, 6 are left: a wanted 5 is taken in full, while a wanted
    // 8 becomes 6 if the order allows partial fulfilment and skips the row if it does not.
    return order.partial_fulfilment == YesNo::yes ? std::optional<Quantity>(available) : std::nullopt;
}

// The row must have something to show, a print mark for delivery notes or other documents or an
// ordered quantity, and, unless it is text, a positive quantity to take. An article row delivered
// whole, with 0 open, is therefore left out, while a printed text row passes with quantity 0.
bool worth_taking(const CustomerOrderRow& row, const Quantity& quantity)
{
    using Flag = CustomerOrderRow::Flags;
    bool printed =
        row.flags.has(Flag::print_on_delivery_notes) || row.flags.has(Flag::print_on_other_documents);
    return (printed || !row.quantity.is_zero()) && (descriptive(row) || quantity.sign() > 0);
}

} // namespace

Result find_order_for_document(int32_t number, CustomerOrder& order)
{
    return find_customer_order_to_fulfil(number, order);
}

// The order of the steps matters where a helper is handed the page alone: the currency code goes
// in before its exchange rate is taken, the expenses before their total, and the advance invoices
// before theirs.
void copy_order_header(const CustomerOrder& order, Header& page)
{
    copy_text(page.customer_code, order.customer_code);
    copy_text(page.party_name, order.party_name);
    copy_text(page.party_name_2, order.party_name_2);
    copy_text(page.party_address, order.party_address);
    copy_text(page.party_town, order.party_town);
    copy_text(page.party_postcode, order.party_postcode);
    copy_text(page.party_province, order.party_province);
    copy_text(page.party_vat_number, order.party_vat_number);
    copy_text(page.destination_code, order.destination_code);
    copy_text(page.destination_name, order.destination_name);
    copy_text(page.destination_name_2, order.destination_name_2);
    copy_text(page.destination_address, order.destination_address);
    copy_text(page.destination_town, order.destination_town);
    copy_text(page.destination_postcode, order.destination_postcode);
    copy_text(page.destination_province, order.destination_province);
    copy_text(page.warehouse_causal_code, order.warehouse_causal_code);
    copy_text(page.transport_reason, order.transport_reason);
    copy_text(page.exit_warehouse_code, order.exit_warehouse_code);
    copy_text(page.exit_depot_code, order.exit_depot_code);
    copy_text(page.entry_warehouse_code, order.entry_warehouse_code);
    copy_text(page.entry_depot_code, order.entry_depot_code);
    copy_text(page.agent_code, order.agent_code);
    copy_text(page.order_reference, order.order_reference);
    copy_text(page.payment_terms_code, order.payment_terms_code);
    copy_text(page.bank_code, order.bank_code);
    copy_text(page.company_bank_code, order.company_bank_code);
    page.price_list_number = order.price_list_number;
    copy_text(page.currency_code, order.currency_code);
    // There is no result to answer with, so a rate that cannot be read is reported here and the
    // copying goes on with the remaining fields.
    if (Result read = take_exchange_rate(page); failed(read))
        report_read_failure(read, Currency::tag);
    copy_text(page.general_discount, order.general_discount);
    page.charge_expenses = order.charge_expenses;
    page.group_delivery_notes = order.group_delivery_notes;
    page.to_be_invoiced = order.to_be_invoiced;
    // Who carries: the sender's or the recipient's mark, or the order's carriers.
    using By = CustomerOrder::TransportBy;
    show_transport(page, order.transport_by == By::sender      ? FiscalDocument::TransportBy::sender
                         : order.transport_by == By::recipient ? FiscalDocument::TransportBy::recipient
                                                               : FiscalDocument::TransportBy::none);
    // The carriers' names are copied only when a carrier transports; in the other cases they stay
    // as show_transport left them. The carriers' codes further down are copied whatever the order
    // says.
    if (order.transport_by == By::carrier) {
        copy_text(page.carrier_name, order.carrier_name);
        copy_text(page.second_carrier_name, order.second_carrier_name);
    }
    copy_text(page.goods_appearance, order.goods_appearance);
    page.package_count = order.package_count;
    copy_text(page.weight_text, order.weight_text);
    page.packing_expenses = order.packing_expenses;
    page.transport_expenses = order.transport_expenses;
    page.collection_expenses = order.collection_expenses;
    page.other_expenses = order.other_expenses;
    // The four expenses alone: the stamp duty is no expense of the rows' taxable.
    update_expenses_total(page);
    copy_text(page.notes, order.notes);
    copy_text(page.accounting_causal_code, order.accounting_causal_code);
    copy_text(page.open_item_reference, order.open_item_reference);
    copy_text(page.agreement_code, order.agreement_code);
    copy_text(page.delivery_terms_code, order.delivery_terms_code);
    copy_text(page.traceability_reference, order.traceability_reference);
    copy_text(page.carrier_code, order.carrier_code);
    copy_text(page.second_carrier_code, order.second_carrier_code);
    copy_text(page.einvoice_office_code, order.einvoice_office_code);
    page.advance_invoices = order.advance_invoices;
    update_advance_totals(page);
}

// Writes into the document itself, not its page. The delivery terms are read last, so when that
// read fails the other fields have already been carried.
Result carry_order_header(const CustomerOrder& order, FiscalDocument& document)
{
    copy_text(document.volume_text, order.volume_text);
    document.intra_eu = order.intra_eu;
    // The two enumerations are separate types and the cast keeps the number, so a mode must have
    // the same value in both.
    document.transport_mode = static_cast<decltype(document.transport_mode)>(order.transport_mode);
    document.variation_note = order.variation_note;
    copy_text(document.additional_reference_1, order.additional_reference_1);
    copy_text(document.additional_reference_2, order.additional_reference_2);
    if (order_card_options().edition)
        document.actual_delivery_date = order.delivery_date;
    // With no delivery terms on the order, or with a code that is not found, the document keeps
    // the carriage text it had; neither is an error.
    if (is_blank(order.delivery_terms_code))
        return 0;
    db::Found<DeliveryTerms> terms = find_by_code(DeliveryTerms::by_code, order.delivery_terms_code.view());
    TRY(terms.error);
    if (terms)
        copy_text(document.carriage_text, terms->description);
    return 0;
}

bool accept_order_header(const CustomerOrder& order, const Header& page, std::string_view carriage_text)
{
    std::string listed;
    for (const HeaderDifference& difference : header_differences())
        if (difference.differs(order, HeaderShown{page, carriage_text}))
            listed += std::string(difference.caption) + "\n";
    // No question is asked when nothing differs, so the caller can go through here for any order.
    if (listed.empty())
        return true;
    // The fields one to a line between the two texts.
    std::string text = dictionary_text(text::order_header_differs).value_or("") + "\n" + listed + "\n" +
                       dictionary_text(text::order_header_differs_end).value_or("");
    // Answer 0 goes on and any other refuses the order. A text the dictionary does not give
    // becomes empty, and the captions are still shown.
    return ask_text(text, buttons::accept) == 0;
}

Result order_rows_for_document(const business::CompanySettings& company, const CustomerOrder& order,
                               const std::optional<std::vector<OrderRowWanted>>& wanted,
                               std::span<const FiscalDocumentRow> in_document, int32_t& last_referenced,
                               OrderRowsTaken& out)
{
    // `out` is meant to be read on success alone: `taken` grows while the rows are worked through,
    // whereas `rows` is filled at the very end.
    out = {};
    std::vector<CustomerOrderRow> rows;
    // The rows are read in full first, so the article lookups run after this loop is over and the
    // rows can be visited in the order `wanted` asks for.
    TRY(db::for_each_detail<CustomerOrderRow>(order.header.id, [&](const CustomerOrderRow& row) {
        rows.push_back(row);
        return Result{0};
    }));
    std::vector<FiscalDocumentRow> taken;
    // A copy of the document's rows that grows with each row taken, so two order rows of one
    // article share its stock. With 10 in stock and two rows of 6, the first takes 6 and the
    // second sees only 4.
    std::vector<FiscalDocumentRow> counted(in_document.begin(), in_document.end());
    // A row whose article is gone is left out; one whose article cannot be
    // read stops the take-up, so that no row goes missing unseen.
    auto take = [&](const CustomerOrderRow& row, Quantity quantity) -> Result {
        // Comes before the article is read, so a row with nothing left to deliver cannot stop the
        // take-up because of its article.
        if (!worth_taking(row, quantity))
            return 0;
        if (!descriptive(row)) {
            db::Found<Article> article = find_article_in(row.article_code.view(), order.exit_warehouse_code);
            TRY(article.error);
            if (!article)
                return 0;
            // From here on the quantity may be smaller than asked, and the document row and the
            // entry in out.taken must both carry the reduced one.
            std::optional<Quantity> available = available_quantity(order, *article, quantity, counted);
            if (!available)
                return 0;
            quantity = *available;
        }
        FiscalDocumentRow made = document_row_of(order, row, quantity);
        taken.push_back(made);
        // Put in front, not at the end: quantity_in_rows stops at the first blank article code,
        // and the document's rows may end in blank ones that would hide anything appended.
        counted.insert(counted.begin(), made);
        out.taken.push_back({row.row_number, quantity});
        return 0;
    };
    if (!wanted) {
        // A text row has no open quantity to work out; it is offered with zero, which worth_taking
        // accepts for text.
        for (const CustomerOrderRow& row : rows)
            TRY(take(row, descriptive(row) ? Quantity{} : business::open_quantity(company, row)));
    } else {
        // The rows follow the order of `wanted`, each with the quantity asked there and not the
        // open one. A row number the order does not have matches nothing and is passed over.
        for (const OrderRowWanted& one : *wanted)
            for (const CustomerOrderRow& row : rows)
                if (row.row_number == one.row_number)
                    TRY(take(row, one.quantity));
    }
    // Rows whose code starts with "#" do not count as goods, so an order that yields only those,
    // or no row at all, is refused. The test comes before the reference rows are made, and
    // last_referenced stays as it was on refusal.
    if (std::none_of(taken.begin(), taken.end(),
                     [](const FiscalDocumentRow& row) { return !row.article_code.view().starts_with("#"); }))
        return msg::order_without_rows_to_take;
    uint16_t options = company_state().status.order_reference_options.bits();
    // Bit 0x1 turns the reference rows on. last_referenced changes only when they are written, so
    // a second take-up from the same order adds its rows without repeating the heading.
    if ((options & 0x1) && last_referenced != order.header.id) {
        out.rows = reference_rows(order, options);
        last_referenced = order.header.id;
    }
    out.rows.insert(out.rows.end(), taken.begin(), taken.end());
    return 0;
}

} // namespace velto
