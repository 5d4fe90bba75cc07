/*
 * Checks where the cents go when an amount is split by percentage shares, first by a rule and then
 * again for a new amount, and what allocation_differs gives for the result. Values are compared as
 * text with a decimal comma.
 */
#include "app/costs/allocations.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace velto {
namespace {

const business::CompanySettings company{};

Amount euro(const char* text)
{
    return Amount::from_text(text, 2);
}

Percent share(const char* text)
{
    return Percent::from_text(text, 2);
}

std::vector<std::string> values(const Allocation& allocation)
{
    std::vector<std::string> out;
    for (const AllocationRow& row : allocation)
        out.push_back(row.value.text());
    return out;
}

const RuleShare thirds[] = {{"A", "", share("33,33")}, {"B", "", share("33,33")}, {"C", "", share("33,33")}};

TEST(Allocations, RuleGivesRoundingToFirstLargestRow)
{
    Allocation allocation;
    // Each share gives 33.33 and the rows 99.99 together; as they are equal, the missing cent goes
    // to the first.
    expand_allocation_rule(company, allocation, thirds, euro("100,00"), "60.01.001", DayNumber(9000));
    EXPECT_EQ(values(allocation), (std::vector<std::string>{"33,34", "33,33", "33,33"}));
    EXPECT_EQ(allocation[0].account_code.view(), "60.01.001");
    EXPECT_EQ(allocation[2].valid_to, DayNumber(9000));
    EXPECT_EQ(allocation[1].out_of_budget, allocation_flag_no);
    EXPECT_EQ(allocation_differs(euro("100,00"), allocation), 0);
}

TEST(Allocations, ReallocatingKeepsRoundingUnlessSharesAreWhole)
{
    Allocation whole;
    const RuleShare split[] = {{"A", "", share("60")}, {"B", "", share("40")}};
    expand_allocation_rule(company, whole, split, euro("10,00"), "", DayNumber{});
    // The shares give 60.006 and 40.004; being whole, they must fill 100.01 exactly.
    reallocate_amount(company, whole, euro("100,01"));
    EXPECT_EQ(values(whole), (std::vector<std::string>{"60,01", "40,00"}));

    // 99.99 per cent: the cent left over stays unassigned.
    Allocation partial;
    expand_allocation_rule(company, partial, thirds, euro("100,00"), "", DayNumber{});
    // Three times 66.66 is 199.98, short of 200.00, hence the -1 below.
    reallocate_amount(company, partial, euro("200,00"));
    EXPECT_EQ(values(partial), (std::vector<std::string>{"66,66", "66,66", "66,66"}));
    EXPECT_EQ(allocation_differs(euro("200,00"), partial), -1);
}

TEST(Allocations, EmptyAllocationNeverDiffers)
{
    // The answer is 0 although nothing of the 5.00 is allocated.
    EXPECT_EQ(allocation_differs(euro("5,00"), Allocation{}), 0);
}

} // namespace
} // namespace velto
