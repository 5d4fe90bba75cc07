/*
 * Prints a supplier or customer order, in as many copies as its document type asks for, through
 * one set of templates that a traits type adapts to each kind of order. The document type is read
 * first, since it settles copies, printer slot and layout; the run is then opened, and each copy
 * gets its heading, its rows and its summary in that order. The rows add up the goods total that
 * the summary prints, so they must come first. Record lookups go through one shared reader that
 * remembers a failure, and a failed read ends the print with that error. The VAT and order totals
 * are worked out from the order's full rows, not from the merged lines on paper.
 */
#include "resources/orders/order_prints.h"

#include "app/orders/customer_order_print.h"
#include "app/orders/order_card_parts.h"
#include "app/orders/order_rows.h"
#include "app/orders/order_work_rows.h"
#include "app/orders/supplier_order_print.h"
#include "app/orders/supplier_order_rows.h"
#include "app/print/address_lines.h"
#include "app/print/print_run.h"
#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "app/shell/lookups.h"
#include "app/shell/prompts.h"
#include "business/amounts.h"
#include "business/discount_formula.h"
#include "records/bank.h"
#include "records/carrier.h"
#include "records/company_bank.h"
#include "records/customer_supplier.h"
#include "records/delivery_terms.h"
#include "records/document_type.h"
#include "records/framework_agreement.h"
#include "records/payment_terms.h"
#include "records/vat_code.h"

#include <algorithm>
#include <type_traits>

