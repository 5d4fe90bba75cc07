#pragma once
// The parts of the customers and suppliers card that other code and the new
// IBAN dialog share: the figures the card moves between its page and the
// stored record, the payee made from a supplier, and the IBAN typed whole.

#include "records/balances.h"
#include "records/customer_supplier.h"
#include "resources/accounts/customers.h"
#include "ui/forms/form.h"

#include <string>
#include <string_view>

namespace velto {

struct ArchiveDesc;

// The EU member state's index of a country code; 30 for a country outside the union.
int eu_index_of_country(int country);
// "C" and the number in five digits, the last five of a longer one.
std::string make_auto_cf_code(int32_t number);

// The first and the third VAT block of the record, as the page shows them, and back.
void show_vat_totals(CustomerPageBuffer& page, const VatTotals& first, const VatTotals& second);
void collect_vat_totals(const CustomerPageBuffer& page, VatTotals& first, VatTotals& second);
// A shown line into the stored one; the balance is debit less credit.
void collect_balance_line(BalanceLine& line, const Amount& debit, const Amount& credit, DayNumber date);

// The payee of a supplier whose fees bear withholding: its code is the
// supplier's with "P" first. msg::payee_exists when that code is taken, else
// the server's answer.
[[nodiscard]] Result create_payee_from_cf(const CustomerPageBuffer& page);
// A new mail to the address, when the program may use the internet.
void write_mail(std::string_view address);

// The new IBAN dialog over the card: refused with an alert while the card has no code.
void open_new_iban(ArchiveDesc& desc, const FixedText<6>& party_code);
// What the dialog accepted last.
const NewIbanPageBuffer& accepted_new_iban();
// The bank of the accepted IBAN, made when none has it, into the card's bank fields.
void take_new_iban(ArchiveDesc& desc, const NewIbanPageBuffer& iban);
int32_t new_iban_dialog_proc(WindowId window, FormRecord* form, FormItem* item, Tag tag, int32_t event,
                             Param p1, Param p2);

} // namespace velto
