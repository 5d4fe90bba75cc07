/*
 * Works out which instalments of an open item are still to be paid, and puts maturities in order
 * for lists. Given a schedule, the item's total and its balance, the difference is taken as paid
 * and used up from the earliest instalment on; what is left comes back as records that keep their
 * place number in the schedule. Lire and euro are carried side by side, and the company's currency
 * decides which half says whether anything is open. The sorting tests rely on stable sorts, since
 * some records compare as equal.
 */
#include "business/fixtures.h"
#include "business/maturities.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace velto::business {
namespace {

using namespace testing;

// Instalments fall on the 28th of each month from February, as the month is raised before its
// first use. The 28th exists in every month, but the year has room for eleven amounts only.
std::vector<Installment> schedule(std::initializer_list<const char*> euro)
{
    std::vector<Installment> out;
    int month = 1;
    for (const char* amount : euro)
        out.push_back({day(28, ++month, 2026), pair("0", amount)});
    return out;
}

struct Open
{
    int number;
    std::string open;
    friend bool operator==(const Open&, const Open&) = default;
    // GoogleTest finds this by argument-dependent lookup and prints "2: 50,00" for a failed
    // comparison instead of raw bytes.
    friend void PrintTo(const Open& o, std::ostream* out) { *out << o.number << ": " << o.open; }
};

std::vector<Open> open_euro(const std::vector<MaturityRecord>& records)
{
    std::vector<Open> out;
    for (const MaturityRecord& r : records)
        out.push_back({r.number, r.open.euro.text()});
    return out;
}

TEST(Maturities, PaymentsSettleTheEarliestInstalments)
{
    struct Case
    {
        std::vector<Installment> schedule;
        const char *total, *balance;
        std::vector<Open> open;
    };
    // In the second case 300,00 - 150,00 = 150,00 has been paid: it settles the first 100,00 and
    // half of the second, leaving 50,00 on number 2 and 100,00 on number 3. Numbers are not
    // reassigned when earlier instalments drop out.
    for (const Case& c : {
             Case{schedule({"610,00", "610,00"}), "1220,00", "1220,00", {{1, "610,00"}, {2, "610,00"}}},
             Case{
                 schedule({"100,00", "100,00", "100,00"}), "300,00", "150,00", {{2, "50,00"}, {3, "100,00"}}},
             Case{schedule({"100,00", "100,00", "100,00"}), "300,00", "0", {}},
             // A charge added to the item goes with the first open instalment.
             Case{schedule({"100,00", "100,00"}), "200,00", "205,00", {{1, "105,00"}, {2, "100,00"}}},
             // A credit note: every open amount keeps the minus of its residual.
             Case{schedule({"-610,00", "-610,00"}), "-1220,00", "-1220,00", {{1, "-610,00"}, {2, "-610,00"}}},
             Case{schedule({"-100,00", "-100,00", "-100,00"}),
                  "-300,00",
                  "-150,00",
                  {{2, "-50,00"}, {3, "-100,00"}}},
         }) {
        std::vector<MaturityRecord> records =
            open_instalments(euro_company(), c.schedule, pair("0", c.total), pair("0", c.balance));
        EXPECT_EQ(open_euro(records), c.open) << c.total << " " << c.balance;
    }
}

TEST(Maturities, OpenAmountsAddUpToTheResidualInBothHalves)
{
    // A schedule a cent short of its total: the last open instalment makes up the difference.
    std::vector<Installment> three = schedule({"-406,67", "-406,67", "-406,65"});
    // Three times 787.000 is exactly the lire total of 2.361.000, so only the euro half of the
    // schedule falls short.
    for (Installment& i : three)
        i.amount.lire = -money("787000");
    const AmountPair residual = pair("-1400000", "-700,00");
    std::vector<MaturityRecord> records =
        open_instalments(euro_company(), three, pair("-2361000", "-1220,00"), residual);
    ASSERT_EQ(records.size(), 2u);
    // Of 1220,00, 520,00 is paid back: 406,67 settles the first instalment and 113,33 goes to the
    // second, leaving 293,34. The third must then be 406,66 to reach 700,00, a cent above its
    // scheduled 406,65, which is still reported unchanged.
    EXPECT_EQ(records[0].open.euro.text(), "-293,34");
    EXPECT_EQ((records[0].open.euro + records[1].open.euro), residual.euro);
    EXPECT_EQ((records[0].open.lire + records[1].open.lire), residual.lire);
    EXPECT_EQ(records[1].scheduled.euro.text(), "-406,65");
}

TEST(Maturities, TheLireHalfDecidesInALireYear)
{
    // Euro halves left at zero: only a lire company sees anything open.
    std::vector<Installment> two = {{day(1, 3, 2001), pair("500000", "0")},
                                    {day(1, 4, 2001), pair("500000", "0")}};
    // 300.000 lire are paid, less than the first 500.000, so both instalments stay open.
    EXPECT_EQ(open_instalments(lire_company(), two, pair("1000000", "0"), pair("700000", "0")).size(), 2u);
    EXPECT_TRUE(open_instalments(euro_company(), two, pair("1000000", "0"), pair("700000", "0")).empty());
}

TEST(Maturities, DocumentNumbersInAClerksOrder)
{
    // The leading digits compare as a number, so 9 comes before 10, and then the rest without
    // regard to case, so 10a comes before 10B. "10" and "010" are equal and keep the order they
    // have here, which needs the stable sort.
    std::vector<std::string> numbers = {"10B", "10a", "2", "10", "9", "A1", "a0", "010"};
    std::stable_sort(numbers.begin(), numbers.end(), [](const std::string& a, const std::string& b) {
        return compare_document_numbers(a, b) < 0;
    });
    EXPECT_EQ(numbers, (std::vector<std::string>{"2", "9", "10", "010", "10a", "10B", "a0", "A1"}));
    EXPECT_EQ(compare_document_numbers("12  ", "12"), 0);
    // The third argument limits the comparison to ten characters, and these two differ only in the
    // eleventh.
    EXPECT_EQ(compare_document_numbers("12345678901", "12345678902", 10), 0);
}

TEST(Maturities, ListOrders)
{
    auto record = [](DayNumber date, const char* party, const char* number, const char* bank) {
        MaturityRecord r;
        r.due_date = date;
        r.party = party;
        r.document_number = number;
        r.bank = bank;
        return r;
    };
    std::vector<MaturityRecord> list = {
        record(day(1, 3, 2026), "F00002", "10", "BZ1"), record(day(1, 3, 2026), "F00001", "9", "BZ2"),
        record(day(1, 2, 2026), "F00003", "1", "BZ2"), record(day(1, 3, 2026), "F00001", "10", "BZ1")};
    auto order = [&](auto before) {
        std::vector<MaturityRecord> sorted = list;
        std::stable_sort(sorted.begin(), sorted.end(), before);
        std::vector<std::string> out;
        for (const MaturityRecord& r : sorted)
            out.push_back(r.party + "/" + r.document_number);
        return out;
    };
    // Date comes first, then party, then number in the clerk's order, which puts 9 before 10 for
    // F00001.
    EXPECT_EQ(order(maturity_before),
              (std::vector<std::string>{"F00003/1", "F00001/9", "F00001/10", "F00002/10"}));
    // The bank comes first. The two BZ1 records share date and number and stay in list order,
    // F00002 before F00001, so the party has no say here.
    EXPECT_EQ(order(bank_maturity_before),
              (std::vector<std::string>{"F00002/10", "F00001/10", "F00003/1", "F00001/9"}));
}

} // namespace
} // namespace velto::business
