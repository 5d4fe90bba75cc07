#include "app/payments/payments_area.h"

#include "app/payments/bill_card.h"
#include "app/payments/bill_prints.h"
#include "app/payments/deferred_vat_card.h"

namespace velto {

void register_payments_area()
{
    register_open_item_card();
    register_payee_card();
    register_bill_card();
    register_deferred_vat_card();
    register_fee_card();
    register_bill_prints();
}

} // namespace velto
