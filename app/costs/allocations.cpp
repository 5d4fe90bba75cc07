/*
 * Divides an amount over allocation rows by their shares and makes up for the cents that rounding
 * loses. expand_allocation_rule appends new rows to a list, reallocate_amount values existing rows
 * again, and both put the difference on the row with the largest value. allocation_differs tells
 * whether the values still make up the amount. There is no state here: the caller owns the list
 * and passes it in.
 */
#include "app/costs/allocations.h"

#include "business/amounts.h"

namespace velto {

namespace {

Amount zero_amount()
{
    return Amount(0, 2);
}

// The first of the rows with the largest value.
AllocationRow* largest_row(Allocation& allocation, size_t from)
{
    AllocationRow* largest = nullptr;
    for (size_t n = from; n < allocation.size(); ++n)
        if (!largest || allocation[n].value > largest->value)
            largest = &allocation[n];
    return largest;
}

Amount values_total(std::span<const AllocationRow> rows)
{
    Amount total = zero_amount();
    for (const AllocationRow& row : rows)
        total = business::add_amount_2d(total, row.value);
    return total;
}

} // namespace

AllocationRow cleared_allocation_row()
{
    AllocationRow row;
    row.share = Percent(0, 2);
    row.value = zero_amount();
    return row;
}

void expand_allocation_rule(const business::CompanySettings& company, Allocation& allocation,
                            std::span<const RuleShare> shares, const Amount& amount, std::string_view account,
                            DayNumber date)
{
    // Rows already in the list are neither summed nor corrected; the totals start at this index.
    size_t first = allocation.size();
    for (const RuleShare& share : shares) {
        AllocationRow row = cleared_allocation_row();
        row.cost_centre_code.assign_cut(share.cost_centre_code);
        row.cost_centre_description.assign_cut(share.cost_centre_description);
        row.account_code.assign_cut(account);
        row.share = share.share;
        row.value = business::compute_percent_euro(company, share.share, amount);
        row.valid_from = row.valid_to = row.kept_from = row.kept_to = date;
        allocation.push_back(row);
    }
    std::span<const AllocationRow> added(allocation.begin() + static_cast<ptrdiff_t>(first),
                                         allocation.end());
    Amount total = values_total(added);
    // The pointer is taken after the last push_back, which could move the rows. For 10.00 at
    // 33.33, 33.33 and 33.34, values of 3.33 total 9.99, and the first becomes 3.34.
    if (AllocationRow* largest = largest_row(allocation, first); largest && total != amount)
        largest->value = business::add_amount_2d(largest->value, amount - total);
}

void reallocate_amount(const business::CompanySettings& company, Allocation& allocation, const Amount& amount)
{
    Percent shares(0, 2);
    for (AllocationRow& row : allocation) {
        row.value = business::compute_percent_euro(company, row.share, amount);
        shares = business::add_percent(shares, row.share);
    }
    Amount total = values_total(allocation);
    AllocationRow* largest = largest_row(allocation, 0);
    // Shares of 50 and 30 over 200.00 stay at 100.00 and 60.00, because a partial allocation is
    // meant to leave a remainder.
    if (largest && shares == Percent(10000, 2) && total != amount)
        largest->value = business::add_amount_2d(largest->value, amount - total);
}

int allocation_differs(const Amount& amount, const Allocation& allocation)
{
    if (allocation.empty())
        return 0;
    Amount total = values_total(allocation);
    // Rows of 60.00 and 30.00 against 100.00 give -1. The comparison has no tolerance, so one cent
    // counts as a difference.
    return total == amount ? 0 : (total > amount ? 1 : -1);
}

} // namespace velto
