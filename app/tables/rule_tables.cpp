/*
 * Defines several small tables as TableCard objects, each made of a page spec and a set of rules.
 * A checks array ties a field's tag to the function run for it; defaults and presets prepare the
 * page, and a final check can refuse the save. Some functions serve more than one of these
 * moments, such as lock_inps_fields and subgroup_code_given. At the end the cards, which are
 * private to this place, are made available through the makers in declared_card.
 */
#include "app/cards/card_registry.h"
#include "app/cards/card_requests.h"
#include "app/shell/company.h"
#include "app/shell/discount_classes.h"
#include "app/tables/table_card.h"
#include "records/cost_centre.h"
#include "records/currency.h"
#include "records/discount_code.h"
#include "records/distributor_category.h"
#include "records/fee_causal.h"
#include "records/party_group.h"
#include "records/warehouse.h"
#include "records/warehouse_causal.h"
#include "resources/tables/table_messages.h"
#include "resources/tables/tables.h"

namespace velto {

namespace {

// ---- Warehouse causals: the type says whether its delivery notes are invoiced.

YesNo invoiced_by_type(WarehouseCausal::Type type)
{
    using T = WarehouseCausal::Type;
    auto value = static_cast<int>(type);
    // The known types run from 1 to 12. A value outside them, such as 0 or 13, gives the
    // value-initialised YesNo instead of a definite no.
    if (value < 1 || value > 12)
        return YesNo{};
    return type == T::customer_unload || type == T::return_to_supplier || type == T::gift_unload ? YesNo::yes
                                                                                                 : YesNo::no;
}

Result causal_type_chosen(const PageEdit<WarehouseCausal>& edit)
{
    // Overwrites the answer whenever the type is checked, so one set by hand lasts only until
    // then.
    edit.page.to_be_invoiced = invoiced_by_type(edit.page.type);
    return 0;
}

constexpr PageCheck<WarehouseCausal> causal_checks[] = {
    {WarehouseCausalPage::tags::code, code_free<WarehouseCausal>},
    {WarehouseCausalPage::tags::type, causal_type_chosen},
};

// ---- Discounts: a code that no formula could mistake for a number.

Result discount_code_free(const PageEdit<DiscountCode>& edit)
{
    // The common code check goes first, and its failure ends the function. An empty code is
    // treated as starting with a blank and passes the digit test; 10A is refused and A10 accepted.
    TRY(code_free(edit));
    char first = edit.page.code.view().empty() ? ' ' : edit.page.code.view().front();
    return first >= '0' && first <= '9' ? msg::discount_code_digit : Result{0};
}

Result discount_formula_checked(const PageEdit<DiscountCode>& edit)
{
    return discount_formula_typed(edit.page.discount_formula);
}

constexpr PageCheck<DiscountCode> discount_checks[] = {
    {DiscountCodePage::tags::code, discount_code_free},
    {DiscountCodePage::tags::discount_formula, discount_formula_checked},
};

// ---- Currencies: the rate for one euro gives the rate in lire.

Result euro_rate_typed(const PageEdit<Currency>& edit)
{
    Decimal<8> euro_rate = edit.page.euro_rate;
    // Returning here avoids a division by zero and leaves the lire rate as it was.
    if (euro_rate.is_zero())
        return 0;
    // With an exchange rate of 1936.27 and a euro rate of 1.5, the quotient 1290.84666... becomes
    // 1290.8467.
    edit.page.lire_rate = divide(program_state().exchange_rate, euro_rate, 4, Rounding::half_up);
    return 0;
}

constexpr PageCheck<Currency> currency_checks[] = {
    {CurrencyPage::tags::code, code_free<Currency>},
    {CurrencyPage::tags::euro_rate, euro_rate_typed},
};

// ---- Warehouses: a company's warehouses are made with the company, never here.

constexpr PageCheck<Warehouse> warehouse_checks[] = {{WarehousePage::tags::code, code_free<Warehouse>}};

// As the table's final_check it stops new and changed records alike, whatever they hold.
Result warehouse_never_saved(ArchiveDesc&, const Warehouse&)
{
    return msg::warehouses_fixed;
}

// ---- Cost centres: a new record or a copy starts as a direct cost.

constexpr PageCheck<CostCentre> cost_centre_checks[] = {{CostCentrePage::tags::code, code_free<CostCentre>}};

void cost_centre_preset(const PageEdit<CostCentre>& edit)
{
    // A stored record keeps its cost type. In any other state the type is set to direct, even when
    // the copied record had another.
    if (get_card_state(edit.desc) != card_state_stored)
        edit.page.cost_type = CostCentre::CostType::direct;
}

// ---- Fee causals: the INPS figures count only when INPS is managed.

void lock_inps_fields(const PageEdit<FeeCausal>& edit)
{
    // Runs as the preset and again when inps_managed is chosen, so the locks fit a stored record
    // from the start. Anything but an explicit yes locks both fields.
    bool managed = edit.page.inps_managed == YesNo::yes;
    edit.lock(FeeCausalPage::tags::inps_taxable_percentage, !managed);
    edit.lock(FeeCausalPage::tags::inps_rate, !managed);
}

Result inps_managed_chosen(const PageEdit<FeeCausal>& edit)
{
    lock_inps_fields(edit);
    return 0;
}

constexpr PageCheck<FeeCausal> fee_causal_checks[] = {
    {FeeCausalPage::tags::code, code_free<FeeCausal>},
    {FeeCausalPage::tags::inps_managed, inps_managed_chosen},
};

// ---- Distributor categories: the product category is looked up by its field.

constexpr PageCheck<DistributorCategory> distributor_checks[] = {
    {DistributorCategoryPage::tags::code, code_free<DistributorCategory>}};

// ---- Groups of customers and suppliers: a subgroup's code begins with its group's.

inline constexpr size_t group_code_length = 2;

Result subgroup_code_given(const PartyGroup& page)
{
    std::string_view code = trimmed_field(page.code.view());
    // The code must go beyond the group's two characters: AB is too short, while AB1 is looked up
    // as AB. Testing the length first means the prefix below is a full group code.
    if (code.size() <= group_code_length)
        return msg::subcode_too_short;
    return refuse_missing_code(PartyGroup::by_code, code.substr(0, group_code_length), msg::group_not_found);
}

bool is_subgroup(const PartyGroup& page)
{
    return page.kind == PartyGroup::Kind::subgroup;
}

// A group's code is its first two characters; a subgroup names a group on file.
Result party_group_code_typed(const PageEdit<PartyGroup>& edit)
{
    TRY(code_free(edit));
    return is_subgroup(edit.page) ? subgroup_code_given(edit.page) : Result{0};
}

Result party_group_kind_chosen(const PageEdit<PartyGroup>& edit)
{
    // Kind and code can be given in either order. While the code is blank there is nothing to look
    // up, and party_group_code_typed makes the test once it is typed. A stored record isn't tested
    // here.
    if (get_card_state(edit.desc) == card_state_stored || trimmed_field(edit.page.code.view()).empty())
        return 0;
    return is_subgroup(edit.page) ? subgroup_code_given(edit.page) : Result{0};
}

constexpr PageCheck<PartyGroup> party_group_checks[] = {
    {PartyGroupPage::tags::code, party_group_code_typed},
    {PartyGroupPage::tags::kind, party_group_kind_chosen},
};

// A subgroup whose group went missing is not saved.
Result party_group_final(ArchiveDesc& desc, const PartyGroup& page)
{
    // The group was looked up when the field was typed and may have gone since, so it is looked up
    // again just before the save. Stored records skip this, as they do when the kind is chosen.
    if (get_card_state(desc) != card_state_stored && is_subgroup(page))
        TRY(subgroup_code_given(page));
    return check_card_record(desc.tag);
}

void party_group_defaults(const PageEdit<PartyGroup>& edit)
{
    // Starting as a group, a new record's code isn't matched against other groups until the user
    // picks subgroup.
    edit.page.kind = PartyGroup::Kind::group;
}

TableCard<WarehouseCausal> causals{table_spec<WarehouseCausalPage>(4), {.checks = causal_checks}};
TableCard<DiscountCode> discounts{table_spec<DiscountCodePage>(2), {.checks = discount_checks}};
TableCard<Currency> currencies{table_spec<CurrencyPage>(2),
                               {.checks = currency_checks, .after_save = load_euro_rate}};
TableCard<Warehouse> warehouses{table_spec<WarehousePage>(2),
                                {.checks = warehouse_checks, .final_check = warehouse_never_saved}};
TableCard<CostCentre> cost_centres{table_spec<CostCentrePage>(16),
                                   {.checks = cost_centre_checks, .preset = cost_centre_preset}};
TableCard<FeeCausal> fee_causals{table_spec<FeeCausalPage>(4),
                                 {.checks = fee_causal_checks, .preset = lock_inps_fields}};
TableCard<DistributorCategory> distributors{table_spec<DistributorCategoryPage>(12),
                                            {.checks = distributor_checks}};
TableCard<PartyGroup> party_groups{
    table_spec<PartyGroupPage>(4, PartyGroupPage::tags::kind),
    {.checks = party_group_checks, .defaults = party_group_defaults, .final_check = party_group_final}};

} // namespace

// card_object takes the card itself as a template argument, which needs an object with static
// storage, so the cards above can't become locals of a function.
const CardMaker declared_card::party_group_card = card_object<party_groups>;
const CardMaker declared_card::warehouse_causal_card = card_object<causals>;
const CardMaker declared_card::discount_code_card = card_object<discounts>;
const CardMaker declared_card::currency_card = card_object<currencies>;
const CardMaker declared_card::warehouse_card = card_object<warehouses>;
const CardMaker declared_card::cost_centre_card = card_object<cost_centres>;
const CardMaker declared_card::fee_causal_card = card_object<fee_causals>;
const CardMaker declared_card::distributor_category_card = card_object<distributors>;

} // namespace velto
