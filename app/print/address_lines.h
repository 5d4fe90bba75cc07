#pragma once
// The lines a printed document or order heads its page with: our firm, and
// a party's town line, each part left out when it is blank.

#include "platform/dates/day_number.h"
#include "records/bank.h"
#include "records/company_bank.h"

#include <initializer_list>
#include <string>
#include <string_view>

namespace velto {

// The text without its trailing blanks and zeros.
std::string trimmed(std::string_view text);
// "05/03/2027"; empty for no day.
std::string day_text(DayNumber day);
// The parts that are not empty, with `between` between them.
std::string joined(std::initializer_list<std::string> parts, std::string_view between = " ");
// "20121 Milano (MI)".
std::string town_line(std::string_view postcode, std::string_view town, std::string_view province);

// The IBAN of an account of ours at its bank: the bank's country, the check
// digits, the CIN, ABI, CAB and the account number (12 digits); none while
// the check digits or the CIN are missing.
std::string iban_text(const CompanyBank& account, const Bank& bank);

struct FirmLines
{
    std::string name, address, town, vat, contacts;
};
// The open company's.
FirmLines firm_lines();

// The open company's lines into the heading of a printed document or order.
template <class Heading>
void put_firm_lines(Heading& heading)
{
    FirmLines firm = firm_lines();
    heading.firm_name.assign_cut(firm.name);
    heading.firm_address.assign_cut(firm.address);
    heading.firm_town.assign_cut(firm.town);
    heading.firm_vat.assign_cut(firm.vat);
    heading.firm_contacts.assign_cut(firm.contacts);
}
// "Copia 2 di 3" into the heading, when more than one copy is printed.
template <class Heading>
void put_copy_text(Heading& heading, int copy, int copies)
{
    if (copies > 1)
        heading.copy_text.assign_cut("Copia " + std::to_string(copy) + " di " + std::to_string(copies));
}

} // namespace velto
