#pragma once
// The balance verification: every account's totals worked out again from its
// starting balance and its journal rows, and every customer's VAT totals from
// its VAT rows, through the same routine the server posts them with. Working
// out the differences is one step; printing and correcting them another.

#include "business/party_vat.h"
#include "platform/core/error.h"
#include "records/balances.h"

#include <array>
#include <string>
#include <vector>

namespace velto {

using BalanceLines = std::array<BalanceLine, 4>;

struct AccountDifference
{
    enum class Kind
    {
        party,
        account,
        summary,
        party_vat,
    };
    Kind kind = Kind::account;
    int32_t id = 0;
    std::string code;
    BalanceLines stored{}, counted{};
    std::array<Amount, 2> stored_nets{}, counted_nets{};
    business::PartyVatBlocks stored_vat{}, counted_vat{};
    bool lines_differ = false;
};

struct BalanceDifferences
{
    std::vector<AccountDifference> accounts;
    Result error = 0; // a read that failed: the list is not to be trusted
};

// Nothing written. `verify_opening_nets` compares the opening nets too.
BalanceDifferences find_balance_differences(bool verify_opening_nets);
// The record made to hold the figures worked out, in one transaction.
[[nodiscard]] Result correct_balances(const std::vector<AccountDifference>& accounts);

// VERS: prints the differences and, when definitive, corrects them.
Result verify_balances(bool definitive);

} // namespace velto
