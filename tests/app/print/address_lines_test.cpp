// The IBAN of an account of ours, as the prints show it.

#include "app/print/address_lines.h"

#include <gtest/gtest.h>

namespace velto::testing {
namespace {

struct Account
{
    CompanyBank account{};
    Bank bank{};
};

Account account(std::string_view country, std::string_view cin, std::string_view check)
{
    Account a;
    a.account.bank_account.assign_cut("123456");
    a.account.cin.assign_cut(cin);
    a.account.iban_check_digits.assign_cut(check);
    a.bank.abi.assign_cut("05034");
    a.bank.cab.assign_cut("11701");
    a.bank.iban_country.assign_cut(country);
    return a;
}

TEST(AddressLines, TheIbanBeginsWithItsBanksCountry)
{
    struct Case
    {
        std::string_view country, cin, check, iban;
    } cases[] = {
        {"IT", "X", "60", "IT60X0503411701000000123456"},
        {"SM", "X", "07", "SM07X0503411701000000123456"},
        {"", "X", "60", "IT60X0503411701000000123456"}, // a bank kept before it had a country
        {"IT", "", "60", ""},                           // no CIN: no IBAN to print
        {"IT", "X", "", ""},
    };
    for (const Case& c : cases) {
        Account a = account(c.country, c.cin, c.check);
        EXPECT_EQ(iban_text(a.account, a.bank), c.iban) << c.country << " " << c.cin << " " << c.check;
    }
}

} // namespace
} // namespace velto::testing
