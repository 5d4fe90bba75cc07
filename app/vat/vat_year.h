#pragma once
// The VAT year rollover, when a VAT year closes: each customer's and
// supplier's VAT-list data of the next year become the current year's, and
// each VAT register's protocol of the next year its current one.

#include "platform/core/error.h"

namespace velto {

// A record that cannot be written back is reported by its code and the
// others go on: its failure, or 0.
Result roll_over_vat_year();

} // namespace velto
