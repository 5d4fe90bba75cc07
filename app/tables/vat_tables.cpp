#include "resources/tables/vat_tables.h"

#include "app/cards/card_registry.h"
#include "app/shell/charges.h"
#include "app/shell/company.h"
#include "app/tables/table_card.h"
#include "app/tables/table_rules.h"
#include "app/vat/vat_models.h"
#include "records/resale_purchases.h"
#include "records/vat_register_summary.h"
#include "records/vat_return.h"
#include "records/vat_settlement.h"
#include "resources/tables/table_messages.h"

namespace velto {

namespace {

// Their records are numbered or keyed by the procedures that write them.
TableSpec numbered_spec(Tag kind_field = Tag())
{
    return {.code_fixed_when_stored = false, .kind_field = kind_field};
}

// ---- VAT settlements: a final one is shown locked, and its copy is not final.

void settlement_shown(ArchiveDesc& desc, const VatSettlement& settlement)
{
    bool final_print = settlement.flags.has(VatSettlement::Flags::final_print);
    desc.page1_lock_code = final_print ? msg::settlement_final : Result{0};
}

void settlement_duplicated(ArchiveDesc& desc, VatSettlement& copy)
{
    copy.flags = FlagSet<VatSettlement::Flags>{};
    copy.final_print_date = DayNumber{};
    desc.page1_lock_code = 0;
}

// What is left of the annual credit follows the three figures it is worked out from.
using SettlementPage = VatSettlementPage::Buffer;

void show_credit_left(const PageEdit<SettlementPage>& edit)
{
    SettlementPage& page = edit.page;
    page.annual_credit_left = page.annual_credit_available - page.annual_credit_used_for_taxes -
                              page.annual_credit_used_in_settlements;
}

Result credit_figure_typed(const PageEdit<SettlementPage>& edit)
{
    show_credit_left(edit);
    return 0;
}

constexpr PageCheck<SettlementPage> settlement_checks[] = {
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
    split_balance(model.vat_payable - model.vat_deducted, debit, credit);
    model.vat_debit = debit;
    model.vat_credit = credit;
}

void total_vat_due(VatReturn& model)
{
    Amount owed = model.vat_debit + model.credit_used_for_other_taxes + model.capital_goods_sales +
                  model.previous_period_debit - model.vat_credit - model.credit_adjustment -
                  model.capital_goods_purchases - model.previous_period_credit - model.previous_year_credit;
    Amount due, credit;
    split_balance(owed, due, credit);
    model.total_vat_due = due;
    model.total_vat_credit = credit;
}

// Nothing is paid when the credits exceed what is due.
void amount_to_pay(VatReturn& model)
{
    Amount pay = model.total_vat_due - model.special_credits + model.interest - model.advance_paid;
    if (pay < Amount{})
        pay = Amount{};
    model.amount_to_pay = pay;
    model.amount_paid = pay;
}

bool is_periodic(const VatReturn& model)
{
    return model.kind != VatReturn::Kind::vat_communication;
}

Result vat_balance_typed(const PageEdit<VatReturn>& edit)
{
    balance_vat(edit.page);
    if (is_periodic(edit.page)) {
        total_vat_due(edit.page);
        amount_to_pay(edit.page);
    }
    return 0;
}

Result vat_due_typed(const PageEdit<VatReturn>& edit)
{
    if (is_periodic(edit.page)) {
        total_vat_due(edit.page);
        amount_to_pay(edit.page);
    }
    return 0;
}

Result payment_typed(const PageEdit<VatReturn>& edit)
{
    if (is_periodic(edit.page))
        amount_to_pay(edit.page);
    return 0;
}

using ReturnTags = VatReturnPage::tags;
constexpr PageCheck<VatReturn> return_checks[] = {
    {ReturnTags::vat_payable, vat_balance_typed},
    {ReturnTags::vat_deducted, vat_balance_typed},
    {ReturnTags::credit_used_for_other_taxes, vat_due_typed},
    {ReturnTags::credit_adjustment, vat_due_typed},
    {ReturnTags::special_credits, payment_typed},
    {ReturnTags::interest, payment_typed},
    {ReturnTags::advance_paid, payment_typed},
};

// A new return is the company's, for the VAT year in progress, with every box unticked. A company
// that cannot be read (which is told) leaves its names blank, to be typed.
void return_defaults(const PageEdit<VatReturn>& edit)
{
    VatReturn& model = edit.page;
    if (std::optional<Company> company = shown_company_record()) {
        model.tax_code.assign_cut(company->tax_code.view());
        model.vat_number.assign_cut(company->vat_number.view());
        if (company->natural_person == YesNo::yes) {
            model.first_name.assign_cut(company->first_name.view());
            model.surname.assign_cut(company->surname.view());
        } else {
            model.company_name.assign_cut(company->name.view());
        }
    }
    model.year = company_state().status.vat_year;
    model.currency = VatReturn::Currency::euro;
    model.payment_currency = VatReturn::PaymentCurrency::euro;
    model.second_amount_currency = VatReturn::SecondAmountCurrency::euro;
    std::array<YesNo, 4> declarant{YesNo::no, YesNo::no, YesNo::no, YesNo::no};
    model.declarant_flags = declarant;
    std::array<YesNo, 6> payment{};
    payment.fill(YesNo::no);
    model.payment_flags = payment;
    std::array<YesNo, 2> intermediary{YesNo::no, YesNo::no};
    model.intermediary_flags = intermediary;
    for (YesNo VatReturn::*box : {&VatReturn::group_declaration, &VatReturn::prepared_by_taxpayer,
                                  &VatReturn::prepared_by_transmitter, &VatReturn::signed_by_intermediary})
        (model.*box) = YesNo::no;
    model.is_signed = YesNo::yes;
    // The period that follows the last settlement.
    if (DayNumber settled = company_state().status.last_vat_settlement_date; !settled.is_null()) {
        business::VatPeriod period = get_vat_period(settled.plus_days(1));
        model.month = static_cast<int16_t>(period.month.value_or(0));
        model.quarter = static_cast<int16_t>(period.quarter.value_or(0));
    }
    if (model.kind != VatReturn::Kind::vat_communication)
        model.kind = VatReturn::Kind::annual_return;
}

// The card's print button prints the model shown on the form of its kind.
void return_command(ArchiveDesc& desc, Tag control)
{
    if (control == item::vat_return_card::xbut)
        (void)print_vat_model(desc.record_id);
}

TableCard<VatRegisterSummary> summaries{numbered_spec(), {}};
TableCard<ResalePurchases> resale{numbered_spec(), {}};
TableCard<VatSettlement, SettlementPage> settlements{numbered_spec(),
                                                     {.checks = settlement_checks,
                                                      .preset = show_credit_left,
                                                      .duplicated = settlement_duplicated,
                                                      .after_show = settlement_shown}};
TableCard<VatReturn> returns{
    numbered_spec(VatReturnPage::tags::kind),
    {.checks = return_checks, .defaults = return_defaults, .command = return_command}};

} // namespace

const CardMaker declared_card::vat_register_summary_card = card_object<summaries>;
const CardMaker declared_card::resale_purchases_card = card_object<resale>;
const CardMaker declared_card::vat_settlement_card = card_object<settlements>;
const CardMaker declared_card::vat_return_card = card_object<returns>;

} // namespace velto
