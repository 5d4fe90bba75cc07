#pragma once
// A payee takes its particulars from the supplier it stands for: from the
// supplier's card as typed, or from its stored record, which name them alike.

#include "records/payee.h"

namespace velto {

// Each cut to the payee's field.
template <class Supplier>
void take_payee_particulars(Payee& payee, const Supplier& supplier)
{
    payee.name = supplier.name;
    payee.name_2 = supplier.name_2;
    payee.address = supplier.address;
    payee.postcode = supplier.postcode;
    payee.town = supplier.town;
    payee.province = supplier.province;
    payee.eu_country = supplier.eu_country;
    payee.vat_number = supplier.vat_number;
    payee.natural_person = supplier.natural_person;
    payee.tax_code = supplier.tax_code;
    payee.phone.assign_cut(supplier.phone.view());
    payee.fax.assign_cut(supplier.fax.view());
    payee.bank_code = supplier.bank_code;
    payee.bank_account.assign_cut(supplier.bank_account.view());
}

} // namespace velto
