#pragma once
// "D.OL": what the distributor has of each row of an order, asked of its
// platform article by article and shown beside what the order asks.

#include "app/orders/order_situation.h"
#include "platform/core/error.h"
#include "platform/numbers/decimal_value.h"

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velto {

struct DistributorAnswer
{
    Result result = 0; // 0 when the platform answered
    Quantity available;
    Amount price;
};
// Asks the distributor's platform of one article, by the code it knows it by.
using DistributorQuery = std::function<DistributorAnswer(std::string_view code)>;
// The query the distributor link installs; until then every question is
// answered that the link's settings are missing.
void set_distributor_query(DistributorQuery query);
DistributorAnswer ask_distributor(std::string_view code);

struct OrderedArticle
{
    std::string code;
    Quantity quantity;
};

struct AvailabilityLine
{
    std::string code;
    std::string alternative_code;
    std::string description;
    std::string unit;
    Quantity quantity;
    Quantity available;
    Amount price;
    bool enough = false; // "ok", else "NON DISPONIBILE"
};

struct Availability
{
    Result result = 0; // the platform's refusal that ended the questions
    std::vector<AvailabilityLine> lines;
};
// A line for each row whose article the platform and the archive know;
// descriptive rows are not asked about. `warehouse` is where the goods enter.
Availability order_availability(std::span<const OrderedArticle> rows, std::string_view warehouse,
                                const DistributorQuery& query);

// The lines on the screen, under the order's title.
[[nodiscard]] Result print_order_availability(const OrderSituationTitle& order,
                                              std::span<const OrderedArticle> rows,
                                              std::string_view warehouse);

} // namespace velto
