// Customer orders: the fulfilment window's list for a customer with two open
// orders, and one of them taken into a delivery note, first among 200 orders
// of ten rows and then among 20,000. Both read by key, so the second figure
// stays near the first whatever the archive holds.

#include "app/documents/document_orders.h"
#include "app/orders/order_fulfilment_window.h"
#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "bench/archive.h"
#include "bench/bench.h"
#include "database/db.h"
#include "database/new_archive.h"
#include "platform/core/report.h"
#include "records/archive_catalog.h"
#include "records/article.h"
#include "records/customer_order_row.h"
#include "records/customer_supplier.h"
#include "records/kit_component.h"

#include <string>

using namespace velto;
using velto::bench::seconds_since;
using Clock = std::chrono::steady_clock;

namespace {

// Times two operations for one customer, C09999, whose two orders are the first ones added:
// building the fulfilment list, and finding the first order and collecting its rows for a
// document. measure() runs with 200 orders in the archive and again with 20,000, repeating each
// operation 200 times and averaging. The small run sets the limit for the large one, which may
// take at most twice as long. The articles, customers and company state must be in place before
// the first order is added.
constexpr int customers = 200;
constexpr int rows_per_order = 10;
constexpr int timed = 200;

using OrderCard = db::CardOf<CustomerOrder, CustomerOrderRow>;

std::string customer_code(int n)
{
    char code[8];
    // The number wraps after 200 customers: orders 0 and 200 both go to C00001, and order 199 to
    // C00200. C09999 never comes out of this, which keeps the measured customer's orders at two.
    std::snprintf(code, sizeof code, "C%05d", n % customers + 1);
    return code;
}

std::string article_code(int row)
{
    return "ART" + std::to_string(100 + row);
}

// The number n changes only the date, which repeats every 300 orders: order 301 is dated 2
// January. All other fields and the ten rows are the same for a given customer, so the orders are
// alike in size.
OrderCard order(int n, const std::string& customer)
{
    OrderCard card;
    card.master.customer_code.assign_cut(customer);
    card.master.party_name.assign_cut("Cliente " + customer);
    card.master.date = DayNumber::from_date(1, 1, 2025).value().plus_days(n % 300);
    card.master.flags.set(CustomerOrder::Flags::confirmed);
    card.master.fulfilment_kind = CustomerOrder::FulfilmentKind::fiscal_document;
    for (int r = 0; r < rows_per_order; ++r) {
        CustomerOrderRow row{};
        row.article_code.assign_cut(article_code(r));
        row.description.assign_cut("Articolo " + std::to_string(r));
        row.quantity = row.fiscal_quantity = Quantity(5000, 3);
        row.unit_price.euro = Amount(1000 + r, 2);
        row.vat_code.assign_cut("22");
        for (auto bit :
             {CustomerOrderRow::Flags::print_on_orders, CustomerOrderRow::Flags::print_on_delivery_notes,
              CustomerOrderRow::Flags::print_on_other_documents,
              CustomerOrderRow::Flags::print_on_fulfilment_list})
            row.flags.set(bit);
        card.rows.push_back(row);
    }
    return card;
}

// Adds orders from up to but not including to, each as a card of its own, and stops at the first
// failure with the earlier ones already added.
bool add_orders(int from, int to)
{
    for (int n = from; n < to; ++n) {
        OrderCard card = order(n, customer_code(n));
        if (failed(db::add_card(card)))
            return false;
    }
    return true;
}

// Averages in milliseconds for one operation. A wrong result sets failed but does not stop the
// loops, and main() then reports no averages.
struct Figures
{
    double list_ms = 0, take_ms = 0;
    bool failed = false;
};

// The measured customer has two open orders of its own, whatever the others hold.
Figures measure(int32_t first_order)
{
    business::CompanySettings company = company_settings();
    FixedText<6> customer;
    customer.assign_cut("C09999");
    Figures out;
    auto start = Clock::now();
    for (int i = 0; i < timed; ++i) {
        // A fresh vector for each pass, so the size check sees the entries of one call. Two orders
        // must give 22 entries: their ten rows each, plus one more per order.
        std::vector<FulfilmentEntry> entries;
        if (failed(build_fulfilment_list(company, customer, 0, entries)) ||
            entries.size() != 2 * (rows_per_order + 1))
            out.failed = true;
    }
    // 0.5 s for the 200 passes gives 2.5 ms each.
    out.list_ms = seconds_since(start) * 1000 / timed;
    start = Clock::now();
    for (int i = 0; i < timed; ++i) {
        CustomerOrder found{};
        // The position and the result start anew for each pass, so every pass must yield the same
        // ten rows from the same order.
        int32_t last = 0;
        OrderRowsTaken taken;
        if (failed(find_order_for_document(first_order, found)) ||
            failed(order_rows_for_document(company, found, std::nullopt, {}, last, taken)) ||
            taken.taken.size() != rows_per_order)
            out.failed = true;
    }
    out.take_ms = seconds_since(start) * 1000 / timed;
    return out;
}

bool load_company()
{
    // All three records are read before the shared state is touched, so a missing one leaves that
    // state as it was.
    CompanyState& state = company_state();
    db::Found<SystemStatus> status = db::find_by_id<SystemStatus>(1);
    db::Found<FixedCodes> fixed = db::find_by_id<FixedCodes>(1);
    db::Found<Company> company = db::find_by_id<Company>(1);
    if (!status || !fixed || !company)
        return false;
    state.status = *status;
    state.fixed = *fixed;
    state.company = *company;
    return true;
}

} // namespace