namespace velto {

namespace {

// What tells the two prints apart.
template <class Order>
struct PrintKind;

// The members here must keep the names used in the other specialisation, as the templates below
// reach them through PrintKind. What this one lacks, paid and agreement_party, is tested for with
// requires, so those parts drop out of a supplier's print at compile time.
template <>
struct PrintKind<SupplierOrder>
{
    using Row = SupplierOrderRow;
    using Report = SupplierOrderPrint;
    // The first tag goes to the print run as its busy tag, the second as its report tag.
    static constexpr Tag busy{"DBAQ"}, report{"PRAQ"};
    static constexpr const char* default_title = "Ordine a Fornitore";
    static constexpr bool with_iban = false; // the supplier is not paid into our bank
    static const FixedText<6>& party(const SupplierOrder& order) { return order.supplier_code; }
    // Read from the company's status at each call, and separately for each kind of order, so
    // supplier orders can merge while customer orders do not.
    static bool merges_rows() { return company_state().status.merge_supplier_order_rows == 1; }
    // Turns the stored rows into work rows first, because supplier_order_money takes those. A row
    // for which no work row comes back is left out of the totals.
    static business::OrderMoney money(const business::CompanySettings& company, const SupplierOrder& order,
                                      std::span<const SupplierOrderRow> rows)
    {
        std::vector<SupplierOrderWorkRow> work;
        for (const SupplierOrderRow& row : rows)
            if (std::optional<SupplierOrderWorkRow> made = supplier_order_work_row(
                    company, row, std::nullopt, order.general_discount.view(), RowCopy::none))
                work.push_back(*made);
        return supplier_order_money(work, order);
    }
};

// Adds two members that the supplier's side has not: agreement_party and paid. Their mere presence
// switches on the agreement line under a row and the settled section after the totals.
template <>
struct PrintKind<CustomerOrder>
{
    using Row = CustomerOrderRow;
    using Report = CustomerOrderPrint;
    static constexpr Tag busy{"DBOR"}, report{"PROR"};
    static constexpr const char* default_title = "Conferma d'Ordine";
    static constexpr bool with_iban = true; // the customer pays into the bank the order names
    static const FixedText<6>& party(const CustomerOrder& order) { return order.customer_code; }
    static bool merges_rows() { return company_state().status.merge_customer_order_rows == 1; }
    // In the customer edition a row under a framework agreement names whose agreement it is.
    static std::string agreement_party(Reads& reads, const CustomerOrderRow& row)
    {
        // An empty text means no line under the row. It also comes back when the agreement or its
        // customer is not found, or the agreement names no customer.
        if (!order_card_options().edition || is_blank(row.agreement_code))
            return {};
        std::optional<FrameworkAgreement> agreement =
            reads.named(FrameworkAgreement::by_code, row.agreement_code.view());
        if (!agreement || is_blank(agreement->customer_code))
            return {};
        std::optional<CustomerSupplier> party =
            reads.named(CustomerSupplier::by_code, agreement->customer_code.view());
        // The name is cut to 20 characters before trimming, so a cut that falls just after a space
        // leaves no blank at the end.
        return party ? trimmed(party->name.view().substr(0, 20)) : std::string();
    }
    // What the customer paid ahead: both advance invoices, taxable and VAT, and the deposit.
    static AmountPair paid(const business::CompanySettings& company, const CustomerOrder& order)
    {
        // Starts from the deposit and adds taxable plus VAT of each advance: a deposit of 100 with
        // advances of 200 + 44 and 50 + 11 gives 405. Unused advances at zero change nothing.
        AmountPair paid = order.deposit_paid;
        for (const AdvanceInvoice& advance : order.advance_invoices)
            paid = business::add_amount_pair_to(
                company, paid,
                business::add_amount_pair_to(company, advance.taxable_amount, advance.vat_amount));
        return paid;
    }
    // Prices every row afresh from its stored price, quantity, discount and surcharge, then hands
    // the rows to compute_order_money with the general discount and the expenses. The general
    // discount is passed to the row pricing here, unlike in row_amount, which leaves it out.
    static business::OrderMoney money(const business::CompanySettings& company, const CustomerOrder& order,
                                      std::span<const CustomerOrderRow> rows)
    {
        std::vector<business::OrderSummaryRow> summed;
        for (const CustomerOrderRow& row : rows) {
            // Rows whose article starts with "#" are text, and a row without a VAT code has no VAT
            // line to be summed under; both stay out of the money.
            if (row.article_code.view().starts_with("#") || trimmed(row.vat_code.view()).empty())
                continue;
            OrderRowFigures figures;
            price_order_row(company, business::RowKind::customer_order, figures, row.unit_price, row.quantity,
                            row.discount.view(), row.surcharge_percent, order.general_discount.view());
            business::OrderSummaryRow summary;
            summary.row.vat_code = row.vat_code;
            summary.row.gross = figures.gross;
            summary.row.net = figures.net;
            summary.row.quantity = row.quantity;
            summary.net_unit_price = figures.net_unit_price;
            // The summary row carries the ordered quantity twice, as the row's own and as ordered,
            // beside what was fulfilled and what was cancelled.
            summary.ordered = row.quantity;
            summary.fulfilled = row.fulfilled_quantity;
            summary.not_fulfillable = row.cancelled_quantity;
            summed.push_back(summary);
        }
        return compute_order_money(summed, business::formula_text(order.general_discount.view()),
                                   order_expenses(company, order));
    }
};

// A layout an order prints with: its report and the tags of its sections,
// which the order layouts all have alike.
struct OrderLayout
{
    // The tag a document type can name the layout by; it stays empty when the layout is taken as
    // the kind's own default, where nothing is searched by name.
    Tag name;
    int32_t id = 0;
    Tag heading, row, text_row, vat_heading, vat_line, totals, note;
    Tag settled; // what was paid ahead and what is still due; none in a layout without it
};

// Builds the layout at compile time from the report's generated sections type, so a report lacking
// one of the common sections fails to compile. Only settled is optional.
template <class Report>
constexpr OrderLayout order_layout(Tag name)
{
    using S = typename Report::sections;
    OrderLayout layout{name,           Report::id,  S::heading, S::row, S::text_row,
                       S::vat_heading, S::vat_line, S::totals,  S::note};
    // Without this section the tag stays empty, which tests false, and summary() then skips the
    // settled part.
    if constexpr (requires { S::settled; })
        layout.settled = S::settled;
    return layout;
}

// The layouts a document type may name. The list is shared by both kinds of order, so a supplier
// order whose type names the customer layout prints with it. A new layout must be added here to be
// found by name.
constexpr OrderLayout order_layouts[] = {
    order_layout<SupplierOrderPrint>(Tag("AQD1")),
    order_layout<CustomerOrderPrint>(Tag("ORD1")),
};

// The layout the order's type names, else its kind's own; none when the type names one the program lacks.
template <class Order>
std::optional<OrderLayout> layout_for(const std::optional<DocumentType>& type)
{
    using Report = typename PrintKind<Order>::Report;
    // A missing type and a layout tag of 0 both give the empty tag, hence the kind's own layout.
    Tag name = type && type->layout_tag != 0 ? Tag(static_cast<uint32_t>(type->layout_tag)) : Tag();
    if (!name)
        return order_layout<Report>(Tag());
    for (const OrderLayout& layout : order_layouts)
        if (layout.name == name)
            return layout;
    // A named layout that is not in the list does not fall back to the default: print_order tells
    // the user and prints nothing.
    return std::nullopt;
}

// What one print works on, shared by all its copies. The order is held by reference and the rows
// as a span, so both must outlive it; the company's settings are copied once, so every figure of
// the print is worked out with the same ones.
template <class Order>
struct Printed
{
    using Row = typename PrintKind<Order>::Row;
    const Order& order;
    std::span<const Row> rows;
    business::CompanySettings company = company_settings();
    // What the print looks up as it goes: a read that failed refuses the print.
    mutable Reads reads;
    // Sums are kept as amount pairs, and the half to print is picked here at the last moment. Any
    // pair put on paper must pass through this, or the columns would mix the two halves.
    Amount shown(const AmountPair& pair) const { return business::working_half(company, pair); }
};

// The number comes as a parameter and not from the order. With number 125 and suffix "A" the text
// is "N. 125/A"; with 0 or less it is "Non confermato", and the suffix is dropped.
template <class Order>
std::string number_text(const Order& order, int32_t number)
{
    if (number <= 0)
        return "Non confermato";
    std::string text = "N. " + std::to_string(number);
    if (std::string suffix = trimmed(order.suffix.view()); !suffix.empty())
        text += "/" + suffix;
    return text;
}

// The type's description serves as title; a type not found or with a blank description gives the
// kind's default title.
template <class Order>
std::string title_of(const Order& order, Reads& reads)
{
    if (std::optional<DocumentType> type = reads.named(DocumentType::by_code, order.type_code.view()))
        if (std::string title = trimmed(type->description.view()); !title.empty())
            return title;
    return PrintKind<Order>::default_title;
}

// The requested date and the carriage on one line. The carriage text stored in the order wins over
// the delivery terms' description, which is looked up only when that text is blank, so wording
// changed on a single order is what prints.
template <class Order>
std::string delivery_text(const Order& order, Reads& reads)
{
    std::string text;
    if (!order.delivery_date.is_null()) {
        text = "Consegna richiesta: " + day_text(order.delivery_date);
    }
    std::string carriage = trimmed(order.carriage_text.view());
    if (carriage.empty())
        if (std::optional<DeliveryTerms> terms =
                reads.named(DeliveryTerms::by_code, order.delivery_terms_code.view()))
            carriage = trimmed(terms->description.view());
    return joined({text, carriage.empty() ? "" : "Porto: " + carriage}, "  ");
}

// The default case takes both a carrier and no choice at all: the stored name decides, and with a
// blank name the line stays empty.
template <class Order>
std::string carrier_text(const Order& order)
{
    using By = typename Order::TransportBy;
    switch (order.transport_by) {
    case By::sender:
        return "Trasporto a cura del mittente";
    case By::recipient:
        return "Trasporto a cura del destinatario";
    default:
        break;
    }
    std::string carrier = trimmed(order.carrier_name.view());
    return carrier.empty() ? std::string() : "Vettore: " + carrier;
}

// Fills the whole heading for one copy; only the copy text differs between copies. The fields have
// fixed lengths and assign_cut shortens what does not fit, so a long name never overruns its
// field. Optional parts left unset keep their blank initial value.
template <class Order>
OrderPrintHeading heading_of(const Printed<Order>& p, int32_t number, int copy, int copies)
{
    using Kind = PrintKind<Order>;
    const Order& o = p.order;
    OrderPrintHeading h{};
    put_firm_lines(h);
    h.title.assign_cut(title_of(o, p.reads));
    h.number_text.assign_cut(number_text(o, number));
    h.date = o.date;
    put_copy_text(h, copy, copies);
    h.party_code.assign_cut(trimmed(Kind::party(o).view()));
    h.party_name.assign_cut(trimmed(o.party_name.view()));
    h.party_name_2.assign_cut(trimmed(o.party_name_2.view()));
    h.party_address.assign_cut(trimmed(o.party_address.view()));
    h.party_town.assign_cut(town_line(o.party_postcode.view(), o.party_town.view(), o.party_province.view()));
    std::string vat = trimmed(o.party_vat_number.view());
    // The VAT number kept in the order comes first; the party's record is read only when the order
    // has none.
    if (vat.empty())
        if (std::optional<CustomerSupplier> party =
                p.reads.named(CustomerSupplier::by_code, Kind::party(o).view()))
            vat = trimmed(party->vat_number.view());
    if (!vat.empty())
        h.party_vat.assign_cut("P.IVA " + vat);
    if (!trimmed(o.destination_name.view()).empty()) {
        h.destination_1.assign_cut("Consegnare a: " + trimmed(o.destination_name.view()));
        h.destination_2.assign_cut(trimmed(o.destination_address.view()));
        h.destination_3.assign_cut(town_line(o.destination_postcode.view(), o.destination_town.view(),
                                             o.destination_province.view()));
    }
    // Compiled only for an order type that has billing fields, so the template also serves one
    // without them.
    if constexpr (requires { o.billing_name; })
        if (!trimmed(o.billing_name.view()).empty()) {
            h.billing_1.assign_cut("Fatturare a: " + trimmed(o.billing_name.view()));
            h.billing_2.assign_cut(joined(
                {trimmed(o.billing_address.view()),
                 town_line(o.billing_postcode.view(), o.billing_town.view(), o.billing_province.view())},
                ", "));
        }
    if (std::optional<PaymentTerms> terms = p.reads.named(PaymentTerms::by_code, o.payment_terms_code.view()))
        h.payment_text.assign_cut("Pagamento: " + trimmed(terms->description.view()));
    if (std::optional<CompanyBank> bank = p.reads.named(CompanyBank::by_code, o.company_bank_code.view())) {
        h.bank_text.assign_cut("Appoggio: " + trimmed(bank->description.view()));
        // The IBAN needs two records, the company's bank and the bank it refers to, and is left
        // out when the second is missing or the text comes back empty.
        if constexpr (Kind::with_iban)
            if (std::optional<Bank> of = p.reads.named(Bank::by_code, bank->bank_code.view()))
                if (std::string iban = iban_text(*bank, *of); !iban.empty())
                    h.iban_text.assign_cut("IBAN " + iban);
    }
    h.delivery_text.assign_cut(delivery_text(o, p.reads));
    h.carrier_text.assign_cut(carrier_text(o));
    return h;
}

// The general discount is passed empty on purpose of the layout: the row amounts and the goods
// total stand before it, and the totals section shows it on its own.
template <class Order, class Row>
Amount row_amount(const Printed<Order>& p, const Row& row)
{
    constexpr auto kind = std::is_same_v<Order, SupplierOrder> ? business::RowKind::supplier_order
                                                               : business::RowKind::customer_order;
    OrderRowFigures figures;
    price_order_row(p.company, kind, figures, row.unit_price, row.quantity, row.discount.view(),
                    row.surcharge_percent, {});
    return p.shown(figures.net);
}

// A quantity of 0 hides a row unless it is marked to print on orders. The rule covers text rows
// too, so a text row with no quantity needs the mark to appear.
template <class Row>
bool printed_row(const Row& row)
{
    return !row.quantity.is_zero() || row.flags.has(Row::Flags::print_on_orders);
}

// Prints the body of one copy. Call rows() before summary(), and use a new object for each copy,
// as the goods total builds up inside. Both return false as soon as a section fails to print, and
// the caller then ends the run.
template <class Order>
class OrderPages
{
    using Kind = PrintKind<Order>;
    using Row = typename Kind::Row;

public:
    OrderPages(PrintRun& run, const Printed<Order>& p, const OrderLayout& layout)
        : run_(run), p_(p), sections_(layout)
    {}

