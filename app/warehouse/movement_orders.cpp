/*
 * Finds the order a number stands for, refuses it when it cannot be fulfilled, and copies what a
 * stock movement needs from it. The templates serve supplier and customer orders alike, and the
 * two take_header overloads hold what differs between them. find_to_take runs the whole path:
 * find_to_fulfil picks and checks the order, then order_to_take copies the header, reads the
 * currency rates once and collects the open rows with prices converted. The way numbers are
 * understood is a setting in the company status, refreshed before a search by number.
 */
#include "app/warehouse/movement_orders.h"

#include "app/shell/company.h"
#include "app/shell/lookups.h"
#include "business/order_fulfilment.h"
#include "database/db.h"
#include "records/currency.h"
#include "records/customer_order.h"
#include "records/customer_order_row.h"
#include "records/customer_supplier.h"
#include "records/supplier_order.h"
#include "records/supplier_order_row.h"
#include "resources/shell/messages.h"
#include "resources/warehouse/movements.h"

namespace velto {

namespace {

// A field never typed holds zeros, which the movement's page would show as such.
template <class To, class From>
void copy_text(To& to, const From& from)
{
    // Cuts at the first zero byte, so AB followed by zeros gives AB and a field of nothing but
    // zeros gives an empty text. Without a zero byte the whole text is taken.
    std::string_view text = from.view();
    to.assign_cut(text.substr(0, text.find('\0')));
}

// The two rates of the order's currency, when it has one the table knows.
struct Rates
{
    // Lire prices are multiplied by the first and euro prices divided by the second.
    Decimal<8> lire, euro;
};

// None for the company's own currency or one not on file; a failed read goes to `read`, as the
// prices would otherwise be taken unconverted.
std::optional<Rates> rates_of(const FixedText<2>& currency_code, Result& read)
{
    read = 0;
    if (currency_code.empty())
        return std::nullopt;
    db::Found<Currency> currency =
        db::find<Currency>(Currency::by_code.number, db::key_bytes(currency_code.stored()));
    // Set before the test below, because a currency not on file and a failed read both give no
    // rates and only `read` tells them apart.
    read = currency.error;
    if (!currency)
        return std::nullopt;
    return Rates{currency->lire_rate, currency->euro_rate};
}

AmountPair in_company_currency(const business::CompanySettings& company, const AmountPair& price,
                               const std::optional<Rates>& rates)
{
    // Without a euro rate the division below would be by zero, so both halves of the price stay as
    // they are, the lire one included.
    if (!rates || rates->euro.is_zero())
        return price;
    // At a lire rate of 1500 and a euro rate of 1.25, a price of 10 in each half becomes 15000 and
    // 8. Each half is rounded to its own number of price decimals.
    return {multiply(price.lire, rates->lire, company.decimals.lire_prices, Rounding::half_up),
            divide(price.euro, rates->euro, company.decimals.euro_prices, Rounding::half_up)};
}

// Returns whatever was gathered even when the scan fails, so the caller has to look at `error`
// before using the rows.
template <class Row>
std::vector<OrderRowToTake> rows_to_take(const business::CompanySettings& company, int32_t order_id,
                                         const std::optional<Rates>& rates, Result& error)
{
    std::vector<OrderRowToTake> rows;
    error = db::for_each_detail<Row>(order_id, [&](const Row& row) {
        Quantity remaining = business::open_quantity(company, row);
        // Only article rows with a positive open quantity are taken; a row with 10 ordered and 10
        // fulfilled has nothing open and is passed over, and the scan goes on.
        if (row.article_code.empty() || business::is_text_row(row) || remaining.sign() <= 0)
            return Result{0};
        OrderRowToTake taken;
        // The order's own row number is kept, so the numbers taken can have gaps: with row 2
        // fulfilled, rows 1 and 3 stay 1 and 3.
        taken.row_number = row.row_number;
        copy_text(taken.article_code, row.article_code);
        copy_text(taken.unit, row.unit);
        taken.remaining = remaining;
        taken.net_unit_price = in_company_currency(company, row.net_unit_price, rates);
        taken.unit_price_with_vat = in_company_currency(company, row.unit_price_with_vat, rates);
        copy_text(taken.vat_code, row.vat_code);
        taken.vat_rate = row.vat_rate;
        copy_text(taken.internal_reference, row.internal_reference);
        copy_text(taken.agreement_code, row.agreement_code);
        rows.push_back(taken);
        return Result{0};
    });
    return rows;
}

// A supplier that cannot be read is the answer: taken for an Italian one, its goods would be
// loaded without their EU VAT.
Result take_header(const SupplierOrder& order, OrderToTake& out)
{
    out.from_supplier = true;
    copy_text(out.party_code, order.supplier_code);
    db::Found<CustomerSupplier> supplier = db::find<CustomerSupplier>(
        CustomerSupplier::by_code.number, db::key_bytes(order.supplier_code.stored()));
    // A supplier not on file gives no and no error; a failed read also puts no here, but the
    // result returned below is then the failure.
    out.intra_eu = supplier ? party_intra_eu(*supplier) : YesNo::no;
    return supplier.error;
}

Result take_header(const CustomerOrder& order, OrderToTake& out)
{
    copy_text(out.party_code, order.customer_code);
    out.intra_eu = order.intra_eu;
    // Copied through a plain field because the target is optional. It ends up set for every
    // customer order, even with a blank code, and stays unset for a supplier order.
    decltype(StockMovement::destination_code) destination;
    copy_text(destination, order.destination_code);
    out.destination_code = destination;
    copy_text(out.agent_code, order.agent_code);
    out.partial_fulfilment = order.partial_fulfilment == YesNo::yes;
    return 0;
}

template <class Order>
Result take_common_header(const Order& order, OrderToTake& out)
{
    out.order_id = order.header.id;
    copy_text(out.causal_code, order.warehouse_causal_code);
    copy_text(out.exit_warehouse_code, order.exit_warehouse_code);
    copy_text(out.entry_warehouse_code, order.entry_warehouse_code);
    copy_text(out.exit_depot_code, order.exit_depot_code);
    copy_text(out.entry_depot_code, order.entry_depot_code);
    // The cast carries the number over as it is, so the order's and the movement's transport modes
    // have to keep the same values.
    out.transport_mode = static_cast<decltype(out.transport_mode)>(order.transport_mode);
    copy_text(out.delivery_terms_code, order.delivery_terms_code);
    copy_text(out.payment_terms_code, order.payment_terms_code);
    out.transport_expenses = order.transport_expenses;
    // The overload is chosen by the order's type, and its result is the only failure this function
    // can have.
    return take_header(order, out);
}

template <class Order>
bool open_and_confirmed(const Order& order)
{
    return order.flags.has(Order::Flags::confirmed) && !order.flags.has(Order::Flags::fulfilled);
}

// By the internal number, or by the progressive number when the company recalls
// orders so; an unconfirmed order by that number gives way to a confirmed open one.
template <class Order>
Result find_order(int recall, int32_t number, Order& out)
{
    // Every other value of the setting reads the number as the internal one.
    constexpr int by_progressive = 2;
    db::Found<Order> found = recall == by_progressive
                                 ? db::find<Order>(Order::by_number.number, db::key_bytes(number))
                                 : db::find_by_id<Order>(number);
    // The order found must also bear the number asked for, or it counts as not found. A failed
    // read keeps its own error and is not turned into a missing code.
    if (!found || (recall == by_progressive && found->number != number))
        return found.error ? found.error : msg::code_not_found;
    out = *found;
    // Under setting 1 the order named is the answer even if unconfirmed, and find_to_fulfil
    // refuses it afterwards. Otherwise only a confirmed order is taken at once.
    if (recall == 1 || out.flags.has(Order::Flags::confirmed))
        return 0;
    // The orders that share the progressive number of the one found, whichever number was typed.
    int32_t progressive = out.number;
    db::Scan<Order> scan(Order::by_number.number, db::key_bytes(progressive));
    for (const Order& order : scan.records()) {
        if (order.number != progressive)
            break;
        // If number 25 belongs to an unconfirmed order and to a confirmed one still open, the
        // second replaces the first in `out`.
        if (open_and_confirmed(order)) {
            out = order;
            return 0;
        }
    }
    // A scan broken off by a failure proves nothing about the remaining orders, so its error goes
    // out before the answer that none is confirmed.
    TRY(scan.error());
    return msg::order_not_confirmed;
}

template <class Order>
Result find_to_fulfil(int recall, int32_t number, Order& order)
{
    TRY(find_order(recall, number, order));
    // Tested before the fulfilled flag, so an order that is unconfirmed is told as such whatever
    // its other flag says.
    if (!order.flags.has(Order::Flags::confirmed))
        return msg::order_not_confirmed;
    if (order.flags.has(Order::Flags::fulfilled))
        return msg::order_already_fulfilled;
    return 0;
}

template <class Row, class Order>
Result order_to_take(const business::CompanySettings& company, const Order& order, OrderToTake& out)
{
    // Clears what an earlier order left, which matters for the fields that only one of the two
    // kinds of order fills.
    out = {};
    TRY(take_common_header(order, out));
    Result read = 0;
    std::optional<Rates> rates = rates_of(order.currency_code, read);
    // Rows must not be read after a failed rate lookup: with no rates the prices would pass
    // through in the order's currency.
    TRY(read);
    out.rows = rows_to_take<Row>(company, order.header.id, rates, read);
    return read;
}

template <class Order, class Row>
Result find_to_take(const business::CompanySettings& company, int recall, int32_t number, OrderToTake& out)
{
    Order order{};
    TRY(find_to_fulfil(recall, number, order));
    return order_to_take<Row>(company, order, out);
}

} // namespace

YesNo party_intra_eu(const CustomerSupplier& party)
{
    // Zero, a country not given, and Italy both give no; every other value gives yes.
    auto country = static_cast<int>(party.eu_country);
    return country == 0 || party.eu_country == EuCountry::it ? YesNo::no : YesNo::yes;
}

Result find_order_to_take(const business::CompanySettings& company, StockMovement::Kind kind, int32_t number,
                          OrderToTake& order)
{
    // Has to come before the recall setting is read, since that setting decides which order the
    // number means.
    refresh_local_status();
    const SystemStatus& status = company_state().status;
    if (kind == StockMovement::Kind::load)
        return find_to_take<SupplierOrder, SupplierOrderRow>(
            company, static_cast<int>(status.supplier_order_recall), number, order);
    return find_to_take<CustomerOrder, CustomerOrderRow>(
        company, static_cast<int>(status.customer_order_recall), number, order);
}

// Neither flag is checked here, so an unconfirmed or fulfilled order is taken too; rows with
// nothing open are still left out.
Result customer_order_to_take(const business::CompanySettings& company, const CustomerOrder& order,
                              OrderToTake& out)
{
    return order_to_take<CustomerOrderRow>(company, order, out);
}

// `order` can be filled even when the result is a refusal, because the order is copied out before
// its flags are judged. Callers should go by the result.
Result find_customer_order_to_fulfil(int32_t number, CustomerOrder& order)
{
    refresh_local_status();
    return find_to_fulfil(static_cast<int>(company_state().status.customer_order_recall), number, order);
}

} // namespace velto
