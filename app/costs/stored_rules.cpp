/*
 * Works out how an account's amount is shared among cost centres, from centres given with the row
 * or from rules in the archive. build_allocation takes given centres first, then the rule found by
 * allocation_rule_of, and last the company's default rule for costs or revenues.
 * expand_stored_rule answers 1 for a rule that was found, 0 for one that is not there, or the
 * failed read, and the fallback rests on that difference.
 */
#include "app/costs/stored_rules.h"

#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "app/shell/lookups.h"
#include "database/db.h"
#include "records/allocation_rule.h"
#include "records/allocation_rule_row.h"
#include "records/cost_centre.h"
#include "records/ledger_account.h"
#include "records/system_status.h"

namespace velto {

// No value and no error means there is no such rule; no value with an error means a read failed. A
// rule without rows gives an empty list, which still counts as found.
db::Found<std::vector<StoredShare>> read_rule_shares(std::string_view rule_code)
{
    db::Found<AllocationRule> rule = find_by_code(AllocationRule::by_code, rule_code);
    if (!rule)
        return {std::nullopt, rule.error};
    std::vector<StoredShare> shares;
    Result read = db::for_each_detail<AllocationRuleRow>(rule->header.id, [&](const AllocationRuleRow& row) {
        // A centre that no longer exists keeps its code and share with an empty description. A
        // failed read is passed on instead, and the whole list is given up.
        db::Found<CostCentre> centre = find_by_code(CostCentre::by_code, row.cost_centre_code.view());
        shares.push_back({std::string(row.cost_centre_code.view()),
                          centre ? std::string(centre->description.view()) : std::string(),
                          row.share_percent});
        return centre.error;
    });
    if (failed(read))
        return {std::nullopt, read};
    return {std::move(shares), 0};
}

Result expand_stored_rule(Allocation& allocation, std::string_view rule_code, const Amount& amount,
                          std::string_view account, DayNumber date)
{
    db::Found<std::vector<StoredShare>> stored = read_rule_shares(rule_code);
    if (!stored)
        return stored.error;
    std::vector<RuleShare> shares;
    for (const StoredShare& share : *stored)
        shares.push_back({share.cost_centre_code, share.cost_centre_description, share.share});
    expand_allocation_rule(company_settings(), allocation, shares, amount, account, date);
    return 1;
}

namespace {

// True for an empty text as well as for one made of spaces only.
bool blank(std::string_view text)
{
    return text.find_first_not_of(' ') == std::string_view::npos;
}

std::string default_rule(AccountNature nature)
{
    const FixedCodes& fixed = company_state().fixed;
    return std::string(nature == AccountNature::costs ? fixed.cost_allocation_rule_code.view()
                                                      : fixed.revenue_allocation_rule_code.view());
}

// Where centres follow the accounts' own flag, rule rows name no account.
std::string_view rule_rows_account(std::string_view account)
{
    SystemStatus::CostCentreMode custom = SystemStatus::CostCentreMode::custom;
    return company_state().status.cost_centre_mode.has(custom) ? std::string_view() : account;
}

void allocate_presets(Allocation& allocation, std::span<const PresetShare> presets, std::string_view account,
                      DayNumber date)
{
    for (const PresetShare& preset : presets) {
        if (blank(preset.cost_centre_code))
            continue;
        AllocationRow row = cleared_allocation_row();
        row.cost_centre_code.assign_cut(preset.cost_centre_code);
        // The preset's value is taken as it stands, not worked out from the row's amount.
        row.value = preset.value;
        row.account_code.assign_cut(account);
        // Each share is valid for that one day.
        row.valid_from = row.valid_to = date;
        allocation.push_back(row);
    }
}

} // namespace

// The rule given wins, then the one named on the account, and last the account's own code used as
// a rule code: an account without a rule looks for a rule coded like itself.
Result allocation_rule_of(std::string_view given, std::string_view account, std::string& rule)
{
    if (!blank(given)) {
        rule = std::string(given);
        return 0;
    }
    db::Found<LedgerAccount> found = find_by_code(LedgerAccount::by_code, account);
    // Only a failed read stops here; an account that is not there goes on to the fallback below.
    TRY(found.error);
    rule = found && !found->allocation_rule_code.empty() ? std::string(found->allocation_rule_code.view())
                                                         : std::string(account);
    return 0;
}

Result build_allocation(Allocation& allocation, std::string_view rule_code, std::string_view account,
                        AccountNature nature, std::span<const PresetShare> presets, const Amount& amount,
                        DayNumber date)
{
    // A side without an account succeeds with nothing allocated.
    if (blank(account))
        return 0;
    // The first preset decides for all: if its centre is blank, the rules are used and later
    // presets are not looked at.
    if (!presets.empty() && !blank(presets.front().cost_centre_code)) {
        allocate_presets(allocation, presets, account, date);
        return 0;
    }
    std::string_view rows_account = rule_rows_account(account);
    std::string rule;
    // The rule is looked up by the real account, even where rows_account is blank and the rows
    // will name none.
    TRY(allocation_rule_of(rule_code, account, rule));
    Result own = expand_stored_rule(allocation, rule, amount, rows_account, date);
    // A rule that was found ends the search, even one without rows; its 1 becomes 0, as callers
    // expect only success or failure.
    if (own != 0)
        return failed(own) ? own : Result{0};
    Result fallback = expand_stored_rule(allocation, default_rule(nature), amount, rows_account, date);
    // With no default rule either, the allocation stays as it was and the call still succeeds.
    return failed(fallback) ? fallback : Result{0};
}

} // namespace velto