    // Each article row prints its main line first, then the rest of a long description, the
    // supplier's code and the agreement, all as text lines below it.
    bool rows()
    {
        std::vector<Printable> lines = printable();
        for (size_t n = 0; n < lines.size(); ++n) {
            const Row& row = lines[n].row;
            run_.step(static_cast<int32_t>(n));
            // A text row ends here: it adds nothing to the goods total, and its description goes
            // out as one line, cut to the text field instead of being wrapped.
            if (is_text_row(row)) {
                if (!text(trimmed(row.description.view())))
                    return false;
                continue;
            }
            OrderPrintRow line{};
            line.article_code.assign_cut(trimmed(row.article_code.view()));
            std::vector<std::string> description = description_lines(trimmed(row.description.view()));
            // description_lines returns at least one line even for an empty text, so front() has
            // something to read.
            line.description.assign_cut(description.front());
            line.unit.assign_cut(trimmed(row.unit.view()));
            line.quantity = row.quantity;
            line.unit_price = p_.shown(row.unit_price);
            line.discount.assign_cut(trimmed(row.discount.view()));
            line.delivery_date = row.delivery_date;
            line.amount = lines[n].amount;
            run_.put(sections_.row, line);
            if (!run_.print(sections_.row))
                return false;
            // Added after the row has printed, from the same amount the line shows, so the goods
            // total matches the column above it.
            goods_ = business::add_amount_to(p_.company, goods_, line.amount);
            for (size_t more = 1; more < description.size(); ++more)
                if (!text(description[more]))
                    return false;
            if (std::string code = supplier_article_code(row); !code.empty() && !text("Vs. codice: " + code))
                return false;
            // Rows summed together may come from several agreements: none is named then.
            if constexpr (requires { Kind::agreement_party(p_.reads, row); })
                if (!Kind::merges_rows())
                    if (std::string party = Kind::agreement_party(p_.reads, row);
                        !party.empty() && !text("Accordo quadro di " + party))
                        return false;
        }
        return true;
    }

