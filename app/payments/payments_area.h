#pragma once

namespace velto {

// The payments' windows that are not cards: the withholding reports and the bills' prints.
void register_payments_area();

} // namespace velto
