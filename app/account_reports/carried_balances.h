#pragma once
// What the accounting prints share of a balance: which masters carry theirs
// into the next year, and a balance put on the side it stands on.

#include "records/balances.h"

namespace velto {

// Assets, liabilities and the masters outside the results carry their balance into the next year.
constexpr bool carried_over(int master_type)
{
    return master_type == 1 || master_type == 2 || master_type == 5;
}

// A debit balance onto the debit total, a credit one onto the credit total.
inline void add_signed(BalanceLine& line, const Amount& balance)
{
    if (balance.sign() > 0)
        line.debit += balance;
    else
        line.credit -= balance;
}

} // namespace velto
