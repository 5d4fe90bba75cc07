// What the customers card moves between its page and the stored record, the
// payee made from a supplier, and the mail a party's address is written to.
#include "app/accounts/party_card.h"
#include "app/cards/card_state.h"
#include "app/shell/lookups.h"
#include "app/shell/messages.h"
#include "database/db.h"
#include "platform/net/internet.h"
#include "records/payee.h"
#include "resources/accounts/account_messages.h"
#include "storage/layout/record.h"

#include <algorithm>
#include <utility>

namespace velto {

namespace {

inline constexpr int other_country_index = 30;

} // namespace

int eu_index_of_country(int country)
{
    static constexpr std::pair<int, int> members[] = {
        {23, 1},   {82, 2},   {64, 3},   {89, 4},   {208, 5},  {78, 6},   {179, 7},
        {109, 8},  {112, 9},  {127, 10}, {164, 11}, {175, 12}, {17, 13},  {77, 14},
        {215, 15}, {195, 16}, {50, 17},  {71, 18},  {121, 19}, {126, 20}, {135, 21},
        {174, 22}, {204, 23}, {205, 24}, {44, 25},  {235, 26}, {36, 27},  {181, 28}};
    for (auto [code, index] : members)
        if (code == country)
            return index;
    return other_country_index;
}

std::string make_auto_cf_code(int32_t number)
{
    std::string digits = std::to_string(std::max(number, 0) % 100000);
    return "C" + std::string(5 - digits.size(), '0') + digits;
}

void show_vat_totals(CustomerPageBuffer& page, const VatTotals& first, const VatTotals& second)
{
    page.first_taxable_other_year = first.taxable_other_year;
    page.first_taxable = first.taxable;
    page.first_exempt_other_year = first.exempt_other_year;
    page.first_exempt = first.exempt;
    page.first_non_taxable_other_year = first.non_taxable_other_year;
    page.first_non_taxable = first.non_taxable;
    page.first_vat_other_year = first.vat_other_year;
    page.first_vat = first.vat;
    set_member(page, &CustomerPageBuffer::first_count_other_year,
               get_member(first, &VatTotals::document_count_other_year));
    set_member(page, &CustomerPageBuffer::first_count, get_member(first, &VatTotals::document_count));
    page.second_taxable_other_year = second.taxable_other_year;
    page.second_taxable = second.taxable;
    page.second_exempt_other_year = second.exempt_other_year;
    page.second_exempt = second.exempt;
    page.second_non_taxable_other_year = second.non_taxable_other_year;
    page.second_non_taxable = second.non_taxable;
    page.second_vat_other_year = second.vat_other_year;
    page.second_vat = second.vat;
    set_member(page, &CustomerPageBuffer::second_count_other_year,
               get_member(second, &VatTotals::document_count_other_year));
    set_member(page, &CustomerPageBuffer::second_count, get_member(second, &VatTotals::document_count));
}

void collect_vat_totals(const CustomerPageBuffer& page, VatTotals& first, VatTotals& second)
{
    first.taxable_other_year = page.first_taxable_other_year;
    first.taxable = page.first_taxable;
    first.exempt_other_year = page.first_exempt_other_year;
    first.exempt = page.first_exempt;
    first.non_taxable_other_year = page.first_non_taxable_other_year;
    first.non_taxable = page.first_non_taxable;
    first.vat_other_year = page.first_vat_other_year;
    first.vat = page.first_vat;
    set_member(first, &VatTotals::document_count_other_year,
               get_member(page, &CustomerPageBuffer::first_count_other_year));
    set_member(first, &VatTotals::document_count, get_member(page, &CustomerPageBuffer::first_count));
    second.taxable_other_year = page.second_taxable_other_year;
    second.taxable = page.second_taxable;
    second.exempt_other_year = page.second_exempt_other_year;
    second.exempt = page.second_exempt;
    second.non_taxable_other_year = page.second_non_taxable_other_year;
    second.non_taxable = page.second_non_taxable;
    second.vat_other_year = page.second_vat_other_year;
    second.vat = page.second_vat;
    set_member(second, &VatTotals::document_count_other_year,
               get_member(page, &CustomerPageBuffer::second_count_other_year));
    set_member(second, &VatTotals::document_count, get_member(page, &CustomerPageBuffer::second_count));
}

void collect_balance_line(BalanceLine& line, const Amount& debit, const Amount& credit, DayNumber date)
{
    line.debit = debit;
    line.credit = credit;
    set_member(line, &BalanceLine::last_date, date);
    line.balance = debit - credit;
}

Result create_payee_from_cf(const CustomerPageBuffer& page)
{
    db::CardOf<Payee> card;
    Payee& payee = card.master;
    RLClearRecord(record_image(payee));
    payee.apply_defaults();
    payee.code.assign_cut("P" + std::string(page.code.view().substr(1)));
    if (code_exists(Payee::by_code, payee.code.view()))
        return msg::payee_exists;
    payee.name = page.name;
    payee.name_2 = page.name_2;
    payee.address = page.address;
    payee.postcode = page.postcode;
    payee.town = page.town;
    payee.province = page.province;
    payee.tax_code = page.tax_code;
    set_member(payee, &Payee::natural_person, get_member(page, &CustomerPageBuffer::natural_person));
    payee.vat_number = page.vat_number;
    payee.phone.assign_cut(page.phone.view());
    payee.fax.assign_cut(page.fax.view());
    payee.bank_code = page.bank_code;
    payee.bank_account.assign_cut(page.bank_account.view());
    payee.supplier_code = page.code;
    set_member(payee, &Payee::eu_country, get_member(page, &CustomerPageBuffer::eu_country));
    if (Result checked = db::check_card(card, db::CheckFor::new_card); is_error_code(checked))
        return checked;
    Result added = db::add_card(card);
    return failed(added) ? added : 0;
}

void write_mail(std::string_view address)
{
    if (!is_internet_enabled())
        return;
    std::string_view to = address.substr(0, address.find_last_not_of(' ') + 1);
    LinkSession session;
    if (failed(INOpenBrowserSession(&session)))
        return;
    (void)INOpenUrl(&session, "mailto:" + std::string(to));
    INCloseBrowserSession(&session);
}

} // namespace velto
