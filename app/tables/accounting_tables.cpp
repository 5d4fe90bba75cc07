/*
 * Defines the rules of five accounting cards: the company, VAT registers, accounting causals, EU
 * balance sheet items and payment terms. For the first four, a table of checks ties a field's tag
 * to a function that receives the page being edited and answers 0 to accept or a message or error
 * to refuse. Some checks also fill other fields or lock them. The presets apply the same locks as
 * the checks, so both go through shared helpers. The definitions at the end hand the card objects
 * out as the makers declared in the card registry.
 */
#include "resources/tables/accounting_tables.h"

#include "app/cards/card_registry.h"
#include "app/shell/company.h"
#include "app/shell/lookups.h"
#include "app/tables/payment_terms_page.h"
#include "app/tables/table_card.h"
#include "app/tables/table_rules.h"
#include "records/company.h"
#include "records/customer_supplier.h"
#include "records/eu_balance_item.h"
#include "records/vat_register.h"
#include "resources/tables/table_messages.h"

#include <algorithm>

namespace velto {

namespace {

// ---- The company: a natural person's fields, several activities, two fiscal years.

using CompanyTags = CompanyPage::tags;

// The six personal fields are open only while natural_person is yes. The lock is set either way on
// each call, so changing the answer back reopens them. Nothing is cleared: values already typed
// stay in the page.
void lock_person_fields(const PageEdit<Company>& edit)
{
    bool person = edit.page.natural_person == YesNo::yes;
    for (Tag field : {CompanyTags::surname, CompanyTags::first_name, CompanyTags::birth_date,
                      CompanyTags::sex, CompanyTags::birth_town, CompanyTags::birth_province})
        edit.lock(field, !person);
}

// Works like the personal fields: codes and descriptions of the three activities are open only
// when several activities are declared.
void lock_activity_fields(const PageEdit<Company>& edit)
{
    bool several = edit.page.several_activities == YesNo::yes;
    for (Tag field : {CompanyTags::activity_codes_1, CompanyTags::activity_codes_2,
                      CompanyTags::activity_codes_3, CompanyTags::activity_descriptions_1,
                      CompanyTags::activity_descriptions_2, CompanyTags::activity_descriptions_3})
        edit.lock(field, !several);
}

// Applies both locks from the stored answers; the two checks below each renew only the lock that
// depends on the field just changed.
void company_preset(const PageEdit<Company>& edit)
{
    lock_person_fields(edit);
    lock_activity_fields(edit);
}

Result natural_person_chosen(const PageEdit<Company>& edit)
{
    lock_person_fields(edit);
    return 0;
}

Result activities_chosen(const PageEdit<Company>& edit)
{
    lock_activity_fields(edit);
    return 0;
}

// Serves all four dates, because a change to either end can spoil a span. The current year is
// checked first, and its error is returned before the previous year is looked at.
Result company_years_typed(const PageEdit<Company>& edit)
{
    const Company& company = edit.page;
    TRY(check_period_span(company.current_year_start, company.current_year_end));
    return check_period_span(company.previous_year_start, company.previous_year_end);
}

// The orders' recipient is copied from its customer or supplier card; a
// recipient that cannot be read leaves the fields as they are.
Result destination_typed(const PageEdit<Company>& edit)
{
    // `edit` is const but its page is not, so a check may write into the fields on show.
    Company& company = edit.page;
    if (trimmed_field(company.destination_code.view()).empty()) {
        // An emptied code takes the copied details with it. The loop needs pointers of a single
        // type, so the postcode and the province are cleared on their own.
        for (auto* text : {&company.destination_name, &company.destination_name_2,
                           &company.destination_address, &company.destination_town})
            text->assign_cut("");
        company.destination_postcode.assign_cut("");
        company.destination_province.assign_cut("");
        return 0;
    }
    db::Found<CustomerSupplier> party =
        find_by_code(CustomerSupplier::by_code, company.destination_code.view());
    if (!party)
        return party.error;
    company.destination_name.assign_cut(party->name.view());
    company.destination_name_2.assign_cut(party->name_2.view());
    company.destination_address.assign_cut(party->address.view());
    company.destination_town.assign_cut(party->town.view());
    company.destination_postcode.assign_cut(party->postcode.view());
    company.destination_province.assign_cut(party->province.view());
    return 0;
}

constexpr PageCheck<Company> company_checks[] = {
    {CompanyTags::natural_person, natural_person_chosen},
    {CompanyTags::several_activities, activities_chosen},
    {CompanyTags::current_year_start, company_years_typed},
    {CompanyTags::current_year_end, company_years_typed},
    {CompanyTags::previous_year_start, company_years_typed},
    {CompanyTags::previous_year_end, company_years_typed},
    {CompanyTags::destination_code, destination_typed},
};

// ---- VAT registers: the activity is one of the company's.

Result register_activity_typed(const PageEdit<VatRegister>& edit)
{
    // Both sides are compared without their padding. A blank activity is accepted before the
    // company is read; since the search text is then never empty, unused entries among the
    // company's codes cannot match it.
    std::string_view activity = trimmed_field(edit.page.activity_code.view());
    if (activity.empty())
        return 0;
    Company company;
    // A failure to read the company is returned as it is, and so stays distinct from the
    // code-not-found message.
    TRY(read_open_company(company));
    bool known = std::ranges::any_of(company.activity_codes, [&](const FixedText<10>& code) {
        return trimmed_field(code.view()) == activity;
    });
    return known ? Result{0} : msg::code_not_found;
}

// With one activity only the register has nothing to choose; nor when the company cannot be read.
void register_preset(const PageEdit<VatRegister>& edit)
{
    std::optional<Company> company = shown_company_record();
    if (!company || company->several_activities != YesNo::yes)
        edit.lock(VatRegisterPage::tags::activity_code, true);
}

constexpr PageCheck<VatRegister> register_checks[] = {
    {VatRegisterPage::tags::code, code_free<VatRegister>},
    {VatRegisterPage::tags::activity_code, register_activity_typed},
};

// ---- Accounting causals: the kind proposes the VAT management, accounts are sub-accounts.

Result causal_kind_chosen(const PageEdit<AccountingCausal>& edit)
{
    // Kinds 2 to 6 propose normal VAT management, the others none: kind 4 gives normal, kind 7
    // gives none. The choice overwrites whatever the field held, so a value set by hand is lost
    // when the kind changes again.
    auto kind = static_cast<int>(edit.page.kind);
    edit.page.vat_management = kind >= 2 && kind <= 6 ? AccountingCausal::VatManagement::normal
                                                      : AccountingCausal::VatManagement::none;
    return 0;
}

// The proposed debit accounts are the even fields, the credit accounts the odd ones after them.
template <size_t Pair, bool Debit>
Result proposed_account_typed(const PageEdit<AccountingCausal>& edit)
{
    // The pair and the side are template arguments because all checks share one signature with no
    // room for an index. With Pair 3 and Debit true this reads the debit account of
    // proposed_accounts[3].
    const CausalAccountPair& pair = edit.page.proposed_accounts[Pair];
    return check_proposed_account(Debit ? pair.debit_account.view() : pair.credit_account.view(), Debit);
}

// Builds the table at compile time: code and kind first, then one entry per debit account and one
// per credit account. Ten pairs make 2 + 2 * 10 = 22 entries.
template <size_t... Pairs>
constexpr std::array<PageCheck<AccountingCausal>, 2 + 2 * sizeof...(Pairs)>
causal_checks_of(std::index_sequence<Pairs...>)
{
    using Tags = AccountingCausalPage::tags;
    // The order matters: position n must hold the tag of pair n, because debit[Pairs] is joined to
    // the check compiled for that same number. A tag out of place would check another pair's
    // account. The credit list below follows the same rule.
    constexpr Tag debit[] = {
        Tags::proposed_accounts_0_debit_account, Tags::proposed_accounts_1_debit_account,
        Tags::proposed_accounts_2_debit_account, Tags::proposed_accounts_3_debit_account,
        Tags::proposed_accounts_4_debit_account, Tags::proposed_accounts_5_debit_account,
        Tags::proposed_accounts_6_debit_account, Tags::proposed_accounts_7_debit_account,
        Tags::proposed_accounts_8_debit_account, Tags::proposed_accounts_9_debit_account};
    constexpr Tag credit[] = {
        Tags::proposed_accounts_0_credit_account, Tags::proposed_accounts_1_credit_account,
        Tags::proposed_accounts_2_credit_account, Tags::proposed_accounts_3_credit_account,
        Tags::proposed_accounts_4_credit_account, Tags::proposed_accounts_5_credit_account,
        Tags::proposed_accounts_6_credit_account, Tags::proposed_accounts_7_credit_account,
        Tags::proposed_accounts_8_credit_account, Tags::proposed_accounts_9_credit_account};
    return {PageCheck<AccountingCausal>{Tags::code, code_free<AccountingCausal>},
            PageCheck<AccountingCausal>{Tags::kind, causal_kind_chosen},
            PageCheck<AccountingCausal>{debit[Pairs], proposed_account_typed<Pairs, true>}...,
            PageCheck<AccountingCausal>{credit[Pairs], proposed_account_typed<Pairs, false>}...};
}

// The 10 must not exceed the length of the two tag lists; as the table is constexpr, a larger
// number stops compilation.
constexpr auto causal_checks = causal_checks_of(std::make_index_sequence<10>{});

// ---- Items of the EU balance sheet: a dotted code of as many levels as the item's.

using EuPage = EuBalanceItemPageBuffer;

// The descriptions of the levels above, as far as they are on file.
void show_upper_levels(EuPage& page)
{
    // For code "A.II.3" at level 3 the first pass finds the dot at 1 and looks up "A", the second
    // finds the dot at 4 and looks up "A.II", and the third only clears its field, because level 3
    // has just two levels above it.
    FixedText<60>* shown[] = {&page.group_description, &page.heading_description,
                              &page.subheading_description};
    std::string_view code = trimmed_field(page.code.view());
    // Clamped before the cast, so that a level outside 1 to 4 cannot turn into a huge unsigned
    // number. At level 1 nothing is looked up.
    auto level = static_cast<size_t>(std::clamp(static_cast<int>(page.level), 1, 4));
    size_t dot = std::string_view::npos;
    for (size_t upper = 0; upper < std::size(shown); ++upper) {
        // Cleared before any test, so a description belonging to the previous code or level does
        // not stay on show.
        shown[upper]->assign_cut("");
        if (upper + 1 >= level)
            continue;
        dot = code.find('.', dot == std::string_view::npos ? 0 : dot + 1);
        if (dot == std::string_view::npos)
            continue;
        if (std::optional<EuBalanceItem> item = shown_record(EuBalanceItem::by_code, code.substr(0, dot)))
            shown[upper]->assign_cut(item->description.view());
    }
}

// A code already in use is refused before the descriptions change. They are renewed ahead of the
// last check, so they follow the typed code even when its form does not suit the level.
Result eu_item_code_typed(const PageEdit<EuPage>& edit)
{
    TRY(page_code_free<EuBalanceItem>(edit));
    show_upper_levels(edit.page);
    return check_eu_item_code(edit.page.code.view(), static_cast<int>(edit.page.level));
}

// The level decides what form the code must have, so a new level checks the code again. While the
// code is still blank there is nothing to check, and the level can be chosen first.
Result eu_item_level_chosen(const PageEdit<EuPage>& edit)
{
    if (trimmed_field(edit.page.code.view()).empty())
        return 0;
    return eu_item_code_typed(edit);
}

// Serves as the card's preset and behind the composition check, so the formula is open only while
// the item is composed by formula.
void lock_eu_item_formula(const PageEdit<EuPage>& edit)
{
    bool by_formula = edit.page.composition == EuComposition::by_formula;
    edit.lock(EuBalanceItemPage::tags::formula, !by_formula);
}

Result eu_item_composition_chosen(const PageEdit<EuPage>& edit)
{
    lock_eu_item_formula(edit);
    return 0;
}

constexpr PageCheck<EuPage> eu_item_checks[] = {
    {EuBalanceItemPage::tags::code, eu_item_code_typed},
    {EuBalanceItemPage::tags::level, eu_item_level_chosen},
    {EuBalanceItemPage::tags::composition, eu_item_composition_chosen},
};

// The automatic composition set here goes with a locked formula field.
void eu_item_defaults(const PageEdit<EuPage>& edit)
{
    edit.page.level = EuItemLevel::group;
    edit.page.printed = YesNo::yes;
    edit.page.composition = EuComposition::automatic;
}

// The record is not needed: the page already carries the code and level from which the
// descriptions are found.
void eu_item_shown(const EuBalanceItem&, EuPage& page)
{
    show_upper_levels(page);
}

// The company's code is given when the company is made; Alt with the up arrow opens it.
TableCard<Company> company{
    {.notes_code_len = 10,
     .code_field = CompanyTags::code,
     .code_fixed_when_stored = false,
     .code_opens_with_alt_up = true},
    {.checks = company_checks, .preset = company_preset, .after_save = refresh_company_record}};
TableCard<VatRegister> registers{
    table_spec<VatRegisterPage>(2),
    {.checks = register_checks, .preset = register_preset, .after_save = refresh_selector_lists}};
TableCard<AccountingCausal> causals{table_spec<AccountingCausalPage>(4), {.checks = causal_checks}};
// Takes a page type of its own because the page also holds the descriptions of the upper levels,
// which are looked up for display.
TableCard<EuBalanceItem, EuPage> eu_items{table_spec<EuBalanceItemPage>(12, EuBalanceItemPage::tags::level),
                                          {.checks = eu_item_checks,
                                           .defaults = eu_item_defaults,
                                           .preset = lock_eu_item_formula,
                                           .shown = eu_item_shown}};
PaymentTermsCard payment_terms;

} // namespace

// The cards are passed as template arguments, which requires objects with static storage; that is
// why they stand at namespace scope above.
const CardMaker declared_card::company_card = card_object<company>;
const CardMaker declared_card::vat_register_card = card_object<registers>;
const CardMaker declared_card::accounting_causal_card = card_object<causals>;
const CardMaker declared_card::eu_balance_item_card = card_object<eu_items>;
const CardMaker declared_card::payment_terms_card = card_object<payment_terms>;

} // namespace velto
