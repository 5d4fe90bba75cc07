/*
 * Picks the supplier items to be paid and gathers their instalments into payment orders. A
 * selection filters by supplier range, terms, state and payment kind; the rows that follow are
 * then joined into one order for each run of the same supplier, with amounts and descriptions
 * added together. Orders are in euro, while the ledger entry for a row takes the half of the
 * company's working currency. Rows must therefore arrive with a supplier's instalments side by
 * side to end up in a single order.
 */
#include "business/fixtures.h"
#include "business/payment_orders.h"

#include <gtest/gtest.h>

namespace velto::business {
namespace {

using namespace testing;

TEST(PaymentOrders, TheSelectionTakesSuppliersByRangeTermsStateAndKind)
{
    struct Case
    {
        const char* what;
        PaymentSelection selection;
        PayableItem item;
        bool taken;
    };
    // The base item, taken by an open selection, is in state 1 and of kind 6; each variant below
    // changes a single member, so a refusal points to that member.
    PayableItem transfer{"F00002", money("610"), "BB3060", 1, 6};
    PayableItem suspended = transfer;
    suspended.state = 2;
    PayableItem no_terms = transfer;
    no_terms.kind = 0;
    PayableItem customer = transfer;
    customer.party = "C00002";
    PayableItem settled = transfer;
    settled.residual = Amount{};
    PayableItem credit_note = transfer;
    credit_note.residual = money("-100");
    // An empty bound or terms code sets no limit, and both ends of a range are included. The
    // default selection takes normal items only and has transfers as its kind choice, which is why
    // "all but" with nothing else set refuses the transfer. A credit note is taken because it has
    // to reduce what the same supplier is paid.
    const Case cases[] = {
        {"open ranges", {}, transfer, true},
        {"a customer", {}, customer, false},
        {"settled", {}, settled, false},
        {"a credit note keeps its place", {}, credit_note, true},
        {"below the range", {.first_supplier = "F00003"}, transfer, false},
        {"above the range", {.last_supplier = "F00001"}, transfer, false},
        {"within it", {.first_supplier = "F00002", .last_supplier = "F00002"}, transfer, true},
        {"other terms", {.terms_code = "RD30"}, transfer, false},
        {"normal only", {}, suspended, false},
        {"suspended only", {.states = state_suspended}, suspended, true},
        {"suspended only, normal item", {.states = state_suspended}, transfer, false},
        {"all states", {.states = state_all}, suspended, true},
        {"another kind", {.kind_choice = 2}, transfer, false},
        {"all but transfers", {.kind_filter = KindFilter::all_but}, transfer, false},
        {"no terms pass all but any kind",
         {.kind_filter = KindFilter::all_but, .kind_choice = 4},
         no_terms,
         true},
        {"any kind", {.kind_filter = KindFilter::any, .kind_choice = 3}, transfer, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(selects(c.selection, c.item), c.taken) << c.what;
}

TEST(PaymentOrders, TheWindowsKindsMapOntoTheTermsKinds)
{
    // The window's choices count from 1 and the array from 0. The kinds are not in the same order
    // as the choices: choice 1 is kind 6 and choice 3 is kind 8.
    const int kinds[] = {6, 2, 8, 5, 3, 4};
    for (int choice = 1; choice <= 6; ++choice)
        EXPECT_EQ(payment_kind_of_choice(choice), kinds[choice - 1]);
    EXPECT_EQ(payment_kind_of_choice(0), 0);
}

OrderRow row(std::string supplier, std::string euro, std::string number,
             std::string description = "Fornitura")
{
    return {pair("0", euro), std::move(supplier),   "26", std::move(number), 6,
            day(1, 3, 2026), std::move(description)};
}

TEST(PaymentOrders, ConsecutiveInstalmentsOfASupplierMakeOneOrder)
{
    // The last row returns to F00001 after F00002, so comparing with the previous row only, not
    // with all earlier ones, shows in the result.
    std::vector<OrderRow> rows{row("F00001", "610", "12"), row("F00001", "100,50", "13"),
                               row("F00002", "50", "7"), row("F00001", "20", "14")};
    std::vector<OrderDraft> orders = gather_payment_orders(rows);
    ASSERT_EQ(orders.size(), 3u);
    EXPECT_EQ(orders[0].supplier, "F00001");
    EXPECT_EQ(orders[0].amount, money("710,50"));
    // Each piece is the number filled to ten places, the date, a dash and the row's text, joined
    // with nothing between the pieces.
    EXPECT_EQ(orders[0].description, "12        01/03/26-Fornitura13        01/03/26-Fornitura");
    // Met again after another supplier: an order of its own.
    EXPECT_EQ(orders[2].supplier, "F00001");
    EXPECT_EQ(orders[2].amount, money("20"));
}

TEST(PaymentOrders, ASupplierThatNetsToNothingOrLessGetsNoOrder)
{
    // F00001 comes to 100 - 100 = 0 and F00002 to -30, so neither gives an order. The sum decides,
    // not the sign of single rows.
    std::vector<OrderRow> rows{row("F00001", "100", "12"), row("F00001", "-100", "NC1"),
                               row("F00002", "-30", "NC2"), row("F00003", "30", "5")};
    std::vector<OrderDraft> orders = gather_payment_orders(rows);
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].supplier, "F00003");
}

// A year kept in lire posts the lire half, though the order stays in euro.
TEST(PaymentOrders, TheEntryPaysInTheWorkingCurrencyAndTheOrderInEuro)
{
    OrderRow r{pair("1000000", "516,46"), "F00001", "26", "12", 6, day(10, 3, 2026), ""};
    CompanySettings lire;
    lire.current_year = Currency::lire;
    EXPECT_EQ(entry_amount(lire, r), money("1000000"));
    EXPECT_EQ(entry_amount(euro_company(), r), money("516,46"));
    EXPECT_EQ(gather_payment_orders(std::span(&r, 1)).front().amount, money("516,46"));
}

TEST(PaymentOrders, AnOrdersDescriptionStopsAtItsLimit)
{
    std::vector<OrderRow> rows;
    // Each piece takes 10 + 8 + 1 + 20 = 39 characters, and the eleventh ends at 429. Rows that no
    // longer fit in the description still count in the amount, 20 times 1,00.
    for (int i = 0; i < 20; ++i)
        rows.push_back(row("F00001", "1", std::to_string(i), std::string(20, 'x')));
    OrderDraft order = gather_payment_orders(rows).front();
    EXPECT_EQ(order.amount, money("20"));
    EXPECT_LE(order.description.size(), order_description_limit);
    EXPECT_EQ(order.description.size(), 11u * 39u); // whole pieces only
}

TEST(PaymentOrders, TheRowDescriptionKeepsAShortCausalWholeAndCutsALongOne)
{
    OrderRow r = row("F00001", "1", "A1");
    EXPECT_EQ(payment_row_description("Pag. ", r), "Pag.A1         01/03/26");
    EXPECT_EQ(payment_row_description("Saldo", r), "SaldoA1         01/03/26");
    // The text has five places: the number takes ten, a blank one and the date eight, 24 in all.
    // "Saldo" just fits, "Pag. " loses its trailing blank and makes the result one shorter, and a
    // longer text is cut to "Pagam".
    EXPECT_EQ(payment_row_description("Pagamento a fornitore", r), "PagamA1         01/03/26");
    EXPECT_EQ(payment_row_description("Pagamento a fornitore", r).size(), 24u);
}

} // namespace
} // namespace velto::business
