#pragma once
// When a customer's order row can be delivered: today when the stock, less
// what customers have on order, covers it; otherwise on the expected date of
// the open supplier row at which what is still to arrive, added in date
// order, covers it; never when nothing does. Each forecast leaves its
// reasoning in a text file of the program's folder, so that a salesman can
// see why a date was proposed.

#include "business/company_settings.h"
#include "platform/core/error.h"
#include "platform/dates/day_number.h"
#include "platform/numbers/decimal_value.h"

#include <string>
#include <string_view>
#include <vector>

namespace velto {

// What is still to come of a confirmed supplier row.
struct ArrivingRow
{
    DayNumber date;
    int32_t order_id = 0;
    int16_t row_number = 0;
    Quantity quantity;
};

struct DeliveryForecast
{
    DayNumber date; // null: none
    std::vector<std::string> log;
};

// The walk over the rows to arrive, which it sorts by date and order.
DeliveryForecast forecast_delivery(const business::CompanySettings& company, const Quantity& available,
                                   const Quantity& ordered_by_customers, const Quantity& row_quantity,
                                   DayNumber today, std::vector<ArrivingRow> arriving);

// The confirmed supplier rows of the article with something still to come, by one key scan.
[[nodiscard]] Result collect_open_supplier_rows(std::string_view article_code,
                                                std::vector<ArrivingRow>& found);

// The forecast for a row, its log written to a new file; the date whether or not the file could be
// made, and none when the supplier rows cannot be read.
[[nodiscard]] Result forecast_order_row_delivery(std::string_view article_code, const Quantity& row_quantity,
                                                 const Quantity& available,
                                                 const Quantity& ordered_by_customers, DayNumber& date);

} // namespace velto
