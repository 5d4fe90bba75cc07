/*
 * Checks the routines that read meaning out of short codes and flags: account codes, causal kinds,
 * status bits, country numbers and payment terms, plus the formatting of numbers as text. The
 * account tests build on one another: a code's shape gives its kind, its separators give its
 * levels, and the kinds of an entry's two accounts decide which side belongs to a customer or
 * supplier. Inputs sit mostly in tables run by one loop, so a new case is a new row. Every
 * function is called directly on literal values, so the tests share no state and can run in any
 * order.
 */
#include "business/codes.h"
#include "business/fixtures.h"
#include "resources/shell/messages.h"

#include <gtest/gtest.h>

namespace velto::business {
namespace {
using testing::money;

TEST(AccountCodes, KindOfEachShape)
{
    // The near misses matter as much as the matches. A party letter needs digits after it, a
    // separator needs text on both sides, and three separators are too many. Dots and colons give
    // the same kind, and one foreign letter among digits spoils the whole code.
    const std::pair<const char*, AccountKind> cases[] = {
        {"C1234", AccountKind::customer},
        {"C12345    ", AccountKind::customer}, // blank-filled as stored
        {"C1234567", AccountKind::none},       // more than six characters
        {"F", AccountKind::none},
        {"F00001", AccountKind::supplier},
        {"12.345.678", AccountKind::three_level},
        {"12:345:678", AccountKind::three_level},
        {"12..345", AccountKind::none},
        {"12.345.", AccountKind::none},
        {"12.345", AccountKind::two_level},
        {"12.", AccountKind::none},
        {"1.2", AccountKind::two_level},
        {"1.", AccountKind::none},
        {"1.2.3.4", AccountKind::none},
        {"1234", AccountKind::digits},
        {"12A4", AccountKind::none},
        {"#RICAVI", AccountKind::hash},
        {"", AccountKind::none},
        {"          ", AccountKind::none},
        {"X12", AccountKind::none},
    };
    for (const auto& [code, kind] : cases)
        EXPECT_EQ(classify_account_code(code), kind) << '"' << code << '"';
}

TEST(AccountCodes, SeparatorsAndLevels)
{
    // Positions count from one: the dots of "12.345.678" are at indexes 2 and 6 and come back as 3
    // and 7. That leaves 0 free to mean no separator, while -1 means too many.
    Separators two = find_separators("12.345.678");
    EXPECT_EQ(two.first, 3);
    EXPECT_EQ(two.second, 7);
    EXPECT_EQ(find_separators("1.2.3.4").first, -1);
    EXPECT_EQ(find_separators("1234").first, 0);

    // Each level contains the one above it, so group_account is "12.345" and not "345". The
    // trailing blanks of the stored field are dropped from whole.
    AccountLevels levels = split_account_levels("12.345.678  ");
    EXPECT_EQ(levels.separators, 2);
    EXPECT_EQ(levels.group, "12");
    EXPECT_EQ(levels.group_account, "12.345");
    EXPECT_EQ(levels.whole, "12.345.678");
    EXPECT_EQ(split_account_levels("12.345.").separators, -1);
    EXPECT_EQ(split_account_levels("1.2.3.4").group_account, "1.2");
}

TEST(AccountCodes, PartySideOfAnEntry)
{
    struct Case
    {
        const char* first;
        const char* second;
        int side;
    };
    // A positive side says which account is the party. The others tell why none was chosen: -1 two
    // three-level accounts, -2 two parties, -3 two accounts that are hash or empty, 0 a
    // three-level account beside a hash one. A digits or two-level code gives -4 even when the
    // other account is a customer, as the last row shows.
    const Case cases[] = {
        {"C00001", "12.345.678", 1},
        {"C00001", "F00001", -2},
        {"12.345.678", "C00001", 2},
        {"12.345.678", "12.345.679", -1},
        {"12.345.678", "#X", 0},
        {"12.345.678", "1234", -4},
        {"#X", "F00002", 2},
        {"#X", "12.345.678", 0},
        {"#X", "#Y", -3},
        {"#X", "12.3", -4},
        {"", "", -3},
        {"1234", "C00001", -4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pick_cf_account(c.first, c.second, money("1"), money("2")).side, c.side)
            << c.first << " / " << c.second;

    // The amounts differ so that a code taken from one side with the amount of the other would
    // fail.
    PartySide taken = pick_cf_account("40.10.001", "F00007", money("100"), money("122,00"));
    EXPECT_EQ(taken.code, "F00007");
    EXPECT_EQ(taken.amount, money("122,00"));
}

TEST(AccountCodes, SummaryAndLedgerAccounts)
{
    SummaryAccounts summaries;
    summaries.customers[0].assign_cut("14.01.001");
    summaries.suppliers[2].assign_cut("40.01.003");
    // Customers and suppliers share one numbering, so the answer alone tells the slot:
    // customers[0] is 1 and suppliers[2] is 8.
    EXPECT_EQ(find_cf_summary_account(summaries, "14.01.001 "), 1);
    EXPECT_EQ(find_cf_summary_account(summaries, "40.01.003"), 8);
    // The other slots of summaries were left unset, and a blank code must not be found in one of
    // them.
    EXPECT_EQ(find_cf_summary_account(summaries, "          "), 0);
    EXPECT_EQ(check_ledger_account(summaries, "14.01.001"), msg::not_a_ledger_account);
    EXPECT_EQ(check_ledger_account(summaries, "14.01"), msg::not_a_ledger_account);
    EXPECT_EQ(check_ledger_account(summaries, "14.01.002"), 0);
    EXPECT_EQ(check_three_level_account("C00001"), msg::not_a_three_level_account);
    EXPECT_EQ(check_three_level_account("14.01.001"), 0);
}

TEST(Causals, KindsAndClasses)
{
    // Columns are kind, expected group and expected reversed flag. Kinds 1 and 7 lie just outside
    // the range and give -1 from both functions, which keeps "unknown" apart from a valid 0.
    const int tbcc[][3] = {{1, -1, -1}, {2, 0, 1},   {3, 0, 0},  {4, 256, 0},
                           {5, 256, 1}, {6, 256, 0}, {7, -1, -1}};
    for (const auto& [kind, group, reversed] : tbcc) {
        EXPECT_EQ(classify_tbcc_kind(kind), group) << kind;
        EXPECT_EQ(is_tbcc_kind_reversed(kind), reversed) << kind;
    }
    // The rows pin the edges where one class gives way to the next, such as 4 to 5 and 16 to 17,
    // with 0 and 25 just outside.
    const std::pair<int, CausalClass> classes[] = {
        {0, CausalClass::none},    {1, CausalClass::load},          {4, CausalClass::load},
        {5, CausalClass::unload},  {11, CausalClass::transfer_out}, {12, CausalClass::transfer_in},
        {13, CausalClass::load},   {16, CausalClass::load},         {17, CausalClass::unload},
        {22, CausalClass::unload}, {23, CausalClass::transfer_out}, {24, CausalClass::transfer_in},
        {25, CausalClass::none},
    };
    for (const auto& [kind, expected] : classes)
        EXPECT_EQ(get_causal_class(kind), expected) << kind;
}

TEST(Statuses, OrdersAndDocuments)
{
    // Bit 0x1 must be set before the others count: 0x6 has both progress bits and is still
    // unconfirmed. With it, 0x4 means partly fulfilled and 0x2 fulfilled.
    EXPECT_EQ(get_order_status(0x6), OrderStatus::unconfirmed);
    EXPECT_EQ(get_order_status(0x1), OrderStatus::open);
    EXPECT_EQ(get_order_status(0x5), OrderStatus::partly_fulfilled);
    EXPECT_EQ(get_order_status(0x3), OrderStatus::fulfilled);
    EXPECT_EQ(get_document_status(0x1, 1, 2, false), DocumentStatus::unconfirmed);
    EXPECT_EQ(get_document_status(0x2, 1, 2, false), DocumentStatus::confirmed_to_invoice);
    EXPECT_EQ(get_document_status(0x2, 1, 2, true), DocumentStatus::confirmed);
    EXPECT_EQ(get_document_status(0x2, 2, 2, false), DocumentStatus::confirmed);
}

TEST(NumbersAsText, ThousandsAndDocumentNumbers)
{
    EXPECT_EQ(format_integer(-42), "-42");
    EXPECT_EQ(format_int_thousands(1234567, 12), "   1.234.567"); // nine characters in twelve
    // A width of 0 sets no limit, since the width pads and does not cut. In the next case the sign
    // must not count as a digit, or -123 would become "-.123".
    EXPECT_EQ(format_int_thousands(-1234, 0), "-1.234");
    EXPECT_EQ(format_int_thousands(-123, 0), "-123");
    // The lowest 64-bit value has no positive counterpart in its type, so a plain sign flip before
    // grouping the digits would overflow.
    EXPECT_EQ(format_int_thousands(INT64_MIN, 0), "-9.223.372.036.854.775.808");
    EXPECT_EQ(format_doc_number(125, "  ", 20), "125");
    EXPECT_EQ(format_doc_number(125, "BS", 20), "125/BS");
    // Here the last argument does cut: "125/BS" has six characters and four are kept, slash
    // included.
    EXPECT_EQ(format_doc_number(125, "BS", 4), "125/");
    EXPECT_EQ(format_doc_number(125, "B ", 20), "125/B") << "a one-letter suffix leaves no blank behind";
    std::string text = "a\x01\tb\xE8";
    blank_control_chars(text);
    // Bytes are replaced one for one, so the length holds. The tab survives, while 0x01 and the
    // non-ASCII byte 0xE8 become blanks.
    EXPECT_EQ(text, "a \tb ");
}

TEST(Countries, EuCodesAndPaymentTerms)
{
    EXPECT_EQ(get_eu_country_code(1), "BE");
    EXPECT_EQ(get_eu_country_code(10), "LU");
    EXPECT_EQ(get_eu_country_code(28), "RO");
    // Number 9 lies between valid ones and still gives "IT", like the numbers out of range.
    for (int other : {0, 9, 29, -1})
        EXPECT_EQ(get_eu_country_code(other), "IT") << other;
    EXPECT_EQ(map_payment_to_sap_terms("RB 30/60").terms, "R001");
    EXPECT_EQ(map_payment_to_sap_terms("RB 30/60").method, 'R');
    EXPECT_EQ(map_payment_to_sap_terms("CC").terms, "V006"); // a field may come without its blanks
    EXPECT_EQ(map_payment_to_sap_terms("ZZ      ").terms, "Z060");
    EXPECT_EQ(map_payment_to_sap_terms("ZZ      ").method, 'B');
}

} // namespace
} // namespace velto::business
