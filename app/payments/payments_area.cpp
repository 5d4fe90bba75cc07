/*
 * Registers the withholding report windows, then the bill prints, in one call.
 */
#include "app/payments/payments_area.h"

#include "app/payments/bill_prints.h"
#include "app/payments/withholding_reports.h"

namespace velto {

void register_payments_area()
{
    register_withholding_report_windows();
    register_bill_prints();
}

} // namespace velto
