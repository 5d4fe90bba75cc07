#include "resources/tables/vat_tables.h"

#include "app/shell/charges.h"
#include "app/shell/company.h"
#include "app/tables/table_register.h"
#include "app/tables/table_rules.h"
#include "records/resale_purchases.h"
#include "records/vat_register_summary.h"
#include "records/vat_return.h"
#include "records/vat_settlement.h"
#include "resources/tables/table_messages.h"

namespace velto {

namespace {

// Their records are numbered or keyed by the procedures that write them.
TableSpec numbered_spec(int32_t card_window, Tag kind_field = Tag())
{
    return {.card_window_id = card_window, .code_fixed_when_stored = false, .kind_field = kind_field};
}

// ---- VAT settlements: a final one is shown locked, and its copy is not final.

void settlement_shown(ArchiveDesc& desc, const VatSettlement& settlement)
{
    bool final_print = get_member(settlement, &VatSettlement::flags).has(VatSettlement::Flags::final_print);
    desc.page1_lock_code = final_print ? msg::settlement_final : Result{0};
}

void settlement_duplicated(ArchiveDesc& desc, VatSettlement& copy)
{
    set_member(copy, &VatSettlement::flags, FlagSet<VatSettlement::Flags>{});
    set_member(copy, &VatSettlement::final_print_date, DayNumber{});
    desc.page1_lock_code = 0;
}

// What is left of the annual credit follows the three figures it is worked out from.
using SettlementPage = VatSettlementPage::Buffer;

void show_credit_left(const TableEdit<SettlementPage>& edit)
{
    SettlementPage& page = edit.page;
    set_member(page, &SettlementPage::annual_credit_left,
               get_member(page, &VatSettlement::annual_credit_available) -
                   get_member(page, &VatSettlement::annual_credit_used_for_taxes) -
                   get_member(page, &VatSettlement::annual_credit_used_in_settlements));
}

Result credit_figure_typed(const TableEdit<SettlementPage>& edit)
{
    show_credit_left(edit);
    return 0;
}

constexpr TableCheck<SettlementPage> settlement_checks[] = {
    {VatSettlementPage::tags::annual_credit_available, credit_figure_typed},
    {VatSettlementPage::tags::annual_credit_used_for_taxes, credit_figure_typed},
    {VatSettlementPage::tags::annual_credit_used_in_settlements, credit_figure_typed},
};

// ---- VAT returns: the balance of payable and deducted VAT, and what is left to pay.

// The positive part of a difference goes to the first, its opposite to the second.
void split_balance(const Amount& difference, Amount& debit, Amount& credit)
{
    bool owed = !(difference < Amount{});
    debit = owed ? difference : Amount{};
    credit = owed ? Amount{} : -difference;
}

void balance_vat(VatReturn& model)
{
    Amount debit, credit;
    split_balance(get_member(model, &VatReturn::vat_payable) - get_member(model, &VatReturn::vat_deducted),
                  debit, credit);
    set_member(model, &VatReturn::vat_debit, debit);
    set_member(model, &VatReturn::vat_credit, credit);
}

void total_vat_due(VatReturn& model)
{
    Amount owed = get_member(model, &VatReturn::vat_debit) +
                  get_member(model, &VatReturn::credit_used_for_other_taxes) +
                  get_member(model, &VatReturn::capital_goods_sales) +
                  get_member(model, &VatReturn::previous_period_debit) -
                  get_member(model, &VatReturn::vat_credit) -
                  get_member(model, &VatReturn::credit_adjustment) -
                  get_member(model, &VatReturn::capital_goods_purchases) -
                  get_member(model, &VatReturn::previous_period_credit) -
                  get_member(model, &VatReturn::previous_year_credit);
    Amount due, credit;
    split_balance(owed, due, credit);
    set_member(model, &VatReturn::total_vat_due, due);
    set_member(model, &VatReturn::total_vat_credit, credit);
}

// Nothing is paid when the credits exceed what is due.
void amount_to_pay(VatReturn& model)
{
    Amount pay = get_member(model, &VatReturn::total_vat_due) -
                 get_member(model, &VatReturn::special_credits) + get_member(model, &VatReturn::interest) -
                 get_member(model, &VatReturn::advance_paid);
    if (pay < Amount{})
        pay = Amount{};
    set_member(model, &VatReturn::amount_to_pay, pay);
    set_member(model, &VatReturn::amount_paid, pay);
}

bool is_periodic(const VatReturn& model)
{
    return get_member(model, &VatReturn::kind) != VatReturn::Kind::vat_communication;
}

Result vat_balance_typed(const TableEdit<VatReturn>& edit)
{
    balance_vat(edit.page);
    if (is_periodic(edit.page)) {
        total_vat_due(edit.page);
        amount_to_pay(edit.page);
    }
    return 0;
}

Result vat_due_typed(const TableEdit<VatReturn>& edit)
{
    if (is_periodic(edit.page)) {
        total_vat_due(edit.page);
        amount_to_pay(edit.page);
    }
    return 0;
}

Result payment_typed(const TableEdit<VatReturn>& edit)
{
    if (is_periodic(edit.page))
        amount_to_pay(edit.page);
    return 0;
}

using ReturnTags = VatReturnPage::tags;
constexpr TableCheck<VatReturn> return_checks[] = {
    {ReturnTags::vat_payable, vat_balance_typed},
    {ReturnTags::vat_deducted, vat_balance_typed},
    {ReturnTags::credit_used_for_other_taxes, vat_due_typed},
    {ReturnTags::credit_adjustment, vat_due_typed},
    {ReturnTags::special_credits, payment_typed},
    {ReturnTags::interest, payment_typed},
    {ReturnTags::advance_paid, payment_typed},
};

// A new return is the company's, for the VAT year in progress, with every box unticked.
void return_defaults(const TableEdit<VatReturn>& edit)
{
    VatReturn& model = edit.page;
    Company company = current_company_record();
    model.tax_code.assign_cut(company.tax_code.view());
    model.vat_number.assign_cut(company.vat_number.view());
    if (get_member(company, &Company::natural_person) == YesNo::yes) {
        model.first_name.assign_cut(company.first_name.view());
        model.surname.assign_cut(company.surname.view());
    } else {
        model.company_name.assign_cut(company.name.view());
    }
    set_member(model, &VatReturn::year, get_member(company_state().status, &SystemStatus::vat_year));
    set_member(model, &VatReturn::currency, VatReturn::Currency::euro);
    set_member(model, &VatReturn::payment_currency, VatReturn::PaymentCurrency::euro);
    set_member(model, &VatReturn::second_amount_currency, VatReturn::SecondAmountCurrency::euro);
    std::array<YesNo, 4> declarant{YesNo::no, YesNo::no, YesNo::no, YesNo::no};
    set_member(model, &VatReturn::declarant_flags, declarant);
    std::array<YesNo, 6> payment{};
    payment.fill(YesNo::no);
    set_member(model, &VatReturn::payment_flags, payment);
    std::array<YesNo, 2> intermediary{YesNo::no, YesNo::no};
    set_member(model, &VatReturn::intermediary_flags, intermediary);
    for (YesNo VatReturn::*box : {&VatReturn::group_declaration, &VatReturn::prepared_by_taxpayer,
                                  &VatReturn::prepared_by_transmitter, &VatReturn::signed_by_intermediary})
        set_member(model, box, YesNo::no);
    set_member(model, &VatReturn::is_signed, YesNo::yes);
    // The period that follows the last settlement.
    if (DayNumber settled = get_member(company_state().status, &SystemStatus::last_vat_settlement_date);
        !settled.is_null()) {
        business::VatPeriod period = get_vat_period(settled.plus_days(1));
        set_member(model, &VatReturn::month, static_cast<int16_t>(period.month.value_or(0)));
        set_member(model, &VatReturn::quarter, static_cast<int16_t>(period.quarter.value_or(0)));
    }
    if (get_member(model, &VatReturn::kind) != VatReturn::Kind::vat_communication)
        set_member(model, &VatReturn::kind, VatReturn::Kind::annual_return);
}

} // namespace

void register_vat_tables()
{
    static TableCard<VatRegisterSummary> summaries{numbered_spec(window::vat_register_summary_card), {}};
    static TableCard<ResalePurchases> resale{numbered_spec(window::resale_purchases_card), {}};
    static TableCard<VatSettlement, SettlementPage> settlements{numbered_spec(window::vat_settlement_card),
                                                                {.checks = settlement_checks,
                                                                 .preset = show_credit_left,
                                                                 .duplicated = settlement_duplicated,
                                                                 .after_show = settlement_shown}};
    static TableCard<VatReturn> returns{numbered_spec(window::vat_return_card, VatReturnPage::tags::kind),
                                        {.checks = return_checks, .defaults = return_defaults}};
    register_table(summaries);
    register_table(resale);
    register_table(settlements);
    register_table(returns);
}

} // namespace velto