    // Prints the VAT lines, the totals, what is settled and the notes. The VAT lines must be gone
    // through before the totals, because the general discount shown there is summed from them.
    bool summary()
    {
        business::OrderMoney money = Kind::money(p_.company, p_.order, p_.rows);
        if (!run_.print(sections_.vat_heading))
            return false;
        AmountPair discount;
        for (const business::VatSummaryLine& line : money.summary.lines) {
            // The summary has a set of lines of which some may be unused; those would print as
            // empty VAT lines.
            if (!line.used())
                continue;
            discount = business::add_amount_pair_to(p_.company, discount, line.general_discount);
            OrderVatLine out{};
            out.vat_code = line.vat_code;
            // A VAT code not found still prints its amounts, with description and rate left blank.
            if (std::optional<VatCode> code = p_.reads.named(VatCode::by_code, line.vat_code.view())) {
                out.description.assign_cut(trimmed(code->description.view()));
                out.rate = code->rate;
            }
            out.taxable = p_.shown(line.taxable);
            out.vat = p_.shown(line.vat);
            run_.put(sections_.vat_line, out);
            if (!run_.print(sections_.vat_line))
                return false;
        }
        OrderPrintTotals totals{};
        totals.goods = goods_;
        totals.discount = p_.shown(discount);
        if (!totals.discount.is_zero())
            totals.discount_text.assign_cut("Sconto " + trimmed(p_.order.general_discount.view()));
        totals.expenses = p_.shown(order_expenses(p_.company, p_.order));
        totals.taxable = p_.shown(money.taxable);
        totals.vat = p_.shown(money.vat);
        totals.total = p_.shown(money.total);
        run_.put(sections_.totals, totals);
        if (!run_.print(sections_.totals))
            return false;
        // Needs three things: a kind of order that knows payments, a layout with the section, and
        // something paid. The same totals buffer is put again with two more fields, so a total of
        // 1220 with 220 paid shows 1000 due.
        if constexpr (requires { Kind::paid(p_.company, p_.order); })
            if (AmountPair paid = Kind::paid(p_.company, p_.order);
                sections_.settled && business::is_amount_pair_nonzero(paid)) {
                totals.paid = p_.shown(paid);
                totals.due = p_.shown(business::subtract_amount_pair_from(p_.company, money.total, paid));
                run_.put(sections_.settled, totals);
                if (!run_.print(sections_.settled))
                    return false;
            }
        std::string notes = trimmed(p_.order.notes.view());
        // An empty note line is printed first to set the notes apart from the totals. An order
        // without notes counts as printed whole.
        return notes.empty() || (text_note("") && text_note(notes));
    }

private:
    // Holds a copy of the row, not a reference, as merging changes its quantities while the
    // order's own rows must stay as they are.
    struct Printable
    {
        Row row;
        Amount amount;
    };
    // A row of text; an article row prints whole even at quantity 0, when it is marked to print.
    static bool is_text_row(const Row& row)
    {
        return row.article_code.view().starts_with("#") || is_blank(row.article_code);
    }
    // The rows to print; with the company's "Consolida le righe uguali", rows of the
    // same article, description, unit, price and discount print once, summed.
    std::vector<Printable> printable() const
    {
        // The amount is worked out for each row before merging and then summed, so the merged line
        // equals the sum of its rows' rounded amounts. The merged line stays where the first of
        // them stood: article A for 3, a text row, then A for 2 gives A for 5 followed by the
        // text.
        bool merge = Kind::merges_rows();
        std::vector<Printable> out;
        for (const Row& row : p_.rows) {
            if (!printed_row(row))
                continue;
            Amount amount = is_text_row(row) ? Amount{} : row_amount(p_, row);
            // Looks among the lines already kept. Fields outside this comparison, such as the
            // delivery date, are printed as the first row had them.
            auto same = std::find_if(out.begin(), out.end(), [&](const Printable& kept) {
                const Row& k = kept.row;
                return !is_text_row(k) && k.article_code == row.article_code &&
                       k.description == row.description && k.unit == row.unit &&
                       k.unit_price == row.unit_price && k.discount == row.discount;
            });
            if (merge && !is_text_row(row) && same != out.end()) {
                same->row.quantity = business::add_quantity_to(p_.company, same->row.quantity, row.quantity);
                same->row.fiscal_quantity =
                    business::add_quantity_to(p_.company, same->row.fiscal_quantity, row.fiscal_quantity);
                same->amount = business::add_amount_to(p_.company, same->amount, amount);
                continue;
            }
            out.push_back({row, amount});
        }
        return out;
    }

