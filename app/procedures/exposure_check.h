#pragma once
// The exposure check: every customer's and supplier's three exposure totals
// (open items, bills, delivery notes to invoice) worked out again from those
// archives, each record that differs corrected, and a line for each
// corrected total in the log "_ver_espCF".

#include "platform/core/error.h"

#include <string>

namespace velto {

struct ExposureCheck
{
    std::string log; // the lines written
    int32_t corrected = 0;
    Result error = 0;
};

// Works the totals out and corrects them.
ExposureCheck correct_customer_exposure();
// VREC: the same under the status box, the log written to the logs folder.
Result check_customer_exposure();

} // namespace velto
