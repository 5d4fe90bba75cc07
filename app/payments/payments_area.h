#pragma once

namespace velto {

// The payments' windows that are not cards: the withholding reports.
void register_payments_area();

} // namespace velto