    // A description longer than its column goes on in the lines below the
    // row, broken where a word ends.
    static std::vector<std::string> description_lines(std::string_view text)
    {
        constexpr size_t column = 27; // the row's description column in both layouts
        std::vector<std::string> lines;
        while (text.size() > column) {
            // Searches one character past the column, so a word ending exactly at character 27
            // stays whole. When no blank is found, as in a code of 60 letters, the text is broken
            // at 27, giving 27, 27 and 6; a cut at 0 would never shorten the text and the loop
            // would not end.
            size_t cut = text.substr(0, column + 1).rfind(' ');
            if (cut == std::string_view::npos || cut == 0)
                cut = column;
            lines.emplace_back(trimmed(text.substr(0, cut)));
            text = text.substr(cut);
            // The blank at the cut is still at the front and is dropped here. If only blanks
            // remain, the search gives npos, and taking the smaller of it and the size empties the
            // text.
            text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
        }
        lines.emplace_back(text);
        return lines;
    }

    // Prints one line in the row text section, so it stands among the rows; text_note does the
    // same in the note section after the totals.
    bool text(const std::string& line)
    {
        OrderPrintText out{};
        out.text.assign_cut(line);
        run_.put(sections_.text_row, out);
        return run_.print(sections_.text_row);
    }
    bool text_note(const std::string& line)
    {
        OrderPrintText out{};
        out.text.assign_cut(line);
        run_.put(sections_.note, out);
        return run_.print(sections_.note);
    }
    // The supplier's own code of the article, from the article's entry for this supplier.
    std::string supplier_article_code(const Row& row) const
    {
        if constexpr (!std::is_same_v<Order, SupplierOrder>)
            return {};
        std::optional<Article> article = p_.reads.named(Article::by_code, row.article_code.view());
        if (!article)
            return {};
        // An entry for this supplier with a blank code is passed over, and the search goes on to
        // the next one.
        for (const SupplierEntry& entry : article->suppliers)
            if (entry.supplier_code == Kind::party(p_.order) && !is_blank(entry.supplier_article_code))
                return trimmed(entry.supplier_article_code.view());
        return {};
    }