int main()
{
    auto folder = velto::bench::scratch_folder("velto-bench-orders");
    std::string file = (folder / "bench.vtqm").string();
    if (!velto::bench::open_new_archive(file, {"Prova Srl", "01234567890", 2025, 1, 2}))
        return velto::bench::stopped("orders", "making the archive");
    // Replaces the error reporter with one that hands the code straight back, so failures reach
    // the checks here as plain results.
    set_error_reporter([](Result code, Tag, std::string_view, int) { return code; });
    if (!load_company())
        return velto::bench::stopped("orders", "reading the company");
    for (int r = 0; r < rows_per_order; ++r) {
        db::CardOf<Article, KitComponent> article;
        article.master.code.assign_cut(article_code(r));
        article.master.description.assign_cut("Articolo " + std::to_string(r));
        article.master.unit.assign_cut("PZ");
        if (failed(db::add_card(article)))
            return velto::bench::stopped("orders", "adding the articles");
    }
    // The bound is inclusive: 200 ordinary customers, then C09999 as the last.
    for (int n = 0; n <= customers; ++n) {
        db::CardOf<CustomerSupplier> party;
        party.master.code.assign_cut(n == customers ? "C09999" : customer_code(n));
        party.master.summary_account_position = 1;
        if (failed(db::add_card(party)))
            return velto::bench::stopped("orders", "adding the customers");
    }
    OrderCard first = order(0, "C09999"), second = order(1, "C09999");
    // A successful result is the new order's id, which both measure() calls use to find it again.
    Result first_id = db::add_card(first);
    if (failed(first_id) || failed(db::add_card(second)) || !add_orders(2, 200))
        return velto::bench::stopped("orders", "adding 200 orders");
    Figures small = measure(first_id);
    auto filled = Clock::now();
    // The first 200 orders are already there, two of them for C09999, so this brings the total to
    // 20,000.
    if (!add_orders(200, 20000))
        return velto::bench::stopped("orders", "adding 20000 orders");
    velto::bench::report_figure("19800 orders of 10 rows added, s", seconds_since(filled));
    Figures large = measure(first_id);
    if (small.failed || large.failed)
        return velto::bench::stopped("orders", "the fulfilment list or the transfer");
    velto::bench::report_figure("fulfilment list, 200 orders, ms", small.list_ms);
    bool ok = velto::bench::report("fulfilment list, 20000 orders, ms", large.list_ms, 2 * small.list_ms);
    velto::bench::report_figure("an order into a note, 200 orders, ms", small.take_ms);
    // The report stands before && so that it is printed even when the first limit was missed.
    ok = velto::bench::report("an order into a note, 20000 orders, ms", large.take_ms, 2 * small.take_ms) &&
         ok;
    return ok ? 0 : 1;
}
