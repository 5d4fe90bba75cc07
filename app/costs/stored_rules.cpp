#include "app/costs/stored_rules.h"

#include "app/shell/company_settings.h"
#include "app/shell/lookups.h"
#include "database/vdx.h"
#include "records/allocation_rule.h"
#include "records/allocation_rule_row.h"
#include "records/cost_centre.h"

namespace velto {

std::optional<std::vector<StoredShare>> read_rule_shares(std::string_view rule_code)
{
    db::Found<AllocationRule> rule = find_by_code(AllocationRule::by_code, rule_code);
    if (!rule)
        return std::nullopt;
    std::vector<StoredShare> shares;
    int32_t id = get_member(rule->header, &RecordHeader::id);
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

} // namespace velto
