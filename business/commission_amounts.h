#pragma once
// A commission's amounts from its row: the row's net after its own discount
// and then the document's, the net of one unit, and the fixed and variable
// shares of the net, each nothing when its percentage is.

#include "business/company_settings.h"
#include "platform/numbers/decimal_value.h"
#include "records/commission.h"

namespace velto::business {

struct CommissionAmounts
{
    AmountPair line_net;
    AmountPair unit_net;
    AmountPair fixed;
    AmountPair variable;
};

CommissionAmounts commission_amounts(const CompanySettings& company, const Commission& commission);

} // namespace velto::business
