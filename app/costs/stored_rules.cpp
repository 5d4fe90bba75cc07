#include "app/costs/stored_rules.h"

#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "app/shell/lookups.h"
#include "database/vdx.h"
#include "records/allocation_rule.h"
#include "records/allocation_rule_row.h"
#include "records/cost_centre.h"
#include "records/ledger_account.h"
#include "records/system_status.h"

namespace velto {

std::optional<std::vector<StoredShare>> read_rule_shares(std::string_view rule_code)
{
    db::Found<AllocationRule> rule = find_by_code(AllocationRule::by_code, rule_code);
    if (!rule)
        return std::nullopt;
    std::vector<StoredShare> shares;
    int32_t id = rule->header.id;
    AllocationRuleRow row{};
    for (int32_t n = 1; succeeded(VDXGetNthDetail(AllocationRuleRow::tag, id, n, &row, sizeof row)); ++n) {
        db::Found<CostCentre> centre = find_by_code(CostCentre::by_code, row.cost_centre_code.view());
        shares.push_back({std::string(row.cost_centre_code.view()),
                          centre ? std::string(centre->description.view()) : std::string(),
                          row.share_percent});
    }
    return shares;
}

bool expand_stored_rule(Allocation& allocation, std::string_view rule_code, const Amount& amount,
                        std::string_view account, DayNumber date)
{
    std::optional<std::vector<StoredShare>> stored = read_rule_shares(rule_code);
    if (!stored)
        return false;
    std::vector<RuleShare> shares;
    for (const StoredShare& share : *stored)
        shares.push_back({share.cost_centre_code, share.cost_centre_description, share.share});
    expand_allocation_rule(company_settings(), allocation, shares, amount, account, date);
    return true;
}

namespace {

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
        row.value = preset.value;
        row.account_code.assign_cut(account);
        row.valid_from = row.valid_to = date;
        allocation.push_back(row);
    }
}

} // namespace

std::string allocation_rule_of(std::string_view given, std::string_view account)
{
    if (!blank(given))
        return std::string(given);
    db::Found<LedgerAccount> found = find_by_code(LedgerAccount::by_code, account);
    if (found && !found->allocation_rule_code.empty())
        return std::string(found->allocation_rule_code.view());
    return std::string(account);
}

void build_allocation(Allocation& allocation, std::string_view rule_code, std::string_view account,
                      AccountNature nature, std::span<const PresetShare> presets, const Amount& amount,
                      DayNumber date)
{
    if (blank(account))
        return;
    if (!presets.empty() && !blank(presets.front().cost_centre_code))
        return allocate_presets(allocation, presets, account, date);
    std::string_view rows_account = rule_rows_account(account);
    if (!expand_stored_rule(allocation, allocation_rule_of(rule_code, account), amount, rows_account, date))
        (void)expand_stored_rule(allocation, default_rule(nature), amount, rows_account, date);
}

} // namespace velto