    PrintRun& run_;
    const Printed<Order>& p_;
    const OrderLayout& sections_;
    // The sum of the amounts printed by rows(), read by summary().
    Amount goods_;
};

// Gives the copies and sets the slot. A printer slot outside the allowed range becomes the first
// one, and copies outside 1 to 99 become 1, so a type with 0 or 100 copies prints once.
int copies_of(const std::optional<DocumentType>& type, int32_t& slot)
{
    slot = type && type->printer_slot >= first_print_slot && type->printer_slot <= last_print_slot
               ? type->printer_slot
               : first_print_slot;
    return type && type->copies >= 1 && type->copies <= 99 ? type->copies : 1;
}

} // namespace

// The order's type is deduced from the first argument alone; the type of the rows follows from it.
// Everything that can refuse the print, a failed read of the type or an unknown layout, is settled
// before the run is opened.
template <class Order>
Result print_order(const Order& order, std::span<const typename PrintKind<Order>::Row> rows, int32_t number)
{
    using Kind = PrintKind<Order>;
    int32_t slot = first_print_slot;
    Printed<Order> p{order, rows};
    std::optional<DocumentType> type = p.reads.named(DocumentType::by_code, order.type_code.view());
    TRY(p.reads.error());
    int copies = copies_of(type, slot);
    std::optional<OrderLayout> layout = layout_for<Order>(type);
    if (!layout) {
        show_message(msg::order_layout_missing);
        return msg::order_layout_missing;
    }
    PrintRun run({.busy = Kind::busy,
                  .report = Kind::report,
                  .layout = layout->id,
                  .count = static_cast<int32_t>(rows.size()) * copies,
                  .slot = slot,
                  .currency_of = Order::tag});
    if (!run)
        return run.result();
    for (int copy = 1; copy <= copies; ++copy) {
        // The first copy starts on the page the run opens with; each later one needs a new page.
        if (copy > 1 && failed(run.new_page()))
            return run.finish();
        run.put(layout->heading, heading_of(p, number, copy, copies));
        // Made inside the loop so that the goods total starts again from zero; kept across copies,
        // the second copy would show twice the goods.
        OrderPages<Order> pages(run, p, *layout);
        bool whole = pages.rows() && pages.summary();
        // Checked before the result of the pages, because a lookup that failed looks like a record
        // not found and leaves text out without stopping the sections.
        TRY(p.reads.error());
        if (!whole)
            return run.stopped() ? run.result() : run.finish();
    }
    return run.finish();
}

// The template depends on types private to this source file, so other files print through this
// function and the customer's one below.
Result print_supplier_order(const SupplierOrder& order, std::span<const SupplierOrderRow> rows,
                            int32_t number)
{
    return print_order(order, rows, number);
}

Result print_customer_order(const CustomerOrder& order, std::span<const CustomerOrderRow> rows,
                            int32_t number)
{
    return print_order(order, rows, number);
}

} // namespace velto
