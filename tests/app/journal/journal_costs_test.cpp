// The cost-centre marks of journal rows and what they let through on a save.
#include "app/journal/journal_costs.h"

#include <gtest/gtest.h>

namespace velto::journal {
namespace {

Amount euro(const char* text)
{
    return Amount::from_text(text, 2);
}

// Without a date both ends of the validity take a default DayNumber; with one they are equal,
// which the date test relies on.
AllocationRow centre(const char* value, DayNumber date = {})
{
    AllocationRow row = cleared_allocation_row();
    row.cost_centre_code.assign_cut("PROD");
    row.value = euro(value);
    row.valid_from = row.valid_to = date;
    return row;
}

TEST(JournalCostMarks, EachSideSaysWhetherItsAmountIsAllocated)
{
    // The allocated values must add up to the side's amount exactly: 60,00 and 40,00 make 100,00
    // and give '*', while 60,00 falls short and 120,00 goes over, both giving '.'. With no centres
    // the sum is zero, so only an amount of 0,00 counts as allocated.
    struct Case
    {
        CostKind kind;
        Allocation allocation;
        const char* amount;
        char mark;
    } cases[] = {
        {CostKind::none, {}, "100,00", '-'},
        {CostKind::costs, {centre("60,00"), centre("40,00")}, "100,00", '*'},
        {CostKind::costs, {centre("60,00")}, "100,00", '.'},
        {CostKind::revenues, {centre("120,00")}, "100,00", '.'},
        {CostKind::costs, {}, "100,00", '.'}, // no centre at all is not a full allocation
        {CostKind::costs, {}, "0,00", '*'},
    };
    for (const Case& c : cases) {
        // Only the first side gets a kind and an allocation; the second keeps its defaults and so
        // must come out as '-' in every case.
        RowCosts row;
        row.sides[0].kind = c.kind;
        row.sides[0].allocation = c.allocation;
        const SideFigures sides[] = {{"07.02.004", euro(c.amount)}, {"03.02.001", euro("100,00")}};
        std::string marks = cost_marks(row, sides);
        EXPECT_EQ(marks[0], c.mark) << c.amount;
        EXPECT_EQ(marks[1], '-');
    }
}

TEST(JournalCostMarks, AnIncompleteSideStopsTheSave)
{
    // One '.' is enough, here in the second row behind a complete first one; a blank, as in "* ",
    // does not stop the save.
    const std::string incomplete[] = {"*-", ".-"};
    const std::string complete[] = {"*-", "--", "* "};
    EXPECT_EQ(check_cost_marks(incomplete, false), msg::cost_centres_incomplete);
    EXPECT_EQ(check_cost_marks(complete, false), 0);
    EXPECT_EQ(check_cost_marks({}, false), 0);
}

TEST(JournalCostDates, RowsDatedAsTheDocumentFollowItsNewDate)
{
    DayNumber before(46000), after(46010), own(45990);
    CostStates states;
    // Only dates equal to the old document date move: 46000 becomes 46010, while 45990 stays.
    states.row(1).sides[0].allocation = {centre("10,00", before), centre("20,00", own)};
    follow_document_date(states, before, after);
    const Allocation& moved = states.rows[1].sides[0].allocation;
    EXPECT_EQ(moved[0].valid_from, after);
    EXPECT_EQ(moved[0].valid_to, after);
    EXPECT_EQ(moved[1].valid_from, own); // a date of its own stays
}

} // namespace
} // namespace velto::journal
